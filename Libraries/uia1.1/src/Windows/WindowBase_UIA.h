#pragma once

#include "Events/EventTarget_UIA.h"

class WindowImpl_UIA;

// The public side of a window: what the rest of the system holds and derives
// from. Its handleMessage receives the window's events. The system window
// itself belongs to a platform implementation behind it, which exists only
// while there is a system window.
class WindowBase_UIA : public EventTarget_UIA
{
public:
    WindowBase_UIA() = default;
    // Destroys the system window when there is one.
    ~WindowBase_UIA() override;
    WindowBase_UIA(const WindowBase_UIA&) = delete;
    WindowBase_UIA& operator=(const WindowBase_UIA&) = delete;

    // Destroys the system window; nothing without one.
    void destroy();

    WindowImpl_UIA* getImplementation() const { return implementation; }

private:
    friend class WindowImpl_UIA;
    WindowImpl_UIA* implementation = nullptr;
};
