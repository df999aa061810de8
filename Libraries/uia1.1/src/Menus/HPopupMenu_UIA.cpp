#include "Menus/HPopupMenu_UIA.h"

#include "App/Application_UIA.h"
#include "Events/EventTarget_UIA.h"
#include "Events/Events_UIA.h"
#include "Menus/PopupMenuPlatform_UIA.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// The track calls in progress.
std::int32_t trackingCount = 0;

class TrackingScope
{
public:
    TrackingScope() { ++trackingCount; }
    ~TrackingScope() { --trackingCount; }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
};

// To the target first, then, unless it consumed the event, to the
// application object.
bool offer(EventTarget_UIA* target, std::uint32_t message, void* data)
{
    if (target && target->send(message, data))
        return true;
    Application_UIA* application = Application_UIA::getInstance();
    return application && application->send(message, data);
}

// One menu level being prepared: the wrapper its events carry, and its
// items as they were once its 1202 was answered.
struct Level
{
    HMenu_UIA menu;
    std::vector<MenuItem_UIA> items;
    std::size_t next = 0;
};

// Every level gets 1202; a level whose 1202 was not consumed offers its
// command items as 1201 and prepares its sub-menus in item order, depth
// first. Walked with a stack of its own, so that neither deep nor
// self-holding menus can exhaust the call stack; a menu met a second time is
// not prepared again. The events carry wrappers of the preparation's own, so
// that a handler deleting the popup object leaves nothing dangling.
void prepare(HMENU root, EventTarget_UIA* target)
{
    std::unordered_set<HMENU> seen{root};
    std::vector<std::unique_ptr<Level>> stack;

    auto open = [&](HMENU menu) {
        auto level = std::make_unique<Level>();
        level->menu = HMenu_UIA(menu);
        MenuOpenEvent opening;
        opening.marker = -1;
        opening.menu = &level->menu;
        if (offer(target, EventNumber_UIA::menuOpening, &opening))
            return;
        // Taken only now: the handler may have filled the menu.
        level->items = MenuStore_UIA::items(menu);
        stack.push_back(std::move(level));
    };

    open(root);
    while (!stack.empty())
    {
        Level& level = *stack.back();
        if (level.next >= level.items.size())
        {
            stack.pop_back();
            continue;
        }
        const MenuItem_UIA item = level.items[level.next++];
        if (item.subMenu)
        {
            if (seen.insert(item.subMenu).second)
                open(item.subMenu);
            continue;
        }
        if (item.separator)
            continue;
        MenuItemEvent update;
        update.commandId = item.commandId;
        update.menu = &level.menu;
        offer(target, EventNumber_UIA::updateMenuItem, &update);
    }
}

} // namespace

HPopupMenu_UIA::~HPopupMenu_UIA()
{
    if (menu)
        destroyMenu();
}

HMENU HPopupMenu_UIA::create()
{
    if (menu)
        destroyMenu();
    menu = MenuStore_UIA::create();
    trackFirstSubMenu = 0;
    return menu;
}

std::int32_t HPopupMenu_UIA::getTrackingCount()
{
    return trackingCount;
}

std::uint32_t HPopupMenu_UIA::track(EventTarget_UIA* target, WindowBase_UIA* owner, bool notify, const Point* at)
{
    TrackingScope tracking;
    Point point;
    if (at)
        point = *at;
    else if (!getCursorScreenPosition(&point))
        return noCommand;

    // Everything needed later is taken now: a handler of the preparation may
    // delete this object (a file list rebuilt while it was about to show).
    const HMENU shown = trackFirstSubMenu ? getSubMenu(0).getHandle() : menu;
    prepare(shown, target);

    std::uint32_t command = trackPopupMenu(shown, point, owner);
    if (command == 0)
        command = noCommand;
    if (notify && command != noCommand)
    {
        CommandEvent chosen{command};
        offer(target, EventNumber_UIA::command, &chosen);
    }
    return command;
}
