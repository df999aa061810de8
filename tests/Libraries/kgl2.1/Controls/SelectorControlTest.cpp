/*
 * Drives a selector, a knob or slider that holds one float position, through a harness form that
 * plays mouse, wheel and key input and paints pixels a test can read. The input tests put a
 * control on that form, act on it and compare its position, the recorded notifications, the
 * capture and the painted frame. The quantising and stream tests use bare controls. Position is
 * the raw fraction of the range, while the step index and getValue are derived from it, so the
 * drag checks read getPosition. The stream tests feed byte records of versions 7 to 11 and check
 * the fields each sets.
 */
#include "Controls/SelectorControl_KGL.h"

#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using ctltest::frameColour;
using ctltest::Harness;
using ctltest::Listener;
using ctltest::Record;
using ctltest::rgb;
using ctltest::StripPicture;

namespace {

constexpr std::uint32_t changed = ControlMessage_KGL::changed;
constexpr std::uint32_t knobStrip = 20;   // 33 frames of 37 x 37
constexpr std::uint32_t handle = 21;      // 2 frames of 10 x 6
constexpr std::uint32_t plainStrip = 22;  // 4 frames of 37 x 37

class SelectorTest : public ::testing::Test
{
protected:
    // The listener outlives the form: controls still report while the
    // harness takes them down.
    Listener heard;
    // Stands before the harness as well, so a notification sent during teardown still has a live
    // vector to go into.
    std::vector<SelectorNotification> records;
    Harness h{{{knobStrip, 37, 37, 33}, {handle, 10, 6, 2}, {plainStrip, 37, 37, 4}}};

