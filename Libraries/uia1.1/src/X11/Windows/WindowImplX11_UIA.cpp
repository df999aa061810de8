/*
 * Runs an X window of the library from creation to deletion and turns its X events into library
 * events. create makes the window; after that handleXEvent feeds input, size, focus and close
 * events to dispatchEvent, while exposed and invalidated areas gather in pending until
 * paintPending sends a paint event. Handlers may destroy the window in the middle of an event, so
 * destruction has two steps: windowGone lets go of the X resources and the owner, and finishIfGone
 * deletes the object once no NestingScope is open. Code that runs after a dispatch must therefore
 * check gone before it relies on the window.
 */
#include "X11/Windows/WindowImplX11_UIA.h"

#include "App/Application_UIA.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "Windows/WindowClasses_UIA.h"
#include "Windows/WindowParams.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"
#include "X11/Events/KeyEvent_UIA_X11.h"
#include "X11/Events/Keys_UIA_X11.h"
#include "X11/GDI/DrawingTarget_UIA_X11.h"
#include "X11/GDI/TrueColourVisual_UIA_X11.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Key events are left out on purpose; selectInput adds them when they are wanted. Enter and leave
// events are selected because they are how a broken pointer grab is noticed.
constexpr long baseEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask
                               | PointerMotionMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
constexpr long keyEventMask = KeyPressMask | KeyReleaseMask;

// Without a given size a top-level window gets this one.
constexpr std::int32_t defaultWidth = 320;
constexpr std::int32_t defaultHeight = 240;

// X refuses a window of width or height 0 and carries sizes in 16 bits, so 0 becomes 1 and 40000
// becomes 32767.
std::int32_t clampExtent(std::int32_t v)
{
    return std::clamp(v, 1, 32767);
}

// The smallest rectangle around both: {10,10,20,20} and {50,50,60,60} give {10,10,60,60},
// including the area between them. An empty operand is skipped, since its coordinates would
// otherwise stretch the result towards the origin.
Rect unite(const Rect& a, const Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Rectangles that do not meet give crossed edges, for example {20,20,10,10}; such a result is
// replaced by a plain empty Rect so that no odd coordinates are kept in pending.
Rect intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

// Library buttons of X buttons 1, 2, 3.
std::uint32_t libraryButton(unsigned int button)
{
    switch (button)
    {
    case Button1:
        return MouseButton_UIA::left;
    case Button2:
        return MouseButton_UIA::middle;
    case Button3:
        return MouseButton_UIA::right;
    default:
        return 0;
    }
}

} // namespace

WindowImplX11_UIA::WindowImplX11_UIA(WindowBase_UIA* owner)
    : WindowImplBaseX11_UIA(owner)
{
}

// The window is still set here only when windowGone has not run, as that one unbinds it. No
// windowDestroyed event is sent on this path.
WindowImplX11_UIA::~WindowImplX11_UIA()
{
    // Deleted directly (not through the window's end): the window goes too.
    if (window != None && connection)
    {
        Display* display = getXDisplay();
        // The context goes before the target, because getDC and paintPending attach it to that
        // target.
        dc.reset();
        target.reset();
        ErrorTrap_UIA_X11 trap(display);
        XDestroyWindow(display, window);
        if (ownColormap != None)
            XFreeColormap(display, ownColormap);
        ownColormap = None;
    }
}

