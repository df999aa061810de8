/*
 * Draws column values as a curve: the background first, then the trace, then the translucent bars
 * on top. Each column takes one pixel of width, and columns beyond the control's width are not
 * drawn. Values count rows upwards from the bottom row.
 */
#include "controls/QDScope.h"

#include <algorithm>

#include "Framework/PanelItem_KGL.h"
#include "GDI/Picture_UIA.h"

QDScope::QDScope() = default;

QDScope::~QDScope() = default;

void QDScope::attachOwner(ControlOwner_KGL* form)
{
    ScopeControl_KGL::attachOwner(form);
    setBackgroundMode(PanelItem_KGL::modePicture);
}

void QDScope::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    getBackground().draw(*picture, r, 0, r);
    if (!getColumns() || r.isEmpty())
        return;
    drawTrace(*picture);
    drawBars(*picture);
}

void QDScope::drawTrace(Picture_UIA& target)
{
    const Rect& r = getRect();
    const std::int32_t* values = getColumns();
    const std::int32_t count = std::min(getColumnCount(), r.right - r.left);
    const std::int32_t b = r.bottom - 1;
    const auto rowOf = [&](std::int32_t v) {
        // The subtraction runs in 64 bits so that an extreme value cannot overflow before it is
        // clamped to the control's rows.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(b) - v, r.top, b));
    };
    for (std::int32_t i = 1; i < count; ++i) {
        const std::int32_t before = values[i - 1];
        const std::int32_t now = values[i];
        if (before == gap || now == gap)
            continue;
        const std::int32_t y = rowOf(now);
        // A segment ending on the bottom row would draw a floor under
        // silent columns.
        if (y == b)
            continue;
        target.drawLine(r.left + i - 1, rowOf(before), r.left + i, y, getTraceColour());
    }
}

void QDScope::drawBars(Picture_UIA& target)
{
    const Rect& r = getRect();
    const std::int32_t* values = getColumns();
    const std::int32_t count = std::min(getColumnCount(), r.right - r.left);
    const std::int32_t b = r.bottom - 1;
    const std::int32_t middle = r.top + (r.bottom - r.top) / 2;
    for (std::int32_t i = 0; i < count; ++i) {
        // Gaps (and other negative values) have no bar.
        if (values[i] < 0)
            continue;
        // Limited to height - 1, so the top of a bar never lies above the control's first row.
        const std::int32_t v = std::min(values[i], (r.bottom - r.top) - 1);
        const std::int32_t x = r.left + i;
        if (isFilled()) {
            if (v > 0)
                target.drawVerticalLine(x, b - v, v, barColour);
            continue;
        }
        // With top 0 and height 41 the bottom row is 40 and the middle row 20: value 30 draws 10
        // pixels down from row 10, value 5 draws 15 pixels down from row 20. A value on the middle
        // row draws nothing.
        const std::int32_t y = b - v;
        if (y < middle)
            target.drawVerticalLine(x, y, middle - y, barColour);
        else if (y - middle > 0)
            target.drawVerticalLine(x, middle, y - middle, barColour);
    }
}
