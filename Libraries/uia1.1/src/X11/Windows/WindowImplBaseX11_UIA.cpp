/*
 * Binds a window object to an X window id and to the shared connection. setHWND() acquires the
 * connection with the first id and registers the id, so that events can be routed to the object;
 * forgetWindow() drops only the id, while setHWND(0) gives up the connection as well. An object
 * can therefore hold a connection without a window, which is why the methods that send requests
 * for the window check for both.
 */
#include "X11/Windows/WindowImplBaseX11_UIA.h"

#include "Windows/CursorManager_UIA.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"

#include <algorithm>

namespace {

constexpr long pointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask
                             | LeaveWindowMask;

} // namespace

WindowImplBaseX11_UIA::WindowImplBaseX11_UIA(WindowBase_UIA* owner)
    : WindowImpl_UIA(owner)
{
}

WindowImplBaseX11_UIA::~WindowImplBaseX11_UIA()
{
    // Unregisters the id and releases the connection; the X window itself is not destroyed here.
    setHWND(0);
}

Display* WindowImplBaseX11_UIA::getXDisplay() const
{
    return connection ? connection->getDisplay() : nullptr;
}

// Moves the object to another id, or lets go of everything for None. The connection is acquired
// once and kept when the id changes, so one release balances it.
void WindowImplBaseX11_UIA::setHWND(HWND handle)
{
    // Setting the same id again must not unregister it.
    if (handle != None && handle == window)
        return;
    forgetWindow();
    if (handle == None)
    {
        if (connection)
        {
            captured = false;
            connection = nullptr;
            Display_UIA_X11::release();
        }
        return;
    }
    if (!connection)
        connection = Display_UIA_X11::acquire();
    // On failure the window stays None, which callers can test to see that the handle was not
    // taken.
    if (!connection)
        return;
    window = handle;
    connection->registerWindow(window, this);
}

void WindowImplBaseX11_UIA::forgetWindow()
{
    // The id is unregistered only if it still leads to this object; an entry that another object
    // has made for it is left alone.
    if (connection && window != None && connection->findWindow(window) == this)
        connection->unregisterWindow(window);
    window = None;
}

void WindowImplBaseX11_UIA::handleXEvent(XEvent& event)
{
    // DestroyNotify can also report a child's end to its parent, so the window named in the event
    // is compared.
    if (event.type == DestroyNotify && event.xdestroywindow.window == window)
        forgetWindow();
}

bool WindowImplBaseX11_UIA::paintPending()
{
    // There is nothing to paint at this level; false reports that no painting was done.
    return false;
}

bool WindowImplBaseX11_UIA::isVisible() const
{
    if (!connection || window == None)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(getXDisplay(), window, &attributes))
        return false;
    // IsViewable also requires every ancestor to be mapped, so a mapped window inside a hidden
    // parent counts as not visible.
    return attributes.map_state == IsViewable;
}

void WindowImplBaseX11_UIA::setTitle(const char* title)
{
    if (!connection || window == None)
        return;
    XStoreName(getXDisplay(), window, title ? title : "");
}

void WindowImplBaseX11_UIA::setCursor(HCURSOR c)
{
    // Remembered even without a window, so that resetCursor() knows whether there is something to
    // undo.
    cursor = c;
    if (!connection || window == None)
        return;
    XDefineCursor(getXDisplay(), window, connection->getCursor(c));
}

void WindowImplBaseX11_UIA::resetCursor()
{
    if (!cursor)
        return;
    cursor = nullptr;
    if (!connection || window == None)
        return;
    XDefineCursor(getXDisplay(), window, connection->getCursor(CursorManager_UIA::getArrow()));
}

void WindowImplBaseX11_UIA::show(bool on)
{
    if (!connection || window == None)
        return;
    if (on)
        XMapWindow(getXDisplay(), window);
    else
        XUnmapWindow(getXDisplay(), window);
}

void WindowImplBaseX11_UIA::bringToFront()
{
    if (!connection || window == None)
        return;
    XRaiseWindow(getXDisplay(), window);
}

void WindowImplBaseX11_UIA::destroy()
{
    // Sends no request to the server: the object only lets go of the id and keeps its connection.
    forgetWindow();
}

void WindowImplBaseX11_UIA::getRect(Rect* out, bool) const
{
    if (!out)
        return;
    *out = Rect{};
    if (!connection || window == None)
        return;
    Window rootWindow;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // The position is relative to the parent window, and the size leaves out the border. On
    // failure the rectangle stays empty.
    if (!XGetGeometry(getXDisplay(), window, &rootWindow, &x, &y, &width, &height, &border, &depth))
        return;
    *out = Rect{x, y, x + static_cast<std::int32_t>(width), y + static_cast<std::int32_t>(height)};
}

void WindowImplBaseX11_UIA::setRect(const Rect& rect, bool)
{
    if (!connection || window == None)
        return;
    // X sizes are 1 .. 32767.
    const auto width = static_cast<unsigned int>(std::clamp(rect.right - rect.left, 1, 32767));
    // Clamped while still signed: a height of -3 becomes 1 instead of a huge unsigned number.
    const auto height = static_cast<unsigned int>(std::clamp(rect.bottom - rect.top, 1, 32767));
    XMoveResizeWindow(getXDisplay(), window, rect.left, rect.top, width, height);
}

void WindowImplBaseX11_UIA::setPosition(const Point& point, bool client)
{
    WindowImpl_UIA::setPosition(point, client);
}

void WindowImplBaseX11_UIA::setSize(const Size& size, bool client)
{
    WindowImpl_UIA::setSize(size, client);
}

void WindowImplBaseX11_UIA::clientToScreen(Point& point) const
{
    if (!connection || window == None)
        return;
    int x = 0, y = 0;
    Window child;
    // Fails when the two windows are on different screens; the point then keeps its client
    // coordinates.
    if (XTranslateCoordinates(getXDisplay(), window, connection->getRoot(), point.x, point.y, &x, &y, &child))
        point = Point{x, y};
}

void WindowImplBaseX11_UIA::clientToScreenRect(Rect& rect) const
{
    Point topLeft{rect.left, rect.top};
    Point bottomRight{rect.right, rect.bottom};
    clientToScreen(topLeft);
    clientToScreen(bottomRight);
    rect = Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void WindowImplBaseX11_UIA::setCapture()
{
    if (!connection || window == None)
        return;
    ErrorTrap_UIA_X11 trap(getXDisplay());
    // owner_events: our other windows still get their own events; the rest
    // of the screen reports to this one.
    const int result = XGrabPointer(getXDisplay(), window, True, pointerMask, GrabModeAsync, GrabModeAsync, None,
                                    None, connection->getLastEventTime());
    // The server can refuse the grab, for instance when another client holds the pointer or the
    // window is not viewable. The capture counts only when it was granted and no X error came in.
    captured = result == GrabSuccess && trap.sync();
}

bool WindowImplBaseX11_UIA::releaseCapture()
{
    const bool had = captured;
    // Cleared first: the crossing events of our own ungrab are no capture loss.
    captured = false;
    // Ungrabs only a capture this object held, so a call without one does not end another window's
    // grab; the answer is true either way.
    if (had && connection)
        XUngrabPointer(getXDisplay(), connection->getLastEventTime());
    return true;
}
