#include "X11/Menus/MenuTracker_UIA_X11.h"

#include "Events/Keys_UIA.h"
#include "Menus/PopupMenuPlatform_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "X11/App/Application_UIA_X11.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/Events/KeyEvent_UIA_X11.h"
#include "X11/GDI/SystemFont_UIA_X11.h"
#include "X11/Menus/MenuLevel_UIA_X11.h"
#include "X11/Menus/MenuWindow_UIA_X11.h"
#include "X11/Windows/WindowImplX11_UIA.h"

#include <X11/Xutil.h>

#include <cstdlib>

namespace {

MenuTracker_UIA_X11* active = nullptr;

// How far the pointer may wander from where the menu opened before a
// release counts as a choice.
constexpr std::int32_t moveThreshold = 3;
// Rows the wheel scrolls per notch.
constexpr std::int32_t wheelRows = 3;
constexpr std::uint64_t autoScrollMs = 40;

constexpr unsigned int grabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

} // namespace

struct MenuTracker_UIA_X11::Open
{
    std::unique_ptr<MenuLevel_UIA_X11> level;
    std::unique_ptr<MenuWindow_UIA_X11> window;
    std::int32_t parentRow = -1; // the row of the level above that opened this one
};

MenuTracker_UIA_X11::MenuTracker_UIA_X11() = default;

MenuTracker_UIA_X11::~MenuTracker_UIA_X11()
{
    closeLevelsFrom(0);
    closed.clear();
    if (active == this)
        active = nullptr;
}

MenuTracker_UIA_X11* MenuTracker_UIA_X11::getActive()
{
    return active;
}

const MenuLevel_UIA_X11& MenuTracker_UIA_X11::getLevel(std::size_t index) const
{
    return *levels.at(index)->level;
}

Window MenuTracker_UIA_X11::getLevelWindow(std::size_t index) const
{
    return levels.at(index)->window->getHWND();
}

const Picture_UIA& MenuTracker_UIA_X11::getLevelPicture(std::size_t index) const
{
    return levels.at(index)->window->getPicture();
}

