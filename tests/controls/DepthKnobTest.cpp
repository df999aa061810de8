// The depth knob's range (its setters, the strips it picks and the pixels
// it draws into the form manager's off-screen picture) and the logo's turn.
#include "BoundPanel.h"

using namespace boundtest;

namespace {

// Has no alpha byte because pixel() gives plain RGB, as the check on the recoloured bar further
// down shows.
constexpr std::uint32_t bar = 0xFBB728u; // the range bars' colour, as drawn

// One call of setDepthValue: the amount and polarity handed in, the depths set beforehand, and the
// depths and label text expected afterwards.
struct DepthValueRow
{
    float v;
    bool bipolar;
    float negativeBefore, positiveBefore;
    float negative, positive;
    const char* shown;
};

const DepthValueRow depthValueRows[] = {
    {0.75f, false, 0.1f, 0.2f, 0.1f, 0.5f, "0.75"},
    {0.25f, false, 0.1f, 0.2f, 0.5f, 0.2f, "0.25"},
    {0.25f, true, 0.1f, 0.2f, 0.5f, 0.5f, "0.25"},
    {0.75f, true, 0.0f, 0.0f, 0.5f, 0.5f, "0.75"},
    {0.5f, false, 0.3f, 0.4f, 0.3f, 0.0f, "0.50"},
    {0.5f, true, 0.3f, 0.4f, 0.0f, 0.0f, "0.50"},
    {1.5f, false, 0.0f, 0.0f, 0.0f, 1.0f, "1.50"},
    {-1.0f, false, 0.0f, 0.0f, 1.0f, 0.0f, "-1.00"},
    {-1.0f, true, 0.0f, 0.0f, 1.0f, 1.0f, "-1.00"},
};

using DepthKnob = BoundPanelTest;

TEST_F(DepthKnob, AnAssignedAmountMovesTheSideOfItsSignOrBothForABipolarSource)
{
    QDDepthKnob& knob = *panel.depth;
    for (const DepthValueRow& row : depthValueRows) {
        // Both depths are set anew for each row, so a side that should stay untouched is known by
        // its earlier value.
        knob.setNegativeDepth(row.negativeBefore);
        knob.setPositiveDepth(row.positiveBefore);
        knob.setDepthValue(row.v, row.bipolar);
        EXPECT_FLOAT_EQ(knob.getNegativeDepth(), row.negative) << row.v << " " << row.bipolar;
        EXPECT_FLOAT_EQ(knob.getPositiveDepth(), row.positive) << row.v << " " << row.bipolar;
        // The label shows the amount as passed in, before any limiting: -1.0 reads -1.00 although
        // the depth stops at 1.
        EXPECT_EQ(labelText(valueLabelId), row.shown);
    }
}

TEST_F(DepthKnob, TheRangeSettersKeepDepthsToTheUnitRange)
{
    QDDepthKnob& knob = *panel.depth;
    // The arguments are negative depth, positive depth and centre; the first two break the range
    // at opposite ends. The knob's value follows the centre.
    knob.setRange(-0.5f, 2.0f, 0.25f);
    EXPECT_EQ(knob.getNegativeDepth(), 0.0f);
    EXPECT_EQ(knob.getPositiveDepth(), 1.0f);
    EXPECT_EQ(knob.getCentre(), 0.25f);
    EXPECT_FLOAT_EQ(knob.getValue(), 0.25f);

    // Here the third argument reaches the value alone, so value and centre part: 0.75 against
    // 0.25.
    knob.setRangeKeepCentre(0.125f, 0.25f, 0.75f);
    EXPECT_EQ(knob.getCentre(), 0.25f) << "the centre stays";
    EXPECT_FLOAT_EQ(knob.getValue(), 0.75f);
    EXPECT_EQ(knob.getNegativeDepth(), 0.125f);

    // Moving the centre pulls the value back onto it and leaves the depths of the call above
    // alone.
    knob.setCentre(0.5f);
    EXPECT_EQ(knob.getCentre(), 0.5f);
    EXPECT_FLOAT_EQ(knob.getValue(), 0.5f);
    EXPECT_EQ(knob.getPositiveDepth(), 0.25f);

    knob.setPositiveDepth(-3.0f);
    // NaN compares false with every number, so a limit made of plain comparisons could let it
    // through; the setter has to turn it into 0.
    knob.setNegativeDepth(std::nanf(""));
    EXPECT_EQ(knob.getPositiveDepth(), 0.0f);
    EXPECT_EQ(knob.getNegativeDepth(), 0.0f);
}

TEST_F(DepthKnob, AttachedItTakesTheUnitRangeAndTheStripsOfItsSize)
{
    EXPECT_EQ(panel.depth->getRangePictureLow(), 155u);
    EXPECT_EQ(panel.depth->getRangePictureHigh(), 1u);
    EXPECT_EQ(panel.smallDepth->getRangePictureLow(), 153u);
    EXPECT_EQ(panel.smallDepth->getRangePictureHigh(), 3u);
    EXPECT_EQ(panel.depth->getRangeFrames(), rangeFrames);
    EXPECT_EQ(panel.depth->getMinimum(), 0.0f);
    EXPECT_EQ(panel.depth->getMaximum(), 1.0f);
    EXPECT_FALSE(panel.depth->getRotaryWrap());
    EXPECT_EQ(panel.hSlider->getRangePictureLow(), 0u) << "a slider draws a bar";

    // The width decides: above 35 pixels the large strips.
    for (const auto& [strip, low] : {std::pair{knob35Strip, 153u}, std::pair{knob36Strip, 155u}}) {
        auto* p = dynamic_cast<SelectorControl_KGL*>(ControlRegistry::createControl("Selector"));
        p->setId(40);
        // The rectangle is one pixel square, so the width that picks the strips has to come from
        // the picture set below; at 1 pixel both passes would end with 153.
        p->setRect({250, 150, 251, 151});
        p->setFrameMode(true);
        p->setPicture(strip);
        // A minimum of -1 and a wrapping rotary are settings that must not survive create, which
        // the checks below confirm.
        p->setMinimum(-1.0f);
        p->setRotaryWrap(true);
        panel.addControl(p);
        QDDepthKnob* knob = QDDepthKnob::create(&panel, 40);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->getRangePictureLow(), low) << knob->getWidth();
        EXPECT_EQ(knob->getMinimum(), 0.0f);
        EXPECT_FALSE(knob->getRotaryWrap());
        // Frees id 40 for the second pass, which adds another control under it.
        panel.deleteControl(40);
    }
}

