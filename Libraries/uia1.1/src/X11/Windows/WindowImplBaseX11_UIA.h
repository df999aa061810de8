#pragma once

#include "Windows/WindowImpl_UIA.h"

#include <X11/Xlib.h>

class Display_UIA_X11;

// The window operations of WindowImpl_UIA carried out on an X window. Used
// alone for windows the library did not create (the host's window, wrapped
// by an attached window): those are never destroyed by us. The host may
// destroy any window at any time; an error that causes is swallowed by our
// error handler, and the queries answer their defaults. WindowImplX11_UIA
// adds the windows of the library itself.
class WindowImplBaseX11_UIA : public WindowImpl_UIA
{
public:
    explicit WindowImplBaseX11_UIA(WindowBase_UIA* owner);
    // Lets go of the window (without destroying it) and of the connection.
    ~WindowImplBaseX11_UIA() override;

    bool isVisible() const override;
    void setTitle(const char* title) override;
    void setCursor(HCURSOR cursor) override;
    void resetCursor() override;
    void show(bool on) override;
    void bringToFront() override;
    // A window we did not create is only forgotten, never destroyed.
    void destroy() override;
    void getRect(Rect* out, bool client) const override;
    void setRect(const Rect& rect, bool client) override;
    void setPosition(const Point& point, bool client) override;
    void setSize(const Size& size, bool client) override;
    void clientToScreenRect(Rect& rect) const override;
    void clientToScreen(Point& point) const override;
    // The pointer goes to this window until released (an active grab).
    void setCapture() override;
    bool releaseCapture() override;
    // Binds the window (0 lets go of it). Binding takes the process's
    // connection; a window that cannot get one stays unbound.
    void setHWND(HWND handle) override;
    HWND getHWND() const override { return window; }

    // An event the connection routed to this window. The base only notices
    // that a bound window was destroyed.
    virtual void handleXEvent(XEvent& event);
    // Paints the invalid area now; true when something was painted. Nothing
    // in the base.
    virtual bool paintPending();

    Display_UIA_X11* getConnection() const { return connection; }
    Display* getXDisplay() const;
    bool hasCapture() const { return captured; }

protected:
    // The window id is forgotten and unregistered; the connection is kept.
    void forgetWindow();

    Display_UIA_X11* connection = nullptr;
    Window window = None;
    HCURSOR cursor = nullptr;
    bool captured = false;
};
