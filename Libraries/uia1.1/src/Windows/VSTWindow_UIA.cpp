/*
 * Connects a window to the host it lives in: create builds the X11 implementation, and the host's
 * key events are passed on to it. convertHostKey turns a host key into the library's key code with
 * modifier bits, and hostKeyCharacter turns it into a character; neither uses the state of the
 * window. The key handlers answer 1 or 0 as the implementation took the key or not, and -1 when
 * there is none to ask.
 */
#include "Windows/VSTWindow_UIA.h"

#include "AEffect.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "X11/Windows/VSTWindowImpl_UIA.h"

#include <cctype>

namespace {

// The host's virtual keys and the library's codes for them (0: none).
struct HostKeyRow
{
    unsigned char virtualKey;
    std::uint32_t code;
};
constexpr HostKeyRow hostKeys[] = {
    {1, Keys_UIA::backspace}, // VKEY_BACK
    {2, Keys_UIA::tab},
    {4, Keys_UIA::enter},     // VKEY_RETURN
    {6, Keys_UIA::escape},
    {7, Keys_UIA::space},
    {8, Keys_UIA::pageDown},  // VKEY_NEXT
    {9, Keys_UIA::end},
    {10, Keys_UIA::home},
    {11, Keys_UIA::left},
    {12, Keys_UIA::up},
    {13, Keys_UIA::right},
    {14, Keys_UIA::down},
    {15, Keys_UIA::pageUp},
    {16, Keys_UIA::pageDown}, // VKEY_PAGEDOWN
    {19, Keys_UIA::enter},    // VKEY_ENTER
    {21, Keys_UIA::insert},
    {22, Keys_UIA::del},
    {34, Keys_UIA::keypadMultiply},
    {35, Keys_UIA::keypadAdd},
    {36, 159}, // VKEY_SEPARATOR
    {37, Keys_UIA::keypadSubtract},
    {38, 158}, // VKEY_DECIMAL
    {39, Keys_UIA::keypadDivide},
};

// This value and the next also stand in hostKeys, as space and enter, and must agree with those
// rows.
constexpr unsigned char vkeySpace = 7;
constexpr unsigned char vkeyReturn = 4;
// Keypad digits (24 to 33) and function keys (40 to 51) are unbroken ranges, so their codes are
// computed and hostKeys has no rows for them. A virt of 27 gives keypad0 + 3.
constexpr unsigned char vkeyNumpad0 = 24;
constexpr unsigned char vkeyF1 = 40;

// The host's modifier bits.
constexpr unsigned char modifierShift = 1;
constexpr unsigned char modifierAlternate = 2;
constexpr unsigned char modifierControl = 8;

} // namespace

VSTWindow_UIA::~VSTWindow_UIA()
{
    destroy();
}

bool VSTWindow_UIA::create(const VSTWindowParams& p)
{
    if (getImplementation())
        destroy();
    if (getImplementation())
        return false; // still ending inside one of its own events
    auto* impl = new VSTWindowImpl_UIA(this, p);
    if (impl->createWindow(p))
        return true;
    // After a failed createWindow that already let go of impl, the pointer must not be touched
    // again.
    if (getImplementation() == impl)
        delete impl;
    return false;
}

bool VSTWindow_UIA::convertHostKey(const VstKeyCode& key, std::uint32_t* out)
{
    std::uint32_t code = 0;
    if (key.virt == 0)
    {
        // Letters take the code of their capital: 'a' (97) and 'A' (65) both give 65, and shift
        // shows only in the modifier bits.
        if (key.character > 0 && key.character < 256)
            code = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(key.character)));
    }
    else if (key.virt >= vkeyNumpad0 && key.virt < vkeyNumpad0 + 10)
        code = Keys_UIA::keypad0 + (key.virt - vkeyNumpad0);
    else if (key.virt >= vkeyF1 && key.virt < vkeyF1 + 12)
        code = Keys_UIA::f1 + (key.virt - vkeyF1);
    else
        for (const HostKeyRow& row : hostKeys)
            if (row.virtualKey == key.virt)
                code = row.code;
    // Tested before the modifiers are added; a held shift would otherwise turn an unknown key into
    // a nonzero code.
    if (code == 0)
        return false;
    if (key.modifier & modifierShift)
        code |= Modifier_UIA::shift;
    if (key.modifier & modifierAlternate)
        code |= Modifier_UIA::alt;
    if (key.modifier & modifierControl)
        code |= Modifier_UIA::ctrl;
    if (out)
        *out = code;
    return true;
}

std::uint8_t VSTWindow_UIA::hostKeyCharacter(const VstKeyCode& key)
{
    if (key.virt == vkeySpace)
        return 32;
    if (key.virt == vkeyReturn)
        return 13;
    // Other virtual keys have no character here, keypad digits included, although convertHostKey
    // has codes for them.
    if (key.virt != 0 || key.character <= 0 || key.character > 255)
        return 0;
    const auto c = static_cast<unsigned char>(key.character);
    // Shift changes letters only, so a shifted '1' stays '1' unless the host itself sends another
    // character.
    return (key.modifier & modifierShift) ? static_cast<std::uint8_t>(std::toupper(c)) : c;
}

std::int32_t VSTWindow_UIA::onHostKeyDown(VstKeyCode& key)
{
    // The cast gives null for a missing implementation and for one of another class, so -1 covers
    // both.
    auto* impl = dynamic_cast<VSTWindowImpl_UIA*>(getImplementation());
    if (!impl)
        return -1;
    return impl->hostKeyDown(key) ? 1 : 0;
}

std::int32_t VSTWindow_UIA::onHostKeyUp(VstKeyCode& key)
{
    auto* impl = dynamic_cast<VSTWindowImpl_UIA*>(getImplementation());
    if (!impl)
        return -1;
    return impl->hostKeyUp(key) ? 1 : 0;
}

// The distance is ignored and the wheel is reported as not handled.
bool VSTWindow_UIA::onHostWheel(float)
{
    return false;
}
