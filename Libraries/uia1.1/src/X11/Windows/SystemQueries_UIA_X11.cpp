// The desktop's work area and the mouse buttons held, asked of the X server.

#include "Events/Events_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"

#include <X11/Xatom.h>

namespace {

// Holds the connection for one query (opening it when no window has).
class Connection
{
public:
    Connection()
        : display(Display_UIA_X11::acquire())
    {
    }
    ~Connection()
    {
        // Only a successful acquire is balanced by a release.
        if (display)
            Display_UIA_X11::release();
    }
    // A copy would release the same acquire twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display_UIA_X11* display;
};

// The four numbers of a CARDINAL property of the root at index (a desktop's
// part of _NET_WORKAREA); false when the property is not there or too short.
bool readCardinals(Display* d, Window root, Atom property, long index, long out[4])
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ErrorTrap_UIA_X11 trap(d);
    // Offset and length count 32-bit units: index 2 reads the four values starting at 8.
    if (XGetWindowProperty(d, root, property, index * 4, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data)
            != Success
        || !trap.sync())
        return false;
    // A property that ends before this index gives fewer than four items and is refused, leaving
    // out untouched.
    const bool ok = data && type == XA_CARDINAL && format == 32 && count == 4;
    // Xlib delivers format 32 items as longs, also where a long has 64 bits, hence the cast to
    // long.
    if (ok)
        for (int i = 0; i < 4; ++i)
            out[i] = reinterpret_cast<long*>(data)[i];
    // Xlib can return a buffer even when the items are not usable, so it is freed whatever ok
    // says.
    if (data)
        XFree(data);
    return ok;
}

// The index of the current desktop; 0, the first one, when the property is absent, malformed or
// negative.
long currentDesktop(Display* d, Window root)
{
    // True asks only for an existing atom. None means that nobody has used the name on this
    // server, so the property cannot be set.
    const Atom property = XInternAtom(d, "_NET_CURRENT_DESKTOP", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long desktop = 0;
    if (XGetWindowProperty(d, root, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        desktop = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return desktop < 0 ? 0 : desktop;
}

} // namespace

// Any rectangle passed in is overwritten: with the work area, else the whole screen, or an empty
// rectangle when there is no connection.
void getWorkArea(Rect* out)
{
    if (!out)
        return;
    *out = Rect{};
    Connection connection;
    if (!connection.display)
        return;
    Display* d = connection.display->getDisplay();
    const Window root = connection.display->getRoot();
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", True);
    long area[4] = {};
    // The property holds x, y, width and height, while Rect holds edges: 0, 30, 1920, 1050 becomes
    // 0, 30, 1920, 1080. An area without width or height counts as not published.
    if (workArea != None && readCardinals(d, root, workArea, currentDesktop(d, root), area) && area[2] > 0
        && area[3] > 0)
    {
        *out = Rect{static_cast<std::int32_t>(area[0]), static_cast<std::int32_t>(area[1]),
                    static_cast<std::int32_t>(area[0] + area[2]), static_cast<std::int32_t>(area[1] + area[3])};
        return;
    }
    // Without a window manager that publishes it: the whole screen.
    const int screen = connection.display->getScreen();
    *out = Rect{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
}

// Asks the server for the buttons held at this moment, not for those seen in events; 0 also when
// there is no connection.
std::uint32_t getMouseButtonState()
{
    Connection connection;
    if (!connection.display)
        return 0;
    Display* d = connection.display->getDisplay();
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // XQueryPointer returns False when the pointer is on another screen; no button is reported
    // then.
    if (!XQueryPointer(d, connection.display->getRoot(), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return 0;
    std::uint32_t buttons = 0;
    if (mask & Button1Mask)
        buttons |= MouseButton_UIA::left;
    if (mask & Button2Mask)
        buttons |= MouseButton_UIA::middle;
    if (mask & Button3Mask)
        buttons |= MouseButton_UIA::right;
    return buttons;
}
