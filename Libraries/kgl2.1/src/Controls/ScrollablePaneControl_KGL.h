#pragma once

#include "Control_KGL.h"

#include <cstdint>

class Picture_UIA;
struct MouseEvent;

// Base of the controls whose content can be larger than their rect (text
// edit, tree, list). It keeps the content rect inside the control, the two
// scroll offsets and a vertical and a horizontal scroll bar that appear when
// the content does not fit: thumbs can be dragged (ten times slower with
// Shift), a press on a track pages by 85 % of the visible extent and repeats
// while the button is held, and the wheel scrolls by the line height.
//
// Derived classes say how large their content is and how tall a line is, and
// draw their content shifted by the scroll offsets. Offsets are 0 or
// negative: scrollY = -20 shows the content from its 21st pixel row.
class ScrollablePaneControl_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t defaultBackgroundColour = 0xFFD0D0E0u;
    static constexpr std::uint32_t defaultBarColour = 0xFF516861u;
    // Form timer of the track auto-repeat. The derived controls use 0 and 1
    // for their own timers; a timer is removed by (control, cookie), so the
    // repeat keeps a cookie of its own and never removes theirs.
    static constexpr std::uint32_t autoRepeatTimer = 2;
    static constexpr std::uint32_t autoRepeatPeriod = 5;
    static constexpr std::uint32_t autoRepeatCountdown = 5;

    ScrollablePaneControl_KGL();
    ~ScrollablePaneControl_KGL() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The content rect follows the new rect at once, so hit tests made before
    // the next drawing see it.
    void setRect(const Rect& r) override;
    void attachOwner(ControlOwner_KGL* form) override;
    // Lays out and draws the scroll bars that are shown.
    void draw(Picture_UIA* picture) override;

    // The size of the whole content.
    virtual void getContentSize(std::int32_t& width, std::int32_t& height) = 0;
    // The wheel step; 1 here.
    virtual std::int32_t getLineHeight();

    // Places the content rect and the bars for the current content size and
    // clamps the offsets again. Derived classes call it when their content
    // changes.
    void layout();
    // Content that changes often (nodes added one by one) asks for a layout
    // instead; it is made before the next message, scroll or drawing.
    void requestLayout();
    void ensureLayout();
    // Moves the content to the offsets (x, y), clamped; invalidates when they
    // changed. Answers whether they changed.
    bool scrollTo(std::int32_t x, std::int32_t y);
    // Ends a thumb drag and a track auto-repeat without touching the capture
    // (it is already gone when the form says so). Answers whether anything
    // ended.
    bool stopBarTracking();

    const Rect& getContentRect() const { return contentRect; }
    std::int32_t getScrollX() const { return scrollX; }
    std::int32_t getScrollY() const { return scrollY; }
    bool isHorizontalBarShown() const { return horizontalBarShown != 0; }
    bool isVerticalBarShown() const { return verticalBarShown != 0; }
    const Rect& getVerticalTrack() const { return verticalTrack; }
    const Rect& getVerticalThumb() const { return verticalThumb; }
    const Rect& getHorizontalTrack() const { return horizontalTrack; }
    const Rect& getHorizontalThumb() const { return horizontalThumb; }
    bool isDraggingThumb() const { return draggingH || draggingV; }
    bool isAutoScrolling() const { return autoScrolling != 0; }
    std::uint32_t getBarWidth() const { return barWidth; }
    std::uint32_t getGap() const { return gap; }
    std::uint32_t getBackgroundColour() const { return backgroundColour; }
    void setBackgroundColour(std::uint32_t colour) { backgroundColour = colour; }
    std::uint32_t getBarColour() const { return barColour; }
    void setBarColour(std::uint32_t colour) { barColour = colour; }

private:
    std::uint8_t horizontalBarShown = 0;
    std::uint8_t verticalBarShown = 0;
    Rect verticalTrack;
    Rect verticalThumb;
    Rect horizontalTrack;
    Rect horizontalThumb;
    float fineFactorH = 0.1f;
    float fineFactorV = 0.1f;
    std::uint32_t barWidth = 12;
    std::uint32_t gap = 3;
    std::uint8_t draggingH = 0;
    std::uint8_t draggingV = 0;
    std::int32_t dragStartX = 0;
    std::int32_t dragStartY = 0;
    std::int32_t dragStartScrollX = 0;
    std::int32_t dragStartScrollY = 0;
    std::uint8_t dragFine = 0;
    std::uint32_t backgroundColour = defaultBackgroundColour;
    std::uint32_t barColour = defaultBarColour;
    std::uint8_t autoScrolling = 0;
    std::int32_t autoStepX = 0;
    std::int32_t autoStepY = 0;
    std::int32_t autoPointerX = 0;
    std::int32_t autoPointerY = 0;
    std::uint8_t autoTowardsStart = 0;
    std::uint32_t autoCountdown = 0;
    Rect contentRect;
    std::int32_t scrollX = 0;
    std::int32_t scrollY = 0;
    // The content size of the last layout.
    std::int32_t contentWidth = 0;
    std::int32_t contentHeight = 0;
    std::uint8_t layoutPending = 0;

    // Track and thumb rects for the current offsets.
    void placeBars();
    void clampOffsets();
    bool handlePress(const MouseEvent& event);
    bool handleDragMove(const MouseEvent& event);
    void repeatStep();
    void drawBar(Picture_UIA& picture, const Rect& track, const Rect& thumb) const;
};
