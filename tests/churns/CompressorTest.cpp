/*
 * Feeds hand-built spectra to a six-band Compressor and compares the resulting bin levels, band
 * gains, release counters and parameter texts with values worked out here from closed formulas. A
 * rig owns one compressor and two channel spectra; tests set parameters, fill chosen bands, run
 * one or more hops in place and read the levels back. Layout recomputes the band edges in bins, so
 * a test knows which bin carries a band's pure gain. State carries over from hop to hop, so the
 * release and reset tests depend on the order of their runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Kolm/MemoryPool.h"
#include "SpectrumTestHelpers.h"
#include "churns/Compressor.h"

using namespace churntest;

namespace {

// Upper edges of the six bands in Hz, the last one half the sample rate.
const double bandEdgesHz[5] = {500.0, 1000.0, 2000.0, 4000.0, 8000.0};

// Band positions in bins for one FFT size and rate. Brace initialisation relies on the order n,
// rate.
struct Layout
{
    int32_t n;
    double rate;

    int32_t edgeBin(double hz) const
    {
        // Rounds to the nearest bin: 500 Hz at n = 1024 and 44100 Hz gives 11.61, so bin 12. The
        // clamp in the return keeps an edge from passing n / 2.
        const int32_t bin = static_cast<int32_t>(n * hz / rate + 0.5);
        return std::min(bin, n / 2);
    }
    // An edge is exclusive for its own band and the first bin of the next. Bands 0 to 5 at n =
    // 1024 and 44100 Hz end at bins 12, 23, 46, 93, 186 and 512.
    int32_t edge(int band) const { return band < 5 ? edgeBin(bandEdgesHz[band]) : edgeBin(rate * 0.5); }
    int32_t lowEdge(int band) const { return band == 0 ? 0 : edge(band - 1); }
    // The bin that gets exactly the band's gain (between the crossfades).
    int32_t centre(int band) const
    {
        // Integer division fixes which bin is meant. Band 2 at n = 1024 and 44100 Hz spans 23 to
        // 46, so its centre is 46 - 23 / 2 = 35; band 0 gives 12 / 2 = 6.
        return band == 0 ? edge(0) / 2 : edge(band) - (edge(band) - edge(band - 1)) / 2;
    }
};

struct CompressorRig
{
    CompressorRig(int32_t n, int32_t overlap, double rate)
        : layout{n, rate}, pool(64000), comp(nullptr, &pool, n, overlap, rate, 2),
          left(makeSpectrum(n)), right(makeSpectrum(n))
    {
    }
    void set(uint16_t index, float value)
    {
        // Derived values are kept per channel, so one call would leave the other channel
        // compressing with its old setting.
        comp.setParameter(0, index, value);
        comp.setParameter(1, index, value);
    }
    // Every bin of a band at level `level` (magnitude / N).
    void fillBand(SpectrumBuffer& s, int band, double level)
    {
        // The magnitude is scaled by n because levelAt divides by n again. Equal levels across the
        // band make its mean equal to the level itself.
        for (int32_t k = layout.lowEdge(band); k < layout.edge(band); ++k)
            setBin(s, k, level * layout.n, 0.3 + k);
    }
    double levelAt(const SpectrumBuffer& s, int32_t k) const { return binMagnitude(s, k) / layout.n; }
    void run(int32_t count = 2)
    {
        // Processing overwrites the spectra, so a test that runs several hops must refill them
        // before each one. A count of 1 hands over the left spectrum only.
        SpectrumBuffer* spectra[] = {left.get(), right.get()};
        comp.processChurn(spectra, count, 0);
    }

    Layout layout;
    // Must stay declared before comp, which receives its address on construction and is destroyed
    // before it.
    MemoryPool pool;
    Compressor comp;
    std::unique_ptr<SpectrumBuffer> left, right;
};

std::string display(const Compressor& c, uint16_t channel, uint16_t index)
{
    // The preset text survives only if the call writes nothing, which is how the tests detect an
    // ignored channel.
    char text[64] = "untouched";
    c.getParameterDisplay(channel, index, text);
    return text;
}

std::string valueDisplay(const Compressor& c, uint16_t channel, uint16_t index, float value)
{
    char text[64] = "untouched";
    c.getValueDisplay(channel, index, value, text);
    return text;
}

std::string name(const Compressor& c, uint16_t channel, uint16_t index)
{
    char text[64] = "untouched";
    c.getParameterName(channel, index, text);
    return text;
}

} // namespace

TEST(Compressor, DefaultsNamesAndDisplays)
{
    CompressorRig s(1024, 2, 44100.0);
    const Compressor& c = s.comp;
    EXPECT_EQ(c.getType(), 999);
    char own[64];
    c.getName(own);
    EXPECT_STREQ(own, "compressor");
    EXPECT_TRUE(c.isReady());

    // The texts below follow from these: 0.44 * -100 = -44 dB, 1 + 99 * 0.61^7 = 4.11 for the
    // ratio, and 20 * 0.01 = 0.2 dB of output gain.
    const float defaults[] = {0.44f, 0.61f, 0.01f, 0.5f};
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(c.getParameter(0, i), defaults[i]);
    EXPECT_EQ(c.getParameter(0, 4), 0.0f);

    struct Text
    {
        uint16_t channel, index;
        const char* name;
        const char* display;
    } texts[] = {
        {0, 0, "THRESHOLD", "-44.0 dB"}, {0, 1, "RATIO", "1/4.1"}, {0, 2, "OUTGAIN", "0.2 dB"},
        {0, 3, "SHAPE", "0.5"},          {0, 4, "none", "none"},   {1, 0, "THRESHOLD", "-44.0 dB"},
        {1, 1, "RATIO", "1/4.1"},        {2, 0, "untouched", "untouched"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(testing::Message() << t.channel << "/" << t.index);
        EXPECT_EQ(name(c, t.channel, t.index), t.name);
        EXPECT_EQ(display(c, t.channel, t.index), t.display);
    }
}

TEST(Compressor, ParameterValuesAndTheirDerivedFields)
{
    CompressorRig s(1024, 2, 44100.0);
    Compressor& c = s.comp;

    // Only the addressed channel's derived value changes; the raw value is shared.
    c.setParameter(1, 0, 0.2f);
    EXPECT_EQ(display(c, 1, 0), "-20.0 dB");
    EXPECT_EQ(display(c, 0, 0), "-44.0 dB");
    EXPECT_EQ(c.getParameter(0, 0), 0.2f);

    c.setParameter(0, 1, 1.0f);
    EXPECT_TRUE(c.isLimitMode(0));
    EXPECT_FALSE(c.isLimitMode(1));
    EXPECT_EQ(display(c, 0, 1), "limit");
    EXPECT_EQ(valueDisplay(c, 0, 1, 1.0f), "1/100.0") << "the value text has no limit form";
    c.setParameter(0, 1, 0.9999f);
    EXPECT_FALSE(c.isLimitMode(0)) << "only exactly 1.0 limits";
    c.setParameter(0, 1, 0.0f);
    EXPECT_EQ(c.getRatio(0), 1.0f);
    EXPECT_EQ(display(c, 0, 1), "1/1.0");

    c.setParameter(0, 2, 0.5f);
    EXPECT_NEAR(c.getOutputGain(0), std::pow(10.0, 0.5), 1e-5);
    EXPECT_EQ(display(c, 0, 2), "10.0 dB");
    // "%d" of ampToDb(10^(v - 1)): 20 log10(1 / 1024) for v = 1.
    EXPECT_EQ(valueDisplay(c, 0, 2, 1.0f), "-60");
    // 0.25 lies exactly halfway between two one-digit texts, and rounding to even prints 0.2.
    EXPECT_EQ(valueDisplay(c, 0, 3, 0.25f), "0.2");
    EXPECT_EQ(valueDisplay(c, 0, 0, 0.9f), "-44.0 dB") << "the channel's threshold, not the value";
    EXPECT_EQ(valueDisplay(c, 2, 0, 0.9f), "untouched");

    struct Shape
    {
        float value;
        float factors[6];
    } shapes[] = {
        {0.0f, {2.0f, 1.6f, 1.2f, 0.8f, 0.4f, 0.0f}},
        {0.5f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {1.0f, {0.0f, 0.4f, 0.8f, 1.2f, 1.6f, 2.0f}},
    };
    // The table follows 1 + (2v - 1) * (0.4i - 1) for value v and band i: v = 0 and i = 1 give 1 +
    // 0.6 = 1.6, and v = 0.5 gives 1 in all six bands.
    for (const Shape& sh : shapes) {
        c.setParameter(0, 3, sh.value);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(c.getShapeFactor(0, i), sh.factors[i], 1e-6) << sh.value << " band " << i;
    }

    // Out of range: ignored.
    c.setParameter(2, 0, 0.9f);
    // Neither the channel 2 call nor parameter 4 may reach the shared raw values, so parameter 0
    // still reads the 0.2 stored through channel 1 at the start.
    c.setParameter(0, 4, 0.9f);
    EXPECT_EQ(c.getParameter(0, 0), 0.2f);
}

TEST(Compressor, LimitModeHoldsThePeakAtTheThreshold)
{
    struct Case
    {
        float thresholdParam, outGainParam, peakLevel;
    } cases[] = {{0.2f, 0.0f, 3.0f}, {0.5f, 0.0f, 0.5f}, {0.2f, 0.3f, 10.0f}, {0.05f, 0.0f, 40.0f}};

    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.thresholdParam << " " << cs.outGainParam << " " << cs.peakLevel);
        CompressorRig s(1024, 2, 44100.0);
        s.set(0, cs.thresholdParam);
        s.set(1, 1.0f);
        s.set(2, cs.outGainParam);
        // Shape 0.5 makes the factors 1, so the measured level holds just the band gain and the
        // output gain.
        s.set(3, 0.5f);
        const double threshold = std::pow(10.0, -cs.thresholdParam * 100.0 / 20.0);
        const double outGain = std::pow(10.0, cs.outGainParam);

        // Band 2 above the threshold, its loudest bin at the band centre.
        const int32_t peakBin = s.layout.centre(2);
        for (SpectrumBuffer* sp : {s.left.get(), s.right.get()}) {
            s.fillBand(*sp, 2, threshold * 1.5);
            // Must follow fillBand, which would overwrite this bin. In the first case the
            // threshold is 0.1, the other bins sit at 0.15 and the peak at 3.0, so the gain must
            // be 0.1 / 3 = 0.033; a gain taken from the band's mean would leave the peak above the
            // threshold.
            setBin(*sp, peakBin, cs.peakLevel * s.layout.n);
        }
        s.run();
        for (const SpectrumBuffer* sp : {s.left.get(), s.right.get()}) {
            EXPECT_NEAR(s.levelAt(*sp, peakBin) / outGain, threshold, threshold * 1e-5);
        }
        EXPECT_NEAR(s.comp.getBandGain(0, 2), threshold / cs.peakLevel * outGain, 1e-5 * outGain);
        EXPECT_NEAR(s.comp.getBandGain(0, 0), outGain, 1e-6) << "a silent band gets the output gain";
    }
}

TEST(Compressor, MeanDetectionFollowsTheCompressionLaw)
{
    struct Case
    {
        float thresholdParam, ratioParam, level;
    } cases[] = {
        {0.3f, 0.61f, 0.5f},  // above: compressed by the ratio
        {0.3f, 0.9f, 0.5f},
        {0.3f, 0.0f, 0.5f},   // ratio 1: no change
        {0.3f, 0.9f, 0.01f},  // below the threshold: unchanged
        {0.0f, 0.9f, 0.9f},   // 0 dB threshold: a mean below 1 is left alone
        {0.0f, 0.9f, 2.0f},   // ... one above 1 is compressed
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.thresholdParam << " " << cs.ratioParam << " " << cs.level);
        CompressorRig s(1024, 2, 44100.0);
        s.set(0, cs.thresholdParam);
        s.set(1, cs.ratioParam);
        s.set(2, 0.0f);
        s.set(3, 0.5f);
        s.fillBand(*s.left, 3, cs.level);
        s.run(1);

        const double threshold = std::pow(10.0, -cs.thresholdParam * 100.0 / 20.0);
        const double ratio = 1.0 + 99.0 * std::pow(double(cs.ratioParam), 7.0);
        // First case: the threshold is 0.0316 and the ratio 4.11, so a level of 0.5 comes out as
        // 0.0316 * 15.8^(1 / 4.11), about 0.062.
        const double expected =
            cs.level >= threshold ? threshold * std::pow(cs.level / threshold, 1.0 / ratio) : cs.level;
        EXPECT_NEAR(s.levelAt(*s.left, s.layout.centre(3)), expected, expected * 1e-4);
    }
}

TEST(Compressor, ReleaseReturnsToUnityOverTheReleaseHops)
{
    struct Case
    {
        int32_t n, overlap;
        double rate;
    } cases[] = {{1024, 2, 44100.0}, {512, 4, 48000.0}, {256, 2, 44100.0}, {256, 4, 96000.0},
                 {128, 2, 44100.0}};

    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.n << " " << cs.overlap << " " << cs.rate);
        CompressorRig s(cs.n, cs.overlap, cs.rate);
        s.set(0, 0.4f); // -40 dB
        s.set(1, 0.9f);
        s.set(2, 0.0f);
        s.set(3, 0.5f);
        const int32_t probe = s.layout.centre(2);

        // One loud hop in band 2.
        s.fillBand(*s.left, 2, 1.0);
        s.run(1);
        const double ratio = 1.0 + 99.0 * std::pow(0.9, 7.0);
        // The compression law at level 1.0 reduces to threshold^(1 - 1 / ratio). With ratio 48.35
        // that is about -39.2 dB, a gain near 0.011.
        const double attack = std::pow(10.0, (1.0 - 1.0 / ratio) * (-40.0) / 20.0);
        ASSERT_NEAR(s.comp.getAttackGain(0, 2), attack, attack * 1e-5);
        ASSERT_EQ(s.comp.getReleaseCounter(0, 2), 1);

        // Then quiet hops, with a faint probe at the band centre to read the gain.
        const double spanHops = 0.1 * cs.rate / (cs.overlap * cs.n);
        // The counter stands at 1 after the loud hop and runs up to the whole part of the span.
        // For n = 256, overlap 2 and 44100 Hz the span is 4410 / 512 = 8.61, so the last count is
        // 8 and the ramp lasts 7 quiet hops.
        const int lastCount = std::max(2, static_cast<int>(spanHops));
        const int rampHops = lastCount - 1;
        for (int hop = 1; hop <= rampHops + 2; ++hop) {
            SCOPED_TRACE(hop);
            std::fill(s.left->floats(), s.left->floats() + cs.n, 0.0f);
            // At 1e-4 the probe is -80 dB, well below the -40 dB threshold, so it cannot start a
            // new attack. It is rewritten on each hop because the run before has scaled it.
            setBin(*s.left, probe, 1e-4 * cs.n);
            s.run(1);
            const double gain = s.levelAt(*s.left, probe) / 1e-4;
            if (hop <= rampHops) {
                const int counter = hop + 1;
                // The gain rises by equal ratios per hop. The span is fractional, so the ramp
                // stops short of 1: with span 8.61 the last step reaches about 0.73, and the next
                // hop goes straight to 1.
                EXPECT_NEAR(gain, attack * std::pow(1.0 / attack, counter / spanHops), 1e-4 * gain);
                // On the last ramp hop the counter already reads 0, although that hop was still
                // scaled by the ramp gain.
                EXPECT_EQ(s.comp.getReleaseCounter(0, 2), hop == rampHops ? 0 : counter);
            } else {
                EXPECT_NEAR(gain, 1.0, 1e-5) << "back at the output gain";
                EXPECT_EQ(s.comp.getReleaseCounter(0, 2), 0);
            }
        }
    }
}

TEST(Compressor, ShapeTiltsTheBandGainsAcrossTheCrossfades)
{
    CompressorRig s(1024, 2, 44100.0);
    s.set(0, 0.0f); // 0 dB: the small test signal stays below it
    s.set(1, 0.61f);
    s.set(2, 0.0f);
    s.set(3, 0.0f); // factors 2, 1.6, 1.2, 0.8, 0.4, 0
    fillSpectrum(*s.left, 0.01 * 1024);
    // The run works in place, so the input has to be copied first to form the ratio of output to
    // input.
    const std::vector<float> before = snapshot(*s.left);
    s.run(1);

    // Band gains are reported without the shape factor, so they stay at 1 while the bins below
    // show the tilt.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(s.comp.getBandGain(0, i), 1.0, 1e-6) << "below the threshold: output gain";

    const float factors[] = {2.0f, 1.6f, 1.2f, 0.8f, 0.4f, 0.0f};
    auto gainAt = [&](int32_t k) {
        // Bin k keeps its two parts at indexes k and 1024 - k; bin 0 has only the first, and index
        // 1024 would lie past the end.
        const double in = std::hypot(double(before[k]), double(k ? before[1024 - k] : 0.0f));
        return binMagnitude(*s.left, k) / in;
    };
    // Below the first centre and above the last there is no neighbour to fade towards, so the gain
    // stays flat at that band's factor.
    for (int32_t k = 0; k < s.layout.centre(0); ++k)
        EXPECT_NEAR(gainAt(k), 2.0, 1e-5) << k;
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(gainAt(s.layout.centre(i)), factors[i], 1e-5) << "centre of band " << i;
    for (int32_t k = s.layout.centre(5); k < 512; ++k)
        EXPECT_NEAR(gainAt(k), 0.0, 1e-6) << k;
    // Between two centres the gain moves linearly.
    const int32_t a = s.layout.centre(3), b = s.layout.centre(4), mid = (a + b) / 2;
    // With centres at bins 70 and 140 the middle is 105, where the gain is halfway between 0.8 and
    // 0.4, so 0.6.
    EXPECT_NEAR(gainAt(mid), 0.8 + (mid - a) * (0.4 - 0.8) / (b - a), 1e-5);
}

TEST(Compressor, BandEdgesFollowTheRateOnlyAtTheNextFftSize)
{
    CompressorRig s(1024, 2, 44100.0);
    s.set(0, 0.0f);
    s.set(2, 0.5f); // +10 dB on every band
    // The new rate is used at once to turn Hz into bins, while the top edge in Hz keeps its old
    // value until setFftSize runs.
    s.comp.setSampleRate(88200.0);
    EXPECT_FLOAT_EQ(s.comp.getBandEdge(0, 5), 22050.0f);

    fillSpectrum(*s.left, 0.01 * 1024);
    const std::vector<float> before = snapshot(*s.left);
    s.run(1);
    // The top band ends at 22050 Hz, bin 256 at 88.2 kHz: the bins above it stay.
    for (int32_t k = 256; k < 512; ++k) {
        ASSERT_EQ(s.left->floats()[k], before[k]) << k;
        ASSERT_EQ(s.left->floats()[1024 - k], before[1024 - k]) << k;
    }
    const int32_t centre = Layout{1024, 88200.0}.centre(2);
    EXPECT_NEAR(binMagnitude(*s.left, centre) / (0.01 * 1024), std::pow(10.0, 0.5), 1e-4);

    // Passing the same size is enough to refresh the edges; only the top one depends on the rate.
    s.comp.setFftSize(1024);
    EXPECT_FLOAT_EQ(s.comp.getBandEdge(0, 5), 44100.0f);
    EXPECT_FLOAT_EQ(s.comp.getBandEdge(1, 0), 500.0f);
    EXPECT_FLOAT_EQ(s.comp.getBandEdge(1, 4), 8000.0f);
}

TEST(Compressor, FftSizeChangeEndsEveryRelease)
{
    CompressorRig s(1024, 2, 44100.0);
    s.set(0, 0.4f);
    s.fillBand(*s.left, 1, 1.0);
    s.fillBand(*s.right, 4, 1.0);
    s.run(2);
    ASSERT_EQ(s.comp.getReleaseCounter(0, 1), 1);
    ASSERT_EQ(s.comp.getReleaseCounter(1, 4), 1);
    ASSERT_LT(s.comp.getBandGain(0, 1), 1.0f);

    s.comp.setFftSize(512);
    EXPECT_TRUE(s.comp.isReady());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.comp.getReleaseCounter(c, i), 0);
            // Exactly 1.0 is the reset value, not the output gain: the default output parameter
            // 0.01 would give 10^0.01 = 1.023.
            EXPECT_EQ(s.comp.getBandGain(c, i), 1.0f);
        }
}

TEST(Compressor, ResetStateForgetsANumberThatGotIn)
{
    CompressorRig s(1024, 2, 44100.0);
    s.set(0, 0.4f);
    s.set(1, 0.9f);
    // A threshold that is no number turns every band's gain into one.
    s.comp.setParameter(0, 0, std::nanf(""));
    s.fillBand(*s.left, 2, 1.0);
    s.fillBand(*s.right, 3, 1.0);
    s.run(2);
    ASSERT_TRUE(std::isnan(s.comp.getAttackGain(0, 2)));
    ASSERT_EQ(s.comp.getReleaseCounter(0, 2), 1);
    // Restores a usable threshold before the reset, so that the hop at the end measures leftover
    // state and not the bad parameter.
    s.set(0, 0.4f);

    s.comp.resetState();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.comp.getReleaseCounter(c, i), 0);
            EXPECT_EQ(s.comp.getBandGain(c, i), 1.0f);
            EXPECT_EQ(s.comp.getAttackGain(c, i), 1.0f);
        }
    // The next hop, quiet in band 2, is the plain output gain: no release of
    // the state that was lost.
    std::fill(s.left->floats(), s.left->floats() + 1024, 0.0f);
    const int32_t probe = s.layout.centre(2);
    setBin(*s.left, probe, 1e-4 * 1024);
    s.run(1);
    // The expected gain is the default 1.023, not the 1.0 left by the reset: the hop computes the
    // band gain anew.
    EXPECT_NEAR(s.levelAt(*s.left, probe) / 1e-4, s.comp.getOutputGain(0), 1e-5);
}