    // A knob at (20, 30), 37 x 37, relative drag by default.
    SelectorControl_KGL* addKnob(std::uint32_t picture = plainStrip)
    {
        // The rect starts as a single pixel and grows to the 37 x 37 frame when the picture is set
        // on the attached control. The listener goes on last, so nothing sent during set-up
        // reaches the records.
        auto* s = new SelectorControl_KGL;
        s->setFrameMode(true);
        h.add(s, 3, {20, 30, 21, 31});
        s->setPicture(picture);
        heard.keep(changed, records);
        s->addListener(&heard);
        return s;
    }
};

TEST_F(SelectorTest, StepsQuantiseTheValueNeverThePosition)
{
    struct Case
    {
        std::uint32_t steps;
        float minimum, maximum, value;
        std::int32_t index;
        float quantised;
    };
    // The index is position times steps, rounded to the nearest whole and then kept in range.
    // 0.505 * 128 = 64.64 gives 65, and 65 / 128 = 0.5078125; 0.5039 * 128 = 64.4992 gives 64.
    // With one step, 5 of 10 is exactly one half and rounds up to 1, while 4.9 falls to 0. In the
    // last row 0x7FFFFFFF over 0xFFFFFFFF steps is about 0.5, so the value reads 0.5 although the
    // position is 1.
    const Case cases[] = {
        {128, 0.0f, 1.0f, 0.505f, 65, 0.5078125f}, // the Part's examples
        {128, 0.0f, 1.0f, 0.5039f, 64, 0.5f},
        {4, -1.0f, 1.0f, 0.1f, 2, 0.0f},
        {1, 0.0f, 10.0f, 4.9f, 0, 0.0f},
        {1, 0.0f, 10.0f, 5.0f, 1, 10.0f},
        // Past the ends the index is kept to 0..steps: the value stays in range.
        {128, 0.0f, 1.0f, 5.0f, 128, 1.0f},
        {128, 0.0f, 1.0f, -3.0f, 0, 0.0f},
        // A step count of 0 counts as one step; the largest count still gives
        // an index that fits the record.
        {0, 0.0f, 2.0f, 2.0f, 1, 2.0f},
        {0xFFFFFFFFu, 0.0f, 1.0f, 1.0f, 0x7FFFFFFF, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SelectorControl_KGL s;
        s.setSteps(c.steps);
        s.setMinimum(c.minimum);
        s.setMaximum(c.maximum);
        s.setValue(c.value);
        // The position is not clamped by setValue: 5.0 on a range of 0 to 1 is kept as position 5,
        // and only the index and the quantised value are held to the range.
        EXPECT_FLOAT_EQ(s.getPosition(), (c.value - c.minimum) / (c.maximum - c.minimum));
        EXPECT_EQ(s.getStepIndex(), c.index);
        EXPECT_FLOAT_EQ(s.getValue(), c.quantised);
    }
    // The way back from index to position does clamp: 200 of 128 steps becomes 128 and so position
    // 1, and 64 / 128 is 0.5.
    SelectorControl_KGL s;
    s.setSteps(128);
    s.setStepIndex(200);
    EXPECT_FLOAT_EQ(s.getPosition(), 1.0f);
    s.setStepIndex(64);
    EXPECT_FLOAT_EQ(s.getPosition(), 0.5f);
}

TEST_F(SelectorTest, SetValueIgnoresTinyMovesNaNAndAnEmptyRange)
{
    SelectorControl_KGL* s = addKnob();
    s->setValue(0.5f);
    // Clears the parts marked by the first setValue, so that the next check sees only what the
    // tiny move marks. A difference of 0.00009 is dropped without a repaint, while 0.0002 is
    // taken.
    s->takeInvalidParts();
    s->setValue(0.50009f);
    EXPECT_FLOAT_EQ(s->getPosition(), 0.5f);
    EXPECT_EQ(s->getInvalidParts(), 0u);
    s->setValue(0.5002f);
    EXPECT_FLOAT_EQ(s->getPosition(), 0.5002f);
    EXPECT_NE(s->getInvalidParts(), 0u);

    s->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(s->getPosition(), 0.5002f);
    // Changing the limits leaves the position alone; it stays 0.5002 with both ends at 2.
    s->setMinimum(2.0f);
    s->setMaximum(2.0f);
    s->setValue(2.0f); // no range to place it in: refused, no division by zero
    EXPECT_FLOAT_EQ(s->getPosition(), 0.5002f);
    // Values set from code are never reported to listeners; only the input paths tested below are.
    EXPECT_TRUE(records.empty());
}

TEST_F(SelectorTest, RelativeDragMovesBySensitivityPerTrackLengthAndSticksAtTheEnds)
{
    SelectorControl_KGL* s = addKnob();
    ASSERT_EQ(s->getHeight(), 37);
    // The track is the height less one, 36 pixels, and the sensitivity is the share of the range
    // that one whole track covers. So 36 pixels up add 0.25 to 0.3, and the same way back with
    // Shift takes off 0.25 / 5 = 0.05, which leaves 0.5.
    s->setDragSensitivity(0.25f);
    s->setValue(0.3f);
    h.press(30, 60);
    EXPECT_FLOAT_EQ(s->getPosition(), 0.3f); // the press does not move it
    EXPECT_EQ(h.form.getCaptureControl(), s);
    h.move(30, 24); // 36 pixels up: the whole track
    EXPECT_FLOAT_EQ(s->getPosition(), 0.55f);
    h.move(30, 60, Modifier_UIA::shift); // back down with Shift: a fifth
    EXPECT_NEAR(s->getPosition(), 0.5f, 1e-6);
    h.release(30, 60);
    EXPECT_EQ(h.form.getCaptureControl(), nullptr);
    ASSERT_FALSE(records.empty());
    // The press is reported even though it did not move the position, so the first record has the
    // button as its source and the move follows it.
    EXPECT_EQ(records.front().source, EventNumber_UIA::mouseButton);
    EXPECT_EQ(records[1].source, EventNumber_UIA::mouseMove);

    // Past the top and back: stays at 1 until the pointer returns to where
    // the end was reached.
    s->setDragSensitivity(1.0f);
    s->setValue(0.9f);
    h.press(30, 60);
    // The target is 0.9 + 72 / 36 = 2.9. From 0.9 the end is reached after 0.1 * 36 = 3.6 pixels,
    // so the pointer must come back to less than 3.6 pixels above the press before the position
    // leaves 1. At 2 pixels it is 0.9 + 2 / 36, as if the pointer had never gone further.
    h.move(30, 60 - 36 * 2); // would be 2.9
    EXPECT_FLOAT_EQ(s->getPosition(), 1.0f);
    h.move(30, 60 - 36 * 1); // would be 1.9: still above
    EXPECT_FLOAT_EQ(s->getPosition(), 1.0f);
    h.move(30, 60 - 2); // back below where the end was reached: moves again
    EXPECT_NEAR(s->getPosition(), 0.9f + 2.0f / 36.0f, 1e-6);
    EXPECT_LT(s->getPosition(), 1.0f);
    h.move(30, 62);
    EXPECT_NEAR(s->getPosition(), 0.9f - 2.0f / 36.0f, 1e-6);
    h.release(30, 62);

    // Without the capture a move does nothing.
    const float before = s->getPosition();
    h.move(30, 40);
    EXPECT_FLOAT_EQ(s->getPosition(), before);
}

TEST_F(SelectorTest, OnePixelRangesAndTracksDoNotDivideByZero)
{
    auto* slider = new SelectorControl_KGL;
    h.add(slider, 4, {100, 10, 101, 11}); // one pixel, no picture
    slider->setValue(0.5f);
    h.press(100, 10);
    // The track is the height less one, here 0 pixels, so the distance moved cannot be turned into
    // a share of it and the position stays.
    h.move(100, 0);
    EXPECT_FLOAT_EQ(slider->getPosition(), 0.5f);
    h.release(100, 10);

    slider->setDragMode(SelectorControl_KGL::dragAbsolute);
    // With a length of -1 neither the press nor the move can place the pointer on the track, so
    // 0.5 must survive both.
    slider->setRect({100, 10, 130, 20});
    slider->setMargin(5); // 10 - 10 - 1: no track left
    h.press(105, 12);
    h.move(110, 15);
    EXPECT_FLOAT_EQ(slider->getPosition(), 0.5f);
    h.release(110, 15);
    for (const SelectorNotification& n : records)
        EXPECT_FALSE(std::isnan(n.value));
}

TEST_F(SelectorTest, AbsoluteDragPutsThePositionUnderThePointer)
{
    auto* s = new SelectorControl_KGL;
    h.add(s, 4, {100, 10, 110, 67}); // vertical, 57 high: track 57 - 16 - 1 = 40
    s->setDragMode(SelectorControl_KGL::dragAbsolute);
    s->addListener(&heard);
    heard.keep(changed, records);
    struct Case
    {
        std::int32_t y;
        float position;
    };
    // The track runs from y = 10 + 8 = 18, position 1, down to y = 58, position 0. At y = 27 that
    // gives (58 - 27) / 40 = 0.775. Unlike in a relative drag, the press alone moves the position.
    const Case cases[] = {{18, 1.0f}, {58, 0.0f}, {38, 0.5f}, {27, 0.775f}};
    for (const Case& c : cases) {
        h.press(105, c.y);
        EXPECT_FLOAT_EQ(s->getPosition(), c.position) << c.y;
        h.release(105, c.y);
    }
    // Dragged past either end of the track: clamped.
    h.press(105, 38);
    // The capture taken by the press keeps the moves coming although y = 0 and y = 100 lie outside
    // the rect.
    h.move(105, 0);
    EXPECT_FLOAT_EQ(s->getPosition(), 1.0f);
    h.move(105, 100);
    EXPECT_FLOAT_EQ(s->getPosition(), 0.0f);
    h.release(105, 100);
    // Sideways the track starts at x = 108 with position 0 and grows to the right, so x = 118
    // gives 10 / 40 = 0.25.
    s->setVertical(false);
    s->setRect({100, 10, 157, 20}); // 57 wide
    h.press(100 + 8 + 10, 15);
    EXPECT_FLOAT_EQ(s->getPosition(), 0.25f);
    h.release(118, 15);
}

TEST_F(SelectorTest, RotaryDragRunsClockwiseFromTheBottomWithoutJumpingTheGap)
{
    auto* s = new SelectorControl_KGL;
    // The dial's reference lies 2 pixels left of and above the rect: centre
    // at (rect left - 2 + 16, rect top - 2 + 16).
    h.add(s, 4, {52, 52, 84, 84});
    s->setDragMode(SelectorControl_KGL::dragRotary);
    // With wrap on, a press may take the position to any point of the dial, whatever the case
    // before left there. Without it some of these jumps could be refused.
    s->setRotaryWrap(true);
    const std::int32_t cx = 66;
    const std::int32_t cy = 66;
    struct Case
    {
        std::int32_t x, y;
        float angle;
    };
    // The angle is the clockwise turn from the bottom as a fraction of a full circle. The point 7
    // left and 7 down of the centre is 45 degrees past the bottom: 45 / 360 = 0.125.
    const Case cases[] = {
        {cx, cy + 10, 0.0f},        // bottom
        {cx - 10, cy, 0.25f},       // left
        {cx, cy - 10, 0.5f},        // top
        {cx + 10, cy, 0.75f},       // right
        {cx - 7, cy + 7, 0.125f},   // bottom left
        {cx + 7, cy - 7, 0.625f},   // top right
    };
    for (const Case& c : cases) {
        h.press(c.x, c.y);
        EXPECT_NEAR(s->getPosition(), c.angle, 1e-5) << c.x << "," << c.y;
        h.release(c.x, c.y);
    }
    // Without wrap, a drag from 0.1 to a point at 0.8 keeps 0.1.
    s->setRotaryWrap(false);
    s->setValue(0.1f);
    h.press(cx - 4, cy + 10); // about 0.06: near the bottom, allowed
    // The press has already moved the position from 0.1 to about 0.06, so the refused move is
    // compared with this value and not with 0.1. Going on to 0.8 would cross the gap at the
    // bottom, where 0 and 1 meet.
    const float near = s->getPosition();
    EXPECT_LT(near, 0.25f);
    h.move(cx + 10, cy + 3); // right and a little down: about 0.8
    EXPECT_FLOAT_EQ(s->getPosition(), near);
    h.release(cx + 10, cy + 3);
}

TEST_F(SelectorTest, WheelMovesATenthOrWithShiftTheWholeRangeAndAlwaysReports)
{
    SelectorControl_KGL* s = addKnob();
    s->setValue(0.2f);
    // A wheel delta of 120 is one notch and moves a tenth of the range, so -240 takes off 0.2.
    // With Shift a notch is worth the whole range: 0.1 + 1 is clamped to 1.
    h.wheel(30, 40, 120);
    EXPECT_NEAR(s->getPosition(), 0.3f, 1e-6);
    h.wheel(30, 40, -240);
    EXPECT_NEAR(s->getPosition(), 0.1f, 1e-6);
    h.wheel(30, 40, 120, Modifier_UIA::shift);
    EXPECT_FLOAT_EQ(s->getPosition(), 1.0f);
    records.clear();
    s->takeInvalidParts();
    // The position cannot change any more, yet the listener must still hear one record with the
    // value 1, and the control must still mark itself for repainting.
    h.wheel(30, 40, 120); // already at the end
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, EventNumber_UIA::mouseWheel);
    EXPECT_FLOAT_EQ(records[0].value, 1.0f);
    EXPECT_NE(s->getInvalidParts(), 0u);
}

TEST_F(SelectorTest, DoubleClickCentresARangeAroundZeroAndAlwaysReports)
{
    struct Case
    {
        float minimum, maximum, start, after;
    };
    // Only the range with zero in its middle is centred. On 0..1 the value stays 0.8 and goes
    // neither to 0 nor to 0.5; on -1..0, where zero is an end, it stays at -0.5.
    const Case cases[] = {{-1.0f, 1.0f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.8f, 0.8f}, {-1.0f, 0.0f, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        SelectorControl_KGL* s = addKnob();
        // getValue is quantised, so the steps must be fine enough to show the values expected
        // here: 0.8 on 0..1 is index 80 of 100.
        s->setSteps(100);
        s->setMinimum(c.minimum);
        s->setMaximum(c.maximum);
        s->setValue(c.start);
        records.clear();
        h.doubleClick(30, 40);
        EXPECT_NEAR(s->getValue(), c.after, 1e-6) << c.minimum;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].source, EventNumber_UIA::mouseButton);
        EXPECT_EQ(h.form.getCaptureControl(), nullptr);
        // Detached before the deletion, so that the listener is not left registered with a deleted
        // control. The next case then uses id 3 again.
        s->removeListener(&heard);
        h.form.deleteControl(3);
    }
}

