#pragma once

#include <cstdint>

// The keys with which the knobs and the numeric fields step their values,
// and the range they keep to. One table for both, so that a musician's keys
// do the same on either: Up and Down one step, Page Up and Page Down ten,
// Home the maximum, End the minimum, keypad 5 the centre of a range around
// zero.
namespace ValueKeys_KGL {

// v kept to minimum..maximum, without assuming minimum <= maximum.
float clampToRange(float v, float minimum, float maximum);

// The value a key asks for (kept to the range), from value and one step;
// false for a key that is not one of the value keys. Modifiers are ignored.
bool valueForKey(std::uint32_t key, float value, float step, float minimum, float maximum, float& wanted);

} // namespace ValueKeys_KGL
