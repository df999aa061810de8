/*
 * Holds one value per pixel column and paints the values over a background panel item, as a
 * connected trace or as bars. Attachment builds the column array with flat values, a later change
 * of width rebuilds it, and draw reads it back against the current rect. The setters and read
 * change the look and ask for a redraw. Both drawing paths rely on draw having ruled out a missing
 * array and an empty rect.
 */
#include "Controls/ScopeControl_KGL.h"

#include "Allocators/TryNew_GP.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

namespace {

const char* registeredName()
{
    return "Scope";
}

Control_KGL* create()
{
    return new ScopeControl_KGL;
}

} // namespace

void ScopeControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
    ControlRegistry::add("scope.dll", create);
}

ScopeControl_KGL::ScopeControl_KGL() = default;

ScopeControl_KGL::~ScopeControl_KGL() = default;

void ScopeControl_KGL::resizeColumns(bool keep)
{
    const std::int32_t count = getWidth();
    const std::int32_t middle = getHeight() / 2;
    // A rect from a damaged form may be huge: without the memory the scope
    // has no columns and draws its background only.
    std::unique_ptr<std::int32_t[]> fresh(count > 0 ? tryNewArray_GP<std::int32_t>(static_cast<std::size_t>(count))
                                                    : nullptr);
    // Growing from 100 to 150 columns keeps 100 values and gives the other 50 half the height;
    // shrinking to 60 keeps the first 60. This needs the old columnCount, so it is worked out
    // before the members change.
    const std::int32_t kept = keep && columns ? std::min(count, columnCount) : 0;
    if (fresh) {
        std::copy(columns.get(), columns.get() + kept, fresh.get());
        std::fill(fresh.get() + kept, fresh.get() + count, middle);
    }
    columns = std::move(fresh);
    // The count follows the pointer: after a failed allocation both say there are no columns, so
    // setColumn ignores its index and draw stops after the background.
    columnCount = columns ? count : 0;
}

void ScopeControl_KGL::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    // The derived displays write one value per column of the rect as it is
    // now; the array must never be shorter.
    if (columns && getWidth() != columnCount)
        resizeColumns(true);
}

void ScopeControl_KGL::setColumn(std::int32_t index, std::int32_t value)
{
    if (index >= 0 && index < columnCount)
        columns[static_cast<std::size_t>(index)] = value;
}

void ScopeControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    attachPanelItem(background);
    // Values from an earlier attachment are dropped here; the trace starts as a flat line at half
    // the height.
    resizeColumns(false);
}

void ScopeControl_KGL::detachOwner()
{
    detachPanelItem(background);
    Control_KGL::detachOwner();
}

void ScopeControl_KGL::setBackgroundPicture(std::uint32_t id)
{
    ControlOwner_KGL* form = getOwner();
    if (background.setPictureId(id, form ? form->getPictureManager() : nullptr, true))
        invalidate(0);
}

void ScopeControl_KGL::setBackgroundMode(std::uint32_t mode)
{
    if (background.setMode(mode))
        invalidate(0);
}

void ScopeControl_KGL::setTraceColour(std::uint32_t argb)
{
    if (argb == traceColour)
        return;
    traceColour = argb;
    invalidate(0);
}

void ScopeControl_KGL::setFilled(bool on)
{
    if ((filled != 0) == on)
        return;
    filled = on ? 1 : 0;
    invalidate(0);
}

void ScopeControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    background.draw(*picture, r, 0, r);
    if (!columns || r.isEmpty())
        return;
    if (filled)
        drawBars(*picture);
    else
        drawTrace(*picture);
}

void ScopeControl_KGL::drawBars(Picture_UIA& picture) const
{
    const Rect& r = getRect();
    const std::int32_t height = getHeight();
    const std::int32_t baseline = r.bottom - 1;
    const std::int32_t count = std::min(columnCount, getWidth());
    for (std::int32_t i = 0; i < count; ++i) {
        // The bottom row stays free: a full-height value is one pixel short.
        const std::int32_t v = std::min(columns[static_cast<std::size_t>(i)], height - 1);
        // With baseline 99 a value of 40 starts at row 59 and covers rows 59 to 98. Zero and
        // negative values, the gap included, draw nothing.
        if (v > 0)
            picture.drawVerticalLine(r.left + i, baseline - v, v, traceColour);
    }
}

void ScopeControl_KGL::drawTrace(Picture_UIA& picture) const
{
    const Rect& r = getRect();
    const std::int32_t baseline = r.bottom - 1;
    const std::int32_t count = std::min(columnCount, getWidth());
    // Turns a value into a row, held inside the rect: with top 10 and baseline 109, 30 gives 79
    // and 500 gives 10. The subtraction is done in 64 bits because a column can hold any 32-bit
    // value.
    const auto place = [&](std::int32_t v) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(baseline) - v, r.top, baseline));
    };
    if (count <= 0)
        return;
    // y0 carries the row of the column before i. If column 0 is a gap this first row is never
    // drawn, since the loop sets it anew after a gap.
    std::int32_t y0 = place(columns[0]);
    for (std::int32_t i = 1; i < count; ++i) {
        const std::int32_t previous = columns[static_cast<std::size_t>(i - 1)];
        const std::int32_t current = columns[static_cast<std::size_t>(i)];
        const std::int32_t x = r.left + i;
        if (previous == gap) {
            // After a gap the trace starts again at this column.
            y0 = place(current);
        } else if (current == gap) {
            // The last point before a gap stands alone: one pixel, clipped.
            picture.drawLine(x - 1, y0, x - 1, y0, traceColour);
        } else {
            const std::int32_t y1 = place(current);
            picture.drawLine(x - 1, y0, x, y1, traceColour);
            y0 = y1;
        }
    }
}

bool ScopeControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version < 1 || version > streamVersion)
        return false;
    // The locals start from the present settings, so a version 1 record changes neither colour nor
    // fill, and a version 2 record leaves the fill alone. The members are set only after the last
    // stream check.
    std::uint32_t colour = traceColour;
    std::uint8_t bars = filled;
    PanelItem_KGL look;
    if (version >= 2)
        colour = stream.readUInt32();
    if (version == 3) {
        bars = stream.readUInt8() != 0 ? 1 : 0;
        if (!isStreamGood(stream) || !look.read(stream))
            return false;
    }
    if (!isStreamGood(stream))
        return false;
    traceColour = colour;
    filled = bars;
    // Versions 1 and 2 have no background: mode 0.
    ControlOwner_KGL* form = getOwner();
    background.setMode(look.getMode());
    background.setColour(look.getColour());
    background.setPictureId(look.getPictureId(), form ? form->getPictureManager() : nullptr, true);
    invalidate(0);
    return true;
}

bool ScopeControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    // read expects exactly this order for version 3; another field needs a new version number and
    // its own branch there.
    stream.writeUInt32(streamVersion);
    stream.writeUInt32(traceColour);
    stream.writeUInt8(filled);
    background.write(stream);
    return isStreamGood(stream);
}
