// The spectrum display base: the maps between bins and pixel columns, the
// level scale, the position table, the colour ramp, and what a drawing puts
// into the picture (background or trail, grid, bars and caps).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "DisplayTestSupport.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "controls/LumivantControl.h"

using displaytest::Canvas;
using displaytest::over;
using displaytest::rgb;
using displaytest::Snapshot;

namespace {

constexpr std::int32_t width = 300;
constexpr std::int32_t height = 100;
constexpr std::uint32_t background = rgb(LumivantControl::backgroundColour);

// The display of the worked example: 44100 Hz, FFT size 256, 300 x 100.
struct Display
{
    Display()
    {
        control.setRect({0, 0, width, height});
        control.setSampleRate(44100.0f);
        control.setFftSize(256);
    }
    void draw(Canvas& canvas) { control.draw(&canvas.picture); }
    LumivantControl control{1, 256, 0, 0};
};

} // namespace

TEST(LumivantControl, BinsMapToPixelColumnsOnTheLogarithmicAxis)
{
    Display d;
    EXPECT_EQ(d.control.getBinCount(), 128);
    EXPECT_EQ(d.control.getPixelWidth(), width);
    EXPECT_NEAR(d.control.binToHertz(1), 172.265625, 1e-9);
    struct Span
    {
        std::int32_t bin, start, end;
    };
    // The last bins lie past the Nyquist frequency and share the last pixel.
    const Span spans[] = {{0, 0, 39}, {1, 39, 63}, {2, 63, 81}, {127, 299, 299}};
    for (const Span& s : spans) {
        EXPECT_EQ(d.control.getBinStartPixel(s.bin), s.start) << s.bin;
        EXPECT_EQ(d.control.getBinEndPixel(s.bin), s.end) << s.bin;
    }
    // A pixel column shows the bins that span it (the end pixel belongs to
    // the next bin).
    struct Column
    {
        std::int32_t pixel, first, last;
    };
    const Column columns[] = {{0, 0, 0}, {38, 0, 0}, {39, 1, 1}, {62, 1, 1}, {63, 2, 2}};
    for (const Column& c : columns) {
        EXPECT_EQ(d.control.getPixelFirstBin(c.pixel), c.first) << c.pixel;
        EXPECT_EQ(d.control.getPixelLastBin(c.pixel), c.last) << c.pixel;
    }
    EXPECT_EQ(d.control.getColumns().size(), 128u);
    EXPECT_EQ(d.control.getColumns()[1].left, 39);
    EXPECT_EQ(d.control.getColumns()[1].right, 63);
    EXPECT_EQ(d.control.getColumns()[1].bottom, height - 1);
}

TEST(LumivantControl, TheMapsFollowTheWidthAndTheSizeButNotABadChannelOrRate)
{
    Display d;
    d.control.setChannel(2);
    EXPECT_EQ(d.control.getChannel(), 0);
    d.control.setChannel(1);
    EXPECT_EQ(d.control.getChannel(), 1);

    d.control.setRect({0, 0, 600, height});
    EXPECT_EQ(d.control.getPixelWidth(), width); // until the maps are rebuilt
    d.control.setFftSize(-1);
    EXPECT_EQ(d.control.getPixelWidth(), 600);
    EXPECT_EQ(d.control.getFftSize(), 256);
    EXPECT_EQ(d.control.getBinEndPixel(127), 599);

    d.control.setFftSize(1024);
    EXPECT_EQ(d.control.getBinCount(), 512);
    EXPECT_EQ(d.control.getColumns().size(), 512u);
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        d.control.setSampleRate(rate);
        EXPECT_EQ(d.control.getSampleRate(), 44100.0f);
    }
    d.control.setFftSize(0);
    EXPECT_EQ(d.control.getFftSize(), 1024);
}

TEST(LumivantControl, TheLevelScaleGivesHeightAndColourIndex)
{
    Display d; // 100 pixels high: one pixel per decibel
    struct Case
    {
        float magnitude;
        float height;
        std::int32_t colour;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {256.0f, 101.4f, 99},        // the FFT size: 1.4 dB
        {0.256f, 41.4f, 41},         // -58.6 dB
        {0.0f, 0.0f, 0},             // silence
        {2.56e-4f, 0.0f, 0},         // -118.6 dB: below the scale
        {256.0f * 9.016e-6f, 0.5f, 0}, // -99.5 dB: the lowest bar, no colour
        {-3.0f, 0.0f, 0},            // not a magnitude
        {nan, 0.0f, 0},
        {inf, 0.0f, 0},
        {-inf, 0.0f, 0},
    };
    for (const Case& c : cases) {
        float h = -1.0f;
        std::int32_t colour = -1;
        d.control.levelToHeight(c.magnitude, h, colour);
        EXPECT_NEAR(h, c.height, 0.02f) << c.magnitude;
        EXPECT_EQ(colour, c.colour) << c.magnitude;
    }
}