TEST_F(SelectorTest, KeysStepTheValueOnlyWithKeysEnabledAndTheFocus)
{
    SelectorControl_KGL* s = addKnob();
    s->setSteps(20);
    s->setMinimum(-10.0f);
    s->setMaximum(10.0f); // one step is 1
    s->setValue(2.0f);
    EXPECT_FALSE(h.key(Keys_UIA::up)); // keys not enabled
    // Two conditions guard the keys. The first attempt fails with neither met and the second with
    // only the focus missing. The click that brings the focus is a relative drag without a move,
    // so the value is still 2 when the cases start.
    s->setKeysEnabled(true);
    EXPECT_FALSE(h.key(Keys_UIA::up)); // no focus
    h.press(30, 40);                   // a click gives it the focus
    h.release(30, 40);
    ASSERT_TRUE(s->isFocused());
    struct Case
    {
        std::uint32_t key;
        float value;
        bool handled;
    };
    // The cases form one sequence, each starting from the value the one before left. Page up from
    // 2 would reach 12 and stops at 10; page down then takes 10 off again. Home goes to the
    // maximum and End to the minimum.
    const Case cases[] = {
        {Keys_UIA::up, 3.0f, true},
        {Keys_UIA::down | Modifier_UIA::shift, 2.0f, true}, // modifiers ignored
        {Keys_UIA::pageUp, 10.0f, true},                    // 12, clamped
        {Keys_UIA::pageUp, 10.0f, false},                   // unchanged: not handled
        {Keys_UIA::pageDown, 0.0f, true},
        {Keys_UIA::end, -10.0f, true},
        {Keys_UIA::home, 10.0f, true},
        {149 | keypadBit_UIA, 0.0f, true}, // keypad 5: the centre of a range around 0
        {Keys_UIA::letterA, 0.0f, false},
    };
    for (const Case& c : cases) {
        records.clear();
        EXPECT_EQ(h.key(c.key), c.handled) << c.key;
        EXPECT_NEAR(s->getValue(), c.value, 1e-5) << c.key;
        // A key that changes nothing is neither handled nor reported, unlike the wheel, which
        // reports at the end of the range too.
        EXPECT_EQ(records.size(), c.handled ? 1u : 0u) << c.key;
        if (c.handled) {
            EXPECT_EQ(records[0].source, EventNumber_UIA::keyDown);
        }
    }
}

