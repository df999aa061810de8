/*
 * Checks an effect that walks up the bins with a running maximum of their real and imaginary parts
 * and rewrites a bin when either part exceeds that maximum times a threshold factor. Each part of
 * a rewritten bin becomes its distance to the maximum times a power factor. The factors come from
 * the parameters: the threshold factor is (1 - p) cubed for parameter 0, the power is p cubed for
 * parameter 1. Since the maximum grows along the way, a bin's result depends on the bins below it,
 * so inputs are filled completely before the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/Random_GP.h"
#include "Kolm/SpectrumBuffer.h"
#include "SpectrumTestHelpers.h"
#include "churns/JelloMold.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr double rate = 44100.0;

void run(JelloMold& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

// Real and imaginary parts of both signs, -amp..amp.
void fillSigned(SpectrumBuffer& s, double amp, Random_GP& random)
{
    float* x = s.floats();
    // Dividing by 16383.5 and subtracting 1 maps 0 to -1 and 32767 to 1.
    for (int32_t i = 0; i < s.size(); ++i)
        x[i] = float(amp * (random.next() / 16383.5 - 1.0));
    // Element N/2 is not part of any bin the tests compare, so it is set to a known 0 and must
    // still be 0 after the run.
    x[s.size() / 2] = 0.0f;
}

} // namespace

TEST(JelloMold, ThreshZeroLeavesEverySpectrumAsItIs)
{
    // t equals the running maximum, which no part exceeds.
    JelloMold fx(nullptr, nullptr, N, 2, rate, 1);
    fx.setParameter(0, 0, 0.0f);
    // The generator lives outside the loop, so each power value meets a different spectrum.
    Random_GP random;
    for (float power : {0.0f, 0.5f, 1.0f}) {
        // Power only matters for rewritten bins. As none is rewritten here, the result must be the
        // same for all three values.
        fx.setParameter(0, 1, power);
        auto s = makeSpectrum(N);
        fillSigned(*s, 100.0, random);
        const std::vector<float> before = snapshot(*s);
        run(fx, *s);
        EXPECT_EQ(snapshot(*s), before) << power;
        EXPECT_EQ(fx.getThresholdFactor(), 1.0f);
    }
}

TEST(JelloMold, FullThreshWithoutPowerZeroesEveryBinWithAPositivePart)
{
    JelloMold fx(nullptr, nullptr, N, 2, rate, 1);
    // This makes the threshold factor 0, so the limit is 0 whatever the maximum is, and any
    // positive part lies above it.
    fx.setParameter(0, 0, 1.0f);
    fx.setParameter(0, 1, 0.0f);
    Random_GP random;
    auto s = makeSpectrum(N);
    fillSigned(*s, 50.0, random);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    const float* x = s->floats();
    for (int32_t k = 0; k < N / 2; ++k) {
        const float re = before[k];
        const float im = k > 0 ? before[N - k] : 0.0f;
        // One positive part is enough to rewrite both: (-3, 2) becomes (0, 0), while (-3, -2)
        // stays. The effect judges the bin as a whole, not part by part.
        const bool rewritten = re > 0.0f || im > 0.0f;
        SCOPED_TRACE(k);
        EXPECT_EQ(x[k], rewritten ? 0.0f : re);
        if (k > 0) {
            EXPECT_EQ(x[N - k], rewritten ? 0.0f : im);
        }
    }
    EXPECT_EQ(x[N / 2], 0.0f);
}

TEST(JelloMold, ABinAboveTheRunningPeakIsReplacedByItsDistanceToThePeak)
{
    // Worked by hand with threshold factor 0.5 and power 0.125 on 8 bins:
    // the peak m climbs 1, 1, 4, 4, 4, 4, 6, 6 and t = m / 2.
    constexpr int32_t n = 16;
    JelloMold fx(nullptr, nullptr, n, 2, rate, 1);
    // The inverse of the mapping (1 - p) cubed: p is about 0.206, and 0.794 cubed is 0.5. The cube
    // root is rounded, which is why the factor is checked with a tolerance below, while 0.5 cubed
    // is exactly 0.125.
    fx.setParameter(0, 0, 1.0f - std::cbrt(0.5f));
    fx.setParameter(0, 1, 0.5f);
    struct Bin
    {
        float re, im, wantRe, wantIm;
    };
    // The maximum takes in a bin's own parts before the comparison, so the bin that sets a new
    // peak gets distance 0 for that part. The fifth bin shows the lasting effect of the peak 4:
    // its 1 would have been above the limit of the first bins, but is now below 2.
    const Bin bins[8] = {
        {1.0f, 0.0f, 0.0f, 0.0f},       // DC: 1 > 0.5, (1 - 1) x 0.125
        {0.2f, 0.3f, 0.2f, 0.3f},       // below t
        {4.0f, -1.0f, 0.0f, 0.625f},    // re 4 > 2: (4 - 4), (4 + 1) x 0.125
        {-3.0f, 2.5f, 0.875f, 0.1875f}, // im 2.5 > 2: (4 + 3), (4 - 2.5)
        {1.0f, 1.0f, 1.0f, 1.0f},
        {-5.0f, -5.0f, -5.0f, -5.0f},   // negative parts never count
        {6.0f, 3.0f, 0.0f, 0.375f},     // new peak 6, re above t = 3
        {2.9f, 2.9f, 2.9f, 2.9f},       // just below t = 3
    };
    // The loop fills elements 0 to 7 and 15 down to 9. Element 8 is left as built and has to read
    // 0 at the end.
    SpectrumBuffer s(n, 0, nullptr);
    float* x = s.floats();
    for (int32_t k = 0; k < 8; ++k) {
        x[k] = bins[k].re;
        if (k > 0)
            x[n - k] = bins[k].im;
    }
    run(fx, s);
    EXPECT_NEAR(fx.getThresholdFactor(), 0.5f, 1e-6f);
    EXPECT_EQ(fx.getPower(), 0.125f);
    EXPECT_EQ(fx.getRunningMaximum(), 6.0f);
    for (int32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(x[k], bins[k].wantRe);
        if (k > 0) {
            EXPECT_FLOAT_EQ(x[n - k], bins[k].wantIm);
        }
    }
    EXPECT_EQ(x[n / 2], 0.0f);
}

TEST(JelloMold, NegativeAndSilentSpectraStayAsTheyAre)
{
    JelloMold fx(nullptr, nullptr, N, 2, rate, 1);
    // The threshold factor is 0 here, the setting at which any positive part would trigger a
    // rewrite.
    fx.setParameter(0, 0, 1.0f);
    fx.setParameter(0, 1, 1.0f);
    auto silent = makeSpectrum(N);
    run(fx, *silent);
    for (float v : snapshot(*silent))
        ASSERT_EQ(v, 0.0f);

    // The running maximum never falls below 0, so all-negative parts are
    // never above t = 0.
    auto s = makeSpectrum(N);
    float* x = s->floats();
    // Each element gets a different negative value, so a moved or swapped element would also be
    // noticed.
    for (int32_t i = 0; i < N; ++i)
        x[i] = -1.0f - i;
    x[N / 2] = 0.0f;
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_EQ(snapshot(*s), before);
}

TEST(JelloMold, DisplaysShowTheCubedValuesInDecibels)
{
    JelloMold fx(nullptr, nullptr, N, 2, rate, 1);
    // The number is cut towards zero, not rounded: -18.06 shows as -18, and 0.9 shows as -59
    // because it lands just above -60. Thresh falls in decibels as its parameter rises, Power
    // climbs.
    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    const Row rows[] = {
        {0, 0.0f, "Thresh", "0 dB"},
        {0, 0.5f, "Thresh", "-18 dB"}, // 20 log10(0.125) = -18.06
        {0, 0.9f, "Thresh", "-59 dB"}, // 20 log10(0.001) = -60, a hair above
        {0, 1.0f, "Thresh", " -oo"},
        {1, 0.0f, "Power", " -oo"},
        {1, 0.5f, "Power", "-18 dB"},
        {1, 1.0f, "Power", "0 dB"},
        {2, 0.7f, "none", "none"},
        {3, 0.7f, "none", "none"},
        {9, 0.7f, "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " " + std::to_string(row.value));
        // Indices 2, 3 and 9 go through the setter as well, so setting a parameter without a name
        // must leave the effect usable.
        fx.setParameter(0, row.index, row.value);
        // The channel is not looked at.
        for (uint16_t channel : {0, 3}) {
            // The "?" makes a missing write visible, since it matches none of the expected texts.
            char name[64] = "?";
            char display[64] = "?";
            fx.getParameterName(channel, row.index, name);
            fx.getParameterDisplay(channel, row.index, display);
            EXPECT_STREQ(name, row.name);
            EXPECT_STREQ(display, row.display);
        }
    }
    char text[64];
    fx.getName(text);
    EXPECT_STREQ(text, "Jello Mold");
    EXPECT_EQ(fx.getType(), 2);
    EXPECT_TRUE(fx.isReady());
    fx.setFftSize(256);
    EXPECT_TRUE(fx.isReady());
    EXPECT_EQ(fx.getHalfSize(), 128);
}