// Returns false with the temporary hold on the connection given back. When the windowCreated
// handler destroys the window, false also means that this object may already be deleted, so the
// caller must not touch it then.
bool WindowImplX11_UIA::create(const WindowParams& p, std::uint32_t kind, std::uint32_t style, std::uint32_t,
                               HWND parentHandle)
{
    // An object serves one window only: once its window is gone it cannot create another.
    if (window != None || gone)
        return false;
    if (owner && owner->getDeleteWithWindow())
        deleteOwner = 1;
    setOwnerParent((p.flags & WindowParams::parentGiven) ? p.parent : nullptr);

    // A parent handle passed in wins over the parent window in p.
    Window parent = parentHandle;
    if (parent == None && (p.flags & WindowParams::parentGiven) && p.parent)
    {
        parent = p.parent->getHWND();
        if (parent == None)
            return false; // a parent without a window cannot hold one
    }

    // This hold lasts only for the creation. Each return between here and setHWND has to release
    // it, or the connection's count would never come down.
    Display_UIA_X11* display = Display_UIA_X11::acquire();
    if (!display)
        return false;
    Display* d = display->getDisplay();
    topLevel = parent == None;
    if (topLevel)
        parent = display->getRoot();

    // The size, and the position (a top-level one kept inside the work area).
    width = (p.flags & WindowParams::sizeGiven) ? clampExtent(p.right - p.left) : defaultWidth;
    height = (p.flags & WindowParams::sizeGiven) ? clampExtent(p.bottom - p.top) : defaultHeight;
    // Position and size are independent flags: left and top can count as the position while the
    // default size is used, and the other way round.
    x = (p.flags & WindowParams::positionGiven) ? p.left : 0;
    y = (p.flags & WindowParams::positionGiven) ? p.top : 0;
    if (topLevel)
    {
        Rect work;
        getWorkArea(&work);
        if (!work.isEmpty())
        {
            // Only the top-left corner is limited here; the size plays no part. With a work area
            // starting at 0, an x of -50 becomes 0.
            x = std::max(std::min(x, work.right), work.left);
            y = std::max(std::min(y, work.bottom), work.top);
        }
    }

    XSetWindowAttributes attributes{};
    // Border pixel and colormap are always given. Their defaults are taken from the parent, and X
    // answers BadMatch when the new window's depth or visual differs from the parent's.
    unsigned long mask = CWEventMask | CWBackPixmap | CWBorderPixel | CWColormap;
    attributes.event_mask = baseEventMask;
    attributes.background_pixmap = None; // nothing is painted under the picture
    attributes.border_pixel = 0;
    Visual* visual = nullptr;
    int depth = 0;
    {
        // The host's window may be gone or never have existed.
        ErrorTrap_UIA_X11 trap(d);
        XWindowAttributes parentAttributes;
        if (!XGetWindowAttributes(d, parent, &parentAttributes) || !trap.sync())
        {
            Display_UIA_X11::release();
            return false;
        }
        // On this path the colormap is borrowed from the parent. ownColormap stays None, so
        // nothing is freed later that belongs to the host.
        if (!topLevel && parentAttributes.visual && parentAttributes.visual->c_class == TrueColor
            && parentAttributes.c_class == InputOutput)
        {
            // The parent's visual and depth: a mismatch is BadMatch in some hosts.
            visual = parentAttributes.visual;
            depth = parentAttributes.depth;
            attributes.colormap = parentAttributes.colormap;
        }
        else
        {
            XVisualInfo info{};
            if (findTrueColourVisual(d, display->getScreen(), &info))
            {
                visual = info.visual;
                depth = info.depth;
            }
            else
            {
                visual = DefaultVisual(d, display->getScreen());
                depth = DefaultDepth(d, display->getScreen());
            }
            // A visual that may not be the parent's needs a colormap made for it. Holding it in
            // ownColormap marks it as ours to free.
            ownColormap = XCreateColormap(d, display->getRoot(), visual, AllocNone);
            attributes.colormap = ownColormap;
        }
        if ((p.flags & WindowParams::colourGiven) && visual->c_class == TrueColor)
        {
            // A colour of 0 stands for white here.
            const std::uint32_t c = p.colour ? p.colour : 0xFFFFFFFF;
            // Dividing a channel's mask by 0xFF gives the step of one unit in that channel. With
            // the masks 0xFF0000, 0xFF00 and 0xFF the steps are 0x10000, 0x100 and 1, so
            // 0xFF336699 becomes pixel 0x336699. The top byte of the colour is not used.
            attributes.background_pixel = ((c >> 16 & 0xFF) * (visual->red_mask / 0xFF) & visual->red_mask)
                                          | ((c >> 8 & 0xFF) * (visual->green_mask / 0xFF) & visual->green_mask)
                                          | ((c & 0xFF) * (visual->blue_mask / 0xFF) & visual->blue_mask);
            // The background pixel takes the place of the empty background pixmap, so the server
            // fills exposed areas with the colour before we paint.
            mask = (mask & ~static_cast<unsigned long>(CWBackPixmap)) | CWBackPixel;
        }
        // Xlib hands out the id without waiting for the server, so an id other than None does not
        // prove success. The sync below is what brings in a BadMatch or a dead parent.
        const Window created = XCreateWindow(d, parent, x, y, static_cast<unsigned int>(width),
                                             static_cast<unsigned int>(height), 0, depth, InputOutput, visual, mask,
                                             &attributes);
        if (created == None || !trap.sync())
        {
            if (created != None)
                XDestroyWindow(d, created);
            if (ownColormap != None)
                XFreeColormap(d, ownColormap);
            ownColormap = None;
            Display_UIA_X11::release();
            return false;
        }
        setHWND(created);
    }
    Display_UIA_X11::release(); // setHWND holds the connection now
    if (window == None)
        return false;

    if (topLevel)
    {
        // Without this protocol a window manager closes the window by cutting the client's
        // connection, which the other windows of the process share. With it, onClientMessage gets
        // a request that can be declined.
        Atom protocols[] = {display->getDeleteWindowAtom()};
        XSetWMProtocols(d, window, protocols, 1);
        XStoreName(d, window, p.getTitle());
        const char* className = WindowClasses_UIA::getClassName(kind);
        if (className[0])
        {
            XClassHint hint;
            hint.res_name = const_cast<char*>("ostrune");
            hint.res_class = const_cast<char*>(className);
            XSetClassHint(d, window, &hint);
        }
    }
    // Both exist before windowCreated is sent, so a handler can already ask for a device context.
    target = std::make_unique<DrawingTarget_UIA_X11>(d, window, visual, depth);
    dc = std::make_unique<DeviceContext_UIA>();

    {
        // The handler may destroy the window. The scope keeps this object alive until the dispatch
        // has returned.
        NestingScope scope(*this);
        dispatchEvent(EventNumber_UIA::windowCreated, nullptr, false);
    }
    if (gone)
    {
        finishIfGone();
        return false;
    }
    // mapped is not set here but by the MapNotify that follows, so nothing is painted before the
    // server has really shown the window.
    if (style & WindowStyle_UIA::visible)
        XMapWindow(d, window);
    // The host sees our window and its size at once.
    XFlush(d);
    return true;
}

