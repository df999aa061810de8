/*
 * Drives a SibrantLiveInput through its public calls with synthetic signals and compares levels,
 * delay positions, texts and saved bytes with values worked out by hand. The LiveInput fixture
 * owns one unit and a running sample clock. Its run helper generates input, processes it in blocks
 * of up to 128 frames and collects the output, so signals stay continuous from one call to the
 * next. Since the unit's controls glide, most level checks first run several seconds of signal and
 * measure only the settled end. The later fixtures build on this one: one adds impulses for echo
 * timing, the other a second unit and byte buffers for saving and loading.
 */
#include "Synth/SibrantLiveInput.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float rate44k = 44100.0f;
constexpr int block = 128;
constexpr double pi = 3.14159265358979323846;

float dbToAmplitude(double db)
{
    // Amplitude ratio, so 20 dB is a factor of ten: -60 dB gives 0.001, -30 dB about 0.0316, and
    // 12 dB about 3.98.
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// A modulation source whose value the test sets directly.
class FixedSource : public ControlRateModule
{
public:
    FixedSource()
    {
        setBlockSize(block);
        enabled.store(true);
    }
    void setValue(float v)
    {
        // The whole value array is filled, so the modulation is constant across a block whichever
        // entry the unit reads.
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    // Left empty so that processing cannot overwrite what setValue stored; the value holds until
    // the test sets another.
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
    bool isBipolar() const override { return true; }
};

// A set-up unit (one voice, 128-frame blocks) and a signal runner that keeps
// the sample count across blocks.
class LiveInput : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a unit that
    // was not set up.
    void SetUp() override { ASSERT_TRUE(unit.setup(block, rate44k, 1)); }

    // Runs `samples` samples of signal(n) through the unit, block by block;
    // answers the output.
    std::vector<float> run(int samples, const std::function<float(long)>& signal)
    {
        std::vector<float> out;
        out.reserve(static_cast<std::size_t>(samples));
        float buffer[block];
        // Both entries point at the same memory, so the result lands in this buffer whether the
        // unit works on the first or the second output. Input and output are shared too:
        // processing happens in place.
        float* buffers[2] = {buffer, buffer};
        while (samples > 0) {
            // The last block may be shorter than 128 frames, so any sample count can be asked for.
            // 300 samples run as 128, 128 and 44.
            const int n = std::min(samples, block);
            for (int i = 0; i < n; ++i)
                buffer[i] = signal(clock + i);
            unit.process(buffers, buffers, n);
            out.insert(out.end(), buffer, buffer + n);
            // The clock moves only after the whole block has been generated and processed. Signals
            // therefore see absolute sample numbers that never restart, and a sine keeps its phase
            // between two run calls.
            clock += n;
            samples -= n;
        }
        return out;
    }
    std::vector<float> runSilence(int samples)
    {
        return run(samples, [](long) { return 0.0f; });
    }
    static std::function<float(long)> sine(float amplitude, double hz = 1000.0)
    {
        // Captured by value, because the returned function outlives this call and its arguments.
        // The phase is computed in double from the absolute sample number, so it does not drift
        // over long runs.
        return [=](long n) { return amplitude * static_cast<float>(std::sin(2.0 * pi * hz * n / rate44k)); };
    }
    static float peak(const std::vector<float>& v, std::size_t from, std::size_t to)
    {
        float p = 0.0f;
        // The upper bound is also limited to the vector's size, and an empty range answers 0. A
        // NaN sample never wins the comparison, so tests that care about finite output check it
        // separately.
        for (std::size_t i = from; i < to && i < v.size(); ++i)
            p = std::max(p, std::fabs(v[i]));
        return p;
    }
    static float peak(const std::vector<float>& v) { return peak(v, 0, v.size()); }

    // Converts seconds to a sample count at 44.1 kHz, dropping the fraction: 1.5 s is 66150
    // samples.
    static int seconds(double s) { return static_cast<int>(s * rate44k); }

    // Volume 0 dB, everything else off, so the tests see one stage alone.
    void plain()
    {
        unit.setParameter(SibrantLiveInput::volumeParameter, 1.0f);
        unit.setParameter(SibrantLiveInput::delayOnParameter, 0.0f);
        unit.setParameter(SibrantLiveInput::dynamicsParameter, 0.0f);
    }

    SibrantLiveInput unit;
    long clock = 0;
};

// ------------------------------------------------------------ parameters

TEST_F(LiveInput, SetUpGivesTheDefaultsAndASecondAndAHalfOfDelay)
{
    // The entries that are not zero are the volume (0.95), the energizer (0.2), the delay mix and
    // delay time (0.5 each) and the feedback (0.3). The comparison is exact, so setup must store
    // these very floats.
    const float expected[SibrantLiveInput::parameterCount] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.95f, 0, 0, 0, 0.2f, 0, 0.5f, 0.5f, 0.3f, 0};
    for (int i = 0; i < SibrantLiveInput::parameterCount; ++i)
        EXPECT_EQ(unit.getParameter(i), expected[i]) << i;
    EXPECT_EQ(unit.getParameter(20), 0.0f);
    EXPECT_EQ(unit.getParameter(-1), 0.0f);
    // 1.5 s x 44100 samples per second.
    EXPECT_EQ(unit.getDelayLength(), 66150);
    EXPECT_EQ(unit.numParameters(), 20);
    EXPECT_EQ(unit.numTargets(), 20);
    EXPECT_EQ(unit.commonParameterCount(), 10);

    // The smoothed controls start at the defaults' values.
    const SibrantLiveInput::LiveInputControls& c = unit.getCurrentControls();
    // The volume maps 0..1 linearly onto -60..0 dB, so 0.95 stands for (0.95 - 1) x 60 = -3 dB, an
    // amplitude of about 0.708.
    EXPECT_NEAR(c.volume, dbToAmplitude(-3.0), 1e-5);
    // The threshold is held with a negative sign: the default gate value 0 means -60 dB and is
    // stored as -0.001.
    EXPECT_NEAR(c.gateThreshold, -dbToAmplitude(-60.0), 1e-8);
    EXPECT_NEAR(c.energizeGain, dbToAmplitude(12.0), 1e-4);
    EXPECT_FLOAT_EQ(c.wet, 0.5f);
    EXPECT_FLOAT_EQ(c.dry, 0.5f);
    EXPECT_FLOAT_EQ(c.feedback, 0.3f);
    // The time is squared before it is scaled to the last position of the line: 0.5 x 0.5 x 66149
    // = 16537.25.
    EXPECT_FLOAT_EQ(c.delaySamples, 16537.25f);
}

