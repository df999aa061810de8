/*
 * Stores a pen's description and derives the raster operation that GDIState_UIA::selectPen copies.
 */
#include "GDI/Pen_UIA.h"

bool Pen_UIA::create(const PenDescription_UIA& d)
{
    if (created)
        return false;
    description = d;
    created = true;
    return true;
}

void Pen_UIA::deleteObject()
{
    // Holders unlink before the pen stops existing.
    releaseUsers();
    created = false;
}

std::uint32_t Pen_UIA::getRop2() const
{
    switch (description.kind)
    {
    case 1:
        return GDIState_UIA::ropNot;
    case 2:
        return GDIState_UIA::ropXorPen;
    default:
        return GDIState_UIA::ropCopyPen;
    }
}