DeviceContext_UIA* WindowImplX11_UIA::getDC()
{
    // Null before create has finished and after windowGone. There is one context per window,
    // handed out again on each call.
    if (!dc || !target)
        return nullptr;
    dc->attach(target.get());
    return dc.get();
}

void WindowImplX11_UIA::releaseDC(DeviceContext_UIA* context)
{
    // A context that is not ours is ignored. Ours is only detached and stays ready for the next
    // getDC.
    if (context && context == dc.get())
        dc->detach();
}

void WindowImplX11_UIA::show(bool on)
{
    WindowImplBaseX11_UIA::show(on);
    // Hiding counts at once, so nothing is painted while the UnmapNotify is still on its way.
    // Showing waits for MapNotify.
    if (!on)
        mapped = false;
}

Rect WindowImplX11_UIA::clientArea() const
{
    return Rect{0, 0, width, height};
}

void WindowImplX11_UIA::addPending(const Rect& rect)
{
    // Clipping here keeps pending inside the client area; a rectangle wholly outside adds nothing.
    const Rect r = intersect(rect, clientArea());
    if (!r.isEmpty())
        pending = unite(pending, r);
}

void WindowImplX11_UIA::invalidateAll()
{
    if (window != None)
        addPending(clientArea());
}

void WindowImplX11_UIA::invalidateRect(const Rect& rect)
{
    if (window != None)
        addPending(rect);
}

void WindowImplX11_UIA::update()
{
    // Paints at once rather than in the next round. If the paint handler destroys the window, this
    // object may be deleted on return.
    paintPending();
}

bool WindowImplX11_UIA::getUpdateRect(Rect* out) const
{
    // Asking does not clear the area. Inside a paint handler the answer covers only what was
    // invalidated since that paint began, as paintPending empties pending first.
    if (out)
        *out = pending;
    return !pending.isEmpty();
}

