/*
 * Places a content rect and up to two scroll bars inside a control, and turns drags, track presses
 * and the wheel into scroll offsets. layout asks the derived class for its content size, decides
 * which bars are needed, then clamps the offsets and places the thumbs from them. Input goes
 * through handleMessage, which brings a pending layout up to date first and moves the content
 * through scrollTo. A thumb drag and a track repeat both take the capture at the press and end
 * with the release or a changed message.
 */
#include "Controls/ScrollablePaneControl_KGL.h"

#include "Common/Truncate_GP.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"

#include <algorithm>

using namespace RectTools_KGL;

namespace {

// A thumb is easy to hit even when it is drawn short.
constexpr std::int32_t minimumThumbHit = 16;
constexpr std::int32_t minimumThumb = 4;

// Start and length of a thumb on an inner track of innerLength pixels, for
// content of total pixels of which visible are shown, scrolled by offset.
void thumbSpan(std::int32_t innerLength, std::int32_t visible, std::int32_t total, std::int32_t offset,
               std::int32_t& start, std::int32_t& length)
{
    // Content of 400 pixels with 100 visible on a track of 96 gives a thumb of 24. At offset -150,
    // half of the possible 300, it starts at 36, half of the 72 pixels left to travel.
    std::int64_t l = total == 0 ? innerLength : static_cast<std::int64_t>(innerLength) * visible / total;
    l = std::max<std::int64_t>(l, minimumThumb);
    // This cap comes last and wins over the minimum: 6 visible pixels leave a length of 2, and 3
    // leave -1, which placeBars takes as no thumb.
    l = std::min<std::int64_t>(l, static_cast<std::int64_t>(visible) - minimumThumb);
    length = saturate(l);
    if (total == visible) {
        start = 0;
        return;
    }
    const double fraction = -static_cast<double>(offset) / (static_cast<double>(total) - visible);
    start = truncToInt32_GP(fraction * (static_cast<double>(innerLength) - length));
}

} // namespace

ScrollablePaneControl_KGL::ScrollablePaneControl_KGL() = default;

ScrollablePaneControl_KGL::~ScrollablePaneControl_KGL() = default;

std::int32_t ScrollablePaneControl_KGL::getLineHeight()
{
    return 1;
}

void ScrollablePaneControl_KGL::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    layout();
}

void ScrollablePaneControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    layout();
}

void ScrollablePaneControl_KGL::requestLayout()
{
    // Many requests before the next use cost one layout, since layout clears the flag.
    layoutPending = 1;
    invalidate(0);
}

void ScrollablePaneControl_KGL::ensureLayout()
{
    if (layoutPending)
        layout();
}

void ScrollablePaneControl_KGL::layout()
{
    // Cleared before getContentSize runs, so a call of ensureLayout from there returns at once
    // instead of coming back into layout.
    layoutPending = 0;
    contentRect = inset(getRect(), gap);
    const std::int64_t barSpace = static_cast<std::int64_t>(gap) + barWidth;

    std::int32_t w = 0;
    std::int32_t h = 0;
    getContentSize(w, h);
    contentWidth = w;
    contentHeight = h;

    const std::int64_t visibleHeight = height(contentRect);
    std::int64_t visibleWidth = width(contentRect);
    // Take a visible area of 100 by 100 and a bar space of 15. Content of 90 by 120 needs the
    // vertical bar, which leaves a width of 85, so it needs the horizontal one too. Content of 120
    // by 90 gets the horizontal bar first and the vertical one by the later test, as 90 exceeds
    // 85. No third pass is needed, because losing width cannot make the horizontal bar
    // unnecessary.
    bool vertical = h > visibleHeight;
    if (vertical)
        visibleWidth -= barSpace;
    const bool horizontal = w > visibleWidth;
    // The horizontal bar takes height from the content, which may now need
    // the vertical bar too.
    if (horizontal && !vertical)
        vertical = h > visibleHeight - barSpace;
    if (horizontal)
        contentRect.bottom = saturate(contentRect.bottom - barSpace);
    if (vertical)
        contentRect.right = saturate(contentRect.right - barSpace);
    horizontalBarShown = horizontal ? 1 : 0;
    verticalBarShown = vertical ? 1 : 0;

    clampOffsets();
    placeBars();
}