TEST_F(DepthKnob, TheStripsAreHandedBackWhenTheKnobLeavesItsForm)
{
    PictureManager_KGL* pictures = panel.getPictureManager();
    // Looks the count up afresh at each call and goes straight through the holder, so the id must
    // be one the picture manager has a holder for.
    const auto held = [&](std::uint32_t id) { return pictures->findHolder(id)->refCount; };
    ASSERT_EQ(held(155), 1u);
    ASSERT_EQ(held(1), 1u);
    panel.deleteControl(depthId);
    EXPECT_EQ(held(155), 0u);
    EXPECT_EQ(held(1), 0u);
    EXPECT_EQ(held(153), 1u) << "the small knob keeps its own";
}

// Frames of the strips, from lo = centre - negative and hi = centre +
// positive (kept to 0..1): low frame trunc(lo x 127), high frame trunc((1 -
// hi) x 127).
struct StripRow
{
    float centre, negative, positive;
    std::uint32_t lowFrame, highFrame;
    std::uint32_t knobFrame; // trunc(centre x 127)
};

// Third row: lo = 0.9 gives 114.3, so frame 114, and hi = 1.4 is kept to 1, so frame 0. The fourth
// mirrors it: lo = -0.4 becomes 0, and hi = 0.1 gives 0.9 x 127, again 114.
const StripRow stripRows[] = {
    {0.5f, 0.0f, 0.0f, 63, 63, 63},
    {0.5f, 0.25f, 0.25f, 31, 31, 63},
    {0.9f, 0.0f, 0.5f, 114, 0, 114},
    {0.1f, 0.5f, 0.0f, 0, 114, 12},
    {1.0f, 1.0f, 0.0f, 0, 0, 127},
    {0.0f, 0.0f, 1.0f, 0, 0, 0},
};

