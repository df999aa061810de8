/*
 * Checks how X key events become library keys, without needing a display. One table feeds a key
 * symbol, hardware key code and modifier state to translateKeyEvent and compares both the key it
 * returns and the scan key it writes. A second table checks the translation of the modifier state
 * alone. The key tables have to be built before the first translation.
 */
#include "Events/Keys_UIA.h"
#include "X11/Events/Keys_UIA_X11.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <cstdint>

namespace {

// Modifier bits lie far above the key codes and are combined with them by OR, so Shift+A is 65 |
// 0x10000000.
constexpr std::uint32_t kShift = 0x10000000;
constexpr std::uint32_t kCtrl = 0x20000000;
constexpr std::uint32_t kAlt = 0x40000000;
// Marks a key that came from the keypad. It tells keypad 0 without Num Lock (20 with this bit)
// from the Insert key (plain 20).
constexpr std::uint32_t kKeypad = 0x800000;

// X key codes of the evdev keymap: Linux input code + 8.
constexpr std::uint32_t xk(std::uint32_t inputCode)
{
    // For example, the A key has input code 30 and so X key code 38.
    return inputCode + 8;
}

TEST(KeysX11, KeySymsHardwareCodesAndStateBecomeLibraryKeys)
{
    // ASSERT, because without the tables each case below would fail and hide the real cause.
    ASSERT_TRUE(Keys_UIA::buildTables());
    struct Case
    {
        const char* what;
        // The symbol depends on layout and Num Lock and decides wantKey; the key code names the
        // physical key and decides wantScanKey.
        std::uint32_t keySym, keycode, state;
        std::uint32_t wantKey;
        std::int32_t wantScanKey;
    };
    // The two results are independent. Keypad 0 keeps scan key 144 whether its key is 144 or,
    // without Num Lock, 20. Codes 300 and 5 belong to no known key, so the scan key is -1, yet the
    // symbol still gives 65. Small and capital letters share one code, and only the Shift bit
    // differs.
    const Case cases[] = {
        {"a", XK_a, xk(30), 0, 65, 65},
        {"A with Shift", XK_A, xk(30), ShiftMask, 65 | kShift, 65},
        {"z with Ctrl and Alt, Caps Lock ignored", XK_z, xk(44), ControlMask | Mod1Mask | LockMask,
         90 | kCtrl | kAlt, 90},
        {"1", XK_1, xk(2), 0, 49, 49},
        {"0", XK_0, xk(11), 0, 48, 48},
        {"Escape", XK_Escape, xk(1), 0, 1, 1},
        {"grave", XK_grave, xk(41), 0, 2, 2},
        {"minus", XK_minus, xk(12), 0, 3, 3},
        {"equal", XK_equal, xk(13), 0, 4, 4},
        {"BackSpace", XK_BackSpace, xk(14), 0, 5, 5},
        {"Tab", XK_Tab, xk(15), 0, 6, 6},
        {"Shift+Tab", XK_ISO_Left_Tab, xk(15), ShiftMask, 6 | kShift, 6},
        {"[", XK_bracketleft, xk(26), 0, 7, 7},
        {"]", XK_bracketright, xk(27), 0, 8, 8},
        {";", XK_semicolon, xk(39), 0, 10, 10},
        {"'", XK_apostrophe, xk(40), 0, 11, 11},
        {"backslash", XK_backslash, xk(43), 0, 12, 12},
        {"Return", XK_Return, xk(28), 0, 13, 13},
        {",", XK_comma, xk(51), 0, 15, 15},
        {".", XK_period, xk(52), 0, 16, 16},
        {"/", XK_slash, xk(53), 0, 17, 17},
        {"space", XK_space, xk(57), 0, 19, 19},
        {"Insert", XK_Insert, xk(110), 0, 20, 20},
        {"Delete", XK_Delete, xk(111), 0, 21, 21},
        {"Home", XK_Home, xk(102), 0, 22, 22},
        {"End", XK_End, xk(107), 0, 23, 23},
        {"Prior", XK_Prior, xk(104), 0, 24, 24},
        {"Next", XK_Next, xk(109), 0, 25, 25},
        {"Up", XK_Up, xk(103), 0, 129, 129},
        {"Down", XK_Down, xk(108), 0, 130, 130},
        {"Left", XK_Left, xk(105), 0, 131, 131},
        {"Right", XK_Right, xk(106), 0, 132, 132},
        {"F1", XK_F1, xk(59), 0, 161, 161},
        {"F10", XK_F10, xk(68), 0, 170, 170},
        {"F11", XK_F11, xk(87), 0, 171, 171},
        {"F12", XK_F12, xk(88), 0, 172, 172},
        {"Num Lock", XK_Num_Lock, xk(69), 0, 128, -1},
        {"keypad 5, Num Lock on", XK_KP_5, xk(76), 0, 149 | kKeypad, 149},
        {"keypad 0, Num Lock on", XK_KP_0, xk(82), 0, 144 | kKeypad, 144},
        {"keypad 0, Num Lock off", XK_KP_Insert, xk(82), 0, 20 | kKeypad, 144},
        {"keypad 7, Num Lock off", XK_KP_Home, xk(71), 0, 22 | kKeypad, 151},
        {"keypad 8, Num Lock off", XK_KP_Up, xk(72), 0, 129 | kKeypad, 152},
        {"keypad 3, Num Lock off", XK_KP_Next, xk(81), 0, 25 | kKeypad, 147},
        {"keypad Enter", XK_KP_Enter, xk(96), 0, 13 | kKeypad, -1},
        {"keypad /", XK_KP_Divide, xk(98), 0, 154 | kKeypad, 154},
        {"keypad *", XK_KP_Multiply, xk(55), 0, 155 | kKeypad, 155},
        {"keypad -", XK_KP_Subtract, xk(74), 0, 156 | kKeypad, 156},
        {"keypad +", XK_KP_Add, xk(78), 0, 157 | kKeypad, 157},
        {"keypad decimal", XK_KP_Decimal, xk(83), 0, Keys_UIA::noKey, -1},
        {"keypad 5, Num Lock off", XK_KP_Begin, xk(76), 0, Keys_UIA::noKey, -1}, // no code, no keypad bit
        {"Shift_L", XK_Shift_L, xk(42), 0, Keys_UIA::noKey, -1},
        {"Caps Lock", XK_Caps_Lock, xk(58), 0, Keys_UIA::noKey, -1},
        {"unknown hardware code", XK_a, 300, 0, 65, -1},
        {"key code below the offset", XK_a, 5, 0, 65, -1},
    };
    for (const Case& c : cases) {
        // No case expects 777, so the comparison also proves that the scan key is written when
        // there is none to report and -1 is due.
        std::int32_t scanKey = 777;
        EXPECT_EQ(Keys_UIA_X11::translateKeyEvent(c.keySym, c.keycode, c.state, &scanKey), c.wantKey) << c.what;
        EXPECT_EQ(scanKey, c.wantScanKey) << c.what;
    }
}

TEST(KeysX11, ModifierBitsFromTheEventState)
{
    struct Case
    {
        std::uint32_t state, want;
    };
    // Lock, Num Lock, Super and mouse button bits must vanish. If they got through, a shortcut
    // would stop matching as soon as Num Lock was on.
    const Case cases[] = {
        {0, 0},
        {ShiftMask, kShift},
        {ControlMask, kCtrl},
        {Mod1Mask, kAlt},
        {ShiftMask | ControlMask | Mod1Mask, kShift | kCtrl | kAlt},
        {LockMask | Mod2Mask | Mod4Mask | Button1Mask, 0}, // Caps, Num Lock, Super, a button
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keys_UIA_X11::modifiersFromState(c.state), c.want) << c.state;
}

} // namespace
