#pragma once

#include "Windows/Window_UIA.h"

struct WindowParams;

// The ordinary child window of the library (the content area of KGL
// dialogs): a visible child of the parent given in the parameters.
class ChildWindow_UIA : public Window_UIA
{
public:
    ChildWindow_UIA() = default;

    // Unless both size and position are given, the window covers the
    // parent's whole client area. False when the window cannot be made (no
    // display, no parent window, already created).
    bool create(const WindowParams& p);
};
