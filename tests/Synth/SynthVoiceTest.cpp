/*
 * Drives a single SynthVoice through start, controlPeriod, renderOscillators, finish and release,
 * and compares its output and internal state with closed formulas. The fixture supplies a plain
 * patch and a Context that points to it, so a test can change one setting and start the voice
 * again. Tests of pitch and wave shape render whole signals, while those of envelope, gain, filter
 * and shaper feed finish directly and leave the oscillators out. Control work is separate from
 * sample work: render calls it once per 64 samples, and the LFO tests call it alone. Tests that
 * restart a rendered voice also clear the counter, so that control work falls on the first sample.
 */
#include "Synth/SynthVoice.h"

#include "Synth/SynthVoiceSettings.h"
#include "Synth/Synthesizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float rate = 44100.0f;
constexpr double pi = 3.14159265358979323846;

double noteHz(double pitch)
{
    // Note 69 is 440 Hz and 12 semitones double the frequency, so note 57 is 220 Hz.
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

// A plain patch: oscillator 1 alone as a triangle, filter bypassed, no
// shaper, envelope straight to full level and held.
SynthVoiceSettings plainPatch()
{
    SynthVoiceSettings s;
    s.osc1Tri = 1.0f;
    s.osc1Harm = 1.0f;
    s.osc1Amp = 1.0f;
    s.osc2Harm = 1.0f;
    s.filterBypass = 1.0f;
    s.filterLow = 1.0f;
    s.filterDamping = 1.0f;
    // A rise of 1 per sample reaches the peak within the first call of finish.
    s.envAttack = 1.0f;
    s.envDecay = 0.0f;
    s.envSustain = 1.0f;
    s.envRelease = 0.999f;
    s.ampEnv = 1.0f;
    s.lfoDecay = 64.0f; // no fade
    return s;
}

class Voice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The table must be filled before the first start, because starting a note looks up its
        // pitch there.
        Synthesizer::initPitchTable();
        settings = plainPatch();
        // The context holds the address of the fixture's settings, so later changes to them reach
        // the voice without another setup.
        c.settings = &settings;
        // An oscillator cycle is 2 units of phase long, so a frequency times this value is the
        // phase step per sample.
        c.twoOverRate = 2.0f / rate;
        c.omega = static_cast<float>(2.0 * pi) / rate;
        // An LFO rate times this value is the LFO's phase step for one control period of 64
        // samples. With a cycle of 2 units, a rate of 100 works out at 12.5 cycles per second.
        c.sixteenOverRate = 16.0f / rate;
        // The argument 20 is a note number, about 26 Hz, and gives a smoothing coefficient near
        // 0.0037 per sample.
        c.fastCoefficient = c.omega * static_cast<float>(noteHz(20.0));
        c.filterLimit = 1.0f;
        c.dcCoefficient = 15.0f * c.omega;
    }

    // Runs the voice as the unit does: control work every 64 samples.
    std::vector<float> render(int samples)
    {
        std::vector<float> out(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i) {
            // Control work comes before the sample it applies to, and so also before the very
            // first one.
            if (counter == 0)
                voice.controlPeriod(c);
            // The mask wraps the count at 64. The counter lives in the fixture, so consecutive
            // calls keep the same control grid.
            counter = (counter + 1) & 63;
            out[static_cast<std::size_t>(i)] = voice.finish(c, voice.renderOscillators(c));
        }
        return out;
    }

    // Frequency from the rising zero crossings, interpolated between samples.
    static double measuredHz(const std::vector<float>& x, std::size_t skip)
    {
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        // Starting one past the skipped part keeps the look back at the previous sample inside the
        // measured range.
        for (std::size_t i = skip + 1; i < x.size(); ++i) {
            // Zero belongs to the upper side, so a sample of exactly 0 is counted as one crossing,
            // not two.
            if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
                // The straight line between both samples gives the crossing: from -0.25 to 0.75 it
                // lies 0.25 of a sample after the first.
                const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        if (crossings < 2)
            return 0.0;
        // N crossings enclose N - 1 periods. Taking the span from first to last averages out the
        // error of single crossings.
        return (crossings - 1) / (last - first) * rate;
    }

    SynthVoiceSettings settings;
    SynthVoice::Context c;
    SynthVoice voice;
    int counter = 0;
};

