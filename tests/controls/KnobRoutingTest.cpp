// What the bound knobs, the key-point button and the logo do with mouse
// buttons: the Alt-click, the right button, and what goes on to the
// toolkit's selector. Real mouse event records through the form manager.
#include "BoundPanel.h"

using namespace boundtest;

namespace {

constexpr std::uint32_t alt = Modifier_UIA::alt;
constexpr std::uint32_t right = MouseButton_UIA::right;

class KnobRouting : public BoundPanelTest
{
protected:
    // Five pixels in from the corner, clear of the border and still within each control used here.
    static Point inside(const Rect& r) { return {r.left + 5, r.top + 5}; }
};

TEST_F(KnobRouting, AltClickRestoresTheDefaultAndTellsThePanelAsADragWould)
{
    // Starts away from the default, so that the restored value can be told from an ignored click.
    panel.knob->setValue(0.9f);
    const Point at = inside(knobRect);
    EXPECT_TRUE(press(at.x, at.y, MouseButton_UIA::left, alt));
    EXPECT_FLOAT_EQ(panel.knob->getValue(), 0.5f) << "the middle step of 128";
    ASSERT_EQ(panel.heard.size(), 1u);
    const TestPanel::Heard& h = panel.heard[0];
    EXPECT_EQ(h.id, static_cast<std::uint32_t>(knobId));
    EXPECT_EQ(h.record.source, EventNumber_UIA::mouseButton);
    // The step goes with the value: 0.5 x 128 = 64 here, and 0.25 x 128 = 32 after the double
    // click.
    EXPECT_EQ(h.record.stepIndex, 64);
    EXPECT_FLOAT_EQ(h.record.value, 0.5f);
    EXPECT_EQ(h.event.modifiers, alt);
    EXPECT_EQ(h.event.x, at.x);
    EXPECT_FALSE(panel.knob->hasCapture()) << "no drag starts";

    // A double click with Alt too, with the default the panel stored.
    panel.knob->setDefaultValue(0.25f);
    mouse(EventNumber_UIA::mouseButton, at.x, at.y, MouseButton_UIA::left, MouseAction_UIA::doubleClick, alt);
    EXPECT_FLOAT_EQ(panel.knob->getValue(), 0.25f);
    ASSERT_EQ(panel.heard.size(), 2u);
    EXPECT_EQ(panel.heard[1].record.stepIndex, 32);

    // A release with Alt is an ordinary release.
    panel.knob->setValue(0.75f);
    // A release that restored the default as well would put 0.25 back here.
    release(at.x, at.y, MouseButton_UIA::left, alt);
    EXPECT_FLOAT_EQ(panel.knob->getValue(), 0.75f);
}

TEST_F(KnobRouting, ALearnableKnobOpensTheMidiMenuOnTheRightButtonsRelease)
{
    const Point at = inside(knobRect);
    // The press goes to the selector and starts a drag; the menu has to wait for the release,
    // which must then end that drag itself.
    press(at.x, at.y, right);
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr) << "nothing opens on the press";
    ASSERT_EQ(panel.heard.size(), 1u) << "the selector took the press";
    EXPECT_TRUE(panel.knob->hasCapture());

    EXPECT_TRUE(release(at.x, at.y, right));
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), panel.getMidiMenu());
    EXPECT_EQ(panel.getMenuControl(), panel.knob);
    // The panel still has just the press on record, so the release did not pass through the
    // selector.
    EXPECT_EQ(panel.heard.size(), 1u) << "the release is the menu's";
    // The drag the press began is over: with the menu gone the knob does
    // not follow the pointer.
    EXPECT_FALSE(panel.knob->hasCapture());
}

TEST_F(KnobRouting, AKnobThatIsNotLearnableLeavesTheRightButtonToTheSelector)
{
    const Point at = inside(fixedKnobRect);
    press(at.x, at.y, right);
    release(at.x, at.y, right);
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr);
    // Both halves of the click are reported, and the selector's own release handling gives up the
    // capture.
    ASSERT_EQ(panel.heard.size(), 2u);
    EXPECT_EQ(panel.heard[1].event.action, MouseAction_UIA::release);
    EXPECT_FALSE(panel.fixedKnob->hasCapture());
}

TEST_F(KnobRouting, ADepthKnobOpensTheFullMenuOnTheRightPress)
{
    const Point at = inside(depthRect);
    EXPECT_TRUE(press(at.x, at.y, right));
    // Unlike the learnable knob, which opens its MIDI menu on release, this one opens the context
    // menu at once, so no drag begins.
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), panel.getContextMenu());
    EXPECT_EQ(panel.getMenuControl(), panel.depth);
    EXPECT_TRUE(panel.heard.empty()) << "the press is the menu's";
    EXPECT_FALSE(panel.depth->hasCapture());
    // The release of that click lands on the menu's border and chooses
    // nothing.
    release(at.x, at.y, right);
    EXPECT_TRUE(panel.getContextMenu()->isOpen());
    EXPECT_TRUE(panel.heard.empty());
}

