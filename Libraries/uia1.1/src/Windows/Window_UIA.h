#pragma once

#include "Windows/WindowBase_UIA.h"

// The base of the library's own window kinds (child windows, the editor
// window inside the host, attached windows). It adds nothing.
class Window_UIA : public WindowBase_UIA
{
public:
    Window_UIA() = default;
};
