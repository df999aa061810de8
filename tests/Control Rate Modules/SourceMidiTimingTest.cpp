// Where in a block the sources' MIDI takes effect: events at the first and the
// last frame, at the 64-sample segment boundaries and several at one frame,
// with learnt controllers and notes. Each source reads its events before it
// computes the sample they fall on; the LFO and the step sequencer compute
// value k after the events up to sample 64k + 63; the follower and the
// detector work (and count towards their next value) only while on.
#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "RecordingKolmProduct.h"

namespace {

using testsupport::RecordingKolmProduct;

constexpr float rate44k = 44100.0f;
constexpr int block = 128;
constexpr int onController = 20;
constexpr std::uint8_t controlChange = 0xB0;
constexpr std::uint8_t noteOn = 0x90;

struct Event
{
    int frame;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

// A source wired to a recording container, on 44.1 kHz and 128-frame blocks
// (three values), with controller 20 learnt for its "on" parameter.
template <class Source>
struct Bench
{
    Bench()
    {
        source.container = &container;
        source.setSampleRate(rate44k);
        EXPECT_TRUE(source.setBlockSize(block));
        source.setLearn(0, true);
        source.receive(3, 0, onController, 0);
        EXPECT_EQ(source.getControllerForParameter(0), onController);
    }

    // One block with these events (in frame order) and this signal.
    void run(const std::vector<Event>& events, float* signal = nullptr)
    {
        container.events.clear();
        container.readIndex = 0;
        container.askedFrames.clear();
        for (const Event& e : events)
            container.addMidi(e.frame, e.status, e.data1, e.data2);
        float* signals[2] = {signal, signal};
        source.process(signals, block);
    }

    float value(int k) { return source.valueAt(k * 64); }

