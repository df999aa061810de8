#pragma once

#include <X11/Xlib.h>

// The Xlib error handler is process-wide and shared with the host. Ours is
// installed while our connection is open: it swallows every error on our
// connection (an error there must never end the host) and hands errors on
// any other connection to the handler that was installed before it (the
// host's, or Xlib's default one).
//
// A trap brackets the few calls that can fail on a window we do not own or
// that may be gone (the parent's attributes, destroying a window whose
// parent the host destroyed, grabs, focus, properties): it collects the
// first error of its bracket. Leaving the bracket (or sync()) waits for the
// server, so every error of the bracket has arrived. Traps nest.
class ErrorTrap_UIA_X11
{
public:
    explicit ErrorTrap_UIA_X11(Display* display);
    ~ErrorTrap_UIA_X11();
    ErrorTrap_UIA_X11(const ErrorTrap_UIA_X11&) = delete;
    ErrorTrap_UIA_X11& operator=(const ErrorTrap_UIA_X11&) = delete;

    // Waits for the server; true when no error arrived in the bracket.
    bool sync();
    // The first error code of the bracket so far (Success = 0 when none).
    int getErrorCode() const { return errorCode; }

    // Installs our handler for display (the previous one is kept for
    // chaining); called when our connection opens.
    static void install(Display* display);
    // Our connection is closing: puts the previous handler back, unless
    // another one was installed after ours (that one stays).
    static void uninstall();
    // Errors on our connection swallowed outside any trap (for tests).
    static unsigned long getUntrappedErrorCount();

private:
    static int handler(Display* display, XErrorEvent* error);

    Display* display;
    ErrorTrap_UIA_X11* outer;
    int errorCode = 0;
};
