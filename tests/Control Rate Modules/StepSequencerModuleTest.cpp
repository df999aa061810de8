/*
 * Tests the step sequencer through its parameters and their texts, the velocities and chords it
 * hands out, the values it plays and its settings chunk. Playing tests switch a sequencer on with
 * prepare() and then use run(), which processes 512-frame blocks and collects one value per 64
 * frames. Restart tests play a sequencer beside a twin that does not get the event and compare the
 * two. Chunk tests write the settings to memory, alter the bytes where a case needs it and read
 * them into a fresh sequencer. Where a test locks the rate to the tempo, the lock is set before
 * the speed, because setting the speed is what picks the note length.
 */
#include "Control Rate Modules/StepSequencerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

namespace {

using testsupport::RecordingKolmProduct;
using Seq = StepSequencerModule;

constexpr int blockFrames = 512;
// 512 / 64 = 8 values; value k covers the frames 64k to 64k + 63.
constexpr int valuesPerBlock = blockFrames / 64;

// Captures every message box.
class MessageLog
{
public:
    // The handler holds this object's address, so a log must stay where it was built. Each box is
    // answered with its own default, which lets the code that raised it carry on.
    MessageLog()
        : handler_([this](const Message_GP::Box& box) {
              texts.push_back(box.text);
              return box.defaultAnswer();
          })
    {
    }
    // Declared before the handler, so it exists before the first box can arrive and outlives the
    // handler on destruction.
    std::vector<std::string> texts;

private:
    Message_GP::ScopedHandler handler_;
};

// The parameter value giving n steps (trunc(v * 30 + 2.5) = n).
float stepCountValue(int n)
{
    // The inverse aims at the middle of each range: n = 8 gives 6 / 30 = 0.2, and 0.2 * 30 + 2.5 =
    // 8.5 truncates to 8. Float rounding therefore cannot tip the result to a neighbouring count.
    // Counts 2 to 32 map to 0 to 1.
    return (static_cast<float>(n) - 2.0f) / 30.0f;
}

void prepare(Seq& seq)
{
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // an unprepared sequencer.
    ASSERT_TRUE(seq.setBlockSize(blockFrames));
    seq.setSampleRate(44100.0f);
    seq.setParameter(Seq::onParameter, 1.0f);
}

// Reads the block processed last, so it has to be called before the next process().
std::vector<float> blockValues(Seq& seq)
{
    std::vector<float> out;
    for (int k = 0; k < valuesPerBlock; ++k)
        out.push_back(seq.valueAt(64 * k));
    return out;
}

std::vector<float> run(Seq& seq, int blocks)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        seq.process(nullptr, blockFrames);
        for (float v : blockValues(seq))
            out.push_back(v);
    }
    return out;
}

std::vector<float> allParameters(const Seq& seq)
{
    std::vector<float> out;
    for (int i = 0; i < Seq::parameterCount; ++i)
        out.push_back(seq.getParameter(i));
    return out;
}

// Returns the bytes really written, taken from the storage position and not from getChunk()'s
// result, which is one smaller. They are copied out because the stream dies with this function.
std::vector<std::uint8_t> chunkOf(Seq& seq, std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP out;
    EXPECT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    out.setByteOrder(order);
    EXPECT_EQ(seq.getChunk(out, ControlRateModule::chunkKind), seq.getChunkSize(ControlRateModule::chunkKind));
    const auto n = static_cast<std::size_t>(out.getStorage()->tell());
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    return std::vector<std::uint8_t>(data, data + n);
}

// Returns what setChunk() reports: the chunk size on success and 0 when the chunk is refused. The
// byte order has to match the writer's for the floats to come back unchanged.
int readChunk(Seq& seq, const std::vector<std::uint8_t>& bytes, int kind = ControlRateModule::chunkKind,
              std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP in;
    EXPECT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    in.setByteOrder(order);
    return seq.setChunk(in, kind);
}

// ---- construction and parameters ----