    RecordingKolmProduct container;
    Source source;
};

Event on(int frame)
{
    return {frame, controlChange, onController, 127};
}

Event off(int frame)
{
    return {frame, controlChange, onController, 0};
}

Event note(int frame)
{
    return {frame, noteOn, 60, 100};
}

// ---- LFO: the rising saw, so every step of the phase shows in the value ----

constexpr float lfoSpeed = 0.5f;

// The LFO's value after `steps` steps from the start of its cycle (phase -1):
// phase += |rate x 64 / rate of the engine| per step, wrapping above 1, and
// the saw-up table read at trunc((phase / 2 + 1/2) x 63).
float lfoSawAfter(int steps)
{
    const float rate = lfoSpeed * lfoSpeed * 11.9f + 0.1f;
    const float inc = std::fabs(rate * (64.0f / rate44k));
    float phase = -1.0f;
    for (int s = 0; s < steps; ++s) {
        phase += inc;
        if (phase > 1.0f)
            phase -= 2.0f;
    }
    const int i = static_cast<int>((phase * 0.5f + 0.5f) * 63.0f);
    return static_cast<float>(i) * 0.031746034f - 1.0f;
}

void prepareLfo(LFOModule& lfo, bool onNow)
{
    lfo.setParameter(LFOModule::onParameter, onNow ? 1.0f : 0.0f);
    lfo.setParameter(LFOModule::speedParameter, lfoSpeed);
    lfo.setParameter(LFOModule::waveformParameter, 0.4f); // saw up
    lfo.setParameter(LFOModule::restartOnNoteParameter, 1.0f);
    ASSERT_EQ(lfo.getWaveform(), LFOModule::sawUpWave);
}

struct TimingCase
{
    const char* what;
    std::vector<Event> events;
    // Steps since the last (re)start behind values 0 and 1 of the block; 0 = off.
    int steps0;
    int steps1;
};

TEST(SourceMidiTiming, LfoSwitchedOnByALearntControllerAtItsSample)
{
    const TimingCase cases[] = {
        {"on at frame 0", {on(0)}, 1, 2},
        {"on at frame 63, the last of value 0", {on(63)}, 1, 2},
        {"on at frame 64, the first of value 1", {on(64)}, 0, 1},
        {"on at the block's last frame", {on(127)}, 0, 1},
        {"off and on again at one frame", {on(10), off(64), on(64)}, 1, 2},
        {"on, then off at the last frame", {on(0), off(127)}, 1, 0},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench<LFOModule> bench;
        prepareLfo(bench.source, false);
        bench.run(c.events);
        EXPECT_EQ(bench.value(0), c.steps0 ? lfoSawAfter(c.steps0) : 0.0f);
        EXPECT_EQ(bench.value(1), c.steps1 ? lfoSawAfter(c.steps1) : 0.0f);
    }
}

TEST(SourceMidiTiming, LfoRestartsOnANoteBeforeTheValueItFallsIn)
{
    // Two blocks run before: four steps into the cycle.
    const TimingCase cases[] = {
        {"no note", {}, 5, 6},
        {"note at frame 0", {note(0)}, 1, 2},
        {"note at frame 63", {note(63)}, 1, 2},
        {"note at frame 64", {note(64)}, 5, 1},
        {"note at the last frame", {note(127)}, 5, 1},
        {"two notes at frame 64", {note(64), note(64)}, 5, 1},
        {"a note in each value", {note(0), note(100)}, 1, 1},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench<LFOModule> bench;
        prepareLfo(bench.source, true);
        bench.run({});
        bench.run({});
        ASSERT_EQ(bench.value(1), lfoSawAfter(4));
        bench.run(c.events);
        EXPECT_EQ(bench.value(0), lfoSawAfter(c.steps0));
        EXPECT_EQ(bench.value(1), lfoSawAfter(c.steps1));
    }
}

TEST(SourceMidiTiming, LfoRestartsOnTheHostBeatAtItsSample)
{
    struct BeatCase
    {
        int toNextBeat;
        int steps0;
        int steps1;
    };
    // One beat per cycle ("1/4") restarts at every beat.
    const BeatCase cases[] = {{0, 1, 2}, {63, 1, 2}, {64, 3, 1}, {127, 3, 1}, {128, 3, 4}, {-1, 3, 4}};
    for (const BeatCase& c : cases) {
        SCOPED_TRACE(c.toNextBeat);
        Bench<LFOModule> bench;
        prepareLfo(bench.source, true);
        bench.source.setParameter(LFOModule::restartOnNoteParameter, 0.0f);
        bench.source.setParameter(LFOModule::tempoLockParameter, 1.0f);
        bench.source.setParameter(LFOModule::speedParameter, 0.35f);
        ASSERT_EQ(bench.source.getSyncIndex(), 4);
        bench.container.hostSynced = true;
        bench.container.toNextBeat = -1;
        bench.run({});
        bench.container.toNextBeat = c.toNextBeat;
        bench.run({note(64)}); // a note does not restart here: restart on note is off
        // The locked rate of "1/4" at 120 BPM: 2 beats per second x 2.
        ASSERT_NEAR(bench.source.getRate(), 4.0f, 1e-5f);
        const float inc = std::fabs(bench.source.getRate() * (64.0f / rate44k));
        auto after = [&](int steps) {
            float phase = -1.0f;
            for (int s = 0; s < steps; ++s)
                phase += inc;
            return static_cast<float>(static_cast<int>((phase * 0.5f + 0.5f) * 63.0f)) * 0.031746034f - 1.0f;
        };
        EXPECT_EQ(bench.value(0), after(c.steps0));
        EXPECT_EQ(bench.value(1), after(c.steps1));
    }
}

// ---- step sequencer: 16 steps, restart on note, at its fastest free rate ----

// The step that sounds after `steps` values from the start of the pass.
float sequencerStepAfter(int steps, float rate = 12.0f)
{
    const float inc = std::fabs(rate * (64.0f / rate44k));
    float phase = -1.0f;
    for (int s = 0; s < steps; ++s) {
        phase += inc;
        if (phase > 1.0f)
            phase -= 2.0f;
    }
    int i = static_cast<int>(phase * 8.0f + 8.0f);
    if (i < 0)
        i = 0;
    // The construction's ramp: step j holds 2 (j / 32) - 1.
    const float v = static_cast<float>(i) * 0.03125f;
    return v + v - 1.0f;
}

TEST(SourceMidiTiming, StepSequencerRestartsAndSwitchesAtTheEventsSample)
{
    // 30 blocks run before: 60 values into the pass, at step 8.
    const TimingCase cases[] = {
        {"no event", {}, 61, 62},
        {"note at frame 0", {note(0)}, 1, 2},
        {"note at frame 64", {note(64)}, 61, 1},
        {"note at the last frame", {note(127)}, 61, 1},
        {"off at frame 63", {off(63)}, 0, 0},
        {"off at 64 and on with a note at the last frame", {off(64), on(127), note(127)}, 61, 1},
        {"off, on and a note at frame 64", {off(64), on(64), note(64)}, 61, 1},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench<StepSequencerModule> bench;
        StepSequencerModule& s = bench.source;
        s.setParameter(StepSequencerModule::onParameter, 1.0f);
        s.setParameter(StepSequencerModule::speedParameter, 1.0f);
        s.setParameter(StepSequencerModule::restartOnNoteParameter, 1.0f);
        ASSERT_EQ(s.getStepCount(), 16);
        ASSERT_EQ(s.getRate(), 12.0f);
        for (int b = 0; b < 30; ++b)
            bench.run({});
        ASSERT_EQ(bench.value(1), sequencerStepAfter(60));
        ASSERT_NE(sequencerStepAfter(60), sequencerStepAfter(1));
        bench.run(c.events);
        EXPECT_EQ(bench.value(0), c.steps0 ? sequencerStepAfter(c.steps0) : 0.0f);
        EXPECT_EQ(bench.value(1), c.steps1 ? sequencerStepAfter(c.steps1) : 0.0f);
    }
}

// ---- envelope follower and detector: they run (and count) only while on ----

class Follower : public EnvelopeFollowerModule
{
public:
    float coefficient() const { return coef; }
};

// The follower of the constant input 0.5 at sensitivity x1, sample by sample
// as specified: while on, envelope += 1e-12 + (|x| - envelope) x coef, a
// value min(envelope x gain, 1) when the counter is 0, then the counter
// counts on modulo 64. `on` holds whether it is on at each sample.
struct FollowerModel
{
    float coef;
    float envelope = 0.0f;
    int counter = 0;
    std::vector<float> values = std::vector<float>(3, 0.0f);

