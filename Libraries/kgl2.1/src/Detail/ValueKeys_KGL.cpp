/*
 * Maps a key code to a new value by adding or subtracting steps or jumping within the range, then
 * clamps the result before reporting success.
 */
#include "Detail/ValueKeys_KGL.h"

#include "Events/Keys_UIA.h"

namespace ValueKeys_KGL {

namespace {

constexpr std::uint32_t keypadFive = 149;
constexpr float pageSteps = 10.0f;

} // namespace

float clampToRange(float v, float minimum, float maximum)
{
    // The maximum is applied last, so it wins if the limits are reversed: 5 with minimum 10 and
    // maximum 0 gives 0.
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

bool valueForKey(std::uint32_t key, float value, float step, float minimum, float maximum, float& wanted)
{
    switch (key & Keys_UIA::codeMask) {
    case Keys_UIA::up:
        wanted = value + step;
        break;
    case Keys_UIA::down:
        wanted = value - step;
        break;
    case Keys_UIA::pageUp:
        wanted = value + pageSteps * step;
        break;
    case Keys_UIA::pageDown:
        wanted = value - pageSteps * step;
        break;
    case Keys_UIA::home:
        wanted = maximum;
        break;
    case Keys_UIA::end:
        wanted = minimum;
        break;
    case keypadFive:
        // A range of -12 to 12 gives 0; 0 to 1 keeps the value, since zero must lie strictly
        // inside.
        wanted = minimum < 0.0f && maximum > 0.0f ? 0.0f : value;
        break;
    default:
        return false;
    }
    wanted = clampToRange(wanted, minimum, maximum);
    return true;
}

} // namespace ValueKeys_KGL
