#include "X11/App/Display_UIA_X11.h"

#include "App/Application_UIA.h"
#include "X11/App/ErrorTrap_UIA_X11.h"
#include "X11/App/ModalScope_UIA_X11.h"
#include "X11/Windows/WindowImplBaseX11_UIA.h"

#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>

namespace {

// The one connection of the process and how many windows hold it. A plain
// pointer: windows may close it from static destructors at unload.
Display_UIA_X11* instance = nullptr;
int users = 0;
// The thread that opened or pumped the connection last. Read from any
// thread (a message box asks whether it may show), so atomic; a default id
// names no thread.
std::atomic<std::thread::id> guiThread{};

// The font cursors standing in for the library's cursors, by kind.
constexpr unsigned int cursorShapes[CursorManager_UIA::kindCount] = {
    XC_left_ptr,              // arrow
    XC_crosshair,             // cross
    XC_hand2,                 // hand
    XC_xterm,                 // text
    XC_X_cursor,              // no
    XC_fleur,                 // size all
    XC_bottom_left_corner,    // size NE-SW
    XC_sb_v_double_arrow,     // size N-S
    XC_bottom_right_corner,   // size NW-SE
    XC_sb_h_double_arrow,     // size W-E
    XC_sb_up_arrow,           // up arrow
    XC_watch,                 // wait
};

Time timeOf(const XEvent& event)
{
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        return event.xkey.time;
    case ButtonPress:
    case ButtonRelease:
        return event.xbutton.time;
    case MotionNotify:
        return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
        return event.xcrossing.time;
    default:
        return CurrentTime;
    }
}

// What a modal loop keeps away from the windows outside it.
bool isInput(int type)
{
    switch (type)
    {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        return false;
    }
}

} // namespace

Display_UIA_X11* Display_UIA_X11::acquire()
{
    if (!instance)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        instance = new Display_UIA_X11(display);
        guiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ++users;
    return instance;
}

void Display_UIA_X11::release()
{
    if (users <= 0 || !instance)
        return;
    if (--users == 0 && instance->pumpDepth == 0)
    {
        delete instance;
        instance = nullptr;
    }
}

Display_UIA_X11* Display_UIA_X11::get()
{
    return instance;
}

bool Display_UIA_X11::isGuiThread()
{
    const std::thread::id gui = guiThread.load(std::memory_order_relaxed);
    return gui != std::thread::id() && gui == std::this_thread::get_id();
}

bool Display_UIA_X11::hasGuiThread()
{
    return guiThread.load(std::memory_order_relaxed) != std::thread::id();
}

Display_UIA_X11::Display_UIA_X11(Display* d)
    : display(d)
{
    ErrorTrap_UIA_X11::install(display);
    screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (std::uint32_t kind = 0; kind < CursorManager_UIA::kindCount; ++kind)
        cursors[kind] = XCreateFontCursor(display, cursorShapes[kind]);
    // Detectable auto-repeat holds for this connection only; the answer says
    // whether the server gave it.
    Bool supported = False;
    detectableAutoRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
    readKeyboardMapping();
}

Display_UIA_X11::~Display_UIA_X11()
{
    for (Cursor& cursor : cursors)
        if (cursor != None)
            XFreeCursor(display, cursor);
    // Closing waits for the server; errors of requests still in flight (a
    // window whose parent went) arrive while our handler is still in place.
    XCloseDisplay(display);
    ErrorTrap_UIA_X11::uninstall();
}

void Display_UIA_X11::readKeyboardMapping()
{
    numLockMask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return;
    if (numLock != 0)
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    numLockMask = 1u << modifier;
    XFreeModifiermap(map);
}

void Display_UIA_X11::registerWindow(Window window, WindowImplBaseX11_UIA* impl)
{
    if (window != None && impl)
        windows[window] = impl;
}

void Display_UIA_X11::pushModal(ModalScope_UIA_X11* scope)
{
    if (scope)
        modalScopes.push_back(scope);
}

void Display_UIA_X11::popModal(ModalScope_UIA_X11* scope)
{
    const auto it = std::find(modalScopes.begin(), modalScopes.end(), scope);
    if (it != modalScopes.end())
        modalScopes.erase(it);
}

void Display_UIA_X11::unregisterWindow(Window window)
{
    windows.erase(window);
}

WindowImplBaseX11_UIA* Display_UIA_X11::findWindow(Window window) const
{
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second;
}

