#include "X11/Events/KeyEvent_UIA_X11.h"

#include "X11/Events/Keys_UIA_X11.h"

#include <X11/Xutil.h>

std::uint32_t translateXKeyEvent(XKeyEvent& event, std::int32_t* scanKey, char* text, int capacity, int* length)
{
    // The key symbol the event means: the first of the key, except on the
    // keypad, where Num Lock (and Shift) choose between digits and
    // navigation.
    const KeySym first = XLookupKeysym(&event, 0);
    KeySym lookedUp = NoSymbol;
    char buffer[8] = {};
    const int n = XLookupString(&event, buffer, sizeof buffer, &lookedUp, nullptr);
    if (length)
        *length = 0;
    if (text && capacity > 0 && n > 0 && n <= capacity)
    {
        for (int i = 0; i < n; ++i)
            text[i] = buffer[i];
        if (length)
            *length = n;
    }
    const std::uint32_t keySym =
        Keys_UIA_X11::chooseKeySym(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(lookedUp));
    return Keys_UIA_X11::translateKeyEvent(keySym, event.keycode, event.state, scanKey);
}
