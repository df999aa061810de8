/*
 * Exercises a scrolling pane through its offsets, bars, thumb and requests to its owner. FixedPane
 * answers the base class's questions about content size and line height, while small helpers build
 * mouse, wheel and timer events and pass them to send(), whose result tells whether the pane took
 * the event. PaneFixture joins a 200 x 100 pane holding 100 x 300 content to a recording owner, so
 * capture and timer calls can be read back. Scroll offsets are zero or negative: -206 is the end
 * of that content.
 */
#include "Controls/ScrollablePaneControl_KGL.h"

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"
#include "../support/ControlTestDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using kgltest::RecordingControlOwner;

namespace {

// A pane whose content size and line height the test sets.
class FixedPane : public ScrollablePaneControl_KGL
{
public:
    // In w(w) the outer name is the member and the inner one the parameter, so the equal names do
    // not clash.
    FixedPane(std::int32_t w, std::int32_t h, std::int32_t line = 1) : w(w), h(h), line(line) {}
    void getContentSize(std::int32_t& width, std::int32_t& height) override
    {
        width = w;
        height = h;
    }
    std::int32_t getLineHeight() override { return line; }

    std::int32_t w;
    std::int32_t h;
    std::int32_t line;
};

MouseEvent mouse(std::int32_t x, std::int32_t y, std::uint32_t action = 0, std::uint32_t modifiers = 0,
                 std::int32_t delta = 0)
{
    MouseEvent e;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    // Moves and wheel turns have action 0 and so carry no button; a drag must therefore be
    // remembered by the pane from the press.
    e.button = action ? MouseButton_UIA::left : 0;
    e.action = action;
    e.delta = delta;
    return e;
}

bool press(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    MouseEvent e = mouse(x, y, MouseAction_UIA::press, modifiers);
    return c.send(EventNumber_UIA::mouseButton, &e);
}

bool release(Control_KGL& c, std::int32_t x, std::int32_t y)
{
    MouseEvent e = mouse(x, y, MouseAction_UIA::release);
    return c.send(EventNumber_UIA::mouseButton, &e);
}

bool move(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    MouseEvent e = mouse(x, y, 0, modifiers);
    return c.send(EventNumber_UIA::mouseMove, &e);
}

bool wheel(Control_KGL& c, std::int32_t delta, std::uint32_t modifiers = 0)
{
    // The point lies over the content of a 200 x 100 pane, so the wheel is tested away from the
    // bars.
    MouseEvent e = mouse(50, 50, 0, modifiers, delta);
    return c.send(EventNumber_UIA::mouseWheel, &e);
}

void tick(Control_KGL& c, int count)
{
    TimerEvent t;
    for (int i = 0; i < count; ++i)
        c.send(EventNumber_UIA::timer, &t);
}

int countCalls(const RecordingControlOwner& owner, const char* what)
{
    int n = 0;
    for (const auto& call : owner.calls)
        n += call.what == what ? 1 : 0;
    return n;
}

struct PaneFixture : ::testing::Test
{
    kgltest::RegionPoolScope pool;
    RecordingControlOwner owner;
    // Declared after the owner and the pool, so it is destroyed before them and its owner pointer
    // stays valid until then.
    FixedPane pane{100, 300, 14};

