#include "X11/Dialogs/DialogImplX11_UIA.h"

#include "Dialogs/DialogPlatform_UIA.h"
#include "Dialogs/Dialog_UIA.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Windows/WindowParams.h"
#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"
#include "X11/App/ModalScope_UIA_X11.h"
#include "X11/Events/KeyEvent_UIA_X11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace {

// The face of a dialog that paints nothing itself.
constexpr std::uint32_t faceColour = 0xFFF0F0F0;
// A template without a size is this many dialog units.
constexpr std::int32_t defaultUnits = 100;

// Styles of a dialog built from the window parameters.
namespace Style {
constexpr std::uint32_t resizable = 2;
constexpr std::uint32_t noCaption = 8;
constexpr std::uint32_t closeBox = 16;
constexpr std::uint32_t noFrame = 128;
} // namespace Style

// The window manager hints of the Motif convention, which every window
// manager in use still reads for decorations and functions.
struct MotifHints
{
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
constexpr unsigned long motifFunctions = 1, motifDecorations = 2;
constexpr unsigned long functionResize = 2, functionMove = 4, functionClose = 32;
constexpr unsigned long decorBorder = 2, decorResize = 4, decorTitle = 8, decorMenu = 16;

bool hasWmState(Display* d, Window w)
{
    const Atom wmState = XInternAtom(d, "WM_STATE", True);
    if (wmState == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, w, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                          &after, &data)
                           == Success
                       && type != None;
    if (data)
        XFree(data);
    return found;
}

// The top-level window of the program that holds w: the first ancestor the
// window manager manages (it carries WM_STATE), else the child of the root
// it lies in. 0 when w is gone.
Window topLevelOf(Display* d, Window w, Window root)
{
    ErrorTrap_UIA_X11 trap(d);
    Window current = w;
    // Deeper nesting than this is no window tree a host makes.
    for (int depth = 0; depth < 64 && current != None; ++depth)
    {
        if (hasWmState(d, current))
            return current;
        Window treeRoot = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, current, &treeRoot, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return current;
        current = parent;
    }
    return current;
}

// A window's rectangle on the screen; empty when it is gone.
Rect screenRectOf(Display* d, Window w, Window root)
{
    if (w == None)
        return Rect{};
    ErrorTrap_UIA_X11 trap(d);
    Window geometryRoot = None, child = None;
    int x = 0, y = 0, screenX = 0, screenY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(d, w, &geometryRoot, &x, &y, &width, &height, &border, &depth)
        || !XTranslateCoordinates(d, w, root, 0, 0, &screenX, &screenY, &child) || !trap.sync())
        return Rect{};
    return Rect{screenX, screenY, screenX + static_cast<std::int32_t>(width),
                screenY + static_cast<std::int32_t>(height)};
}

// Where and how large the dialog is, by the rules of a dialog template: its
// size in dialog units (a width in quarters of the horizontal base unit, a
// height in eighths of the vertical one, truncated), 100 x 100 units without
// one; its position likewise, from the parent's position when a parent is
// given; without a position, centred over the host's window (or the work
// area) and held inside the work area.
Rect dialogFrame(const WindowParams& p, const Rect& parentRect, const Rect& hostRect, const Rect& work)
{
    const Size units = getDialogBaseUnits();
    std::int32_t unitsWide = defaultUnits;
    std::int32_t unitsHigh = defaultUnits;
    if (p.flags & WindowParams::sizeGiven)
    {
        unitsWide = (p.right - p.left) * 4 / units.width;
        unitsHigh = (p.bottom - p.top) * 8 / units.height;
    }
    const std::int32_t width = std::clamp(unitsWide * units.width / 4, 1, 32767);
    const std::int32_t height = std::clamp(unitsHigh * units.height / 8, 1, 32767);

    std::int32_t x = 0;
    std::int32_t y = 0;
    if (p.flags & WindowParams::positionGiven)
    {
        x = p.left * 4 / units.width * units.width / 4;
        y = p.top * 8 / units.height * units.height / 8;
        if (p.flags & WindowParams::parentGiven)
        {
            x += parentRect.left;
            y += parentRect.top;
        }
        return Rect{x, y, x + width, y + height};
    }
    const Rect& over = hostRect.isEmpty() ? work : hostRect;
    x = over.left + (over.right - over.left - width) / 2;
    y = over.top + (over.bottom - over.top - height) / 2;
    if (!work.isEmpty())
    {
        x = std::max(work.left, std::min(x, work.right - width));
        y = std::max(work.top, std::min(y, work.bottom - height));
    }
    return Rect{x, y, x + width, y + height};
}

