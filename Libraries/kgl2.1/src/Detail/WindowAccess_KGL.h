#pragma once

#include "Events/Geometry_UIA.h"

#include <cstdint>

class WindowBase_UIA;

// The window operations the form manager uses, in one place: the window of
// the manager's link, its invalid area, client size and screen position,
// mouse capture, cursor and keyboard focus.
namespace WindowAccess_KGL {

// The window when its system window exists, else null.
WindowBase_UIA* existing(WindowBase_UIA* window);
void invalidateRect(WindowBase_UIA* window, const Rect& r);
void invalidateAll(WindowBase_UIA* window);
// The area invalidated and not painted yet; false when there is none.
bool updateRect(WindowBase_UIA* window, Rect& out);
Size clientSize(WindowBase_UIA* window);
void setClientSize(WindowBase_UIA* window, const Size& size);
void clientToScreen(WindowBase_UIA* window, Point& p);
void setCapture(WindowBase_UIA* window);
void releaseCapture(WindowBase_UIA* window);
// KGL cursor numbers are the window library's cursor kinds.
void setCursor(WindowBase_UIA* window, std::uint32_t cursor);
void resetCursor(WindowBase_UIA* window);
void takeFocus(WindowBase_UIA* window);
void releaseFocus(WindowBase_UIA* window);

} // namespace WindowAccess_KGL