void ScrollablePaneControl_KGL::clampOffsets()
{
    // The lowest offset shows the end of the content at the end of the
    // visible area; content that fits stays at 0.
    const std::int64_t lowestY = -(static_cast<std::int64_t>(contentHeight) - height(contentRect));
    const std::int64_t lowestX = -(static_cast<std::int64_t>(contentWidth) - width(contentRect));
    std::int64_t y = scrollY;
    std::int64_t x = scrollX;
    // The order of the two limits matters. Content of 50 in an area of 100 gives a lowest offset
    // of +50; y is raised to it and then brought down to 0. For content of 400 the limits are -300
    // and 0.
    if (y < lowestY)
        y = lowestY;
    if (y > 0)
        y = 0;
    if (x < lowestX)
        x = lowestX;
    if (x > 0)
        x = 0;
    scrollY = saturate(y);
    scrollX = saturate(x);
}

void ScrollablePaneControl_KGL::placeBars()
{
    verticalTrack = verticalThumb = horizontalTrack = horizontalThumb = Rect{};
    if (verticalBarShown) {
        const std::int64_t left = static_cast<std::int64_t>(contentRect.right) + gap;
        verticalTrack = {saturate(left), contentRect.top, saturate(left + barWidth), contentRect.bottom};
        // Two pixels in: one for the outline drawn by drawBar and one left free around the thumb.
        const Rect inner = inset(verticalTrack, 2);
        std::int32_t start = 0;
        std::int32_t length = 0;
        thumbSpan(height(inner), height(contentRect), contentHeight, scrollY, start, length);
        if (length > 0)
            verticalThumb = fromSize(inner.left, static_cast<std::int64_t>(inner.top) + start, width(inner), length);
    }
    if (horizontalBarShown) {
        const std::int64_t top = static_cast<std::int64_t>(contentRect.bottom) + gap;
        horizontalTrack = {contentRect.left, saturate(top), contentRect.right, saturate(top + barWidth)};
        const Rect inner = inset(horizontalTrack, 2);
        std::int32_t start = 0;
        std::int32_t length = 0;
        thumbSpan(width(inner), width(contentRect), contentWidth, scrollX, start, length);
        if (length > 0)
            horizontalThumb = fromSize(static_cast<std::int64_t>(inner.left) + start, inner.top, length, height(inner));
    }
}

bool ScrollablePaneControl_KGL::scrollTo(std::int32_t x, std::int32_t y)
{
    // Clamping needs the present content size, so a pending layout is made before the offsets are
    // touched.
    ensureLayout();
    const std::int32_t oldX = scrollX;
    const std::int32_t oldY = scrollY;
    scrollX = x;
    scrollY = y;
    clampOffsets();
    placeBars();
    // Compared after clamping: a request beyond the end already shown answers false and causes no
    // redraw here.
    if (scrollX == oldX && scrollY == oldY)
        return false;
    invalidate(0);
    return true;
}

bool ScrollablePaneControl_KGL::stopBarTracking()
{
    bool ended = false;
    if (draggingH || draggingV) {
        draggingH = draggingV = 0;
        ended = true;
    }
    if (autoScrolling) {
        autoScrolling = 0;
        stopTimer(autoRepeatTimer);
        ended = true;
    }
    return ended;
}

