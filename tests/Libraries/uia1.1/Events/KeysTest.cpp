/*
 * Checks the conversions between the library's key codes, Windows virtual keys and scan codes, and
 * the names and shortcut texts made from those codes. A key value is a code in the low bits with
 * modifier and keypad bits above it. The fixture fills the shared tables and names before each
 * test and clears the names afterwards. The table below drives the lookups both ways, and the
 * later tests combine its codes with the bits.
 */
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// These bits are OR-ed onto a key code: 83 | kCtrl | kShift is S with Ctrl and Shift.
constexpr std::uint32_t kShift = 0x10000000;
constexpr std::uint32_t kCtrl = 0x20000000;
constexpr std::uint32_t kAlt = 0x40000000;
constexpr std::uint32_t kKeypad = 0x800000;

// The names are cleared after each test, while the tables stay built, so buildTables() must also
// succeed when it is called again.
class Keys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Keys_UIA::buildTables());
        ASSERT_TRUE(Keys_UIA::fillKeyNames());
    }
    void TearDown() override { Keys_UIA::clearKeyNames(); }
};

// The key table: code, Windows virtual key, set-1 scan code (-1: none).
struct Row
{
    std::uint32_t code;
    std::int32_t vk;
    std::int32_t scan;
};
// Letters and digits use their ASCII value as the code, which is also the virtual key: 65 is 0x41.
// Num Lock and the keypad rows have 0x80 set in the scan code, which keeps keypad 0 (0xD2) apart
// from Insert (0x52). A pair of -1 marks a code that neither table can reach.
constexpr Row rows[] = {
    {1, 0x1B, 0x01},   {2, 0xC0, 0x29},   {3, 0xBD, 0x0C},   {4, 0xBB, 0x0D},   {5, 0x08, 0x0E},
    {6, 0x09, 0x0F},   {7, 0xDB, 0x1A},   {8, 0xDD, 0x1B},   {9, -1, -1},       {10, 0xBA, 0x27},
    {11, 0xDE, 0x28},  {12, 0xDC, 0x2B},  {13, 0x0D, 0x1C},  {14, -1, -1},      {15, 0xBC, 0x33},
    {16, 0xBE, 0x34},  {17, 0xBF, 0x35},  {18, -1, -1},      {19, 0x20, 0x39},  {20, 0x2D, 0x52},
    {21, 0x2E, 0x53},  {22, 0x24, 0x47},  {23, 0x23, 0x4F},  {24, 0x21, 0x49},  {25, 0x22, 0x51},
    {48, 0x30, 0x0B},  {49, 0x31, 0x02},  {53, 0x35, 0x06},  {57, 0x39, 0x0A},  {65, 0x41, 0x1E},
    {66, 0x42, 0x30},  {67, 0x43, 0x2E},  {68, 0x44, 0x20},  {69, 0x45, 0x12},  {70, 0x46, 0x21},
    {71, 0x47, 0x22},  {72, 0x48, 0x23},  {73, 0x49, 0x17},  {74, 0x4A, 0x24},  {75, 0x4B, 0x25},
    {76, 0x4C, 0x26},  {77, 0x4D, 0x32},  {78, 0x4E, 0x31},  {79, 0x4F, 0x18},  {80, 0x50, 0x19},
    {81, 0x51, 0x10},  {82, 0x52, 0x13},  {83, 0x53, 0x1F},  {84, 0x54, 0x14},  {85, 0x55, 0x16},
    {86, 0x56, 0x2F},  {87, 0x57, 0x11},  {88, 0x58, 0x2D},  {89, 0x59, 0x15},  {90, 0x5A, 0x2C},
    {128, 0x90, 0xC5}, {129, 0x26, 0x48}, {130, 0x28, 0x50}, {131, 0x25, 0x4B}, {132, 0x27, 0x4D},
    {144, 0x60, 0xD2}, {145, 0x61, 0xCF}, {146, 0x62, 0xD0}, {147, 0x63, 0xD1}, {148, 0x64, 0xCB},
    {149, 0x65, 0xCC}, {150, 0x66, 0xCD}, {151, 0x67, 0xC7}, {152, 0x68, 0xC8}, {153, 0x69, 0xC9},
    {154, 0x6F, 0xB5}, {155, 0x6A, 0xB7}, {156, 0x6D, 0xCA}, {157, 0x6B, 0xCE}, {161, 0x70, 0x3B},
    {166, 0x75, 0x40}, {170, 0x79, 0x44}, {171, 0x7A, 0x57}, {172, 0x7B, 0x58},
};

