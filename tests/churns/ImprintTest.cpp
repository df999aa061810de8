/*
 * Checks a spectral gate that multiplies the bins on one side of a magnitude threshold by 1 -
 * depth and leaves the rest alone, including bins exactly on the threshold. GateSpectrum builds an
 * input at known ratios to the threshold and keeps the intended magnitudes, from which a test
 * decides which bins should have been scaled. The threshold is the cube of its parameter times N,
 * so the number given to GateSpectrum must match the parameter set on the effect. getThreshold is
 * read after the hop, whereas displays follow setParameter directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EffectProbe.h"
#include "churns/Imprint.h"

using namespace effectprobe;

namespace {

constexpr double rate = 44100.0;

std::string text(const Imprint& fx, bool name, uint16_t channel, uint16_t index)
{
    char out[ModulationChurn::textCapacity];
    // A display for a channel out of range writes nothing, and the marker is then what the caller
    // gets back and compares with.
    std::strcpy(out, untouched);
    if (name)
        fx.getParameterName(channel, index, out);
    else
        fx.getParameterDisplay(channel, index, out);
    return out;
}

// Magnitudes relative to the threshold: below, above, and bins that sit
// exactly on it (real-valued, so the magnitude is exact).
struct GateSpectrum
{
    // The size must be at least 24, since bins 10 and 11 are addressed below and have to lie under
    // n/2.
    GateSpectrum(int32_t n, double threshold) : s(n)
    {
        for (int32_t k = 0; k < s.half(); ++k) {
            // With a threshold of 128 each group of four bins gets 64, 256, 126.72 and 129.28. The
            // one percent margins test the comparison closely, yet are far wider than the rounding
            // error of a magnitude built from two floats.
            switch (k % 4) {
            case 0: mags.push_back(0.5 * threshold); break;
            case 1: mags.push_back(2.0 * threshold); break;
            case 2: mags.push_back(0.99 * threshold); break;
            default: mags.push_back(1.01 * threshold); break;
            }
            s.setPolar(k, mags.back());
        }
        // Bin 0 is real only, so it is overwritten directly with a negative value. The gate has to
        // judge it by its magnitude of half the threshold, not by its sign.
        s.x()[0] = float(-mags[0]);
        // On the threshold: never changed.
        s.setBin(10, float(threshold), 0.0f);
        // The negative twin of bin 10: a comparison on the signed value would take it for a quiet
        // bin.
        s.setBin(11, float(-threshold), 0.0f);
        // The loop noted 0.99 and 1.01 times the threshold for these two bins, so the list has to
        // be corrected to match what the spectrum now holds.
        mags[10] = mags[11] = threshold;
    }
    ProbeSpectrum s;
    std::vector<double> mags;
};

} // namespace

TEST(ImprintTest, GatesBinsBelowOrAboveTheThreshold)
{
    struct Case
    {
        int32_t n;
        float depth, thresh, invert;
        // For example 0.5 cubed x 1024 = 128, and the same parameter at 2048 gives 256.
        double threshold; // thresh^3 x N
    };
    const Case cases[] = {
        {1024, 1.0f, 0.5f, 0.0f, 128.0},   // noise gate: the quiet bins go
        {1024, 0.75f, 0.5f, 0.0f, 128.0},  // ... or are scaled by 0.25
        {1024, 0.75f, 0.5f, 0.5f, 128.0},  // inverted: the loud bins are scaled
        {1024, 1.0f, 0.5f, 1.0f, 128.0},
        {2048, 1.0f, 0.5f, 0.0f, 256.0},   // the threshold follows N, not N/2
        {1024, 0.0f, 0.5f, 0.0f, 128.0},   // no depth: unchanged
        {1024, 1.0f, 1.0f, 0.0f, 1024.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " depth " << c.depth << " thresh " << c.thresh
                                        << " invert " << c.invert);
        Imprint fx(nullptr, nullptr, c.n, 2, rate, 1);
        fx.setParameter(0, Imprint::depthParameter, c.depth);
        fx.setParameter(0, Imprint::thresholdParameter, c.thresh);
        fx.setParameter(0, Imprint::invertParameter, c.invert);
        GateSpectrum g(c.n, c.threshold);
        const std::vector<float> before = g.s.elements();

        runHop(fx, g.s);

        EXPECT_FLOAT_EQ(fx.getThreshold(), float(c.threshold));
        const bool invert = c.invert >= 0.5f;
        for (int32_t k = 0; k < g.s.half(); ++k) {
            // Both comparisons are strict, so a bin equal to the threshold is gated in neither
            // mode. Bins 10 and 11 check this in each row.
            const bool gated = invert ? g.mags[k] > c.threshold : g.mags[k] < c.threshold;
            // Depth is the share taken away: 0.75 leaves a quarter of the bin, 1 leaves nothing
            // and 0 leaves it whole.
            const double gain = gated ? 1.0 - c.depth : 1.0;
            ASSERT_FLOAT_EQ(g.s.re(k), float(before[k] * gain)) << "bin " << k;
            // For bin 0 the index n - k would fall outside the elements, so the expected imaginary
            // part is a plain 0.
            ASSERT_FLOAT_EQ(g.s.im(k), k > 0 ? float(before[c.n - k] * gain) : 0.0f) << "bin " << k;
        }
        EXPECT_TRUE(g.s.marksIntact());
    }
}

TEST(ImprintTest, ZeroThreshold)
{
    const int32_t n = 1024;
    for (float invert : {0.0f, 1.0f}) {
        SCOPED_TRACE(invert);
        // The threshold parameter is not set here; the test relies on its starting value giving a
        // threshold of 0.
        Imprint fx(nullptr, nullptr, n, 2, rate, 1);
        fx.setParameter(0, Imprint::depthParameter, 0.5f);
        fx.setParameter(0, Imprint::invertParameter, invert);
        ProbeSpectrum s(n);
        s.fill(1e-3);
        s.setBin(5, 0.0f, 0.0f); // silent bin: at the threshold, never changed
        const std::vector<float> before = s.elements();
        runHop(fx, s);
        // Nothing lies below 0; with invert every bin with energy is halved.
        const float gain = invert >= 0.5f ? 0.5f : 1.0f;
        // Bin 5 needs no exception in the loop, because 0 times either gain is 0.
        for (int32_t k = 0; k < s.half(); ++k)
            ASSERT_FLOAT_EQ(s.re(k), before[k] * gain) << "bin " << k;
        EXPECT_EQ(s.re(5), 0.0f);
        EXPECT_TRUE(s.marksIntact());
    }
}

TEST(ImprintTest, ModulatedThresholdActsOnTheHop)
{
    const int32_t n = 1024;
    Imprint fx(nullptr, nullptr, n, 2, rate, 1);
    FixedSource source(0);
    fx.setParameter(0, Imprint::depthParameter, 1.0f);
    // The plain value alone would give 0.25 cubed x 1024 = 16, and bin 0 at magnitude 64 would
    // pass. That it is gated shows that the hop used the modulated 0.5.
    fx.setParameter(0, Imprint::thresholdParameter, 0.25f);
    modulate(fx, source, Imprint::thresholdParameter, 0.5f, 0.5f); // 0.25 + 0.25 -> 0.5
    GateSpectrum g(n, 128.0);
    runHop(fx, g.s);
    EXPECT_FLOAT_EQ(fx.getThreshold(), 128.0f);
    EXPECT_EQ(g.s.magnitude(0), 0.0) << "half the threshold: gated";
    EXPECT_EQ(g.s.magnitude(2), 0.0);
    // The tolerance covers the rounding of a magnitude rebuilt from separate real and imaginary
    // floats.
    EXPECT_NEAR(g.s.magnitude(1), 256.0, 1e-3) << "twice the threshold: kept";
    // The display shows the plain value: 20 log10(0.25^3).
    EXPECT_EQ(text(fx, false, 0, Imprint::thresholdParameter), "-36.1 dB");
}

TEST(ImprintTest, Texts)
{
    Imprint fx(nullptr, nullptr, 1024, 2, rate, 1);
    // A threshold text is 20 log10 of the cubed value, which is 60 log10 of the plain one: 0.5
    // gives -18.06. The rows 0.022 and 0.02 enclose the point where the text changes to " -oo",
    // between -99.5 and -101.9 dB.
    struct Case
    {
        bool name;
        uint16_t channel, index;
        float plain;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, 0, 0.0f, "depth"},
        {true, 0, 1, 0.0f, "thresh"},
        {true, 0, 2, 0.0f, "invert"},
        {true, 0, 3, 0.0f, "none"},
        {true, 4, 1, 0.0f, "thresh"}, // names ignore the channel
        {false, 0, 0, 0.25f, "25.00%"},
        {false, 0, 0, 1.0f, "100.00%"},
        {false, 0, 1, 0.5f, "-18.1 dB"},
        {false, 0, 1, 1.0f, "0.0 dB"},
        {false, 0, 1, 0.0f, " -oo"},
        {false, 0, 1, 0.02f, " -oo"},  // -101.9 dB
        {false, 0, 1, 0.022f, "-99.5 dB"},
        {false, 0, 2, 0.49f, "off"},
        {false, 0, 2, 0.5f, "on"},
        {false, 0, 3, 0.5f, "none"},
        {false, 1, 0, 0.25f, untouched}, // displays write nothing for a channel out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? "name " : "display ") << c.channel << "/" << c.index
                                        << " plain " << c.plain);
        // One effect serves all rows, so each row sets its own value before reading the text. The
        // value goes to channel 0 even when the text is asked for another channel.
        if (c.index < 4)
            fx.setParameter(0, c.index, c.plain);
        EXPECT_EQ(text(fx, c.name, c.channel, c.index), c.expected);
    }

    char name[ModulationChurn::textCapacity];
    fx.getName(name);
    EXPECT_STREQ(name, "Imprint");
    EXPECT_EQ(fx.getType(), 10);
}

TEST(ImprintTest, FftSizeChangeKeepsItReadyAndRescalesTheThreshold)
{
    Imprint fx(nullptr, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, Imprint::depthParameter, 1.0f);
    fx.setParameter(0, Imprint::thresholdParameter, 0.5f);
    fx.setParameter(0, Imprint::invertParameter, 1.0f);
    // Depth, threshold and invert are set once and must outlast each size change, while the
    // absolute threshold has to follow the new size.
    for (int32_t n : {256, 8192, 1000, 2048}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        EXPECT_TRUE(fx.isReady());
        // The threshold parameter 0.5 cubed is 1/8, so the threshold is n/8: 32 at 256 and 125 at
        // 1000.
        GateSpectrum g(n, n / 8.0);
        runHop(fx, g.s);
        EXPECT_FLOAT_EQ(fx.getThreshold(), float(n) / 8.0f);
        EXPECT_EQ(g.s.magnitude(1), 0.0) << "above the threshold, inverted";
        // Bin 0 sits at half of n/8, below the threshold, and the inverted gate leaves it alone.
        EXPECT_NEAR(g.s.magnitude(0), n / 16.0, 1e-3);
        EXPECT_TRUE(g.s.marksIntact());
    }
}
