/*
 * Plays sine samples through a granular sampler and measures what comes out: pitch and level of
 * the sound, and how the play position moves with and without a loop. A test builds a buffer with
 * makeSine, hands it to setSample, sets the loop switches, starts a voice with triggerVoice and
 * then renders it one sample at a time. Speed, loop and pitch go into every renderVoice call as
 * well as into the trigger, so the helpers pass the same values to both where a test depends on
 * them. Sound is judged with a single-frequency power measurement, movement through the position,
 * direction, region and grain countdown the sampler reports.
 */
#include "Synth/LumivantSampler.h"

#include "Synth/AudioBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Both the buffers and the sampler run at this rate, so at speed 1 one output sample stands for
// one source frame.
constexpr int rate = 48000;
constexpr double pi = 3.14159265358979323846;

// Equal temperament with note 69 at 440 Hz; note 60 gives about 261.6 Hz.
double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A mono sine of amplitude 0.5, `seconds` long; by default at the pitch of
// the default root key (60).
std::unique_ptr<AudioBuffer> makeSine(double seconds, bool analysed, double hz = noteHz(60.0))
{
    // The caller has to hold on to the returned owner while the sampler plays, because setSample
    // receives only the raw pointer.
    auto buffer = std::make_unique<AudioBuffer>();
    const int frames = static_cast<int>(seconds * rate);
    EXPECT_EQ(buffer->allocate(1, frames, rate, 32), 0);
    for (int i = 0; i < frames; ++i)
        buffer->setSample(static_cast<std::uint32_t>(i), static_cast<float>(0.5 * std::sin(2.0 * pi * hz * i / rate)), 0);
    if (analysed) {
        buffer->analyse();
        EXPECT_TRUE(buffer->hasAnalysis());
    }
    return buffer;
}

