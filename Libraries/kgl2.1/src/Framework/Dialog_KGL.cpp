/*
 * Runs a form manager inside a modal dialog. The dialog window holds a child view that fills its
 * client area; the view copies the manager's off-screen picture to the window and passes input and
 * ticks on to the manager. Dialog and view each keep a link to the same manager, and the manager's
 * container is the view, so a change of manager must update all three. The view is created when
 * the dialog's own window exists, and Escape travels from the view back to the dialog as a cancel
 * request.
 */
#include "Framework/Dialog_KGL.h"

#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "FormManager_KGL.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Windows/WindowParams.h"

namespace {

// The view's share of the application's tick: every tick, after the
// windows of higher priority.
constexpr std::int32_t viewTimerPriority = -10;

// Escape with Shift, Ctrl or Alt does not count. noKey is tested on the whole value, before the
// mask strips the modifier bits.
bool isPlainEscape(const void* data)
{
    if (!data)
        return false;
    const std::uint32_t key = static_cast<const KeyEvent*>(data)->key;
    const std::uint32_t modifiers = Modifier_UIA::shift | Modifier_UIA::ctrl | Modifier_UIA::alt;
    return key != Keys_UIA::noKey && (key & Keys_UIA::codeMask) == Keys_UIA::escape && !(key & modifiers);
}

} // namespace

Dialog_KGL::DialogView::DialogView(Dialog_KGL& dialog)
    : ManagerContainer_KGL(&dialog, dialog.getFormManager(), false)
    , dialog(dialog)
{
}

Dialog_KGL::DialogView::~DialogView()
{
    // Done in this destructor's body, while messages sent during the destruction can still reach
    // this class's handleMessage.
    destroy();
    unsubscribeTimer(subscription);
}

bool Dialog_KGL::DialogView::handleMessage(std::uint32_t message, void* data)
{
    const bool base = ChildWindow_UIA::handleMessage(message, data);
    FormManager_KGL* manager = getFormManager();
    if (!manager)
        return base;
    switch (message)
    {
    case EventNumber_UIA::windowCreated:
        manager->redraw(manager->getOffscreen(), false);
        // The test keeps a repeated windowCreated from subscribing a second time.
        if (!subscription)
            subscribeTimer(&subscription, 0, viewTimerPriority);
        return true;
    case EventNumber_UIA::paint:
        if (auto* paint = static_cast<PaintEvent*>(data); paint && paint->dc)
        {
            // No redraw may start while the picture is being copied.
            manager->enterBusy();
            paint->dc->drawPicture(*manager->getOffscreen());
            manager->afterPaint(paint->dc);
            manager->leaveBusy();
        }
        return true;
    case EventNumber_UIA::windowDestroyed:
        // Clearing the handle lets a window created later subscribe again, and keeps the
        // destructor from passing on a handle already given up.
        unsubscribeTimer(subscription);
        subscription = nullptr;
        return manager->handleEvent(message, data) || base;
    case EventNumber_UIA::keyDown:
        // A field being edited takes its own Escape (it restores its text).
        if (manager->handleEvent(message, data))
            return true;
        if (isPlainEscape(data))
        {
            // The key counts as handled even when the dialog refuses to close.
            dialog.requestCancel();
            return true;
        }
        return base;
    default:
        return manager->handleEvent(message, data) || base;
    }
}

// The base link is built before view, whose constructor already asks the dialog for its manager.
Dialog_KGL::Dialog_KGL(ManagerContainer_KGL* parentLink, FormManager_KGL* manager, bool owned)
    : ManagerContainer_KGL(parentLink, manager, owned)
    , view(*this)
{
    if (FormManager_KGL* m = getFormManager())
        m->setManagerContainer(&view);
}

Dialog_KGL::~Dialog_KGL()
{
    view.destroy();
    // A manager given to the dialog lives on; it must not reach for the view
    // (or, owned, it goes with the dialog's link right after this).
    if (FormManager_KGL* m = getFormManager())
        m->setManagerContainer(nullptr);
}

void Dialog_KGL::setFormManager(FormManager_KGL* manager, bool owned)
{
    // The old manager is detached before the base call replaces it. Setting the same manager again
    // skips this step.
    if (FormManager_KGL* old = getFormManager(); old && old != manager)
        old->setManagerContainer(nullptr);
    ManagerContainer_KGL::setFormManager(manager, owned);
    // The view's link never owns the manager; ownership stays with the dialog's link alone.
    view.setFormManager(manager, false);
    if (manager)
        manager->setManagerContainer(&view);
}

void Dialog_KGL::setResources(ResourceManager_KGL* set)
{
    ManagerContainer_KGL::setResources(set);
    view.setResources(set);
}

bool Dialog_KGL::run(const WindowParams& p, WindowBase_UIA* parent)
{
    // Works on a copy, since parent and size may be filled in. The parent argument wins, then a
    // parent already in p, then the window of the parent link.
    WindowParams copy(p);
    if (parent)
    {
        copy.parent = parent;
        copy.flags |= WindowParams::parentGiven;
    }
    else if (!(copy.flags & WindowParams::parentGiven))
    {
        ManagerContainer_KGL* link = ManagerContainer_KGL::getParent();
        if (WindowBase_UIA* window = link ? link->getWindow() : nullptr)
        {
            copy.parent = window;
            copy.flags |= WindowParams::parentGiven;
        }
    }
    if (!(copy.flags & WindowParams::sizeGiven))
    {
        Point content;
        if (FormManager_KGL* m = getFormManager())
            m->getContentSize(content);
        // The far edges are start plus content: left 100 and top 50 with content 640 x 480 give
        // right 740 and bottom 530. The clientSize flag marks this as the inner area, without the
        // frame.
        copy.right = copy.left + content.x;
        copy.bottom = copy.top + content.y;
        copy.flags |= WindowParams::sizeGiven | WindowParams::clientSize;
    }
    return Dialog_UIA::run(copy, Dialog_UIA::modal);
}

bool Dialog_KGL::requestCancel()
{
    if (!getImplementation())
        return false;
    AllowEvent allow;
    // Permission is preset to 1, so a handler refuses by changing it. The dialog closes only if
    // the message was also answered true; otherwise it stays open and the result is false.
    allow.allow = 1;
    if (!send(EventNumber_UIA::dialogCancelled, &allow) || allow.allow != 1)
        return false;
    close();
    return true;
}

bool Dialog_KGL::handleMessage(std::uint32_t message, void* data)
{
    // The base runs first and its answer is returned whatever the cases below do.
    const bool answer = Dialog_UIA::handleMessage(message, data);
    FormManager_KGL* manager = getFormManager();
    switch (message)
    {
    case EventNumber_UIA::windowCreated: {
        // The view fills the client area: a size but no position.
        Point content;
        if (manager)
            manager->getContentSize(content);
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::colourGiven | WindowParams::parentGiven;
        p.right = content.x;
        p.bottom = content.y;
        p.colour = 0;
        p.parent = this;
        // The view names this dialog as its parent, so it can only be created once the dialog's
        // window exists.
        view.create(p);
        if (manager)
            manager->redraw(manager->getOffscreen(), false);
        // Keys must go to the view, because its handler feeds the manager and checks for Escape.
        view.setFocus();
        if (data)
            static_cast<DialogInitEvent*>(data)->focusItem = -2;
        break;
    }
    // These losses can arrive at the dialog's window instead of the view's, so the manager is told
    // from here too.
    case EventNumber_UIA::captureLost:
    case EventNumber_UIA::focusLost:
        if (manager)
            manager->handleEvent(message, data);
        break;
    default:
        break;
    }
    return answer;
}
