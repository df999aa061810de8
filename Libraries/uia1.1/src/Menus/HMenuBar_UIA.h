#pragma once

#include "Menus/HMenu_UIA.h"

// The menu of a top-level window. The application object holds one and a
// window shows one through setMenuBar; no window of this system has a menu
// bar (the editor is a child of the host's window, and the dialogs have
// none), so on this platform a window only keeps what it is given.
class HMenuBar_UIA : public HMenu_UIA
{
public:
    HMenuBar_UIA() = default;
};
