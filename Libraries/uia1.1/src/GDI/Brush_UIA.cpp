/*
 * Keeps one colour until deletion, which unlinks its holders first.
 */
#include "GDI/Brush_UIA.h"

bool Brush_UIA::create(std::uint32_t c)
{
    if (created)
        return false;
    colour = c;
    created = true;
    return true;
}

void Brush_UIA::deleteObject()
{
    releaseUsers();
    created = false;
}