TEST_F(LiveInput, ValuesAreClampedAndBadIndicesIgnored)
{
    const struct
    {
        float in, stored;
    } cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        // The rows share one unit, but each row writes the parameter anew, so no row depends on
        // the one before. The NaN row must come out as 0, because a plain pair of comparisons
        // could let NaN through into the stored state.
        unit.setParameter(SibrantLiveInput::feedbackParameter, c.in);
        EXPECT_EQ(unit.getParameter(SibrantLiveInput::feedbackParameter), c.stored) << c.in;
    }
    unit.setParameter(20, 0.7f);
    unit.setParameter(-1, 0.7f);
    EXPECT_EQ(unit.getParameter(20), 0.0f);
}

TEST_F(LiveInput, DisplayTexts)
{
    struct Case
    {
        int index;
        float value;
        bool sync;
        const char* text; // null: no text
    };
    // Expected texts follow from the value. Volume shows (v - 1) x 60 dB, the gate (v - 1) x 66
    // dB, the energizer v x 60 dB with "off" at 0, and a free delay time v x v x 1500 ms, so 0.5
    // gives 375.0 ms. With sync on, the same parameter picks a note length instead. Indices
    // without a text, and those outside 0..19, must answer false.
    const Case cases[] = {
        {10, 0.95f, false, "-3.0 dB"},
        {10, 1.0f, false, "0.0 dB"},
        {13, 0.0f, false, "-66.0 dB"}, // the gate applies -60 dB there
        {13, 1.0f, false, "0.0 dB"},
        {14, 0.2f, false, "12.0 dB"},
        {14, 0.0f, false, "off"},
        {16, 0.5f, false, "50.00%"},
        {18, 0.3f, false, "30.00%"},
        {17, 0.5f, false, "375.0 ms"},
        {17, 1.0f, false, "1500.0 ms"},
        {17, 1.0f, true, "1/4"},
        {17, 0.9f, true, "1/4"},
        {17, 0.7f, true, "3/8"},
        {17, 0.6f, true, "3/8 T"},
        {17, 0.5f, true, "1/8"},
        {17, 0.4f, true, "1/8 T"},
        {17, 0.3f, true, "1/16"},
        {17, 0.2f, true, "1/16 T"},
        {17, 0.1f, true, "1/32"},
        {17, 0.0f, true, "1/32"},
        {0, 0.3f, false, nullptr},
        {5, 0.3f, false, nullptr},
        {9, 0.3f, false, nullptr},
        {11, 1.0f, false, nullptr},
        {12, 1.0f, false, nullptr},
        {15, 1.0f, false, nullptr},
        {19, 1.0f, true, nullptr},
        {20, 0.0f, false, nullptr},
        {-1, 0.0f, false, nullptr},
    };
    for (const Case& c : cases) {
        // Sync is set first because the text of the delay time depends on it.
        unit.setParameter(SibrantLiveInput::delaySyncParameter, c.sync ? 1.0f : 0.0f);
        unit.setParameter(c.index, c.value);
        // Preset with a marker, so a call that answers true without writing anything fails the
        // text comparison.
        char text[Synthesizer::displayTextCapacity] = "unchanged";
        const bool has = unit.getParameterDisplay(c.index, text);
        if (c.text) {
            EXPECT_TRUE(has) << c.index << " " << c.value;
            EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
        } else {
            EXPECT_FALSE(has) << c.index;
        }
    }
}

