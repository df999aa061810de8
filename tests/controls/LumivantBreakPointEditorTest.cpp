// The drawn equaliser: its segment shape, how curves become gains of the
// gain-trim stage, and the editing by mouse on a form.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "DisplayTestSupport.h"
#include "Framework/ControlMessages_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "churns/GainTrim.h"
#include "controls/LumivantBreakPointEditor.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using displaytest::Canvas;
using displaytest::rgb;
using Bp = BreakPointCurves::BreakPoint;

namespace {

constexpr std::int32_t fftSize = 256;
constexpr std::int32_t bins = fftSize / 2;

// The gain of the table entry a curve level v gives: trunc((1 - v) x 128).
float gainOfLevel(const GainTrim& trim, float v)
{
    return trim.getTableGain(std::min(static_cast<int>((1.0f - v) * 128.0f), 127));
}

// Both channels of the stage carry the same gain at a bin.
void expectBinGain(const GainTrim& trim, std::int32_t bin, float gain)
{
    EXPECT_FLOAT_EQ(trim.getBinGain(0, bin), gain) << "bin " << bin;
    EXPECT_FLOAT_EQ(trim.getBinGain(1, bin), gain) << "bin " << bin;
}

// An equaliser of 300 x 100 on no form, wired to a gain stage, as the output
// panel sets it up.
struct Loose
{
    Loose()
    {
        eq.setRect({0, 0, 300, 100});
        eq.setGainStage(&trim);
        eq.setSampleRate(44100.0f);
        eq.setFftSize(fftSize);
    }
    GainTrim trim{nullptr, nullptr, fftSize, 2, 44100.0, 2};
    LumivantBreakPointEditor eq;
};

// The same on a form at (10, 10), so the editing area is (10, 10) to
// (306, 106): 96 rows, and x = 10 + trunc(300 p).
struct OnForm
{
    OnForm()
    {
        eq = h.add(new LumivantBreakPointEditor, 7, {10, 10, 310, 110});
        eq->setGainStage(&trim);
        eq->setSampleRate(44100.0f);
        eq->setFftSize(fftSize);
        heard.keep(100001, records);
        eq->addListener(&heard);
    }
    void setCurve(const std::vector<Bp>& points)
    {
        eq->getCurves().setCurve(0, points);
        eq->curvesReplaced();
    }
    std::size_t points() const { return eq->getCurves().getCurve(0).size(); }

    ctltest::Harness h{{}, {320, 140}};
    GainTrim trim{nullptr, nullptr, fftSize, 2, 44100.0, 2};
    LumivantBreakPointEditor* eq = nullptr;
    ctltest::Listener heard;
    std::vector<BreakPointNotification> records;
};

constexpr std::uint32_t changed = 100001;

} // namespace

TEST(LumivantBreakPointEditor, TheSegmentShapeBendsSymmetricallyAroundAStraightLine)
{
    struct Case
    {
        float shape, t, f;
    };
    const Case cases[] = {
        {0.5f, 0.3f, 0.3f},              // straight
        {0.499995f, 0.7f, 0.7f},         // inside the straight band
        {0.25f, 0.5f, 0.125f},           // w = 2 s^2, b = 49
        {0.25f, 0.25f, 0.0342865f},      // (sqrt 7 - 1) / 48
        {0.25f, 0.0f, 0.0f},
        {0.25f, 1.0f, 1.0f},
        {0.75f, 0.5f, 0.875f},           // w = 4s - 2s^2 - 1, b = 1/49
        {0.75f, 0.25f, 0.6349946f},      // (1 / sqrt 7 - 1) / (1/49 - 1)
        {0.05f, 0.5f, 0.02f},            // clamped to 0.1
        {0.95f, 0.5f, 0.98f},            // clamped to 0.9
        {0.52f, 0.5f, 0.5392f},          // f(0.5) = w
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LumivantBreakPointEditor::shapeValue(c.shape, c.t), c.f, 2e-5f) << c.shape << " " << c.t;
    EXPECT_NEAR(LumivantBreakPointEditor::shapeMiddle(0.25f), 0.125f, 1e-6f);
    EXPECT_NEAR(LumivantBreakPointEditor::shapeMiddle(0.75f), 0.875f, 1e-6f);
}

TEST(LumivantBreakPointEditor, TheDefaultCurveGivesEveryBinOfBothChannelsEntryFive)
{
    Loose s;
    const std::vector<Bp>& curve = s.eq.getCurves().getCurve(0);
    ASSERT_EQ(curve.size(), 2u);
    // Four rows below the top of a 100-row area: 95 / 99.
    EXPECT_FLOAT_EQ(curve[0].level, 95.0f / 99.0f);
    EXPECT_FLOAT_EQ(curve[1].distance, 1.0f);
    for (std::int32_t k = 0; k < bins; ++k)
        expectBinGain(s.trim, k, s.trim.getTableGain(5));
}

