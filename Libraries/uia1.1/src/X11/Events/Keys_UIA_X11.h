#pragma once

#include <cstdint>

// Key presses as the X server reports them, turned into the library's key
// values (Events/Keys_UIA.h). Everything here works on plain numbers: the
// window code looks the key symbol up on its connection and passes it in
// together with the event's hardware key code and state, so no display is
// needed to translate.
class Keys_UIA_X11
{
public:
    Keys_UIA_X11() = delete;

    // The Windows virtual key the library's tables know for a key symbol, and
    // whether the system there would report that key with the extended (0xE0)
    // prefix; 0 for a key symbol without one. Letters may come in either
    // case, and the keypad symbols tell the keypad keys (with Num Lock on or
    // off) from the cursor block.
    static std::uint32_t virtualKeyFromKeySym(std::uint32_t keySym, bool* extended);

    // The symbol a key event stands for, from the key's first symbol (index
    // 0, as XLookupKeysym gives it) and the symbol XLookupString found with
    // the event's state. Keys name themselves by their first symbol (Shift+1
    // is still the 1 key), except the keypad: there the first symbol is the
    // navigation one whatever Num Lock says, and the looked-up symbol holds
    // the digit while Num Lock is on (and Shift does not undo it).
    static std::uint32_t chooseKeySym(std::uint32_t firstSym, std::uint32_t lookedUpSym);

    // The PC set-1 make code (without the 0xE0 prefix) of an X hardware key
    // code, for servers whose key codes are the Linux input codes plus 8 (the
    // evdev and libinput drivers, Xvfb and Xwayland); 0 when there is none.
    static std::uint32_t scanCodeFromKeycode(std::uint32_t keycode);

    // The library's modifier bits held in an X event state word.
    static std::uint32_t modifiersFromState(std::uint32_t state);

    // The whole translation of a key press or release (its symbol chosen by
    // chooseKeySym): the library key with
    // the keypad and modifier bits, or Keys_UIA::noKey for a key without a
    // code (the window then ignores the event). *scanKey (when given) becomes
    // the key found from the hardware key code, -1 when none.
    static std::uint32_t translateKeyEvent(std::uint32_t keySym, std::uint32_t keycode, std::uint32_t state,
                                           std::int32_t* scanKey);
};
