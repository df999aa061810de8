/*
 * Translates between the library's key codes, Windows virtual keys and set-1 scan codes, and
 * spells keys out for shortcut texts. buildTables enters the keys in two forward and two reverse
 * arrays, which the four lookup methods read through lookUp; translateKey combines two of those
 * lookups into one key value with its keypad and modifier bits. The names live in a separate map
 * with its own fill and clear calls, read by getKeyName and through it by appendShortcutText. Both
 * stores are file-wide statics, so start-up has to fill them before keys are translated or texts
 * are made.
 */
#include "Events/Keys_UIA.h"

#include "Events/Events_UIA.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Windows virtual keys the key table refers to.
namespace vk {
constexpr std::int32_t back = 0x08;
constexpr std::int32_t tab = 0x09;
constexpr std::int32_t returnKey = 0x0D;
constexpr std::int32_t escape = 0x1B;
constexpr std::int32_t space = 0x20;
constexpr std::int32_t prior = 0x21;
constexpr std::int32_t next = 0x22;
constexpr std::int32_t end = 0x23;
constexpr std::int32_t home = 0x24;
constexpr std::int32_t left = 0x25;
constexpr std::int32_t up = 0x26;
constexpr std::int32_t right = 0x27;
constexpr std::int32_t down = 0x28;
constexpr std::int32_t insert = 0x2D;
constexpr std::int32_t del = 0x2E;
constexpr std::int32_t numpad0 = 0x60;
constexpr std::int32_t multiply = 0x6A;
constexpr std::int32_t add = 0x6B;
constexpr std::int32_t subtract = 0x6D;
constexpr std::int32_t divide = 0x6F;
constexpr std::int32_t f1 = 0x70;
constexpr std::int32_t numLock = 0x90;
constexpr std::int32_t oem1 = 0xBA;      // ;
constexpr std::int32_t oemPlus = 0xBB;   // =
constexpr std::int32_t oemComma = 0xBC;  // ,
constexpr std::int32_t oemMinus = 0xBD;  // -
constexpr std::int32_t oemPeriod = 0xBE; // .
constexpr std::int32_t oem2 = 0xBF;      // /
constexpr std::int32_t oem3 = 0xC0;      // ` ~
constexpr std::int32_t oem4 = 0xDB;      // [
constexpr std::int32_t oem5 = 0xDC;      // backslash
constexpr std::int32_t oem6 = 0xDD;      // ]
constexpr std::int32_t oem7 = 0xDE;      // '
} // namespace vk

// Marks a missing number in a key row; setRow skips negative values, so a row with two of these
// exists for its name alone.
constexpr std::int32_t none = -1;

// One key with its numbers in both systems. The same rows feed buildTables (the numbers) and
// fillKeyNames (the names).
struct KeyRow
{
    std::uint32_t code;
    std::int32_t virtualKey; // -1: the key has no virtual key of its own
    std::int32_t scanCode;   // -1: no scan code
    const char* name;        // key-name table entry, null for none
};

// The keys other than digits, letters, keypad digits and F keys, which are
// added in runs by buildTables.
constexpr KeyRow keyRows[] = {
    {1, vk::escape, 0x01, "Esc"},
    {2, vk::oem3, 0x29, nullptr},
    {3, vk::oemMinus, 0x0C, nullptr},
    {4, vk::oemPlus, 0x0D, nullptr},
    {5, vk::back, 0x0E, "BkSp"},
    {6, vk::tab, 0x0F, "Tab"},
    {7, vk::oem4, 0x1A, nullptr},
    {8, vk::oem6, 0x1B, nullptr},
    {9, none, none, "CapsLock"},
    {10, vk::oem1, 0x27, nullptr},
    {11, vk::oem7, 0x28, nullptr},
    {12, vk::oem5, 0x2B, nullptr},
    {13, vk::returnKey, 0x1C, "Enter"},
    {14, none, none, "Shift"},
    {15, vk::oemComma, 0x33, nullptr},
    {16, vk::oemPeriod, 0x34, nullptr},
    {17, vk::oem2, 0x35, nullptr},
    {18, none, none, "Ctrl"},
    {19, vk::space, 0x39, "Space"},
    {20, vk::insert, 0x52, "Ins"},
    {21, vk::del, 0x53, "Del"},
    {22, vk::home, 0x47, "Home"},
    {23, vk::end, 0x4F, "End"},
    {24, vk::prior, 0x49, "PgUp"},
    {25, vk::next, 0x51, "PgDn"},
    {128, vk::numLock, 0xC5, "NumLock"},
    {129, vk::up, 0x48, "Up"},
    {130, vk::down, 0x50, "Down"},
    {131, vk::left, 0x4B, "Left"},
    {132, vk::right, 0x4D, "Right"},
    {154, vk::divide, 0xB5, nullptr},
    {155, vk::multiply, 0xB7, nullptr},
    {156, vk::subtract, 0xCA, nullptr},
    {157, vk::add, 0xCE, nullptr},
};