bool ScrollablePaneControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    ensureLayout();
    const bool baseAnswer = Control_KGL::handleMessage(message, data);
    const auto* event = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!event)
            break;
        if (event->button == MouseButton_UIA::left && event->action == MouseAction_UIA::press) {
            if (handlePress(*event))
                return true;
        } else if (event->action == MouseAction_UIA::release) {
            // stopBarTracking leaves the capture alone, so it is given back here, and only when a
            // drag or repeat was running; otherwise this branch does not disturb a capture held by
            // a derived control.
            if (stopBarTracking()) {
                releaseCapture();
                invalidate(0);
                return true;
            }
        }
        break;
    case EventNumber_UIA::mouseMove:
        if (!event)
            break;
        if (draggingH || draggingV)
            return handleDragMove(*event);
        if (contains(verticalTrack, event->x, event->y) || contains(horizontalTrack, event->x, event->y))
            return true;
        break;
    case EventNumber_UIA::mouseWheel: {
        if (!event)
            break;
        const std::int64_t step = (event->modifiers & Modifier_UIA::ctrl) ? width(contentRect) : getLineHeight();
        // Multiplied before dividing, so part of a notch still counts: delta 60 at a line height
        // of 16 gives 8 pixels. A positive delta moves towards the start of the content, but
        // towards its right end with Shift.
        const std::int32_t amount = saturate(static_cast<std::int64_t>(event->delta) * step / 120);
        if (event->modifiers & Modifier_UIA::shift)
            scrollTo(saturate(static_cast<std::int64_t>(scrollX) - amount), scrollY);
        else
            scrollTo(scrollX, saturate(static_cast<std::int64_t>(scrollY) + amount));
        invalidate(0);
        return true;
    }
    case EventNumber_UIA::timer:
        if (autoScrolling) {
            if (autoCountdown > 0)
                --autoCountdown;
            // The countdown starts at 5, so a step is due on every fifth timer message while the
            // repeat runs.
            if (autoCountdown == 0) {
                repeatStep();
                autoCountdown = autoRepeatCountdown;
            }
        }
        // Derived controls run their own timers on the same message.
        return false;
    case ControlMessage_KGL::changed:
        // The form took the capture away: a drag or repeat in progress ends.
        stopBarTracking();
        break;
    default:
        break;
    }
    return baseAnswer;
}

bool ScrollablePaneControl_KGL::handlePress(const MouseEvent& event)
{
    const bool shift = (event.modifiers & Modifier_UIA::shift) != 0;
    // The pointer and the offsets are kept as they were at the press, and handleDragMove works
    // from these, so rounding does not add up over a long drag.
    const auto startDrag = [&](bool vertical) {
        (vertical ? draggingV : draggingH) = 1;
        dragStartX = event.x;
        dragStartY = event.y;
        dragStartScrollX = scrollX;
        dragStartScrollY = scrollY;
        dragFine = shift ? 1 : 0;
        setCapture();
        return true;
    };
    const auto startPaging = [&](bool vertical, bool towardsStart) {
        const std::int64_t visible = vertical ? height(contentRect) : width(contentRect);
        // 85 % in integers: a double 0.85 lies just below it.
        const std::int32_t step = saturate(visible * 85 / 100);
        // Towards the start means a larger offset, hence the plus sign: 200 visible pixels give a
        // step of +170 or -170. The other axis gets 0, which is how repeatStep knows which bar is
        // paging.
        autoStepX = vertical ? 0 : (towardsStart ? step : -step);
        autoStepY = vertical ? (towardsStart ? step : -step) : 0;
        autoPointerX = event.x;
        autoPointerY = event.y;
        autoTowardsStart = towardsStart ? 1 : 0;
        scrollTo(saturate(static_cast<std::int64_t>(scrollX) + autoStepX),
                 saturate(static_cast<std::int64_t>(scrollY) + autoStepY));
        setCapture();
        if (!autoScrolling)
            startTimer(autoRepeatTimer, autoRepeatPeriod);
        autoScrolling = 1;
        autoCountdown = autoRepeatCountdown;
        invalidate(0);
        return true;
    };

    if (verticalBarShown) {
        const std::int64_t middle = (static_cast<std::int64_t>(verticalThumb.top) + verticalThumb.bottom) / 2;
        const std::int64_t length = std::max<std::int64_t>(height(verticalThumb), minimumThumbHit);
        // A thumb of 4 pixels from 50 to 54 answers from 44 to 60, over the whole width of the
        // track. It is tested before the track, which would otherwise claim the press as paging.
        const Rect hit{verticalTrack.left, saturate(middle - length / 2), verticalTrack.right,
                       saturate(middle - length / 2 + length)};
        if (!verticalThumb.isEmpty() && contains(hit, event.x, event.y))
            return startDrag(true);
        if (contains(verticalTrack, event.x, event.y))
            return startPaging(true, event.y < verticalThumb.top);
    }
    if (horizontalBarShown) {
        const std::int64_t middle = (static_cast<std::int64_t>(horizontalThumb.left) + horizontalThumb.right) / 2;
        const std::int64_t length = std::max<std::int64_t>(width(horizontalThumb), minimumThumbHit);
        const Rect hit{saturate(middle - length / 2), horizontalTrack.top, saturate(middle - length / 2 + length),
                       horizontalTrack.bottom};
        if (!horizontalThumb.isEmpty() && contains(hit, event.x, event.y))
            return startDrag(false);
        if (contains(horizontalTrack, event.x, event.y))
            return startPaging(false, event.x < horizontalThumb.left);
    }
    return false;
}

