#pragma once

#include <cstdint>

// The library's own key codes, independent of any system's key numbers.
//
// A key value is a u32: the key code in bits 0..15, the keypad bit 0x800000
// (Events_UIA.h: keypadBit_UIA) and the modifier bits Shift 0x10000000,
// Ctrl 0x20000000, Alt 0x40000000 (Modifier_UIA). All bits set (-1) means no
// key. Codes: 1 Escape, 2 grave/tilde, 3 minus, 4 equals, 5 Backspace, 6 Tab,
// 7 [, 8 ], 9 Caps Lock, 10 ;, 11 ', 12 \, 13 Enter, 14 Shift, 15 comma,
// 16 full stop, 17 slash, 18 Ctrl, 19 Space, 20 Insert, 21 Delete, 22 Home,
// 23 End, 24 Page Up, 25 Page Down, 48..57 digits, 65..90 letters, 128 Num
// Lock, 129 Up, 130 Down, 131 Left, 132 Right, 144..153 keypad 0..9, 154..157
// keypad / * - +, 161..172 F1..F12.
//
// Besides the codes the tables hold, for each key, its Windows virtual key
// and its PC set-1 scan code (keypad keys carry 0x80 added, so that they
// differ from the keys of the separate cursor block). They are built once at
// library start-up and then only read.
class Keys_UIA
{
public:
    static constexpr std::uint32_t codeMask = 0xFFFF;
    static constexpr std::uint32_t noKey = 0xFFFFFFFF;
    static constexpr std::uint32_t codeCount = 173; // codes 0..172

    static constexpr std::uint32_t escape = 1;
    static constexpr std::uint32_t backspace = 5;
    static constexpr std::uint32_t tab = 6;
    static constexpr std::uint32_t capsLock = 9;
    static constexpr std::uint32_t enter = 13;
    static constexpr std::uint32_t shiftKey = 14;
    static constexpr std::uint32_t ctrlKey = 18;
    static constexpr std::uint32_t space = 19;
    static constexpr std::uint32_t insert = 20;
    static constexpr std::uint32_t del = 21;
    static constexpr std::uint32_t home = 22;
    static constexpr std::uint32_t end = 23;
    static constexpr std::uint32_t pageUp = 24;
    static constexpr std::uint32_t pageDown = 25;
    static constexpr std::uint32_t digit0 = 48;
    static constexpr std::uint32_t letterA = 65;
    static constexpr std::uint32_t numLock = 128;
    static constexpr std::uint32_t up = 129;
    static constexpr std::uint32_t down = 130;
    static constexpr std::uint32_t left = 131;
    static constexpr std::uint32_t right = 132;
    static constexpr std::uint32_t keypad0 = 144;
    static constexpr std::uint32_t keypadDivide = 154;
    static constexpr std::uint32_t keypadMultiply = 155;
    static constexpr std::uint32_t keypadSubtract = 156;
    static constexpr std::uint32_t keypadAdd = 157;
    static constexpr std::uint32_t f1 = 161;
    static constexpr std::uint32_t f12 = 172;

    Keys_UIA() = delete;

    // Fills the four translation tables; a second call does nothing. True.
    static bool buildTables();
    // Fills and clears the key names used in shortcut texts.
    static bool fillKeyNames();
    static void clearKeyNames();

    // -1 for a virtual key or scan code without a key (or before buildTables).
    static std::int32_t keyFromVirtualKey(std::uint32_t vk);
    static std::int32_t keyFromScanCode(std::uint32_t scan);
    static std::int32_t virtualKeyFromKey(std::uint32_t code);
    static std::int32_t scanCodeFromKey(std::uint32_t code);

    // A key press as the system reports it: its virtual key, its set-1 scan
    // code (without the 0xE0 prefix), whether the scan code came with that
    // prefix (extended), and the modifier bits held. The keypad bit is set for
    // the keypad Enter (extended), for the cursor keys, Home, End, Page Up and
    // Down, Insert and Delete when not extended (keypad keys with Num Lock
    // off) and for the virtual keys 0x60..0x6F (keypad digits and operators);
    // keypad keys look their scan key up with 0x80 added. *scanKey (when
    // given) is the key found from the scan code, -1 when none. Answers the
    // key with the keypad and modifier bits, or noKey for a virtual key
    // without a key.
    static std::uint32_t translateKey(std::uint32_t vk, std::uint32_t scan, bool extended, std::uint32_t modifiers,
                                      std::int32_t* scanKey);

    // The name of a key code or of the keypad or a modifier bit; empty for
    // everything without a name (punctuation, letters, digits, F keys).
    static const char* getKeyName(std::uint32_t codeOrBit);

    // Writes the shortcut text of key into out (at most 95 characters and the
    // terminator): a tab, the modifiers as "Ctrl+", "Alt+", "Shift+" in this
    // order, then the key. Key 0 writes nothing and answers true. False, with
    // out untouched, for a key with code 0, with the keypad bit or any other
    // bit of 0x8FFF0000, or with a code that has no shortcut text.
    static bool appendShortcutText(char* out, std::uint32_t key);
};
