#pragma once

#include <X11/Xlib.h>

#include <utility>
#include <vector>

class Display_UIA_X11;
class WindowBase_UIA;
class WindowImplBaseX11_UIA;

// A modal loop on our connection: a pop-up menu being tracked or a modal
// dialog running. While it runs, the loop is the GUI thread's only pump:
// every window of ours keeps being painted and the application's timer
// keeps ticking, but input (keys, buttons, motion, crossings) reaches only
// the windows the scope accepts. Loops nest: a menu opened inside a dialog
// is a scope inside the dialog's.
//
// A scope ends when asked to (end), when a window it watches is destroyed,
// or when a scope it runs inside ends (the inner loops unwind first).
class ModalScope_UIA_X11
{
public:
    // Takes the connection (opening it when no window holds it) and becomes
    // the innermost scope.
    ModalScope_UIA_X11();
    virtual ~ModalScope_UIA_X11();
    ModalScope_UIA_X11(const ModalScope_UIA_X11&) = delete;
    ModalScope_UIA_X11& operator=(const ModalScope_UIA_X11&) = delete;

    // False when there is no display.
    bool isValid() const { return connection != nullptr; }
    Display_UIA_X11* getConnection() const { return connection; }

    // Whether input for this window of ours goes through while this scope
    // is the innermost one.
    virtual bool acceptsInput(WindowImplBaseX11_UIA* window) const = 0;
    // Sees every event of the connection before it is routed; notices the
    // destruction of the watched windows.
    virtual void observe(const XEvent& event);
    // The modal dialog whose loop this is; null for a pop-up menu.
    virtual WindowBase_UIA* getDialog() const { return nullptr; }

    // The scope ends when this window is destroyed. A window of another
    // program (the host's) gets the structure events selected for it while
    // the scope lasts; a window that is gone already ends the scope at once.
    void watchWindow(Window window, bool foreign);

    void end() { ended = true; }
    bool isEnded() const { return ended; }
    // This scope or one it runs inside has ended.
    bool mustStop() const;

    // Rounds of the connection (events, the timer, paints), waiting for the
    // server in between, until mustStop.
    void run();

protected:
    // Called before each wait; answers the longest wait in milliseconds
    // before the next round. The base waits at most 10 ms, so that the
    // application's 40 ms tick stays on time.
    virtual int onRound();

private:
    Display_UIA_X11* connection = nullptr;
    std::vector<Window> watched;
    // Windows of other programs whose selection was widened, and what this
    // connection selected there before.
    std::vector<std::pair<Window, long>> widened;
    bool ended = false;
};
