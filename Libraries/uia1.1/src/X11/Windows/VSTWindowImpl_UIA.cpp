/*
 * Joins a library window and the editor's frame inside a window of the host and keeps the two in
 * step. createWindow() sets up the chain from host window to frame window to library window; after
 * that idle() pumps the X events, while the host's key calls enter through hostKeyDown() and
 * hostKeyUp(), and both ways lead to dispatchEvent(). The keyboard focus is taken through the key
 * catcher in setFocus() and returned in releaseFocus(), with focusNesting marking a handover in
 * progress. hostKeyDowns links the host's key reports to the X presses that may follow them.
 */
#include "X11/Windows/VSTWindowImpl_UIA.h"

#include "AEffect.h"
#include "Events/Events_UIA.h"
#include "Windows/VSTWindow_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/Windows/VSTKeyCatcherHack_UIA.h"

namespace {

// The frame's rectangle from the parameters: their position and size when
// given, else (0, 0) and 0 x 0.
CRect frameRect(const VSTWindowParams& p)
{
    const int left = (p.flags & WindowParams::positionGiven) ? p.left : 0;
    const int top = (p.flags & WindowParams::positionGiven) ? p.top : 0;
    const int width = (p.flags & WindowParams::sizeGiven) ? p.right - p.left : 0;
    const int height = (p.flags & WindowParams::sizeGiven) ? p.bottom - p.top : 0;
    return CRect(left, top, left + width, top + height);
}

} // namespace

VSTWindowImpl_UIA::VSTWindowImpl_UIA(WindowBase_UIA* owner, const VSTWindowParams& p)
    : WindowImplX11_UIA(owner)
    , CFrame(frameRect(p), reinterpret_cast<void*>(p.hostWindow), p.editor)
{
}

VSTWindowImpl_UIA::~VSTWindowImpl_UIA()
{
    focusNesting = 0;
    // Done in the destructor's body, while the base classes are still whole, because deleting the
    // catcher can call giveBackKeyboardFocus() on this object.
    if (keyCatcher)
    {
        CFrame::setModalView(nullptr);
        CFrame::setEditView(nullptr);
        CFrame::removeView(keyCatcher, false);
        delete keyCatcher;
        keyCatcher = nullptr;
    }
}

bool VSTWindowImpl_UIA::createWindow(const VSTWindowParams& p)
{
    // Comes first, because the library window is created as a child of this attached window.
    if (!frameWindow.attach(p.hostWindow))
        return false;
    // Works on a copy so that the caller's parameters stay as they are; a parent named in them is
    // replaced by the frame window.
    WindowParams copy(p);
    copy.flags |= WindowParams::parentGiven;
    copy.flags &= ~static_cast<std::uint32_t>(WindowParams::colourGiven);
    copy.parent = &frameWindow;
    if (!create(copy, 0, WindowStyle_UIA::child | WindowStyle_UIA::visible, 0, 0))
        return false;
    CFrame::open();
    return true;
}

bool VSTWindowImpl_UIA::hostKeyDown(const VstKeyCode& key)
{
    // With the focus ours, the same key comes as our own X event.
    if (holdsKeyboardFocus())
        return true;
    // Counted whether or not a handler consumes the key, since onKeyPress() drops one forwarded
    // press for each report.
    ++hostKeyDowns;
    bool consumed = false;
    std::uint32_t code = 0;
    if (VSTWindow_UIA::convertHostKey(key, &code))
    {
        KeyEvent down{code, 0, 1};
        consumed = dispatchEvent(EventNumber_UIA::keyDown, &down, false);
    }
    // The character is sent only when the key down was not consumed, which includes keys without a
    // code. A character of 0 means there is none to send.
    if (!consumed)
        if (const std::uint8_t c = VSTWindow_UIA::hostKeyCharacter(key))
        {
            CharacterEvent character{c};
            consumed = dispatchEvent(EventNumber_UIA::character, &character, false);
        }
    return consumed;
}

bool VSTWindowImpl_UIA::hostKeyUp(const VstKeyCode& key)
{
    if (holdsKeyboardFocus())
        return true;
    std::uint32_t code = 0;
    if (!VSTWindow_UIA::convertHostKey(key, &code))
        return false;
    KeyEvent up{code, 0, 0};
    return dispatchEvent(EventNumber_UIA::keyUp, &up, false);
}

void VSTWindowImpl_UIA::onKeyPress(XKeyEvent& event)
{
    // A press the host forwarded right after reporting it itself.
    if (event.send_event && hostKeyDowns > 0)
    {
        --hostKeyDowns;
        return;
    }
    WindowImplX11_UIA::onKeyPress(event);
}

bool VSTWindowImpl_UIA::isVisible() const
{
    return CFrame::isVisible();
}

void VSTWindowImpl_UIA::show(bool on)
{
    if (on)
        CFrame::open();
    else
        CFrame::close();
    WindowImplX11_UIA::show(on);
}

void VSTWindowImpl_UIA::destroy()
{
    // The focus is given back while the window still exists.
    releaseFocus();
    WindowImplX11_UIA::destroy();
}

void VSTWindowImpl_UIA::getPosition(Point* out, bool client) const
{
    // Here client selects the frame's position; otherwise the library window's own position is
    // returned.
    if (!client)
    {
        WindowImplX11_UIA::getPosition(out, client);
        return;
    }
    if (!out)
        return;
    int fx = 0, fy = 0;
    CFrame::getPosition(fx, fy);
    *out = Point{fx, fy};
}