// Set-1 make codes of the digit row (0 first) and of the letters A..Z.
constexpr std::int32_t digitScanCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
constexpr std::int32_t letterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                              0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                              0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Keypad 0..9, each the cursor-block make code with 0x80 added.
constexpr std::int32_t keypadScanCodes[10] = {0xD2, 0xCF, 0xD0, 0xD1, 0xCB, 0xCC, 0xCD, 0xC7, 0xC8, 0xC9};
// F1..F12.
constexpr std::int32_t functionScanCodes[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

// Built once by the library start-up, read-only afterwards.
struct Tables
{
    bool built = false;
    // Indexed by key code; -1 where the key has no such number.
    std::array<std::int32_t, Keys_UIA::codeCount> codeToVirtualKey;
    std::array<std::int32_t, Keys_UIA::codeCount> codeToScanCode;
    // Indexed by virtual key or scan code, both of which fit in a byte; -1 where no key belongs to
    // the number.
    std::array<std::int32_t, 256> virtualKeyToCode;
    std::array<std::int32_t, 256> scanCodeToCode;
};
Tables tables;

// The key-name table of shortcut texts: filled by the start-up, cleared by
// the shutdown.
// Made by fillKeyNames and freed by clearKeyNames. A pointer, not an object:
// the library's stop runs from a static destructor at unload, possibly after
// this file's statics are gone.
std::map<std::uint32_t, const char*>* keyNames = nullptr;

// Enters a key in both directions at once, so the forward and reverse arrays agree. The indexes
// are not checked: code must be below codeCount and the other two below 256. Were two keys given
// the same number, the later one would win the reverse lookup.
void setRow(std::uint32_t code, std::int32_t virtualKey, std::int32_t scanCode)
{
    if (virtualKey >= 0) {
        tables.codeToVirtualKey[code] = virtualKey;
        tables.virtualKeyToCode[static_cast<std::size_t>(virtualKey)] = static_cast<std::int32_t>(code);
    }
    if (scanCode >= 0) {
        tables.codeToScanCode[code] = scanCode;
        tables.scanCodeToCode[static_cast<std::size_t>(scanCode)] = static_cast<std::int32_t>(code);
    }
}

// The one guarded way into the arrays. Until they are built they hold zeros, which would pass for
// a found key, so the built flag is tested first. The index is unsigned, so a negative number
// converted to it is out of range and also gives -1.
std::int32_t lookUp(const std::int32_t* table, std::size_t size, std::uint32_t index)
{
    if (!tables.built || index >= size)
        return -1;
    return table[index];
}

bool isKeypadVirtualKey(std::uint32_t v)
{
    return v >= 0x60 && v <= 0x6F;
}

// The character of a punctuation key in a shortcut text.
const char* punctuationText(std::uint32_t code)
{
    switch (code) {
    case 2: return "~";
    case 3: return "-";
    case 4: return "=";
    case 7: return "[";
    case 8: return "]";
    case 10: return ";";
    case 11: return "'";
    case 12: return "\\";
    case 15: return ",";
    case 16: return ".";
    case 17: return "/";
    default: return nullptr;
    }
}

// Keys that may appear in a shortcut by their table name. Caps Lock, Num Lock, Shift and Ctrl have
// names too but are left out, so appendShortcutText refuses them as the main key.
bool isNamedInShortcuts(std::uint32_t code)
{
    return code == Keys_UIA::escape || code == Keys_UIA::backspace || code == Keys_UIA::tab ||
           code == Keys_UIA::enter || code == Keys_UIA::space ||
           (code >= Keys_UIA::insert && code <= Keys_UIA::pageDown) ||
           (code >= Keys_UIA::up && code <= Keys_UIA::right);
}

} // namespace

