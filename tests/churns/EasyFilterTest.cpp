/*
 * Checks the EasyFilter effect, which turns two cut frequencies and a gain into a whole number of
 * decibels per bin. The tests set parameters, send a marked spectrum through one hop and compare
 * each bin with a gain worked out separately in expectedGain. The gain text is read after a hop
 * because it shows the last hop's value. The two slope tables live in the memory pool and are
 * rebuilt on an FFT-size change, which is also when a new sample rate reaches the cut frequencies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "EffectProbe.h"
#include "Kolm/MemoryPool.h"
#include "churns/EasyFilter.h"

using namespace effectprobe;

namespace {

// The size of an effect slot's pool in the vocoder core.
constexpr uint32_t slotPoolBytes = 322360;

// Prefills the buffer with the marker, so a call that writes nothing returns the marker and can be
// told from one that writes an empty text.
std::string text(const EasyFilter& fx, bool name, uint16_t channel, uint16_t index)
{
    char out[ModulationChurn::textCapacity];
    std::strcpy(out, untouched);
    if (name)
        fx.getParameterName(channel, index, out);
    else
        fx.getParameterDisplay(channel, index, out);
    return out;
}

// What the filter must do to bin k, in whole decibels: the gain minus the
// integer part of 400 x (distance beyond each cut) / (N/2).
double expectedGain(int32_t k, int32_t h, int32_t lowBin, int32_t highBin, int gainDb)
{
    // Each slope is truncated to whole decibels by itself before the two add up. With N = 2048, a
    // low cut at 200, a high cut at 100 and 6 dB gain, bin 150 loses int(19.53) = 19 dB twice and
    // ends at 6 - 38 = -32 dB.
    int db = gainDb;
    if (k < lowBin)
        db -= int(400.0 * (lowBin - k) / h);
    if (k > highBin)
        db -= int(400.0 * (k - highBin) / h);
    return std::pow(10.0, db / 20.0);
}

void expectBins(const ProbeSpectrum& s, const std::vector<float>& before, int32_t lowBin, int32_t highBin,
                int gainDb)
{
    for (int32_t k = 0; k < s.half(); ++k) {
        const double g = expectedGain(k, s.half(), lowBin, highBin, gainDb);
        const double re = before[k] * g;
        const double im = k > 0 ? before[s.n - k] * g : 0.0;
        // The tolerance is relative, because a bin 400 dB down has a gain of 1e-20 and a fixed
        // margin of ordinary size would accept nearly anything there. The added 1e-35 is far below
        // that level.
        ASSERT_NEAR(s.re(k), re, 2e-6 * std::fabs(re) + 1e-35) << "bin " << k;
        ASSERT_NEAR(s.im(k), im, 2e-6 * std::fabs(im) + 1e-35) << "bin " << k;
    }
    EXPECT_TRUE(s.marksIntact());
}

} // namespace

TEST(EasyFilterTest, AllParametersZeroPassesTheSpectrum)
{
    MemoryPool pool(slotPoolBytes);
    EasyFilter fx(nullptr, &pool, 1024, 2, 44100.0, 1);
    ASSERT_TRUE(fx.isReady());
    ProbeSpectrum s(1024);
    s.fill(5.0);
    const std::vector<float> before = s.elements();
    runHop(fx, s);
    EXPECT_EQ(fx.getLowCutBin(), 0);
    EXPECT_EQ(fx.getHighCutBin(), 512);
    EXPECT_EQ(s.elements(), before);
    EXPECT_TRUE(s.marksIntact());
}

TEST(EasyFilterTest, SlopesBeyondTheCutsAndGain)
{
    struct Case
    {
        int32_t n;
        double rate;
        int32_t lowBin, highBin; // 0 and N/2: no cut
        float gain;
        int gainDb;
    };
    const Case cases[] = {
        {1024, 44100.0, 512, 512, 0.0f, 0},   // LoCut 1.0: bin 0 down by 400 dB
        {1024, 44100.0, 0, 100, 0.0f, 0},
        {1024, 48000.0, 50, 300, 1.0f, 12},
        {2048, 44100.0, 200, 100, 0.5f, 6},   // crossed cuts: both slopes in between
        {4096, 96000.0, 700, 1500, 0.49f, 5}, // whole decibels: 5.88 -> 5
        {1000, 44100.0, 37, 333, 0.25f, 3},   // N not a power of two
        {512, 44100.0, 0, 0, 0.0f, 0},        // HiCut 1.0: cut above 1 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " rate " << c.rate << " low " << c.lowBin << " high "
                                        << c.highBin << " gain " << c.gain);
        MemoryPool pool(slotPoolBytes);
        EasyFilter fx(nullptr, &pool, c.n, 2, c.rate, 1);
        const int32_t h = c.n / 2;
        // Bin 0 gets the parameter's end value directly, since lowCutFor would take the logarithm
        // of 0. The high cut below has the same exception.
        fx.setParameter(0, SpectralCutFilter::lowCutParameter,
                        c.lowBin == 0 ? 0.0f : (c.lowBin == h ? 1.0f : lowCutFor(c.lowBin, c.rate, c.n)));
        fx.setParameter(0, SpectralCutFilter::highCutParameter,
                        c.highBin == 0 ? 1.0f : (c.highBin == h ? 0.0f : highCutFor(c.highBin, c.rate, c.n)));
        fx.setParameter(0, SpectralCutFilter::gainParameter, c.gain);
        ProbeSpectrum s(c.n);
        s.fill(1.0);
        const std::vector<float> before = s.elements();

        runHop(fx, s);

        ASSERT_EQ(fx.getLowCutBin(), c.lowBin);
        ASSERT_EQ(fx.getHighCutBin(), c.highBin);
        // The gain parameter spans 12 dB and is truncated, so 0.49 gives 5.88, then 5 dB, a factor
        // of 1.778.
        EXPECT_FLOAT_EQ(fx.getGain(), float(std::pow(10.0, c.gainDb / 20.0)));
        expectBins(s, before, c.lowBin, c.highBin, c.gainDb);
    }
}

TEST(EasyFilterTest, ModulatedGainActsAndIsDisplayed)
{
    MemoryPool pool(slotPoolBytes);
    EasyFilter fx(nullptr, &pool, 1024, 2, 44100.0, 1);
    FixedSource source(0);
    fx.setParameter(0, SpectralCutFilter::gainParameter, 0.25f);
    modulate(fx, source, SpectralCutFilter::gainParameter, 0.5f, 0.5f); // 0.25 + 0.25
    ProbeSpectrum s(1024);
    s.fill(1.0);
    const std::vector<float> before = s.elements();
    runHop(fx, s);
    expectBins(s, before, 0, 512, 6);
    // The display follows the modulated value: 0.5 x 12 = 6 dB, where the plain 0.25 would read 3
    // dB.
    EXPECT_EQ(text(fx, false, 0, SpectralCutFilter::gainParameter), "  6 dB");
}

TEST(EasyFilterTest, WithoutTableMemoryItStaysOffAndPassesTheSpectrum)
{
    MemoryPool small(4096); // two tables of 1024 floats need 8 KB
    struct Case
    {
        const char* what;
        MemoryPool* pool;
    };
    const Case cases[] = {{"no pool", nullptr}, {"pool too small", &small}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EasyFilter fx(nullptr, c.pool, 1024, 2, 44100.0, 1);
        EXPECT_FALSE(fx.isReady());
        // An active low cut at the top would pull bin 0 down by 400 dB, so an unchanged spectrum
        // shows that nothing was applied.
        fx.setParameter(0, SpectralCutFilter::lowCutParameter, 1.0f);
        ProbeSpectrum s(1024);
        s.fill(1.0);
        const std::vector<float> before = s.elements();
        runHop(fx, s);
        EXPECT_EQ(s.elements(), before);
    }
}

TEST(EasyFilterTest, FftSizeChangesRebuildTheTablesInThePool)
{
    MemoryPool pool(slotPoolBytes);
    EasyFilter fx(nullptr, &pool, 1024, 2, 44100.0, 1);
    fx.setParameter(0, SpectralCutFilter::lowCutParameter, 1.0f);
    fx.setParameter(0, SpectralCutFilter::highCutParameter, 1.0f);
    // The sizes go up and down so that the tables must both grow and shrink. The parameters are
    // set once and have to survive the changes.
    for (int32_t n : {256, 8192, 1000, 2048, 1024}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        ASSERT_TRUE(fx.isReady());
        // At n = 8192 the tables take 2 x 32768 bytes. The upper bound adds room for alignment
        // alone, so tables of an earlier size must have been given back.
        EXPECT_GE(pool.used(), 2u * uint32_t(n) * sizeof(float));
        EXPECT_LE(pool.used(), 2u * (uint32_t(n) * sizeof(float) + MemoryPool::blockAlignment));
        // The tables themselves, as the slope formula gives them.
        const int32_t h = n / 2;
        // Entry i stands for the distance i - h from the cut. At n = 256 low entry 64 is 200 - 400
        // = -200 dB, a factor of 1e-10, and high entry 192 is -600 + 400 = -200 dB.
        for (int32_t i = 0; i < n; ++i) {
            const double low = i < h ? std::pow(10.0, int(400.0 * i / h - 400.0) / 20.0) : 1.0;
            const double high = i < h ? 1.0 : std::pow(10.0, int(-400.0 * i / h + 400.0) / 20.0);
            ASSERT_NEAR(fx.getLowCutTable()[i], low, 2e-6 * low) << "entry " << i;
            ASSERT_NEAR(fx.getHighCutTable()[i], high, 2e-6 * high) << "entry " << i;
        }
        ProbeSpectrum s(n);
        s.fill(1.0);
        const std::vector<float> before = s.elements();
        runHop(fx, s);
        // With the low cut at h and the high cut at 0 both slopes act between them: at k = h / 2
        // each takes 200 dB.
        expectBins(s, before, h, 0, 0);
    }
}

TEST(EasyFilterTest, LowerSampleRateWithoutFftSizeChangeKeepsTheCutsInside)
{
    // The cut frequencies follow the rate only at the next FFT-size change;
    // until then the low cut at 1.0 would lie above N/2 and is held there.
    const int32_t n = 1024;
    MemoryPool pool(slotPoolBytes);
    EasyFilter fx(nullptr, &pool, n, 2, 96000.0, 1);
    fx.setSampleRate(44100.0);
    // Built at 96000 Hz, the low cut tops out at 48000 Hz, which bins of 44100 / 1024 = 43.07 Hz
    // would place near 1115, well above 512.
    fx.setParameter(0, SpectralCutFilter::lowCutParameter, 1.0f);
    ProbeSpectrum s(n);
    s.fill(1.0);
    std::vector<float> before = s.elements();
    runHop(fx, s);
    EXPECT_EQ(fx.getLowCutBin(), n / 2);
    expectBins(s, before, n / 2, n / 2, 0);

    fx.setFftSize(n); // now L follows the rate
    // The parameter is worked out for the new rate, so bin 100 comes out only if the effect uses
    // that rate too. With the old 48000 Hz top it would land near bin 192.
    fx.setParameter(0, SpectralCutFilter::lowCutParameter, lowCutFor(100, 44100.0, n));
    s.fill(1.0);
    before = s.elements();
    runHop(fx, s);
    EXPECT_EQ(fx.getLowCutBin(), 100);
    expectBins(s, before, 100, n / 2, 0);
}

TEST(EasyFilterTest, Texts)
{
    MemoryPool pool(slotPoolBytes);
    EasyFilter fx(nullptr, &pool, 1024, 2, 44100.0, 1);
    struct Case
    {
        bool name;
        uint16_t channel, index;
        float plain;
        bool hop; // run a hop before reading (the gain display shows the last hop)
        const char* expected;
    };
    // One effect serves all rows in turn, so their order counts: the 0 dB row has to come before
    // the first row that runs a hop.
    const Case cases[] = {
        {true, 0, 0, 0.0f, false, "HiCut"},
        {true, 0, 1, 0.0f, false, "Gain"},
        {true, 0, 2, 0.0f, false, "LoCut"},
        {true, 0, 3, 0.0f, false, "none"},
        {true, 1, 0, 0.0f, false, untouched},
        {false, 0, 0, 0.0f, false, "22050 Hz"},
        {false, 0, 0, 1.0f, false, "  0 Hz"},
        {false, 0, 2, 0.0f, false, "  0 Hz"},
        {false, 0, 2, 1.0f, false, "22050 Hz"},
        // sqrt(22050) Hz is bin 3 of 43.07 Hz.
        {false, 0, 2, 0.5f, false, "129 Hz"},
        {false, 0, 1, 1.0f, false, "  0 dB"}, // not yet through a hop
        {false, 0, 1, 1.0f, true, " 12 dB"},
        {false, 0, 1, 0.49f, true, "  6 dB"}, // 5.88 dB shown rounded, applied as 5 dB
        {false, 0, 3, 0.0f, false, "none"},
        {false, 1, 1, 0.0f, false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? "name " : "display ") << c.channel << "/" << c.index
                                        << " plain " << c.plain);
        if (c.index < 3)
            fx.setParameter(0, c.index, c.plain);
        if (c.hop) {
            ProbeSpectrum s(1024);
            runHop(fx, s);
        }
        EXPECT_EQ(text(fx, c.name, c.channel, c.index), c.expected);
    }

    char name[ModulationChurn::textCapacity];
    fx.getName(name);
    EXPECT_STREQ(name, "EasyFilter");
    EXPECT_EQ(fx.getType(), 12);
}
