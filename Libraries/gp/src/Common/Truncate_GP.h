#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero that is defined for every input: NaN gives 0 and
// values beyond the 32-bit range its nearest end (as the x86 conversion gives
// for minus infinity, the level of silence). C++ leaves the plain conversion
// undefined for those, and a damaged preset or an unclamped modulated value
// can produce them.
inline int32_t truncToInt32_GP(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