bool Keys_UIA::buildTables()
{
    if (tables.built)
        return true;
    // Everything starts as -1 because setRow writes just the numbers a key has; code 9, for
    // example, keeps -1 in both forward arrays.
    tables.codeToVirtualKey.fill(-1);
    tables.codeToScanCode.fill(-1);
    tables.virtualKeyToCode.fill(-1);
    tables.scanCodeToCode.fill(-1);
    for (const KeyRow& row : keyRows)
        setRow(row.code, row.virtualKey, row.scanCode);
    for (std::int32_t i = 0; i < 10; ++i) {
        // Digits and letters are their own character codes and virtual keys.
        setRow(digit0 + i, static_cast<std::int32_t>(digit0) + i, digitScanCodes[i]);
        // For i = 7 this enters code 151 with virtual key 0x67 and scan code 0xC7, while the digit
        // row above gets code 55 with scan code 0x08.
        setRow(keypad0 + i, vk::numpad0 + i, keypadScanCodes[i]);
    }
    for (std::int32_t i = 0; i < 26; ++i)
        setRow(letterA + i, static_cast<std::int32_t>(letterA) + i, letterScanCodes[i]);
    // The last pass, i = 11, writes code 172, the highest index that codeCount allows.
    for (std::int32_t i = 0; i < 12; ++i)
        setRow(f1 + i, vk::f1 + i, functionScanCodes[i]);
    // Set last, so lookUp answers -1 until all the rows are in.
    tables.built = true;
    return true;
}

bool Keys_UIA::fillKeyNames()
{
    // The new map is completed before the old one is deleted, so a repeated call replaces the
    // names without a leak, and an exception while filling leaves the old map in place. Only
    // pointers to string literals are stored, so clearing the map frees no text.
    auto names = std::make_unique<std::map<std::uint32_t, const char*>>();
    for (const KeyRow& row : keyRows)
        if (row.name)
            names->emplace(row.code, row.name);
    // The bits share the map with the key codes without clashing: codes end at 172, and the lowest
    // bit is 0x800000.
    names->emplace(keypadBit_UIA, "Num");
    names->emplace(Modifier_UIA::shift, "Shift");
    names->emplace(Modifier_UIA::ctrl, "Ctrl");
    names->emplace(Modifier_UIA::alt, "Alt");
    delete keyNames;
    keyNames = names.release();
    return true;
}

void Keys_UIA::clearKeyNames()
{
    delete keyNames;
    keyNames = nullptr;
}

std::int32_t Keys_UIA::keyFromVirtualKey(std::uint32_t v)
{
    return lookUp(tables.virtualKeyToCode.data(), tables.virtualKeyToCode.size(), v);
}

std::int32_t Keys_UIA::keyFromScanCode(std::uint32_t scan)
{
    return lookUp(tables.scanCodeToCode.data(), tables.scanCodeToCode.size(), scan);
}

std::int32_t Keys_UIA::virtualKeyFromKey(std::uint32_t code)
{
    return lookUp(tables.codeToVirtualKey.data(), tables.codeToVirtualKey.size(), code);
}

std::int32_t Keys_UIA::scanCodeFromKey(std::uint32_t code)
{
    return lookUp(tables.codeToScanCode.data(), tables.codeToScanCode.size(), code);
}

