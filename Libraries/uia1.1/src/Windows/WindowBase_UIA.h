#pragma once

#include "Events/EventTarget_UIA.h"
#include "Events/Geometry_UIA.h"
#include "Windows/WindowTypes_UIA.h"

class WindowImpl_UIA;

// The public side of a window: what the rest of the system holds and derives
// from. Its handleMessage receives the window's events. The system window
// itself belongs to a platform implementation behind it, which exists only
// while there is a system window. Every operation here forwards to the
// implementation and does nothing (or answers the stated default) without
// one.
class WindowBase_UIA : public EventTarget_UIA
{
public:
    WindowBase_UIA() = default;
    // Destroys the system window when there is one.
    ~WindowBase_UIA() override;
    WindowBase_UIA(const WindowBase_UIA&) = delete;
    WindowBase_UIA& operator=(const WindowBase_UIA&) = delete;

    virtual void setCursor(HCURSOR cursor);
    virtual void resetCursor();

    // Destroys the system window; nothing without one.
    void destroy();
    // The system window, 0 without one.
    HWND getHWND() const;
    void invalidateAll();
    void invalidateRect(const Rect& rect);
    // The area invalidated and not painted yet; {0, 0, 0, 0} and false when
    // there is none.
    bool getUpdateRect(Rect* out) const;
    // Position in the parent (or on the screen for a top-level window) and
    // size; client selects the client area. {0, 0, 0, 0} without a window.
    void getRect(Rect* out, bool client) const;
    // (-1, -1) without a window.
    void getPosition(Point* out, bool client) const;
    // (0, 0) without a window.
    void getSize(Size* out, bool client) const;
    void setSize(const Size& size, bool client);
    void clientToScreen(Point& point) const;
    void clientToScreenRect(Rect& rect) const;
    // The mouse goes to this window until released, also outside it.
    void setCapture();
    bool releaseCapture();
    // The keyboard goes to this window until released (a text is edited).
    void setFocus();
    bool releaseFocus();

    WindowImpl_UIA* getImplementation() const { return implementation; }
    WindowBase_UIA* getParent() const { return parent; }
    // When set, the implementation deletes this object once the system window
    // is gone; such an object is ended only by destroying its window.
    void setDeleteWithWindow(bool on) { deleteWithWindow = on ? 1 : 0; }
    bool getDeleteWithWindow() const { return deleteWithWindow != 0; }

private:
    friend class WindowImpl_UIA;
    WindowImpl_UIA* implementation = nullptr;
    WindowBase_UIA* parent = nullptr;
    std::uint8_t deleteWithWindow = 0;
};