TEST_F(SelectorTest, FramesRunOverTheStripAndTheDisabledFrameIsApart)
{
    SelectorControl_KGL* s = addKnob(knobStrip);
    s->setDisabledFrame(true);
    struct Case
    {
        float position;
        bool enabled;
        std::uint32_t frame;
    };
    // 33 frames with a disabled frame: positions 0..1 use 0..31.
    const Case cases[] = {{0.0f, true, 0},    {0.5f, true, 15},   {0.999f, true, 30},
                          {1.0f, true, 31},   {0.3f, false, 32}, {3.0f, true, 31}};
    for (const Case& c : cases) {
        s->setValue(c.position);
        s->setEnabled(c.enabled);
        EXPECT_EQ(s->frameToShow(), c.frame) << c.position;
        h.paintAll();
        EXPECT_EQ(h.pixel(38, 48), rgb(frameColour(c.frame))) << c.position;
    }
}

TEST_F(SelectorTest, SliderHandlesTravelTheTrack)
{
    auto* v = new SelectorControl_KGL;
    h.add(v, 5, {100, 20, 101, 70}); // 50 high; the handle is 10 x 6
    v->setPicture(handle);
    EXPECT_EQ(v->getWidth(), 10); // a vertical slider takes the handle's width
    EXPECT_EQ(v->getHeight(), 50);
    struct Case
    {
        float position;
        std::int32_t top;
    };
    // travel 44: position 0 puts the handle's bottom on the rect's bottom,
    // 1 its top one pixel below the rect's top.
    const Case cases[] = {{0.0f, 64}, {1.0f, 21}, {0.5f, 42}};
    for (const Case& c : cases) {
        v->setValue(c.position);
        h.paintAll();
        // The first and last rows of the handle and the rows just outside them pin both its place
        // and its height of 6.
        EXPECT_EQ(h.pixel(105, c.top), rgb(frameColour(0))) << c.position;
        EXPECT_EQ(h.pixel(105, c.top + 5), rgb(frameColour(0))) << c.position;
        EXPECT_EQ(h.pixel(105, c.top - 1), rgb(ctltest::formColour)) << c.position;
        EXPECT_EQ(h.pixel(105, c.top + 6), rgb(ctltest::formColour)) << c.position;
    }
    // The handle strip has two frames, so with a disabled frame the second one is left for the
    // disabled look. The handle stays at row 42, since the value is still 0.5.
    v->setDisabledFrame(true);
    v->setEnabled(false);
    h.paintAll();
    EXPECT_EQ(h.pixel(105, 42), rgb(frameColour(1)));

    auto* across = new SelectorControl_KGL;
    h.add(across, 6, {20, 100, 71, 101}); // 51 wide: travel 51 - 10 - 1 = 40
    // Set before the picture, so that the handle gives the control its height of 6 and the width
    // of 51 stays. At 0.5 the handle's left edge is 20 + 0.5 * 40 = 40.
    across->setVertical(false);
    across->setPicture(handle);
    EXPECT_EQ(across->getHeight(), 6);
    across->setValue(0.5f);
    h.paintAll();
    EXPECT_EQ(h.pixel(40, 102), rgb(frameColour(0)));
    EXPECT_EQ(h.pixel(39, 102), rgb(ctltest::formColour));
}

