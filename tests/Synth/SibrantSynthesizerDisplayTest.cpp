#include "Synth/SibrantSynthesizer.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SynthDisplayCurves.h"

#include "RecordingKolmProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int block = 128;
constexpr float rate = 44100.0f;
constexpr int width = 160;
constexpr int height = 101;

class SynthDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.setup(block, rate, 8));
        unit.container = &container;
    }

    void run(int blocks)
    {
        float buffer[block];
        float* buffers[2] = {buffer, buffer};
        for (int b = 0; b < blocks; ++b) {
            unit.process(buffers, buffers, block);
            container.events.clear();
            container.readIndex = 0;
        }
    }

    // Lets the smoothed settings reach the parameters (800 control periods).
    void settle() { run(400); }

    std::vector<int> oscillator1() const
    {
        std::vector<int> points(width);
        unit.getOscillator1Shape(points.data(), width, height);
        return points;
    }

    // The curve the helpers draw for the unit's smoothed record as it is.
    std::vector<int> oscillator1Of(const SynthVoiceSettings& s) const
    {
        std::vector<int> points(width);
        SynthDisplayCurves::oscillator1Shape(s, points.data(), width, height);
        return points;
    }

    // A sample of `frames` frames at the unit's rate, handed to the voices.
    void giveSample(int frames, float (*value)(int))
    {
        AudioBuffer* sample = unit.getSample();
        ASSERT_NE(sample, nullptr);
        ASSERT_EQ(sample->allocate(1, frames, static_cast<int>(rate), 32), 0);
        for (int i = 0; i < frames; ++i)
            sample->setSample(static_cast<std::uint32_t>(i), value(i), 0);
        unit.samplerTakeSample();
    }

    struct Region
    {
        float end = -1, start = -1, position = -1, startValue = -1;
        bool inLoop = true, played = true, forward = false, loopInRelease = true;
    };
    Region region() const
    {
        Region r;
        unit.getSampleRegion(&r.end, &r.start, &r.position, &r.inLoop, &r.played, &r.forward, &r.loopInRelease,
                             &r.startValue);
        return r;
    }

    testsupport::RecordingKolmProduct container;
    SibrantSynthesizer unit;
};

// One trough per cycle of a triangle: the curve turns from falling to
// rising (flat runs of rounded pixels left out).
int troughs(const std::vector<int>& points)
{
    int n = 0;
    int direction = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const int d = points[i] > points[i - 1] ? 1 : points[i] < points[i - 1] ? -1 : 0;
        if (d == 0)
            continue;
        n += direction < 0 && d > 0 ? 1 : 0;
        direction = d;
    }
    return n;
}

TEST_F(SynthDisplay, CurvesFollowTheSmoothedSettingsNotTheKnobs)
{
    unit.setParameter(11, 1.0f / 3.0f); // oscillator 1: triangle
    unit.setParameter(16, 0.0f);        // harmonic 1
    settle();
    const std::vector<int> before = oscillator1();
    EXPECT_EQ(troughs(before), 1);

    // Harmonic 8: nothing moves until the voices hear it, then the curve
    // glides with the sound and ends with eight cycles.
    unit.setParameter(16, 1.0f);
    EXPECT_EQ(oscillator1(), before);
    run(1);
    const std::vector<int> gliding = oscillator1();
    EXPECT_NE(gliding, before);
    EXPECT_EQ(gliding, oscillator1Of(unit.getSmoothedSettings()));
    EXPECT_LT(troughs(gliding), 8);
    settle();
    EXPECT_EQ(oscillator1(), oscillator1Of(unit.getSmoothedSettings()));
    EXPECT_EQ(troughs(oscillator1()), 8);

    // Oscillator 2 takes its own settings.
    unit.setParameter(17, 1.0f / 3.0f);
    unit.setParameter(20, 3.0f / 7.0f); // harmonic 4
    settle();
    std::vector<int> second(width);
    unit.getOscillator2Shape(second.data(), width, height);
    EXPECT_EQ(troughs(second), 4);
}

