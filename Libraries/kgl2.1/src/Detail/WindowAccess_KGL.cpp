#include "Detail/WindowAccess_KGL.h"

#include "Windows/WindowBase_UIA.h"

namespace WindowAccess_KGL {

WindowBase_UIA* existing(WindowBase_UIA* window)
{
    return window && window->getImplementation() ? window : nullptr;
}

void invalidateRect(WindowBase_UIA*, const Rect&) {}
void invalidateAll(WindowBase_UIA*) {}

bool updateRect(WindowBase_UIA*, Rect& out)
{
    out = Rect{};
    return false;
}

Size clientSize(WindowBase_UIA*)
{
    return Size{};
}

void setClientSize(WindowBase_UIA*, const Size&) {}
void clientToScreen(WindowBase_UIA*, Point&) {}
void setCapture(WindowBase_UIA*) {}
void releaseCapture(WindowBase_UIA*) {}
void setCursor(WindowBase_UIA*, std::uint32_t) {}
void resetCursor(WindowBase_UIA*) {}
void takeFocus(WindowBase_UIA*) {}
void releaseFocus(WindowBase_UIA*) {}

} // namespace WindowAccess_KGL
