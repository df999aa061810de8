/*
 * Tests the control base class without a real form. A recording owner logs the calls that a
 * control makes to its form, recording listeners log its notifications, and ProbeControl logs the
 * clip at each draw. The fixture leaves owner and control apart, so a test can prepare the control
 * first and attach the owner afterwards, which keeps the preparation out of the log. Covered are
 * layer and rect changes, invalid parts, focus, listeners that change during a notification,
 * sizing, painting under a clip and the services asked of the form.
 */
#include "Control_KGL.h"

#include "Common/Region_GP.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"
#include "support/ControlTestDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using kgltest::RecordingControlOwner;
using kgltest::RecordingListener;

namespace {

// A control that can take the focus, counts endEdit and, when drawing,
// fills everything it is allowed to (the clip alone limits it).
class ProbeControl : public Control_KGL
{
public:
    explicit ProbeControl(bool focusable = true) { setCanFocus(focusable); }
    void mark() { setMarked(true); }

    void endEdit() override { ++endEdits; }
    void draw(Picture_UIA* picture) override
    {
        clipsSeen.push_back(picture->getClip());
        clippingSeen.push_back(picture->isClipping());
        // Reaches far beyond the 40 by 30 pictures of the paint tests, so the pixels that turn red
        // are exactly those the clip lets through.
        picture->fillRect(-1000, -1000, 3000, 3000, 0xFFFF0000);
    }

    int endEdits = 0;
    std::vector<Rect> clipsSeen;
    std::vector<bool> clippingSeen;
};

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ControlTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before the owner and the control and destroyed after them.
    // The control in turn goes before the owner, so an attached control does not outlive the
    // object it points to.
    kgltest::RegionPoolScope pool;
    RecordingControlOwner owner;
    ProbeControl control;
};

TEST_F(ControlTest, SetLayerClampsAboveSevenToSixAndTellsTheOwnerOnlyOfChanges)
{
    struct Case
    {
        std::uint32_t asked;
        std::uint32_t stored;
    };
    const Case cases[] = {{0, 0}, {7, 7}, {8, 6}, {9, 6}, {0xFFFFFFFF, 6}, {3, 3}};
    for (const Case& c : cases) {
        ProbeControl probe;
        RecordingControlOwner form;
        probe.attachOwner(&form);
        probe.setLayer(c.asked);
        EXPECT_EQ(probe.getLayer(), c.stored) << c.asked;
        // The default layer is 3: asking for it again changes nothing.
        const std::size_t expectedCalls = c.stored == Control_KGL::defaultLayer ? 0 : 1;
        EXPECT_EQ(form.calls.size(), expectedCalls) << c.asked;
    }
}