TEST(LumivantBreakPointEditor, ASegmentInsideOnePixelColumnSetsItsBinsToTheFirstLevel)
{
    Loose s;
    // Flat at 0.5 up to pixel 150, then a point in the same column at 0.
    s.eq.getCurves().setCurve(0, {{0.0f, 0.5f, 0.5f, false}, {0.5f, 0.5f, 0.5f, false}, {1e-4f, 0.0f, 0.5f, false}});
    s.trim.setFftSize(fftSize); // flat again
    s.eq.curvesReplaced();
    for (std::int32_t k = s.eq.getPixelFirstBin(150); k <= s.eq.getPixelLastBin(150); ++k)
        expectBinGain(s.trim, k, gainOfLevel(s.trim, 0.5f));
    expectBinGain(s.trim, s.eq.getPixelLastBin(150) + 1, 1.0f); // past the curve: untouched
    expectBinGain(s.trim, 0, gainOfLevel(s.trim, 0.5f));
}

TEST(LumivantBreakPointEditor, TheCurveFollowsAnFftSizeChangeOfTheEngine)
{
    Loose s;
    s.eq.getCurves().setCurve(0, {{0.0f, 0.0f, 0.5f, false}, {1.0f, 0.0f, 0.5f, false}});
    s.eq.curvesReplaced();
    expectBinGain(s.trim, 40, 0.0f);
    // The engine's change makes the stage flat; the display's puts the
    // curve back, now over 256 bins.
    s.trim.setFftSize(512);
    expectBinGain(s.trim, 40, 1.0f);
    s.eq.setFftSize(512);
    for (std::int32_t k = 0; k < 256; ++k)
        expectBinGain(s.trim, k, 0.0f);
}

TEST(LumivantBreakPointEditor, ADisplayLargerThanTheStageWritesOnlyTheStagesBins)
{
    Loose s;
    s.trim.setFftSize(128); // 64 bins; the display still has 128
    s.eq.getCurves().setCurve(0, {{0.0f, 0.0f, 0.5f, false}, {1.0f, 0.0f, 0.5f, false}});
    s.eq.curvesReplaced();
    for (std::int32_t k = 0; k < 64; ++k)
        expectBinGain(s.trim, k, 0.0f);
}

TEST(LumivantBreakPointEditor, AChunkWithNoCurvesEmptiesThemAndWritesNothing)
{
    Loose s;
    s.trim.setFftSize(fftSize);
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 64, 64));
    out.writeShortString(BreakPointCurves::chunkHeader);
    out.writeUInt16(0);
    const auto* bytes = out.getMemoryStorage().getBuffer();
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, bytes, static_cast<std::uint32_t>(out.getMemoryStorage().tell())));
    ASSERT_EQ(s.eq.getCurves().setChunk(in, true), BreakPointCurves::ReadResult::read);
    s.eq.curvesReplaced();
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(s.eq.getCurves().getCurve(c).empty());
    for (std::int32_t k = 0; k < bins; ++k)
        expectBinGain(s.trim, k, 1.0f);
    Canvas canvas(300, 100);
    s.eq.draw(&canvas.picture); // draws the spectrum only
    for (std::int32_t k = 0; k < bins; ++k)
        expectBinGain(s.trim, k, 1.0f);
}

TEST(LumivantBreakPointEditor, ARightPressInEmptySpaceInsertsAPointAndChangesTheGain)
{
    OnForm f;
    const std::int32_t bin = f.eq->getPixelLastBin(150);
    expectBinGain(f.trim, bin, f.trim.getTableGain(5));
    f.h.press(160, 60, MouseButton_UIA::right);
    ASSERT_EQ(f.points(), 3u);
    const Bp& p = f.eq->getCurves().getCurve(0)[1];
    EXPECT_FLOAT_EQ(p.distance, 0.5f);
    EXPECT_FLOAT_EQ(p.level, 45.0f / 95.0f);
    EXPECT_FLOAT_EQ(p.shape, 0.5f);
    EXPECT_FALSE(p.pinned);
    EXPECT_FLOAT_EQ(f.eq->getCurves().getCurve(0)[2].distance, 0.5f); // the last point keeps its place
    EXPECT_EQ(f.eq->getSelected(0), 1);
    EXPECT_EQ(f.heard.messages, (std::vector<std::uint32_t>{100103, 100102, changed}));
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].source, 1000u);
    EXPECT_EQ(f.records[0].index, -1);
    // Near the new point the gain is some 30 dB lower, on both channels.
    EXPECT_LT(f.trim.getBinGain(0, bin), f.trim.getTableGain(56));
    EXPECT_EQ(f.trim.getBinGain(0, bin), f.trim.getBinGain(1, bin));
}

