// The step editor: the bar layout, drawing values with the mouse, the
// step-count menu, what each display mode paints and the play marker.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "DisplayTestSupport.h"
#include "Menus/PopupMenu_KGL.h"
#include "controls/QDSequencer.h"

#include <string>
#include <vector>

using displaytest::over;
using displaytest::rgb;

namespace {

// A 128 x 64 step editor at (10, 10) with four bars of 32 pixels, on a form.
struct Editor
{
    // Module and step count are set before the editor joins the form and gets its rectangle, so
    // the bars must come out right when the size arrives last: 128 / 4 gives 32 pixels each, with
    // left edges at 10, 42, 74 and 106.
    explicit Editor(std::uint32_t steps = 4)
    {
        editor = new QDSequencer;
        editor->setModule(&module);
        editor->setStepCount(steps);
        h.add(editor, 9, {10, 10, 138, 74});
    }
    float step(int i) const { return module.getParameter(QDSequencer::firstStepParameter + i); }
    void setStep(int i, float v) { module.setParameter(QDSequencer::firstStepParameter + i, v); }

    // Declared before the harness, so it is destroyed after it and outlives the form that the
    // editor was added to.
    StepSequencerModule module;
    ctltest::Harness h{{}, {200, 100}};
    QDSequencer* editor = nullptr;
};

// Reduces the bars to their widths so that a whole layout can be compared at once.
std::vector<std::int32_t> widths(const QDSequencer& s)
{
    std::vector<std::int32_t> out;
    for (const Rect& bar : s.getBars())
        out.push_back(bar.right - bar.left);
    return out;
}

constexpr std::uint32_t black = 0x000000u;
constexpr std::uint32_t cyan = rgb(QDSequencer::valueColour);

} // namespace

TEST(QDSequencer, TheBarsTileTheWidthRoundingHalfUp)
{
    QDSequencer s;
    s.setRect({0, 0, 128, 64});
    s.setStepCount(3);
    // The borders, not the widths, are rounded: 128 / 3 = 42.67 gives 43 and 85.33 gives 85, so
    // the widths are 43, 42 and 43 and still add up to 128.
    EXPECT_EQ(widths(s), (std::vector<std::int32_t>{43, 42, 43}));
    EXPECT_EQ(s.getBars()[1].left, 43);
    EXPECT_EQ(s.getBars()[2].left, 85);
    EXPECT_EQ(s.getBars()[2].bottom, 64);
    s.setStepCount(32);
    EXPECT_EQ(widths(s), std::vector<std::int32_t>(32, 4));
    s.setStepCount(40); // the module has 32 steps
    EXPECT_EQ(s.getBars().size(), 32u);
    s.setStepCount(0);
    EXPECT_TRUE(s.getBars().empty());
}

TEST(QDSequencer, TheStepMenuOffersTwoToThirtyTwoSteps)
{
    QDSequencer s;
    const PopupMenu_KGL& menu = *s.getStepMenu();
    EXPECT_EQ(menu.getId(), QDSequencer::stepMenuId);
    // Item i stands for i + 2 steps, so 31 items reach from 2 to 32.
    ASSERT_EQ(menu.getItemCount(), 31);
    EXPECT_EQ(menu.getItem(0)->text, "2");
    EXPECT_EQ(menu.getItem(30)->text, "32");
}

TEST(QDSequencer, ADragSetsTheBarUnderThePointerAndPastTheEdgesItsLimits)
{
    Editor e;
    e.setStep(3, 0.25f);
    e.h.press(80, 40); // bar 2, 34 rows above the bottom edge
    EXPECT_TRUE(e.editor->isDragging());
    // The control's bottom edge is at 74, so row 40 gives 74 - 40 = 34 of 64 rows.
    EXPECT_FLOAT_EQ(e.step(2), 34.0f / 64.0f);
    e.h.move(80, 10); // the top row
    EXPECT_FLOAT_EQ(e.step(2), 1.0f);
    e.h.move(80, 73); // the bottom row
    EXPECT_FLOAT_EQ(e.step(2), 1.0f / 64.0f);
    e.h.move(80, 2); // above the control
    EXPECT_FLOAT_EQ(e.step(2), 1.0f);
    // The lowest row inside the control still gives 1/64, so a drag has to leave by the bottom to
    // reach 0.
    e.h.move(80, 90); // below it
    EXPECT_FLOAT_EQ(e.step(2), 0.0f);
    // The drag follows the pointer to another bar without a new press, and bar 2 keeps the value
    // it was last given.
    e.h.move(50, 2); // above bar 1
    EXPECT_FLOAT_EQ(e.step(1), 1.0f);
    const float before = e.step(1);
    e.h.move(106, 2); // on the border of bars 2 and 3, outside: nothing
    EXPECT_FLOAT_EQ(e.step(2), 0.0f);
    EXPECT_FLOAT_EQ(e.step(3), 0.25f);
    EXPECT_FLOAT_EQ(e.step(1), before);
    e.h.release(106, 2);
    EXPECT_FALSE(e.editor->isDragging());
    // Were the drag still active, this move would set bar 2 to 34/64 again.
    e.h.move(80, 40);
    EXPECT_FLOAT_EQ(e.step(2), 0.0f);
}