TEST_F(LiveInput, DelayTimeFollowsFreeTimeTempoAndSampleRate)
{
    struct Case
    {
        float rate;
        double bpm;
        float sync, time;
        float samples;
    };
    // A beat is rate x 60 / bpm samples: 22050 at 120 BPM, 44100 at 60 BPM. At 30 BPM it would be
    // 88200, so the result is held at the line's last position, 66149. Synced times 1, 0.5 and 0
    // give 1, 1/2 and 1/8 of a beat. At 96 kHz 1.5 s would need 144000 samples, but the line stays
    // at 76800, hence 76799.
    const Case cases[] = {
        {44100.0f, 120.0, 0.0f, 0.5f, 16537.25f},          // 0.25 x (66150 - 1)
        {44100.0f, 120.0, 0.0f, 1.0f, 66149.0f},
        {44100.0f, 120.0, 0.0f, 0.0f, 0.0f},
        {44100.0f, 120.0, 0.99f, 1.0f, 66149.0f},          // only 1.0 synchronises
        {44100.0f, 120.0, 1.0f, 1.0f, 22049.998f},         // one beat
        {44100.0f, 120.0, 1.0f, 0.0f, 22049.998f * 0.125f},
        {44100.0f, 120.0, 1.0f, 0.5f, 22049.998f * 0.5f},
        {44100.0f, 60.0, 1.0f, 1.0f, 44099.996f},          // follows the tempo
        {44100.0f, 30.0, 1.0f, 1.0f, 66149.0f},            // longer than the line
        {22050.0f, 120.0, 0.0f, 1.0f, 33074.0f},
        {96000.0f, 120.0, 0.0f, 1.0f, 76799.0f},           // the line keeps the pool's size
    };
    for (const Case& c : cases) {
        // All four inputs are set in each row, since the unit carries its rate and tempo over from
        // the row before.
        unit.setSampleRate(c.rate);
        unit.setTempo(c.bpm);
        unit.setParameter(SibrantLiveInput::delaySyncParameter, c.sync);
        unit.setParameter(SibrantLiveInput::delayTimeParameter, c.time);
        // The tolerance grows with the delay because a float near 66149 can only step by about
        // 0.008 samples.
        EXPECT_NEAR(unit.getTargetDelaySamples(), c.samples, c.samples * 1e-6f + 1e-3f)
            << c.rate << " " << c.bpm << " " << c.sync << " " << c.time;
        EXPECT_EQ(unit.isDelaySynced(), c.sync == 1.0f);
        // The delay must stay strictly below the line's length, or the read would reach outside
        // it.
        EXPECT_LT(unit.getTargetDelaySamples(), static_cast<float>(unit.getDelayLength()));
    }
}

// ------------------------------------------------------------ signals