void WindowImplX11_UIA::getRect(Rect* out, bool) const
{
    if (!out)
        return;
    // Answered from the remembered geometry without asking the server. The window has no X border,
    // so the client flag makes no difference.
    if (window == None)
        *out = Rect{};
    else
        *out = Rect{x, y, x + width, y + height};
}

void WindowImplX11_UIA::setRect(const Rect& rect, bool client)
{
    if (window == None)
        return;
    WindowImplBaseX11_UIA::setRect(rect, client);
    // Known at once; the server's ConfigureNotify confirms (or corrects) it.
    x = rect.left;
    y = rect.top;
    // Since the new size is stored already, a ConfigureNotify that confirms it finds no difference
    // in onConfigure and sends no sizeChanged.
    width = clampExtent(rect.right - rect.left);
    height = clampExtent(rect.bottom - rect.top);
    pending = intersect(pending, clientArea());
}

void WindowImplX11_UIA::setPosition(const Point& point, bool client)
{
    Point p = point;
    if (topLevel)
    {
        Rect work;
        getWorkArea(&work);
        if (!work.isEmpty())
        {
            // Only the right and bottom limits apply, unlike in create: with a work area ending at
            // 1920 an x of 2500 becomes 1920, while -50 stays as it is.
            p.x = std::min(p.x, work.right);
            p.y = std::min(p.y, work.bottom);
        }
    }
    WindowImpl_UIA::setPosition(p, client);
}

void WindowImplX11_UIA::setFocus()
{
    takeKeyboardFocus();
}

bool WindowImplX11_UIA::releaseFocus()
{
    giveBackKeyboardFocus();
    return true;
}

void WindowImplX11_UIA::selectInput()
{
    // XSelectInput replaces our whole mask for the window, so the base events must be repeated
    // each time. Call this after every change of focusHeld or keysAlways.
    if (window != None && connection)
        XSelectInput(getXDisplay(), window, baseEventMask | ((focusHeld || keysAlways) ? keyEventMask : 0));
}

void WindowImplX11_UIA::setKeysAlways(bool on)
{
    // Without a window the flag is only stored, and create selects the base events alone, so call
    // this once the window exists.
    keysAlways = on;
    selectInput();
}

bool WindowImplX11_UIA::takeKeyboardFocus()
{
    if (window == None || !connection)
        return false;
    Display* d = getXDisplay();
    XWindowAttributes attributes;
    // X answers BadMatch when the focus is set to a window that is not viewable. The wish is
    // remembered instead, and the Expose case in handleXEvent tries again.
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
    {
        focusPending = true;
        return false;
    }
    focusPending = false;
    Window current = None;
    int revert = 0;
    XGetInputFocus(d, &current, &revert);
    // When the focus is ours already, the earlier note is kept; otherwise we would later give the
    // focus back to ourselves.
    if (current != window)
        previousFocus = current;
    ErrorTrap_UIA_X11 trap(d);
    // The time of the last event lets the server ignore this request if the focus has changed more
    // recently. The trap covers a window that was unmapped since the check above.
    XSetInputFocus(d, window, RevertToParent, connection->getLastEventTime());
    focusHeld = trap.sync();
    selectInput();
    return focusHeld;
}

void WindowImplX11_UIA::giveBackKeyboardFocus()
{
    // Also cancels a request still waiting for the first Expose, even when the focus was never
    // held.
    focusPending = false;
    if (!focusHeld)
        return;
    // Cleared before selectInput, which reads it to decide whether key events are still wanted.
    focusHeld = false;
    selectInput();
    if (window == None || !connection)
        return;
    Display* d = getXDisplay();
    Window current = None;
    int revert = 0;
    XGetInputFocus(d, &current, &revert);
    if (current != window)
        return; // someone else has it by now
    ErrorTrap_UIA_X11 trap(d);
    // The FocusOut this causes is ours, not a loss to report.
    ++ownFocusOuts;
    // Without a noted window the focus goes to PointerRoot, so keys follow the pointer.
    XSetInputFocus(d, previousFocus != None ? previousFocus : PointerRoot, RevertToParent,
                   connection->getLastEventTime());
    if (!trap.sync())
        XSetInputFocus(d, PointerRoot, RevertToParent, connection->getLastEventTime()); // that window went
    previousFocus = None;
}