TEST(QDSequencer, HoveringOnlyShowsTheStepsText)
{
    Editor e;
    const float before = e.step(0);
    e.h.move(30, 40);
    EXPECT_FLOAT_EQ(e.step(0), before);
    char text[64];
    e.module.getParameterText(QDSequencer::firstStepParameter, text);
    EXPECT_STREQ(e.editor->getValueText(), text);
    e.editor->setDisplayMode(QDSequencer::levelMode);
    // A full step reads as 127 in level mode, and the text counts steps from 1, so index 1 is
    // shown as "step 2".
    e.setStep(1, 1.0f);
    e.h.move(50, 40);
    EXPECT_STREQ(e.editor->getValueText(), "step 2 = 127");
    e.editor->setDisplayMode(QDSequencer::chordMode);
    e.h.move(80, 40);
    e.module.getStepTextAsChord(2, text);
    EXPECT_STREQ(e.editor->getValueText(), text);
    // A mode that is none of the named ones used here yields the "--" text instead of a value.
    e.editor->setDisplayMode(7);
    e.h.move(110, 40);
    EXPECT_STREQ(e.editor->getValueText(), "--");
}

TEST(QDSequencer, TheRightButtonOpensTheStepMenuOnlyInLevelAndChordMode)
{
    Editor e;
    e.h.press(30, 40);
    // The right press also ends the drag begun by the left one, even though no menu opens in this
    // mode.
    e.h.press(30, 40, MouseButton_UIA::right);
    EXPECT_FALSE(e.editor->isDragging());
    EXPECT_FALSE(e.editor->getStepMenu()->isOpen());
    e.editor->setDisplayMode(QDSequencer::levelMode);
    e.h.press(30, 40, MouseButton_UIA::right);
    EXPECT_TRUE(e.editor->getStepMenu()->isOpen());
    e.editor->getStepMenu()->close();
    e.h.manager().hideOverlay();
    // Back in mode 0 the menu stays enabled.
    e.editor->setDisplayMode(QDSequencer::bipolarMode);
    EXPECT_TRUE(e.editor->isStepMenuEnabled());
}

TEST(QDSequencer, ChoosingAStepCountSetsTheModuleAndTheBars)
{
    Editor e;
    PopupMenuNotification chosen;
    // Item 3 means 5 steps, stored as 3 / 30 = 0.1. The last item, 30, gives 30 / 30 = 1.0 and 32
    // steps.
    chosen.itemIndex = 3;
    EXPECT_TRUE(e.editor->onControlEvent(QDSequencer::stepMenuId, 100001, &chosen));
    EXPECT_FLOAT_EQ(e.module.getParameter(4), 0.1f);
    EXPECT_EQ(e.module.getStepCount(), 5);
    EXPECT_EQ(e.editor->getBars().size(), 5u);
    chosen.itemIndex = 30;
    e.editor->onControlEvent(QDSequencer::stepMenuId, 100001, &chosen);
    EXPECT_FLOAT_EQ(e.module.getParameter(4), 1.0f);
    EXPECT_EQ(e.module.getStepCount(), 32);
    EXPECT_EQ(e.editor->getBars().size(), 32u);
    // One past the last item: the event still counts as handled, but the bars stay as they were.
    chosen.itemIndex = 31;
    EXPECT_TRUE(e.editor->onControlEvent(QDSequencer::stepMenuId, 100001, &chosen));
    EXPECT_EQ(e.editor->getBars().size(), 32u);
    // The sender's id and the message must both match; with either one changed the event is
    // reported as unhandled.
    EXPECT_FALSE(e.editor->onControlEvent(QDSequencer::stepMenuId + 1, 100001, &chosen));
    EXPECT_FALSE(e.editor->onControlEvent(QDSequencer::stepMenuId, 100101, &chosen));
}

