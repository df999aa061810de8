#include "X11/App/ErrorTrap_UIA_X11.h"

#include <atomic>

namespace {

// Xlib's handler is a single process-wide function pointer, so this state is
// too. The handler may run on a host thread for the host's own connection:
// what it reads there is atomic.
std::atomic<Display*> ourDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};
std::atomic<unsigned long> untrappedErrors{0};
// The innermost trap; traps live on the thread of our connection only.
ErrorTrap_UIA_X11* innermost = nullptr;

} // namespace

ErrorTrap_UIA_X11::ErrorTrap_UIA_X11(Display* display)
    : display(display)
    , outer(innermost)
{
    // Requests made before the bracket must not report their errors into it.
    if (display)
        XSync(display, False);
    innermost = this;
}

ErrorTrap_UIA_X11::~ErrorTrap_UIA_X11()
{
    if (display)
        XSync(display, False);
    innermost = outer;
}

bool ErrorTrap_UIA_X11::sync()
{
    if (display)
        XSync(display, False);
    return errorCode == 0;
}

void ErrorTrap_UIA_X11::install(Display* display)
{
    ourDisplay.store(display);
    XErrorHandler previous = XSetErrorHandler(&ErrorTrap_UIA_X11::handler);
    if (previous != &ErrorTrap_UIA_X11::handler)
        previousHandler.store(previous);
}

void ErrorTrap_UIA_X11::uninstall()
{
    XErrorHandler previous = previousHandler.load();
    XErrorHandler current = XSetErrorHandler(previous);
    if (current != &ErrorTrap_UIA_X11::handler)
        XSetErrorHandler(current); // someone came after us: theirs stays (and may still chain to ours)
    ourDisplay.store(nullptr);
}

unsigned long ErrorTrap_UIA_X11::getUntrappedErrorCount()
{
    return untrappedErrors.load();
}

int ErrorTrap_UIA_X11::handler(Display* display, XErrorEvent* error)
{
    if (display && display == ourDisplay.load())
    {
        if (innermost && innermost->display == display)
        {
            if (innermost->errorCode == 0)
                innermost->errorCode = error->error_code;
        }
        else
            untrappedErrors.fetch_add(1);
        return 0;
    }
    XErrorHandler previous = previousHandler.load();
    return previous ? previous(display, error) : 0;
}