void WindowImplX11_UIA::destroy()
{
    if (gone || window == None || !connection)
        return;
    Display* d = getXDisplay();
    // The host may have destroyed our parent already: then the DestroyNotify
    // is waiting and the window must not be destroyed again.
    XSync(d, False);
    XEvent event;
    if (XCheckTypedWindowEvent(d, window, DestroyNotify, &event))
    {
        // Sends windowDestroyed and may delete this object, so nothing may follow but the return.
        handleXEvent(event);
        return;
    }
    {
        NestingScope scope(*this);
        // Sent while the X window still exists, so handlers can still use it.
        dispatchEvent(EventNumber_UIA::windowDestroyed, nullptr, false);
    }
    // The handler may have called destroy itself, in which case the window is already gone and
    // must not be destroyed twice.
    if (!gone && window != None && connection)
    {
        ErrorTrap_UIA_X11 trap(getXDisplay());
        XDestroyWindow(getXDisplay(), window);
        windowGone();
    }
    finishIfGone();
}

void WindowImplX11_UIA::windowGone()
{
    // The steps below depend on their order: the colormap is freed while the connection is still
    // held, setHWND(0) then lets go of it, and the owner is noted for deletion before releaseOwner
    // drops it.
    if (gone)
        return;
    gone = true;
    focusHeld = false;
    if (connection)
    {
        Display* d = getXDisplay();
        if (ownColormap != None)
            XFreeColormap(d, ownColormap);
        ownColormap = None;
    }
    dc.reset();
    target.reset();
    // The window id is forgotten (never destroyed again) and the connection
    // let go; the owner has no implementation any more.
    setHWND(0);
    if (deleteOwner)
        ownerToDelete = owner;
    releaseOwner();
}

void WindowImplX11_UIA::finishIfGone()
{
    // With a handler still running further up the stack, deletion is left to the outermost call.
    // For example, a destroy from a mouse handler returns here with nesting at 1, and handleXEvent
    // finishes the work when its scope has closed.
    if (!gone || nesting > 0)
        return;
    // The owner was let go of when the window went; one that asked to be
    // deleted with its window was remembered.
    if (ownerToDelete)
    {
        WindowBase_UIA* o = ownerToDelete;
        ownerToDelete = nullptr;
        delete o;
    }
    delete this;
}

void WindowImplX11_UIA::handleXEvent(XEvent& event)
{
    {
        // The scope ends before finishIfGone below; inside it the count would never be 0 and the
        // object would not be deleted.
        NestingScope scope(*this);
        switch (event.type)
        {
        case Expose:
            // X gives a position and an extent, Rect wants edges: x 10 with width 5 becomes left
            // 10 and right 15.
            addPending(Rect{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                            event.xexpose.y + event.xexpose.height});
            // The first Expose shows that the window has become viewable, so a focus request made
            // too early can now succeed.
            if (focusPending)
                takeKeyboardFocus();
            break;
        case ConfigureNotify:
            onConfigure(event.xconfigure);
            break;
        case MapNotify:
            mapped = true;
            break;
        case UnmapNotify:
            mapped = false;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window && !gone)
            {
                // Destroyed with its parent: the id is dead already.
                dispatchEvent(EventNumber_UIA::windowDestroyed, nullptr, false);
                windowGone();
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            onButton(event.xbutton, event.type == ButtonPress);
            break;
        case MotionNotify: {
            MouseEvent mouse;
            mouse.x = event.xmotion.x;
            mouse.y = event.xmotion.y;
            mouse.modifiers = Keys_UIA_X11::modifiersFromState(event.xmotion.state);
            dispatchEvent(EventNumber_UIA::mouseMove, &mouse, false);
            break;
        }
        case EnterNotify:
        case LeaveNotify:
            // An explicit grab broken by someone else (not by our own release).
            if (captured && event.xcrossing.mode == NotifyUngrab)
            {
                // Cleared before the dispatch, so a handler that asks hasCapture already gets
                // false.
                captured = false;
                dispatchEvent(EventNumber_UIA::captureLost, nullptr, false);
            }
            break;
        case FocusOut:
            onFocusOut(event.xfocus);
            break;
        case KeyPress:
            onKeyPress(event.xkey);
            break;
        case KeyRelease:
            onKeyRelease(event.xkey);
            break;
        case ClientMessage:
            onClientMessage(event.xclient);
            break;
        default:
            break;
        }
    }
    finishIfGone();
}

