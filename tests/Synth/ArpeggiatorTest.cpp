/*
 * Drives a KeyboardUnit sample by sample and checks which notes its arpeggiator starts and ends,
 * at which sample and with what velocity. Keys go in through noteOn, time passes through ticks or
 * process, and the recorded ons and offs are compared with sequences worked out by hand or by a
 * small model. The records pile up over a test, so a test clears them before the stretch it wants
 * to judge. The last group of tests runs process with a container that supplies host beats, which
 * can cut a step short or restart the pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/Random_GP.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "KeyboardTestUnit.h"
#include "RecordingKolmProduct.h"

namespace {

class Arpeggiator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Synthesizer::initPitchTable();
        ASSERT_TRUE(unit.setup(128, 44100.0f, 8));
        // Switched on before keys are held, because with the arpeggiator off a noteOn sounds at
        // once.
        unit.setArpOn(true);
    }

    void hold(const std::vector<int>& keys)
    {
        for (int k : keys)
            unit.noteOn(k, 100);
    }

    // Short steps (10 samples) so that a sequence takes few ticks.
    std::vector<int> play(int mode, int steps)
    {
        // The mode goes first because changing it ends a sounding note and puts the position back
        // to 0. A step starts on the first tick of a fresh unit, so 5 steps of 10 samples start at
        // ticks 0, 10, 20, 30 and 40, within the 50 ticks run.
        unit.setArpMode(mode);
        unit.setArpStepLength(10.0f);
        unit.ons.clear();
        unit.ticks(steps * 10);
        return unit.playedKeys();
    }

    KeyboardUnit unit;
};

TEST_F(Arpeggiator, HeldKeysOnlyFillTheKeyLayer)
{
    hold({60, 64});
    EXPECT_TRUE(unit.ons.empty());
    EXPECT_EQ(unit.velocityOfKey(64), 100);
}

struct OrderCase
{
    const char* name;
    int mode;
    std::vector<int> keys;
    // A key number the search starts from, not an index into keys.
    int startPosition;
    std::vector<int> expected;
};

TEST_F(Arpeggiator, OrderOfEachDirection)
{
    // The next key is searched from the position. Up from 64 finds 67, then nothing higher, and
    // wraps to 60; Down from 0 finds nothing lower and wraps to 67. Basso puts the lowest key
    // before each key of an upward run, giving the pairs 48 48, 48 52, 48 55 and then the first
    // pair again.
    const OrderCase cases[] = {
        {"Up wraps", 0, {60, 64, 67}, 64, {67, 60, 64, 67, 60}},
        {"Up from rest", 0, {60, 64, 67}, 0, {60, 64, 67, 60}},
        {"Down wraps", 1, {60, 64, 67}, 0, {67, 64, 60, 67, 64}},
        {"Up/Down does not repeat the ends", 2, {60, 64, 67}, 0, {60, 64, 67, 64, 60, 64, 67, 64}},
        {"Up/Down with one key", 2, {60}, 0, {60, 60, 60}},
        {"Up/Down with two keys", 2, {50, 70}, 0, {50, 70, 50, 70}},
        {"Basso", 4, {48, 52, 55}, 0, {48, 48, 48, 52, 48, 55, 48, 48, 48, 52}},
        {"Up with key 127 and 0 wraps through both", 0, {0, 127}, 100, {127, 0, 127}},
    };
    for (const OrderCase& c : cases) {
        // A new unit per case keeps the position and step counter of one case out of the next.
        KeyboardUnit fresh;
        ASSERT_TRUE(fresh.setup(128, 44100.0f, 8));
        fresh.setArpOn(true);
        for (int k : c.keys)
            fresh.noteOn(k, 100);
        fresh.setArpMode(c.mode);
        // Set after the mode, whose change would put the position back to 0.
        fresh.setArpPosition(c.startPosition);
        fresh.setArpStepLength(10.0f);
        fresh.ticks(static_cast<int>(c.expected.size()) * 10);
        EXPECT_EQ(fresh.playedKeys(), c.expected) << c.name;
    }
}

TEST_F(Arpeggiator, RandomFollowsTheGeneratorsSequence)
{
    // Ascending order is required by the binary search in the model below.
    const std::vector<int> held = {40, 52, 60, 64, 67};
    hold(held);
    const std::vector<int> played = play(3, 40);
    ASSERT_EQ(played.size(), 40u);

    // The model: r = rand() mod keys held; the (r+1)-th held key above the
    // position is played and becomes the position.
    Random_GP random;
    int position = 0;
    std::vector<int> expected;
    for (int step = 0; step < 40; ++step) {
        // One draw per step: the model keeps in line with the unit only if both generators start
        // alike and draw equally often.
        const int r = random.next() % static_cast<int>(held.size());
        auto first = std::upper_bound(held.begin(), held.end(), position);
        // At the top key upper_bound returns the end, and the remainder turns index 5 into 0. From
        // position 60 the first key above is 64 at index 3; r = 4 then gives 7 mod 5 = 2, so 60
        // sounds again.
        std::size_t index = static_cast<std::size_t>(first - held.begin()) % held.size();
        index = (index + static_cast<std::size_t>(r)) % held.size();
        position = held[index];
        expected.push_back(position);
    }
    EXPECT_EQ(played, expected);
}

TEST_F(Arpeggiator, RandomWithTwoKeysRunsUpward)
{
    // In terms of the model above, r = 0 steps to the other key and r = 1 would repeat the same
    // one, so this run has no repeats.
    hold({50, 70});
    EXPECT_EQ(play(3, 5), (std::vector<int>{50, 70, 50, 70, 50}));
}

TEST_F(Arpeggiator, NoKeysGiveSilentSteps)
{
    EXPECT_TRUE(play(0, 5).empty());
    EXPECT_TRUE(play(2, 5).empty());
    EXPECT_TRUE(play(3, 5).empty());
    EXPECT_TRUE(play(4, 5).empty());
}

// ---- timing ----

TEST_F(Arpeggiator, StepLengthsFollowTheTempo)
{
    // Quarter notes per step for rate index 0 to 10. At 120 BPM a quarter note is 22050 samples,
    // so index 6 gives 11025 in exact math.
    const double beats[11] = {2.0, 1.5, 4.0 / 3.0, 1.0, 0.75, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
    for (double bpm : {120.0, 90.0, 174.0}) {
        unit.setTempo(bpm);
        for (int rate = 0; rate <= 10; ++rate) {
            unit.setParameter(4, static_cast<float>(rate) * 0.1f);
            ASSERT_EQ(unit.arpRateIndex(), rate);
            const double samples = 44100.0 * 60.0 / bpm * beats[rate];
            // Single-precision factors may land one sample off the exact math.
            EXPECT_NEAR(unit.stepLength(), std::floor(samples), 1.0) << bpm << " BPM, rate " << rate;
        }
    }
    // The single-precision results themselves.
    unit.setTempo(120.0);
    unit.setParameter(4, 0.6f); // "1/8"
    EXPECT_EQ(unit.stepLength(), 11024);
    unit.setParameter(4, 0.3f); // "1/4"
    EXPECT_EQ(unit.stepLength(), 22049);
}

struct LengthCase
{
    float articulation;
    // Samples from the start of a note to its end.
    int release;
};

TEST_F(Arpeggiator, NotesStartEveryStepAndEndAtTheirLength)
{
    // "1/8" at 120 BPM: steps of 11024 samples.
    const LengthCase cases[] = {
        {0.0f, 10142}, // Normal
        {0.2f, 11024}, // Legato: released in the sample the next step starts
        {0.4f, 5512},  // Short (50%)
        {1.0f, 220},   // Click (2%)
    };
    for (const LengthCase& c : cases) {
        KeyboardUnit u;
        ASSERT_TRUE(u.setup(128, 44100.0f, 8));
        u.setArpOn(true);
        u.noteOn(60, 100);
        u.noteOn(64, 100);
        u.setParameter(6, c.articulation);
        u.setParameter(4, 0.6f);
        // The fourth step starts at sample 33072, which is tick number 33073; the extra tick is
        // what reaches it. The legato release of the third note falls on that same tick.
        u.ticks(3 * 11024 + 1);
        ASSERT_EQ(u.ons.size(), 4u) << c.articulation;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(u.ons[static_cast<std::size_t>(i)].at, i * 11024) << c.articulation;
        EXPECT_EQ(u.playedKeys(), (std::vector<int>{60, 64, 60, 64}));
        ASSERT_GE(u.offs.size(), 3u) << c.articulation;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(u.offs[static_cast<std::size_t>(i)].at, i * 11024 + c.release) << c.articulation;
            EXPECT_EQ(u.offs[static_cast<std::size_t>(i)].key, u.ons[static_cast<std::size_t>(i)].key);
        }
    }
}

TEST_F(Arpeggiator, VelocitiesComeFromTheVelocitySequencer)
{
    StepSequencerModule velocities;
    velocities.setParameter(StepSequencerModule::stepCountParameter, 1.0f / 30.0f); // 3 steps
    velocities.setParameter(StepSequencerModule::firstStepParameter + 0, 1.0f);
    velocities.setParameter(StepSequencerModule::firstStepParameter + 1, 0.0f); // a silent step
    // Half of 127 is 63.5, which arrives as velocity 64.
    velocities.setParameter(StepSequencerModule::firstStepParameter + 2, 0.5f);
    ASSERT_EQ(velocities.getStepCount(), 3);
    unit.velocitySequencer = &velocities;
    hold({60, 64, 67});
    // The key order moves on through a silent step: 64 is passed over, not kept for the next step.
    play(0, 6);
    // Every second step (key 64) falls on the silent sequencer step.
    std::vector<int> keys;
    std::vector<int> levels;
    for (const auto& n : unit.ons) {
        keys.push_back(n.key);
        levels.push_back(n.velocity);
    }
    EXPECT_EQ(keys, (std::vector<int>{60, 67, 60, 67}));
    EXPECT_EQ(levels, (std::vector<int>{127, 64, 127, 64}));
    EXPECT_EQ(velocities.getVelocityPosition(), 0); // six steps of three

    unit.takeVelocitiesFromKeys();
    unit.ons.clear();
    unit.ticks(10);
    ASSERT_EQ(unit.ons.size(), 1u);
    EXPECT_EQ(unit.ons[0].velocity, 100);
}

TEST_F(Arpeggiator, SwitchingOffReleasesTheSoundingStep)
{
    hold({60});
    unit.setArpStepLength(100.0f);
    unit.ticks(5);
    ASSERT_EQ(unit.ons.size(), 1u);
    unit.setArpOn(false); // every key up, the arpeggio's voice with them
    ASSERT_EQ(unit.offs.size(), 1u);
    EXPECT_EQ(unit.offs[0].key, 60);
    // The voice is already released, so a further tick must not add a second note-off.
    unit.ticks(1);
    EXPECT_EQ(unit.offs.size(), 1u);
    EXPECT_EQ(unit.arpCounterNow(), 0);
    unit.noteOn(62, 90); // played directly again
    ASSERT_EQ(unit.ons.size(), 2u);
    EXPECT_EQ(unit.ons[1].key, 62);
}

TEST_F(Arpeggiator, TransportStopsTheNoteAndStartRestarts)
{
    hold({60, 64});
    unit.setArpStepLength(100.0f);
    unit.ticks(5);
    unit.transport(0);
    ASSERT_EQ(unit.offs.size(), 1u);
    EXPECT_EQ(unit.offs[0].key, 60);
    unit.transport(1);
    // At -1 the next tick is the first of a new step. Had the order gone on instead, that step
    // would play 64.
    EXPECT_EQ(unit.arpCounterNow(), -1);
    unit.ons.clear();
    unit.ticks(1); // a step at once, from the bottom again
    EXPECT_EQ(unit.playedKeys(), (std::vector<int>{60}));
}

TEST_F(Arpeggiator, ChangingTheModeEndsTheNoteAndStartsFromTheBottom)
{
    hold({60, 64, 67});
    unit.setArpStepLength(10.0f);
    unit.ticks(15); // 60, then 64 (sounding)
    ASSERT_EQ(unit.playedKeys(), (std::vector<int>{60, 64}));
    // The release of 60 is already recorded; clearing it leaves just the one the mode change
    // causes.
    unit.offs.clear();
    unit.setArpMode(1);
    ASSERT_EQ(unit.offs.size(), 1u);
    EXPECT_EQ(unit.offs[0].key, 64);
    EXPECT_EQ(unit.arpPositionNow(), 0);
}

// ---- host beats ----

class HostSynced : public Arpeggiator
{
protected:
    void SetUp() override
    {
        Arpeggiator::SetUp();
        container.hostSynced = true;
        unit.container = &container;
    }
    testsupport::RecordingKolmProduct container;
};

TEST_F(HostSynced, AStepJustBeforeABeatIsCutShort)
{
    hold({60, 64});
    unit.setArpStepLength(1000.0f);
    // So far off that no beat falls within the first block.
    container.toNextBeat = 1000000;
    unit.process(nullptr, nullptr, 20); // a step began at 0 and is 19 samples in
    ASSERT_EQ(unit.ons.size(), 1u);
    // Puts the beat on the first sample of the next block. The beat number is not 0, so the order
    // goes on with 64 instead of restarting at 60.
    container.toNextBeat = 0;
    container.beat = 7;
    unit.process(nullptr, nullptr, 1);
    ASSERT_EQ(unit.ons.size(), 2u);
    EXPECT_EQ(unit.ons[1].at, 20); // on the beat
    EXPECT_EQ(unit.ons[1].key, 64);
    EXPECT_EQ(unit.beatCountdown(), -1);
}

TEST_F(HostSynced, AStepWellUnderWayRunsOnAtABeat)
{
    hold({60, 64});
    unit.setArpStepLength(1000.0f);
    container.toNextBeat = 1000000;
    unit.process(nullptr, nullptr, 200);
    container.toNextBeat = 0;
    container.beat = 7;
    unit.process(nullptr, nullptr, 1);
    EXPECT_EQ(unit.ons.size(), 1u);
    EXPECT_EQ(unit.arpCounterNow(), 199); // the beat's sample gave the arpeggio no tick
}

TEST_F(HostSynced, BeatZeroRestartsTheArpeggioAndTheSequencers)
{
    StepSequencerModule velocities;
    for (int i = 0; i < 4; ++i)
        velocities.setParameter(StepSequencerModule::firstStepParameter + i, 1.0f);
    unit.velocitySequencer = &velocities;
    hold({60, 64, 67});
    unit.setArpStepLength(10.0f);
    container.toNextBeat = 1000000;
    unit.process(nullptr, nullptr, 25); // 60, 64, 67 played
    EXPECT_EQ(velocities.getVelocityPosition(), 3);
    // The beat falls on sample 25 + 5 = 30, just where a fourth step was due. That sample gives no
    // tick, so the step starts at 31. The wrap after 67 would lead to 60 anyway; the later start
    // and the sequencer position of 1 are what prove the restart.
    container.toNextBeat = 5;
    container.beat = 0;
    unit.ons.clear();
    unit.process(nullptr, nullptr, 7);
    EXPECT_EQ(velocities.getVelocityPosition(), 1); // reset at sample 5, one step since
    ASSERT_EQ(unit.ons.size(), 1u);
    EXPECT_EQ(unit.ons[0].key, 60); // from the bottom again
    EXPECT_EQ(unit.ons[0].at, 25 + 6);
}

TEST_F(HostSynced, WithoutHostSyncTheCountdownIsIgnored)
{
    container.hostSynced = false;
    hold({60});
    unit.setArpStepLength(10.0f);
    // Steps start at samples 0, 10 and 20, undisturbed although the countdown keeps falling by one
    // per sample.
    unit.process(nullptr, nullptr, 30);
    EXPECT_EQ(unit.ons.size(), 3u);
    EXPECT_EQ(unit.beatCountdown(), -31);
}

} // namespace