TEST_F(ControlTest, SetRectWithTheSameRectDoesNothing)
{
    control.setRect({0, 0, 50, 20});
    // Clears the marks left by the first setRect; with the owner attached only after that,
    // whatever shows up below comes from the second call.
    control.takeInvalidParts();
    control.attachOwner(&owner);
    control.setRect({0, 0, 50, 20});
    EXPECT_EQ(control.getInvalidParts(), 0u);
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(ControlTest, MovingHandsTheFormOnlyTheUncoveredStrip)
{
    control.setRect({0, 0, 50, 20});
    control.takeInvalidParts();
    control.attachOwner(&owner);
    control.setRect({10, 0, 60, 20});
    EXPECT_EQ(control.getInvalidParts(), Control_KGL::allParts);
    EXPECT_TRUE(sameRect(control.getRect(), {10, 0, 60, 20}));
    ASSERT_EQ(owner.invalidated.size(), 1u);
    ASSERT_EQ(owner.invalidated[0].size(), 1u);
    // The old rect spans x 0 to 50 and the new one 10 to 60, so the form has to repaint only x 0
    // to 10. The strip from 50 to 60 belongs to the control, which has marked all its parts.
    EXPECT_EQ(owner.invalidated[0][0], (RegionRect_GP{0, 0, 10, 20}));
}

TEST_F(ControlTest, ShrinkingHandsTheFormTheRingAroundTheNewRect)
{
    control.setRect({0, 0, 50, 50});
    control.attachOwner(&owner);
    control.setRect({10, 10, 40, 40});
    ASSERT_EQ(owner.invalidated.size(), 1u);
    // The pieces are united before testing because the number and order of the rectangles that
    // make up the ring are not part of the rule.
    Region_GP ring;
    for (const RegionRect_GP& r : owner.invalidated[0]) {
        Region_GP part(r);
        Region_GP::unite(ring, ring, part);
    }
    EXPECT_EQ(ring.testRect(RegionRect_GP{10, 10, 40, 40}), Region_GP::kOutside);
    EXPECT_EQ(ring.testRect(RegionRect_GP{0, 0, 50, 10}), Region_GP::kInside);
    EXPECT_EQ(ring.testRect(RegionRect_GP{40, 10, 50, 40}), Region_GP::kInside);
    EXPECT_EQ(ring.testRect(RegionRect_GP{0, 40, 50, 50}), Region_GP::kInside);
}

TEST_F(ControlTest, GrowingFromAnEmptyRectHandsTheFormNothing)
{
    control.attachOwner(&owner);
    control.setRect({5, 5, 25, 25});
    // The owner is still called once, with a region that holds no rectangle: an empty old rect
    // uncovers nothing.
    ASSERT_EQ(owner.invalidated.size(), 1u);
    EXPECT_TRUE(owner.invalidated[0].empty());
    EXPECT_EQ(control.getInvalidParts(), Control_KGL::allParts);
}

TEST_F(ControlTest, InvalidateZeroMeansAllPartsAndUpdateRegionIsTheRect)
{
    ProbeControl a;
    ProbeControl b;
    a.invalidate(0);
    b.invalidate(0xFFFF);
    EXPECT_EQ(a.getInvalidParts(), b.getInvalidParts());
    a.takeInvalidParts();
    // Marks add up until they are taken: 0x10 and 0x01 give 0x11, and taking them resets the
    // control to 0.
    a.invalidate(0x10);
    a.invalidate(0x01);
    EXPECT_EQ(a.takeInvalidParts(), 0x11u);
    EXPECT_EQ(a.getInvalidParts(), 0u);

    control.setRect({3, 4, 13, 24});
    // Starts as an unrelated area, so it shows that a call with no parts answers false and leaves
    // the region alone, while a call with a part replaces it instead of adding to it.
    Region_GP out(RegionRect_GP{100, 100, 200, 200});
    EXPECT_FALSE(control.getUpdateRegion(out, 0));
    EXPECT_EQ(out.bounds, (RegionRect_GP{100, 100, 200, 200}));
    EXPECT_TRUE(control.getUpdateRegion(out, 1));
    EXPECT_EQ(out.bounds, (RegionRect_GP{3, 4, 13, 24}));

    ProbeControl empty;
    // True even though there is nothing to draw: the answer follows the parts, and the emptied
    // region tells that the rect is empty.
    EXPECT_TRUE(empty.getUpdateRegion(out, 1));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(ControlTest, OnlyALeftPressOrDoubleClickAsksForTheFocus)
{
    struct Case
    {
        std::uint32_t button;
        std::uint32_t action;
        bool asks;
    };
    const Case cases[] = {
        {MouseButton_UIA::left, MouseAction_UIA::press, true},
        {MouseButton_UIA::left, MouseAction_UIA::doubleClick, true},
        {MouseButton_UIA::left, MouseAction_UIA::release, false},
        {MouseButton_UIA::right, MouseAction_UIA::press, false},
        {MouseButton_UIA::middle, MouseAction_UIA::press, false},
    };
    for (const bool focusable : {true, false}) {
        for (const Case& c : cases) {
            ProbeControl probe(focusable);
            RecordingControlOwner form;
            probe.attachOwner(&form);
            MouseEvent event;
            event.button = c.button;
            event.action = c.action;
            EXPECT_FALSE(probe.send(EventNumber_UIA::mouseButton, &event));
            ASSERT_EQ(form.calls.size(), c.asks ? 1u : 0u) << c.button << "/" << c.action;
            if (c.asks) {
                EXPECT_EQ(form.calls[0].what, "focus");
                EXPECT_EQ(form.calls[0].control, &probe);
                // A control that cannot take the focus still calls the form, and passes 0 to say
                // so.
                EXPECT_EQ(form.calls[0].a, focusable ? 1u : 0u);
            }
        }
    }
    // Without a form a click is simply not consumed.
    ProbeControl loose;
    MouseEvent press{0, 0, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    EXPECT_FALSE(loose.send(EventNumber_UIA::mouseButton, &press));
}

TEST_F(ControlTest, EndEditMessageIsConsumedAndOthersAreNot)
{
    // The number that listeners hear for a focus change makes the control call endEdit when it is
    // sent to the control itself. The data pointer may be null here.
    EXPECT_TRUE(control.send(ControlMessage_KGL::focus, nullptr));
    EXPECT_EQ(control.endEdits, 1);
    EXPECT_FALSE(control.send(ControlMessage_KGL::changed, nullptr));
    EXPECT_FALSE(control.send(ControlMessage_KGL::pair, nullptr));
    EXPECT_FALSE(control.send(EventNumber_UIA::keyDown, nullptr));
    EXPECT_EQ(control.endEdits, 1);
}

TEST_F(ControlTest, EnableAndShowTellTheFormOnlyOnChangeAndShowingInvalidates)
{
    control.attachOwner(&owner);
    // A new control is disabled and hidden, so both calls ask for the state it already has.
    control.setEnabled(false);
    control.setVisible(false);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(control.getInvalidParts(), 0u);

    control.setEnabled(true);
    EXPECT_EQ(control.getInvalidParts(), 0u);
    control.setVisible(true);
    EXPECT_EQ(control.getInvalidParts(), Control_KGL::allParts);
    control.takeInvalidParts();
    control.setVisible(false);
    EXPECT_EQ(control.getInvalidParts(), 0u);
    control.setEnabled(true);
    // Three entries for six calls: the first two and the last one changed nothing.
    EXPECT_EQ(owner.names(), (std::vector<std::string>{"enabled", "visible", "visible"}));
    EXPECT_TRUE(control.isEnabled());
    EXPECT_FALSE(control.isVisible());
}

TEST_F(ControlTest, FocusIsReportedAndLosingItClearsTheMark)
{
    RecordingListener listener;
    std::vector<std::uint8_t> focusedSeen;
    listener.action = [&](std::uint32_t message, void* data) {
        ASSERT_EQ(message, ControlMessage_KGL::focus);
        const auto* record = static_cast<const ControlFocusNotification*>(data);
        EXPECT_EQ(record->source, 0u);
        EXPECT_EQ(record->event, 0u);
        focusedSeen.push_back(record->focused);
    };
    control.setId(42);
    control.addListener(&listener);
    control.mark();
    control.setFocused(true);
    EXPECT_TRUE(control.isFocused());
    EXPECT_TRUE(control.isMarked());
    EXPECT_EQ(control.takeInvalidParts(), Control_KGL::allParts);
    control.setFocused(false);
    EXPECT_FALSE(control.isFocused());
    EXPECT_FALSE(control.isMarked());
    EXPECT_EQ(focusedSeen, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(listener.heard.at(0).controlId, 42u);

    // A control that cannot take the focus ignores it altogether.
    ProbeControl plain(false);
    RecordingListener quiet;
    plain.addListener(&quiet);
    plain.setFocused(true);
    EXPECT_FALSE(plain.isFocused());
    EXPECT_EQ(plain.getInvalidParts(), 0u);
    EXPECT_TRUE(quiet.heard.empty());
}

TEST_F(ControlTest, NotifyOrsTheAnswersAndStopsAtTheFirstOnlyWhenAsked)
{
    RecordingListener no1(false);
    RecordingListener yes(true);
    RecordingListener no2(false);
    control.setId(7);
    EXPECT_FALSE(control.notify(ControlMessage_KGL::changed, nullptr, false));
    control.addListener(&no1);
    control.addListener(&yes);
    control.addListener(&no2);

    int payload = 0;
    EXPECT_TRUE(control.notify(ControlMessage_KGL::changed, &payload, false));
    EXPECT_EQ(no2.heard.size(), 1u);
    EXPECT_EQ(no1.heard[0].controlId, 7u);
    EXPECT_EQ(no1.heard[0].data, &payload);

    // With the stop flag set, the round ends at the second listener, so its count rises to 2 while
    // the third stays at 1.
    EXPECT_TRUE(control.notify(ControlMessage_KGL::changed, &payload, true));
    EXPECT_EQ(yes.heard.size(), 2u);
    EXPECT_EQ(no2.heard.size(), 1u);

    no1.heard.clear();
    ControlPairNotification seen{};
    no1.action = [&](std::uint32_t message, void* data) {
        EXPECT_EQ(message, ControlMessage_KGL::pair);
        seen = *static_cast<ControlPairNotification*>(data);
    };
    EXPECT_TRUE(control.notifyPair(11, 22));
    EXPECT_EQ(seen.first, 11u);
    EXPECT_EQ(seen.second, 22u);
    EXPECT_EQ(no2.heard.size(), 2u); // no early stop for pairs
}

TEST_F(ControlTest, ListenersMayLeaveOrJoinWhileANotificationRuns)
{
    RecordingListener first;
    RecordingListener second;
    RecordingListener third;
    RecordingListener late;
    control.addListener(&first);
    control.addListener(&second);
    control.addListener(&third);
    // The first listener takes itself and the second out, then adds one.
    first.action = [&](std::uint32_t, void*) {
        control.removeListener(&first);
        control.removeListener(&second);
        control.addListener(&late);
    };
    control.notify(ControlMessage_KGL::changed, nullptr, false);
    EXPECT_EQ(first.heard.size(), 1u);
    // Removed before its turn, so it must not be called even though the round had already begun.
    // Of the three listeners two left and one joined, which makes 2.
    EXPECT_TRUE(second.heard.empty());
    EXPECT_EQ(control.getListenerCount(), 2u);

    // Every listener removes all of them: the round ends cleanly.
    ProbeControl other;
    RecordingListener a;
    RecordingListener b;
    other.addListener(&a);
    other.addListener(&b);
    a.action = [&](std::uint32_t, void*) {
        other.removeListener(&a);
        other.removeListener(&b);
    };
    // The list is empty by the time the first action returns, so the round has to notice that
    // instead of going on to the second entry.
    other.notify(ControlMessage_KGL::changed, nullptr, false);
    EXPECT_TRUE(b.heard.empty());
    EXPECT_EQ(other.getListenerCount(), 0u);
}

TEST_F(ControlTest, RemoveListenerTakesOnlyTheFirstEqualEntry)
{
    RecordingListener twice;
    control.addListener(&twice);
    control.addListener(&twice);
    // Null is not stored, while the same listener may be entered twice and would then hear a
    // message once per entry. One removal leaves one entry, and so one message.
    control.addListener(nullptr);
    EXPECT_EQ(control.getListenerCount(), 2u);
    control.removeListener(&twice);
    control.notify(ControlMessage_KGL::changed, nullptr, false);
    EXPECT_EQ(twice.heard.size(), 1u);
    RecordingListener stranger;
    control.removeListener(&stranger);
    EXPECT_EQ(control.getListenerCount(), 1u);
}

TEST_F(ControlTest, SizingModesMoveTheEdgesThatFollowTheForm)
{
    struct Case
    {
        std::uint32_t sizing;
        Rect expected;
    };
    const Rect start{10, 20, 30, 40};
    // The low hex digit governs left and right, the next one top and bottom: 1 moves only the far
    // edge, 2 moves both. With a growth of 5 by 7, 0x12 turns {10, 20, 30, 40} into {15, 20, 35,
    // 47}. The digits are values, not flags, so 3 is not 1 and 2 together but leaves the edges
    // alone, and a bit above the two digits is ignored, as 0x101 shows.
    const Case cases[] = {
        {0x00, {10, 20, 30, 40}}, {0x01, {10, 20, 35, 40}}, {0x02, {15, 20, 35, 40}},
        {0x10, {10, 20, 30, 47}}, {0x20, {10, 27, 30, 47}}, {0x21, {10, 27, 35, 47}},
        {0x12, {15, 20, 35, 47}}, {0x03, {10, 20, 30, 40}}, {0x0F, {10, 20, 30, 40}},
        {0x30, {10, 20, 30, 40}}, {0x101, {10, 20, 35, 40}},
    };
    for (const Case& c : cases) {
        ProbeControl probe;
        probe.setRect(start);
        probe.setSizing(c.sizing);
        EXPECT_TRUE(sameRect(probe.getSizedRect(5, 7), c.expected)) << std::hex << c.sizing;
    }
    // A damaged rect at the end of the range saturates instead of wrapping.
    ProbeControl far;
    const std::int32_t big = std::numeric_limits<std::int32_t>::max() - 1;
    far.setRect({big - 50, 0, big, 10});
    far.setSizing(0x02);
    // left moves from big - 50 to big - 30, but big + 20 is 19 past the limit, so right stops
    // there and the width drops from 50 to 31.
    const Rect r = far.getSizedRect(20, 0);
    EXPECT_EQ(r.right, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(r.left, big - 30);
}

TEST_F(ControlTest, PaintDrawsEachRectangleOfTheRegionClippedAndRestoresTheClip)
{
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(40, 30, true));
    picture.fillRect(0, 0, 40, 30, 0xFF000000);
    const RegionRect_GP parts[] = {{2, 2, 6, 4}, {20, 10, 25, 30}};
    Region_GP region;
    for (const RegionRect_GP& r : parts) {
        Region_GP one(r);
        Region_GP::unite(region, region, one);
    }
    EXPECT_TRUE(control.paint(&picture, region));
    EXPECT_EQ(control.clipsSeen.size(), 2u);
    EXPECT_FALSE(picture.isClipping());
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            // Right and bottom edges are exclusive: {2, 2, 6, 4} covers 4 by 2 pixels. The second
            // rectangle ends at the picture's height, so its y needs no upper check.
            const bool inside = (x >= 2 && x < 6 && y >= 2 && y < 4) || (x >= 20 && x < 25 && y >= 10);
            ASSERT_EQ(picture.getPixels()[y * 40 + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST_F(ControlTest, PaintKeepsWithinAClipAlreadyInForceAndItsOrigin)
{
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(40, 30, true));
    picture.fillRect(0, 0, 40, 30, 0xFF000000);
    picture.setOrigin({10, 5});
    picture.setClipRect({0, 0, 8, 8});
    const Picture_UIA::ClipState before = picture.getClipState();

    // A single rectangle without a node list counts as that one box.
    const Region_GP region(RegionRect_GP{4, 4, 20, 20});
    ASSERT_EQ(region.head, nullptr);
    control.paint(&picture, region);
    ASSERT_EQ(control.clipsSeen.size(), 1u);
    // The region {4, 4, 20, 20} cut by the clip {0, 0, 8, 8} leaves {4, 4, 8, 8}, in coordinates
    // relative to the origin.
    EXPECT_TRUE(sameRect(control.clipsSeen[0], {4, 4, 8, 8}));
    const Picture_UIA::ClipState after = picture.getClipState();
    EXPECT_TRUE(after.clipping);
    EXPECT_TRUE(sameRect(after.clip, before.clip));
    EXPECT_EQ(after.origin.x, 10);
    EXPECT_EQ(after.origin.y, 5);
    int red = 0;
    for (std::uint32_t i = 0; i < 40u * 30u; ++i)
        red += picture.getPixels()[i] == 0xFFFF0000u;
    // 4 by 4 pixels pass the clip. With the origin at (10, 5) the first of them is column 14 of
    // row 9, which the next check reads from the picture directly.
    EXPECT_EQ(red, 16);
    EXPECT_EQ(picture.getPixels()[(5 + 4) * 40 + 10 + 4], 0xFFFF0000u);

    // Where the region misses the clip, draw sees an empty clip.
    control.clipsSeen.clear();
    control.paint(&picture, Region_GP(RegionRect_GP{20, 20, 30, 30}));
    ASSERT_EQ(control.clipsSeen.size(), 1u);
    EXPECT_TRUE(control.clipsSeen[0].isEmpty());

    control.clipsSeen.clear();
    // An empty region makes no call to draw at all, unlike a region that misses the clip, and
    // still counts as success.
    EXPECT_TRUE(control.paint(&picture, Region_GP()));
    EXPECT_TRUE(control.clipsSeen.empty());
}

TEST_F(ControlTest, FormServicesGoToTheOwnerAndAreHarmlessWithoutOne)
{
    Picture_UIA picture;
    owner.picture = &picture;
    // Run without an owner, with one and after detaching. The order matters: the expected names
    // and indices below follow it, and the capture is released last.
    const auto useAll = [](ProbeControl& c) {
        c.setCapture();
        c.startTimer(5, 2);
        c.stopTimer(5);
        c.setCursor(3);
        c.resetCursor();
        c.takeKeyboard();
        c.releaseKeyboard();
        c.releasePicture(9);
        c.bringToFront();
        c.releaseCapture();
    };

    useAll(control);
    EXPECT_EQ(control.getPicture(9), nullptr);
    EXPECT_FALSE(control.hasCapture());

    control.attachOwner(&owner);
    EXPECT_EQ(control.getOwner(), &owner);
    EXPECT_EQ(control.getPicture(9), &picture);
    control.setCapture();
    EXPECT_TRUE(control.hasCapture());
    ProbeControl other;
    other.attachOwner(&owner);
    EXPECT_FALSE(other.hasCapture());
    owner.calls.clear();
    useAll(control);
    // Ten calls give eleven entries, because takeKeyboard first asks for the focus and then for
    // the keyboard; the entries after that sit one place later than their calls.
    EXPECT_EQ(owner.names(), (std::vector<std::string>{"capture", "addTimer", "removeTimer", "cursor", "resetCursor",
                                                        "focus", "keyboard", "keyboard", "releasePicture", "front",
                                                        "release"}));
    EXPECT_EQ(owner.calls[1].a, 5u);
    EXPECT_EQ(owner.calls[1].b, 2u);
    EXPECT_EQ(owner.calls[3].a, 3u);
    EXPECT_EQ(owner.calls[5].a, 1u); // takeKeyboard asks for the focus outright
    EXPECT_EQ(owner.calls[6].a, 1u);
    EXPECT_EQ(owner.calls[7].a, 0u);
    EXPECT_FALSE(control.hasCapture());

    control.detachOwner();
    EXPECT_EQ(control.getOwner(), nullptr);
    owner.calls.clear();
    useAll(control);
    EXPECT_TRUE(owner.calls.empty());
}

} // namespace