    void SetUp() override
    {
        pane.setRect({0, 0, 200, 100});
        pane.attachOwner(&owner);
    }
};

TEST(ScrollablePaneLayoutTest, BarsAppearOnlyWhereTheContentDoesNotFit)
{
    // The bars depend on each other, since one takes 15 pixels from the other axis. Content 250
    // wide needs a horizontal bar, which leaves 94 - 15 = 79 of height, too little for 85.
    // Likewise a vertical bar leaves 194 - 15 = 179 of width, so 179 still fits and 180 does not.
    struct Case
    {
        std::int32_t w, h;
        bool vertical, horizontal;
        Rect content;
    };
    // Pane 200 x 100: content area 194 x 94 at (3, 3); a bar takes 15.
    const Case cases[] = {
        {100, 300, true, false, {3, 3, 182, 97}}, // width 200 - 6 - 15
        {100, 94, false, false, {3, 3, 197, 97}}, // exactly as tall: no bar
        {194, 94, false, false, {3, 3, 197, 97}},
        {300, 50, false, true, {3, 3, 197, 82}},
        {250, 85, true, true, {3, 3, 182, 82}},  // fits in height until the horizontal bar takes 15
        {180, 300, true, true, {3, 3, 182, 82}}, // the vertical bar makes 180 too wide
        {179, 300, true, false, {3, 3, 182, 97}},
        {0, 0, false, false, {3, 3, 197, 97}},
    };
    for (const Case& c : cases) {
        FixedPane pane(c.w, c.h);
        pane.setRect({0, 0, 200, 100});
        const Rect& r = pane.getContentRect();
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(pane.isVerticalBarShown(), c.vertical);
        EXPECT_EQ(pane.isHorizontalBarShown(), c.horizontal);
        EXPECT_EQ(r.left, c.content.left);
        EXPECT_EQ(r.top, c.content.top);
        EXPECT_EQ(r.right, c.content.right);
        EXPECT_EQ(r.bottom, c.content.bottom);
    }
}

TEST_F(PaneFixture, ThumbFollowsTheOffsetAlongTheInnerTrack)
{
    // Track 185..197 x 3..97, inner track 187..195 x 5..95 (90 long); thumb
    // 90 * 94 / 300 = 28 long, travelling 62 pixels over 206 of offset.
    EXPECT_EQ(pane.getVerticalTrack().left, 185);
    EXPECT_EQ(pane.getVerticalTrack().right, 197);
    const struct
    {
        std::int32_t scroll, thumbTop;
    } cases[] = {{0, 5}, {-103, 5 + 31}, {-206, 5 + 62}, {-999, 5 + 62}, {50, 5}};
    for (const auto& c : cases) {
        // Offsets are clamped to -206..0, so -999 acts as -206 and 50 as 0. Halfway, 103 / 206 *
        // 62 puts the thumb 31 pixels down the inner track.
        pane.scrollTo(0, c.scroll);
        EXPECT_EQ(pane.getVerticalThumb().top, c.thumbTop) << c.scroll;
        EXPECT_EQ(pane.getVerticalThumb().bottom - pane.getVerticalThumb().top, 28) << c.scroll;
        EXPECT_EQ(pane.getVerticalThumb().left, 187);
        EXPECT_EQ(pane.getVerticalThumb().right, 195);
    }
    EXPECT_EQ(pane.getScrollY(), 0);
}

TEST_F(PaneFixture, DrawsOutlinedTrackWithCutCornersAndFilledThumb)
{
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(200, 100, true));
    picture.fillRect(0, 0, 200, 100, 0xFF000000u);
    pane.draw(&picture);
    const auto at = [&](int x, int y) { return picture.getPixels()[y * 200 + x]; };
    const std::uint32_t bar = ScrollablePaneControl_KGL::defaultBarColour;
    EXPECT_EQ(at(185, 3), 0xFF000000u); // corner left out
    // Right and bottom of the track are exclusive, so 197 x 97 makes (196, 96) its last pixel. For
    // the same reason the 28 pixel thumb starting at row 5 ends at row 32.
    EXPECT_EQ(at(196, 96), 0xFF000000u);
    EXPECT_EQ(at(186, 3), bar);
    EXPECT_EQ(at(185, 4), bar);
    EXPECT_EQ(at(196, 50), bar);
    EXPECT_EQ(at(190, 96), bar);
    EXPECT_EQ(at(186, 50), 0xFF000000u); // between outline and inner track
    EXPECT_EQ(at(190, 5), bar);          // thumb
    EXPECT_EQ(at(190, 32), bar);
    EXPECT_EQ(at(190, 33), 0xFF000000u);
    EXPECT_EQ(at(100, 50), 0xFF000000u); // content untouched
}

