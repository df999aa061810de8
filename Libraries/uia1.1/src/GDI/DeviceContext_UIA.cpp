/*
 * Ties a drawing surface to a drawing state and a paint rectangle. attach comes first, then
 * setPaint; drawPicture hands the surface only the part that paintArea leaves. detach, also run by
 * the destructor while a surface is held, ends it.
 */
#include "GDI/DeviceContext_UIA.h"

#include "GDI/GDIState_UIA.h"
#include "GDI/Picture_UIA.h"
#include "X11/GDI/DrawingTarget_UIA_X11.h"

#include <algorithm>

DeviceContext_UIA::DeviceContext_UIA()
    : state(std::make_unique<GDIState_UIA>())
{
}

DeviceContext_UIA::~DeviceContext_UIA()
{
    if (hdc)
        detach();
}

void DeviceContext_UIA::attach(HDC target)
{
    hdc = target;
    state->reset();
}

HDC DeviceContext_UIA::detach()
{
    state->restore();
    HDC was = hdc;
    hdc = nullptr;
    paint = nullptr;
    return was;
}

bool DeviceContext_UIA::paintArea(const Picture_UIA& picture, const Rect& paintRect, Rect* area)
{
    // Sizes are unsigned; the cap keeps the cast from going negative.
    const auto width = static_cast<std::int32_t>(std::min<std::uint32_t>(picture.getWidth(), 0x7FFFFFFF));
    const auto height = static_cast<std::int32_t>(std::min<std::uint32_t>(picture.getHeight(), 0x7FFFFFFF));
    Rect r = paintRect;
    // One zero edge replaces both: {5, 5, 0, 40} on a 100 x 80 picture becomes {5, 5, 100, 80}.
    if (r.right == 0 || r.bottom == 0)
    {
        r.right = width;
        r.bottom = height;
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    if (area)
        *area = r;
    return !r.isEmpty();
}

void DeviceContext_UIA::drawPicture(const Picture_UIA& picture)
{
    if (!paint || !hdc || !picture.getPixels())
        return;
    Rect area;
    if (paintArea(picture, paint->rcPaint, &area))
        hdc->putPicture(picture, area);
}