TEST_F(LiveInput, SilenceStaysSilentInEveryConfiguration)
{
    const struct
    {
        // The feedback rows go up to 1.0, where the loop does not lose level from pass to pass.
        // Any small offset that accumulated would show there first.
        float dynamics, delayOn, feedback, energize;
    } cases[] = {{0, 0, 0.3f, 0.2f}, {1, 0, 0.3f, 0.2f}, {0, 1, 0.99f, 0.2f}, {1, 1, 1.0f, 1.0f}, {1, 1, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        unit.setParameter(SibrantLiveInput::dynamicsParameter, c.dynamics);
        unit.setParameter(SibrantLiveInput::delayOnParameter, c.delayOn);
        unit.setParameter(SibrantLiveInput::feedbackParameter, c.feedback);
        unit.setParameter(SibrantLiveInput::energizeParameter, c.energize);
        // The target is 0.01 x 66149, about 661 samples or 15 ms, so the feedback loop is passed
        // many times within the two seconds.
        unit.setParameter(SibrantLiveInput::delayTimeParameter, 0.1f);
        const std::vector<float> out = runSilence(seconds(2.0));
        // Only the anti-denormal offsets are left (far below -120 dB).
        EXPECT_LT(peak(out), 1e-6f) << c.dynamics << " " << c.delayOn << " " << c.feedback;
    }
}

TEST_F(LiveInput, VolumeScalesBySixtyDecibelRange)
{
    const struct
    {
        float value;
        double db;
    } cases[] = {{1.0f, 0.0}, {0.5f, -30.0}, {0.95f, -3.0}, {0.0f, -60.0}};
    for (const auto& c : cases) {
        plain();
        unit.setParameter(SibrantLiveInput::volumeParameter, c.value);
        // Six seconds are about 15 time constants, leaving roughly 2e-7 of the step. The last row
        // needs this: going from 0.708 to 0.001, the rest is about 1.5e-7, well inside the 0.2
        // percent allowed. After four seconds the rest would be about 2.5e-5, or 2.5 percent of
        // the target.
        run(seconds(6.0), sine(0.5f)); // the controls glide with a 0.39 s time constant
        const std::vector<float> out = run(seconds(0.1), sine(0.5f));
        EXPECT_NEAR(peak(out) / 0.5f, dbToAmplitude(c.db), dbToAmplitude(c.db) * 2e-3) << c.value;
    }
}

TEST_F(LiveInput, MuteOnlyAtExactlyOneAndFreezesTheControls)
{
    plain();
    run(seconds(4.0), sine(0.5f));

    // Just below one counts as not muted, so the signal must pass at full level.
    unit.setParameter(SibrantLiveInput::muteParameter, 0.9999f);
    EXPECT_NEAR(peak(run(seconds(0.05), sine(0.5f))), 0.5f, 1e-3);

    // Muted for a second while the volume target drops to -60 dB: the
    // output is zero and the volume does not glide meanwhile.
    unit.setParameter(SibrantLiveInput::muteParameter, 1.0f);
    unit.setParameter(SibrantLiveInput::volumeParameter, 0.0f);
    // Read after the new volume target is set, so the exact comparison below shows that neither
    // the parameter change nor the muted second moved the smoothed value.
    const float before = unit.getCurrentControls().volume;
    const std::vector<float> muted = run(seconds(1.0), [](long) { return 0.7f; });
    EXPECT_EQ(peak(muted), 0.0f);
    EXPECT_EQ(unit.getCurrentControls().volume, before);

    unit.setParameter(SibrantLiveInput::muteParameter, 0.0f);
    const std::vector<float> after = run(block, [](long) { return 0.5f; });
    // Had the volume glided during the muted second, it would have fallen to about e^(-1 / 0.39) =
    // 0.08 and the first sample would be near 0.04 instead of 0.5.
    EXPECT_GT(after[0], 0.49f); // still near full volume, gliding down from here
}

TEST_F(LiveInput, GateOpensAboveItsThresholdOnly)
{
    struct Case
    {
        float gate;      // parameter 13
        float amplitude; // of the sine
        bool open;
    };
    // Each threshold is bracketed by one amplitude above and one below it. For gate 0 the pair
    // tells -60 dB from the displayed -66 dB: that would be an amplitude of 0.0005, and 0.0007
    // would open the gate.
    const Case cases[] = {
        {0.0f, 0.0015f, true},  // above -60 dB, although the text says -66 dB
        {0.0f, 0.0007f, false}, // below -60 dB
        {0.5f, 0.05f, true},    // -30 dB = 0.0316
        {0.5f, 0.02f, false},
        {0.9f, 0.6f, true},     // -6 dB = 0.501
        {0.9f, 0.4f, false},
    };
    for (const Case& c : cases) {
        SibrantLiveInput fresh; // the gate's envelope starts at rest
        ASSERT_TRUE(fresh.setup(block, rate44k, 1));
        fresh.setParameter(SibrantLiveInput::volumeParameter, 1.0f);
        fresh.setParameter(SibrantLiveInput::dynamicsParameter, 1.0f);
        fresh.setParameter(SibrantLiveInput::energizeParameter, 0.0f); // no gain, limiter idle below 1
        fresh.setParameter(SibrantLiveInput::gateParameter, c.gate);
        std::vector<float> out;
        float buffer[block];
        float* buffers[1] = {buffer};
        const auto signal = sine(c.amplitude);
        // The loop counts whole blocks, so it runs slightly past four seconds. The sine takes its
        // sample number from n, as this unit does not go through the fixture's run and clock.
        for (long n = 0; n < seconds(4.0); n += block) {
            for (int i = 0; i < block; ++i)
                buffer[i] = signal(n + i);
            fresh.process(buffers, nullptr, block);
            out.insert(out.end(), buffer, buffer + block);
        }
        // Only the last 0.1 s is measured, after the volume has glided up from its default of -3
        // dB and the gate has settled.
        const float ratio = peak(out, out.size() - 4410, out.size()) / c.amplitude;
        if (c.open)
            EXPECT_NEAR(ratio, 1.0f, 1e-3) << c.gate << " " << c.amplitude;
        else
            EXPECT_LT(ratio, 1e-6f) << c.gate << " " << c.amplitude;
    }
}

TEST_F(LiveInput, GateClosesWhenThePeakFollowerFallsBelowTheThreshold)
{
    unit.setParameter(SibrantLiveInput::volumeParameter, 1.0f);
    unit.setParameter(SibrantLiveInput::dynamicsParameter, 1.0f);
    unit.setParameter(SibrantLiveInput::energizeParameter, 0.0f);
    unit.setParameter(SibrantLiveInput::gateParameter, 0.5f);
    // Brings the follower to the sine's peak of 0.5 and lets the volume reach 0 dB; the closing
    // time computed next starts from that level.
    run(seconds(4.0), sine(0.5f));

    // From a peak of 0.5 the follower falls by e in 0.849 s (1.17762 / rate
    // per sample) and crosses the -30 dB threshold at 0.849 x ln(0.5 / 0.0316).
    const double decay = 1.0 - 1.17762 / rate44k;
    const double threshold = std::pow(10.0, -1.5);
    // Solves 0.5 x decay^n = threshold for n. With ln(0.0316 / 0.5) = -2.76 and about 37448
    // samples per factor of e, n is about 103400, or 2.344 s.
    const int closing = static_cast<int>(std::log(threshold / 0.5) / std::log(decay));
    EXPECT_NEAR(closing / rate44k, 2.344, 0.01);

    // Below the -30 dB threshold of 0.0316, so it cannot hold the gate open, yet loud enough to
    // measure the gate's gain. In silence an open and a closed gate would look the same.
    const float quiet = 0.01f;
    const std::vector<float> out = run(closing + seconds(0.2), sine(quiet));
    // This window ends 10 ms before the computed closing point and the next starts 30 ms after it.
    // That later gap is ten closing time constants, which leaves about 5e-5 of the gain, under the
    // 1e-3 limit.
    const float openRatio = peak(out, closing - seconds(0.06), closing - seconds(0.01)) / quiet;
    const float closedRatio = peak(out, closing + seconds(0.03), closing + seconds(0.08)) / quiet;
    EXPECT_NEAR(openRatio, 1.0f, 1e-3);
    EXPECT_LT(closedRatio, 1e-3f); // closing time constant 3 ms
}

TEST_F(LiveInput, EnergizerRaisesTheLevelUnderALimiter)
{
    struct Case
    {
        float energize;
        float amplitude;
        float expectedPeak, tolerance;
    };
    // The gain is energize x 60 dB: 0.2 gives 12 dB and a peak of 0.1 x 3.98 = 0.398, while 0.6
    // gives 36 dB, a factor of 63. Rows held by the limiter get a wider tolerance than rows that
    // see plain gain only.
    const Case cases[] = {
        {0.2f, 0.1f, 0.1f * dbToAmplitude(12.0), 1e-3f}, // 12 dB, below full scale: plain gain
        {0.6f, 0.1f, 1.0f, 0.03f},                       // 36 dB would give 6.3: limited to about 1
        {0.0f, 4.0f, 1.0f, 0.03f},                       // no gain, but the limiter still acts
        {0.0f, 0.3f, 0.3f, 1e-3f},                       // no gain at all
    };
    for (const Case& c : cases) {
        SibrantLiveInput fresh;
        ASSERT_TRUE(fresh.setup(block, rate44k, 1));
        fresh.setParameter(SibrantLiveInput::volumeParameter, 1.0f);
        fresh.setParameter(SibrantLiveInput::dynamicsParameter, 1.0f);
        fresh.setParameter(SibrantLiveInput::gateParameter, 0.0f);
        fresh.setParameter(SibrantLiveInput::energizeParameter, c.energize);
        float buffer[block];
        float* buffers[1] = {buffer};
        const auto signal = sine(c.amplitude);
        float p = 0.0f;
        const long total = seconds(4.0);
        for (long n = 0; n < total; n += block) {
            for (int i = 0; i < block; ++i)
                buffer[i] = signal(n + i);
            fresh.process(buffers, nullptr, block);
            // Peaks count only in blocks that start within the last 4410 samples, so the volume
            // glide and the limiter's settling at the start do not enter the result.
            if (n >= total - 4410)
                for (float v : buffer)
                    p = std::max(p, std::fabs(v));
        }
        EXPECT_NEAR(p, c.expectedPeak, c.tolerance) << c.energize << " " << c.amplitude;
    }
}

class LiveInputDelay : public LiveInput
{
protected:
    // Wet and dry at 0.5, feedback 0.3, volume 0 dB; the delay time glides
    // to its value during a long stretch of silence.
    void configure(float sync, float time)
    {
        plain();
        unit.setParameter(SibrantLiveInput::delayOnParameter, 1.0f);
        unit.setParameter(SibrantLiveInput::delayMixParameter, 0.5f);
        unit.setParameter(SibrantLiveInput::feedbackParameter, 0.3f);
        unit.setParameter(SibrantLiveInput::delaySyncParameter, sync);
        unit.setParameter(SibrantLiveInput::delayTimeParameter, time);
        // Six seconds serve two purposes. They outlast the longest delay, and they let the delay
        // time settle: even the longest move, from 16537 to 66149 samples, is then within about
        // 0.01 sample of its target, so echo positions can be predicted.
        runSilence(seconds(6.0));
    }
    // An impulse at the start of the run, then silence.
    std::vector<float> impulse(int samples)
    {
        // The start is copied because run advances the clock. Comparing with the clock itself
        // would match the first sample of each block and fire an impulse every 128 samples.
        const long start = clock;
        return run(samples, [start](long n) { return n == start ? 1.0f : 0.0f; });
    }
    // Position of the largest output in [from, to).
    static long argmax(const std::vector<float>& v, long from, long to)
    {
        long best = from;
        // Ties keep the earliest position. Unlike peak, this does not limit the range to the
        // vector, so callers must pass bounds that lie inside it.
        for (long i = from; i < to; ++i)
            if (std::fabs(v[i]) > std::fabs(v[best]))
                best = i;
        return best;
    }
};

TEST_F(LiveInputDelay, EchoesComeAtTheDelayTimeWithTheFeedbackGain)
{
    const struct
    {
        float sync, time;
        double samples; // the delay the parameters stand for
    } cases[] = {
        {1.0f, 1.0f, 22049.998},         // a beat at 120 BPM
        {1.0f, 0.5f, 22049.998 * 0.5},   // "1/8"
        {0.0f, 0.2f, 0.04 * 66149.0},    // free: v^2 x (line - 1)
    };
    for (const auto& c : cases) {
        configure(c.sync, c.time);
        const long d = static_cast<long>(c.samples);
        // Long enough for three echoes, with 100 samples to spare because the measured delay may
        // differ from d by a sample or two.
        const std::vector<float> out = impulse(static_cast<int>(3 * d + 100));
        EXPECT_NEAR(out[0], 0.5f, 1e-5); // dry
        // The search starts at 1 to leave out the dry impulse, which is as large as the first
        // echo, and ends before the second echo is due.
        const long first = argmax(out, 1, 2 * d - 10);
        EXPECT_NEAR(static_cast<double>(first), c.samples, 2.0) << c.samples;
        EXPECT_NEAR(out[first], 0.5f, 1e-4); // wet x 1
        const long second = argmax(out, first + 1, std::min<long>(3 * d - 10, static_cast<long>(out.size())));
        // Later echoes are located from the measured first one rather than the computed delay, so
        // a rounding of the read position does not matter here: the spacing must repeat exactly.
        EXPECT_EQ(second, 2 * first);
        EXPECT_NEAR(out[second], 0.5f * 0.3f, 1e-4); // wet x feedback
        // Each pass through the loop multiplies by the feedback, so the echoes fall as 0.5, 0.15,
        // 0.045.
        EXPECT_NEAR(out[3 * first], 0.5f * 0.3f * 0.3f, 1e-4);
        // Nothing between the echoes.
        for (long i = 1; i < static_cast<long>(out.size()); ++i)
            if (i % first != 0) {
                // A fatal check, so a wrong output stops at the first bad sample instead of
                // reporting tens of thousands.
                ASSERT_LT(std::fabs(out[i]), 1e-6f) << i;
            }
        runSilence(seconds(6.0)); // let the echoes die before the next case
    }
}

TEST_F(LiveInputDelay, SwitchingTheDelayOffForgetsWhatItHeld)
{
    // The untoggled pass is the control: it shows that the echo does arrive in the recorded
    // stretch, so its absence in the other pass means the line was emptied.
    for (bool toggle : {false, true}) {
        configure(1.0f, 1.0f);
        std::vector<float> out = impulse(1024);
        if (toggle) {
            unit.setParameter(SibrantLiveInput::delayOnParameter, 0.0f);
            runSilence(block);
            unit.setParameter(SibrantLiveInput::delayOnParameter, 1.0f);
        } else {
            // Runs the same number of samples as the toggled path, so both passes have equal
            // timing. This block is not recorded, which loses nothing: the echo is due near sample
            // 22050, long after the 1152 samples run so far.
            runSilence(block);
        }
        const std::vector<float> rest = runSilence(seconds(1.0));
        out.insert(out.end(), rest.begin(), rest.end());
        // Starts at 1 because sample 0 holds the dry impulse.
        const float echo = peak(out, 1, out.size());
        if (toggle)
            EXPECT_LT(echo, 1e-6f);
        else
            EXPECT_NEAR(echo, 0.5f, 1e-4);
        runSilence(seconds(6.0));
    }
}

TEST_F(LiveInputDelay, LowerSampleRateKeepsTheReadInsideTheNewLine)
{
    configure(0.0f, 1.0f); // 1.5 s at 44.1 kHz
    // The rate drops after the delay has settled near 66149 samples, four times the new line of
    // 16537 (1.5 s x 11025, fraction dropped). No silence follows, so the very next block has to
    // cope with the old smoothed delay.
    unit.setSampleRate(11025.0f);
    ASSERT_EQ(unit.getDelayLength(), 16537);
    const std::vector<float> out = impulse(2 * 16537 + 10);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
    // The first echo comes within the new line's length.
    EXPECT_GT(peak(out, 1, 16538), 0.4f);
}

// ------------------------------------------------------------ modulation, MIDI, editor

TEST_F(LiveInput, ModulationMovesTheVolume)
{
    FixedSource source;
    source.rowIndex = 0;
    unit.addSourceRow(&source);
    plain();
    // With volume 1 and amount -1 the effective volume is 1 - source: a source of 0.5 gives 0.5,
    // which is -30 dB, and a source of 1 gives 0, which is -60 dB.
    unit.setModulationAmount(SibrantLiveInput::volumeParameter, 0.0f, &source); // amount -1
    unit.rebuildActiveLists(nullptr, false);
    const struct
    {
        float value;
        double db;
    } cases[] = {{0.0f, 0.0}, {1.0f, -60.0}, {0.5f, -30.0}};
    for (const auto& c : cases) {
        source.setValue(c.value);
        run(seconds(6.0), sine(0.5f));
        const float ratio = peak(run(seconds(0.05), sine(0.5f))) / 0.5f;
        EXPECT_NEAR(ratio, dbToAmplitude(c.db), dbToAmplitude(c.db) * 3e-3) << c.value;
    }
    // The plain value is not touched by the modulation.
    EXPECT_EQ(unit.getParameter(SibrantLiveInput::volumeParameter), 1.0f);
}

TEST_F(LiveInput, LearntControllerActsAtItsFrameAndNotifiesTheInputsPanel)
{
    // Runs once for each output index, which decides both the buffer the unit processes and the
    // editor panel it reports to.
    for (int output : {0, 1}) {
        SibrantLiveInput input;
        testsupport::RecordingKolmProduct container;
        SibrantEditor editor;
        input.container = &container;
        input.editor = &editor;
        input.outputIndex = output;
        input.setChannel(MidiReceiver::omniChannel);
        ASSERT_TRUE(input.setup(block, rate44k, 1));
        input.setLearn(SibrantLiveInput::muteParameter, true);
        // The first controller message only ties controller 7 to the parameter being learnt. The
        // second, at frame 70, carries the value: 127 maps to exactly 1.0, the one value that
        // mutes.
        container.addMidi(0, 0xB0, 7, 0);   // taken by the learn
        container.addMidi(70, 0xB0, 7, 127); // mute = 1.0
        float a[block];
        float b[block];
        std::fill(a, a + block, 0.25f);
        std::fill(b, b + block, 0.25f);
        float* buffers[2] = {a, b};
        input.process(buffers, buffers, block);
        EXPECT_EQ(input.getParameter(SibrantLiveInput::muteParameter), 1.0f);
        const float* mine = output == 0 ? a : b;
        // The frame just before the message must still sound. Applying the value at the start of
        // the block would silence it.
        EXPECT_NE(mine[69], 0.0f);
        const float* other = output == 0 ? b : a;
        EXPECT_EQ(other[0], 0.25f); // only its own buffer is processed
        const int panel = output == 0 ? SibrantEditor::inputAPanel : SibrantEditor::inputBPanel;
        EXPECT_TRUE(editor.getDirtyTable(panel)->isDirty(SibrantLiveInput::muteParameter, 0));
        EXPECT_TRUE(editor.getDirtyTable(panel)->isLearnEnded(SibrantLiveInput::muteParameter, 0));

        // Muted: silence, and the queue is not read.
        const int rewinds = container.rewinds;
        input.process(buffers, buffers, block);
        EXPECT_EQ(container.rewinds, rewinds);
        EXPECT_EQ(*std::max_element(mine, mine + block), 0.0f);
    }
}

// ------------------------------------------------------------ chunk

std::vector<uint8_t> written(MemoryStream_GP& stream)
{
    // The write position gives the number of valid bytes, as the buffer itself may be larger. The
    // bytes are copied because the callers' stream is local and goes away with its memory.
    const int32_t n = stream.getMemoryStorage().tell();
    const uint8_t* data = stream.getMemoryStorage().getBuffer();
    return std::vector<uint8_t>(data, data + n);
}

class LiveInputChunk : public LiveInput
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called here or the inherited
        // unit would never be set up.
        LiveInput::SetUp();
        source.rowIndex = 0;
        unit.addSourceRow(&source);
        ASSERT_TRUE(other.setup(block, rate44k, 1));
        // Both units get the same source at the same row, so amounts written by one can be looked
        // up in the other through the same pointer.
        other.addSourceRow(&source);
    }

    std::vector<uint8_t> chunkOf(SibrantLiveInput& u, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        // EXPECT is used because ASSERT returns without a value and so compiles only in functions
        // returning void.
        EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.setByteOrder(order);
        EXPECT_EQ(u.getChunk(stream, Synthesizer::liveInputChunk), 923);
        return written(stream);
    }
    int load(SibrantLiveInput& u, const std::vector<uint8_t>& bytes, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        stream.setByteOrder(order);
        return u.setChunk(stream, Synthesizer::liveInputChunk);
    }
    void distinctive(SibrantLiveInput& u)
    {
        // Values differ from the defaults so that a skipped or shifted entry shows up. 0.9999
        // stands next to 1.0 because the unit treats exactly one differently from just below it,
        // and a chunk must keep them apart.
        const float values[SibrantLiveInput::parameterCount] = {
            0.1f, 0.55f, 0.7f, 0, 0.4f, 0, 0, 0.25f, 0.125f, 0.375f,
            0.8f, 0.9999f, 1.0f, 0.33f, 0.6f, 1.0f, 0.75f, 0.35f, 0.45f, 1.0f};
        for (int i = 0; i < SibrantLiveInput::parameterCount; ++i)
            u.setParameter(i, values[i]);
        for (int t = 0; t < SibrantLiveInput::parameterCount; ++t)
            u.setModulationAmount(t, 0.5f + 0.02f * t, &source);
    }
    std::vector<float> state(const SibrantLiveInput& u)
    {
        // Joins the 20 parameters and the 20 amounts for the shared source into one vector, so two
        // units can be compared exactly in one step.
        std::vector<float> s;
        for (int i = 0; i < SibrantLiveInput::parameterCount; ++i)
            s.push_back(u.getParameter(i));
        for (int t = 0; t < SibrantLiveInput::parameterCount; ++t)
            s.push_back(u.getModulationAmount(t, &source));
        return s;
    }

    FixedSource source;
    SibrantLiveInput other;
};