TEST_F(DepthKnob, AFilmStripKnobDrawsTheFramesOfBothStripsOverItself)
{
    QDDepthKnob& knob = *panel.depth;
    for (const StripRow& row : stripRows) {
        // The row lists the centre first, while setRange takes it last.
        knob.setRange(row.negative, row.positive, row.centre);
        EXPECT_EQ(knob.lowFrame(), row.lowFrame);
        EXPECT_EQ(knob.highFrame(), row.highFrame);
        paintAll();
        const std::int32_t l = depthRect.left, t = depthRect.top;
        // The samples meet where the strips end: (36, 19) is still the low strip, (19, 20) just
        // below is the high one, and (20, 20), one column further, shows the bare knob.
        EXPECT_EQ(pixel(l + 3, t + 3), rgb(lowColour(row.lowFrame))) << row.centre;
        EXPECT_EQ(pixel(l + 36, t + 19), rgb(lowColour(row.lowFrame))) << row.centre;
        EXPECT_EQ(pixel(l + 3, t + 36), rgb(highColour(row.highFrame))) << row.centre;
        EXPECT_EQ(pixel(l + 19, t + 20), rgb(highColour(row.highFrame))) << row.centre;
        EXPECT_EQ(pixel(l + 20, t + 20), rgb(frameColour(row.knobFrame))) << "the knob shows where no strip covers it";
    }
    // Without a low strip nothing is drawn over the knob.
    knob.setRange(0.25f, 0.25f, 0.5f);
    // The high strip is still named, yet must not be drawn alone, so a pixel it covered before is
    // checked too.
    knob.setRangePictures(0, 1);
    paintAll();
    EXPECT_EQ(pixel(depthRect.left + 3, depthRect.top + 3), rgb(frameColour(63)));
    EXPECT_EQ(pixel(depthRect.left + 3, depthRect.top + 36), rgb(frameColour(63)));
}

// A bar: two pixels across at `across` (the first of them), [from, to)
// along the slider, or none.
struct BarRow
{
    // First horizontal row: cx = 20 + 42 + 8 = 70; the negative side takes 21 pixels down to 49,
    // the positive 42 up to 112. Ends past the slider are cut at its edge: in the fourth row 49 -
    // 42 = 7 becomes 20. On the vertical slider the negative side runs downwards: from cy = 160
    // the first bar spans 139 to 202.
    float centre, negative, positive;
    bool otherEdge; // barOnTop / barOnLeft
    std::int32_t across, from, to;
};

// Horizontal slider {20, 150, 120, 170}: W = 84, cx = 20 + trunc(84 x
// centre) + 8; the bar on rows 166 and 167 (on top: 152 and 153).
const BarRow horizontalRows[] = {
    {0.5f, 0.25f, 0.5f, false, 166, 49, 112},
    {0.0f, 1.0f, 0.0f, false, 166, 20, 28}, // the 8 pixels from the left edge
    {1.0f, 0.0f, 1.0f, false, 166, 112, 120},
    {0.25f, 0.5f, 0.125f, true, 152, 20, 59},
    {0.5f, 0.0f, 0.0f, false, 166, 0, 0},
};

// Vertical slider {200, 110, 220, 210}: H = 84, cy = 210 - (trunc(84 x
// centre) + 8); the bar in columns 216 and 217 (on the left: 202 and 203).
const BarRow verticalRows[] = {
    {0.5f, 0.5f, 0.25f, false, 216, 139, 202},
    {0.0f, 1.0f, 0.0f, false, 216, 202, 210},
    {1.0f, 0.0f, 1.0f, true, 202, 110, 118},
    {0.5f, 0.0f, 0.0f, false, 216, 0, 0},
};