void VSTWindowImpl_UIA::getSize(Size* out, bool client) const
{
    if (!client)
    {
        WindowImplX11_UIA::getSize(out, client);
        return;
    }
    if (!out)
        return;
    CRect r;
    CFrame::getSize(r);
    *out = Size{r.width(), r.height()};
}

// For client, the frame's position plus the library window's offset, with the frame's size: a
// frame at (10, 20) of 400 x 300 and a window at (0, 0) give 10, 20, 410, 320.
void VSTWindowImpl_UIA::getRect(Rect* out, bool client) const
{
    if (!client)
    {
        WindowImplX11_UIA::getRect(out, client);
        return;
    }
    if (!out)
        return;
    Rect own;
    WindowImplX11_UIA::getRect(&own, false);
    int fx = 0, fy = 0;
    CFrame::getPosition(fx, fy);
    CRect r;
    CFrame::getSize(r);
    *out = Rect{fx + own.left, fy + own.top, fx + own.left + r.width(), fy + own.top + r.height()};
}

void VSTWindowImpl_UIA::setSize(const Size& size, bool client)
{
    if (client)
        CFrame::setSize(size.width, size.height);
    // The library window is resized in both cases and keeps its top left corner; only a client
    // size changes the frame too.
    Rect own;
    WindowImplX11_UIA::getRect(&own, false);
    WindowImplX11_UIA::setRect(Rect{own.left, own.top, own.left + size.width, own.top + size.height}, false);
}

void VSTWindowImpl_UIA::setRect(const Rect& rect, bool client)
{
    setSize(Size{rect.right - rect.left, rect.bottom - rect.top}, client);
    if (client)
        return; // the frame keeps its place in the host's window
    WindowImplX11_UIA::setRect(rect, false);
}

void VSTWindowImpl_UIA::setFocus()
{
    // While this is above 0, dispatchEvent() swallows focusLost and releaseFocus() leaves the
    // catcher alone. Without it, a focus loss caused by the handover could delete the catcher
    // inside its own takeFocus().
    ++focusNesting;
    if (!keyCatcher)
    {
        keyCatcher = new VSTKeyCatcherHack_UIA(this, CRect(1000, 1000, 1100, 1010), this, keyCatcherTag);
        CFrame::addView(keyCatcher);
        CFrame::setEditView(keyCatcher);
        CFrame::setModalView(keyCatcher);
    }
    keyCatcher->takeFocus();
    --focusNesting;
}

bool VSTWindowImpl_UIA::releaseFocus()
{
    if (keyCatcher && focusNesting == 0)
    {
        VSTKeyCatcherHack_UIA* catcher = keyCatcher;
        // Cleared before the focus moves, so that a nested call, such as one from a focusLost
        // event, finds no catcher and cannot delete it twice.
        keyCatcher = nullptr;
        // looseFocus() already gives the keyboard back; when the catcher is not the edit view,
        // that is done directly.
        if (CFrame::getEditView() == catcher)
            catcher->looseFocus();
        else
            giveBackKeyboardFocus();
        CFrame::setModalView(nullptr);
        CFrame::setEditView(nullptr);
        CFrame::removeView(catcher, false);
        delete catcher;
    }
    return true;
}

bool VSTWindowImpl_UIA::dispatchEvent(std::uint32_t message, void* data, bool bubble)
{
    if (message == EventNumber_UIA::focusLost)
    {
        if (focusNesting > 0)
            return true;
        // Handlers hear of the loss first, and the catcher goes afterwards; their answer is kept
        // across the release.
        const bool answer = WindowImplX11_UIA::dispatchEvent(message, data, bubble);
        releaseFocus();
        return answer;
    }
    if (message == EventNumber_UIA::windowDestroyed)
    {
        releaseFocus();
        const bool answer = WindowImplX11_UIA::dispatchEvent(message, data, bubble);
        // The frame's window (the owner's parent) goes with this object.
        setOwnerParent(nullptr);
        return answer;
    }
    if (message == EventNumber_UIA::sizeChanged)
    {
        // The host resized our window: the frame follows.
        Rect own;
        // The frame is resized before the event is passed on, so a handler asking for the client
        // size gets the new one.
        WindowImplX11_UIA::getRect(&own, false);
        CFrame::setSize(own.right - own.left, own.bottom - own.top);
    }
    return WindowImplX11_UIA::dispatchEvent(message, data, bubble);
}

void VSTWindowImpl_UIA::idle()
{
    Display_UIA_X11* connection = Display_UIA_X11::get();
    if (!connection)
        return;
    // The id is copied now, because this object may be gone after the round.
    const Window id = getHWND();
    // One round trip first: whatever the host did before this call (mapped
    // or resized its window, sent us events) has its events in our queue, so
    // this round already answers it.
    XSync(connection->getDisplay(), False);
    // The round may end this window (the host destroyed our parent, or a
    // handler closed it): afterwards it is looked up again, not touched.
    connection->pump();
    Display_UIA_X11* after = Display_UIA_X11::get();
    // Only the pointer is compared, so nothing is read from an object that may be deleted. The
    // count is reset after the pump, once forwarded presses already in the queue have been matched
    // against it.
    if (after && id != None && after->findWindow(id) == static_cast<WindowImplBaseX11_UIA*>(this))
        hostKeyDowns = 0;
}

void VSTWindowImpl_UIA::valueChanged(CControl*) {}