TEST_F(LiveInputChunk, RoundTripInBothByteOrders)
{
    distinctive(unit);
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        const std::vector<uint8_t> bytes = chunkOf(unit, order);
        // Layout: byte 0 is the header's length, 1 to 21 the header, 22 to 101 twenty floats, 102
        // the second length, 103 to 120 the modulation header, 121 to 124 the target count, and
        // the remaining 800 bytes hold the modulation amounts. The offsets used by the other chunk
        // tests come from this.
        ASSERT_EQ(bytes.size(), 925u); // two more than getChunkSize
        EXPECT_EQ(unit.getChunkSize(Synthesizer::liveInputChunk), 923);
        EXPECT_EQ(bytes[0], 21);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 22), "SibrantLiveInput V1.3");
        EXPECT_EQ(bytes[102], 18);
        EXPECT_EQ(std::string(bytes.begin() + 103, bytes.begin() + 121), "SynthModsChunkv1.1");

        SibrantLiveInput fresh;
        ASSERT_TRUE(fresh.setup(block, rate44k, 1));
        fresh.addSourceRow(&source);
        EXPECT_EQ(load(fresh, bytes, order), 923);
        EXPECT_EQ(state(fresh), state(unit)) << order;
        EXPECT_TRUE(fresh.isDelaySynced());
        EXPECT_TRUE(fresh.isDelayOn());
        EXPECT_FALSE(fresh.loadedEarlierModsFormat());
    }
    // Little-endian floats as written.
    const std::vector<uint8_t> bytes = chunkOf(unit);
    float first;
    // The bytes are taken over unchanged, so this comparison also relies on the host storing
    // floats in little-endian order.
    std::memcpy(&first, &bytes[22], 4);
    EXPECT_EQ(first, 0.1f);
}

