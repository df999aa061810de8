/*
 * Measures the level of a stretch of samples in double precision; the end is clamped to the
 * vector, so its default means everything from the start index on.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport {

// Root mean square of x[from..to).
inline double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1))
{
    to = std::min(to, x.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    // An empty or reversed range gives 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

} // namespace testsupport