    void runBlock(const std::vector<bool>& on)
    {
        int k = 0;
        for (int i = 0; i < block; ++i) {
            if (!on[static_cast<std::size_t>(i)])
                continue;
            envelope = 1e-12f + envelope + (0.5f - envelope) * coef;
            if (counter == 0 && k < 3) {
                const float v = envelope * 1.0f;
                values[static_cast<std::size_t>(k++)] = v < 1.0f ? v : 1.0f;
            }
            counter = (counter + 1) % 64;
        }
    }
};

std::vector<bool> onFrom(int first, int last = block)
{
    std::vector<bool> on(block, false);
    for (int i = first; i < last; ++i)
        on[static_cast<std::size_t>(i)] = true;
    return on;
}

TEST(SourceMidiTiming, FollowerWorksAndCountsOnlyWhileOn)
{
    struct Step
    {
        std::vector<Event> events;
        std::vector<bool> on;
    };
    struct FollowerCase
    {
        const char* what;
        std::vector<Step> blocks;
    };
    const FollowerCase cases[] = {
        {"on at frame 0", {{{on(0)}, onFrom(0)}, {{}, onFrom(0)}}},
        {"on at frame 64", {{{on(64)}, onFrom(64)}, {{}, onFrom(0)}}},
        {"on at the last frame", {{{on(127)}, onFrom(127)}, {{}, onFrom(0)}}},
        {"on at 100, off at 10, on at 0: the count goes on",
         {{{on(100)}, onFrom(100)}, {{off(10)}, onFrom(0, 10)}, {{on(0)}, onFrom(0)}}},
        {"on and off at one frame, on again at 65",
         {{{on(30), off(30)}, onFrom(0, 0)}, {{on(65)}, onFrom(65)}}},
        {"on at 63, off at 64", {{{on(63), off(64)}, onFrom(63, 64)}, {{on(1)}, onFrom(1)}}},
    };
    for (const FollowerCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench<Follower> bench;
        bench.source.setParameter(1, 0.5f);
        bench.source.setParameter(2, 0.0f);
        FollowerModel model{bench.source.coefficient()};
        std::vector<float> input(block, 0.5f);
        for (const Step& s : c.blocks) {
            bench.run(s.events, input.data());
            model.runBlock(s.on);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(bench.source.valueAt(k * 64), model.values[static_cast<std::size_t>(k)]) << k;
        }
    }
}

TEST(SourceMidiTiming, DetectorTakesItsFirstValueAtTheSampleItIsSwitchedOn)
{
    for (int frame : {0, 63, 64, 127}) {
        SCOPED_TRACE(frame);
        Bench<VoxDetectorModule> bench;
        // A constant 0.25 through the one-pole: the first sample gives
        // low-pass 1e-12 + 0.25 c and the full peak 0.25, so the value is
        // 1 - (1e-12 + 0.25 c) / 0.25.
        std::vector<float> input(block, 0.25f);
        bench.run({on(frame)}, input.data());
        const int k = 0;
        EXPECT_NE(bench.value(k), 0.0f);
        EXPECT_GT(bench.value(k), 0.0f);
        EXPECT_LT(bench.value(k), 1.0f);
        // A later switch-on shows no second value in this block.
        if (frame + 64 >= block)
            EXPECT_EQ(bench.value(1), 0.0f);
        else
            EXPECT_NE(bench.value(1), 0.0f);
    }
}

// ---- the queue is asked only where events are ----

template <class Source>
void expectAskedOnlyAtEventFrames()
{
    Bench<Source> bench;
    std::vector<float> input(block, 0.1f);
    bench.run({}, input.data());
    EXPECT_EQ(bench.container.askedFrames, std::vector<int>({0}));
    bench.run({on(0), note(63), note(63), off(64), on(127)}, input.data());
    EXPECT_EQ(bench.container.askedFrames, std::vector<int>({0, 0, 63, 63, 63, 64, 64, 127, 127}));
}

TEST(SourceMidiTiming, EverySourceAsksTheQueueOnlyAtFrameZeroAndWhereEventsAre)
{
    expectAskedOnlyAtEventFrames<LFOModule>();
    expectAskedOnlyAtEventFrames<StepSequencerModule>();
    expectAskedOnlyAtEventFrames<EnvelopeFollowerModule>();
    expectAskedOnlyAtEventFrames<VoxDetectorModule>();
}

} // namespace
