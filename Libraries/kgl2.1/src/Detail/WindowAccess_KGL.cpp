/*
 * Forwards each window operation to the matching method of the window passed in, so that callers
 * need only a forward declaration of the window class. Only the existence check accepts null; the
 * other functions use the pointer unchecked, so callers must have a window before calling them.
 */
#include "Detail/WindowAccess_KGL.h"

#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowBase_UIA.h"

namespace WindowAccess_KGL {

WindowBase_UIA* existing(WindowBase_UIA* window)
{
    // A window object can be there without an implementation behind it; that case gives null too.
    return window && window->getImplementation() ? window : nullptr;
}

void invalidateRect(WindowBase_UIA* window, const Rect& r)
{
    window->invalidateRect(r);
}

void invalidateAll(WindowBase_UIA* window)
{
    window->invalidateAll();
}

bool updateRect(WindowBase_UIA* window, Rect& out)
{
    return window->getUpdateRect(&out);
}

Size clientSize(WindowBase_UIA* window)
{
    Size size;
    // The true flag selects the client area, matching the flag setClientSize passes.
    window->getSize(&size, true);
    return size;
}

void setClientSize(WindowBase_UIA* window, const Size& size)
{
    window->setSize(size, true);
}

void clientToScreen(WindowBase_UIA* window, Point& p)
{
    window->clientToScreen(p);
}

void setCapture(WindowBase_UIA* window)
{
    window->setCapture();
}

void releaseCapture(WindowBase_UIA* window)
{
    window->releaseCapture();
}

void setCursor(WindowBase_UIA* window, std::uint32_t cursor)
{
    // An unknown number gives no handle; the window then keeps its cursor.
    if (HCURSOR handle = CursorManager_UIA::get(static_cast<CursorManager_UIA::Kind>(cursor)))
        window->setCursor(handle);
}

void resetCursor(WindowBase_UIA* window)
{
    window->resetCursor();
}

void takeFocus(WindowBase_UIA* window)
{
    window->setFocus();
}

void releaseFocus(WindowBase_UIA* window)
{
    window->releaseFocus();
}

} // namespace WindowAccess_KGL