TEST(StepSequencerSetUp, StartsAsARisingRampOfSixteenStepsSwitchedOff)
{
    // 37 parameters are 5 settings followed by 32 steps. A step parameter p sounds as 2p - 1, so
    // step index 8 holds 0.25 and gives -0.5. The ramp runs on through all 32 steps, but with 16
    // in use only its lower half, -1 to -1/16, is played.
    Seq seq;
    EXPECT_EQ(seq.numParameters(), 37);
    EXPECT_EQ(seq.getModuleType(), 2);
    EXPECT_TRUE(seq.isBipolar());
    EXPECT_EQ(seq.getStepCount(), 16);
    for (int i = 0; i < Seq::maxSteps; ++i) {
        EXPECT_FLOAT_EQ(seq.getParameter(Seq::firstStepParameter + i), i * 0.03125f) << i;
        EXPECT_FLOAT_EQ(seq.getStepValue(i), i / 16.0f - 1.0f) << i;
    }
    // Parameters 0..3 hold 0.5 but were never applied.
    for (int i = 0; i < Seq::stepCountParameter; ++i)
        EXPECT_EQ(seq.getParameter(i), 0.5f) << i;
    EXPECT_FALSE(seq.isEnabled());
    EXPECT_FALSE(seq.isTempoLocked());
    EXPECT_FALSE(seq.isRestartOnNote());
    // Applying the stored 0.5 would give 3.075 here, so a rate of 1 shows that the constructor's
    // value still stands.
    EXPECT_EQ(seq.getRate(), 1.0f);
    EXPECT_EQ(seq.getSyncIndex(), 1);
    EXPECT_EQ(seq.getPhase(), -1.0f);
    EXPECT_EQ(seq.getCurrentStep(), 0);
}