TEST_F(Voice, ResetGivesTheInitialState)
{
    voice.start(c, 60, 100);
    // 300 samples include five control periods, so phases, noise, envelope and smoothed values
    // have moved away from their initial state before the reset.
    render(300);
    voice.reset();
    EXPECT_EQ(voice.envState, 0);
    EXPECT_EQ(voice.env, 0.0f);
    EXPECT_EQ(voice.noise, SynthVoice::noiseSeed);
    EXPECT_EQ(voice.cyclesLeft1, 1.0f);
    EXPECT_EQ(voice.harmRatio1, 1.0f);
    EXPECT_EQ(voice.cyclesLeft2, 1.0f);
    EXPECT_EQ(voice.slopeRise1, 2.0f);
    EXPECT_EQ(voice.slopeFall2, 2.0f);
    EXPECT_EQ(voice.phase1, 0.0f);
    EXPECT_EQ(voice.low1, 0.0f);
    EXPECT_FALSE(voice.isSounding());
}

TEST_F(Voice, NoteOnPlaysThePitchOfTheTable)
{
    const struct
    {
        int note;
        // These four offsets are in semitones and add up with the note: 60 - 3 + 0.25 plays pitch
        // 57.25.
        float interval, detune, bend, tune;
    } cases[] = {
        {69, 0, 0, 0, 0},     {45, 0, 0, 0, 0},     {81, 0, 0, 0, 0},  {60, 12, 0, 0, 0},
        {60, -24, 0, 0, 0},   {60, 0, 0.5f, 0, 0},  {60, 0, 0, 3, 0},  {60, 0, 0, -3, 0.25f},
        {100, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        settings.osc1Interval = k.interval;
        settings.osc1Detune = k.detune;
        c.bend = k.bend;
        c.masterTune = k.tune;
        voice.reset();
        counter = 0;
        voice.start(c, k.note, 127);
        const double pitch = k.note + k.interval + k.detune + k.bend + k.tune;
        const double expected = noteHz(pitch);
        // Note 69 needs a step of 440 x 2 / 44100, about 0.01995. The allowed relative error of
        // 5e-4 is a little under one cent.
        EXPECT_NEAR(voice.inc1, expected * 2.0 / rate, expected * 2.0 / rate * 5e-4) << pitch;
        // The first 2000 of these samples are left out of the measurement, so the start of the
        // note does not disturb it.
        const std::vector<float> out = render(22050);
        EXPECT_NEAR(measuredHz(out, 2000), expected, expected * 2e-3) << pitch;
    }
}

TEST_F(Voice, PitchAboveTheTableTopPlaysAtTheTopWithAStepOfOne)
{
    // Note 400 reads beyond entry 2400; the phase step stops at 1.
    voice.start(c, 400, 100);
    // With a cycle of 2 units a step of 1 leaves two samples per cycle, the highest frequency the
    // sample rate can carry.
    EXPECT_EQ(voice.inc1, 1.0f);
    EXPECT_EQ(voice.harmInc1, 1.0f);
    EXPECT_EQ(voice.sym1, 0.0f);
    for (float s : render(1000))
        ASSERT_TRUE(std::isfinite(s));
}

TEST_F(Voice, HarmonicRatioSyncsToTheFundamental)
{
    // Harmonic 3: three ramps per fundamental cycle, still at the fundamental.
    settings.osc1Harm = 3.0f;
    voice.start(c, 57, 127);
    EXPECT_NEAR(voice.harmRatio1, 3.0f, 1e-5f);
    const std::vector<float> out = render(44100);
    int rising = 0;
    // Note 57 is 220 Hz, so about 660 rising crossings per second are expected, with 11 either way
    // allowed.
    for (std::size_t i = 2000; i < out.size(); ++i)
        rising += out[i - 1] < 0.0f && out[i] >= 0.0f;
    const double seconds = (out.size() - 2000) / static_cast<double>(rate);
    EXPECT_NEAR(rising / seconds, 3.0 * noteHz(57), noteHz(57) * 0.05);
}

TEST_F(Voice, PulseWaveHasNoDcAndFollowsTheSymmetry)
{
    settings.osc1Tri = 0.0f;
    settings.osc1Pulse = 1.0f;
    // With the DC removal active, a faulty offset in the wave would be filtered out before the
    // mean is taken.
    c.dcCoefficient = 0.0f; // look at the wave itself
    for (float sym : {0.0f, 0.5f, -0.5f}) {
        settings.osc1Sym = sym;
        voice.reset();
        counter = 0;
        voice.start(c, 45, 127);
        const std::vector<float> out = render(44100);
        double sum = 0.0;
        int high = 0;
        // The first 0.1 s is skipped, as the gain is still settling there.
        for (std::size_t i = 4410; i < out.size(); ++i) {
            sum += out[i];
            high += out[i] > 0.0f;
        }
        const double n = static_cast<double>(out.size() - 4410);
        // For a symmetry of 0.5 the levels 1.5 over a quarter and -0.5 over three quarters of the
        // cycle cancel.
        EXPECT_NEAR(sum / n, 0.0, 0.01) << sym;
        // Segment 1 (the high level) covers (1 - sym) / 2 of the cycle.
        EXPECT_NEAR(high / n, (1.0 - sym) / 2.0, 0.01) << sym;
    }
}

TEST_F(Voice, NoiseRegisterIsTheFeedbackShiftRegister)
{
    settings.osc1Tri = 0.0f;
    settings.osc1Noise = 1.0f;
    c.dcCoefficient = 0.0f;
    voice.start(c, 60, 127);
    std::uint32_t x = SynthVoice::noiseSeed;
    auto advance = [](std::uint32_t r) {
        return (r >> 1) | ((((r >> 0) ^ (r >> 5) ^ (r >> 13)) & 1u) << 31);
    };
    for (int i = 0; i < 200; ++i) {
        // Control work runs before each sample here, and it advances the noise register once, just
        // as rendering a sample does.
        voice.controlPeriod(c);
        x = advance(x);
        // The sample uses the register as control work left it, before the advance made during
        // rendering. Its lowest bit gives -0.5 or 0.5.
        const float expected = static_cast<float>(x & 1u) - 0.5f;
        x = advance(x);
        const float out = voice.renderOscillators(c);
        ASSERT_NEAR(out, expected, 1e-6f) << i; // less the DC state's anti-denormal drift
        ASSERT_EQ(voice.noise, x) << i;
    }
}

TEST_F(Voice, EnvelopeFollowsAttackDecayAndRelease)
{
    settings.envAttack = 0.003f;
    settings.envDecay = 0.99f;
    settings.envSustain = 0.25f;
    settings.envRelease = 0.995f;
    voice.start(c, 60, 64);
    // Velocity is divided by 128, so 64 gives a peak of 0.5, and the attack step, sustain level
    // and decay part are all scaled by it: 0.0015, 0.125 and 0.375.
    const float g = 0.5f;
    EXPECT_FLOAT_EQ(voice.gainTarget, g);
    EXPECT_FLOAT_EQ(voice.attackInc, 0.003f * g);
    EXPECT_FLOAT_EQ(voice.sustainLevel, 0.25f * g);
    EXPECT_FLOAT_EQ(voice.decayPart, g - 0.25f * g);

    // Attack: linear rise to the peak.
    int n = 0;
    // The bound on n ends the loop if the attack should never finish.
    while (voice.envState == SynthVoice::envAttack && n < 10000) {
        // One call of finish advances the envelope by one sample, and a zero input is enough for
        // that.
        voice.finish(c, 0.0f);
        ++n;
        // The step that passes the peak already changes the state and is cut to the peak, so the
        // linear formula no longer fits it.
        if (voice.envState == SynthVoice::envAttack) {
            ASSERT_NEAR(voice.env, n * 0.003f * g, 1e-5f) << n;
        }
    }
    EXPECT_EQ(n, 334); // the first step past the peak: 334 x 0.0015 > 0.5
    // Exact equality holds because the overshoot is replaced by the peak; 334 steps alone would
    // have given 0.501.
    EXPECT_EQ(voice.env, g);

    // Decay: exponential approach of the sustain level.
    for (int k = 1; k <= 500; ++k) {
        // The distance of 0.375 to the sustain level shrinks by 0.99 per sample, and after 500
        // samples about 0.0025 of it is left.
        voice.finish(c, 0.0f);
        ASSERT_NEAR(voice.env, 0.25 * g + 0.75 * g * std::pow(0.99, k), 1e-5) << k;
    }

    // Release: exponential fall, and the voice ends under -60 dB.
    voice.release();
    EXPECT_EQ(voice.envState, SynthVoice::envRelease);
    EXPECT_EQ(voice.gainTarget, 0.0f);
    const double from = voice.env;
    // The number of samples until the level passes below 0.001. From about 0.1275 with a factor of
    // 0.995 that is roughly 968.
    const int expectedEnd = static_cast<int>(std::ceil(std::log(0.001 / from) / std::log(0.995)));
    int k = 0;
    while (voice.isSounding() && k < 100000) {
        voice.finish(c, 0.0f);
        ++k;
        if (voice.isSounding()) {
            ASSERT_NEAR(voice.env, from * std::pow(0.995, k), 1e-5) << k;
        }
    }
    // One sample either way is allowed for rounding in the voice's float arithmetic.
    EXPECT_NEAR(k, expectedEnd, 1);
}

TEST_F(Voice, WithoutAmpEnvelopeTheVoiceFollowsItsSmoothedVelocityGain)
{
    settings.ampEnv = 0.0f;
    settings.envAttack = 1.0f;
    voice.start(c, 60, 32);
    // The gain closes this fraction of the remaining distance per sample. Velocity 32 has its
    // target at 32 / 128 = 0.25.
    const double k = c.fastCoefficient;
    for (int n = 1; n <= 2000; ++n) {
        voice.finish(c, 1.0f);
        ASSERT_NEAR(voice.gain, 0.25 * (1.0 - std::pow(1.0 - k, n)), 1e-4) << n;
    }
    // A soft note keeps sounding as long as it is held.
    for (int n = 0; n < 100000; ++n)
        voice.finish(c, 1.0f);
    EXPECT_TRUE(voice.isSounding());

    // The release ends the voice when the gain is under 0.001, not the envelope.
    voice.release();
    int n = 0;
    while (voice.isSounding() && n < 100000) {
        voice.finish(c, 1.0f);
        ++n;
    }
    // From 0.25 down to 0.001 the smoothing takes about 1490 samples. The envelope, with its
    // factor of 0.999, would need about 5500, so the count tells which of the two ended the voice.
    EXPECT_NEAR(n, std::ceil(std::log(0.001 / 0.25) / std::log(1.0 - k)), 2);
    EXPECT_LT(voice.gain, 0.001f);
}

TEST_F(Voice, RetriggerStartsFromHalfTheLevelOrHalfTheNewPeak)
{
    const struct
    {
        int first, second;
        float expected; // the envelope right after the second start
    } cases[] = {
        {127, 127, 0.5f * 127 / 128},
        {127, 32, 0.5f * 32 / 128}, // half the new peak is lower
        {64, 127, 0.5f * 64 / 128},
    };
    // The second start takes the smaller of the running level and the new peak, and halves it.
    // From 127 to 32 that is half of 0.25, while from 64 to 127 it is half of 0.5.
    for (const auto& k : cases) {
        voice.reset();
        voice.start(c, 60, k.first);
        for (int i = 0; i < 10; ++i)
            voice.finish(c, 0.0f); // envAttack 1: at the peak at once
        ASSERT_FLOAT_EQ(voice.env, k.first / 128.0f);
        // There is no reset before this second start, since the running envelope level is what it
        // builds on.
        voice.start(c, 62, k.second);
        EXPECT_FLOAT_EQ(voice.env, k.expected) << k.first << " " << k.second;
        EXPECT_EQ(voice.envState, SynthVoice::envAttack);
    }
    // A voice that is off starts from 0.
    voice.reset();
    voice.start(c, 60, 100);
    EXPECT_EQ(voice.env, 0.0f);
}

TEST_F(Voice, LfoDecaySelectsFadeOneShotOrFadeIn)
{
    settings.lfoRate = 40.0f;
    settings.lfoPitch1 = 2.0f;
    settings.lfoFm = 100.0f;
    const struct
    {
        float decay;
        bool oneShot;
        float fade;
        bool fadeIncZero;
        // The depth right after the start is the pitch depth of 2 times the initial fade.
        float depth;
    } cases[] = {
        {64.0f, false, 1.0f, true, 2.0f},   // no fade
        {63.9f, false, 1.0f, true, 2.0f},   // above 63.5: no fade either
        {0.0f, true, 1.0f, true, 2.0f},     // one shot
        {0.75f, true, 1.0f, true, 2.0f},
        {32.0f, false, 1.0f, false, 2.0f},  // fade out
        {-32.0f, false, 0.0f, false, 0.0f}, // fade in from nothing
    };
    for (const auto& k : cases) {
        settings.lfoDecay = k.decay;
        voice.reset();
        // At note 63 the LFO's key tracking factor is 1, so the rate of 40 enters the fade
        // formulas unchanged.
        voice.start(c, 63, 100);
        EXPECT_EQ(voice.oneShot != 0, k.oneShot) << k.decay;
        EXPECT_EQ(voice.lfoFade, k.fade) << k.decay;
        EXPECT_EQ(voice.depthPitch1, k.depth) << k.decay;
        EXPECT_EQ(voice.lfoFadeInc == 0.0f, k.fadeIncZero) << k.decay;
        if (!k.fadeIncZero) {
            // The sign of the decay sets the direction: 32 gives about -0.00045 per control
            // period, and -32 gives the same amount upwards.
            EXPECT_FLOAT_EQ(voice.lfoFadeInc, -40.0f * 16.0f / rate / k.decay) << k.decay;
        }
    }

    // Fading out: the depths shrink with the fade, then stay at 0.
    settings.lfoDecay = 2.0f;
    voice.reset();
    voice.start(c, 63, 100);
    voice.controlPeriod(c);
    // One control period lowers the fade by 40 x 16 / 44100 / 2, about 0.0073.
    const float fade = 1.0f - 40.0f * 16.0f / rate / 2.0f;
    EXPECT_FLOAT_EQ(voice.lfoFade, fade);
    EXPECT_FLOAT_EQ(voice.depthPitch1, 2.0f * fade);
    // The fade needs about 138 periods to reach 0. The remaining ones show that it stops there and
    // does not turn the depths negative.
    for (int i = 0; i < 200; ++i)
        voice.controlPeriod(c);
    EXPECT_EQ(voice.lfoFade, 0.0f);
    EXPECT_EQ(voice.depthFm, 0.0f);
}

TEST_F(Voice, LfoIsATriangleWithTheRateOfItsKeyTrack)
{
    settings.lfoRate = 100.0f;
    settings.lfoWave = 0.0f;
    for (int note : {63, 75, 51}) {
        voice.reset();
        voice.start(c, note, 100);
        // The rate changes by 2.5 percent per semitone from note 63: note 75 gives 130 and note 51
        // gives 70.
        const float inc = 100.0f * (1.0f + 0.025f * (note - 63));
        EXPECT_FLOAT_EQ(voice.lfoRateInc, inc);
        const float step = inc * 16.0f / rate;
        // The phase starts at the end of a cycle, so the first step wraps it just past -1 and the
        // wave leaves zero going upwards.
        float phase = 1.0f;
        for (int i = 0; i < 300; ++i) {
            voice.controlPeriod(c);
            phase += step;
            if (phase > 1.0f)
                phase -= 2.0f;
            // Triangle: -2p in the middle, ramps of slope 2 at the ends.
            const float expected = std::fabs(phase) <= 0.5f ? -2.0f * phase
                                   : phase > 0.0f           ? (phase - 1.0f) * 2.0f
                                                            : (phase + 1.0f) * 2.0f;
            ASSERT_NEAR(voice.lfoValue, expected, 1e-3f) << note << " " << i;
            ASSERT_GE(voice.lfoValue, -1.0001f);
            ASSERT_LE(voice.lfoValue, 1.0001f);
        }
    }
}

TEST_F(Voice, OneShotLfoMakesOneHalfWaveThenRests)
{
    settings.lfoRate = 200.0f;
    settings.lfoDecay = 0.5f;
    voice.start(c, 63, 100);
    float extreme = 0.0f;
    int periods = 0;
    // The loop's limit is a guard against a shot that never reports its end.
    for (; periods < 1000 && !voice.oneShotDone; ++periods) {
        voice.controlPeriod(c);
        // The period that ends the shot may set both the flag and the resting value, so it is not
        // judged as part of the half-wave.
        if (!voice.oneShotDone) {
            ASSERT_GE(voice.lfoValue, 0.0f) << periods; // the first half-wave is positive
            extreme = std::max(extreme, voice.lfoValue);
        }
    }
    EXPECT_TRUE(voice.oneShotDone);
    // The highest sample can miss the peak by half a step of phase, about 0.036, which on a slope
    // of 2 costs about 0.07.
    EXPECT_NEAR(extreme, 1.0f, 0.15f); // sampled once per control period
    // Half a cycle is one unit of phase.
    const float step = 200.0f * 16.0f / rate;
    // The step is about 0.0726, so the half-wave takes about 14 control periods.
    EXPECT_NEAR(periods, 1.0f / step, 2.0f);
    for (int i = 0; i < 200; ++i) {
        voice.controlPeriod(c);
        ASSERT_EQ(voice.lfoValue, 0.0f);
    }
}

TEST_F(Voice, FilterPassesLowAndStopsHighFrequencies)
{
    // A sine through finish() with the envelope held at 1.
    auto gainAt = [&](double hz, float bypass, float fourPole, float cutoffNote) {
        settings.filterBypass = bypass;
        settings.filter4Pole = fourPole;
        settings.filterCutoff = cutoffNote;
        voice.reset();
        // Velocity 128 is one above the usual range and makes the gain exactly 1. Note 0 leaves
        // the cutoff setting as the filter's pitch.
        voice.start(c, 0, 128);
        // Without this call only the state from the start would apply; the settings do not change
        // afterwards, so one control period is enough for the whole tone.
        voice.controlPeriod(c);
        const int n = 44100;
        double inPower = 0.0;
        double outPower = 0.0;
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(0.5 * std::sin(2.0 * pi * hz * i / rate));
            const float y = voice.finish(c, x);
            // Only the second half is measured, so the filter's start-up transient stays out of
            // the ratio.
            if (i >= n / 2) {
                inPower += x * x;
                outPower += y * y;
            }
        }
        // Both powers are summed over the same samples, so the root of their quotient is the
        // amplitude gain.
        return std::sqrt(outPower / inPower);
    };
    // Bypass: the signal as it came.
    EXPECT_NEAR(gainAt(5000.0, 1.0f, 0.0f, 60.0f), 1.0, 1e-6);
    // Low pass, 4 poles, cutoff at note 60 (262 Hz; the voice's note is 0).
    settings.filterLow = 1.0f;
    EXPECT_NEAR(gainAt(50.0, 0.0f, 1.0f, 60.0f), 1.0, 0.1);
    EXPECT_LT(gainAt(5000.0, 0.0f, 1.0f, 60.0f), 0.01);
    // High pass the other way round.
    settings.filterLow = 0.0f;
    // With the low output off and the high output on, the same cutoff must now suppress 30 Hz and
    // let 8000 Hz through.
    settings.filterHigh = 1.0f;
    EXPECT_LT(gainAt(30.0, 0.0f, 1.0f, 60.0f), 0.05);
    EXPECT_NEAR(gainAt(8000.0, 0.0f, 1.0f, 60.0f), 1.0, 0.1);
}