std::uint32_t Keys_UIA::translateKey(std::uint32_t v, std::uint32_t scan, bool extended, std::uint32_t modifiers,
                                     std::int32_t* scanKey)
{
    // May be -1; that is acted on only after the scan key has been stored, so the caller gets the
    // scan key even when the virtual key is unknown.
    const std::int32_t key = keyFromVirtualKey(v);
    bool keypad = isKeypadVirtualKey(v);
    switch (static_cast<std::int32_t>(v)) {
    case vk::returnKey:
        keypad = extended; // the keypad Enter
        break;
    case vk::prior:
    case vk::next:
    case vk::end:
    case vk::home:
    case vk::left:
    case vk::up:
    case vk::right:
    case vk::down:
    case vk::insert:
    case vk::del:
        keypad = !extended; // keypad keys with Num Lock off
        break;
    default:
        break;
    }
    // Must come before the lookup, since a keypad key and its cursor-block twin report the same
    // scan code. Home from the keypad arrives as virtual key 0x24, scan 0x47, not extended: 0x47
    // becomes 0xC7, so the scan key is 151 (keypad 7), while the returned key is 22 with the
    // keypad bit, 0x800016.
    if (keypad)
        scan |= 0x80;
    if (scanKey)
        *scanKey = keyFromScanCode(scan & 0xFF);
    if (key < 0)
        return noKey;
    // Other bits are dropped so that they cannot change the key code or the keypad bit they are
    // combined with.
    const std::uint32_t mods = modifiers & (Modifier_UIA::shift | Modifier_UIA::ctrl | Modifier_UIA::alt);
    return static_cast<std::uint32_t>(key) | (keypad ? keypadBit_UIA : 0) | mods;
}

const char* Keys_UIA::getKeyName(std::uint32_t codeOrBit)
{
    // Answers an empty string rather than null, so the result can go straight into a %s format.
    if (!keyNames)
        return "";
    const auto it = keyNames->find(codeOrBit);
    return it == keyNames->end() ? "" : it->second;
}

bool Keys_UIA::appendShortcutText(char* out, std::uint32_t key)
{
    if (key == 0)
        return true;
    const std::uint32_t code = key & codeMask;
    // The mask covers all bits above the code except the three modifiers, so it turns away
    // keypad-bit keys and noKey as well.
    if (code == 0 || (key & 0x8FFF0000u) != 0)
        return false;

    // Picks the key's text by code range. Digits and letters are their own character codes; the
    // operator string is in code order, so 154 gives / and 157 gives +.
    char keyText[16] = {};
    if (code >= f1 && code <= f12)
        std::snprintf(keyText, sizeof keyText, "F%u", code - f1 + 1);
    else if (code >= digit0 && code <= digit0 + 9)
        std::snprintf(keyText, sizeof keyText, "%u", code - digit0);
    else if (code >= letterA && code <= letterA + 25)
        std::snprintf(keyText, sizeof keyText, "%c", static_cast<char>(code));
    else if (code >= keypad0 && code <= keypad0 + 9)
        std::snprintf(keyText, sizeof keyText, "Num%u", code - keypad0);
    else if (code >= keypadDivide && code <= keypadAdd)
        std::snprintf(keyText, sizeof keyText, "Num%c", "/*-+"[code - keypadDivide]);
    else if (const char* c = punctuationText(code))
        std::snprintf(keyText, sizeof keyText, "%s", c);
    else if (isNamedInShortcuts(code))
        std::snprintf(keyText, sizeof keyText, "%s", getKeyName(code));
    else
        return false;

    // Built whole before anything reaches out, so a refused key leaves it as
    // it was.
    char text[96];
    // Each modifier adds its name and a plus sign, or two empty strings. Key 0x20000043 is Ctrl
    // with code 67, giving a tab and "Ctrl+C".
    std::snprintf(text, sizeof text, "\t%s%s%s%s%s%s%s", (key & Modifier_UIA::ctrl) ? getKeyName(Modifier_UIA::ctrl) : "",
                  (key & Modifier_UIA::ctrl) ? "+" : "", (key & Modifier_UIA::alt) ? getKeyName(Modifier_UIA::alt) : "",
                  (key & Modifier_UIA::alt) ? "+" : "",
                  (key & Modifier_UIA::shift) ? getKeyName(Modifier_UIA::shift) : "",
                  (key & Modifier_UIA::shift) ? "+" : "", keyText);
    // Copies the terminator too. The text is written at out itself, so to extend a menu label the
    // caller passes the position of the label's end.
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
}