TEST(StepSequencerParameters, StepCountFromItsParameter)
{
    struct Case
    {
        float value;
        int steps;
        const char* text;
    };
    // trunc(v * 30 + 2.5): 0.01 gives 2.8 and so 2 steps, 0.02 gives 3.1 and so 3, 0.48 gives 16.9
    // and so 16. Values outside 0..1 end at the nearest limit, and NaN ends at the minimum of 2.
    const Case cases[] = {
        {0.0f, 2, "2 steps"},    {0.01f, 2, "2 steps"},    {0.02f, 3, "3 steps"}, {0.48f, 16, "16 steps"},
        {0.5f, 17, "17 steps"},  {1.0f, 32, "32 steps"},   {-3.0f, 2, "2 steps"}, {7.0f, 32, "32 steps"},
        {std::numeric_limits<float>::quiet_NaN(), 2, "2 steps"},
    };
    for (const Case& c : cases) {
        Seq seq;
        seq.setParameter(Seq::stepCountParameter, c.value);
        EXPECT_EQ(seq.getStepCount(), c.steps) << c.value;
        char text[Seq::textCapacity];
        seq.getParameterText(Seq::stepCountParameter, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST(StepSequencerParameters, FewerStepsMoveLaterPositionsBackToTheFirst)
{
    Seq seq;
    prepare(seq);
    for (int i = 0; i < 12; ++i)
        seq.nextVelocity();
    for (int i = 0; i < 5; ++i)
        seq.nextChord();
    // Relies on prepare() having switched the sequencer on; while off its phase does not move and
    // this loop would not end. At rate 1 a step lasts about 11 blocks, so the loop stops on step
    // 10, which lies past the new count of 8.
    while (seq.getCurrentStep() < 10)
        run(seq, 1);
    ASSERT_EQ(seq.getVelocityPosition(), 12);

    seq.setParameter(Seq::stepCountParameter, stepCountValue(8));
    EXPECT_EQ(seq.getStepCount(), 8);
    EXPECT_EQ(seq.getVelocityPosition(), 0);
    EXPECT_EQ(seq.getCurrentStep(), 0);
    EXPECT_EQ(seq.getChordPosition(), 5); // below the new count: kept
}

TEST(StepSequencerParameters, StepValuesAndTexts)
{
    struct Case
    {
        int index;
        float value;
        float step;
        const char* text;
    };
    // The step is 2v - 1, so 0.25 gives -0.5, and 2.0 is limited to 1 first. Texts count steps
    // from 1 and the steps start at parameter 5, so parameter 20 reads "step 16".
    const Case cases[] = {
        {5, 0.5f, 0.0f, "step 1 = 0.00"},   {7, 1.0f, 1.0f, "step 3 = 1.00"},
        {36, 0.0f, -1.0f, "step 32 = -1.00"}, {20, 0.25f, -0.5f, "step 16 = -0.50"},
        {6, 2.0f, 1.0f, "step 2 = 1.00"},
    };
    for (const Case& c : cases) {
        Seq seq;
        seq.setParameter(c.index, c.value);
        EXPECT_EQ(seq.getStepValue(c.index - Seq::firstStepParameter), c.step) << c.index;
        char text[Seq::textCapacity];
        seq.getParameterText(c.index, text);
        EXPECT_STREQ(text, c.text) << c.index;
    }
}

TEST(StepSequencerParameters, Texts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // A switch at exactly 0.5 still reads as off. The speeds fit v * v * 11.9 + 0.1: 0.5 gives
    // 3.075, shown as 3.1, and 1.0 gives 12.
    const Case cases[] = {
        {Seq::onParameter, 1.0f, "on"},
        {Seq::onParameter, 0.5f, "off"},
        {Seq::tempoLockParameter, 1.0f, "on"},
        {Seq::tempoLockParameter, 0.2f, "off"},
        {Seq::speedParameter, 0.5f, "3.1 Hz"},
        {Seq::speedParameter, 1.0f, "12.0 Hz"},
        {Seq::restartOnNoteParameter, 1.0f, "uh?"},
        {37, 0.0f, ""},
        {-1, 0.0f, ""},
    };
    for (const Case& c : cases) {
        Seq seq;
        seq.setParameter(c.index, c.value);
        // Filled beforehand so that an index out of range has to write an empty text, not merely
        // leave the buffer alone.
        char text[Seq::textCapacity] = "stale";
        seq.getParameterText(c.index, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }

    Seq seq;
    seq.setParameter(Seq::speedParameter, 0.5f);
    EXPECT_FLOAT_EQ(seq.getRate(), 3.075f);
    seq.setParameter(37, 0.9f); // ignored
    seq.setParameter(-1, 0.9f);
    EXPECT_EQ(seq.getParameter(37), 0.0f);
    EXPECT_EQ(seq.getParameter(-1), 0.0f);
}

TEST(StepSequencerParameters, TempoLockFollowsTheTempo)
{
    Seq seq;
    seq.setParameter(Seq::tempoLockParameter, 1.0f);
    EXPECT_EQ(seq.getRate(), 1.0f) << "the lock waits for the speed";
    // The locked rate is beats per second times 2 times the notes per beat. For 1/4 at 120 BPM
    // that is 2 * 2 * 1 = 4, and for 1/32 at 150 BPM it is 2.5 * 2 * 8 = 40.
    seq.setParameter(Seq::speedParameter, 0.35f);
    EXPECT_EQ(seq.getSyncIndex(), 4);
    EXPECT_NEAR(seq.getRate(), 4.0, 1e-5); // 1/4 at 120 BPM
    char text[Seq::textCapacity];
    seq.getParameterText(Seq::speedParameter, text);
    EXPECT_STREQ(text, "1/4");
    // A new tempo reaches a locked rate at once, without the speed being set again.
    seq.setTempo(150.0);
    EXPECT_NEAR(seq.getRate(), 5.0, 1e-5);
    seq.setParameter(Seq::speedParameter, 0.95f);
    seq.getParameterText(Seq::speedParameter, text);
    EXPECT_STREQ(text, "1/32");
    EXPECT_NEAR(seq.getRate(), 2.5 * 16, 1e-4);
}

// ---- the synthesizer's services ----

TEST(StepSequencerServices, VelocitiesAndChordsWalkTheStepsIndependently)
{
    Seq seq;
    seq.setParameter(Seq::stepCountParameter, stepCountValue(4));
    // Velocities and chords are taken from the raw 0..1 parameter, not from the bipolar step
    // value: 0.25 gives trunc(32.25) = 32 as a velocity and trunc(3.25) = 3 as a chord.
    const float stepValues[] = {0.0f, 1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i)
        seq.setParameter(Seq::firstStepParameter + i, stepValues[i]);
    const int velocities[] = {0, 127, 64, 32}; // trunc(v * 127 + 0.5)
    const int chords[] = {0, 11, 6, 3};        // trunc(v * 11 + 0.5)

    // Chords are drawn on every second turn so that the two positions drift apart. Ten velocities
    // over 4 steps leave position 2, and five chords leave position 1; a shared position would
    // fail.
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(seq.nextVelocity(), velocities[n % 4]) << n;
        if (n % 2 == 0) {
            EXPECT_EQ(seq.nextChord(), chords[(n / 2) % 4]) << n;
        }
    }
    EXPECT_EQ(seq.getVelocityPosition(), 2);
    EXPECT_EQ(seq.getChordPosition(), 1);

    seq.resetPositions();
    EXPECT_EQ(seq.getVelocityPosition(), 0);
    EXPECT_EQ(seq.getChordPosition(), 0);
    EXPECT_EQ(seq.nextChord(), 0);

    char text[Seq::textCapacity];
    // The chord text counts from 1, one above what nextChord() returns: chord 11 reads as 12.
    seq.getStepTextAsChord(1, text);
    EXPECT_STREQ(text, "step 2 = 12");
    seq.getStepTextAsChord(0, text);
    EXPECT_STREQ(text, "step 1 = 1");
    seq.getStepTextAsValue(2, text);
    EXPECT_STREQ(text, "step 3 = 64");
    seq.getStepTextAsValue(3, text);
    EXPECT_STREQ(text, "step 4 = 32");
}

TEST(StepSequencerServices, CopyGivesEveryParameter)
{
    Seq from;
    from.setParameter(Seq::onParameter, 1.0f);
    from.setParameter(Seq::tempoLockParameter, 1.0f);
    from.setParameter(Seq::speedParameter, 0.55f);
    from.setParameter(Seq::restartOnNoteParameter, 1.0f);
    from.setParameter(Seq::stepCountParameter, stepCountValue(5));
    for (int i = 0; i < Seq::maxSteps; ++i)
        from.setParameter(Seq::firstStepParameter + i, 1.0f - i / 40.0f);

    Seq to;
    from.copyTo(&to);
    EXPECT_EQ(allParameters(to), allParameters(from));
    EXPECT_TRUE(to.isEnabled());
    EXPECT_TRUE(to.isRestartOnNote());
    // Index 6 comes from the speed 0.55 being set while locked, so the copy must take over the
    // lock before the speed.
    EXPECT_EQ(to.getSyncIndex(), 6);
    EXPECT_EQ(to.getStepCount(), 5);
    for (int i = 0; i < Seq::maxSteps; ++i)
        EXPECT_EQ(to.getStepValue(i), from.getStepValue(i)) << i;
    // Neither a null target nor the sequencer itself may do harm; the test only needs both calls
    // to return.
    from.copyTo(nullptr);
    from.copyTo(&from);
}

// ---- playing ----

TEST(StepSequencerPlaying, OffWritesZeros)
{
    Seq seq;
    prepare(seq);
    seq.setParameter(Seq::onParameter, 0.0f);
    for (float v : run(seq, 3))
        EXPECT_EQ(v, 0.0f);
    // While off the phase stands still, so switching on later begins at the first step.
    EXPECT_EQ(seq.getPhase(), -1.0f);
    EXPECT_EQ(seq.getLastValue(), 0.0f);
}

// One pass through all steps lasts 2 / rate seconds, each step 1/16 of it:
// measured on the ramp, whose value names the step.
TEST(StepSequencerPlaying, PassLastsTwoOverRate)
{
    struct Case
    {
        const char* name;
        bool locked;
        float speed; // negative: the rate 1 of a new sequencer
        double passSamples;
    };
    // The phase runs from -1 to 1, a distance of 2, which is why a pass takes 2 / rate seconds. A
    // locked pass lasts the named note instead: at 120 BPM a beat is 22050 samples, so 4/4 takes
    // 88200 and 1/16 takes 5512.5.
    const Case cases[] = {
        {"free, rate 1", false, -1.0f, 2.0 * 44100.0},
        {"free 3.075", false, 0.5f, 2.0 / 3.075 * 44100.0},
        {"4/4 at 120", true, 0.05f, 4.0 * 22050.0},
        {"1/16 at 120", true, 0.75f, 22050.0 / 4.0},
    };
    for (const Case& c : cases) {
        Seq seq;
        prepare(seq);
        seq.setParameter(Seq::tempoLockParameter, c.locked ? 1.0f : 0.0f);
        if (c.speed >= 0.0f)
            seq.setParameter(Seq::speedParameter, c.speed);
        const double stepValues = c.passSamples / 16.0 / 64.0;
        // Two and a half passes give at least 33 runs: 32 from two full passes and the start of a
        // third.
        const int blocks = static_cast<int>(c.passSamples * 2.5 / blockFrames) + 1;
        const std::vector<float> v = run(seq, blocks);

        std::vector<int> stepOfRun;
        std::vector<int> lengths;
        for (float x : v) {
            // Undoes the ramp's step / 16 - 1: a value of -0.5 gives step 8. The near check below
            // then rejects a value that lies between two steps.
            const int step = static_cast<int>(std::lround((x + 1.0f) * 16.0f));
            ASSERT_NEAR(x, step / 16.0 - 1.0, 1e-6) << c.name;
            if (stepOfRun.empty() || stepOfRun.back() != step) {
                stepOfRun.push_back(step);
                lengths.push_back(1);
            } else {
                ++lengths.back();
            }
        }
        ASSERT_GE(stepOfRun.size(), 33u) << c.name;
        EXPECT_EQ(stepOfRun[0], 0) << c.name;
        for (std::size_t r = 1; r < stepOfRun.size(); ++r)
            EXPECT_EQ(stepOfRun[r], (stepOfRun[r - 1] + 1) % 16) << c.name << " run " << r;
        // The first and last runs are left out, as the last is cut off where the blocks end. A
        // step is rarely a whole number of values, hence the tolerance of 1: 1/16 at 120 BPM has
        // 5.38 values per step, so runs of 5 and 6 alternate unevenly.
        for (std::size_t r = 1; r + 1 < lengths.size(); ++r)
            EXPECT_NEAR(lengths[r], stepValues, 1.0) << c.name << " run " << r;
        int pass = 0;
        // Runs 1 to 16 make one complete pass, from step 1 round to step 0. Rounding does not add
        // up over the steps, so the whole pass is held to the same tolerance of one value.
        for (std::size_t r = 1; r <= 16; ++r)
            pass += lengths[r];
        EXPECT_NEAR(pass, c.passSamples / 64.0, 1.0) << c.name;
        EXPECT_EQ(seq.getCurrentStep(), stepOfRun.back()) << c.name;
    }
}

// A sequencer and its twin, advanced the same way; only `seq` sees the event
// under test.
struct RestartBench
{
    // A negative speed leaves the sequencers free at rate 1.
    explicit RestartBench(float lockedSpeed = -1.0f)
    {
        for (Seq* s : {&seq, &twin}) {
            prepare(*s);
            if (lockedSpeed >= 0.0f) {
                s->setParameter(Seq::tempoLockParameter, 1.0f);
                s->setParameter(Seq::speedParameter, lockedSpeed);
            }
        }
        seq.container = &container;
        twin.container = &quiet;
        // Puts the next beat far beyond the frames played, so no beat restarts either one until a
        // test moves it closer.
        container.toNextBeat = quiet.toNextBeat = 1 << 30;
    }

    // Values before the restarting one follow the twin; from it on every
    // value of the block is the first step again (the phase has moved less
    // than one step since).
    void expectBlock(bool restarted, int firstRestartedValue, const std::string& what)
    {
        // Both sequencers must have played the same number of blocks before this, or the values
        // ahead of the restart will not match.
        seq.process(nullptr, blockFrames);
        twin.process(nullptr, blockFrames);
        const std::vector<float> got = blockValues(seq);
        const std::vector<float> without = blockValues(twin);
        for (int k = 0; k < valuesPerBlock; ++k) {
            if (restarted && k >= firstRestartedValue) {
                EXPECT_EQ(got[k], -1.0f) << what << " value " << k;
                // If the twin were on its first step as well, the check above would pass without
                // any restart.
                EXPECT_NE(without[k], -1.0f) << what << ": the case cannot tell";
            } else {
                EXPECT_EQ(got[k], without[k]) << what << " value " << k;
            }
        }
        if (restarted) {
            EXPECT_EQ(seq.getCurrentStep(), 0) << what;
        }
    }

    // The containers are declared before the sequencers that point to them, so they are destroyed
    // after them.
    RecordingKolmProduct container;
    RecordingKolmProduct quiet;
    Seq seq;
    Seq twin;
};

TEST(StepSequencerPlaying, NoteRestartsTheSequenceAndTheBlockIsStillFilled)
{
    struct Case
    {
        const char* name;
        bool restartOnNote;
        std::uint8_t status;
        std::uint8_t velocity;
        bool restarts;
    };
    const Case cases[] = {
        {"note on", true, 0x90, 100, true},
        {"restart off", false, 0x90, 100, false},
        {"note off", true, 0x80, 0, false},
    };
    for (const Case& c : cases) {
        RestartBench bench;
        bench.seq.setParameter(Seq::restartOnNoteParameter, c.restartOnNote ? 1.0f : 0.0f);
        // 100 blocks are 800 values at about 86 per step, which puts both at step 9, clear of the
        // first step's value.
        run(bench.seq, 100); // well into the ramp
        run(bench.twin, 100);
        bench.container.addMidi(100, c.status, 60, c.velocity); // inside value 1
        bench.expectBlock(c.restarts, 1, c.name);
        // The sequence goes on from the restart in the next block.
        bench.container.events.clear();
        bench.seq.process(nullptr, blockFrames);
        bench.twin.process(nullptr, blockFrames);
        if (c.restarts) {
            // This is the eighth value since the restart, still well inside a first step of about
            // 86 values.
            EXPECT_EQ(bench.seq.valueAt(0), -1.0f) << c.name;
        }
    }
}

TEST(StepSequencerPlaying, HostBeatsRestartALockedSequence)
{
    struct Case
    {
        const char* name;
        float speed;
        int beat;
        bool restarts;
    };
    // The beat that arrives is the given one plus 1. Beat 3 leads to 4 and beat 11 to 12, both
    // starting a bar, while beat 2 leads to 3 and must not restart a 2/4 pass. Passes of one beat
    // or less restart on whichever beat comes.
    const Case cases[] = {
        {"1/4 every beat", 0.35f, 0, true},
        {"1/8 every beat", 0.55f, 6, true},
        {"2/4 off the bar", 0.15f, 2, false},
        {"2/4 on the bar", 0.15f, 3, true},
        {"4/4 on the bar", 0.05f, 11, true},
    };
    for (const Case& c : cases) {
        RestartBench bench(c.speed);
        bench.container.hostSynced = true;
        // 20 blocks suit every speed here: after 160 values the slow 4/4 has just reached step 1
        // and the fast 1/8 is at step 14, not yet wrapped. A different count could leave the twin
        // on the first step, where a restart does not show.
        run(bench.seq, 20);
        run(bench.twin, 20);
        // Set after the warm-up, so that the beat falls in the block under test and not earlier.
        bench.container.beat = c.beat;
        bench.container.toNextBeat = 100; // inside value 1
        bench.expectBlock(c.restarts, 1, c.name);
    }
}

TEST(StepSequencerPlaying, RestartAndResetPhase)
{
    Seq seq;
    prepare(seq);
    // 1600 values at about 1378 per pass end on step 2 of the second pass.
    run(seq, 200);
    ASSERT_NE(seq.getCurrentStep(), 0);
    seq.resetPhase();
    EXPECT_EQ(seq.getPhase(), -1.0f);
    EXPECT_NE(seq.getCurrentStep(), 0); // the step stays until the next value
    run(seq, 200);
    // Unlike resetPhase(), restart() also moves the current step back at once.
    seq.restart();
    EXPECT_EQ(seq.getPhase(), -1.0f);
    EXPECT_EQ(seq.getCurrentStep(), 0);
}

// ---- settings chunk ----

Seq* configured(Seq& seq)
{
    seq.setParameter(Seq::onParameter, 1.0f);
    seq.setParameter(Seq::tempoLockParameter, 1.0f);
    seq.setParameter(Seq::speedParameter, 0.8f);
    seq.setParameter(Seq::restartOnNoteParameter, 1.0f);
    seq.setParameter(Seq::stepCountParameter, stepCountValue(8));
    // 7 and 32 share no factor, so the 32 steps get 32 different values, k / 31: step index 5 gets
    // 35 % 32 = 3, so 3 / 31. Swapped or shifted steps would show in a comparison.
    for (int i = 0; i < Seq::maxSteps; ++i)
        seq.setParameter(Seq::firstStepParameter + i, (i * 7 % 32) / 31.0f);
    return &seq;
}

TEST(StepSequencerChunk, RoundTripInBothByteOrders)
{
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        Seq writer;
        configured(writer);
        const std::vector<std::uint8_t> bytes = chunkOf(writer, order);
        // 9 header characters and 37 floats of 4 bytes: 9 + 148 = 157.
        EXPECT_EQ(writer.getChunkSize(ControlRateModule::chunkKind), 157);
        ASSERT_EQ(bytes.size(), 158u); // the header's length byte is not counted
        EXPECT_EQ(bytes[0], 9);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 10), "16StepV04");

        Seq reader;
        EXPECT_EQ(readChunk(reader, bytes, ControlRateModule::chunkKind, order), 157);
        EXPECT_EQ(allParameters(reader), allParameters(writer));
        EXPECT_TRUE(reader.isEnabled());
        EXPECT_EQ(reader.getSyncIndex(), 9); // the lock was on before the speed
        EXPECT_EQ(reader.getStepCount(), 8);
        EXPECT_TRUE(reader.isRestartOnNote());
    }
}