// A modal dialog's loop: input only for the dialog and the windows inside it.
class DialogScope : public ModalScope_UIA_X11
{
public:
    DialogScope(Dialog_UIA& dialog, DialogImplX11_UIA* impl)
        : dialog(dialog)
        , impl(impl)
    {
    }

    bool acceptsInput(WindowImplBaseX11_UIA* window) const override
    {
        for (const WindowBase_UIA* w = window ? window->getOwner() : nullptr; w; w = w->getParent())
            if (w == &dialog)
                return true;
        return false;
    }

    WindowBase_UIA* getDialog() const override { return &dialog; }

protected:
    int onRound() override
    {
        // The implementation is only looked at while the dialog still has
        // it; once its window is gone it may be deleted.
        if (dialog.getImplementation() != impl || impl->isEnded())
            end();
        return ModalScope_UIA_X11::onRound();
    }

private:
    Dialog_UIA& dialog;
    DialogImplX11_UIA* impl;
};

} // namespace

bool isDialogThread()
{
    // Before any connection the thread that opens one becomes the GUI's.
    return Display_UIA_X11::isGuiThread() || !Display_UIA_X11::hasGuiThread();
}

Size getDialogBaseUnits()
{
    // Chosen so that a template size in pixels is the dialog's size in
    // pixels: width x 4 / 4 and height x 8 / 8.
    return Size{4, 8};
}

DialogImplX11_UIA::DialogImplX11_UIA(Dialog_UIA* d)
    : WindowImplX11_UIA(d)
{
}

bool DialogImplX11_UIA::createDialog(const WindowParams& p, bool isModal)
{
    modal = isModal;
    Display_UIA_X11* c = Display_UIA_X11::acquire();
    if (!c)
        return false;
    Display* d = c->getDisplay();
    WindowBase_UIA* parentObject = (p.flags & WindowParams::parentGiven) ? p.parent : nullptr;
    if (parentObject)
        parentWindow = parentObject->getHWND();
    if (parentWindow != None)
        transientFor = topLevelOf(d, parentWindow, c->getRoot());
    Rect work;
    getWorkArea(&work);
    const Rect frame = dialogFrame(p, screenRectOf(d, parentWindow, c->getRoot()),
                                   screenRectOf(d, transientFor, c->getRoot()), work);
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        focusBefore = focus;
    }

    WindowParams q;
    q.flags = WindowParams::sizeGiven | WindowParams::positionGiven | WindowParams::colourGiven;
    q.left = frame.left;
    q.top = frame.top;
    q.right = frame.right;
    q.bottom = frame.bottom;
    q.colour = (p.flags & WindowParams::colourGiven) ? p.colour : faceColour;
    if (p.flags & WindowParams::titleGiven)
        q.setTitle(p.getTitle());
    // Hidden until its properties are set: the window manager reads them
    // when it is mapped.
    const bool created = create(q, 0, 0, 0, 0);
    Display_UIA_X11::release();
    if (!created)
        return false; // this object may be gone (the creation handler destroyed the window)
    setOwnerParent(parentObject);
    if (modal)
    {
        // A modal dialog outlives its window until run returns.
        deleteDialogAfterwards = deleteOwner != 0;
        deleteOwner = 0;
    }
    setKeysAlways(true);
    setProperties(p, frame);
    XMapRaised(getXDisplay(), window);
    // Mapped once the server has it: the loop's first round sees the
    // dialog's first exposure.
    XSync(getXDisplay(), False);
    shown = true;
    return true;
}