TEST_F(LiveInputChunk, OtherChunkTypesAreNotHandled)
{
    for (int type : {0, 1, 5, 7, 8}) {
        EXPECT_EQ(unit.getChunkSize(type), 0);
        MemoryStream_GP out;
        ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 0, 256));
        EXPECT_EQ(unit.getChunk(out, type), 0);
        EXPECT_EQ(out.getMemoryStorage().tell(), 0);
        // A complete, valid chunk is offered, so the refusal can only come from the type.
        const std::vector<uint8_t> bytes = chunkOf(unit);
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(unit.setChunk(in, type), 0);
        EXPECT_EQ(in.getMemoryStorage().tell(), 0); // nothing read
    }
}

TEST_F(LiveInputChunk, EarlierModulationFormatIsRecorded)
{
    distinctive(unit);
    std::vector<uint8_t> bytes = chunkOf(unit);
    // The earlier form: "SynthModsChunkv1.0" and no target count.
    bytes[120] = '0';
    // Drops the four bytes of the target count, leaving 921 bytes. The load still answers 923: the
    // result is the nominal chunk size, not the number of bytes read.
    bytes.erase(bytes.begin() + 121, bytes.begin() + 125);
    EXPECT_EQ(load(other, bytes), 923);
    EXPECT_TRUE(other.loadedEarlierModsFormat());
    EXPECT_EQ(state(other), state(unit));
}