TEST(LumivantControl, PositionsAreDecibelsInHalfDecibelSteps)
{
    LumivantControl control(1, 256, 0, 0);
    const struct
    {
        float position;
        float db;
    } cases[] = {{0.0f, 0.0f},    {0.5f, -31.5f}, {1.0f, -999.0f},
                 {1.5f, 0.0f},    {-0.1f, 0.0f},  {126.0f / 127.0f, -63.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(control.positionToDecibels(c.position), c.db) << c.position;
}

TEST(LumivantControl, TheColourRampIsTransparentAtZeroAndRedAtTheTop)
{
    LumivantControl control(1, 256, 0, 0);
    const struct
    {
        std::int32_t index;
        std::uint32_t colour;
    } cases[] = {{0, 0x00031C23u},  {9, 0xFF031C23u},  {10, 0xFF04242Du}, {55, 0xFF467B89u},
                 {70, 0xFFC9EDF7u}, {88, 0xFFFFFF00u}, {95, 0xFFFF1700u}, {99, 0xFFFF0000u},
                 {100, 0u},         {-1, 0u}};
    for (const auto& c : cases)
        EXPECT_EQ(control.getTableColour(c.index), c.colour) << c.index;
}

TEST(LumivantControl, TheGridHasARowEveryEightPixelsAndTheDecadeLines)
{
    Display d;
    Canvas canvas(width, height);
    d.draw(canvas);
    const std::uint32_t grid = over(background, LumivantControl::gridColour);
    EXPECT_EQ(canvas.at(10, 50), background);
    EXPECT_EQ(canvas.at(10, 1), grid);
    EXPECT_EQ(canvas.at(10, 9), grid);
    EXPECT_EQ(canvas.at(10, 97), grid);
    EXPECT_EQ(canvas.at(10, 8), background);
    // 1 kHz falls on bin 6 at pixel 116, 10 kHz on bin 58 at pixel 250;
    // each ends one decade and starts the next, so it is drawn twice and
    // stands out. 2 kHz (bin 12) is drawn once.
    const std::uint32_t decade = over(grid, LumivantControl::gridColour);
    EXPECT_EQ(canvas.at(116, 50), decade);
    EXPECT_EQ(canvas.at(250, 50), decade);
    EXPECT_EQ(canvas.at(116, 1), over(decade, LumivantControl::gridColour));
    EXPECT_EQ(canvas.at(d.control.getBinStartPixel(12), 50), grid);
    // Every line below one bin width (1-9 Hz, 10-100 Hz) is left out: none
    // at pixel 0.
    EXPECT_EQ(canvas.at(0, 50), background);
    EXPECT_EQ(canvas.at(117, 50), background);
}

TEST(LumivantControl, BarsRiseToTheLevelOfEachBinWithACapOnTop)
{
    Display d;
    // Bin 3 at -58.6 dB (as real and imaginary part), bin 6 at 1.4 dB.
    Snapshot s(256, {{3, 0.256f * 0.6f}, {256 - 3, 0.256f * 0.8f}, {6, 256.0f}});
    d.control.setSpectra(s.pair);
    Canvas canvas(width, height);
    d.draw(canvas);
    const std::uint32_t bar = rgb(LumivantControl::barColour);
    const std::uint32_t cap = rgb(LumivantControl::capColour);
    // Bin 3 spans pixels 81..94: 41 pixels high, so its top is row 59.
    EXPECT_EQ(canvas.at(88, 59), cap);
    EXPECT_EQ(canvas.at(88, 80), bar);
    EXPECT_EQ(canvas.at(88, 58), background);
    EXPECT_EQ(canvas.at(88, 99), background); // the bar ends above the bottom row
    EXPECT_EQ(d.control.getColumns()[3].top, 59);
    // Bin 6 is clamped to the top.
    EXPECT_EQ(canvas.at(120, 0), cap);
    EXPECT_EQ(canvas.at(120, 50), bar);
    // A silent bin has no bar, only its cap on the bottom row.
    EXPECT_EQ(canvas.at(110, 99), cap);
    EXPECT_EQ(canvas.at(110, 98), background);
}

TEST(LumivantControl, OnlySnapshotsOfADrawableSizeGetBars)
{
    for (std::int32_t n : {0, 64, 8192}) {
        Display d;
        Snapshot s(n == 0 ? 256 : n, {{6, 256.0f}});
        if (n == 0)
            s.display.clear(0);
        d.control.setSpectra(s.pair);
        Canvas canvas(width, height);
        d.draw(canvas);
        EXPECT_EQ(canvas.at(120, 50), background) << n;
        EXPECT_EQ(canvas.at(110, 99), background) << n;
        EXPECT_EQ(canvas.at(d.control.getBinStartPixel(12), 50), over(background, LumivantControl::gridColour)) << n;
    }
    Display none;
    Canvas canvas(width, height);
    none.draw(canvas);
    EXPECT_EQ(canvas.at(120, 50), background);
}

TEST(LumivantControl, ASnapshotThatShrinksIsReadAtItsNewSizeOnTheNextDrawing)
{
    Display d;
    Snapshot s(256, {{6, 256.0f}});
    d.control.setSpectra(s.pair);
    const std::int32_t x100 = d.control.getBinStartPixel(100);
    {
        Canvas canvas(width, height);
        d.draw(canvas);
        EXPECT_EQ(canvas.at(x100, 99), rgb(LumivantControl::capColour));
    }
    // Now 64 bins: the display reads no more of it, bin 100 stays empty.
    s.set(128, {{6, 128.0f}});
    Canvas canvas(width, height);
    d.draw(canvas);
    EXPECT_EQ(canvas.at(x100, 99), background);
    EXPECT_EQ(canvas.at(120, 50), rgb(LumivantControl::barColour));
}

TEST(LumivantControl, MagnitudesThatAreNotNumbersDrawNoBar)
{
    Display d;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Snapshot s(256, {{0, nan}, {3, inf}, {256 - 3, 1.0f}, {6, -inf}, {7, std::numeric_limits<float>::max()}});
    d.control.setSpectra(s.pair);
    Canvas canvas(width, height);
    d.draw(canvas);
    EXPECT_EQ(canvas.at(20, 99), rgb(LumivantControl::capColour));
    EXPECT_EQ(canvas.at(20, 50), background);
    EXPECT_EQ(canvas.at(88, 99), rgb(LumivantControl::capColour));
    EXPECT_EQ(canvas.at(88, 50), background);
    EXPECT_EQ(canvas.at(120, 99), rgb(LumivantControl::capColour));
    // The largest float is a loud bin.
    EXPECT_EQ(d.control.getColumns()[7].top, 0);
}

TEST(LumivantControl, TheTrailKeepsTheLastTopsAndFadesThem)
{
    Display d;
    d.control.setTrailOn(true);
    Snapshot s(256, {{6, 256.0f}});
    d.control.setSpectra(s.pair);
    Canvas first(width, height);
    d.draw(first);
    EXPECT_EQ(first.at(120, 0), rgb(LumivantControl::capColour));

    s.set(256, {});
    Canvas second(width, height);
    d.draw(second);
    // Bin 6's old top is drawn in the trail colour, over the faded picture.
    const std::uint32_t trail = rgb(LumivantControl::trailColour);
    EXPECT_EQ(second.at(120, 0), trail);
    EXPECT_EQ(second.at(120, 50), over(background, LumivantControl::fadeColour));
    EXPECT_EQ(second.at(120, 99), rgb(LumivantControl::capColour));

    Canvas third(width, height);
    d.draw(third);
    EXPECT_EQ(third.at(120, 0), over(trail, LumivantControl::fadeColour));
}

TEST(LumivantControl, TheHelpLineNamesTheChannelAndThePointer)
{
    LumivantControl control(1, 256, 0, 0);
    MouseEvent e;
    e.x = 5;
    e.y = 7;
    EXPECT_TRUE(control.handleMessage(ControlMessage_KGL::pointerEnter, &e));
    EXPECT_STREQ(control.getName(), "lumivant display");
    EXPECT_STREQ(control.getHelp(), "channel A (processed)");
    control.setChannel(1);
    control.handleMessage(ControlMessage_KGL::pointerEnter, &e);
    EXPECT_STREQ(control.getHelp(), "channel B (processed)");
    control.handleMessage(EventNumber_UIA::mouseMove, &e);
    EXPECT_STREQ(control.getValueText(), "x = 5, y = 7");
}