TEST_F(Keys, TablesGoBothWays)
{
    for (const Row& r : rows) {
        EXPECT_EQ(Keys_UIA::virtualKeyFromKey(r.code), r.vk) << r.code;
        EXPECT_EQ(Keys_UIA::scanCodeFromKey(r.code), r.scan) << r.code;
        // A -1 cast to unsigned would look up a huge index, so the way back is tried only where a
        // code exists.
        if (r.vk >= 0) {
            EXPECT_EQ(Keys_UIA::keyFromVirtualKey(static_cast<std::uint32_t>(r.vk)), static_cast<std::int32_t>(r.code));
        }
        if (r.scan >= 0) {
            EXPECT_EQ(Keys_UIA::keyFromScanCode(static_cast<std::uint32_t>(r.scan)), static_cast<std::int32_t>(r.code));
        }
    }
    // No row: -1 everywhere, also past the ends of the tables.
    EXPECT_EQ(Keys_UIA::keyFromVirtualKey(0x10), -1); // VK_SHIFT
    EXPECT_EQ(Keys_UIA::keyFromVirtualKey(0x6E), -1); // VK_DECIMAL
    EXPECT_EQ(Keys_UIA::keyFromVirtualKey(256), -1);
    // Num Lock is stored as 0xC5, so the plain 0x45 finds nothing.
    EXPECT_EQ(Keys_UIA::keyFromScanCode(0x45), -1);
    EXPECT_EQ(Keys_UIA::keyFromScanCode(0x9C), -1);
    EXPECT_EQ(Keys_UIA::keyFromScanCode(1000), -1);
    // Code 26 lies in the gap between 25 and 48, and 173 comes right after F12 at 172.
    EXPECT_EQ(Keys_UIA::virtualKeyFromKey(26), -1);
    EXPECT_EQ(Keys_UIA::virtualKeyFromKey(173), -1);
    EXPECT_TRUE(Keys_UIA::buildTables()); // again: nothing changes
    EXPECT_EQ(Keys_UIA::keyFromVirtualKey(0x41), 65);
}

// The result is built from the virtual key, while the second output names the key by its scan code
// alone. With Num Lock off, keypad 0 therefore arrives as Insert with the keypad bit (20 |
// kKeypad), yet its scan code gives 144. The extended flag tells the two blocks apart: the same
// 0x2D and 0x52 with the flag set give 20 both times. Modifier bits other than Shift, Ctrl and Alt
// are dropped, as the 0x1234 row shows.
TEST_F(Keys, TranslationOfSystemKeyPresses)
{
    struct Case
    {
        const char* what;
        std::uint32_t vk, scan;
        bool extended;
        std::uint32_t modifiers;
        std::uint32_t wantKey;
        std::int32_t wantScanKey;
    };
    const Case cases[] = {
        {"A with Shift", 0x41, 0x1E, false, kShift, 65 | kShift, 65},
        {"A with every modifier", 0x41, 0x1E, false, kShift | kCtrl | kAlt | 0x1234, 65 | kShift | kCtrl | kAlt, 65},
        {"Shift itself", 0x10, 0x2A, false, kShift, Keys_UIA::noKey, -1},
        {"Insert of the cursor block", 0x2D, 0x52, true, 0, 20, 20},
        {"keypad 0, Num Lock off", 0x2D, 0x52, false, 0, 20 | kKeypad, 144},
        {"keypad 5, Num Lock on", 0x65, 0x4C, false, 0, 149 | kKeypad, 149},
        {"keypad 7 as Home", 0x24, 0x47, false, kCtrl, 22 | kKeypad | kCtrl, 151},
        {"Home", 0x24, 0x47, true, 0, 22, 22},
        {"Up", 0x26, 0x48, true, 0, 129, 129},
        {"keypad 8 as Up", 0x26, 0x48, false, 0, 129 | kKeypad, 152},
        {"Enter", 0x0D, 0x1C, false, 0, 13, 13},
        {"keypad Enter", 0x0D, 0x1C, true, 0, 13 | kKeypad, -1},
        {"keypad /", 0x6F, 0x35, true, 0, 154 | kKeypad, 154},
        {"keypad *", 0x6A, 0x37, false, 0, 155 | kKeypad, 155},
        {"keypad decimal has no code", 0x6E, 0x53, false, 0, Keys_UIA::noKey, -1},
        {"F11", 0x7A, 0x57, false, 0, 171, 171},
        {"Num Lock", 0x90, 0x45, true, 0, 128, -1},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so an output left unwritten is noticed, also for keys that are
        // refused.
        std::int32_t scanKey = 12345;
        EXPECT_EQ(Keys_UIA::translateKey(c.vk, c.scan, c.extended, c.modifiers, &scanKey), c.wantKey) << c.what;
        EXPECT_EQ(scanKey, c.wantScanKey) << c.what;
    }
    // The scan key output is optional and may be null.
    EXPECT_EQ(Keys_UIA::translateKey(0x41, 0x1E, false, 0, nullptr), 65u);
}