TEST_F(SynthDisplay, FilterCurveIsTheVoiceFiltersResponse)
{
    // Bypassed: 0 dB everywhere, a flat line at the middle of the drawing
    // (the glide leaves the bypass weight a float step under 1, which the
    // truncation to pixels may show one pixel lower).
    unit.setParameter(30, 0.0f);
    settle();
    std::vector<int> points(width, -1);
    unit.getFilterCurve(points.data(), width, height);
    EXPECT_NEAR(points.front(), (height - 1) / 2, 1);
    for (int i = 0; i < width; ++i)
        ASSERT_EQ(points[static_cast<std::size_t>(i)], points.front()) << i;

    // Four-pole low pass at note 60 + 0 semitones: flat in the bass, down to
    // the bottom at the top of the axis; the helper's drawing of the
    // unit's own rate, tuning and filter limit.
    unit.setParameter(29, 0.0f);  // low pass
    unit.setParameter(30, 1.0f);  // four poles
    unit.setParameter(31, 0.4f);  // cutoff offset 0
    unit.setParameter(32, 0.25f); // some damping
    settle();
    unit.getFilterCurve(points.data(), width, height);
    EXPECT_NEAR(points.front(), (height - 1) / 2, 1);
    EXPECT_EQ(points.back(), 0);
    SynthDisplayCurves::Context c;
    c.sampleRate = rate;
    c.masterTune = unit.getMasterTune();
    c.filterLimit = unit.getFilterLimit();
    std::vector<int> expected(width);
    SynthDisplayCurves::filterCurve(unit.getSmoothedSettings(), c, expected.data(), width, height);
    EXPECT_EQ(points, expected);
}

TEST_F(SynthDisplay, FastestDecayFallsStraightToTheSustainAfterTheAttack)
{
    unit.setParameter(25, 0.5f); // attack
    unit.setParameter(26, 0.0f); // fastest decay: a time constant of 1 ms
    unit.setParameter(27, 0.3f); // sustain
    unit.setParameter(28, 0.5f); // release
    settle();
    const SynthVoiceSettings& s = unit.getSmoothedSettings();
    // 1 ms at 0, 10 s at half the width.
    auto p = [](double seconds) { return (std::log(seconds) + 6.9078) * 0.05429; };
    ASSERT_LE(p(1.0 / rate / -std::log(static_cast<double>(s.envDecay))), 0.00001); // the smallest decay scale
    std::vector<int> points(width, -1);
    unit.getEnvelopeCurve(points.data(), width, height);

    const double a = std::max(p(1.0 / rate / s.envAttack), 0.00001);
    const double r = std::max(p(1.0 / rate / -std::log(static_cast<double>(s.envRelease))), 0.00001);
    const double releaseStart = std::max({1.0 - 2.0 * r, 0.5, a});
    ASSERT_GT(a, 0.05);
    ASSERT_LT(a, releaseStart - 0.1);
    for (int i = 0; i < width; ++i) {
        const double x = static_cast<double>(i) / width;
        SCOPED_TRACE(i);
        const int point = points[static_cast<std::size_t>(i)];
        if (x < a) {
            EXPECT_NEAR(point, x / a * (height - 1), 1.0);
        } else if (x >= releaseStart) {
            EXPECT_NEAR(point, 0.3 * std::exp((releaseStart - x) / r) * (height - 1), 1.0);
        } else if (x > a + 1.0 / width) {
            EXPECT_NEAR(point, 0.3 * (height - 1), 0.6);
        }
    }
}

