/*
 * Checks a per-bin gain stage with one curve per channel: curve values go in through the setters,
 * processChurn rewrites the spectra in place, and the result is compared with snapshots taken
 * before the run. Where nothing may change, the comparison is exact; where a gain is expected, the
 * bin's magnitude after the run is divided by its magnitude before. A curve value reaches the
 * spectrum through a table of decibel steps, so expected gains are written as powers of ten. Each
 * test, and each row of a case table, builds its own effect, so no curve carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SpectrumTestHelpers.h"
#include "churns/GainTrim.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;

// The two channels are filled at different levels, 100 and 50. The snapshots have to be taken
// after the fill and before run(), because the run overwrites the buffers.
struct TrimRig
{
    TrimRig() : trim(nullptr, nullptr, N, 2, 44100.0, 2), left(makeSpectrum(N)), right(makeSpectrum(N))
    {
        fillSpectrum(*left, 100.0);
        fillSpectrum(*right, 50.0);
        leftBefore = snapshot(*left);
        rightBefore = snapshot(*right);
    }
    void run()
    {
        // The array only borrows the buffers; the unique_ptr members keep owning them, so run()
        // can be called without giving anything up.
        SpectrumBuffer* spectra[] = {left.get(), right.get()};
        trim.processChurn(spectra, 2, 0);
    }
    GainTrim trim;
    std::unique_ptr<SpectrumBuffer> left, right;
    std::vector<float> leftBefore, rightBefore;
};

double gainOf(const SpectrumBuffer& out, const std::vector<float>& before, int32_t k)
{
    // Bin 0 has no imaginary part, and for k = 0 the index N - k would be N, one past the last
    // element. The result is a ratio, so the bin must not have been silent before the run; the
    // rig's fills see to that.
    const double in = k == 0 ? std::fabs(before[0]) : std::hypot(double(before[k]), double(before[N - k]));
    return binMagnitude(out, k) / in;
}

} // namespace

TEST(GainTrim, AFreshTrimPassesTheSpectraUnchanged)
{
    TrimRig s;
    EXPECT_EQ(s.trim.getType(), 3);
    char text[64];
    s.trim.getName(text);
    EXPECT_STREQ(text, "Gain-Trim");
    EXPECT_TRUE(s.trim.isReady());
    s.run();
    // Exact equality is possible because multiplying a float by 1.0 leaves its value as it was.
    EXPECT_EQ(snapshot(*s.left), s.leftBefore);
    EXPECT_EQ(snapshot(*s.right), s.rightBefore);
}

TEST(GainTrim, CurveValuesMapToTheGainTable)
{
    // At multiples of 1/64 the expected level is -64 x (1 - value) dB: 0.75 gives -16, 1 - 3/64
    // gives -3 and 1/64 gives -63. Lower values stay at -63 until the mute sets in.
    struct Case
    {
        float value;
        double expectedDb; // NAN: muted
    } cases[] = {
        {1.0f, 0.0},
        {0.75f, -16.0},
        {0.5f, -32.0},
        {1.0f - 3.0f / 64.0f, -3.0}, // every 1/64 is one dB
        {1.0f / 64.0f, -63.0},
        {0.01f, -63.0},              // just above 1/128
        {0.005f, NAN},               // below 1/128: silence
        {0.0f, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TrimRig s;
        const int32_t bin = 10;
        s.trim.setParameterAt(0, bin, 0, c.value);
        s.run();
        const double g = gainOf(*s.left, s.leftBefore, bin);
        // NAN compares unequal to everything, itself included, so the muted rows have to be picked
        // out with isnan. Their gain is compared with exactly 0, as a product with 0 leaves no
        // rounding error.
        if (std::isnan(c.expectedDb))
            EXPECT_EQ(g, 0.0);
        else
            EXPECT_NEAR(g, std::pow(10.0, c.expectedDb / 20.0), 1e-6);
        // Only that bin of that channel.
        EXPECT_NEAR(gainOf(*s.left, s.leftBefore, bin - 1), 1.0, 1e-7);
        // The neighbours get a small tolerance because their gain is a quotient of two magnitudes
        // computed separately. The other channel is compared element by element and needs none.
        EXPECT_NEAR(gainOf(*s.left, s.leftBefore, bin + 1), 1.0, 1e-7);
        EXPECT_EQ(snapshot(*s.right), s.rightBefore);
    }
}

TEST(GainTrim, TheGainTableHasOneHalfDecibelPerEntryAndMutesLast)
{
    TrimRig s;
    // i / 2 is an integer division, so entries come in pairs of equal gain: 2 and 3 are both -1
    // dB, and entry 126 is -63 dB, the last level before the mute in entry 127.
    for (int i = 0; i < 127; ++i)
        EXPECT_NEAR(s.trim.getTableGain(i), std::pow(10.0, -(i / 2) / 20.0), 1e-7) << i;
    EXPECT_EQ(s.trim.getTableGain(127), 0.0f);
}

TEST(GainTrim, CallsOutsideTheRangesChangeNothing)
{
    // The rows with a bad index, channel or bin use the value 0, which would mute a bin if it got
    // through and so show up in the snapshots. Likewise -0.1 has to be ignored, not clamped to 0.
    struct Case
    {
        const char* what;
        uint16_t channel, bin, index;
        float value;
    } cases[] = {
        {"value above 1", 0, 10, 0, 1.5f},
        {"value below 0", 0, 10, 0, -0.1f},
        {"value NaN", 0, 10, 0, NAN},
        {"curve index 1", 0, 10, 1, 0.0f},
        {"channel 2", 2, 10, 0, 0.0f},
        {"bin N/2", 0, N / 2, 0, 0.0f},
        {"bin far above", 0, 60000, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrimRig s;
        s.trim.setParameterAt(c.channel, c.bin, c.index, c.value);
        // Both setters get the same arguments before the single run, so a change let through by
        // either one fails the row.
        s.trim.setBinValue(c.channel, c.bin, c.index, c.value);
        s.run();
        EXPECT_EQ(snapshot(*s.left), s.leftBefore);
        EXPECT_EQ(snapshot(*s.right), s.rightBefore);
    }
}

TEST(GainTrim, ChannelsHaveTheirOwnCurves)
{
    TrimRig s;
    // Channel 0 mutes bin 10 and channel 1 then sets the same bin to full gain. With a shared
    // curve the second call would undo the first.
    s.trim.setParameterAt(0, 10, 0, 0.0f);
    s.trim.setParameterAt(1, 10, 0, 1.0f);
    s.trim.setBinValue(1, 20, 0, 0.5f); // the curve editor's name for the same setter
    s.run();
    EXPECT_EQ(binMagnitude(*s.left, 10), 0.0);
    EXPECT_NEAR(gainOf(*s.right, s.rightBefore, 10), 1.0, 1e-7);
    EXPECT_NEAR(gainOf(*s.right, s.rightBefore, 20), std::pow(10.0, -32.0 / 20.0), 1e-6);
    EXPECT_NEAR(gainOf(*s.left, s.leftBefore, 20), 1.0, 1e-7);
}

TEST(GainTrim, EveryFftSizeChangeMakesTheCurvesFlat)
{
    // The sizes shrink, keep and enlarge the transform. 1024 is the size the effect already has,
    // so setting the same size again must flatten the curves too.
    for (int32_t newSize : {512, 1024, 2048, 16384}) {
        SCOPED_TRACE(newSize);
        GainTrim trim(nullptr, nullptr, N, 2, 44100.0, 2);
        for (uint16_t k = 0; k < N / 2; k += 7) {
            trim.setParameterAt(0, k, 0, 0.2f);
            trim.setParameterAt(1, k, 0, 0.0f);
        }
        trim.setFftSize(newSize);
        EXPECT_TRUE(trim.isReady());
        // The loop runs over the new half size, so for larger sizes it also reaches bins that did
        // not exist when the curves were set.
        for (int c = 0; c < 2; ++c)
            for (int32_t k = 0; k < newSize / 2; ++k)
                ASSERT_EQ(trim.getBinGain(c, k), 1.0f) << c << " " << k;
        // Outside the curve the getter returns 0, not the flat value 1, so the two cases can be
        // told apart.
        EXPECT_EQ(trim.getBinGain(0, newSize / 2), 0.0f) << "no bin at N/2";

        // The new size's top bin can be set, and processing covers all bins.
        trim.setParameterAt(0, static_cast<uint16_t>(newSize / 2 - 1), 0, 0.0f);
        auto spectrum = makeSpectrum(newSize);
        fillSpectrum(*spectrum, 1.0);
        SpectrumBuffer* spectra[] = {spectrum.get()};
        trim.processChurn(spectra, 1, 0);
        EXPECT_EQ(binMagnitude(*spectrum, newSize / 2 - 1), 0.0);
        // The bin just below the muted one has to pass, which shows that the mute stays on the top
        // bin.
        EXPECT_NEAR(binMagnitude(*spectrum, newSize / 2 - 2), 1.0, 1e-6);
    }
}

TEST(GainTrim, TrimValueAndTexts)
{
    GainTrim trim(nullptr, nullptr, N, 2, 44100.0, 2);
    char text[64] = "untouched";
    trim.getParameterDisplay(0, 0, text);
    EXPECT_STREQ(text, "1.000 ");
    trim.getParameterName(1, 0, text);
    EXPECT_STREQ(text, "trim");
    trim.getParameterName(1, 1, text);
    EXPECT_STREQ(text, "none");
    trim.getValueDisplay(0, 0, 0.5f, text);
    EXPECT_STREQ(text, "nada");

    trim.setParameter(1, 0, 0.25f);
    trim.getParameterDisplay(1, 0, text);
    EXPECT_STREQ(text, "0.250 ");
    // Channel 1 was set to 0.25, and channel 0 must still hold its initial 1.
    EXPECT_EQ(trim.getTrimValue(0), 1.0f);

    // The buffer still holds the last display text, so the marker has to be put back before
    // checking that nothing is written.
    std::strcpy(text, "untouched");
    trim.getParameterDisplay(2, 0, text);
    trim.getParameterName(2, 0, text);
    EXPECT_STREQ(text, "untouched") << "a channel out of range writes nothing";

    // The trim value is shown, not applied.
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 3.0);
    const auto before = snapshot(*s);
    SpectrumBuffer* spectra[] = {s.get()};
    trim.processChurn(spectra, 1, 0);
    EXPECT_EQ(snapshot(*s), before);
}