void DialogImplX11_UIA::setProperties(const WindowParams& p, const Rect& frame)
{
    Display* d = getXDisplay();
    const auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    if (transientFor != None)
        XSetTransientForHint(d, window, transientFor);

    const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (modal)
    {
        const Atom state = atom("_NET_WM_STATE_MODAL");
        XChangeProperty(d, window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&state), 1);
    }

    const std::uint32_t style = p.dialogStyle;
    const bool resizable = (style & Style::resizable) && !(style & Style::noFrame);
    const bool closeBox = (style & Style::closeBox) != 0;
    XSizeHints* size = XAllocSizeHints();
    if (size)
    {
        size->flags = PPosition | USPosition | PSize;
        size->x = frame.left;
        size->y = frame.top;
        size->width = frame.right - frame.left;
        size->height = frame.bottom - frame.top;
        if (!resizable)
        {
            size->flags |= PMinSize | PMaxSize;
            size->min_width = size->max_width = size->width;
            size->min_height = size->max_height = size->height;
        }
        XSetWMNormalHints(d, window, size);
        XFree(size);
    }
    MotifHints motif{};
    motif.flags = motifFunctions | motifDecorations;
    motif.functions = functionMove | (resizable ? functionResize : 0) | (closeBox ? functionClose : 0);
    if (!(style & Style::noCaption))
        motif.decorations = decorBorder | decorTitle | (closeBox ? decorMenu : 0) | (resizable ? decorResize : 0);
    else if (!(style & Style::noFrame))
        motif.decorations = decorBorder;
    const Atom motifAtom = atom("_MOTIF_WM_HINTS");
    XChangeProperty(d, window, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&motif),
                    5);

    if (XWMHints* hints = XAllocWMHints())
    {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d, window, hints);
        XFree(hints);
    }
    XClassHint classHint;
    char name[] = "ostrune";
    char className[] = "Ostrune";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(d, window, &classHint);
    setTitle(p.getTitle());
}

void DialogImplX11_UIA::setTitle(const char* title)
{
    if (!connection || window == None)
        return;
    Display* d = getXDisplay();
    const char* text = title ? title : "";
    XStoreName(d, window, text);
    XChangeProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
}

void DialogImplX11_UIA::show(bool) {}

void DialogImplX11_UIA::bringToFront()
{
    if (!modal)
        WindowImplX11_UIA::bringToFront();
}

void DialogImplX11_UIA::destroy()
{
    if (!modal)
        WindowImplX11_UIA::destroy();
}

void DialogImplX11_UIA::destroyWindow()
{
    WindowImplX11_UIA::destroy();
}

void DialogImplX11_UIA::maximize() {}
void DialogImplX11_UIA::minimize() {}
void DialogImplX11_UIA::restore() {}
bool DialogImplX11_UIA::isMaximized() const { return false; }
bool DialogImplX11_UIA::isMinimized() const { return false; }
bool DialogImplX11_UIA::isNormal() const { return true; }

void DialogImplX11_UIA::getNormalRect(Rect* out, bool) const
{
    if (out)
        *out = Rect{};
}

void DialogImplX11_UIA::setNormalRect(const Rect&, bool) {}

bool DialogImplX11_UIA::dispatchEvent(std::uint32_t message, void* data, bool bubble)
{
    if (message == EventNumber_UIA::windowCreated && !data)
    {
        DialogInitEvent init;
        const bool answer = WindowImplX11_UIA::dispatchEvent(message, &init, bubble);
        focusItem = init.focusItem;
        return answer;
    }
    return WindowImplX11_UIA::dispatchEvent(message, data, bubble);
}