TEST(StepSequencerChunk, EarlierFormStoredTheSpeedFourTimesLarger)
{
    Seq writer;
    configured(writer);
    std::vector<std::uint8_t> bytes = chunkOf(writer);
    // Byte 0 is the header's length and bytes 1 to 9 its text, so this changes the last digit of
    // the version.
    bytes[9] = '3'; // "16StepV03"

    MessageLog log;
    Seq reader;
    EXPECT_EQ(readChunk(reader, bytes), 157);
    EXPECT_TRUE(log.texts.empty());
    for (int i = 0; i < Seq::parameterCount; ++i) {
        // The stored 0.8 is divided by 4 on reading; the other parameters come through unchanged.
        const float expected = i == Seq::speedParameter ? 0.2f : writer.getParameter(i);
        EXPECT_FLOAT_EQ(reader.getParameter(i), expected) << i;
    }
    EXPECT_EQ(reader.getSyncIndex(), 3);
}

TEST(StepSequencerChunk, BadInputKeepsTheSettings)
{
    Seq writer;
    configured(writer);
    const std::vector<std::uint8_t> good = chunkOf(writer);
    std::vector<std::uint8_t> wrongHeader = good;
    wrongHeader[9] = '5'; // "16StepV05"
    std::vector<std::uint8_t> lengthPastEnd = good;
    lengthPastEnd[0] = 250;

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int kind;
        const char* message; // null: none
    };
    // A header that does not match is reported with whatever text could be read. With a good
    // header but too few bytes, or with another kind, the chunk is refused silently. Cutting 3
    // bytes spoils just the last float, yet none of the 36 whole ones may be applied.
    const Case cases[] = {
        {"wrong header", wrongHeader, 4, "Failure: StepSequencerModule::setChunk()\nHeader = 16StepV05"},
        {"empty", {}, 4, "Failure: StepSequencerModule::setChunk()\nHeader = "},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 5), 4,
         "Failure: StepSequencerModule::setChunk()\nHeader = 16St"},
        {"parameters cut", std::vector<std::uint8_t>(good.begin(), good.end() - 3), 4, nullptr},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), 4, nullptr},
        {"other kind", good, 2, nullptr},
    };
    const Seq defaults;
    for (const Case& c : cases) {
        MessageLog log;
        Seq reader;
        EXPECT_EQ(readChunk(reader, c.bytes, c.kind), 0) << c.name;
        EXPECT_EQ(allParameters(reader), allParameters(defaults)) << c.name;
        EXPECT_EQ(reader.getStepCount(), 16) << c.name;
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u) << c.name;
            EXPECT_EQ(log.texts[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.name;
        }
    }

    // A length byte past the end swallows the parameters into the header:
    // nothing is left to read them from.
    MessageLog log;
    // The message text is not compared here, since the header would contain raw parameter bytes.
    Seq reader;
    EXPECT_EQ(readChunk(reader, lengthPastEnd), 0);
    EXPECT_EQ(allParameters(reader), allParameters(defaults));
}

