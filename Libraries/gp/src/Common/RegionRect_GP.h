#pragma once

#include <cstdint>

// An axis-aligned integer rectangle; right and bottom are exclusive. It is
// empty when left >= right or top >= bottom.
struct RegionRect_GP
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool isEmpty() const { return left >= right || top >= bottom; }
    bool operator==(const RegionRect_GP&) const = default;
};