// One function serves both modifier bits and key codes. A missing name is an empty string and not
// null, which EXPECT_STREQ tells apart. Key 161 has no name here although its shortcut text is
// "F1".
TEST_F(Keys, Names)
{
    struct Case
    {
        std::uint32_t codeOrBit;
        const char* want;
    };
    const Case cases[] = {
        {kAlt, "Alt"}, {kCtrl, "Ctrl"}, {kShift, "Shift"}, {kKeypad, "Num"}, {2, ""},      {1, "Esc"},
        {9, "CapsLock"}, {14, "Shift"}, {18, "Ctrl"},    {128, "NumLock"}, {25, "PgDn"}, {132, "Right"},
        {65, ""},      {161, ""},     {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Keys_UIA::getKeyName(c.codeOrBit), c.want) << c.codeOrBit;
    // Clearing here and once more in TearDown() shows that a second clear does no harm.
    Keys_UIA::clearKeyNames();
    EXPECT_STREQ(Keys_UIA::getKeyName(kAlt), "");
}

TEST_F(Keys, ShortcutTexts)
{
    struct Case
    {
        std::uint32_t key;
        bool ok;
        const char* want; // after the tab
    };
    // The modifiers come out as Ctrl, Alt, Shift, whatever the numeric order of their bits. Keypad
    // keys are accepted by their own codes, such as 144 for "Num0", but not with the keypad bit
    // set. An unknown bit refuses the whole key, even when its code is valid.
    const Case cases[] = {
        {83 | kCtrl | kShift, true, "Ctrl+Shift+S"},
        {83 | kShift | kAlt | kCtrl, true, "Ctrl+Alt+Shift+S"},
        {161, true, "F1"},
        {172 | kAlt, true, "Alt+F12"},
        {48, true, "0"},
        {57, true, "9"},
        {144, true, "Num0"},
        {153, true, "Num9"},
        {154, true, "Num/"},
        {155, true, "Num*"},
        {156, true, "Num-"},
        {157, true, "Num+"},
        {2, true, "~"},
        {12, true, "\\"},
        {17, true, "/"},
        {11, true, "'"},
        {1, true, "Esc"},
        {5, true, "BkSp"},
        {13, true, "Enter"},
        {19, true, "Space"},
        {21 | kCtrl, true, "Ctrl+Del"},
        {25, true, "PgDn"},
        {131, true, "Left"},
        {149 | kKeypad, false, nullptr}, // keypad bit
        {128, false, nullptr},           // Num Lock
        {9, false, nullptr},             // Caps Lock
        {14, false, nullptr},
        {26, false, nullptr},
        {kCtrl, false, nullptr}, // code 0
        {65 | 0x10000, false, nullptr},
        {65 | 0x80000000u, false, nullptr},
        {0xFFFFFFFFu, false, nullptr},
    };
    for (const Case& c : cases) {
        char out[128];
        // The text is written at the pointer passed in, not behind an existing terminator: a
        // buffer full of x must come back starting with the tab. The zero in the last byte keeps
        // the comparison inside the buffer.
        std::memset(out, 'x', sizeof out);
        out[sizeof out - 1] = 0;
        EXPECT_EQ(Keys_UIA::appendShortcutText(out, c.key), c.ok) << std::hex << c.key;
        if (c.ok)
            EXPECT_EQ(std::string(out), std::string("\t") + c.want) << std::hex << c.key;
        else
            EXPECT_EQ(out[0], 'x') << "refused keys leave the text alone";
    }
    // Key 0 means no shortcut: it succeeds and leaves the text as it is, whereas a modifier with
    // code 0 is refused.
    char out[8] = "keep";
    EXPECT_TRUE(Keys_UIA::appendShortcutText(out, 0));
    EXPECT_STREQ(out, "keep");
}

} // namespace
