#pragma once

#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowTypes_UIA.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class ModalScope_UIA_X11;
class WindowImplBaseX11_UIA;

// The process's one connection to the X server, shared by every window of
// the library (the editor, later its pop-ups and dialogs). It is opened by
// the first window and closed after the last one is gone; the host's own
// connection (some hosts pass theirs) is never used.
//
// Everything here runs on the thread that calls the editor's idle (the
// host's GUI thread). Nothing blocks: pump() reads what the server has sent
// without waiting, routes each event to the window it names (events of
// windows we no longer own are dropped), lets the application's timer tick
// when one is due, and then paints every window with an invalid area once.
class Display_UIA_X11
{
public:
    // The connection, opened on the first call (with the environment's
    // DISPLAY); null when no display can be opened. Each successful acquire
    // needs one release.
    static Display_UIA_X11* acquire();
    // The last release closes the connection; inside a pump the close waits
    // until the pump has finished.
    static void release();
    // The open connection, or null; opens nothing.
    static Display_UIA_X11* get();
    // Whether the calling thread runs the GUI: the thread that opened the
    // connection or pumped it last. It stays known after the connection
    // closes; false before any connection was opened. Safe from any thread:
    // it makes no X call.
    static bool isGuiThread();
    // Whether any thread has opened or pumped a connection yet.
    static bool hasGuiThread();

    Display_UIA_X11(const Display_UIA_X11&) = delete;
    Display_UIA_X11& operator=(const Display_UIA_X11&) = delete;
    ~Display_UIA_X11();

    Display* getDisplay() const { return display; }
    int getScreen() const { return screen; }
    Window getRoot() const { return root; }

    // Routing of events by window id.
    void registerWindow(Window window, WindowImplBaseX11_UIA* impl);
    void unregisterWindow(Window window);
    WindowImplBaseX11_UIA* findWindow(Window window) const;
    std::size_t getWindowCount() const { return windows.size(); }
    const std::unordered_map<Window, WindowImplBaseX11_UIA*>& getWindows() const { return windows; }

    // One round: events, the timer, paints. Safe to call from inside an
    // event handler (a modal loop): the inner round handles what arrived
    // since.
    void pump();
    // Only the events that are already here, routed; no timer, no paint.
    void processEvents();
    // Paints every window that has an invalid area.
    void paintWindows();

    // The X cursor of a library cursor on this connection; None for null.
    Cursor getCursor(HCURSOR cursor) const;

    Atom getProtocolsAtom() const { return wmProtocols; }
    Atom getDeleteWindowAtom() const { return wmDeleteWindow; }
    // The server time of the newest event that carried one, for grabs and
    // focus changes (CurrentTime before the first).
    Time getLastEventTime() const { return lastEventTime; }
    void noteEventTime(Time time);
    // Whether the server reports held keys as presses only (no release in
    // between); without it the same-timestamp release/press pair is taken as
    // a repeat.
    bool hasDetectableAutoRepeat() const { return detectableAutoRepeat; }
    // The modifier bit that Num Lock sets in an event state (0 when the
    // keyboard has no Num Lock).
    unsigned int getNumLockMask() const { return numLockMask; }
    // Rounds in progress (nested from modal loops).
    int getPumpDepth() const { return pumpDepth; }

    // Modal loops (pop-up menus, modal dialogs) in progress, innermost last.
    // Each sees every event before it is routed; input for a window of ours
    // that the innermost one does not accept is dropped.
    void pushModal(ModalScope_UIA_X11* scope);
    void popModal(ModalScope_UIA_X11* scope);
    const std::vector<ModalScope_UIA_X11*>& getModalScopes() const { return modalScopes; }

private:
    explicit Display_UIA_X11(Display* display);
    void readKeyboardMapping();
    class Round;
    void route(XEvent& event);

    Display* display;
    int screen = 0;
    Window root = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Cursor cursors[CursorManager_UIA::kindCount] = {};
    bool detectableAutoRepeat = false;
    unsigned int numLockMask = 0;
    Time lastEventTime = CurrentTime;
    int pumpDepth = 0;
    std::unordered_map<Window, WindowImplBaseX11_UIA*> windows;
    std::vector<ModalScope_UIA_X11*> modalScopes;
    std::vector<XEvent> batch; // reused between rounds
};