// Floats in the other byte order, or values no writer produces, cannot be
// told from good ones; they still end up within 0..1 and the sequencer runs.
TEST(StepSequencerChunk, ForeignValuesAreClampedIntoRange)
{
    Seq writer;
    configured(writer);
    const std::vector<std::uint8_t> bigEndian = chunkOf(writer, Stream_GP::kBigEndian);
    // Keeps the length byte and the header text, which do not depend on the byte order, so the
    // chunk passes the header check and the floats are reached.
    std::vector<std::uint8_t> odd(bigEndian.begin(), bigEndian.begin() + 10);
    const std::uint32_t words[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0xC0A00000u};
    for (int i = 0; i < Seq::parameterCount; ++i) // NaN, +inf, -inf, -5 in turn; little-endian
        for (int b = 0; b < 4; ++b)
            odd.push_back(static_cast<std::uint8_t>(words[i % 4] >> (8 * b)));

    // The cast gives both pointers the same type, without which the list's element type could not
    // be deduced.
    for (const std::vector<std::uint8_t>* bytes : {&bigEndian, static_cast<const std::vector<std::uint8_t>*>(&odd)}) {
        Seq reader;
        EXPECT_EQ(readChunk(reader, *bytes), 157);
        for (int i = 0; i < Seq::parameterCount; ++i) {
            const float v = reader.getParameter(i);
            // Written as two comparisons that must hold, so a NaN fails too.
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
        }
        EXPECT_GE(reader.getStepCount(), 2);
        // Switches the sequencer on whatever the chunk held for that parameter; otherwise the run
        // could yield nothing but zeros.
        prepare(reader);
        for (float v : run(reader, 4))
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << v;
        // 40 calls are more than the 32 possible steps, so the position wraps at least once
        // whatever count was read.
        for (int n = 0; n < 40; ++n) {
            const int velocity = reader.nextVelocity();
            EXPECT_TRUE(velocity >= 0 && velocity <= 127);
        }
    }
}

} // namespace