TEST_F(SynthDisplay, WithoutASampleTheOverviewIsFlatAndTheRegionZero)
{
    unit.setParameter(49, 0.25f); // start
    unit.setParameter(50, 1.0f);  // loop in release
    unit.setParameter(52, 0.25f); // playing backward
    settle();
    std::vector<int> top(40, -1), bottom(40, -1);
    unit.getSampleOverview(top.data(), bottom.data(), 40, height);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(top[static_cast<std::size_t>(i)], height / 2) << i;
        EXPECT_EQ(bottom[static_cast<std::size_t>(i)], height / 2) << i;
    }
    const Region r = region();
    EXPECT_EQ(r.start, 0.0f);
    EXPECT_EQ(r.end, 0.0f);
    EXPECT_EQ(r.position, 0.0f);
    EXPECT_FALSE(r.inLoop);
    EXPECT_FALSE(r.played);
    EXPECT_FALSE(r.forward);
    EXPECT_TRUE(r.loopInRelease);
    EXPECT_EQ(r.startValue, 0.25f);
}

float columnPeaks(int i)
{
    // Column c of ten (100 frames each) reaches +c/10 and -c/20.
    const int c = i / 100;
    return i % 2 ? 0.1f * static_cast<float>(c) : -0.05f * static_cast<float>(c);
}

TEST_F(SynthDisplay, OverviewShowsTheSamplesColumnPeaks)
{
    giveSample(1000, columnPeaks);
    std::vector<int> top(10), bottom(10);
    unit.getSampleOverview(top.data(), bottom.data(), 10, height);
    const double h = height / 2;
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(top[static_cast<std::size_t>(c)], std::lround(0.1 * c * h + h)) << c;
        EXPECT_EQ(bottom[static_cast<std::size_t>(c)], std::lround(-0.05 * c * h + h)) << c;
    }
}

float silence(int)
{
    return 0.0f;
}

TEST_F(SynthDisplay, RegionFollowsTheSettingsAndTheVoiceStartedLast)
{
    constexpr int frames = 44100;
    giveSample(frames, silence);
    unit.setWaveSynth(true);
    unit.setParameter(49, 0.1f);  // start
    unit.setParameter(50, 0.0f);  // no loop in release
    unit.setParameter(52, 0.75f); // speed 1, forward
    unit.setParameter(53, 0.0f);  // loop off
    settle();

    // Before any note: from the start to the end, the position at the start.
    Region r = region();
    EXPECT_FALSE(r.played);
    EXPECT_TRUE(r.forward);
    EXPECT_FALSE(r.inLoop);
    EXPECT_FALSE(r.loopInRelease);
    EXPECT_NEAR(r.position, 0.1f, 1e-6f);
    EXPECT_NEAR(r.start, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(r.end, (frames - 1.0f) / frames);
    EXPECT_EQ(r.startValue, 0.1f);

    // A loop that holds the start: the region is the loop.
    unit.setParameter(53, 0.5f);  // loop in the play direction
    unit.setParameter(54, 0.25f); // loop start
    unit.setParameter(55, 0.5f);  // loop length
    settle();
    r = region();
    const double scale = unit.getSampler().getLoopScale();
    const int a = static_cast<int>(0.25 * frames);
    const int n = static_cast<int>(scale * 0.5 * frames);
    EXPECT_TRUE(r.inLoop);
    EXPECT_NEAR(r.start, static_cast<float>(a) / frames, 1e-4f);
    EXPECT_NEAR(r.end, static_cast<float>(std::min(a + n, frames - 1)) / frames, 1e-4f);

    // A note: its voice travels at speed 1 from the start, one frame a
    // sample; the region stays the loop's.
    container.addMidi(0, 0x90, 60, 100);
    run(1);
    container.events.clear();
    const int played = 40 * block;
    run(39);
    r = region();
    EXPECT_TRUE(r.played);
    EXPECT_TRUE(r.inLoop);
    EXPECT_NEAR(r.position * frames, 0.1 * frames + played, 0.011 * rate); // within a grain of 10 ms
    EXPECT_GT(r.position, 0.1f);

    // Released, the voice plays on and stays the one shown.
    container.addMidi(0, 0x80, 60, 0);
    run(10);
    const Region after = region();
    EXPECT_TRUE(after.played);
    EXPECT_GT(after.position, r.position);

    // A new sample starts afresh.
    giveSample(frames, silence);
    r = region();
    EXPECT_FALSE(r.played);
    EXPECT_NEAR(r.position, 0.1f, 1e-6f);
}

} // namespace