bool ScrollablePaneControl_KGL::handleDragMove(const MouseEvent& event)
{
    const bool shift = (event.modifiers & Modifier_UIA::shift) != 0;
    // Pressing or letting go of Shift starts the drag afresh from here, so
    // the content does not jump to where the other speed would put it.
    if (shift != (dragFine != 0)) {
        dragStartX = event.x;
        dragStartY = event.y;
        dragStartScrollX = scrollX;
        dragStartScrollY = scrollY;
        dragFine = shift ? 1 : 0;
    }
    std::int32_t x = scrollX;
    std::int32_t y = scrollY;
    if (draggingV && contentHeight > 0) {
        // With a quarter of the content visible, moving the pointer down 10 pixels lowers scrollY
        // by 40, or by 4 with Shift.
        const double ratio = static_cast<double>(height(contentRect)) / contentHeight;
        const double speed = shift ? fineFactorV : 1.0;
        if (ratio > 0)
            y = truncToInt32_GP(dragStartScrollY + (static_cast<double>(dragStartY) - event.y) / ratio * speed);
    }
    if (draggingH && contentWidth > 0) {
        const double ratio = static_cast<double>(width(contentRect)) / contentWidth;
        const double speed = shift ? fineFactorH : 1.0;
        if (ratio > 0)
            x = truncToInt32_GP(dragStartScrollX + (static_cast<double>(dragStartX) - event.x) / ratio * speed);
    }
    // scrollTo clamps without moving the drag's start, so a pointer pulled far past the end has to
    // come back before the content moves again.
    scrollTo(x, y);
    invalidate(0);
    return true;
}

void ScrollablePaneControl_KGL::repeatStep()
{
    // The repeat stops once the thumb has reached the pointer.
    bool go = false;
    // The pointer is the one of the press, while the thumb moves with each step. bottom and right
    // lie just outside the thumb, hence >= there and < at the other end.
    if (autoStepY != 0)
        go = autoTowardsStart ? autoPointerY < verticalThumb.top : autoPointerY >= verticalThumb.bottom;
    else if (autoStepX != 0)
        go = autoTowardsStart ? autoPointerX < horizontalThumb.left : autoPointerX >= horizontalThumb.right;
    if (!go)
        return;
    scrollTo(saturate(static_cast<std::int64_t>(scrollX) + autoStepX),
             saturate(static_cast<std::int64_t>(scrollY) + autoStepY));
    invalidate(0);
}

void ScrollablePaneControl_KGL::draw(Picture_UIA* picture)
{
    // A layout on each drawing also picks up a content size that changed without a request.
    layout();
    if (!picture)
        return;
    if (verticalBarShown)
        drawBar(*picture, verticalTrack, verticalThumb);
    if (horizontalBarShown)
        drawBar(*picture, horizontalTrack, horizontalThumb);
}

void ScrollablePaneControl_KGL::drawBar(Picture_UIA& picture, const Rect& track, const Rect& thumb) const
{
    const std::int32_t w = width(track);
    const std::int32_t h = height(track);
    if (w <= 0 || h <= 0)
        return;
    // One-pixel outline whose four corner pixels are left out.
    picture.drawHorizontalLine(track.left + 1, track.top, w - 2, barColour);
    picture.drawHorizontalLine(track.left + 1, track.bottom - 1, w - 2, barColour);
    picture.drawVerticalLine(track.left, track.top + 1, h - 2, barColour);
    picture.drawVerticalLine(track.right - 1, track.top + 1, h - 2, barColour);
    if (!thumb.isEmpty())
        picture.fillRect(thumb.left, thumb.top, width(thumb), height(thumb), barColour);
}
