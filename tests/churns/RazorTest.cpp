/*
 * Checks that Razor silences the bins outside two cuts, doubles the bin at each cut and applies a
 * gain in dB. Each spectrum test fills a probe, copies its elements, runs one hop and compares the
 * bins with the copy, scaled by expectedGain in the main test. The cuts come from step tables in
 * memory taken from a pool, so the tests also look at the tables after size changes and at a pool
 * that is too small. The cut bins are read after the hop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "EffectProbe.h"
#include "Kolm/MemoryPool.h"
#include "churns/Razor.h"

using namespace effectprobe;

namespace {

// The size of an effect slot's pool in the vocoder core.
constexpr uint32_t slotPoolBytes = 322360;

// What the razor must do to bin k: silence beyond the cuts, the cut bins
// doubled (each cut doubles its own bin), times the gain.
double expectedGain(int32_t k, int32_t lowBin, int32_t highBin, int gainDb)
{
    // 6 dB gives about 1.995 and 12 dB about 3.981.
    double g = std::pow(10.0, gainDb / 20.0);
    if (k < lowBin || k > highBin)
        return 0.0;
    if (k == lowBin)
        g *= 2.0;
    // Not an else branch: when both cuts share a bin it is doubled twice. Bin 77 at 6 dB thus gets
    // 1.995 x 4 = 7.98.
    if (k == highBin)
        g *= 2.0;
    return g;
}

} // namespace

TEST(RazorTest, CutsToSilenceAndDoublesTheEdges)
{
    struct Case
    {
        const char* what;
        int32_t n;
        double rate;
        float low, high, gain;
        int32_t lowBin, highBin;
        int gainDb;
    };
    const double r = 44100.0;
    // HiCut runs downward: 0 puts the cut at N / 2 and 1 puts it at bin 0. A cut at N / 2 lies one
    // past the last bin compared, so its doubling does not show; with LoCut 1 the bins that are
    // compared are all silent.
    const Case cases[] = {
        {"all zero: bin 0 doubled", 1024, r, 0.0f, 0.0f, 0.0f, 0, 512, 0},
        {"band 100..200", 1024, r, lowCutFor(100, r, 1024), highCutFor(200, r, 1024), 0.0f, 100, 200, 0},
        {"HiCut 1: both cuts on bin 0", 1024, r, 0.0f, 1.0f, 0.0f, 0, 0, 0},
        {"LoCut 1: nothing below N/2 passes", 1024, r, 1.0f, 0.0f, 0.0f, 512, 512, 0},
        {"gain 12 dB", 2048, 48000.0, 0.0f, 0.0f, 1.0f, 0, 1024, 12},
        {"one bin, twice doubled, 6 dB", 1000, r, lowCutFor(77, r, 1000), highCutFor(77, r, 1000), 0.5f, 77, 77,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPool pool(slotPoolBytes);
        Razor fx(nullptr, &pool, c.n, 2, c.rate, 1);
        ASSERT_TRUE(fx.isReady());
        fx.setParameter(0, SpectralCutFilter::lowCutParameter, c.low);
        fx.setParameter(0, SpectralCutFilter::highCutParameter, c.high);
        fx.setParameter(0, SpectralCutFilter::gainParameter, c.gain);
        ProbeSpectrum s(c.n);
        s.fill(1.5);
        const std::vector<float> before = s.elements();

        runHop(fx, s);

        // Checked before the bins, since a wrong cut would otherwise show up as a puzzling gain
        // error at some bin.
        ASSERT_EQ(fx.getLowCutBin(), c.lowBin);
        ASSERT_EQ(fx.getHighCutBin(), c.highBin);
        for (int32_t k = 0; k < s.half(); ++k) {
            const double g = expectedGain(k, c.lowBin, c.highBin, c.gainDb);
            // The tolerance scales with the expected value, so where the gain is 0 it is 0 too and
            // the silence has to be exact.
            ASSERT_NEAR(s.re(k), before[k] * g, 2e-6 * std::fabs(before[k] * g)) << "bin " << k;
            // Bin 0 has no imaginary part; before[c.n - 0] would lie past the spectrum.
            if (k > 0) {
                ASSERT_NEAR(s.im(k), before[c.n - k] * g, 2e-6 * std::fabs(before[c.n - k] * g)) << "bin " << k;
            }
        }
        EXPECT_TRUE(s.marksIntact());
    }
}

TEST(RazorTest, TablesAreStepsWithADoubledEdge)
{
    MemoryPool pool(slotPoolBytes);
    Razor fx(nullptr, &pool, 1024, 2, 44100.0, 1);
    // One Razor goes through growing and shrinking sizes and one that is no power of two, so the
    // tables have to be rebuilt for the new size.
    for (int32_t n : {256, 8192, 1000, 1024}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        ASSERT_TRUE(fx.isReady());
        const int32_t h = n / 2;
        for (int32_t i = 0; i < n; ++i) {
            // The step sits in the middle, at entry h, which carries the 2 that doubles a cut bin.
            // The two tables mirror each other: low goes 0, 2, 1 and high goes 1, 2, 0.
            ASSERT_EQ(fx.getLowCutTable()[i], i < h ? 0.0f : (i == h ? 2.0f : 1.0f)) << "entry " << i;
            ASSERT_EQ(fx.getHighCutTable()[i], i < h ? 1.0f : (i == h ? 2.0f : 0.0f)) << "entry " << i;
        }
        // Both cuts at their far ends, through the new tables.
        fx.setParameter(0, SpectralCutFilter::lowCutParameter, 1.0f);
        fx.setParameter(0, SpectralCutFilter::highCutParameter, 1.0f);
        // LoCut now sits at bin h and HiCut at bin 0, so no bin is inside both and the result must
        // be exact zeros.
        ProbeSpectrum s(n);
        s.fill(1.0);
        runHop(fx, s);
        for (int32_t k = 0; k < h; ++k)
            ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;
        EXPECT_TRUE(s.marksIntact());
        // Both cuts go back to 0, so that setting them to 1 at the next size is a real change
        // again.
        fx.setParameter(0, SpectralCutFilter::lowCutParameter, 0.0f);
        fx.setParameter(0, SpectralCutFilter::highCutParameter, 0.0f);
    }
}

TEST(RazorTest, WithoutTableMemoryItStaysOffAndPassesTheSpectrum)
{
    // Two tables of 1024 floats take 8192 bytes, twice what this pool holds.
    MemoryPool small(4096);
    Razor fx(nullptr, &small, 1024, 2, 44100.0, 1);
    EXPECT_FALSE(fx.isReady());
    ProbeSpectrum s(1024);
    s.fill(1.0);
    const std::vector<float> before = s.elements();
    runHop(fx, s);
    EXPECT_EQ(s.elements(), before) << "not even bin 0 is doubled";
}

TEST(RazorTest, TextsAndIdentity)
{
    MemoryPool pool(slotPoolBytes);
    Razor fx(nullptr, &pool, 1024, 2, 48000.0, 1);
    char out[ModulationChurn::textCapacity];
    // The names stand in index order; index 3 is past the last parameter and reads "none".
    const char* names[] = {"HiCut", "Gain", "LoCut", "none"};
    for (uint16_t i = 0; i < 4; ++i) {
        fx.getParameterName(0, i, out);
        EXPECT_STREQ(out, names[i]);
    }
    fx.setParameter(0, SpectralCutFilter::highCutParameter, highCutFor(200, 48000.0, 1024));
    fx.getParameterDisplay(0, SpectralCutFilter::highCutParameter, out);
    EXPECT_STREQ(out, "9375 Hz") << "bin 200 of 46.875 Hz";
    // The text is replaced by a known one first, because a channel out of range must write
    // nothing, not even an empty string.
    std::strcpy(out, untouched);
    fx.getParameterDisplay(1, SpectralCutFilter::highCutParameter, out);
    EXPECT_STREQ(out, untouched);

    fx.getName(out);
    EXPECT_STREQ(out, "Razor");
    EXPECT_EQ(fx.getType(), 13);
}