TEST(LumivantBreakPointEditor, RightPressesThatMayNotChangeTheCurveStillNotify)
{
    OnForm f;
    // 63 points: no room for another.
    std::vector<Bp> many(63, Bp{1.0f / 62.0f, 0.5f, 0.5f, false});
    many[0].distance = 0.0f;
    f.setCurve(many);
    f.h.press(160, 100, MouseButton_UIA::right);
    EXPECT_EQ(f.points(), 63u);
    EXPECT_EQ(f.heard.messages, (std::vector<std::uint32_t>{changed}));

    // Two points: neither can go.
    f.setCurve({{0.0f, 0.5f, 0.5f, false}, {1.0f, 0.5f, 0.5f, false}});
    f.heard.messages.clear();
    f.h.press(10, f.eq->yOfLevel(0.5f), MouseButton_UIA::right);
    EXPECT_EQ(f.points(), 2u);
    EXPECT_EQ(f.heard.messages, (std::vector<std::uint32_t>{changed}));

    // Three: a pinned middle point and the ends stay; an unpinned middle
    // point goes, and the last keeps its place.
    const std::int32_t y = f.eq->yOfLevel(0.5f);
    f.setCurve({{0.0f, 0.5f, 0.5f, false}, {0.5f, 0.5f, 0.5f, true}, {0.5f, 0.5f, 0.5f, false}});
    f.h.press(160, y, MouseButton_UIA::right);
    f.h.press(309, y, MouseButton_UIA::right);
    f.h.press(10, y, MouseButton_UIA::right);
    EXPECT_EQ(f.points(), 3u);
    f.setCurve({{0.0f, 0.5f, 0.5f, false}, {0.5f, 0.5f, 0.5f, false}, {0.5f, 0.5f, 0.5f, false}});
    f.heard.messages.clear();
    f.h.press(160, y, MouseButton_UIA::right);
    ASSERT_EQ(f.points(), 2u);
    EXPECT_FLOAT_EQ(f.eq->getCurves().getCurve(0)[1].distance, 1.0f);
    EXPECT_EQ(f.heard.messages, (std::vector<std::uint32_t>{100103, 100102, changed}));
    EXPECT_EQ(f.eq->getSelected(0), 1);

    // Outside the editing area (the control's last four rows) nothing.
    f.heard.messages.clear();
    f.h.press(160, 108, MouseButton_UIA::right);
    EXPECT_EQ(f.points(), 2u);
    EXPECT_TRUE(f.heard.messages.empty());
}

