#pragma once

#include "Events/Geometry_UIA.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Small rectangle helpers of the controls. A rect read from a damaged form
// may hold any 32-bit values, so sums and sizes are taken in 64 bits and
// brought back into the 32-bit range instead of overflowing.
namespace RectTools_KGL {

inline std::int32_t saturate(std::int64_t v)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Coordinates and margins that a form can use lie within +-coordinateLimit:
// far beyond any screen, and small enough that a rect's edges, its margins
// and a picture's size add up without leaving the 32-bit range. What a
// record holds beyond it is brought back to it as it is read.
constexpr std::int32_t coordinateLimit = 1 << 28;

inline std::int32_t sane(std::int32_t v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

inline Rect sane(const Rect& r)
{
    return {sane(r.left), sane(r.top), sane(r.right), sane(r.bottom)};
}

inline std::int32_t width(const Rect& r)
{
    return saturate(static_cast<std::int64_t>(r.right) - r.left);
}

inline std::int32_t height(const Rect& r)
{
    return saturate(static_cast<std::int64_t>(r.bottom) - r.top);
}

// The size of the span from low to high; 0 when it holds nothing.
inline std::int32_t extent(std::int32_t low, std::int32_t high)
{
    return high <= low ? 0 : saturate(static_cast<std::int64_t>(high) - low);
}

// The sizes of a rect that holds pixels; both 0 for an empty one.
inline std::int32_t areaWidth(const Rect& r)
{
    return r.isEmpty() ? 0 : width(r);
}

inline std::int32_t areaHeight(const Rect& r)
{
    return r.isEmpty() ? 0 : height(r);
}

// Right and bottom edges are exclusive; an empty rect holds no point.
inline bool contains(const Rect& r, std::int32_t x, std::int32_t y)
{
    return !r.isEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

inline bool intersects(const Rect& a, const Rect& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

// {left, top, left + w, top + h}, saturated.
inline Rect fromSize(std::int64_t left, std::int64_t top, std::int64_t w, std::int64_t h)
{
    return {saturate(left), saturate(top), saturate(left + w), saturate(top + h)};
}

inline Rect inset(const Rect& r, std::int64_t d)
{
    return {saturate(r.left + d), saturate(r.top + d), saturate(r.right - d), saturate(r.bottom - d)};
}

// The common part; {0, 0, 0, 0} when they do not meet.
inline Rect intersect(const Rect& a, const Rect& b)
{
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? Rect{} : r;
}

inline bool equal(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace RectTools_KGL