void DialogImplX11_UIA::request(std::uint32_t message)
{
    AllowEvent allow;
    allow.allow = 1;
    const bool consumed = dispatchEvent(message, &allow, false);
    if (consumed && allow.allow == 1 && !isGone())
        finish();
}

void DialogImplX11_UIA::finish()
{
    if (modal)
        ended = true;
    else
        WindowImplX11_UIA::destroy();
}

void DialogImplX11_UIA::handleXEvent(XEvent& event)
{
    if (event.type == ClientMessage && connection && event.xclient.message_type == connection->getProtocolsAtom()
        && event.xclient.format == 32
        && static_cast<Atom>(event.xclient.data.l[0]) == connection->getDeleteWindowAtom())
    {
        {
            NestingScope scope(*this);
            request(EventNumber_UIA::closeRequest);
        }
        finishIfGone();
        return;
    }
    if (event.type == Expose && shown)
    {
        // Shown at last: the dialog takes the keyboard unless its creation
        // handler placed the focus (in a window inside it) itself.
        shown = false;
        if (focusItem != -2)
            takeKeyboardFocus();
    }
    WindowImplX11_UIA::handleXEvent(event);
}

void DialogImplX11_UIA::onKeyPress(XKeyEvent& event)
{
    const std::uint32_t key = translateXKeyEvent(event, nullptr);
    const std::uint32_t modifiers = Modifier_UIA::shift | Modifier_UIA::ctrl | Modifier_UIA::alt;
    if (key != Keys_UIA::noKey && (key & Keys_UIA::codeMask) == Keys_UIA::escape && !(key & modifiers))
    {
        request(EventNumber_UIA::dialogCancelled);
        return;
    }
    WindowImplX11_UIA::onKeyPress(event);
}

bool createDialogWindow(Dialog_UIA& dialog, const WindowParams& p)
{
    auto* impl = new DialogImplX11_UIA(&dialog);
    if (impl->createDialog(p, (dialog.getMode() & Dialog_UIA::modal) != 0))
        return true;
    // Still bound: it failed before it had a window. Otherwise it went with
    // the window it had.
    if (dialog.getImplementation() == impl)
        delete impl;
    return false;
}

void endDialogWindow(Dialog_UIA& dialog)
{
    if (auto* impl = dynamic_cast<DialogImplX11_UIA*>(dialog.getImplementation()))
        impl->end();
}

bool runDialogLoop(Dialog_UIA& dialog)
{
    auto* impl = dynamic_cast<DialogImplX11_UIA*>(dialog.getImplementation());
    if (!impl)
        return false;
    const bool deleteAfterwards = impl->getDeleteDialogAfterwards();
    const Window focusBefore = impl->getFocusBefore();
    Display_UIA_X11* connection = Display_UIA_X11::acquire();
    if (!connection)
        return deleteAfterwards;
    {
        DialogScope scope(dialog, impl);
        // The host's window and the parent going end the dialog.
        scope.watchWindow(impl->getTransientFor(), true);
        const Window parentWindow = impl->getParentWindow();
        if (parentWindow != None && parentWindow != impl->getTransientFor())
            scope.watchWindow(parentWindow,
                              dynamic_cast<WindowImplX11_UIA*>(connection->findWindow(parentWindow)) == nullptr);
        scope.run();
    }
    if (dialog.getImplementation() == impl)
        impl->destroyWindow();

    // The focus the dialog had goes back where it was, when nobody took it.
    Display* d = connection->getDisplay();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focusBefore != None && focusBefore != PointerRoot && focusBefore != connection->getRoot()
        && (focus == None || focus == PointerRoot || focus == connection->getRoot()))
    {
        ErrorTrap_UIA_X11 trap(d);
        XSetInputFocus(d, focusBefore, RevertToParent, CurrentTime);
    }
    Display_UIA_X11::release();
    return deleteAfterwards;
}