Cursor Display_UIA_X11::getCursor(HCURSOR cursor) const
{
    if (!cursor || cursor->kind >= CursorManager_UIA::kindCount)
        return None;
    return cursors[cursor->kind];
}

void Display_UIA_X11::noteEventTime(Time time)
{
    if (time != CurrentTime)
        lastEventTime = time;
}

// One round in progress. Ending the outermost round sends the requests made
// in it and, when the last window went during the round, closes the
// connection (which deletes the object the round ran on: the round ends its
// member function).
class Display_UIA_X11::Round
{
public:
    explicit Round(Display_UIA_X11& d)
        : d(d)
    {
        ++d.pumpDepth;
    }
    ~Round()
    {
        XFlush(d.display);
        if (--d.pumpDepth == 0 && users == 0 && instance == &d)
        {
            delete instance;
            instance = nullptr;
        }
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

private:
    Display_UIA_X11& d;
};

void Display_UIA_X11::pump()
{
    guiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    Round round(*this);
    processEvents();
    if (Application_UIA* application = Application_UIA::getInstance())
        application->pumpTimer();
    paintWindows();
}

void Display_UIA_X11::processEvents()
{
    Round round(*this);
    // Take what is there without waiting; events that arrive while the
    // batch is handled wait for the next round.
    std::vector<XEvent> events;
    events.swap(batch);
    events.clear();
    while (XEventsQueued(display, QueuedAfterReading) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        events.push_back(event);
    }
    // Of each run of pointer motions in one window only the newest counts.
    std::unordered_map<Window, int> nextType;
    std::vector<bool> keep(events.size(), true);
    for (std::size_t i = events.size(); i-- > 0;)
    {
        const Window w = events[i].xany.window;
        const auto it = nextType.find(w);
        if (events[i].type == MotionNotify && it != nextType.end() && it->second == MotionNotify)
            keep[i] = false;
        nextType[w] = events[i].type;
    }
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        if (!keep[i])
            continue;
        const XEvent* next = nullptr;
        for (std::size_t j = i + 1; j < events.size() && !next; ++j)
            if (keep[j])
                next = &events[j];
        // Without detectable auto-repeat a held key comes as release and
        // press with the same time: the release is dropped, so the press
        // counts as a repeat.
        if (!detectableAutoRepeat && events[i].type == KeyRelease && next && next->type == KeyPress
            && next->xkey.keycode == events[i].xkey.keycode && next->xkey.time == events[i].xkey.time
            && next->xkey.window == events[i].xkey.window)
            continue;
        noteEventTime(timeOf(events[i]));
        if (events[i].type == MappingNotify)
        {
            // The keyboard's layout changed (another layout, Num Lock moved).
            XRefreshKeyboardMapping(&events[i].xmapping);
            readKeyboardMapping();
            continue;
        }
        route(events[i]);
    }
    events.clear();
    if (batch.empty())
        batch.swap(events); // keep the storage for the next round
}

void Display_UIA_X11::route(XEvent& event)
{
    Window target = event.xany.window;
    // Structure events name the window they happened to in their own field.
    if (event.type == DestroyNotify)
        target = event.xdestroywindow.window;
    else if (event.type == ConfigureNotify)
        target = event.xconfigure.window;
    else if (event.type == MapNotify)
        target = event.xmap.window;
    else if (event.type == UnmapNotify)
        target = event.xunmap.window;
    else if (event.type == ReparentNotify)
        target = event.xreparent.window;
    WindowImplBaseX11_UIA* impl = findWindow(target);
    if (!modalScopes.empty())
    {
        for (ModalScope_UIA_X11* scope : modalScopes)
            scope->observe(event);
        if (impl && isInput(event.type) && !modalScopes.back()->acceptsInput(impl))
            return;
    }
    if (impl)
        impl->handleXEvent(event);
}

void Display_UIA_X11::paintWindows()
{
    Round round(*this);
    // A paint may create or destroy windows: walk a snapshot and look each
    // one up again.
    std::vector<Window> ids;
    ids.reserve(windows.size());
    for (const auto& [id, impl] : windows)
        ids.push_back(id);
    bool painted = false;
    for (Window id : ids)
        if (WindowImplBaseX11_UIA* impl = findWindow(id))
            painted = impl->paintPending() || painted;
    // A paint waits for the server, so that what was painted is on screen
    // when the host's idle call returns (and images never pile up).
    if (painted)
        XSync(display, False);
}