std::uint32_t MenuTracker_UIA_X11::track(HMENU menu, const Point& at, HWND owner)
{
    if (active || !isValid() || !MenuStore_UIA::exists(menu))
        return 0;
    active = this;
    Display_UIA_X11* c = getConnection();
    Display* d = c->getDisplay();
    font = &SystemFont_UIA_X11::get(d);
    getWorkArea(&area);
    if (area.isEmpty())
        area = Rect{0, 0, DisplayWidth(d, c->getScreen()), DisplayHeight(d, c->getScreen())};

    result = 0;
    if (openLevel(menu, &at, -1))
    {
        // An override-redirect window is viewable once the server has mapped it.
        XSync(d, False);
        const Window first = levels.front()->window->getHWND();
        const Cursor arrow = c->getCursor(CursorManager_UIA::getArrow());
        // Everything the pointer and the keyboard do is reported to the first
        // level (owner_events false); another program holding either makes
        // the menu close without a choice.
        const bool pointer = XGrabPointer(d, first, False, grabMask, GrabModeAsync, GrabModeAsync, None, arrow,
                                          CurrentTime)
                             == GrabSuccess;
        const bool keyboard =
            pointer && XGrabKeyboard(d, first, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        grabbed = pointer && keyboard;
        if (grabbed)
        {
            if (owner != None)
            {
                // The owner's window going ends the menu; a window of another
                // program gets the notice selected first.
                const bool ours = dynamic_cast<WindowImplX11_UIA*>(c->findWindow(owner)) != nullptr;
                watchWindow(owner, !ours);
            }
            openedAt = at;
            Window root = None, child = None;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            if (XQueryPointer(d, c->getRoot(), &root, &child, &rootX, &rootY, &x, &y, &mask))
                openedAt = Point{rootX, rootY};
            run();
        }
        if (pointer)
            XUngrabPointer(d, CurrentTime);
        if (keyboard)
            XUngrabKeyboard(d, CurrentTime);
        grabbed = false;
    }
    closeLevelsFrom(0);
    closed.clear();
    XFlush(d);
    active = nullptr;
    return result;
}

bool MenuTracker_UIA_X11::acceptsInput(WindowImplBaseX11_UIA* window) const
{
    for (const auto& open : levels)
        if (open->window.get() == window)
            return true;
    return false;
}

int MenuTracker_UIA_X11::onRound()
{
    closed.clear();
    if (autoScrollLevel >= 0 && static_cast<std::size_t>(autoScrollLevel) < levels.size())
    {
        const std::uint64_t now = Application_UIA_X11::monotonicMs();
        if (now - lastAutoScrollMs >= autoScrollMs)
        {
            lastAutoScrollMs = now;
            MenuLevel_UIA_X11& level = *levels[static_cast<std::size_t>(autoScrollLevel)]->level;
            if (level.scrollBy(autoScrollDirection * level.getRowHeight()))
                setDirty(static_cast<std::size_t>(autoScrollLevel));
        }
    }
    return 10;
}

bool MenuTracker_UIA_X11::openLevel(HMENU menu, const Point* at, std::int32_t parentRow)
{
    auto open = std::make_unique<Open>();
    open->level = std::make_unique<MenuLevel_UIA_X11>(menu, MenuStore_UIA::items(menu), *font);
    open->level->fitInto(area);
    if (at)
        open->level->placeAt(*at, area);
    else
    {
        const MenuLevel_UIA_X11& parent = *levels.back()->level;
        open->level->placeBeside(parent.getScreenRect(), parent.getRowScreenTop(parentRow), area);
    }
    open->parentRow = parentRow;
    open->window = std::make_unique<MenuWindow_UIA_X11>(*this, *open->level);
    if (!open->window->open())
        return false;
    levels.push_back(std::move(open));
    return true;
}

void MenuTracker_UIA_X11::closeLevelsFrom(std::size_t index)
{
    if (autoScrollLevel >= 0 && static_cast<std::size_t>(autoScrollLevel) >= index)
        autoScrollLevel = -1;
    while (levels.size() > index)
    {
        std::unique_ptr<Open> open = std::move(levels.back());
        levels.pop_back();
        // Gone from the screen now, deleted between rounds (its window may
        // be the one whose event is being handled).
        if (Display_UIA_X11* c = getConnection(); c && open->window->getHWND() != None)
            XUnmapWindow(c->getDisplay(), open->window->getHWND());
        closed.push_back(std::move(open));
    }
}

void MenuTracker_UIA_X11::choose(std::uint32_t command)
{
    result = command;
    end();
}

void MenuTracker_UIA_X11::cancel()
{
    result = 0;
    end();
}

void MenuTracker_UIA_X11::setDirty(std::size_t levelIndex)
{
    if (levelIndex < levels.size())
        levels[levelIndex]->window->setDirty();
}

std::int32_t MenuTracker_UIA_X11::levelAt(const Point& at) const
{
    for (std::size_t i = levels.size(); i-- > 0;)
        if (levels[i]->level->hit(at, nullptr) != MenuLevel_UIA_X11::outside)
            return static_cast<std::int32_t>(i);
    return -1;
}

void MenuTracker_UIA_X11::handleInput(XEvent& event)
{
    if (isEnded())
        return;
    switch (event.type)
    {
    case MotionNotify: {
        const Point at{event.xmotion.x_root, event.xmotion.y_root};
        if (std::abs(at.x - openedAt.x) > moveThreshold || std::abs(at.y - openedAt.y) > moveThreshold)
            moved = true;
        pointerMoved(at);
        break;
    }
    case ButtonPress:
        buttonPressed(Point{event.xbutton.x_root, event.xbutton.y_root}, event.xbutton.button);
        break;
    case ButtonRelease:
        if (event.xbutton.button >= Button1 && event.xbutton.button <= Button3)
            buttonReleased(Point{event.xbutton.x_root, event.xbutton.y_root});
        break;
    case KeyPress:
        keyPressed(event.xkey);
        break;
    default:
        break;
    }
}

void MenuTracker_UIA_X11::highlight(std::size_t levelIndex, std::int32_t row, bool openSubMenu)
{
    if (levelIndex >= levels.size())
        return;
    // Levels below that belong to another row close.
    if (levels.size() > levelIndex + 1 && levels[levelIndex + 1]->parentRow != row)
        closeLevelsFrom(levelIndex + 1);
    MenuLevel_UIA_X11& level = *levels[levelIndex]->level;
    if (level.setHighlighted(row))
        setDirty(levelIndex);
    if (level.ensureVisible(level.getHighlighted()))
        setDirty(levelIndex);
    // Back on the row whose sub-menu is open: that level loses its highlight.
    if (levels.size() > levelIndex + 1 && levels[levelIndex + 1]->level->setHighlighted(-1))
        setDirty(levelIndex + 1);
    if (!openSubMenu || levels.size() != levelIndex + 1 || !level.isSelectable(row))
        return;
    const HMENU sub = level.getRows()[static_cast<std::size_t>(row)].item.subMenu;
    if (sub)
        openLevel(sub, nullptr, row);
}

void MenuTracker_UIA_X11::pointerMoved(const Point& at)
{
    autoScrollLevel = -1;
    const std::int32_t index = levelAt(at);
    if (index < 0)
    {
        // Off the menu: the deepest level shows no highlight.
        const std::size_t deepest = levels.size() - 1;
        if (levels[deepest]->level->setHighlighted(-1))
            setDirty(deepest);
        return;
    }
    std::int32_t row = -1;
    const MenuLevel_UIA_X11::Part part = levels[static_cast<std::size_t>(index)]->level->hit(at, &row);
    if (part == MenuLevel_UIA_X11::scrollUp || part == MenuLevel_UIA_X11::scrollDown)
    {
        autoScrollLevel = index;
        autoScrollDirection = part == MenuLevel_UIA_X11::scrollUp ? -1 : 1;
        return;
    }
    if (part == MenuLevel_UIA_X11::row)
        highlight(static_cast<std::size_t>(index), row, true);
}

void MenuTracker_UIA_X11::buttonPressed(const Point& at, unsigned int button)
{
    if (button == Button4 || button == Button5)
    {
        std::int32_t index = levelAt(at);
        if (index < 0)
            index = static_cast<std::int32_t>(levels.size()) - 1;
        MenuLevel_UIA_X11& level = *levels[static_cast<std::size_t>(index)]->level;
        const std::int32_t step = wheelRows * level.getRowHeight();
        if (level.scrollBy(button == Button4 ? -step : step))
            setDirty(static_cast<std::size_t>(index));
        return;
    }
    if (button < Button1 || button > Button3)
        return;
    const std::int32_t index = levelAt(at);
    if (index < 0)
    {
        cancel();
        return;
    }
    pressedInside = true;
    MenuLevel_UIA_X11& level = *levels[static_cast<std::size_t>(index)]->level;
    std::int32_t row = -1;
    switch (level.hit(at, &row))
    {
    case MenuLevel_UIA_X11::scrollUp:
        if (level.scrollBy(-level.getViewHeight()))
            setDirty(static_cast<std::size_t>(index));
        break;
    case MenuLevel_UIA_X11::scrollDown:
        if (level.scrollBy(level.getViewHeight()))
            setDirty(static_cast<std::size_t>(index));
        break;
    case MenuLevel_UIA_X11::row:
        highlight(static_cast<std::size_t>(index), row, true);
        break;
    default:
        break;
    }
}

void MenuTracker_UIA_X11::buttonReleased(const Point& at)
{
    if (!pressedInside && !moved)
        return;
    const std::int32_t index = levelAt(at);
    if (index < 0)
        return;
    std::int32_t row = -1;
    const MenuLevel_UIA_X11& level = *levels[static_cast<std::size_t>(index)]->level;
    if (level.hit(at, &row) != MenuLevel_UIA_X11::row)
        return;
    if (level.getRows()[static_cast<std::size_t>(row)].item.subMenu)
    {
        highlight(static_cast<std::size_t>(index), row, true);
        return;
    }
    if (level.isEnabledCommand(row))
        choose(level.getRows()[static_cast<std::size_t>(row)].item.commandId);
}

std::size_t MenuTracker_UIA_X11::keyLevel() const
{
    for (std::size_t index = levels.size(); index-- > 0;)
        if (levels[index]->level->getHighlighted() >= 0)
            return index;
    return levels.size() - 1;
}

void MenuTracker_UIA_X11::moveHighlight(std::int32_t row)
{
    const std::size_t index = keyLevel();
    if (row >= 0)
        highlight(index, row, false);
}

bool MenuTracker_UIA_X11::enterSubMenu()
{
    const std::size_t index = keyLevel();
    const MenuLevel_UIA_X11& level = *levels[index]->level;
    const std::int32_t row = level.getHighlighted();
    if (row < 0 || !level.getRows()[static_cast<std::size_t>(row)].item.subMenu)
        return false;
    if (levels.size() == index + 1 && !openLevel(level.getRows()[static_cast<std::size_t>(row)].item.subMenu, nullptr,
                                                 row))
        return false;
    MenuLevel_UIA_X11& sub = *levels[index + 1]->level;
    if (sub.setHighlighted(sub.nextSelectable(-1, 1)))
    {
        sub.ensureVisible(sub.getHighlighted());
        setDirty(index + 1);
    }
    return true;
}

void MenuTracker_UIA_X11::activateHighlighted()
{
    const std::size_t index = keyLevel();
    const MenuLevel_UIA_X11& level = *levels[index]->level;
    const std::int32_t row = level.getHighlighted();
    if (row < 0)
        return;
    if (level.getRows()[static_cast<std::size_t>(row)].item.subMenu)
        enterSubMenu();
    else if (level.isEnabledCommand(row))
        choose(level.getRows()[static_cast<std::size_t>(row)].item.commandId);
}

void MenuTracker_UIA_X11::keyPressed(XKeyEvent& event)
{
    const std::uint32_t key = translateXKeyEvent(event, nullptr);
    if (key == Keys_UIA::noKey)
        return;
    const std::uint32_t code = key & Keys_UIA::codeMask;

    const std::size_t index = keyLevel();
    const MenuLevel_UIA_X11& level = *levels[index]->level;
    const std::int32_t current = level.getHighlighted();

    switch (code)
    {
    case Keys_UIA::up:
        moveHighlight(level.nextSelectable(current, -1));
        break;
    case Keys_UIA::down:
        moveHighlight(level.nextSelectable(current, 1));
        break;
    case Keys_UIA::pageUp:
        moveHighlight(level.pageFrom(current, -1));
        break;
    case Keys_UIA::pageDown:
        moveHighlight(level.pageFrom(current, 1));
        break;
    case Keys_UIA::home:
        moveHighlight(level.nextSelectable(-1, 1));
        break;
    case Keys_UIA::end:
        moveHighlight(level.nextSelectable(-1, -1));
        break;
    case Keys_UIA::right:
        enterSubMenu();
        break;
    case Keys_UIA::left:
        if (index > 0)
            closeLevelsFrom(index);
        break;
    case Keys_UIA::enter:
        activateHighlighted();
        break;
    case Keys_UIA::escape:
        if (levels.size() > 1)
            closeLevelsFrom(levels.size() - 1);
        else
            cancel();
        break;
    default:
        if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
            moveHighlight(level.findByInitial(current, static_cast<char>(code)));
        break;
    }
}

bool getCursorScreenPosition(Point* out)
{
    if (!out)
        return false;
    Display_UIA_X11* c = Display_UIA_X11::acquire();
    if (!c)
        return false;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    const bool ok = XQueryPointer(c->getDisplay(), c->getRoot(), &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (ok)
        *out = Point{rootX, rootY};
    Display_UIA_X11::release();
    return ok;
}

std::uint32_t trackPopupMenu(HMENU menu, const Point& at, WindowBase_UIA* owner)
{
    // One menu at a time: a menu cannot take the grabs another one holds.
    if (MenuTracker_UIA_X11::getActive())
        return 0;
    MenuTracker_UIA_X11 tracker;
    return tracker.track(menu, at, owner ? owner->getHWND() : 0);
}