TEST_F(KnobRouting, AltClickOnADepthKnobWhileAssigningSetsNoModulation)
{
    // Differs from the 0.5 expected in assign mode, so the two meanings of the Alt-click can be
    // told apart.
    panel.depth->setDefaultValue(0.0f);
    const Point at = inside(depthRect);
    panel.depth->setValue(0.8f);
    press(at.x, at.y, MouseButton_UIA::left, alt);
    EXPECT_FLOAT_EQ(panel.depth->getValue(), 0.0f) << "not assigning: the default";

    app().setAssignMode(true, app().sources[3]);
    ASSERT_TRUE(panel.isAssignMode());
    panel.depth->setValue(0.8f);
    press(at.x, at.y, MouseButton_UIA::left, alt);
    // In assign mode the value stands for an amount around the middle: the stored default of 0
    // would mean a full amount to the negative side, while 0.5 means none.
    EXPECT_FLOAT_EQ(panel.depth->getValue(), 0.5f) << "an amount of 0";
    ASSERT_EQ(panel.heard.size(), 2u);
    EXPECT_EQ(panel.heard[1].record.source, EventNumber_UIA::mouseButton);
    EXPECT_EQ(panel.heard[1].record.stepIndex, 64);
    EXPECT_FLOAT_EQ(panel.heard[1].record.value, 0.5f);

    // Alt with the right button is the Alt-click too, not the menu.
    panel.depth->setValue(0.8f);
    // Assign mode is still on, so 0.5 is expected again. Alt is looked at before the button, or
    // the context menu would open.
    press(at.x, at.y, right, alt);
    EXPECT_FLOAT_EQ(panel.depth->getValue(), 0.5f);
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr);
}

TEST_F(KnobRouting, ALeftPressOnAKnobDragsAndBringsTheMidiLineUpToDate)
{
    // The cast gives both pointers one type, which the braced list needs.
    for (QDSelectorKnob* knob : {panel.knob, static_cast<QDSelectorKnob*>(panel.depth)}) {
        panel.receiverState = 16;
        panel.assignment = 21;
        // The marker shows that the press itself writes the MIDI line, not an earlier entry.
        panel.getMidiLabel()->setText(untouched);
        const Point at = inside(knob->getRect());
        press(at.x, at.y);
        EXPECT_TRUE(knob->hasCapture()) << knob->getId();
        EXPECT_EQ(panel.getMidiLabel()->getText(), "MIDI CC = 21  CHAN = OMNI  ");
        const float before = knob->getPosition();
        // Moving up raises the position: 13 of 39 pixels is a third of the range, so the start
        // must leave that much room above it.
        move(at.x, at.y - 13); // 13 of the 39 pixels a 40-pixel knob's drag spans
        EXPECT_NEAR(knob->getPosition(), before + 13.0f / 39.0f, 1e-5f);
        release(at.x, at.y - 13);
        EXPECT_FALSE(knob->hasCapture());
    }
}

TEST_F(KnobRouting, TheKeyPointButtonAsksItsPanelForASnapshotOnTheRightButton)
{
    const Point at = inside(fadeRect);
    EXPECT_TRUE(press(at.x, at.y, right));
    EXPECT_TRUE(mouse(EventNumber_UIA::mouseButton, at.x, at.y, right, MouseAction_UIA::doubleClick));
    // The double click asks for the snapshot once more with the same text; it is not swallowed as
    // part of the first press.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"snapshot 205 65 11", "snapshot 205 65 11"}));
    EXPECT_TRUE(panel.heard.empty());
    EXPECT_EQ(panel.fade->getPanel(), &panel);

    press(at.x, at.y);
    EXPECT_EQ(panel.heard.size(), 1u) << "the left button goes to the selector";
    release(at.x, at.y);
    // Still the two requests from the right button: a left click asks for no snapshot.
    EXPECT_EQ(panel.calls.size(), 2u);
}

TEST_F(KnobRouting, TheLogoTakesEveryMouseMessageAndCannotBeTurnedByHand)
{
    const Point at = inside(logoRect);
    // Kept for an exact comparison at the end: press, drag and wheel are all answered as handled,
    // yet none may shift the position or reach the panel.
    const float before = panel.logo->getPosition();
    EXPECT_TRUE(press(at.x, at.y));
    EXPECT_TRUE(move(at.x, at.y - 30));
    EXPECT_TRUE(release(at.x, at.y - 30));
    MouseEvent wheel = kgltest::mouseEvent(at.x, at.y, 0, 0, 0, 120);
    EXPECT_TRUE(send(EventNumber_UIA::mouseWheel, &wheel));
    EXPECT_EQ(panel.logo->getPosition(), before);
    EXPECT_TRUE(panel.heard.empty());
    EXPECT_FALSE(panel.logo->hasCapture());
}

} // namespace
