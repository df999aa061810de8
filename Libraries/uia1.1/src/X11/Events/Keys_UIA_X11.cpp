#include "X11/Events/Keys_UIA_X11.h"

#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

struct SymRow
{
    std::uint32_t keySym;
    std::uint32_t virtualKey;
    bool extended;
};

// Key symbols of the keys that have no run of their own below. The cursor
// block comes with the extended prefix; the keypad's own navigation symbols
// (Num Lock off) and the main Enter do not, the keypad Enter does.
constexpr SymRow symRows[] = {
    {XK_Escape, 0x1B, false},
    {XK_grave, 0xC0, false},
    {XK_asciitilde, 0xC0, false},
    {XK_minus, 0xBD, false},
    {XK_equal, 0xBB, false},
    {XK_BackSpace, 0x08, false},
    {XK_Tab, 0x09, false},
    {XK_ISO_Left_Tab, 0x09, false},
    {XK_bracketleft, 0xDB, false},
    {XK_bracketright, 0xDD, false},
    {XK_semicolon, 0xBA, false},
    {XK_apostrophe, 0xDE, false},
    {XK_backslash, 0xDC, false},
    {XK_Return, 0x0D, false},
    {XK_comma, 0xBC, false},
    {XK_period, 0xBE, false},
    {XK_slash, 0xBF, false},
    {XK_space, 0x20, false},
    {XK_Insert, 0x2D, true},
    {XK_Delete, 0x2E, true},
    {XK_Home, 0x24, true},
    {XK_End, 0x23, true},
    {XK_Prior, 0x21, true},
    {XK_Next, 0x22, true},
    {XK_Up, 0x26, true},
    {XK_Down, 0x28, true},
    {XK_Left, 0x25, true},
    {XK_Right, 0x27, true},
    {XK_Num_Lock, 0x90, true},
    {XK_KP_Enter, 0x0D, true},
    {XK_KP_Insert, 0x2D, false},
    {XK_KP_Delete, 0x2E, false},
    {XK_KP_Home, 0x24, false},
    {XK_KP_End, 0x23, false},
    {XK_KP_Prior, 0x21, false},
    {XK_KP_Next, 0x22, false},
    {XK_KP_Up, 0x26, false},
    {XK_KP_Down, 0x28, false},
    {XK_KP_Left, 0x25, false},
    {XK_KP_Right, 0x27, false},
    {XK_KP_Multiply, 0x6A, false},
    {XK_KP_Add, 0x6B, false},
    {XK_KP_Subtract, 0x6D, false},
    {XK_KP_Decimal, 0x6E, false},
    {XK_KP_Divide, 0x6F, true},
};

// Linux input codes (X key code - 8) of the keys that are reported with the
// extended prefix, and their make codes.
struct ExtendedRow
{
    std::uint32_t inputCode;
    std::uint32_t scanCode;
};
constexpr ExtendedRow extendedRows[] = {
    {96, 0x1C},  // keypad Enter
    {97, 0x1D},  // right Ctrl
    {98, 0x35},  // keypad /
    {100, 0x38}, // right Alt
    {102, 0x47}, // Home
    {103, 0x48}, // Up
    {104, 0x49}, // Page Up
    {105, 0x4B}, // Left
    {106, 0x4D}, // Right
    {107, 0x4F}, // End
    {108, 0x50}, // Down
    {109, 0x51}, // Page Down
    {110, 0x52}, // Insert
    {111, 0x53}, // Delete
};

// Linux input codes 1..88 are the set-1 make codes of the same keys.
constexpr std::uint32_t lastPlainInputCode = 88;
constexpr std::uint32_t evdevKeycodeOffset = 8;

} // namespace

std::uint32_t Keys_UIA_X11::virtualKeyFromKeySym(std::uint32_t keySym, bool* extended)
{
    bool ext = false;
    std::uint32_t v = 0;
    if (keySym >= XK_0 && keySym <= XK_9)
        v = keySym; // digits are their own virtual keys, as are upper-case letters
    else if (keySym >= XK_A && keySym <= XK_Z)
        v = keySym;
    else if (keySym >= XK_a && keySym <= XK_z)
        v = keySym - XK_a + XK_A;
    else if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        v = 0x60 + (keySym - XK_KP_0);
    else if (keySym >= XK_F1 && keySym <= XK_F12)
        v = 0x70 + (keySym - XK_F1);
    else
        for (const SymRow& row : symRows)
            if (row.keySym == keySym) {
                v = row.virtualKey;
                ext = row.extended;
                break;
            }
    if (extended)
        *extended = ext;
    return v;
}

namespace {

bool isKeypadSym(std::uint32_t keySym)
{
    return keySym >= XK_KP_Space && keySym <= XK_KP_Equal;
}

} // namespace

std::uint32_t Keys_UIA_X11::chooseKeySym(std::uint32_t firstSym, std::uint32_t lookedUpSym)
{
    if (isKeypadSym(firstSym) && isKeypadSym(lookedUpSym))
        return lookedUpSym;
    return firstSym;
}

std::uint32_t Keys_UIA_X11::scanCodeFromKeycode(std::uint32_t keycode)
{
    if (keycode <= evdevKeycodeOffset)
        return 0;
    const std::uint32_t input = keycode - evdevKeycodeOffset;
    if (input <= lastPlainInputCode)
        return input;
    for (const ExtendedRow& row : extendedRows)
        if (row.inputCode == input)
            return row.scanCode;
    return 0;
}

std::uint32_t Keys_UIA_X11::modifiersFromState(std::uint32_t state)
{
    std::uint32_t m = 0;
    if (state & ShiftMask)
        m |= Modifier_UIA::shift;
    if (state & ControlMask)
        m |= Modifier_UIA::ctrl;
    if (state & Mod1Mask)
        m |= Modifier_UIA::alt;
    return m;
}

std::uint32_t Keys_UIA_X11::translateKeyEvent(std::uint32_t keySym, std::uint32_t keycode, std::uint32_t state,
                                              std::int32_t* scanKey)
{
    bool extended = false;
    const std::uint32_t v = virtualKeyFromKeySym(keySym, &extended);
    // A symbol without a virtual key (0) has no code either: noKey.
    return Keys_UIA::translateKey(v, scanCodeFromKeycode(keycode), extended, modifiersFromState(state), scanKey);
}