TEST_F(Voice, FilterCoefficientFollowsCutoffAndLimit)
{
    const struct
    {
        float cutoff, env, limit;
        int note;
        // Note, cutoff and envelope amount are added before the range applies: 50 + 10 + 24 = 84,
        // 10 - 80 is raised to 1, and 60 + 100 is lowered to 126. Pitch 126 gives a coefficient
        // near 1.69, so that row needs a limit above 1.
        double pitch; // the pitch that sets the coefficient, after the 1..126 range
    } cases[] = {
        {0.0f, 0.0f, 1.0f, 60, 60.0}, {-80.0f, 0.0f, 1.0f, 10, 1.0}, {100.0f, 0.0f, 10.0f, 60, 126.0},
        {10.0f, 24.0f, 1.0f, 50, 84.0},
    };
    for (const auto& k : cases) {
        settings.filterCutoff = k.cutoff;
        settings.filterEnv = k.env;
        c.filterLimit = k.limit;
        voice.reset();
        voice.start(c, k.note, 128);
        // This must precede the control period, which reads the envelope to work out the
        // coefficient.
        voice.finish(c, 0.0f); // envAttack 1: env = 1
        voice.controlPeriod(c);
        const double expected = std::min(noteHz(k.pitch) * 2.0 * pi / rate, static_cast<double>(k.limit));
        EXPECT_NEAR(voice.filterCoef, expected, expected * 1e-3) << k.pitch;
    }
    settings.filterCutoff = 120.0f;
    c.filterLimit = 0.8f;
    // Here the start alone has to set the coefficient, with no control period following. The pitch
    // of 220 is held at 126, and the result of about 1.69 is cut to 0.8.
    voice.start(c, 100, 100);
    EXPECT_EQ(voice.filterCoef, 0.8f);
}