TEST(LumivantBreakPointEditor, DraggingMovesPointsButTheEndsAndPinnedPointsOnlyVertically)
{
    OnForm f;
    f.setCurve({{0.0f, 0.5f, 0.5f, false}, {0.5f, 0.5f, 0.5f, false}, {0.3f, 0.5f, 0.5f, true},
                {0.2f, 0.5f, 0.5f, false}});
    const std::int32_t y = f.eq->yOfLevel(0.5f);
    // The middle point to 0.3 and up to the top row.
    f.h.press(160, y);
    EXPECT_EQ(f.eq->getDragMode(), LumivantBreakPointEditor::pointDrag);
    f.h.move(100, 10);
    f.h.release(100, 10);
    EXPECT_EQ(f.eq->getDragMode(), LumivantBreakPointEditor::noDrag);
    std::vector<Bp> c = f.eq->getCurves().getCurve(0);
    EXPECT_FLOAT_EQ(c[1].level, 1.0f);
    EXPECT_NEAR(c[1].distance, 0.3f, 1e-6f);
    EXPECT_NEAR(c[1].distance + c[2].distance, 0.8f, 1e-6f); // the pinned point kept its place
    // Dragged past its left neighbour, a point keeps the smallest distance.
    f.h.press(f.eq->xOfPosition(0.3f), f.eq->yOfLevel(1.0f));
    f.h.move(0, 50);
    f.h.release(0, 50);
    c = f.eq->getCurves().getCurve(0);
    EXPECT_FLOAT_EQ(c[1].distance, 0.001f);
    EXPECT_NEAR(c[1].distance + c[2].distance, 0.8f, 1e-6f);
    // The pinned point and the last one go up and down only.
    f.h.press(f.eq->xOfPosition(0.8f), y);
    f.h.move(60, 106 - 1);
    f.h.release(60, 106 - 1);
    f.h.press(309, y);
    f.h.move(200, 10);
    f.h.release(200, 10);
    c = f.eq->getCurves().getCurve(0);
    EXPECT_NEAR(c[1].distance + c[2].distance, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(c[2].level, 0.0f);
    EXPECT_FLOAT_EQ(c[3].distance, 0.2f);
    EXPECT_FLOAT_EQ(c[3].level, 1.0f);
    // Each press and each drag step was reported.
    EXPECT_EQ(f.heard.count(changed), 8);
}

TEST(LumivantBreakPointEditor, DraggingASegmentHandleBendsIt)
{
    OnForm f;
    f.setCurve({{0.0f, 0.2f, 0.5f, false}, {1.0f, 0.8f, 0.5f, false}});
    // The handle of the rising segment sits at the middle column.
    const std::int32_t middle = (10 + 309) / 2;
    f.h.press(middle, 100);
    EXPECT_EQ(f.eq->getDragMode(), LumivantBreakPointEditor::shapeDrag);
    EXPECT_EQ(f.eq->getSelected(0), 1);
    f.h.move(middle, 90); // 10 rows up: a rising segment bends up by 0.1
    f.h.move(middle, 0);  // far up: held at the largest shape
    f.h.release(middle, 0);
    EXPECT_FLOAT_EQ(f.eq->getCurves().getCurve(0)[1].shape, 0.9f);
    f.setCurve({{0.0f, 0.8f, 0.5f, false}, {1.0f, 0.2f, 0.5f, false}});
    f.h.press(middle, 100);
    f.h.move(middle, 90); // a falling segment bends the other way
    f.h.release(middle, 90);
    EXPECT_NEAR(f.eq->getCurves().getCurve(0)[1].shape, 0.4f, 1e-6f);
}

TEST(LumivantBreakPointEditor, TheHoverTextShowsFrequencyAndLevel)
{
    OnForm f;
    struct Case
    {
        std::int32_t x, y;
        const char* text;
    };
    // Pixel 0 shows bin 0 (0 Hz); rows of the 96-row area step 127 / 95
    // table entries of half a decibel each.
    const Case cases[] = {{10, 10, "0 Hz, 0 dB"},
                          {10, 58, "0 Hz, -32 dB"},
                          {10, 103, "0 Hz, -62 dB"},
                          {10, 105, "0Hz, -oo dB"}};
    for (const Case& c : cases) {
        f.h.move(c.x, c.y);
        EXPECT_STREQ(f.eq->getValueText(), c.text) << c.y;
    }
    f.h.move(160, 10);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%1.0f Hz, 0 dB", 44100.0 / fftSize * f.eq->getPixelLastBin(150));
    EXPECT_STREQ(f.eq->getValueText(), expected);
    f.eq->handleMessage(ControlMessage_KGL::pointerEnter, nullptr);
    EXPECT_STREQ(f.eq->getName(), "ostrune output");
    EXPECT_STREQ(f.eq->getHelp(), "spectrum after comp->EQ");
}

TEST(LumivantBreakPointEditor, TheCurveIsDrawnWithGrabbableHandles)
{
    OnForm f;
    // The default curve: both points on row 13 (95/99 of the full height,
    // placed before the control sat on the form).
    const std::uint32_t amber = rgb(LumivantBreakPointEditor::curveColours[0]);
    const Picture_UIA& p = f.h.paintAll();
    (void)p;
    EXPECT_EQ(f.h.pixel(100, 13), amber);
    EXPECT_EQ(f.h.pixel(200, 13), amber);
    // Point 0 is selected: a filled 7 x 7 square cut at the control's edge.
    EXPECT_EQ(f.h.pixel(12, 15), amber);
    EXPECT_EQ(f.h.pixel(9, 13), rgb(ctltest::formColour));
    // The last point lies on the control's last column: its outline shows.
    EXPECT_EQ(f.h.pixel(306, 16), amber);
    EXPECT_NE(f.h.pixel(308, 15), amber);
    // The shape handle in the middle: four short strokes around (159, 13).
    EXPECT_EQ(f.h.pixel(159, 11), amber);
    EXPECT_EQ(f.h.pixel(157, 14), amber);
    EXPECT_EQ(f.h.pixel(161, 12), amber);
    EXPECT_NE(f.h.pixel(159, 12), amber);

    // While the stage is off: no curve, and presses do nothing.
    f.eq->setCurvesOff(true);
    f.h.paintAll();
    EXPECT_NE(f.h.pixel(100, 13), amber);
    f.h.press(160, 60, MouseButton_UIA::right);
    EXPECT_EQ(f.points(), 2u);
}
