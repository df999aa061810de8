#pragma once

#include <algorithm>
#include <cmath>

// A parameter value that comes from outside (a host's automation, a stored
// chunk) on its way to a unit, whose values are 0..1. False for a value that
// is no finite number: the caller keeps what it has, as a broken automation
// curve or a damaged chunk must change nothing. Any other value is clamped
// to 0..1 in place (-0 becomes 0, so that it reads back as stored).
inline bool toUnitValue_GP(float& value)
{
    if (!std::isfinite(value))
        return false;
    value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return true;
}