TEST_F(PaneFixture, TrackPressPagesByEightyFivePercentAndRepeatsUntilTheThumbReachesThePointer)
{
    // The press itself scrolls the first page, before a timer event arrives. 94 * 0.85 = 79.9 is
    // truncated to 79.
    EXPECT_TRUE(press(pane, 190, 90));
    // 85 % of the visible 94 pixels.
    EXPECT_EQ(pane.getScrollY(), -79);
    EXPECT_EQ(owner.capture, &pane);
    ASSERT_EQ(countCalls(owner, "addTimer"), 1);
    for (const auto& call : owner.calls)
        if (call.what == "addTimer") {
            EXPECT_EQ(call.a, ScrollablePaneControl_KGL::autoRepeatTimer);
            EXPECT_EQ(call.b, 5u);
        }
    tick(pane, 4);
    EXPECT_EQ(pane.getScrollY(), -79);
    // Four ticks change nothing and the fifth scrolls a page, matching the 5 passed to addTimer.
    tick(pane, 1);
    EXPECT_EQ(pane.getScrollY(), -158);
    // At -158 the thumb covers rows 52 to 79, so row 90 is still below it and another page
    // follows. That would give -237, which is clamped to -206 and puts the thumb at rows 67 to 94.
    tick(pane, 5);
    // Clamped at the end; the thumb now covers the pointer.
    EXPECT_EQ(pane.getScrollY(), -206);
    EXPECT_LE(pane.getVerticalThumb().top, 90);
    tick(pane, 20);
    EXPECT_EQ(pane.getScrollY(), -206);

    EXPECT_TRUE(release(pane, 190, 90));
    EXPECT_EQ(owner.capture, nullptr);
    EXPECT_EQ(countCalls(owner, "removeTimer"), 1);
    EXPECT_FALSE(pane.isAutoScrolling());

    // Above the thumb pages back towards the start.
    EXPECT_TRUE(press(pane, 190, 10));
    // One page back from the end: -206 + 79 = -127.
    EXPECT_EQ(pane.getScrollY(), -127);
    release(pane, 190, 10);
}

TEST_F(PaneFixture, RepeatStopsWhenThumbPassesThePointerOnTheWayUp)
{
    pane.scrollTo(0, -206);
    EXPECT_TRUE(press(pane, 190, 40));
    EXPECT_EQ(pane.getScrollY(), -127);
    // Thumb top at 5 + int(127 / 206 * 62) = 43, still below the pointer:
    // one more page, after which the thumb (top 19) covers y 40.
    tick(pane, 5);
    EXPECT_EQ(pane.getScrollY(), -48);
    EXPECT_EQ(pane.getVerticalThumb().top, 19);
    tick(pane, 10);
    EXPECT_EQ(pane.getScrollY(), -48);
    release(pane, 190, 40);
}

TEST_F(PaneFixture, ThumbDragScalesByContentAndShiftMakesItTenTimesSlower)
{
    EXPECT_TRUE(press(pane, 190, 10));
    EXPECT_TRUE(pane.isDraggingThumb());
    EXPECT_EQ(owner.capture, &pane);
    // The scale is content height over visible height, with the fraction dropped. Using the
    // thumb's travel instead, 206 / 62, would give 33 rather than 31.
    EXPECT_TRUE(move(pane, 190, 20));
    // 10 pixels of thumb are 10 * 300 / 94 = 31.9 pixels of content.
    EXPECT_EQ(pane.getScrollY(), -31);
    EXPECT_TRUE(release(pane, 190, 20));
    EXPECT_FALSE(pane.isDraggingThumb());

    pane.scrollTo(0, 0);
    EXPECT_TRUE(press(pane, 190, 10, Modifier_UIA::shift));
    move(pane, 190, 20, Modifier_UIA::shift);
    EXPECT_EQ(pane.getScrollY(), -3);
    // Letting go of Shift re-references the drag: no jump.
    move(pane, 190, 20);
    EXPECT_EQ(pane.getScrollY(), -3);
    // The reference point is now row 20 at offset -3, so only the last ten pixels count at full
    // speed. Measured from the press at row 10, the result would be -63.
    move(pane, 190, 30);
    EXPECT_EQ(pane.getScrollY(), -3 - 31);
    // And pressing it again mid-drag does not jump either.
    move(pane, 190, 30, Modifier_UIA::shift);
    EXPECT_EQ(pane.getScrollY(), -34);
    release(pane, 190, 30);
}

