#pragma once

#include "GDI/GDIObject_UIA.h"

#include <cstdint>

struct PenDescription_UIA
{
    std::uint32_t colour = 0xFF000000; // 0xAARRGGBB
    std::int32_t width = 1;
    std::uint32_t kind = 0; // 0 copy, 1 invert, 2 xor
};

// A solid pen as a record, with the raster operation that goes with its
// kind: 1 inverts, 2 xors, every other kind copies.
class Pen_UIA : public GDIObject_UIA
{
public:
    Pen_UIA() = default;

    // False when the pen already exists.
    bool create(const PenDescription_UIA& description);
    // Every context that selected it lets go first.
    void deleteObject();
    bool exists() const { return created; }
    const PenDescription_UIA& getDescription() const { return description; }
    std::uint32_t getRop2() const;

private:
    PenDescription_UIA description;
    bool created = false;
};
