#pragma once

#include <cstdint>

// Geometry records shared by the window library and KGL. Coordinates are
// pixels; a rectangle's right and bottom edges are exclusive, so it is empty
// when left >= right or top >= bottom.

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct Size
{
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool isEmpty() const { return left >= right || top >= bottom; }
};