TEST_F(Voice, ShaperBendsTheFilteredSignal)
{
    settings.shaperCubic = 0.5f;
    settings.shaperPar = 0.25f;
    voice.start(c, 60, 128);
    // The first call brings the envelope to 1, so the following outputs show the shaper without
    // any gain change.
    voice.finish(c, 0.0f);
    for (float x : {0.5f, -0.5f, 1.0f, -0.25f}) {
        const float y = voice.finish(c, x);
        // For 0.5 the bracket is 0.5 x 0.5 + 1 = 1.25, giving 0.625. For -0.5 the cubic and
        // parabolic parts cancel and the value passes unchanged.
        EXPECT_FLOAT_EQ(y, x * ((0.5f * x + 0.25f) * x + 1.0f)) << x;
    }
}

TEST_F(Voice, ThroughZeroFmStaysBoundedAndFinite)
{
    settings.osc2Tri = 1.0f;
    settings.osc2Amp = 1.0f;
    // Modulation this deep can push the momentary frequency below zero, so the phases also have to
    // run backwards.
    settings.osc2Fm = 5000.0f;
    settings.osc2Harm = 3.0f;
    settings.osc2Sym = 0.7f;
    settings.osc1Sym = 0.3f;
    settings.lfoFm = 5000.0f;
    settings.lfoRate = 50.0f;
    settings.ringMod = 1.0f;
    for (int note : {20, 60, 110}) {
        voice.reset();
        counter = 0;
        voice.start(c, note, 127);
        for (float s : render(20000)) {
            ASSERT_TRUE(std::isfinite(s)) << note;
            // The bound is loose on purpose: it catches growth without end, not a particular
            // level.
            ASSERT_LT(std::fabs(s), 20.0f) << note;
        }
        // The phase may stray outside -1..1 under such modulation, but it must not run away over
        // 20000 samples.
        EXPECT_LT(std::fabs(voice.phase2), 3.0f);
    }
}

} // namespace
