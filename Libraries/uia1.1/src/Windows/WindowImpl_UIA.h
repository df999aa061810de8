#pragma once

#include "Events/Geometry_UIA.h"
#include "Windows/WindowTypes_UIA.h"

#include <cstdint>

class AppModule_UIA;
class DeviceContext_UIA;
class HMenuBar_UIA;
class Region_GP;
class WindowBase_UIA;

// The platform side of a window: owns the system window, turns the system's
// input into events and carries out the window operations for its public
// object. Constructing it binds it to the owner.
//
// Lifetime: when the system window is gone, the implementation lets go of
// its owner and, as soon as no event of the window is being handled any more
// (nesting 0), deletes the owner when deleteOwner is set and then itself.
//
// The operations without a platform meaning here have neutral defaults, so
// that a small implementation (an attached window, a test double) overrides
// only what it has.
class WindowImpl_UIA
{
public:
    explicit WindowImpl_UIA(WindowBase_UIA* owner);
    virtual ~WindowImpl_UIA();
    WindowImpl_UIA(const WindowImpl_UIA&) = delete;
    WindowImpl_UIA& operator=(const WindowImpl_UIA&) = delete;

    virtual bool isVisible() const;
    // A context for drawing outside a paint; the window keeps it. Null when
    // the window has none.
    virtual DeviceContext_UIA* getDC();
    virtual void releaseDC(DeviceContext_UIA* dc);
    virtual void setTitle(const char* title);
    virtual void setMenuBar(const HMenuBar_UIA& menuBar);
    virtual void setIcon(AppModule_UIA* module, std::uint16_t iconId);
    virtual void setCursor(HCURSOR cursor);
    virtual void resetCursor();
    virtual void show(bool on);
    virtual void bringToFront();
    // Destroys the system window.
    virtual void destroy() = 0;
    virtual void maximize();
    virtual void minimize();
    virtual void restore();
    virtual bool isMaximized() const;
    virtual bool isMinimized() const;
    // Neither minimised nor maximised.
    virtual bool isNormal() const;
    virtual void invalidateAll();
    virtual void invalidateRect(const Rect& rect);
    // Every rectangle of the region's list through invalidateRect; a region
    // without a list invalidates its bounding box once (when not empty).
    virtual void invalidateRegion(const Region_GP& region);
    // Paints what is invalid now.
    virtual void update();
    virtual bool getUpdateRect(Rect* out) const;
    virtual void getRect(Rect* out, bool client) const;
    virtual void setRect(const Rect& rect, bool client);
    // The top left of getRect.
    virtual void getPosition(Point* out, bool client) const;
    // Moves getRect's rectangle to the point, keeping its size.
    virtual void setPosition(const Point& point, bool client);
    // Width and height of getRect.
    virtual void getSize(Size* out, bool client) const;
    // getRect with right = left + width and bottom = top + height.
    virtual void setSize(const Size& size, bool client);
    virtual void getNormalRect(Rect* out, bool client) const;
    virtual void setNormalRect(const Rect& rect, bool client);
    virtual void clientToScreenRect(Rect& rect) const;
    virtual void clientToScreen(Point& point) const;
    virtual void setCapture();
    virtual bool releaseCapture();
    virtual void setFocus();
    virtual bool releaseFocus();
    virtual void acceptFiles(std::uint32_t accept);
    // The single entry of every event of the window: an active in-window drag
    // first (mouse events to the drag manager; Escape pressed ends the drag,
    // cancelled), then the owner's send, then, for events that bubble, the
    // application object. An allocation failure inside is reported once as
    // "Cannot process GUI event!" and answered false.
    virtual bool dispatchEvent(std::uint32_t message, void* data, bool bubble);
    virtual void setHWND(HWND handle);
    virtual HWND getHWND() const;

    WindowBase_UIA* getOwner() const { return owner; }
    bool getDeleteOwner() const { return deleteOwner != 0; }
    // Events of this window being handled right now.
    std::int32_t getNesting() const { return nesting; }

protected:
    // The system window is gone: the owner no longer has an implementation.
    void releaseOwner();
    // Sets the owner's parent (creation parameters).
    void setOwnerParent(WindowBase_UIA* parent);

    // Counts one event of the window in progress, also when its handler
    // throws.
    class NestingScope
    {
    public:
        explicit NestingScope(WindowImpl_UIA& impl)
            : impl(impl)
        {
            ++impl.nesting;
        }
        ~NestingScope() { --impl.nesting; }
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;

    private:
        WindowImpl_UIA& impl;
    };

    WindowBase_UIA* owner;
    std::uint8_t deleteOwner = 0;
    std::int32_t nesting = 0;

private:
    friend class WindowBase_UIA;
};

// The desktop's work area (the screen less panels and docks), used to keep
// new and moved top-level windows on the screen. {0, 0, 0, 0} when there is
// no display.
void getWorkArea(Rect* out);

// The mouse buttons held right now as a bit set (MouseButton_UIA: left 1,
// right 2, middle 4); 0 when there is no display.
std::uint32_t getMouseButtonState();
