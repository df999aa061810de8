/*
 * Exercises the synthesizer's chord tables, which hold one velocity per key: selecting, editing
 * and clearing chords, the ways a chord gets selected (a direct call, the chord sequencer, a MIDI
 * note), and saving and loading the tables as a byte chunk. The ChordMemory fixture gives each
 * test a KeyboardUnit with twelve tables, and ChordChunk fills them with a pattern and adds a
 * second unit as a load target. Tests advance time with ticks() or process() and then look at the
 * starts and releases the unit recorded with their sample position. A current chord equal to the
 * chord count means that none is selected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Control Rate Modules/StepSequencerModule.h"
#include "KeyboardTestUnit.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

namespace {

class ChordMemory : public ::testing::Test
{
protected:
    // The tables are allocated after setup() and start out empty here; the log is cleared last so
    // that a test sees only its own entries.
    void SetUp() override
    {
        Synthesizer::initPitchTable();
        ASSERT_TRUE(unit.setup(128, 44100.0f, 8));
        unit.allocateChordMemories(12);
        unit.log.clear();
    }
    KeyboardUnit unit;
};

TEST_F(ChordMemory, SelectingAChordReplacesTheHeldKeys)
{
    unit.chord(0)[60] = 100;
    unit.chord(0)[64] = 90;
    unit.chord(1)[60] = 50;
    unit.chord(1)[65] = 70;
    unit.selectChord(0);
    EXPECT_EQ(unit.velocityOfKey(64), 90);
    // Drops the starts of chord 0, so that the count below covers the second selection alone.
    unit.ons.clear();
    unit.selectChord(1);
    // Key 60 is in both: stopped and started again with chord 1's velocity.
    ASSERT_EQ(unit.ons.size(), 2u);
    EXPECT_EQ(unit.ons[0].key, 60);
    EXPECT_EQ(unit.ons[0].velocity, 50);
    EXPECT_EQ(unit.ons[1].key, 65);
    // Key 64 belongs to chord 0 only, so the switch has to release it.
    EXPECT_EQ(unit.velocityOfKey(64), 0);
    EXPECT_EQ(unit.keysHeld(), 2);
    // One past the last index (0 to 11): the keys are released and the number itself is kept as
    // the current chord.
    unit.selectChord(12); // no chord
    EXPECT_EQ(unit.getCurrentChord(), 12);
    EXPECT_EQ(unit.keysHeld(), 0);
}

struct KeyEdit
{
    const char* name;
    int key;
    int velocity;
    int stored;  // the chord's velocity afterwards
    int heldAs;  // the key layer's velocity afterwards
};

TEST_F(ChordMemory, SetChordKeyEditsTheCurrentChord)
{
    unit.chord(3)[60] = 100;
    unit.selectChord(3);
    // The rows run in order on one unit and build on each other: the third row changes key 64 from
    // the 80 that the first row stored, and the fourth removes the key 60 that came with the
    // selection.
    const KeyEdit edits[] = {
        {"a new key starts", 64, 80, 80, 80},
        {"the same velocity changes nothing", 64, 80, 80, 80},
        {"a changed velocity is stored, the key stops", 64, 40, 40, 0},
        {"0 removes the key", 60, 0, 0, 0},
        {"key out of range", 128, 50, 0, 0},
        {"velocity out of range", 70, 128, 0, 0},
        {"negative velocity", 71, -1, 0, 0},
    };
    for (const KeyEdit& e : edits) {
        unit.setChordKey(e.key, e.velocity);
        // Key 128 has no entry to compare, so for that row the loop only makes the call; the
        // lookup with key 128 follows after the loop.
        if (e.key < 128) {
            EXPECT_EQ(unit.getChordVelocity(3, e.key), e.stored) << e.name;
            EXPECT_EQ(unit.velocityOfKey(e.key), e.heldAs) << e.name;
        }
    }
    // A key or chord outside the tables reads as velocity 0.
    EXPECT_EQ(unit.getChordVelocity(3, 128), 0);
    EXPECT_EQ(unit.getChordVelocity(12, 60), 0);
    EXPECT_EQ(unit.getChordVelocity(-1, 60), 0);
}

TEST_F(ChordMemory, WithoutAChordSetChordKeyOnlyPlays)
{
    unit.setChordKey(48, 112);
    EXPECT_EQ(unit.velocityOfKey(48), 112);
    EXPECT_EQ(unit.ons.size(), 1u);
    unit.setChordKey(48, 0);
    EXPECT_EQ(unit.velocityOfKey(48), 0);
    EXPECT_EQ(unit.offs.size(), 1u);
    // With no chord selected the key went to the key layer alone, so none of the twelve tables may
    // have stored it.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(unit.getChordVelocity(c, 48), 0);
}

TEST_F(ChordMemory, ClearChord)
{
    unit.chord(2)[60] = 100;
    unit.chord(5)[62] = 100;
    unit.selectChord(2);
    unit.clearChord(5); // not the current one: the keys stay
    EXPECT_EQ(unit.getChordVelocity(5, 62), 0);
    EXPECT_EQ(unit.velocityOfKey(60), 100);
    unit.clearChord(2);
    EXPECT_EQ(unit.getChordVelocity(2, 60), 0);
    EXPECT_EQ(unit.velocityOfKey(60), 0);
    EXPECT_EQ(unit.getCurrentChord(), 2); // still selected, now empty
    // Indexes outside 0 to 11 on either side; the calls only have to return.
    unit.clearChord(12);
    unit.clearChord(-1);
    unit.clearChord(40);
}

TEST_F(ChordMemory, NothingWithoutTables)
{
    // Without allocateChordMemories() the chord count is 0, so even index 0 is out of range for
    // selecting and clearing.
    KeyboardUnit bare;
    ASSERT_TRUE(bare.setup(128, 44100.0f, 8));
    bare.selectChord(0);
    bare.clearChord(0);
    EXPECT_EQ(bare.getCurrentChord(), bare.getChordCount()); // "no chord" is the count, 0 here
    bare.allocateChordMemories(13); // above 12: ignored
    EXPECT_EQ(bare.getChordCount(), 0);
}

TEST_F(ChordMemory, EditorChangesWaitForTheNextBlockWithAContainer)
{
    testsupport::RecordingKolmProduct container;
    unit.container = &container;
    // chord() gives direct access to the table, so this write takes effect at once, while the
    // three calls after it wait for process().
    unit.chord(1)[60] = 100;
    unit.selectChord(1);
    unit.setChordKey(67, 90);
    unit.clearChord(4);
    EXPECT_EQ(unit.getCurrentChord(), 12);
    EXPECT_TRUE(unit.ons.empty());
    // Null buffers do here because KeyboardUnit::process() never touches its inputs and outputs.
    unit.process(nullptr, nullptr, 4);
    EXPECT_EQ(unit.getCurrentChord(), 1);
    EXPECT_EQ(unit.getChordVelocity(1, 67), 90); // applied after the selection, to chord 1
    // Key 60 comes from the selection and 67 from the edit, so this order also shows that the
    // waiting changes are applied in the order of the calls.
    EXPECT_EQ(unit.playedKeys(), (std::vector<int>{60, 67}));
}

// ---- chord sequencer ----

TEST_F(ChordMemory, TheChordSequencerStepsThroughTheChords)
{
    StepSequencerModule chords;
    chords.setParameter(StepSequencerModule::stepCountParameter, 1.0f / 30.0f); // 3 steps
    const int order[3] = {4, 0, 11};
    for (int i = 0; i < 3; ++i)
        chords.setParameter(StepSequencerModule::firstStepParameter + i, static_cast<float>(order[i]) / 11.0f);
    // Chord c holds just key 48 + c, so the last started key tells which chord is playing: chord
    // 11 gives key 59.
    for (int c = 0; c < 12; ++c)
        unit.chord(c)[48 + c] = 100;
    unit.chordSequencer = &chords;
    unit.setTempo(600.0);       // 4410 samples per beat
    unit.setParameter(9, 0.0f); // "1 beat"
    // 44100 samples per second * 60 / 600 beats per minute = 4410.
    const int step = unit.chordStepLength();
    ASSERT_EQ(step, 4410); // 4409.9998 in double, 4410 as the stored float
    unit.setParameter(8, 1.0f); // chord sequencer

    unit.ticks(step);
    EXPECT_EQ(unit.getCurrentChord(), 12); // the first chord comes one step after the start
    // The ticks so far covered samples 0 to 4409; this one is sample 4410 and brings the first
    // chord.
    unit.ticks(1);
    EXPECT_EQ(unit.getCurrentChord(), 4);
    EXPECT_EQ(unit.ons.back().at, step);
    // After chord 4 come the remaining steps 0 and 11, then the sequence of three wraps round to 4
    // and 0.
    const int expected[] = {0, 11, 4, 0};
    for (int c : expected) {
        unit.ticks(step);
        EXPECT_EQ(unit.getCurrentChord(), c);
        EXPECT_EQ(unit.ons.back().key, 48 + c);
    }

    unit.setParameter(8, 0.0f); // manual: the sequencer stops, the chord stays
    // Long enough for three more steps, had the sequencer kept running; a counter of -1 is its
    // stopped state.
    unit.ticks(3 * step);
    EXPECT_EQ(unit.getCurrentChord(), 0);
    EXPECT_EQ(unit.chordCounterNow(), -1);
}

TEST_F(ChordMemory, AHostBeatStepsTheChordSequencerAndBeatZeroStopsIt)
{
    StepSequencerModule chords;
    chords.setParameter(StepSequencerModule::firstStepParameter + 0, 2.0f / 11.0f);
    chords.setParameter(StepSequencerModule::firstStepParameter + 1, 3.0f / 11.0f);
    unit.chordSequencer = &chords;
    unit.setParameter(8, 1.0f);
    testsupport::RecordingKolmProduct container;
    container.hostSynced = true;
    // The next beat, number 3, falls on sample 50 of a block of 60.
    container.toNextBeat = 50;
    container.beat = 3;
    unit.container = &container;
    unit.process(nullptr, nullptr, 60);
    EXPECT_EQ(unit.getCurrentChord(), 2); // on the beat at sample 50, not a step length later
    EXPECT_EQ(chords.getChordPosition(), 1);
    // The step at sample 50 sets the counter to 0, and samples 51 to 59 add nine.
    EXPECT_EQ(unit.chordCounterNow(), 9);

    container.toNextBeat = 10;
    container.beat = 0;
    unit.process(nullptr, nullptr, 20);
    EXPECT_EQ(chords.getChordPosition(), 0);
    EXPECT_EQ(unit.chordCounterNow(), 8); // counting again from the stop at sample 10
    // Beat 0 rewinds the sequencer to its first step but leaves the chord selected.
    EXPECT_EQ(unit.getCurrentChord(), 2);
}

TEST_F(ChordMemory, MidiNotesSelectChordsAndArpeggiatorPlaysThem)
{
    unit.chord(2)[60] = 100;
    unit.chord(2)[64] = 100;
    unit.setParameter(8, 0.5f); // MIDI notes select chords
    unit.setArpOn(true);
    // 62 modulo 12 is 2, the chord this note selects.
    unit.noteOn(62, 90);
    EXPECT_EQ(unit.getCurrentChord(), 2);
    unit.setArpStepLength(10.0f);
    // Twenty ticks at a step length of 10 make two arpeggiator steps with one chord key each; the
    // selecting key 62 is not among the keys played.
    unit.ticks(20);
    EXPECT_EQ(unit.playedKeys(), (std::vector<int>{60, 64}));
}

// ---- chunk ----

std::vector<uint8_t> chunkOf(Synthesizer& u, int* answer = nullptr)
{
    MemoryStream_GP stream;
    EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 1024));
    const int n = u.getChordChunk(stream);
    if (answer)
        *answer = n;
    // The write position after saving is the number of bytes written, so the copy leaves out the
    // rest of the buffer.
    const uint8_t* data = stream.getMemoryStorage().getBuffer();
    return std::vector<uint8_t>(data, data + stream.getMemoryStorage().tell());
}

int load(Synthesizer& u, const std::vector<uint8_t>& bytes, uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP stream;
    EXPECT_TRUE(stream.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Must be set before reading, since it decides how the 16-bit values are put together.
    stream.setByteOrder(order);
    return u.setChordChunk(stream);
}

class ChordChunk : public ChordMemory
{
protected:
    void SetUp() override
    {
        ChordMemory::SetUp();
        // Fills every fifth key of each chord, shifted from chord to chord, with velocities from 1
        // to 127. Chord 7, key 2: 49 + 6 = 55 divides by 5, so the velocity is 9 + 1 = 10.
        for (int c = 0; c < 12; ++c)
            for (int k = 0; k < 128; ++k)
                unit.chord(c)[k] = (c * 7 + k * 3) % 5 == 0 ? (c + k) % 127 + 1 : 0;
        unit.selectChord(7);
        ASSERT_TRUE(other.setup(128, 44100.0f, 8));
        other.allocateChordMemories(12);
        // The pattern leaves key 1 of chord 0 at 0, so this 9 disappears in a successful load and
        // stays in a refused one.
        other.chord(0)[1] = 9;
    }

    std::vector<std::vector<int>> tablesOf(KeyboardUnit& u)
    {
        std::vector<std::vector<int>> t(12, std::vector<int>(128));
        for (int c = 0; c < 12; ++c)
            for (int k = 0; k < 128; ++k)
                t[c][k] = u.getChordVelocity(c, k);
        return t;
    }

    KeyboardUnit other;
};

TEST_F(ChordChunk, LayoutAndSize)
{
    int answer = 0;
    const std::vector<uint8_t> bytes = chunkOf(unit, &answer);
    // The answer is 29 + 12 * 512 + 8 = 6181, counting four bytes per value, whereas the data
    // takes 1 + 29 + 2 + 2 + 12 * 256 = 3106 bytes.
    EXPECT_EQ(answer, 6181);
    EXPECT_EQ(unit.getChordChunkSize(), 6181);
    ASSERT_EQ(bytes.size(), 3106u);
    EXPECT_EQ(bytes[0], 29);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 30), "sibrantsynthesizer chord v1.0");
    EXPECT_EQ(bytes[30] | bytes[31] << 8, 12);
    EXPECT_EQ(bytes[32] | bytes[33] << 8, 7);
    const int c = 3, k = 66; // some key of chord 3
    // The tables start at byte 34, chord after chord with two bytes per key: 34 + 2 * (3 * 128 +
    // 66) = 934.
    const std::size_t at = 34 + 2 * static_cast<std::size_t>(c * 128 + k);
    EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, unit.getChordVelocity(c, k));
}

TEST_F(ChordChunk, RoundTripRestoresEveryVelocityAndTheChord)
{
    const std::vector<uint8_t> bytes = chunkOf(unit);
    EXPECT_EQ(load(other, bytes), 6181);
    EXPECT_EQ(tablesOf(other), tablesOf(unit));
    EXPECT_EQ(other.getCurrentChord(), 7);
    // Loading also selects the saved chord, so its keys are now held in the key layer.
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(other.velocityOfKey(k), unit.getChordVelocity(7, k)) << k;
}

TEST_F(ChordChunk, FewerMemoriesDropTheRest)
{
    KeyboardUnit small;
    ASSERT_TRUE(small.setup(128, 44100.0f, 8));
    small.allocateChordMemories(3);
    // The answer counts the receiver's three tables, not the twelve in the data: 29 + 1536 + 8 =
    // 1573.
    EXPECT_EQ(load(small, chunkOf(unit)), 29 + 3 * 512 + 8);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 128; ++k)
            EXPECT_EQ(small.getChordVelocity(c, k), unit.getChordVelocity(c, k));
}

TEST_F(ChordChunk, BadInputKeepsTheMemories)
{
    const std::vector<uint8_t> good = chunkOf(unit);
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> wrongHeader = good;
    // Byte 0 is the length, so byte 27 is the digit after the "v".
    wrongHeader[27] = '9'; // "v9.0"
    std::vector<uint8_t> badVelocity = good;
    // Low byte of chord 0, key 3, as (40 - 34) / 2 = 3.
    badVelocity[40] = 200;
    std::vector<uint8_t> longHeader = good;
    longHeader[0] = 200; // a header running into the tables
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t order;
        const char* message; // null: no message
    };
    const Case cases[] = {
        {"empty", {}, Stream_GP::kLittleEndian, "Failure: setChordChunk\nHeader = "},
        {"header only", cut(30), Stream_GP::kLittleEndian, nullptr},
        {"cut in the tables", cut(3000), Stream_GP::kLittleEndian, nullptr},
        {"one byte short", cut(good.size() - 1), Stream_GP::kLittleEndian, nullptr},
        {"wrong header", wrongHeader, Stream_GP::kLittleEndian,
         "Failure: setChordChunk\nHeader = sibrantsynthesizer chord v9.0"},
        {"header length past the header", longHeader, Stream_GP::kLittleEndian, ""},
        {"velocity above 127", badVelocity, Stream_GP::kLittleEndian, nullptr},
        {"swapped byte order", good, Stream_GP::kBigEndian, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        Message_GP::ScopedHandler handler([&](const Message_GP::Box& box) {
            shown.push_back(box.text);
            return box.defaultAnswer();
        });
        const auto before = tablesOf(other);
        // Holds key 1 at velocity 9, so that a refused load can be seen to leave the selection and
        // the held keys alone as well.
        other.selectChord(0);
        other.ons.clear();
        EXPECT_EQ(load(other, c.bytes, c.order), 0) << c.name;
        EXPECT_EQ(tablesOf(other), before) << c.name;
        EXPECT_EQ(other.getCurrentChord(), 0) << c.name;
        EXPECT_EQ(other.velocityOfKey(1), 9) << c.name;
        if (c.message == nullptr) {
            EXPECT_TRUE(shown.empty()) << c.name;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.name;
            // An empty string asks for exactly one message without comparing its text, which here
            // would include bytes of the tables.
            if (*c.message) {
                EXPECT_EQ(shown[0], c.message) << c.name;
            }
        }
    }
}

} // namespace
