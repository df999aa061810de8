#pragma once

#include <cstdint>

// The table behind the instrument's 139 host parameters: for each automation
// index its short name (the host's parameter name), long name, help text and
// the owner of the value with the owner's own index. The operations on it
// are SibrantApp's (SibrantAppAutomation.cpp).
namespace SibrantAppAutomation {

enum class Owner : std::uint8_t
{
    none,
    mixer,
    liveInputA,
    liveInputB,
    filePlayer,
    synthesizer,
    source,       // one of the ten modulation sources (its position in the root's list)
    groupValue,   // a group value of the vocoder core
    compressor,   // the output compressor, both channels
    fxTypeA,      // the effect type of slot A
    fxTypeB,
    fxSwitchA,    // the effect switch of slot A
    fxSwitchB,
    fxParameterA, // a parameter of the effect installed in slot A
    fxParameterB
};

struct Row
{
    const char* shortName; // null: the installed effect's parameter name
    const char* longName;  // null: likewise
    const char* help;
    Owner owner;
    int source; // for Owner::source: 0..9
    int index;  // the owner's own parameter index
};

constexpr int rowCount = 139;
// The row of an automation index; indices are compared unsigned, so negative
// ones are out of range too. Out of range answers row 52, the hole.
const Row& rowOf(std::int32_t index);

} // namespace SibrantAppAutomation

// Copies at most size - 1 characters of source and always terminates
// (size is at least 1); answers the characters copied.
std::uint32_t copyBounded(char* destination, const char* source, std::uint32_t size);
