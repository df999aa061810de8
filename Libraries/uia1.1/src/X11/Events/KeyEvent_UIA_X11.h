#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// A key event of our connection as the library's key (Keys_UIA_X11 does the
// numbers): the symbol the event stands for, the key with its keypad and
// modifier bits (Keys_UIA::noKey for a key without a code), *scanKey (when
// given) the key found from the hardware key code or -1, and the Latin-1
// text of the key in text (when given; *length bytes, 0 for none).
std::uint32_t translateXKeyEvent(XKeyEvent& event, std::int32_t* scanKey, char* text = nullptr, int capacity = 0,
                                 int* length = nullptr);
