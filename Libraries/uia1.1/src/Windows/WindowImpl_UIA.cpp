/*
 * Ties a platform window to its public object, gives the window operations neutral defaults and
 * routes events. The position, size and normal-rectangle methods are built on the virtual getRect
 * and setRect, so a subclass that overrides those two gets the others as well. Events enter
 * through dispatchEvent, which stops at the first receiver that handles them. The owner can be
 * released at any time, after which the object still works but has nobody to send to.
 */
#include "Windows/WindowImpl_UIA.h"

#include "App/Application_UIA.h"
#include "App/OutOfMemoryReport_UIA.h"
#include "Common/Region_GP.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Windows/DragDropManager_UIA.h"
#include "Windows/WindowBase_UIA.h"

#include <new>

WindowImpl_UIA::WindowImpl_UIA(WindowBase_UIA* owner)
    : owner(owner)
{
    if (owner)
    {
        // The link is set on both sides. The delete flag is copied because it must stay readable
        // after releaseOwner has dropped the owner; calling setDeleteWithWindow on the owner later
        // does not change this copy.
        owner->implementation = this;
        deleteOwner = owner->deleteWithWindow;
    }
}

WindowImpl_UIA::~WindowImpl_UIA()
{
    releaseOwner();
}

void WindowImpl_UIA::releaseOwner()
{
    // The owner's pointer is cleared only while it still names this object, so an owner bound to a
    // newer implementation keeps that one. A second call finds a null owner and does nothing.
    if (owner && owner->implementation == this)
        owner->implementation = nullptr;
    owner = nullptr;
}

void WindowImpl_UIA::setOwnerParent(WindowBase_UIA* parent)
{
    if (owner)
        owner->parent = parent;
}

bool WindowImpl_UIA::isVisible() const { return false; }
DeviceContext_UIA* WindowImpl_UIA::getDC() { return nullptr; }
void WindowImpl_UIA::releaseDC(DeviceContext_UIA*) {}
void WindowImpl_UIA::setTitle(const char*) {}
void WindowImpl_UIA::setMenuBar(const HMenuBar_UIA&) {}
void WindowImpl_UIA::setIcon(AppModule_UIA*, std::uint16_t) {}
void WindowImpl_UIA::setCursor(HCURSOR) {}
void WindowImpl_UIA::resetCursor() {}
void WindowImpl_UIA::show(bool) {}
void WindowImpl_UIA::bringToFront() {}
void WindowImpl_UIA::maximize() {}
void WindowImpl_UIA::minimize() {}
void WindowImpl_UIA::restore() {}
bool WindowImpl_UIA::isMaximized() const { return false; }
bool WindowImpl_UIA::isMinimized() const { return false; }
// Asks the two virtual methods, so a subclass that overrides them gets a matching answer here.
bool WindowImpl_UIA::isNormal() const { return !isMinimized() && !isMaximized(); }
void WindowImpl_UIA::invalidateAll() {}
void WindowImpl_UIA::invalidateRect(const Rect&) {}

void WindowImpl_UIA::invalidateRegion(const Region_GP& region)
{
    if (region.head)
    {
        // Rectangles go out one by one so that the gaps between them stay valid: two 10 by 10
        // squares in opposite corners of a 100 by 100 box invalidate 200 pixels, not 10000.
        for (const RegionNode_GP* node = region.head; node; node = node->next)
            invalidateRect(Rect{node->rect.left, node->rect.top, node->rect.right, node->rect.bottom});
        return;
    }
    if (!region.bounds.isEmpty())
        invalidateRect(Rect{region.bounds.left, region.bounds.top, region.bounds.right, region.bounds.bottom});
}

void WindowImpl_UIA::update() {}

bool WindowImpl_UIA::getUpdateRect(Rect* out) const
{
    if (out)
        *out = Rect{};
    return false;
}

void WindowImpl_UIA::getRect(Rect* out, bool) const
{
    if (out)
        *out = Rect{};
}

void WindowImpl_UIA::setRect(const Rect&, bool) {}

void WindowImpl_UIA::getPosition(Point* out, bool client) const
{
    if (!out)
        return;
    Rect r;
    getRect(&r, client);
    *out = Point{r.left, r.top};
}

void WindowImpl_UIA::setPosition(const Point& point, bool client)
{
    Rect r;
    getRect(&r, client);
    // Moving {10, 20, 110, 70} to (0, 5) keeps width 100 and height 50 and sets {0, 5, 100, 55}.
    const std::int32_t width = r.right - r.left;
    const std::int32_t height = r.bottom - r.top;
    setRect(Rect{point.x, point.y, point.x + width, point.y + height}, client);
}

void WindowImpl_UIA::getSize(Size* out, bool client) const
{
    if (!out)
        return;
    Rect r;
    getRect(&r, client);
    *out = Size{r.right - r.left, r.bottom - r.top};
}

void WindowImpl_UIA::setSize(const Size& size, bool client)
{
    Rect r;
    getRect(&r, client);
    // The top left stays put: {10, 20, 110, 70} with size 30 by 40 becomes {10, 20, 40, 60}.
    r.right = r.left + size.width;
    r.bottom = r.top + size.height;
    setRect(r, client);
}

void WindowImpl_UIA::getNormalRect(Rect* out, bool client) const
{
    getRect(out, client);
}

void WindowImpl_UIA::setNormalRect(const Rect& rect, bool client)
{
    setRect(rect, client);
}

void WindowImpl_UIA::clientToScreenRect(Rect&) const {}
void WindowImpl_UIA::clientToScreen(Point&) const {}
void WindowImpl_UIA::setCapture() {}
bool WindowImpl_UIA::releaseCapture() { return false; }
void WindowImpl_UIA::setFocus() {}
bool WindowImpl_UIA::releaseFocus() { return false; }
void WindowImpl_UIA::acceptFiles(std::uint32_t) {}
void WindowImpl_UIA::setHWND(HWND) {}
HWND WindowImpl_UIA::getHWND() const { return 0; }

bool WindowImpl_UIA::dispatchEvent(std::uint32_t message, void* data, bool bubble)
{
    try
    {
        DragDropManager_UIA& drag = DragDropManager_UIA::getInstance();
        if (drag.isActive() && message >= EventNumber_UIA::mouseButton)
        {
            // The hundred numbers from mouseButton on are treated as mouse events, so their data
            // must be a MouseEvent. One the drag manager does not take goes on to the owner.
            if (message < EventNumber_UIA::mouseButton + 100)
            {
                if (drag.handleMouse(owner, message, static_cast<const MouseEvent*>(data)))
                    return true;
            }
            else if (message == EventNumber_UIA::keyDown && data
                     && (static_cast<const KeyEvent*>(data)->key & Keys_UIA::codeMask) == Keys_UIA::escape)
            {
                // The mask removes the modifier bits, so Escape ends the drag with modifiers held
                // too. Neither owner nor application sees this key.
                drag.endDrag();
                return true;
            }
        }
        // Without an owner, a bubbling event can still reach the application.
        if (owner && owner->send(message, data))
            return true;
        if (!bubble)
            return false;
        Application_UIA* application = Application_UIA::getInstance();
        return application && application->send(message, data);
    }
    catch (const std::bad_alloc&)
    {
        // Only allocation failures stop here; other exceptions pass to the caller.
        reportOutOfMemory_UIA("Cannot process GUI event!");
        return false;
    }
}