void WindowImplX11_UIA::onConfigure(const XConfigureEvent& event)
{
    // A synthetic notice (from a window manager) gives root coordinates.
    if (!event.send_event)
    {
        // Real notices are relative to the parent, which is the space x and y are kept in.
        x = event.x;
        y = event.y;
    }
    const std::int32_t w = std::max(event.width, 0);
    const std::int32_t h = std::max(event.height, 0);
    // A mere move ends here: its position is stored, but no event is sent.
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    // Clipped before the dispatch, so whatever the handler invalidates is added to an area that
    // already fits the new size.
    pending = intersect(pending, clientArea());
    dispatchEvent(EventNumber_UIA::sizeChanged, nullptr, false);
}

void WindowImplX11_UIA::onButton(const XButtonEvent& event, bool press)
{
    MouseEvent mouse;
    mouse.x = event.x;
    mouse.y = event.y;
    // X reports the state as it was just before the event, so the button going down is not yet
    // part of it.
    mouse.modifiers = Keys_UIA_X11::modifiersFromState(event.state);
    if (event.button == Button4 || event.button == Button5)
    {
        // Each notch comes as a press and a release: the press is the notch.
        if (!press)
            return;
        mouse.delta = event.button == Button4 ? 120 : -120;
        dispatchEvent(EventNumber_UIA::mouseWheel, &mouse, false);
        return;
    }
    mouse.button = libraryButton(event.button);
    if (mouse.button == 0)
        return; // horizontal wheel and extra buttons have no event here
    if (press)
    {
        // Presses at times 1000 and 1300, at (50,50) and (52,49), are 300 ms and at most 2 pixels
        // apart: a double click. A third press at 1500 is a plain press again because
        // lastWasDouble is set, and a fourth can be double once more. The very first press never
        // matches, as lastButton starts at 0.
        const bool twice = !lastWasDouble && lastButton == event.button
                           && event.time - lastPressTime <= doubleClickMs
                           && std::abs(event.x - lastPressX) <= doubleClickDistance
                           && std::abs(event.y - lastPressY) <= doubleClickDistance;
        mouse.action = twice ? MouseAction_UIA::doubleClick : MouseAction_UIA::press;
        lastWasDouble = twice;
        lastButton = event.button;
        lastPressTime = event.time;
        lastPressX = event.x;
        lastPressY = event.y;
    }
    else
        mouse.action = MouseAction_UIA::release;
    dispatchEvent(EventNumber_UIA::mouseButton, &mouse, false);
}

void WindowImplX11_UIA::onFocusOut(const XFocusChangeEvent& event)
{
    // Focus moving to a window inside ours, or the pointer's own focus
    // changes, are no loss; grabs (a menu of the host) neither.
    if (event.detail == NotifyInferior || event.detail == NotifyPointer || event.mode == NotifyGrab
        || event.mode == NotifyUngrab)
        return;
    if (ownFocusOuts > 0)
    {
        // giveBackKeyboardFocus counted this FocusOut in advance, since it arrives only later
        // through the event queue.
        --ownFocusOuts;
        return;
    }
    // Someone else took the focus, so the noted window is forgotten: giving the focus back to it
    // later would take it from its new holder.
    if (focusHeld)
    {
        focusHeld = false;
        previousFocus = None;
        selectInput();
    }
    // Sent even when focusHeld was false, as a window manager can give the window the focus
    // without takeKeyboardFocus.
    dispatchEvent(EventNumber_UIA::focusLost, nullptr, false);
}

void WindowImplX11_UIA::onClientMessage(const XClientMessageEvent& event)
{
    // Other clients can send messages of other kinds, so type and format are checked before the
    // data is read as an atom.
    if (!connection || event.message_type != connection->getProtocolsAtom() || event.format != 32
        || static_cast<Atom>(event.data.l[0]) != connection->getDeleteWindowAtom())
        return;
    AllowEvent close;
    // Starts as allowed, so the window closes unless a handler changes the value.
    close.allow = 1;
    dispatchEvent(EventNumber_UIA::closeRequest, &close, false);
    // The handler may have destroyed the window already. destroy does not delete this object here,
    // because handleXEvent still holds its scope.
    if (close.allow == 1 && !gone)
        destroy();
}

