/*
 * Shows one menu level on the X server in a top-level window of its own. open() makes the window
 * from the level's screen rectangle and maps it but draws nothing. Events then either update the
 * dirty and mapped flags or go on to the tracker, and paintPending() draws the level into the
 * picture and copies that to the window once both flags are set. The level and the tracker are
 * held by reference, so they must stay alive while this object is in use.
 */
#include "X11/Menus/MenuWindow_UIA_X11.h"

#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"
#include "X11/GDI/DrawingTarget_UIA_X11.h"
#include "X11/GDI/TrueColourVisual_UIA_X11.h"
#include "X11/Menus/MenuLevel_UIA_X11.h"
#include "X11/Menus/MenuTracker_UIA_X11.h"

#include <X11/Xatom.h>

#include <bit>

namespace {

constexpr long menuEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask
                               | PointerMotionMask | KeyPressMask | KeyReleaseMask;

// The pixel of a colour in a TrueColor visual.
unsigned long pixelOf(const Visual* visual, std::uint32_t colour)
{
    // Scales an 8-bit value to the mask's width and shifts it to the mask's lowest bit. With a
    // mask of 0xF800 the shift is 11 and the width 5, so 0xFF becomes 0xFF >> 3 = 31 and then
    // 0xF800.
    const auto channel = [](std::uint32_t value8, unsigned long mask) -> unsigned long {
        // For an empty mask countr_zero gives the full bit width, and shifting by that much is
        // undefined.
        if (mask == 0)
            return 0;
        const int shift = std::countr_zero(mask);
        const int width = std::popcount(mask);
        const unsigned long v = width >= 8 ? static_cast<unsigned long>(value8) << (width - 8)
                                           : static_cast<unsigned long>(value8) >> (8 - width);
        return (v << shift) & mask;
    };
    return channel(colour >> 16 & 0xFF, visual->red_mask) | channel(colour >> 8 & 0xFF, visual->green_mask)
           | channel(colour & 0xFF, visual->blue_mask);
}

} // namespace

MenuWindow_UIA_X11::MenuWindow_UIA_X11(MenuTracker_UIA_X11& t, const MenuLevel_UIA_X11& l)
    : WindowImplBaseX11_UIA(nullptr)
    , tracker(t)
    , level(l)
{
}

MenuWindow_UIA_X11::~MenuWindow_UIA_X11()
{
    // The target was made for this window, so it goes before the window does.
    target.reset();
    if (connection && window != None)
    {
        Display* d = getXDisplay();
        ErrorTrap_UIA_X11 trap(d);
        XDestroyWindow(d, window);
        // Unregisters the id but keeps the connection, which the colormap still needs below; the
        // base destructor releases it.
        forgetWindow();
        if (colormap != None)
            XFreeColormap(d, colormap);
    }
    colormap = None;
}

bool MenuWindow_UIA_X11::open()
{
    Display_UIA_X11* c = Display_UIA_X11::get();
    // An object that already has a window refuses to open a second one.
    if (!c || window != None)
        return false;
    Display* d = c->getDisplay();
    XVisualInfo info{};
    if (!findTrueColourVisual(d, c->getScreen(), &info))
        return false;
    const Rect& r = level.getScreenRect();
    // X refuses windows of zero width or height, so an empty rectangle still gives 1 x 1.
    const auto width = static_cast<unsigned int>(std::max(1, r.right - r.left));
    const auto height = static_cast<unsigned int>(std::max(1, r.bottom - r.top));
    if (!picture.allocate(width, height, true))
        return false;

    // The visual found may differ from the root's. Such a window needs a colormap and a border
    // pixel of its own, or the server answers BadMatch.
    colormap = XCreateColormap(d, c->getRoot(), info.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.background_pixel = pixelOf(info.visual, MenuLevel_UIA_X11::backgroundColour);
    attributes.border_pixel = 0;
    attributes.colormap = colormap;
    attributes.event_mask = menuEventMask;
    const Window created =
        XCreateWindow(d, c->getRoot(), r.left, r.top, width, height, 0, info.depth, InputOutput, info.visual,
                      CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                      &attributes);
    if (created == None)
        return false;
    setHWND(created);
    // setHWND() leaves the window at None when it gets no connection; the new window then has no
    // owner and is destroyed here.
    if (window == None)
    {
        XDestroyWindow(d, created);
        return false;
    }
    // For compositors and window managers that look at override-redirect
    // windows too.
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom popup = XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    // Xlib takes format 32 data as an array of long, and an Atom is an unsigned long, so its
    // address can be passed as it is.
    XChangeProperty(d, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&popup), 1);
    target = std::make_unique<DrawingTarget_UIA_X11>(d, window, info.visual, info.depth);
    XMapRaised(d, window);
    return true;
}

void MenuWindow_UIA_X11::handleXEvent(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
        // The whole level is painted again, whichever part was exposed.
        dirty = true;
        break;
    case MapNotify:
        mapped = true;
        dirty = true;
        break;
    case UnmapNotify:
        mapped = false;
        break;
    case DestroyNotify:
        WindowImplBaseX11_UIA::handleXEvent(event);
        break;
    default:
        // Input: the tracker may close levels, but it deletes their windows
        // only between rounds, never this one while it is being handled.
        tracker.handleInput(event);
        break;
    }
}

bool MenuWindow_UIA_X11::paintPending()
{
    // A change made while the window is unmapped keeps its dirty flag and is drawn after the
    // MapNotify.
    if (!dirty || !mapped || !target || window == None)
        return false;
    // Cleared before painting, so that a change marked during the paint is kept for the next
    // round.
    dirty = false;
    level.paint(picture);
    target->putPicture(picture, Rect{0, 0, static_cast<std::int32_t>(picture.getWidth()),
                                     static_cast<std::int32_t>(picture.getHeight())});
    return true;
}
