/*
 * Keeps the GUI thread in a nested event loop while a menu or dialog is up. The constructor
 * acquires the connection and joins its scope stack; run() then alternates onRound(), a bounded
 * wait and pump(), until observe(), end() or an ended outer scope makes mustStop() true.
 */
#include "X11/App/ModalScope_UIA_X11.h"

#include "X11/App/Display_UIA_X11.h"
#include "X11/App/ErrorTrap_UIA_X11.h"

#include <poll.h>

#include <algorithm>

ModalScope_UIA_X11::ModalScope_UIA_X11()
    : connection(Display_UIA_X11::acquire())
{
    if (connection)
        connection->pushModal(this);
}

ModalScope_UIA_X11::~ModalScope_UIA_X11()
{
    if (!connection)
        return;
    // Must precede release(), which may close the connection; the trap absorbs the error for a
    // window destroyed meanwhile.
    if (!widened.empty())
    {
        Display* d = connection->getDisplay();
        ErrorTrap_UIA_X11 trap(d);
        for (const auto& [window, mask] : widened)
            XSelectInput(d, window, mask);
    }
    connection->popModal(this);
    Display_UIA_X11::release();
}

void ModalScope_UIA_X11::observe(const XEvent& event)
{
    if (event.type == DestroyNotify
        && std::find(watched.begin(), watched.end(), event.xdestroywindow.window) != watched.end())
        ended = true;
}

void ModalScope_UIA_X11::watchWindow(Window window, bool foreign)
{
    if (!connection || window == None)
        return;
    if (foreign)
    {
        Display* d = connection->getDisplay();
        ErrorTrap_UIA_X11 trap(d);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, window, &attributes) || !trap.sync())
        {
            ended = true; // gone already
            return;
        }
        // Added to what this connection already selects there (an attached
        // window of ours may be the same window).
        if (!(attributes.your_event_mask & StructureNotifyMask))
        {
            XSelectInput(d, window, attributes.your_event_mask | StructureNotifyMask);
            if (!trap.sync())
            {
                ended = true;
                return;
            }
            // Watching the same window twice adds no second entry, since the bit is then already
            // set, so the original mask is what gets restored.
            widened.emplace_back(window, attributes.your_event_mask);
        }
    }
    watched.push_back(window);
}

bool ModalScope_UIA_X11::mustStop() const
{
    if (ended || !connection)
        return true;
    // Outer scopes come first: with [dialog, menu], an ended dialog stops the menu, but an ended
    // menu leaves the dialog running.
    for (const ModalScope_UIA_X11* scope : connection->getModalScopes())
    {
        if (scope == this)
            break;
        if (scope->isEnded())
            return true;
    }
    return false;
}

int ModalScope_UIA_X11::onRound()
{
    return 10;
}

void ModalScope_UIA_X11::run()
{
    while (!mustStop())
    {
        const int wait = onRound();
        // onRound() may itself have ended the scope.
        if (mustStop())
            break;
        Display* d = connection->getDisplay();
        XFlush(d);
        // Events already in Xlib's queue don't make the socket readable, so poll would sleep
        // despite them.
        if (XEventsQueued(d, QueuedAlready) == 0)
        {
            pollfd readable{ConnectionNumber(d), POLLIN, 0};
            // A negative timeout would block poll indefinitely, so -1 becomes 0.
            poll(&readable, 1, wait < 0 ? 0 : wait);
        }
        connection->pump();
    }
}