// Power of the signal at `hz` (Goertzel).
double powerAt(const std::vector<float>& x, double hz)
{
    // A sine of amplitude A over N samples yields about (A * N / 2) squared, which the level check
    // in the pitch test converts back to A.
    const double k = 2.0 * std::cos(2.0 * pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The strongest frequency between lo and hi in steps of 0.25 %.
double peakHz(const std::vector<float>& x, double lo, double hi)
{
    // Stepping by a ratio keeps the resolution equal at every pitch; the start value of -1 lets
    // the first probe win even for silence.
    double best = lo, bestPower = -1.0;
    for (double f = lo; f <= hi; f *= 1.0025) {
        const double p = powerAt(x, f);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

std::vector<float> render(LumivantSampler& s, int n, float speed, float pitch, int voice = 0,
                          float loopStart = 0.0f, float loopLength = 1.0f)
{
    std::vector<float> out(static_cast<std::size_t>(n));
    for (auto& v : out)
        v = s.renderVoice(0.0f, speed, loopStart, loopLength, pitch, voice);
    return out;
}

TEST(LumivantSampler, SilentWithoutASample)
{
    LumivantSampler s;
    AudioBuffer empty; // counts as none: it holds no data
    // A null pointer and a buffer without data must behave alike in every check of the loop.
    for (AudioBuffer* sample : {static_cast<AudioBuffer*>(nullptr), &empty}) {
        s.setSample(sample, rate);
        EXPECT_FALSE(s.hasSample());
        s.triggerVoice(0.0f, 0.0f, 1.0f, 1.0f, 60.0f, 1.0f, 0);
        for (float v : render(s, 2000, 1.0f, 72.0f))
            ASSERT_EQ(v, 0.0f);
        // Set to values other than the expected ones, so the zeros below prove that getRegion
        // wrote all four outputs.
        float a = 1, b = 1, p = 1;
        bool in = true;
        s.getRegion(0.5f, 0.2f, 0.3f, true, &a, &b, &p, &in);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(p, 0.0f);
        EXPECT_FALSE(in);
        EXPECT_EQ(s.renderVoice(0.0f, 1.0f, 0.0f, 1.0f, 60.0f, 99), 0.0f); // bad voice
    }
}

// Pitch follows the note while the play position keeps its own speed.
// Without an analysis the grains start every 10 ms of source wherever the
// play position is, so the sine there is 400 Hz (120 frames) and the cases
// move the play position by whole periods per grain: consecutive grains then
// meet in phase and the output is a clean sine at 400 Hz x the pitch ratio.
// With the marker analysis the grains start on period boundaries by
// themselves, for any speed.
TEST(LumivantSampler, PitchAndSpeedAreIndependent)
{
    const struct
    {
        float note;
        float speed;
        float start;
        bool analysed;
    } cases[] = {
        {60.0f, 1.0f, 0.1f, false}, {72.0f, 1.0f, 0.1f, false}, {48.0f, 1.0f, 0.1f, false},
        {72.0f, 0.5f, 0.1f, false}, {60.0f, 0.25f, 0.1f, false}, {72.0f, 2.0f, 0.1f, false},
        {55.0f, 0.0f, 0.4f, false}, {72.0f, -1.0f, 0.9f, false}, {72.0f, 1.0f, 0.1f, true},
        {53.0f, 0.5f, 0.1f, true}, {67.0f, 1.0f, 0.1f, true}, {64.0f, -1.0f, 0.9f, true},
        {58.0f, 0.0f, 0.5f, true},
    };
    // The 120-frame period divides the travel per grain in every case without analysis. Note 60 at
    // speed 0.25 starts a grain every 480 samples and moves 120 frames; note 72 at speed 0.5
    // starts one every 240 and also moves 120.
    const double plainHz = 400.0;
    const auto sample = makeSine(2.0, false, plainHz);
    const auto analysed = makeSine(2.0, true);
    // Half a second, short enough that no case reaches an end of the two-second sample: speed 2
    // from frame 9600 gets to about 57600 of 96000.
    const int n = 24000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.note << " speed " << c.speed << " analysis " << c.analysed);
        LumivantSampler s;
        AudioBuffer* buffer = c.analysed ? analysed.get() : sample.get();
        s.setSample(buffer, rate);
        s.triggerVoice(c.start, 0.0f, 1.0f, c.speed, c.note, 1.0f, 0);
        const double startPos = s.getPosition(0);
        EXPECT_NEAR(startPos, c.start * buffer->getFrames(), 1.0);
        std::vector<float> out = render(s, n, c.speed, c.note);

        // Only the note enters here, not the speed: for the 400 Hz sine, note 72 should give 800
        // Hz at speeds 0.5, 1, 2 and -1 alike.
        const double expected = (c.analysed ? noteHz(60.0) : plainHz) * std::pow(2.0, (c.note - 60.0) / 12.0);
        // Leaves out the onset, a little over two of the longest grain periods here (960 samples
        // at note 48).
        std::vector<float> tail(out.begin() + 2000, out.end());
        // The search spans less than an octave each way, and its 0.25 % grid is finer than the 1 %
        // allowed.
        EXPECT_NEAR(peakHz(tail, expected / 1.6, expected * 1.6) / expected, 1.0, 0.01);
        const double level = std::sqrt(powerAt(tail, expected)) * 2.0 / tail.size();
        EXPECT_GT(level, 0.25); // most of the 0.5 sine survives the grains

        // Each grain books the travel of its whole period when it starts.
        const double travelled = s.getPosition(0) - startPos;
        // The position runs ahead of the output until the countdown ends. At note 60 and speed 1,
        // one rendered sample leaves a countdown of 479 and a position already 480 frames on: 1 +
        // 479.
        EXPECT_NEAR(travelled, c.speed * (n + s.getGrainCountdown(0)), 2.0 + std::fabs(c.speed));
    }
}

TEST(LumivantSampler, GrainPeriodFollowsTransposition)
{
    const auto sample = makeSine(1.0, false);
    // At the root key 60 a grain starts every 10 ms, 480 samples at 48000, and each octave up
    // halves that: 240 at note 72, 120 at note 84, and 960 an octave down.
    const struct
    {
        float note;
        int countdown; // after the first rendered sample: period - 1
    } cases[] = {{60.0f, 479}, {72.0f, 239}, {48.0f, 959}, {84.0f, 119}};
    for (const auto& c : cases) {
        LumivantSampler s;
        s.setSample(sample.get(), rate);
        s.triggerVoice(0.0f, 0.0f, 1.0f, 1.0f, c.note, 1.0f, 3);
        s.renderVoice(0.0f, 1.0f, 0.0f, 1.0f, c.note, 3);
        EXPECT_NEAR(s.getGrainCountdown(3), c.countdown, 1) << c.note;
    }
}

TEST(LumivantSampler, WithoutLoopAVoiceRestsAtTheSampleEnd)
{
    const auto sample = makeSine(0.25, false);
    const int frames = sample->getFrames();
    const struct
    {
        float start, speed;
        int restsAt;
    } cases[] = {{0.9f, 1.0f, frames - 1}, {0.1f, -1.0f, 0}, {0.5f, 3.0f, frames - 1}};
    for (const auto& c : cases) {
        LumivantSampler s;
        s.setSample(sample.get(), rate);
        // The loop bounds are passed, but setLoopOn() is not called, so they must not hold the
        // voice.
        s.triggerVoice(c.start, 0.2f, 0.2f, c.speed, 60.0f, 1.0f, 0);
        std::vector<float> out = render(s, frames, c.speed, 60.0f);
        EXPECT_EQ(static_cast<int>(s.getPosition(0)), c.restsAt) << c.start;
        // Overlapping grains may not add up to more than the 0.5 peak of the source, apart from a
        // small margin.
        for (float v : out)
            ASSERT_LE(std::fabs(v), 0.51f);
    }
}

struct LoopRun
{
    // The start values lie outside any position, so the first recorded one replaces both;
    // lastDirection 0 means that there is nothing to compare with yet.
    int lo = 1 << 30, hi = -1, directionChanges = 0, lastDirection = 0;
};

LoopRun runLoop(LumivantSampler& s, int n, float speed, float loopStart, float loopLength, int from)
{
    LoopRun r;
    for (int i = 0; i < n; ++i) {
        s.renderVoice(0.0f, speed, loopStart, loopLength, 60.0f, 0);
        const int d = s.getDirection(0);
        // Samples before `from` are rendered but not recorded. The direction is still followed
        // below, so a turn at `from` itself is compared with its real predecessor.
        if (i >= from) {
            const int p = static_cast<int>(s.getPosition(0));
            r.lo = std::min(r.lo, p);
            r.hi = std::max(r.hi, p);
            if (r.lastDirection != 0 && d != r.lastDirection)
                ++r.directionChanges;
        }
        r.lastDirection = d;
    }
    return r;
}

TEST(LumivantSampler, LoopModesKeepThePositionInTheLoop)
{
    const auto sample = makeSine(0.5, false);
    const int frames = sample->getFrames();
    // With 24000 frames the loop runs from 6000 to 12000.
    const int a = frames / 4, n = frames / 4;
    const struct
    {
        int mode;
        bool turns;
    } cases[] = {{LumivantSampler::loopPingPong, true}, {LumivantSampler::loopPlayDirection, false}};
    for (const auto& c : cases) {
        LumivantSampler s;
        s.setSample(sample.get(), rate);
        s.setLoopOn();
        s.setLoopMode(c.mode);
        s.triggerVoice(0.3f, 0.25f, 0.25f, 1.0f, 60.0f, 1.0f, 0);
        EXPECT_TRUE(s.isInLoop());
        // 96000 samples at speed 1 pass a loop of 6000 frames sixteen times, ample for the four
        // turns expected of ping-pong.
        const LoopRun r = runLoop(s, 4 * frames, 1.0f, 0.25f, 0.25f, 0);
        EXPECT_GE(r.lo, a - 1) << c.mode;
        EXPECT_LE(r.hi, a + n + 1) << c.mode;
        // Staying within the bounds is not enough: a voice stuck at one spot would do that too, so
        // it must also sweep most of the loop.
        EXPECT_GT(r.hi - r.lo, n * 3 / 4) << c.mode;
        if (c.turns)
            EXPECT_GE(r.directionChanges, 4);
        else
            EXPECT_EQ(r.directionChanges, 0);
        EXPECT_EQ(s.getRegionStart(0), a);
        EXPECT_EQ(s.getRegionEnd(0), a + n);
    }
}

TEST(LumivantSampler, LoopPastTheEndIsCutAtTheLastFrame)
{
    const auto sample = makeSine(0.25, false);
    const int frames = sample->getFrames();
    LumivantSampler s;
    s.setSample(sample.get(), rate);
    s.setLoopOn();
    s.setLoopMode(LumivantSampler::loopPlayDirection);
    // 0.8 + 0.5 reaches past the sample, so the loop shrinks to frames 9600 to 11999.
    s.triggerVoice(0.85f, 0.8f, 0.5f, 1.0f, 60.0f, 1.0f, 0);
    const LoopRun r = runLoop(s, 2 * frames, 1.0f, 0.8f, 0.5f, 0);
    EXPECT_EQ(s.getRegionEnd(0), frames - 1);
    EXPECT_LE(r.hi, frames - 1);
    EXPECT_GE(r.lo, static_cast<int>(0.8f * frames) - 1);
}

TEST(LumivantSampler, TempoScalesTheLoop)
{
    const auto sample = makeSine(0.5, false);
    const int frames = sample->getFrames();
    const struct
    {
        double bpm;
        float scale;
    } cases[] = {{120.0, 1.0f}, {60.0, 0.5f}, {180.0, 1.5f}};
    for (const auto& c : cases) {
        LumivantSampler s;
        s.setSample(sample.get(), rate);
        // The tempo goes in as samples per beat: 24000 at 120 bpm gives scale 1, and 48000 at 60
        // bpm gives 0.5.
        s.setTempo(static_cast<float>(rate * 60.0 / c.bpm));
        EXPECT_FLOAT_EQ(s.getLoopScale(), c.scale);
        s.setLoopOn();
        s.triggerVoice(0.1f, 0.1f, 0.4f, 1.0f, 60.0f, 1.0f, 0);
        render(s, 2, 1.0f, 60.0f, 0, 0.1f, 0.4f);
        const int a = static_cast<int>(0.1f * frames);
        // At 60 bpm the loop is 0.5 * 0.4 * 24000 = 4800 frames long, half of what was asked for.
        EXPECT_NEAR(s.getRegionEnd(0) - a, c.scale * 0.4f * frames, 2.0) << c.bpm;
    }
    LumivantSampler none;
    none.setTempo(24000.0f);
    EXPECT_EQ(none.getLoopScale(), 1.0f);
    LumivantSampler s;
    s.setSample(sample.get(), rate);
    // Zero samples per beat gives no usable ratio, so the scale stays 1.
    s.setTempo(0.0f);
    EXPECT_EQ(s.getLoopScale(), 1.0f);
}

TEST(LumivantSampler, ReleaseOpensOrKeepsTheLoop)
{
    const auto sample = makeSine(0.25, false);
    const int frames = sample->getFrames();
    for (bool loopInRelease : {false, true}) {
        LumivantSampler s;
        s.setSample(sample.get(), rate);
        s.setLoopOn();
        s.setLoopInRelease(loopInRelease);
        s.triggerVoice(0.2f, 0.2f, 0.2f, 1.0f, 60.0f, 1.0f, 0);
        runLoop(s, frames / 2, 1.0f, 0.2f, 0.2f, 0);
        // The same call with 0 as the level releases the voice instead of starting it.
        s.triggerVoice(0.2f, 0.2f, 0.2f, 1.0f, 60.0f, 0.0f, 0);
        // Recording begins a whole sample length after the release, by which time a voice that
        // left the loop has reached the end.
        const LoopRun r = runLoop(s, 2 * frames, 1.0f, 0.2f, 0.2f, frames);
        if (loopInRelease) {
            EXPECT_LE(r.hi, static_cast<int>(0.4f * frames) + 1);
        } else {
            EXPECT_EQ(r.lo, frames - 1); // played on to the end and rests there
            EXPECT_EQ(s.getDirection(0), 0);
        }
    }
}

TEST(LumivantSampler, RegionForTheDisplay)
{
    const auto sample = makeSine(0.5, false);
    LumivantSampler s;
    s.setSample(sample.get(), rate);
    float a = 0, b = 0, p = 0;
    bool in = false;
    // Before any trigger the position shown is the start value passed in, and with the loop off
    // the region begins there too.
    s.getRegion(0.3f, 0.5f, 0.25f, true, &a, &b, &p, &in);
    EXPECT_FALSE(in);
    EXPECT_FLOAT_EQ(p, 0.3f);
    EXPECT_NEAR(a, 0.3f, 1e-4);
    s.setLoopOn();
    s.getRegion(0.3f, 0.5f, 0.25f, true, &a, &b, &p, &in);
    EXPECT_TRUE(in);
    EXPECT_NEAR(a, 0.5f, 1e-4);
    EXPECT_NEAR(b, 0.75f, 1e-4);
    // Once a voice has been triggered, the display follows the position of the latest one, 0.6
    // here, instead of the 0.3 passed in.
    s.triggerVoice(0.6f, 0.5f, 0.25f, 1.0f, 60.0f, 1.0f, 5);
    s.getRegion(0.3f, 0.5f, 0.25f, true, &a, &b, &p, &in);
    EXPECT_EQ(s.getLastVoice(), 5);
    EXPECT_NEAR(p, 0.6f, 1e-4);
}

} // namespace
