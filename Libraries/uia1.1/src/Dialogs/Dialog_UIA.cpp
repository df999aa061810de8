/*
 * Settles a dialog's mode, has the platform layer make its window and, for a modal dialog, stays
 * in a nested loop until it ends. Events enter through send and reach handleMessage, which answers
 * the close box and Escape from the permission bits and leaves the rest to the event target base.
 * Two flags guard against re-entry: one shared by all dialogs while a window is being created, and
 * one in each dialog for the length of run.
 */
#include "Dialogs/Dialog_UIA.h"

#include "Dialogs/DialogPlatform_UIA.h"
#include "Events/Events_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "Windows/WindowParams.h"

namespace {

// A dialog's creation in progress (its creation event being handled).
bool creationPending = false;

// Clears the flag on every way out, early return and exceptions included; otherwise one failed
// creation would block all later dialogs. It does not nest, which is enough because run refuses to
// start while the flag is set.
class PendingScope
{
public:
    PendingScope() { creationPending = true; }
    ~PendingScope() { creationPending = false; }
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;
};

class RunningScope
{
public:
    explicit RunningScope(bool& running)
        : running(running)
    {
        running = true;
    }
    ~RunningScope() { running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    bool& running;
};

} // namespace

Dialog_UIA::Dialog_UIA() = default;

Dialog_UIA::~Dialog_UIA()
{
    // Virtual dispatch stops at this class during destruction, so an override in a derived dialog
    // is not reached from here.
    releaseControls();
}

bool Dialog_UIA::send(std::uint32_t message, void* data)
{
    return handleMessage(message, data);
}

bool Dialog_UIA::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::controlNotification && data)
    {
        auto* notification = static_cast<ControlNotification_UIA*>(data);
        if (onControlNotification(notification->control, getControlId(notification), notification->code,
                                  notification->param))
            return true;
    }
    if (message == EventNumber_UIA::closeRequest && data)
    {
        // The event counts as consumed either way; allow carries the answer. With permissions 2,
        // the close box gets 0 while Escape gets 1.
        static_cast<AllowEvent*>(data)->allow = (permissions & closeBoxEnds) ? 1 : 0;
        return true;
    }
    if (message == EventNumber_UIA::dialogCancelled && data)
    {
        static_cast<AllowEvent*>(data)->allow = (permissions & cancelEnds) ? 1 : 0;
        return true;
    }
    return EventTarget_UIA::handleMessage(message, data);
}

void Dialog_UIA::setCursor(HCURSOR cursor)
{
    WindowBase_UIA::setCursor(cursor);
}

void Dialog_UIA::resetCursor()
{
    WindowBase_UIA::resetCursor();
}

bool Dialog_UIA::isItemBased() const
{
    return (mode & itemBased) != 0;
}

HWND Dialog_UIA::getHWND() const
{
    return WindowBase_UIA::getHWND();
}

bool Dialog_UIA::isCreationPending()
{
    return creationPending;
}

bool Dialog_UIA::isGuiThread()
{
    return isDialogThread();
}

bool Dialog_UIA::run(const WindowParams& p, std::uint32_t requested)
{
    // Also refused while a run is in progress whose window has already gone
    // (its loop is unwinding): the loop must not see a new window.
    if (getImplementation() || running)
        return false;
    std::uint32_t m = requested;
    if ((m & modal) && (m & modeless))
        return false;
    if (!(m & (modal | modeless)))
        m |= modal;
    if ((m & itemBased) && (m & notItemBased))
        return false;
    // Requested 0 becomes 1 above and 9 here; requested 2 becomes 6.
    if (!(m & (itemBased | notItemBased)))
        m |= (m & modal) ? notItemBased : itemBased;
    // Stored before the window is made, since creation relies on it; a refusal below leaves the
    // new mode in place.
    mode = m;
    // A window made on another thread would share the GUI thread's
    // connection unguarded.
    if (creationPending || (p.flags & WindowParams::templateResource) || !isDialogThread())
        return false;

    bool deleteAfterwards = false;
    {
        RunningScope runningScope(running);
        {
            // Only the creation is pending: dialogs opened from inside a
            // modal dialog's loop are fine.
            PendingScope pending;
            if (!createDialogWindow(*this, p))
                return false;
        }
        if (mode & modal)
            deleteAfterwards = runDialogLoop(*this);
    }
    // Must wait until runningScope has ended, because its destructor writes to a member of this
    // object. No member may be touched after the delete.
    if (deleteAfterwards)
        delete this;
    return true;
}

void Dialog_UIA::close()
{
    if (!getImplementation())
        return;
    if (mode & modeless)
        destroy();
    else
        endDialogWindow(*this);
}