TEST(QDSequencer, BipolarBarsGrowUpOrDownFromTheCentreLine)
{
    Editor e;
    e.setStep(0, 0.5f);
    e.setStep(1, 0.75f);
    e.setStep(2, 0.25f);
    e.h.paintAll();
    const std::uint32_t bar = over(black, QDSequencer::barColour);
    // 0.5: a one-pixel bar just above the centre line (row 42), no line.
    EXPECT_EQ(e.h.pixel(20, 41), bar);
    EXPECT_EQ(e.h.pixel(20, 40), black);
    EXPECT_EQ(e.h.pixel(20, 42), over(black, QDSequencer::frameColour));
    for (std::int32_t y = 11; y < 73; ++y)
        EXPECT_NE(e.h.pixel(20, y), cyan) << y;
    // 0.75: 16 rows up, the value line on the bar's top row.
    EXPECT_EQ(e.h.pixel(50, 26), over(cyan, QDSequencer::barColour));
    // The bar spans (0.75 - 0.5) * 64 = 16 rows above the centre line at 42, so its top is row 26.
    // The value line there is mixed with the bar colour because the bar is painted over it.
    EXPECT_EQ(e.h.pixel(50, 30), bar);
    EXPECT_EQ(e.h.pixel(50, 25), black);
    // 0.25: 16 rows down, the value line just below the bar.
    EXPECT_EQ(e.h.pixel(80, 50), bar);
    // The bar ends at row 57, so the line at 42 + 16 = 58 is not covered and keeps its pure
    // colour.
    EXPECT_EQ(e.h.pixel(80, 58), cyan);
    EXPECT_EQ(e.h.pixel(80, 59), black);
    // The frames, and the play marker on bar 0's left edge.
    EXPECT_EQ(e.h.pixel(41, 30), over(black, QDSequencer::frameColour));
    EXPECT_EQ(e.h.pixel(10, 30), rgb(QDSequencer::playMarkerColour));
    EXPECT_EQ(e.editor->getDrawnStep(), 0);
}

TEST(QDSequencer, LevelAndChordBarsStandOnTheBottom)
{
    Editor e;
    e.editor->setDisplayMode(QDSequencer::levelMode);
    e.setStep(0, 0.5f); // 32 rows: the top at row 28
    e.h.paintAll();
    const std::uint32_t bar = over(black, QDSequencer::barColour);
    // Offsets count from the control's top at row 10. The bar's last row is offset 61, and the row
    // below it is already background.
    EXPECT_EQ(e.h.pixel(20, 10 + 28), cyan);
    EXPECT_EQ(e.h.pixel(20, 10 + 61), bar);
    EXPECT_EQ(e.h.pixel(20, 10 + 62), black);
    // The marker sits on the left edge of bar 0 as in bipolar mode, but has a different colour.
    EXPECT_EQ(e.h.pixel(10, 30), rgb(QDSequencer::stepMarkerColour));

    e.editor->setDisplayMode(QDSequencer::chordMode);
    e.setStep(0, 1.0f); // chord 12: a block of rows 0 .. 6 (cells of 5 rows)
    e.h.paintAll();
    // The value colour edges the block at its first and last rows, 10 and 16, with the bar colour
    // between them.
    EXPECT_EQ(e.h.pixel(20, 10), cyan);
    EXPECT_EQ(e.h.pixel(20, 13), bar);
    EXPECT_EQ(e.h.pixel(20, 16), cyan);
    EXPECT_EQ(e.h.pixel(20, 17), black);
}

TEST(QDSequencer, AMarkerPastTheBarsIsNotDrawn)
{
    Editor e;
    e.editor->setDisplayMode(QDSequencer::levelMode);
    // Moves the velocity position to 10, while the editor has only bars 0 to 3.
    for (int i = 0; i < 10; ++i)
        e.module.nextVelocity();
    ASSERT_EQ(e.module.getVelocityPosition(), 10);
    e.h.paintAll();
    // The position is remembered as drawn even though no bar exists for it.
    EXPECT_EQ(e.editor->getDrawnVelocityStep(), 10);
    // These are the left edges of the four bars, where a marker would appear.
    for (std::int32_t x : {10, 42, 74, 106})
        EXPECT_NE(e.h.pixel(x, 20), rgb(QDSequencer::stepMarkerColour)) << x;
}

TEST(QDSequencer, AHiddenEditorOrOneWithoutModuleDoesNothing)
{
    Editor e;
    e.editor->setVisible(false);
    // Handed straight to the editor rather than through the form, so the refusal comes from the
    // hidden control itself.
    MouseEvent press = kgltest::mouseEvent(80, 40, MouseButton_UIA::left, MouseAction_UIA::press);
    const float before = e.step(2);
    EXPECT_FALSE(e.editor->handleMessage(EventNumber_UIA::mouseButton, &press));
    EXPECT_FLOAT_EQ(e.step(2), before);
    e.editor->setVisible(true);
    e.editor->setModule(nullptr);
    e.h.paintAll();
    // Without a module not even the black background is painted, so the form shows through.
    EXPECT_EQ(e.h.pixel(80, 40), rgb(ctltest::formColour));
}