std::uint32_t WindowImplX11_UIA::translateKey(XKeyEvent& event, std::int32_t* scanKey, char* text, int* length)
{
    // One translation for every key event of our connection.
    return translateXKeyEvent(event, scanKey, text, 8, length);
}

void WindowImplX11_UIA::onKeyPress(XKeyEvent& event)
{
    char text[8] = {};
    int length = 0;
    std::int32_t scanKey = -1;
    const std::uint32_t key = translateKey(event, &scanKey, text, &length);
    // Tested before the bit is set: a repeat arrives with no release in between and finds it set
    // already. X key codes fit in 8 bits, so the mask only keeps the index within the bitset.
    const bool firstPress = !keysDown.test(event.keycode & 0xFF);
    keysDown.set(event.keycode & 0xFF);
    if (key != Keys_UIA::noKey)
    {
        KeyEvent down;
        down.key = key;
        down.scanKey = scanKey < 0 ? 0 : static_cast<std::uint32_t>(scanKey);
        down.firstPress = firstPress ? 1 : 0;
        const bool consumed = dispatchEvent(EventNumber_UIA::keyDown, &down, true);
        if (gone)
            return;
        // Shortcuts come second: a consumed key does not trigger one, and a held key triggers it
        // only once.
        if (!consumed && firstPress)
        {
            // Keyboard shortcuts of the application (none are defined in this system).
            if (Application_UIA* application = Application_UIA::getInstance())
            {
                const auto& shortcuts = application->getShortcuts();
                // The keypad bit is removed, so a keypad key finds the same shortcut as its
                // counterpart on the main keys.
                const auto it = shortcuts.find(key & ~keypadBit_UIA);
                if (it != shortcuts.end() && it->second > 0)
                {
                    CommandEvent command{static_cast<std::uint32_t>(it->second)};
                    dispatchEvent(EventNumber_UIA::command, &command, true);
                    if (gone)
                        return;
                }
            }
        }
    }
    // Only a single Latin-1 character is one; symbols beyond Latin-1 give
    // none.
    if (length == 1)
    {
        CharacterEvent character;
        // Through uint8_t, because char may be signed: the byte 0xE9 has to arrive as 233, not as
        // -23.
        character.character = static_cast<std::uint8_t>(text[0]);
        dispatchEvent(EventNumber_UIA::character, &character, true);
    }
}

void WindowImplX11_UIA::onKeyRelease(XKeyEvent& event)
{
    // Reset before the translation, so that a key without a library key does not stay marked as
    // held.
    keysDown.reset(event.keycode & 0xFF);
    char text[8] = {};
    int length = 0;
    std::int32_t scanKey = -1;
    const std::uint32_t key = translateKey(event, &scanKey, text, &length);
    if (key == Keys_UIA::noKey)
        return;
    KeyEvent up;
    up.key = key;
    up.scanKey = scanKey < 0 ? 0 : static_cast<std::uint32_t>(scanKey);
    dispatchEvent(EventNumber_UIA::keyUp, &up, true);
}

bool WindowImplX11_UIA::paintPending()
{
    // While the window is not mapped, pending is kept, and it is painted in a later call once
    // MapNotify has come.
    if (gone || window == None || !mapped || pending.isEmpty() || !dc || !target)
        return false;
    PaintStruct_UIA paint;
    paint.rcPaint = pending;
    // Cleared first: what is invalidated while painting is painted next time.
    pending = Rect{};
    {
        NestingScope scope(*this);
        dc->attach(target.get());
        dc->setPaint(&paint);
        PaintEvent event{dc.get()};
        dispatchEvent(EventNumber_UIA::paint, &event, false);
        // The paint handler may have destroyed the window, and windowGone then deleted the
        // context.
        if (dc)
            dc->detach();
    }
    // This object may be deleted here, so only a constant is returned afterwards.
    finishIfGone();
    return true;
}
