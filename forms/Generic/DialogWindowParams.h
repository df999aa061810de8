#pragma once

#include "Windows/WindowParams.h"

class WindowBase_UIA;

// The window of one of the instrument's modal dialogs: its title, the window
// it belongs to (none: no owner) and the window manager's close box, which
// ends the dialog without an answer.
inline WindowParams dialogWindowParams(const char* title, WindowBase_UIA* owner)
{
    constexpr std::uint32_t closeBoxStyle = 16;
    WindowParams p;
    p.setTitle(title);
    p.dialogStyle = closeBoxStyle;
    if (owner) {
        p.parent = owner;
        p.flags |= WindowParams::parentGiven;
    }
    return p;
}