// --- stream data ---

Record version11()
{
    Record r;
    r.base({5, 6, 7, 8}).u32(11).u32(1).u32(20).panel(1, 0xFF123456u, 0);
    // The order is minimum, maximum, steps, four flags (frame mode, vertical, keys, disabled
    // frame), drag mode, sensitivity, margin, the two rotary offsets and wrap. Margin and offsets
    // are all different, so two fields read in the wrong order show up.
    r.f32(-2.0f).f32(3.0f).u32(64).u8(1).u8(0).u8(1).u8(1).u32(2).f32(0.75f).u32(4).i32(-3).i32(5).u8(1);
    return r;
}

void expectVersion11(const SelectorControl_KGL& s)
{
    EXPECT_EQ(s.getPictureId(), 20u);
    EXPECT_EQ(s.getBackground().getMode(), 1u);
    EXPECT_EQ(s.getBackground().getColour(), 0xFF123456u);
    EXPECT_FLOAT_EQ(s.getMinimum(), -2.0f);
    EXPECT_FLOAT_EQ(s.getMaximum(), 3.0f);
    EXPECT_EQ(s.getSteps(), 64u);
    EXPECT_TRUE(s.getFrameMode());
    EXPECT_FALSE(s.getVertical());
    EXPECT_TRUE(s.getKeysEnabled());
    EXPECT_TRUE(s.getDisabledFrame());
    EXPECT_EQ(s.getDragMode(), 2u);
    EXPECT_FLOAT_EQ(s.getDragSensitivity(), 0.75f);
    EXPECT_EQ(s.getMargin(), 4u);
    EXPECT_EQ(s.getRotaryOffsetX(), -3);
    EXPECT_EQ(s.getRotaryOffsetY(), 5);
    EXPECT_TRUE(s.getRotaryWrap());
}

