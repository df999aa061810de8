#pragma once

#include "Events/Geometry_UIA.h"
#include "Menus/MenuStore_UIA.h"

#include <cstdint>

class WindowBase_UIA;

// What a pop-up menu needs of the window system (X11/Menus).

// The pointer's position on the screen; false when it cannot be read (no
// display).
bool getCursorScreenPosition(Point* out);

// Shows menu with its top left at the screen point (moved so that it stays
// on the screen) and lets the user choose, with the mouse or the keyboard,
// until a command is chosen or the menu is dismissed. owner is the window
// the menu belongs to (may be null): when its window goes, the menu closes.
// Answers the command number chosen, 0 when nothing was (also when the menu
// cannot be shown: no display, a handle that names no menu, the pointer or
// keyboard held by another program, another menu already showing).
std::uint32_t trackPopupMenu(HMENU menu, const Point& at, WindowBase_UIA* owner);
