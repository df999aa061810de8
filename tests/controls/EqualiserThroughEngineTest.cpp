// The drawn equaliser on the engine with the instrument's units and vocoder
// core: noise through input A, with a curve that mutes one band, leaves that
// band out of the output spectrum, also after the engine changed its FFT
// size and the display followed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "../Kolm/InstrumentRig.h"
#include "Kolm/DisplaySpectrum.h"
#include "churns/GainTrim.h"
#include "controls/LumivantBreakPointEditor.h"

namespace {

using Bp = BreakPointCurves::BreakPoint;

// Open between the ends, muted from position 0.5 to 0.6 of the axis
// (about 1.9 to 3.2 kHz at 44.1 kHz).
const std::vector<Bp> notch = {
    {0.0f, 1.0f, 0.5f, false}, {0.5f, 1.0f, 0.5f, false}, {0.0f, 0.0f, 0.5f, false},
    {0.1f, 0.0f, 0.5f, false}, {0.0f, 1.0f, 0.5f, false}, {0.4f, 1.0f, 0.5f, false},
};

// The engine with the instrument's units and vocoder core; the live input
// A (the file player switched off) takes the noise, the core passes it on
// without vocoding through its output stages.
struct Instrument
{
    Instrument()
    {
        rig.tape.setParameter(0, 1.0f);
        rig.vocoder->setMode(0);
        eq.setRect({0, 0, 300, 100});
        eq.setGainStage(rig.vocoder->getGainTrim());
        eq.setSampleRate(rig.engine.getSampleRate());
        eq.setFftSize(rig.engine.getFftSize());
        eq.getCurves().setCurve(0, notch);
        eq.curvesReplaced();
    }

    void renderNoise(int blocks)
    {
        const int32_t b = rig.engine.getBlockSize();
        std::vector<float> a(static_cast<std::size_t>(b)), silence(a.size()), l(a.size()), r(a.size());
        float* in[2] = {a.data(), silence.data()};
        float* out[2] = {l.data(), r.data()};
        std::uniform_real_distribution<float> level(-0.5f, 0.5f);
        for (int block = 0; block < blocks; ++block) {
            for (float& v : a)
                v = level(random);
            rig.engine.process(in, out, b);
        }
    }

    // The magnitude of a bin of the last output (left) and input A spectrum.
    static double magnitude(const DisplaySpectrum& s, std::int32_t k)
    {
        const std::int32_t n = s.size();
        const double re = s.value(k);
        const double im = k > 0 && k < n / 2 ? s.value(n - k) : 0.0;
        return std::sqrt(re * re + im * im);
    }
    const DisplaySpectrum& output() { return *rig.vocoder->getOutputDisplaySpectra()[0]; }
    const DisplaySpectrum& input() { return *rig.vocoder->getInputDisplaySpectra()[0]; }

    // The bins whose whole span lies inside the muted pixels, and the bins
    // well outside.
    std::vector<std::int32_t> mutedBins() const
    {
        std::vector<std::int32_t> bins;
        for (std::int32_t k = 1; k < eq.getBinCount(); ++k)
            if (eq.getBinStartPixel(k) > 150 && eq.getBinEndPixel(k) < 180)
                bins.push_back(k);
        return bins;
    }
    std::vector<std::int32_t> openBins() const
    {
        std::vector<std::int32_t> bins;
        for (std::int32_t k = 2; k < eq.getBinCount() - 2; ++k)
            if (eq.getBinEndPixel(k) < 140 || eq.getBinStartPixel(k) > 190)
                bins.push_back(k);
        return bins;
    }

    double meanOf(const DisplaySpectrum& s, const std::vector<std::int32_t>& bins)
    {
        double sum = 0.0;
        for (std::int32_t k : bins)
            sum += magnitude(s, k);
        return bins.empty() ? 0.0 : sum / static_cast<double>(bins.size());
    }

    void expectTheBandIsGone(const char* when)
    {
        const std::int32_t n = rig.engine.getFftSize();
        ASSERT_EQ(output().size(), n) << when;
        const std::vector<std::int32_t> muted = mutedBins();
        ASSERT_GE(muted.size(), 3u) << when;
        // Noise reaches the core in every band...
        EXPECT_GT(meanOf(input(), muted), 0.1) << when;
        EXPECT_GT(meanOf(output(), openBins()), 0.1 * meanOf(input(), openBins())) << when;
        // ... and the muted band leaves it silent.
        for (std::int32_t k : muted)
            EXPECT_EQ(magnitude(output(), k), 0.0) << when << ": bin " << k << " of " << n;
    }

    enginetest::InstrumentRig rig;
    LumivantBreakPointEditor eq;
    std::minstd_rand random{7};
};

} // namespace

TEST(EqualiserThroughEngine, NoiseWithAMutedBandHasThatBandGoneFromItsSpectrum)
{
    Instrument i;
    ASSERT_TRUE(i.rig.ready);
    GainTrim& trim = *i.rig.vocoder->getGainTrim();
    for (std::int32_t k : i.mutedBins())
        ASSERT_EQ(trim.getBinGain(0, k), 0.0f) << k;
    i.renderNoise(200);
    i.expectTheBandIsGone("first size");

    // The engine takes another FFT size: its gain stage is flat again until
    // the display, told of the size, writes the curve anew.
    KolmApp& engine = i.rig.engine;
    const std::int32_t before = engine.getFftSize();
    const std::uint16_t other = engine.getFftChoiceIndex() == 0 ? 1 : 0;
    engine.selectFftChoice(other, engine.isPowerOfTwoFft());
    ASSERT_NE(engine.getFftSize(), before);
    const std::int32_t n = engine.getFftSize();
    EXPECT_EQ(trim.getBinGain(0, n / 4), 1.0f);
    i.eq.setFftSize(n);
    for (std::int32_t k : i.mutedBins())
        ASSERT_EQ(trim.getBinGain(0, k), 0.0f) << k;
    i.renderNoise(200);
    i.expectTheBandIsGone("second size");
}