TEST_F(PaneFixture, LostCaptureEndsDragAndRepeat)
{
    press(pane, 190, 10);
    // This message stands for the loss of capture. It must end the drag without a release event,
    // or the move to row 60 below would go on scrolling.
    pane.send(ControlMessage_KGL::changed, nullptr);
    EXPECT_FALSE(pane.isDraggingThumb());
    const std::int32_t y = pane.getScrollY();
    move(pane, 190, 60);
    EXPECT_EQ(pane.getScrollY(), y);

    press(pane, 190, 90);
    EXPECT_TRUE(pane.isAutoScrolling());
    pane.send(ControlMessage_KGL::changed, nullptr);
    EXPECT_FALSE(pane.isAutoScrolling());
    // One removal in total: ending the thumb drag above removed no timer, since only the track
    // press had started one.
    EXPECT_EQ(countCalls(owner, "removeTimer"), 1);
}

TEST_F(PaneFixture, MovesOverTheBarsAreTakenOthersAreNot)
{
    // No button is held and nothing is captured, so the position alone decides whether the move is
    // taken.
    EXPECT_TRUE(move(pane, 190, 50));
    EXPECT_FALSE(move(pane, 50, 50));
    EXPECT_FALSE(press(pane, 50, 50));
}

TEST_F(PaneFixture, WheelScrollsByLineHeightShiftScrollsXCtrlScrollsAPage)
{
    // The fixture's content is only 100 wide and cannot scroll in x, so this test uses a wider
    // pane, which has no owner attached.
    FixedPane wide(600, 300, 14);
    wide.setRect({0, 0, 200, 100});
    struct Case
    {
        std::int32_t delta;
        std::uint32_t modifiers;
        std::int32_t x, y;
    };
    // Content area 179 x 79 with both bars.
    const Case cases[] = {
        {-120, 0, 0, -14},  {120, 0, 0, 0},          {-240, 0, 0, -28},         {-60, 0, 0, -7},
        {-119, 0, 0, -13},  {120, Modifier_UIA::shift, -14, 0}, {-120, Modifier_UIA::shift, 0, 0},
        {-120, Modifier_UIA::ctrl, 0, -179},
    };
    for (const Case& c : cases) {
        // Each case starts from the top left, so turning towards the start is clamped to 0. A full
        // notch of 120 is one line of 14 pixels, and parts of it are truncated towards zero: 119 *
        // 14 / 120 = 13.88 gives 13.
        wide.scrollTo(0, 0);
        EXPECT_TRUE(wheel(wide, c.delta, c.modifiers));
        EXPECT_EQ(wide.getScrollX(), c.x) << c.delta << " " << c.modifiers;
        EXPECT_EQ(wide.getScrollY(), c.y) << c.delta << " " << c.modifiers;
    }
}

TEST(ScrollablePaneHostileTest, ExtremeRectsAndSizesStayDefined)
{
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    const std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // The first rect is 2^32 - 1 wide, more than a 32-bit int holds; the next two are a single
    // pixel at the ends of the range, smaller than the border, and the last is inverted. Signed
    // overflow is undefined in C++, so sizes and positions cannot simply be subtracted or added in
    // 32 bits.
    const Rect rects[] = {{lo, lo, hi, hi}, {hi - 1, hi - 1, hi, hi}, {lo, lo, lo + 1, lo + 1}, {10, 10, 0, 0}};
    const std::int32_t sizes[][2] = {{hi, hi}, {0, 0}, {1, hi}, {hi, 1}};
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(64, 64, true));
    for (const Rect& r : rects)
        for (const auto& s : sizes) {
            FixedPane pane(s[0], s[1], hi);
            pane.setRect(r);
            pane.scrollTo(lo, lo);
            pane.draw(&picture);
            // The lowest 32-bit value has no positive counterpart, so negating the delta in that
            // type would overflow; multiplying it by the huge line height needs 64 bits.
            wheel(pane, lo);
            wheel(pane, hi, Modifier_UIA::ctrl);
            press(pane, r.left, r.top);
            move(pane, hi, hi);
            release(pane, 0, 0);
            // The exact offset does not matter here, only that it never turns positive.
            EXPECT_LE(pane.getScrollX(), 0);
            EXPECT_LE(pane.getScrollY(), 0);
        }
}

} // namespace
