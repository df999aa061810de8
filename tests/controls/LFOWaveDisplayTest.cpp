// The value indicator: marker positions for bipolar, unipolar and decibel
// values, and the segments of the level meter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DisplayTestSupport.h"
#include "controls/LFOWaveDisplay.h"

using displaytest::Canvas;
using displaytest::rgb;

TEST(LFOWaveDisplay, ValuesBecomeMarkerPositions)
{
    struct Case
    {
        // The flags choose the scale: bipolar gives 49 + 49 x value, unipolar 98 x value, and
        // decibels works on the logarithm of the value. Results outside the range are held at 0 or
        // 98.
        bool bipolar, decibels;
        float value;
        std::int32_t position;
    };
    // NaN must land where the value 0 does: at the centre, 49, on the bipolar scale and at 0 on
    // the decibel scale.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 100 pixels wide: a half span of 49.
    const Case cases[] = {
        {true, false, 0.0f, 49},   {true, false, 1.0f, 98},    {true, false, -1.0f, 0},
        {true, false, 2.0f, 98},   {true, false, nan, 49},     {false, false, 0.5f, 49},
        {false, false, -0.5f, 0},  {false, false, 1.0f, 98},   {false, true, 1.0f, 98},
        {false, true, 0.001f, 34}, {false, true, 1e-5f, 0},    {false, true, 0.0f, 0},
        {false, true, -1.0f, 0},   {false, true, nan, 0},      {false, true, 2.0f, 98},
        {false, true, inf, 98},
    };
    for (const Case& c : cases) {
        LFOWaveDisplay d;
        d.setRect({0, 0, 100, 6});
        d.setBipolar(c.bipolar);
        d.setDecibelMode(c.decibels);
        // On the bipolar scale 0.123 gives 49 + 6 = 55, which no case expects, so a second call
        // without effect cannot pass on a leftover position.
        d.setValue(0.123f); // away from the case's position first
        d.setValue(c.value);
        EXPECT_EQ(d.getPosition(), c.position) << c.bipolar << c.decibels << " " << c.value;
    }
}

TEST(LFOWaveDisplay, AValueThatKeepsThePositionDoesNotRepaint)
{
    LFOWaveDisplay d;
    d.setRect({0, 0, 100, 6});
    d.setValue(0.5f);
    // Empties what the setup left pending, so the next check sees only the second setValue.
    d.takeInvalidParts();
    d.setValue(0.505f); // still pixel 73
    EXPECT_EQ(d.getInvalidParts(), 0u);
    // A value that keeps the pixel is dropped, not stored.
    EXPECT_EQ(d.getValue(), 0.5f);
    // 49 + 29.4 moves the marker to pixel 78.
    d.setValue(0.6f);
    EXPECT_NE(d.getInvalidParts(), 0u);
}

TEST(LFOWaveDisplay, TheMarkerIsOneSegmentAndTheMeterARowOfThem)
{
    const std::uint32_t bar = rgb(LFOWaveDisplay::barColour);
    const std::uint32_t ground = 0x101010u;
    {
        LFOWaveDisplay d;
        d.setRect({10, 2, 110, 8});
        d.setValue(0.0f); // position 49: the segment at 48
        Canvas canvas(120, 10, 0xFF101010u);
        d.draw(&canvas.picture);
        // Segments start at multiples of 3, two pixels lit and one dark: 49 / 3 x 3 = 48 lights 48
        // and 49. The rect's bottom is exclusive, so rows 2 to 7 are painted.
        EXPECT_EQ(canvas.at(10 + 48, 2), bar);
        EXPECT_EQ(canvas.at(10 + 49, 7), bar);
        EXPECT_EQ(canvas.at(10 + 50, 4), ground);
        EXPECT_EQ(canvas.at(10 + 47, 4), ground);
        EXPECT_EQ(canvas.at(10 + 48, 8), ground);
    }
    // -60 dB: 34 pixels, drawn as segments at 33, 30, 27, ... 0.
    LFOWaveDisplay meter;
    meter.setRect({10, 2, 110, 8});
    meter.setBipolar(false);
    meter.setDecibelMode(true);
    meter.setValue(0.001f);
    Canvas canvas(120, 10, 0xFF101010u);
    meter.draw(&canvas.picture);
    for (std::int32_t x = 0; x < 100; ++x) {
        // Segment 33 also lights pixel 34; remainder 2 is the gap.
        const bool lit = x <= 34 && x % 3 != 2;
        EXPECT_EQ(canvas.at(10 + x, 4), lit ? bar : ground) << x;
    }
}