TEST(SelectorStream, RoundTripOfVersionEleven)
{
    // Declared before the controls, so that it is destroyed after them.
    kgltest::RegionPoolScope pool;
    SelectorControl_KGL s;
    ASSERT_TRUE(ctltest::readRecord(s, version11().b));
    expectVersion11(s);
    EXPECT_EQ(ctltest::writeRecord(s), version11().b);
    // Version 10 is the same without the background.
    Record v10;
    v10.base({5, 6, 7, 8}).u32(10).u32(1).u32(20);
    const ctltest::Bytes full = version11().b;
    // Copies everything from the minimum on. The skipped bytes are 29 of base data, 12 for the
    // three words after it (version, one word, picture) and 20 for the background panel.
    v10.b.insert(v10.b.end(), full.begin() + 29 + 12 + 20, full.end());
    SelectorControl_KGL t;
    ASSERT_TRUE(ctltest::readRecord(t, v10.b));
    EXPECT_EQ(t.getSteps(), 64u);
    EXPECT_EQ(t.getRotaryOffsetY(), 5);
}

TEST(SelectorStream, VersionNineStylesAndVersionsEightAndSeven)
{
    kgltest::RegionPoolScope pool;
    struct Style
    {
        std::uint32_t style;
        bool ok;
        std::uint32_t dragMode;
        bool vertical;
    };
    // One style number sets both drag mode and direction. Styles 0 and 2 come out vertical
    // although the direction byte in the record is 0; style 4 follows that byte. Style 5 is
    // unknown and fails the read.
    const Style styles[] = {{0, true, 1, true},  {1, true, 1, false}, {2, true, 0, true},
                            {3, true, 0, false}, {4, true, 2, false}, {5, false, 0, true}};
    for (const Style& st : styles) {
        Record r;
        r.base({0, 0, 1, 1}).u32(9).f32(-1.0f).f32(1.0f).u32(16).u32(77).u8(0).u32(0).i32(1).i32(2);
        r.u32(st.style).u8(1).u8(0).u8(1).u32(0).u32(9).f32(0.5f);
        SelectorControl_KGL s;
        // A mode that no style yields, so a rejected record shows that it left the old mode in
        // place and a good one that it replaced it.
        s.setDragMode(7);
        EXPECT_EQ(ctltest::readRecord(s, r.b), st.ok) << st.style;
        if (!st.ok) {
            EXPECT_EQ(s.getDragMode(), 7u); // kept
            continue;
        }
        EXPECT_EQ(s.getDragMode(), st.dragMode) << st.style;
        EXPECT_EQ(s.getVertical(), st.vertical) << st.style;
        EXPECT_EQ(s.getPictureId(), 77u);
        EXPECT_EQ(s.getSteps(), 16u);
        EXPECT_FLOAT_EQ(s.getDragSensitivity(), 0.5f);
        EXPECT_EQ(s.getMargin(), 9u);
    }

    // Style 4 takes its direction from the record, every time it is read.
    for (std::uint8_t vertical : {1, 0, 1}) {
        Record r;
        r.base({0, 0, 1, 1}).u32(9).f32(0.0f).f32(1.0f).u32(16).u32(77).u8(0).u32(0).i32(1).i32(2);
        r.u32(4).u8(0).u8(vertical).u8(0).u32(0).u32(9).f32(0.5f);
        SelectorControl_KGL s;
        ASSERT_TRUE(ctltest::readRecord(s, r.b));
        EXPECT_EQ(s.getVertical(), vertical != 0);
        EXPECT_EQ(s.getDragMode(), 2u);
    }

    // Version 8: a frame-mode rotary knob, and a slider without the relative flag.
    Record knob;
    // The knob and the slider records differ in just two bytes: the one after the picture id 31
    // and the second of the next group of flags.
    knob.base({0, 0, 1, 1}).u32(8).f32(0.0f).f32(4.0f).u32(8).u32(31).u8(1).u32(0).i32(1).i32(2);
    knob.u8(1).u8(1).u8(0).u8(0).u32(0).u32(3).u8(0);
    SelectorControl_KGL k;
    ASSERT_TRUE(ctltest::readRecord(k, knob.b));
    EXPECT_TRUE(k.getVertical());
    EXPECT_EQ(k.getDragMode(), 2u);
    EXPECT_TRUE(k.getRotaryWrap());
    Record slider;
    slider.base({0, 0, 1, 1}).u32(8).f32(0.0f).f32(4.0f).u32(8).u32(31).u8(0).u32(0).i32(1).i32(2);
    slider.u8(1).u8(0).u8(0).u8(0).u32(0).u32(3).u8(0);
    SelectorControl_KGL sl;
    ASSERT_TRUE(ctltest::readRecord(sl, slider.b));
    EXPECT_FALSE(sl.getVertical());
    EXPECT_EQ(sl.getDragMode(), 1u);

    // Version 7: 25 words; a slider takes the handle picture and steps and
    // keeps its range.
    Record v7;
    v7.base({0, 0, 1, 1}).u32(7);
    // Counting from 0, the picture is word 17 (41), the steps word 21 (24), the margin word 22 (6)
    // and the horizontal offset word 8 (3). The 40 in word 2 and the 12 in word 4 are there to
    // show up if the wrong picture or step count is taken.
    const std::uint32_t words[25] = {0, 0, 40, 0, 12, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0,
                                     0, 1, 41, 0, 1, 1, 24, 6, 0, 1};
    for (std::uint32_t w : words)
        v7.u32(w);
    SelectorControl_KGL s7;
    // This record carries no range, so a minimum set beforehand must come through the read
    // unchanged.
    s7.setMinimum(-5.0f);
    ASSERT_TRUE(ctltest::readRecord(s7, v7.b));
    EXPECT_EQ(s7.getPictureId(), 41u);
    EXPECT_EQ(s7.getSteps(), 24u);
    EXPECT_TRUE(s7.getVertical());
    EXPECT_TRUE(s7.getDisabledFrame());
    EXPECT_EQ(s7.getDragMode(), 0u);
    EXPECT_EQ(s7.getMargin(), 6u);
    EXPECT_EQ(s7.getRotaryOffsetX(), 3);
    EXPECT_FLOAT_EQ(s7.getMinimum(), -5.0f);
}

TEST(SelectorStream, OtherVersionsAndCutRecordsFail)
{
    kgltest::RegionPoolScope pool;
    for (std::uint32_t version : {6u, 12u, 0u}) {
        Record r = version11();
        // Byte 29 is the low byte of the version word, right after the base data. 6 and 12 lie
        // just outside the accepted 7 to 11. The record holds 64 steps and a horizontal direction,
        // so 1 and vertical prove that nothing was taken over.
        r.b[29] = static_cast<std::uint8_t>(version);
        SelectorControl_KGL s;
        EXPECT_FALSE(ctltest::readRecord(s, r.b)) << version;
        EXPECT_EQ(s.getSteps(), 1u);
        EXPECT_TRUE(s.getVertical());
    }
    ctltest::expectEveryCutFails<SelectorControl_KGL>(version11().b);
}

} // namespace
