/*
 * Runs a comb over the bins of a spectrum and compares each output bin with combGain, a separate
 * arithmetic model of the gain. The parameters are set first, a hop is run, and only then are
 * getSpread and getOffset read, which give the comb in whole bins. Spread and offset are the cube
 * of their parameter times N/2, cut to an integer, so the same settings give a different comb at
 * each FFT size. Other tests cover silence, modulation, texts and size changes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EffectProbe.h"
#include "churns/HorseTail.h"

using namespace effectprobe;

namespace {

constexpr double rate = 48000.0;

std::string text(const HorseTail& fx, bool name, uint16_t channel, uint16_t index)
{
    char out[ModulationChurn::textCapacity];
    // The marker gives the buffer a defined content, so a call that writes nothing returns the
    // marker instead of uninitialised characters.
    std::strcpy(out, untouched);
    if (name)
        fx.getParameterName(channel, index, out);
    else
        fx.getParameterDisplay(channel, index, out);
    return out;
}

// The comb as arithmetic: the gain bin k must have.
double combGain(int32_t k, int32_t spread, int32_t offset, double depth)
{
    // Teeth are counted from bin 0, not from the offset. With spread 8 and offset 64 they lie at
    // multiples of 9, so bin 64 itself is scaled and the first tooth above the offset is bin 72.
    if (spread == 0 || k < offset || k % (spread + 1) == 0)
        return 1.0;
    return 1.0 - depth;
}

} // namespace

TEST(HorseTailTest, CombKeepsTeethAndScalesTheBinsBetween)
{
    // Parameters whose cubes times N/2 are whole numbers, so the expected
    // spread and offset are exact.
    struct Case
    {
        // For n = 1024 the half size is 512: 0.5 cubed gives 64 bins, 0.25 gives 8 and 1.0 gives
        // 512. In the last case the period is 513, past the top bin 511, which is why only bin 0
        // is a tooth.
        int32_t n;
        float spread, offset, depth;
        int32_t spreadBins, offsetBins;
    };
    const Case cases[] = {
        {1024, 0.5f, 0.0f, 1.0f, 64, 0},    // teeth at 0, 65, 130, ...
        {1024, 0.25f, 0.5f, 0.5f, 8, 64},   // comb from bin 64 up, halved between teeth
        {1024, 1.0f, 0.0f, 1.0f, 512, 0},   // only bin 0 survives
        {1024, 1.0f, 0.5f, 1.0f, 512, 64},  // below the offset all kept, above all gone
        {1024, 0.0f, 0.5f, 1.0f, 0, 64},    // no spread: nothing happens
        {1024, 0.5f, 0.25f, 0.0f, 64, 8},   // no depth: nothing happens
        {2048, 0.25f, 0.25f, 0.75f, 16, 16},
        {512, 0.5f, 1.0f, 1.0f, 32, 256},   // offset at N/2: nothing in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " spread " << c.spread << " offset " << c.offset
                                        << " depth " << c.depth);
        HorseTail fx(nullptr, nullptr, c.n, 2, rate, 1);
        fx.setParameter(0, HorseTail::spreadParameter, c.spread);
        fx.setParameter(0, HorseTail::offsetParameter, c.offset);
        fx.setParameter(0, HorseTail::depthParameter, c.depth);
        ProbeSpectrum s(c.n);
        s.fill(3.0);
        // The hop works in place, so the input has to be copied before it runs.
        const std::vector<float> before = s.elements();

        runHop(fx, s);

        EXPECT_EQ(fx.getSpread(), c.spreadBins);
        EXPECT_EQ(fx.getOffset(), c.offsetBins);
        for (int32_t k = 0; k < s.half(); ++k) {
            const double g = combGain(k, c.spreadBins, c.offsetBins, c.depth);
            // The expected value is computed in double and rounded once to float; the comparison
            // allows a few units in the last place for the effect's own rounding.
            ASSERT_FLOAT_EQ(s.re(k), float(before[k] * g)) << "bin " << k;
            // Bin 0 is left out because its imaginary index n - k would be n, outside the
            // elements.
            if (k > 0) {
                ASSERT_FLOAT_EQ(s.im(k), float(before[c.n - k] * g)) << "bin " << k;
            }
        }
        EXPECT_TRUE(s.marksIntact());
    }
}

TEST(HorseTailTest, SilenceStaysSilent)
{
    HorseTail fx(nullptr, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, HorseTail::spreadParameter, 0.3f);
    fx.setParameter(0, HorseTail::depthParameter, 0.8f);
    ProbeSpectrum s(1024);
    // The probe is used as built, without a fill, so its bins start at zero. Comparing with
    // exactly 0 also catches a NaN, which equals nothing.
    runHop(fx, s);
    for (int32_t k = 0; k < s.half(); ++k)
        ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;
    EXPECT_TRUE(s.marksIntact());
}

TEST(HorseTailTest, ModulationMovesTheCombFromTheNextHop)
{
    HorseTail fx(nullptr, nullptr, 1024, 2, rate, 1);
    FixedSource source(0);
    // On its own this value gives 64 bins, with teeth at 65, 130 and so on. A spread of 512 after
    // the hop can therefore only come from the modulated value.
    fx.setParameter(0, HorseTail::spreadParameter, 0.5f);
    fx.setParameter(0, HorseTail::depthParameter, 1.0f);
    modulate(fx, source, HorseTail::spreadParameter, 1.0f, 0.5f); // 0.5 + 0.5 -> 1.0

    ProbeSpectrum s(1024);
    s.fill(1.0);
    runHop(fx, s);
    EXPECT_EQ(fx.getSpread(), 512) << "the effective value 1.0 gives spread N/2";
    // Bin 0 is a tooth and passes with gain 1, so it keeps the negative sign it was filled with.
    // Comparing the real part instead of the magnitude makes a lost sign visible.
    EXPECT_FLOAT_EQ(s.re(0), -1.0f);
    for (int32_t k = 1; k < s.half(); ++k)
        ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;

    // The display mixes plain and effective values: 0.5 x (1.0 x 0.5) x 512.
    EXPECT_EQ(text(fx, false, 0, HorseTail::spreadParameter), "128 Bnds");
}

TEST(HorseTailTest, Texts)
{
    HorseTail fx(nullptr, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, HorseTail::spreadParameter, 0.5f);
    fx.setParameter(0, HorseTail::offsetParameter, 0.5f);
    fx.setParameter(0, HorseTail::depthParameter, 0.25f);
    ProbeSpectrum s(1024);
    runHop(fx, s); // effective values = plain values

    // The band count is padded to three characters, hence the leading space in " 64 Bnds" and none
    // in "128 Bnds". The display for channel 3 shows the 0.25 that was set on channel 0.
    struct Case
    {
        bool name;
        uint16_t channel, index;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, 0, "Spread"},
        {true, 0, 1, "Offset"},
        {true, 0, 2, "Depth"},
        {true, 0, 3, "none"},
        {true, 7, 0, "Spread"}, // the channel is not looked at
        {false, 0, 0, " 64 Bnds"},
        // 64 bins of 46.875 Hz.
        {false, 0, 1, "3000.0 Hz"},
        {false, 0, 2, "25.0 %"},
        {false, 0, 3, "none"},
        {false, 3, 2, "25.0 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? "name " : "display ") << c.channel << "/" << c.index);
        EXPECT_EQ(text(fx, c.name, c.channel, c.index), c.expected);
    }

    char name[ModulationChurn::textCapacity];
    fx.getName(name);
    EXPECT_STREQ(name, "HorseTail");
    EXPECT_EQ(fx.getType(), 8);
}

TEST(HorseTailTest, FftSizeChangesKeepTheCombInsideTheSpectrum)
{
    HorseTail fx(nullptr, nullptr, 1024, 2, rate, 1);
    // The parameters are set once, before the loop, and have to survive each size change; only the
    // bin counts derived from them may move.
    fx.setParameter(0, HorseTail::spreadParameter, 0.5f);
    fx.setParameter(0, HorseTail::offsetParameter, 0.3f);
    fx.setParameter(0, HorseTail::depthParameter, 1.0f);
    // The sizes go up and down and include 1000, which is not a power of two, before returning to
    // the starting size.
    for (int32_t n : {256, 4096, 1000, 512, 8192, 1024}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        EXPECT_TRUE(fx.isReady());
        ProbeSpectrum s(n);
        s.fill(2.0);
        runHop(fx, s);
        const int32_t h = n / 2;
        // The conversion cuts off the fraction: at n = 1000 the spread is 0.125 x 500 = 62.5,
        // which becomes 62, and the offset 0.027 x 500 = 13.5 becomes 13.
        EXPECT_EQ(fx.getSpread(), int32_t(0.125f * float(h)));
        EXPECT_EQ(fx.getOffset(), int32_t(0.3f * 0.3f * 0.3f * float(h)));
        EXPECT_TRUE(s.marksIntact());
    }
}
