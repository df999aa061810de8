#pragma once

#include "GDI/GDIObject_UIA.h"

#include <cstdint>

// A solid brush as a record.
class Brush_UIA : public GDIObject_UIA
{
public:
    Brush_UIA() = default;

    // False when the brush already exists.
    bool create(std::uint32_t colour);
    // Every context that selected it lets go first.
    void deleteObject();
    bool exists() const { return created; }
    std::uint32_t getColour() const { return colour; }

private:
    std::uint32_t colour = 0;
    bool created = false;
};