TEST_F(LiveInputChunk, BadInputIsRefusedAndChangesNothing)
{
    distinctive(unit);
    const std::vector<uint8_t> good = chunkOf(unit);
    auto withHeader = [&](const std::string& header) {
        // Rebuilds the length byte together with the text, so the header stays well formed and
        // only its content is wrong. The rest of the chunk is taken from the valid one.
        const std::string prefix = std::string(1, static_cast<char>(header.size())) + header;
        std::vector<uint8_t> b(prefix.begin(), prefix.end());
        b.insert(b.end(), good.begin() + 22, good.end());
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> badMods = good;
    badMods[120] = '9'; // "SynthModsChunkv1.9"

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // null: refused without a message
    };
    // A wrong unit header produces a message that quotes what was read, which is nothing for an
    // empty stream. Once the header matches, a chunk that ends too early or has an unknown
    // modulation header is refused silently. The cuts fall in each section: 62 is ten values in,
    // 102 right after the values, 110 inside the modulation header, 500 among the amounts.
    const Case cases[] = {
        {"empty", {}, "Failure: SibrantLiveInput::setChunk()\nHeader = "},
        {"earlier version", withHeader("SibrantLiveInput V1.2"),
         "Failure: SibrantLiveInput::setChunk()\nHeader = SibrantLiveInput V1.2"},
        {"other unit", withHeader("SibrantMixer V1.3"), "Failure: SibrantLiveInput::setChunk()\nHeader = SibrantMixer V1.3"},
        {"no header", withHeader(""), "Failure: SibrantLiveInput::setChunk()\nHeader = "},
        {"header only", cut(22), nullptr},
        {"half the values", cut(62), nullptr},
        {"values only", cut(102), nullptr},
        {"modulation header cut", cut(110), nullptr},
        {"amounts cut", cut(500), nullptr},
        {"last byte missing", cut(924), nullptr},
        {"unknown modulation header", badMods, nullptr},
    };
    for (const Case& c : cases) {
        SibrantLiveInput target;
        ASSERT_TRUE(target.setup(block, rate44k, 1));
        target.addSourceRow(&source);
        // Gives the target an amount of its own, so a failed load that reset the modulation would
        // be noticed as well as one that stored half the new data.
        target.setModulationAmount(3, 0.9f, &source);
        const std::vector<float> before = state(target);
        std::vector<std::string> messages;
        // The handler takes the place of the message box for this scope and records the text. It
        // refers to the vector declared above it, which therefore has to outlive it.
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            messages.push_back(box.text);
            EXPECT_EQ(box.buttons, Message_GP::buttonsOk);
            return Message_GP::answerOk;
        });
        EXPECT_EQ(load(target, c.bytes), 0) << c.name;
        // Cut chunks contain some valid values, so this holds only if nothing is applied until the
        // whole chunk has been read and accepted.
        EXPECT_EQ(state(target), before) << c.name;
        if (c.message) {
            // Fatal, because the next line reads the first message and there must be one.
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
    }
}

TEST_F(LiveInputChunk, SwappedByteOrderLeavesAUsableUnit)
{
    // A big-endian chunk read as little-endian: the header survives, the
    // values become other numbers; each must still land in 0..1 and the
    // unit must keep producing finite audio.
    distinctive(unit);
    const std::vector<uint8_t> swapped = chunkOf(unit, Stream_GP::kBigEndian);
    Message_GP::ScopedHandler quiet([](const Message_GP::Box&) { return Message_GP::answerOk; });
    // The result is not checked. The test asks only what state the unit is left in, whether the
    // load was accepted or refused.
    load(other, swapped);
    for (int i = 0; i < SibrantLiveInput::parameterCount; ++i) {
        const float v = other.getParameter(i);
        // Written as two comparisons that must both be true, so a NaN fails the check as well.
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    float buffer[block];
    float* buffers[1] = {buffer};
    // 400 blocks are a little over a second, long enough for a bad value in a smoothed control or
    // the delay line to reach the output.
    for (int k = 0; k < 400; ++k) {
        for (int i = 0; i < block; ++i)
            buffer[i] = static_cast<float>(std::sin(0.05 * (k * block + i)));
        other.process(buffers, nullptr, block);
        for (float v : buffer)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace
