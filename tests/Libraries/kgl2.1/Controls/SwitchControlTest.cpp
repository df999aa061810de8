/*
 * Tests a switch that keeps a state number, draws it as one frame of a picture strip and notifies
 * listeners when it is clicked. The strip is divided into groups of equal size for the normal,
 * pressed and hover looks, with an optional single frame for the disabled look, and the frame
 * shown follows from the state and these conditions. The mode decides which of press, release and
 * timer tick changes the state, notifies or holds the capture. The tests send input through a
 * harness form and compare records, capture and painted pixels; the stream tests read records of
 * versions 5 to 9.
 */
#include "Controls/SwitchControl_KGL.h"

#include "Framework/ControlMessages_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ctltest::frameColour;
using ctltest::Harness;
using ctltest::Listener;
using ctltest::Record;
using ctltest::StripPicture;

namespace {

constexpr std::uint32_t changed = ControlMessage_KGL::changed;
constexpr std::int32_t frameW = 20;
constexpr std::int32_t frameH = 10;

// Switch strips with every frame count the tests need, 20 x 10 a frame.
std::vector<StripPicture> strips()
{
    // Each entry is the picture id, the frame size and the number of frames claimed. Strip 13
    // claims none. Strip 17 claims 64 frames, but its image holds just two of 2 rows, 4 rows in
    // all.
    return {{10, frameW, frameH, 7}, {11, frameW, frameH, 5},  {12, frameW, frameH, 1},
            {13, frameW, frameH, 0}, {14, frameW, frameH, 4},  {15, frameW, frameH, 3},
            {16, frameW, frameH, 2}, {17, frameW, 2, 64, 2}};
}

class SwitchTest : public ::testing::Test
{
protected:
    // The listener outlives the form: controls still report while the
    // harness takes them down.
    Listener heard;
    // Declared ahead of the harness like the listener, because notifications can still arrive
    // while the controls are taken down.
    std::vector<SwitchNotification> records;
    Harness h{strips()};

    // A switch at (30, 40) in picture mode over the given strip.
    SwitchControl_KGL* addSwitch(std::uint32_t picture, bool pressed, bool hover, bool disabled, std::uint32_t mode = 0)
    {
        auto* s = new SwitchControl_KGL;
        s->setPressedFrames(pressed);
        s->setHoverFrames(hover);
        s->setDisabledFrame(disabled);
        s->setMode(mode);
        h.add(s, 7, {30, 40, 31, 41});
        // The picture comes after the switch is on the form, and the one-pixel rect then takes the
        // size of a frame. The listener is added last, so the set-up leaves no records.
        s->setBackgroundMode(PanelItem_KGL::modePicture);
        s->setBackgroundPicture(picture);
        heard.keep(changed, records);
        s->addListener(&heard);
        return s;
    }

    std::uint32_t shownColour()
    {
        // Paints first, so the colour belongs to the present state. The point lies well inside the
        // 20 x 10 rect that starts at (30, 40).
        h.paintAll();
        return h.pixel(35, 45);
    }
};

TEST_F(SwitchTest, FrameGroupsDropTheRemainderOfTheFrameCount)
{
    struct Case
    {
        std::uint32_t picture;
        std::uint32_t frames;
        bool pressed, hover, disabled;
        std::uint32_t perGroup;
    };
    // The frames left after taking off the disabled one are divided by the number of groups,
    // rounding down, with 1 as the least. 5 / 2 gives 2, and (2 - 1) / 3 would give 0 and becomes
    // 1. With 0 frames the disabled frame must not be subtracted, as an unsigned count would wrap
    // to a huge number.
    const Case cases[] = {
        {10, 7, true, true, true, 2},  // the Part's example: (7 - 1) / 3
        {11, 5, true, false, false, 2}, // the fifth frame is never shown
        {14, 4, false, false, false, 4},
        {15, 3, true, true, false, 1},
        {16, 2, true, true, true, 1}, // fewer frames than groups: still one state
        {12, 1, true, true, true, 1},
        {13, 0, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        SwitchControl_KGL* s = addSwitch(c.picture, c.pressed, c.hover, c.disabled);
        EXPECT_EQ(s->getFramesPerGroup(), c.perGroup);
        // The rect takes the size of one frame.
        EXPECT_EQ(s->getWidth(), frameW);
        EXPECT_EQ(s->getHeight(), frameH);
        // Every case adds its switch under id 7, so the old one has to go first.
        h.form.deleteControl(7);
    }
}

TEST_F(SwitchTest, TheFrameShownFollowsStatePressAndHover)
{
    // 7 frames, pressed and hover groups and a disabled frame: 2 states a
    // group; normal frames 0-1, pressed 2-3, hover 4-5, disabled 6.
    SwitchControl_KGL* s = addSwitch(10, true, true, true);
    struct Case
    {
        std::uint32_t state;
        std::uint32_t pressedCount;
        std::uint32_t hoverCount;
        bool enabled;
        std::uint32_t frame;
    };
    // The frame is the start of the group plus the state within it: state 1 pressed is 2 + 1 = 3,
    // and state 1 under the pointer is 4 + 1 = 5. States 5 and 9 are past the two a group holds
    // and show as state 1. Pressed wins over hover, and disabled wins over both.
    const Case cases[] = {
        {0, 0, 0, true, 0}, {1, 0, 0, true, 1}, {5, 0, 0, true, 1},  {5, 1, 0, true, 3}, {0, 1, 0, true, 2},
        {0, 0, 1, true, 4}, {1, 0, 1, true, 5}, {9, 0, 1, true, 5},  {1, 1, 1, true, 3}, {1, 0, 0, false, 6},
        {0, 1, 1, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.pressedCount << " " << c.hoverCount);
        s->setState(c.state);
        // One switch serves all cases, so the counts are left over from the case before. Each call
        // moves a count by one, which is why loops bring it down or up to the wanted number.
        while (s->getPressedCount() > c.pressedCount)
            s->setPressed(false);
        while (s->getPressedCount() < c.pressedCount)
            s->setPressed(true);
        while (s->getHoverCount() > c.hoverCount)
            s->handleMessage(ControlMessage_KGL::pointerLeave, nullptr);
        while (s->getHoverCount() < c.hoverCount)
            s->handleMessage(ControlMessage_KGL::pointerEnter, nullptr);
        s->setEnabled(c.enabled);
        EXPECT_EQ(s->frameToShow(), c.frame);
        EXPECT_EQ(ctltest::rgb(shownColour()), ctltest::rgb(frameColour(c.frame)));
    }
}

TEST_F(SwitchTest, HoverAndPressedLooksAreCounters)
{
    SwitchControl_KGL* s = addSwitch(10, true, true, true);
    // A leave without an enter leaves the count at 0.
    s->handleMessage(ControlMessage_KGL::pointerLeave, nullptr);
    EXPECT_EQ(s->getHoverCount(), 0u);
    s->handleMessage(ControlMessage_KGL::pointerEnter, nullptr);
    // Two enters and one leave must leave 1: the look ends only when each enter has had its leave.
    // Like the hover count, the pressed count stops at 0 and does not wrap.
    s->handleMessage(ControlMessage_KGL::pointerEnter, nullptr);
    s->handleMessage(ControlMessage_KGL::pointerLeave, nullptr);
    EXPECT_EQ(s->getHoverCount(), 1u);
    s->setPressed(false);
    EXPECT_EQ(s->getPressedCount(), 0u);

    // The form sends the enter and leave itself as the pointer moves.
    SwitchControl_KGL* t = addSwitch(10, false, true, false);
    // Moved away from the first switch, which covers the same place, so that the pointer at (105,
    // 105) is over this one alone.
    t->setRect({100, 100, 120, 110});
    h.move(105, 105);
    EXPECT_EQ(t->getHoverCount(), 1u);
    h.move(5, 5);
    EXPECT_EQ(t->getHoverCount(), 0u);
}

// One step of a click sequence and what the listeners must hear after it.
struct Step
{
    std::uint32_t action; // press, release or double click
    std::uint32_t button;
    // An empty list means that the step must stay silent.
    std::vector<std::uint32_t> values; // the values notified by this step
    bool captured;                     // the switch holds the capture after it
    std::uint32_t state;
};

// A click sequence for one setting of the switch. The steps build on each other, so the state
// after one is the start of the next.
struct ModeCase
{
    const char* name;
    std::uint32_t mode;
    bool toggle;
    bool pressedFrames;
    bool mainButtonOnly;
    std::vector<Step> steps;
};

TEST_F(SwitchTest, ClickModesNotifyPressesAndReleasesAsTheyShould)
{
    // All cases use strip 14 with 4 frames. The pressed group changes what modes 1 and 4 do, not
    // just how they look. In mode 1 it makes the state fall back to 0 on the release, while
    // without it the press flips the state for good. In mode 4 it delays the flip from the press
    // to the release, and in both variants only the release is notified, with the new state.
    const ModeCase cases[] = {
        {"mode 0 takes no capture and never notifies a release", 0, true, false, false,
         {{MouseAction_UIA::press, 1, {1}, false, 1}, {MouseAction_UIA::release, 1, {}, false, 1}}},
        {"mode 1 momentary with a pressed group", 1, true, true, false,
         {{MouseAction_UIA::press, 1, {1}, true, 1}, {MouseAction_UIA::release, 1, {0}, false, 0}}},
        {"mode 1 toggles on the press and reports both", 1, true, false, false,
         {{MouseAction_UIA::press, 1, {1}, true, 1}, {MouseAction_UIA::release, 1, {1}, false, 1}}},
        {"mode 4 with a pressed group flips on the release", 4, true, true, false,
         {{MouseAction_UIA::press, 1, {}, true, 0}, {MouseAction_UIA::release, 1, {1}, false, 1}}},
        {"mode 4 without a pressed group flips on the press", 4, true, false, false,
         {{MouseAction_UIA::press, 1, {}, true, 1}, {MouseAction_UIA::release, 1, {1}, false, 1}}},
        {"mode 3 reports every button message unchanged", 3, true, true, false,
         {{MouseAction_UIA::press, 1, {0}, false, 0},
          {MouseAction_UIA::release, 1, {0}, false, 0},
          {MouseAction_UIA::doubleClick, 1, {0}, false, 0}}},
        {"main button only ignores the right button", 0, true, false, true,
         {{MouseAction_UIA::press, 2, {}, false, 0}, {MouseAction_UIA::press, 1, {1}, false, 1}}},
        {"without toggle the state stays", 1, false, false, false,
         {{MouseAction_UIA::press, 1, {0}, true, 0}, {MouseAction_UIA::release, 1, {0}, false, 0}}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchControl_KGL* s = addSwitch(14, c.pressedFrames, false, false, c.mode);
        s->setToggle(c.toggle);
        s->setMainButtonOnly(c.mainButtonOnly);
        for (const Step& step : c.steps) {
            records.clear();
            // Sent as a raw button event, because the cases need the right button and a double
            // click without its usual press and release around it.
            h.mouse(EventNumber_UIA::mouseButton, 35, 45, step.button, step.action);
            std::vector<std::uint32_t> values;
            for (const SwitchNotification& n : records) {
                EXPECT_EQ(n.source, EventNumber_UIA::mouseButton);
                values.push_back(n.value);
            }
            EXPECT_EQ(values, step.values) << step.action;
            EXPECT_EQ(h.form.getCaptureControl() == s, step.captured) << step.action;
            EXPECT_EQ(s->getValue(), step.state) << step.action;
        }
        // Taken off before the switch is deleted, so that nothing it sends while going reaches the
        // records of the next case.
        s->removeListener(&heard);
        h.form.deleteControl(7);
    }
}

TEST_F(SwitchTest, AutoRepeatSwallowsTheDelayThenRepeatsUntilTheRelease)
{
    // Mode 2 notifies on the press, then again from a form timer for as long as the button is
    // held.
    SwitchControl_KGL* s = addSwitch(14, false, false, false, 2);
    s->setRepeatDelay(3);
    s->setRepeatInterval(0); // every tick
    h.press(35, 45);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, EventNumber_UIA::mouseButton);
    EXPECT_EQ(h.form.getCaptureControl(), s);
    ASSERT_EQ(h.form.getTimers().size(), 1u);
    for (int tick = 1; tick <= 5; ++tick) {
        h.tick();
        // Ticks 1 to 3 are swallowed, the fourth and later notify.
        EXPECT_EQ(records.size(), tick <= 3 ? 1u : static_cast<std::size_t>(tick - 2)) << tick;
    }
    EXPECT_EQ(records.back().source, EventNumber_UIA::timer);
    records.clear();
    // The release itself is not notified, and it must give back both the timer and the capture.
    // The extra tick proves that no repeat comes after it.
    h.release(35, 45);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(h.form.getTimers().empty());
    EXPECT_EQ(h.form.getCaptureControl(), nullptr);
    h.tick();
    EXPECT_TRUE(records.empty());
}

TEST_F(SwitchTest, AClickGoesThroughTheFormAndShowsTheNextFrame)
{
    SwitchControl_KGL* s = addSwitch(14, false, false, false, 0);
    EXPECT_EQ(shownColour(), ctltest::rgb(frameColour(0)));
    h.press(35, 45);
    h.release(35, 45);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value, 1u);
    EXPECT_EQ(s->getValue(), 1u);
    // Repaints the changes and not the whole form, so frame 1 appears only if the click made the
    // switch mark itself as changed.
    h.paintChanges();
    EXPECT_EQ(h.pixel(35, 45), ctltest::rgb(frameColour(1)));
}

TEST_F(SwitchTest, CaptionMovesWithThePressedLook)
{
    SwitchControl_KGL* s = addSwitch(14, true, false, false, 1);
    s->setFontId(ctltest::fontId);
    s->setText("A");
    h.paintAll();
    // Margins of 1: the glyph's first column at x 31, row 41.
    EXPECT_EQ(h.pixel(31, 41), ctltest::rgb(ctltest::glyphColour('A')));
    // Pressing moves the caption one pixel right and down, from (31, 41) to (32, 42), so the old
    // place shows the bare background. The release brings it back.
    h.press(35, 45);
    h.paintAll();
    EXPECT_EQ(h.pixel(32, 42), ctltest::rgb(ctltest::glyphColour('A')));
    // State 1 with the pressed look: frame 1 + 2 states a group.
    EXPECT_EQ(h.pixel(31, 41), ctltest::rgb(frameColour(3)));
    h.release(35, 45);
    h.paintAll();
    EXPECT_EQ(h.pixel(31, 41), ctltest::rgb(ctltest::glyphColour('A')));
}

TEST_F(SwitchTest, ASwitchWithoutAFormEndsItsPressAtOnce)
{
    // With no form there is nobody to hold the capture, so no release could be waited for. The
    // switch therefore ends the press within the same message. The state flips once, on the press,
    // and so both records carry 1.
    SwitchControl_KGL s;
    s.setMode(1);
    s.addListener(&heard);
    heard.keep(changed, records);
    MouseEvent press;
    press.button = MouseButton_UIA::left;
    press.action = MouseAction_UIA::press;
    s.handleMessage(EventNumber_UIA::mouseButton, &press);
    EXPECT_FALSE(s.isPressActive());
    ASSERT_EQ(records.size(), 2u); // the press, then the release it could not wait for
    EXPECT_EQ(records[0].value, 1u);
    EXPECT_EQ(records[1].value, 1u);
}

TEST_F(SwitchTest, TheEndOfTheCaptureEndsThePressSilently)
{
    SwitchControl_KGL* s = addSwitch(14, true, false, false, 1);
    h.press(35, 45);
    records.clear();
    // Sent to the switch itself, this message stands for the loss of the capture. It must end the
    // press and drop the pressed look, without the notification that a real release in mode 1
    // would send.
    s->handleMessage(changed, nullptr);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(s->isPressActive());
    EXPECT_EQ(s->getPressedCount(), 0u);
    EXPECT_EQ(h.form.getCaptureControl(), nullptr);
}

TEST_F(SwitchTest, FrameCountsThatTheImageCannotHoldDrawNothingWrong)
{
    // The map claims 64 frames of a picture only 4 rows high: the frame is
    // 0 rows, the rect empty, nothing crashes and nothing is drawn.
    SwitchControl_KGL* s = addSwitch(17, true, true, true);
    EXPECT_EQ(s->getHeight(), 0);
    // Each group has (64 - 1) / 3 = 21 states, so state 40 lies past the end of its group as well.
    s->setState(40);
    s->setPressed(true);
    h.paintAll();
    EXPECT_EQ(h.pixel(31, 40), ctltest::rgb(ctltest::formColour));
    // Without a picture the state is still kept and notified.
    s->setBackgroundPicture(0);
    EXPECT_EQ(s->getFramesPerGroup(), 1u);
    EXPECT_EQ(s->frameToShow(), 0u);
}

// --- stream data ---

Record version9(std::uint32_t value)
{
    Record r;
    // The strip is the background picture of the text panel, and the state follows the panel.
    r.base({1, 2, 3, 4}).u32(9).textPanel(2, 0xFF000000u, 14, "caption").u32(value);
    // The order is toggle, hover frames, pressed frames, disabled frame, main button only, mode,
    // repeat interval, repeat delay and double click as press. The interval comes before the
    // delay; 5 and 3 differ so that a swap is noticed.
    r.u8(0).u8(1).u8(1).u8(0).u8(1).u32(2).u32(5).u32(3).u8(1);
    return r;
}

TEST(SwitchStream, WritesVersionNineAndReadsItBack)
{
    // Must outlive the switch below, so it is declared first.
    kgltest::RegionPoolScope pool;
    SwitchControl_KGL s;
    ASSERT_TRUE(ctltest::readRecord(s, version9(3).b));
    EXPECT_EQ(s.getValue(), 3u);
    EXPECT_FALSE(s.getToggle());
    EXPECT_TRUE(s.getHoverFrames());
    EXPECT_TRUE(s.getPressedFrames());
    EXPECT_FALSE(s.getDisabledFrame());
    EXPECT_TRUE(s.getMainButtonOnly());
    EXPECT_EQ(s.getMode(), 2u);
    EXPECT_EQ(s.getRepeatInterval(), 5u);
    EXPECT_EQ(s.getRepeatDelay(), 3u);
    EXPECT_TRUE(s.getDoubleClickAsPress());
    EXPECT_EQ(s.getText(), "caption");
    EXPECT_EQ(s.getBackgroundPicture(), 14u);
    EXPECT_EQ(ctltest::writeRecord(s), version9(3).b);
}

TEST(SwitchStream, OlderVersionsNameTheStripOnly)
{
    kgltest::RegionPoolScope pool;
    struct Case
    {
        std::uint32_t version;
        Record data;
    };
    Record v8, v7, v6, v5;
    // The meaningful values are the same in all four records: state 2, picture 33, mode 1,
    // interval 4 and delay 6. The 9s fill fields whose content must not reach the switch.
    v8.base({0, 0, 1, 1}).u32(8).u32(2).u32(33).u8(0).u8(1).u8(1).u8(0).u8(1).u32(1).u32(4).u32(6).u8(1);
    v7.base({0, 0, 1, 1}).u32(7).u32(2).u32(33).u32(9).u32(9).u32(9).u8(9);
    v7.u8(0).u8(1).u8(1).u8(0).u8(9).u8(1).u32(1).u32(4).u32(6).u8(1);
    v6.base({0, 0, 1, 1}).u32(6).u32(2).u32(33).u32(9).u32(9).u32(9).u32(9);
    // Here the flags are whole words, and 7 stands for true to show that a value other than 0
    // counts, not just 1. The record ends after the delay, with no double click flag.
    v6.u32(0).u32(7).u32(7).u32(0).u32(9).u32(7).u32(1).u32(4).u32(6);
    v5.base({0, 0, 1, 1}).u32(5).u32(9);
    // Version 5 has one more word after the version. The rest is copied from version 6, starting
    // behind 29 bytes of base data and 4 of version.
    v5.b.insert(v5.b.end(), v6.b.begin() + 33, v6.b.end());
    const Case cases[] = {{8, v8}, {7, v7}, {6, v6}, {5, v5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SwitchControl_KGL s;
        // Versions 7 and 8 store this flag as true, while 5 and 6 lack it and must keep the false
        // set here.
        s.setDoubleClickAsPress(false);
        ASSERT_TRUE(ctltest::readRecord(s, c.data.b));
        EXPECT_EQ(s.getValue(), 2u);
        EXPECT_FALSE(s.getToggle());
        EXPECT_TRUE(s.getHoverFrames());
        EXPECT_TRUE(s.getPressedFrames());
        EXPECT_FALSE(s.getDisabledFrame());
        EXPECT_TRUE(s.getMainButtonOnly());
        EXPECT_EQ(s.getMode(), 1u);
        EXPECT_EQ(s.getRepeatInterval(), 4u);
        EXPECT_EQ(s.getRepeatDelay(), 6u);
        EXPECT_EQ(s.getDoubleClickAsPress(), c.version >= 7);
        // These records hold a picture id but no background mode, so the reader has to choose
        // picture mode itself.
        EXPECT_EQ(s.getBackgroundMode(), PanelItem_KGL::modePicture);
        EXPECT_EQ(s.getBackgroundPicture(), 33u);
    }
}

TEST(SwitchStream, RejectedVersionsAndCutRecordsFailAndKeepTheSwitch)
{
    kgltest::RegionPoolScope pool;
    // 4 and 10 lie just outside the accepted versions 5 to 9.
    for (std::uint32_t version : {0u, 4u, 10u, 99u}) {
        SCOPED_TRACE(version);
        Record r = version9(1);
        r.b[29] = static_cast<std::uint8_t>(version); // the version word after the base data
        SwitchControl_KGL s;
        EXPECT_FALSE(ctltest::readRecord(s, r.b));
        // The record holds state 1, mode 2, no toggle and a caption, so these defaults show that a
        // refused version changes none of the four.
        EXPECT_EQ(s.getValue(), 0u);
        EXPECT_EQ(s.getMode(), 0u);
        EXPECT_TRUE(s.getToggle());
        EXPECT_EQ(s.getText(), "");
    }
    ctltest::expectEveryCutFails<SwitchControl_KGL>(version9(1).b);
}

} // namespace