class DepthSlider : public BoundPanelTest
{
protected:
    // Every pixel of the slider, and one beyond each end along it, is lit
    // exactly where the row's bar lies.
    void expectBars(QDDepthKnob& slider, const BarRow* rows, std::size_t count)
    {
        const bool horizontal = !slider.getVertical();
        const Rect& r = slider.getRect();
        for (const BarRow& row : std::vector<BarRow>(rows, rows + count)) {
            if (horizontal)
                slider.setBarOnTop(row.otherEdge);
            else
                slider.setBarOnLeft(row.otherEdge);
            slider.setRange(row.negative, row.positive, row.centre);
            paintAll();
            // The inner loop includes alongTo, and since right and bottom already lie just outside
            // the rectangle, that is the pixel beyond the far end.
            const std::int32_t alongFrom = (horizontal ? r.left : r.top) - 1;
            const std::int32_t alongTo = horizontal ? r.right : r.bottom;
            for (std::int32_t a = horizontal ? r.top : r.left; a < (horizontal ? r.bottom : r.right); ++a)
                for (std::int32_t b = alongFrom; b <= alongTo; ++b) {
                    const bool lit = (a == row.across || a == row.across + 1) && b >= row.from && b < row.to;
                    const std::uint32_t shown = horizontal ? pixel(b, a) : pixel(a, b);
                    // A failing ASSERT leaves this helper at the first wrong pixel, but the
                    // calling test goes on.
                    ASSERT_EQ(shown == bar, lit) << "centre " << row.centre << " at " << a << " across, " << b;
                }
        }
    }
};

TEST_F(DepthSlider, AHorizontalSliderDrawsItsRangeAlongTheBottomOrTheTop)
{
    expectBars(*panel.hSlider, horizontalRows, std::size(horizontalRows));
}

TEST_F(DepthSlider, AVerticalSliderDrawsItsRangeAlongTheRightOrTheLeft)
{
    expectBars(*panel.vSlider, verticalRows, std::size(verticalRows));
    QDDepthKnob& slider = *panel.vSlider;
    slider.setBarColour(0xFF10E020u);
    // With the centre at 0 the bar fills rows 202 to 209. The last table row left it on the right
    // edge, so column 217 lies inside it.
    slider.setRange(1.0f, 0.0f, 0.0f);
    paintAll();
    EXPECT_EQ(pixel(217, 205), 0x10E020u);
}

using Logo = BoundPanelTest;

TEST_F(Logo, EnteringItTurnsItOnceAStepATick)
{
    QDSpinningControl& logo = *panel.logo;
    const Point centre{(logoRect.left + logoRect.right) / 2, (logoRect.top + logoRect.bottom) / 2};
    logo.step();
    EXPECT_FALSE(logo.isSpinning()) << "still until the pointer comes";
    EXPECT_EQ(logo.getStepIndex(), 0);

    move(centre.x, centre.y);
    ASSERT_TRUE(logo.isSpinning());
    // Each step shows the next frame, 1 to 31; the 32nd step, after the loop, returns to frame 0
    // and ends the turn.
    for (std::int32_t step = 1; step <= 31; ++step) {
        logo.step();
        EXPECT_EQ(logo.getStepIndex(), step);
        paintAll();
        ASSERT_EQ(pixel(centre.x, centre.y), rgb(frameColour(static_cast<std::uint32_t>(step)))) << step;
        if (step == 10) {
            // Leaving and entering again while it turns does not restart it.
            moveAway();
            move(centre.x, centre.y);
        }
    }
    EXPECT_TRUE(logo.isSpinning());
    logo.step();
    EXPECT_FALSE(logo.isSpinning());
    EXPECT_EQ(logo.getStepIndex(), 0);
    paintAll();
    EXPECT_EQ(pixel(centre.x, centre.y), rgb(frameColour(0)));

    // The next entry turns it again.
    moveAway();
    // The pointer was still over the logo when the turn ended, so it has to leave first for this
    // move to count as an entry.
    move(centre.x, centre.y);
    EXPECT_TRUE(logo.isSpinning());
    logo.step();
    EXPECT_EQ(logo.getStepIndex(), 1);
}

} // namespace
