/*
 * Checks the synthesizer base through a TestUnit that logs the calls it receives: pitch table,
 * set-up, tempo and rate constants, common parameters, chords, the arpeggiator switch and the
 * editor menus. The pitch table is static and shared between tests, so a test calls initPitchTable
 * before it reads the table or sets up a unit. Unit tests then call the base and compare log and
 * hooks with exact lists, which checks the order of the calls as well as their number. Parameter
 * values are floats that the base truncates to steps, and lengths in samples are truncated too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Menus/PopupMenu_KGL.h"
#include "RecordingKolmProduct.h"
#include "SynthesizerTestUnit.h"

namespace {

// Computes in double the ratio that a table index stands for: 60 entries span an octave and entry
// 1200 is ratio 1, so exactRatio(1260) is 2 and exactRatio(0) is 2^-20. Fractional indices give
// the reference for points between entries.
double exactRatio(double index)
{
    return std::pow(2.0, (index - 1200.0) / 60.0);
}

// Equal temperament in Hz with note 69 at 440, so note 81 gives 880. Fractional notes are valid;
// the tuning test uses 60.5.
double noteFrequency(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Gives a test its own unit with 8 voices at 44100 Hz and blocks of 128. No container is attached,
// so arpeggiator changes take effect inside setParameter.
class UnitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Synthesizer::initPitchTable();
        ASSERT_TRUE(unit.setup(128, 44100.0f, 8));
        // Setup itself releases the voices and calls the hooks. Left in place, those entries would
        // come before what the tests expect and break their exact comparisons.
        unit.log.clear();
        unit.hooks.clear();
    }
    TestUnit unit;
};

// ---- pitch table ----

TEST(PitchTable, EntriesArePowersOfTwoInSixtiethsOfAnOctave)
{
    Synthesizer::initPitchTable();
    const float* table = Synthesizer::getPitchTable();
    const float* diff = Synthesizer::getPitchDiff();
    // Octaves -20 to 20 cover indices 0 to 2400. Powers of two have exact float values, so
    // equality is the right check here.
    for (int octave = -20; octave <= 20; ++octave)
        EXPECT_EQ(table[1200 + 60 * octave], std::ldexp(1.0f, octave)) << octave;
    // Equality holds only if an entry is the double result rounded to float once; a table built by
    // repeated multiplication would gather rounding errors and fail.
    for (int i = 0; i < Synthesizer::pitchTableSize; ++i)
        ASSERT_EQ(table[i], static_cast<float>(exactRatio(i))) << i;
    // Stored float plus difference reaches the exact next power.
    for (int i = 0; i < Synthesizer::pitchTableSize - 1; ++i) {
        // The sum is formed in double because a float sum would round away the very part that the
        // 1e-9 tolerance examines.
        const double next = exactRatio(i + 1);
        ASSERT_NEAR(static_cast<double>(table[i]) + static_cast<double>(diff[i]), next, next * 1e-9) << i;
    }
}

TEST(PitchTable, LookupAtBothEndsAndBetweenEntries)
{
    Synthesizer::initPitchTable();
    const float* table = Synthesizer::getPitchTable();
    const float* diff = Synthesizer::getPitchDiff();
    struct Case
    {
        float index;
        float expected;
    };
    // From index 2400 up, infinity included, the lookup holds the last entry, 2^20 = 1048576. From
    // -1 down it gives 0. NaN, which fails every ordered comparison, must end at 0 as well and not
    // reach the table as an index.
    const Case cases[] = {
        {1200.0f, 1.0f},
        {2400.0f, 1048576.0f},
        {2400.5f, 1048576.0f},
        {1.0e9f, 1048576.0f},
        {std::numeric_limits<float>::infinity(), 1048576.0f},
        {0.0f, table[0]},
        {-0.5f, table[0] + -0.5f * diff[0]}, // still entry 0: the index truncates toward zero
        {-1.0f, 0.0f},
        {-1000.0f, 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Synthesizer::pitchLookup(c.index), c.expected) << c.index;

    // Between entries the lookup interpolates linearly: within the curvature
    // of 2^x over 1/60 octave of the exact ratio.
    for (float index = 0.25f; index < 2400.0f; index += 7.37f) {
        // Linear interpolation over 1/60 octave errs by at most (ln 2 / 60)^2 / 8, about 1.67e-5
        // of the value, so the bound of 2e-5 leaves only a little room for float rounding.
        const double exact = exactRatio(index);
        ASSERT_NEAR(Synthesizer::pitchLookup(index), exact, exact * 2e-5) << index;
    }
}

TEST(PitchTable, NotesAndLevelsReadAtTheirIndices)
{
    Synthesizer::initPitchTable();
    for (double note : {0.0, 20.0, 60.0, 60.5, 69.0, 127.0}) {
        // Sixty entries per octave make five per semitone. The offset places the notes so that the
        // lookup gives Hz directly: note 69 has to read close to 440.
        const float index = static_cast<float>(note) * 5.0f + Synthesizer::noteIndexOffset;
        EXPECT_NEAR(Synthesizer::pitchLookup(index), noteFrequency(note), noteFrequency(note) * 3e-5) << note;
    }
    // x dB at 1200 + x * 3 log2(10) gives 10^(x/20).
    for (float dB : {-60.0f, -6.0f, 0.0f, 12.0f}) {
        // The factor is 60 * log2(10) / 20. For -60 dB the index is about 602.05, where the table
        // reads about 0.001.
        const float index = 1200.0f + dB * 9.965784f;
        EXPECT_NEAR(Synthesizer::pitchLookup(index), std::pow(10.0, dB / 20.0), std::pow(10.0, dB / 20.0) * 3e-5)
            << dB;
    }
}

// ---- set-up ----

TEST(SynthesizerSetup, RunsTheStepsInOrder)
{
    Synthesizer::initPitchTable();
    TestUnit unit;
    EXPECT_TRUE(unit.hasNoise());
    // Learning a controller before setup puts an entry into the map, so the -1 checks at the end
    // prove that setup clears the map and does not merely find it empty.
    unit.setLearn(3, true);
    unit.receive(3, 0, 10, 64);
    ASSERT_EQ(unit.getControllerMapEntry(10), 3);
    ASSERT_TRUE(unit.setup(256, 48000.0f, 3));
    // The rate, tempo and voice count hooks run before init, so a unit's versions of them must
    // cope with state that init has not built yet. The tempo hook then runs once more after init.
    // Setting the block size to 256 here does not call blockSizeChanged.
    EXPECT_EQ(unit.hooks, (std::vector<std::string>{"sampleRateChanged", "tempoChanged", "voiceCountChanged",
                                                    "init", "tempoChanged"}));
    // Key -1 marks a release that is not tied to a key. The three voices are released although
    // none has sounded.
    EXPECT_EQ(unit.log, (std::vector<std::string>{"off0:-1", "off1:-1", "off2:-1"}));
    EXPECT_TRUE(unit.isReady());
    EXPECT_NE(unit.getAccumulator(), nullptr);
    EXPECT_EQ(unit.getBlockSize(), 256);
    EXPECT_EQ(unit.getSampleRate(), 48000.0f);
    EXPECT_EQ(unit.getVoiceCount(), 3);
    EXPECT_EQ(unit.getTempo(), 120.0);
    for (int c = 0; c < MidiReceiver::controllerCount; ++c)
        ASSERT_EQ(unit.getControllerMapEntry(c), -1);
}

TEST(SynthesizerSetup, FailuresAreReported)
{
    Synthesizer::initPitchTable();
    // A refused voice count ends setup before init and leaves the unit not ready.
    TestUnit noVoices;
    noVoices.voiceCountResult = false;
    EXPECT_FALSE(noVoices.setup(128, 44100.0f, 8));
    EXPECT_FALSE(noVoices.isReady());
    EXPECT_EQ(std::count(noVoices.hooks.begin(), noVoices.hooks.end(), "init"), 0);

    // Here isReady stays true although setup returned false, so isReady alone does not reveal a
    // failed init.
    TestUnit noInit;
    noInit.initResult = false;
    EXPECT_FALSE(noInit.setup(128, 44100.0f, 8));
    EXPECT_TRUE(noInit.isReady());
    EXPECT_EQ(noInit.hooks.back(), "init"); // no tempo set-up after a failed init
}

// ---- time ----

TEST_F(UnitFixture, TempoUsesTheSinglePrecisionFactor)
{
    EXPECT_EQ(unit.getSamplesPerBeat(), 22049.998f);
    EXPECT_NE(unit.getSamplesPerBeat(), 22050.0f);

    unit.setParameter(4, 0.3f); // "1/4": one beat
    unit.setParameter(9, 0.4f); // "1 bar": four beats
    // Lengths are truncated: 22049.998 becomes 22049, and 4 x 22049.998 = 88199.992 becomes 88199.
    // Rounding, or a factor in double precision, would give 22050 and 88200 and shift the steps by
    // a sample.
    EXPECT_EQ(unit.stepLength(), 22049);
    EXPECT_EQ(unit.chordStepLength(), 88199);

    unit.setTempo(60.0);
    EXPECT_EQ(unit.getSamplesPerBeat(), 44099.996f);
    EXPECT_EQ(unit.stepLength(), 44099);
    EXPECT_EQ(unit.chordStepLength(), 176399);
    EXPECT_EQ(unit.hooks.back(), "tempoChanged");
}

TEST_F(UnitFixture, SampleRateSetsTheTimeConstants)
{
    const double rate = 44100.0;
    EXPECT_FLOAT_EQ(unit.angularStep(), static_cast<float>(2.0 * std::numbers::pi / rate));
    // The note steps come from the interpolated pitch table, hence the relative tolerance of 3e-5,
    // while the constants computed directly from the rate are compared to float accuracy.
    EXPECT_NEAR(unit.stepOfNote60(), 2.0 * std::numbers::pi * noteFrequency(60) / rate, 3e-5 * unit.stepOfNote60());
    EXPECT_NEAR(unit.stepOfNote20(), 2.0 * std::numbers::pi * noteFrequency(20) / rate, 3e-5 * unit.stepOfNote20());
    EXPECT_FLOAT_EQ(unit.samplesPerMillisecond(), 44.1f);
    EXPECT_FLOAT_EQ(unit.periodOfValue(), 64.0f / 44100.0f);

    // Master tuning reaches the note steps only at the next rate set-up.
    unit.setParameter(1, 1.0f); // +0.5 semitone
    EXPECT_NEAR(unit.stepOfNote60(), 2.0 * std::numbers::pi * noteFrequency(60) / rate, 3e-5 * unit.stepOfNote60());
    // Setting the rate that is already in use still recomputes the note steps, now with the
    // tuning, but does not call the hook.
    unit.setSampleRate(44100.0f);
    EXPECT_EQ(std::count(unit.hooks.begin(), unit.hooks.end(), "sampleRateChanged"), 0); // same rate
    EXPECT_NEAR(unit.stepOfNote60(), 2.0 * std::numbers::pi * noteFrequency(60.5) / rate,
                3e-5 * unit.stepOfNote60());

    // Cleared so that front() is the first hook of this change. The tempo is still 120 BPM, so the
    // new rate alone moves a beat to 48000 / 2 = 24000 samples.
    unit.hooks.clear();
    unit.setSampleRate(48000.0f);
    EXPECT_EQ(unit.hooks.front(), "sampleRateChanged");
    EXPECT_NEAR(unit.getSamplesPerBeat(), 24000.0f, 0.01f);
}

TEST_F(UnitFixture, BlockSizeChangesOnlyToAnotherSizeOfTwoOrMore)
{
    // 128 is the size already set, and 1 and -5 are below the minimum of 2, so neither the size
    // nor the hook list may change.
    unit.setBlockSize(128);
    unit.setBlockSize(1);
    unit.setBlockSize(-5);
    EXPECT_TRUE(unit.hooks.empty());
    EXPECT_EQ(unit.getBlockSize(), 128);
    unit.setBlockSize(2);
    EXPECT_EQ(unit.hooks, (std::vector<std::string>{"blockSizeChanged"}));
    EXPECT_EQ(unit.getBlockSize(), 2);
}

// ---- common parameters ----

struct DisplayCase
{
    int index;
    float value;
    // The expected return value; false means that there is no text for this index or value.
    bool answer;
    // A nullptr skips the text comparison, so these cases check the return value alone.
    const char* text;
};

TEST_F(UnitFixture, CommonParameterTexts)
{
    // Stepped values truncate: rate 0.3 is step 3, "1/4", and 0.9 is step 9, "1/16T". Rate 1.2
    // lies past the last step and still answers true, with an empty text, whereas mode 1.0 answers
    // false. Tuning shows the value minus 0.5, so 0.75 reads 0.250.
    const DisplayCase cases[] = {
        {0, 0.7f, true, "0.70"},     {1, 0.75f, true, "0.250"},  {1, 0.0f, true, "-0.500"},
        {2, 0.333f, true, "0.33"},   {3, 1.0f, true, "on"},      {3, 0.4f, true, "off"},
        {3, 0.5f, true, "on"},       {4, 0.0f, true, "1/2"},     {4, 0.3f, true, "1/4"},
        {4, 0.5f, true, "1/4T"},    {4, 0.9f, true, "1/16T"},   {4, 1.0f, true, "1/32"},
        {4, 1.2f, true, ""},         {5, 0.0f, true, "Up"},      {5, 0.25f, true, "Down"},
        {5, 0.5f, true, "Up/Dwn"},   {5, 0.75f, true, "Rand"},   {5, 1.0f, false, nullptr},
        {5, 1.5f, false, nullptr},   {6, 0.0f, true, "Length"},  {6, 1.0f, true, "Length"},
        {7, 0.25f, true, "0.25"},    {8, 0.5f, true, "0.50"},    {9, 0.9f, true, "0.90"},
        {10, 0.5f, false, nullptr},  {-1, 0.5f, false, nullptr},
    };
    for (const DisplayCase& c : cases) {
        unit.setParameter(c.index, c.value);
        // Prefilled so that the case with an empty text fails if nothing is written to the buffer.
        char text[Synthesizer::displayTextCapacity] = "unchanged";
        EXPECT_EQ(unit.getParameterDisplay(c.index, text), c.answer) << c.index << " " << c.value;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
        }
    }
}

TEST_F(UnitFixture, CommonParameterEffects)
{
    // Off begins above one half; 0.5 itself leaves the unit running, unlike the arpeggiator
    // switch, which is on at 0.5.
    unit.setParameter(0, 0.51f);
    EXPECT_TRUE(unit.isOff());
    unit.setParameter(0, 0.5f);
    EXPECT_FALSE(unit.isOff());
    unit.setParameter(1, 0.2f);
    EXPECT_FLOAT_EQ(unit.getMasterTune(), -0.3f);

    struct Case
    {
        float value;
        int chordMode;
        int stepIndex;
        int stepLength;
    };
    // The mode is the value times 2 and the step the value times 5, both truncated: 0.49 gives
    // 0.98, mode 0, and 2.45, step 2. Steps last 1, 2, 4, 8, 16 and 32 beats, so step 5 is 32 x
    // 22049.998, truncated to 705599.
    const Case cases[] = {
        {0.0f, 0, 0, 22049}, {0.49f, 0, 2, 88199}, {0.5f, 1, 2, 88199}, {0.99f, 1, 4, 352799}, {1.0f, 2, 5, 705599},
    };
    for (const Case& c : cases) {
        unit.setParameter(8, c.value);
        unit.setParameter(9, c.value);
        EXPECT_EQ(unit.getChordMode(), c.chordMode) << c.value;
        EXPECT_EQ(unit.chordStepIndex(), c.stepIndex) << c.value;
        EXPECT_EQ(unit.chordStepLength(), c.stepLength) << c.value;
    }
}

TEST_F(UnitFixture, ArpeggiatorNoteLengthsFollowTheArticulationAtTheNextRate)
{
    unit.setParameter(4, 0.6f); // "1/8" at 120 BPM: 11024.999 samples
    EXPECT_EQ(unit.arpRateIndex(), 6);
    EXPECT_EQ(unit.stepLength(), 11024);
    EXPECT_EQ(unit.noteOffAt(), 10142); // "Normal"

    struct Case
    {
        float articulation;
        int noteOffAt;
    };
    // Value times 5 picks the articulation: 0.2 is Legato, the whole step; 0.4 is Short, half of
    // 11024.999, truncated to 5512; 1.0 is Click, 2 percent, truncated to 220. Normal ends at
    // about 92 percent of the step.
    const Case cases[] = {{0.2f, 11024}, {0.4f, 5512}, {1.0f, 220}, {0.0f, 10142}};
    for (const Case& c : cases) {
        const int before = unit.noteOffAt();
        unit.setParameter(6, c.articulation);
        EXPECT_EQ(unit.noteOffAt(), before) << c.articulation; // waits for the rate
        unit.setParameter(4, 0.6f);
        EXPECT_EQ(unit.noteOffAt(), c.noteOffAt) << c.articulation;
        EXPECT_EQ(unit.stepLength(), 11024);
    }
}

TEST_F(UnitFixture, LearntControllerGoesThroughSetParameterNotify)
{
    unit.setLearn(7, true);
    unit.receive(3, 0, 20, 64); // completes the learn, not applied
    EXPECT_TRUE(unit.notified.empty());
    unit.receive(3, 0, 20, 127);
    unit.receive(3, 0, 21, 127); // not learnt
    unit.receive(3, 0, 127, 127); // controller 127 has no entry
    // Of the four messages only the second is applied, and its data value 127 becomes exactly 1.0.
    ASSERT_EQ(unit.notified.size(), 1u);
    EXPECT_EQ(unit.notified[0].index, 7);
    EXPECT_EQ(unit.notified[0].value, 1.0f);
    EXPECT_TRUE(unit.notified[0].notify);
    EXPECT_EQ(unit.params[7], 1.0f);
}

// ---- chords and the arpeggiator switch ----

TEST_F(UnitFixture, NotesSelectChordsInChordMode)
{
    // The twelve chords are numbered 0 to 11; 12, one past the last, means that no chord is
    // selected.
    unit.allocateChordMemories(12);
    EXPECT_EQ(unit.getCurrentChord(), 12);
    unit.chord(2)[62] = 90;
    unit.chord(2)[69] = 70;
    unit.setParameter(8, 0.5f); // chord mode 1
    // Note 62 selects chord 62 mod 12 = 2. The velocities stored in the chord, 90 and 70, are
    // played, and the 100 of the incoming note goes unused.
    unit.noteOn(62, 100);
    EXPECT_EQ(unit.getCurrentChord(), 2);
    EXPECT_EQ(unit.log, (std::vector<std::string>{"on0:62", "on1:69"}));
    EXPECT_EQ(unit.velocities, (std::vector<int>{90, 70}));

    unit.log.clear();
    unit.noteOff(63, 0); // not the current chord
    EXPECT_TRUE(unit.log.empty());
    unit.noteOff(74, 0); // 74 mod 12 = 2: no chord
    EXPECT_EQ(unit.log, (std::vector<std::string>{"off0:62", "off1:69"}));
    EXPECT_EQ(unit.getCurrentChord(), 12);
}

TEST_F(UnitFixture, SwitchingChordsRestartsSharedKeys)
{
    unit.allocateChordMemories(12);
    unit.chord(0)[60] = 100;
    unit.chord(1)[60] = 50;
    unit.chord(1)[64] = 60;
    unit.selectChord(0);
    // Key 60 belongs to both chords, yet it is released and started again with the new chord's
    // velocity, 50. It moves to voice 1 because the released voice 0 joins the end of the free
    // voices.
    unit.selectChord(1);
    EXPECT_EQ(unit.log, (std::vector<std::string>{"on0:60", "off0:60", "on1:60", "on2:64"}));
    EXPECT_EQ(unit.velocities, (std::vector<int>{100, 50, 60}));
    unit.selectChord(13); // beyond the count: ignored
    unit.selectChord(-2);
    EXPECT_EQ(unit.getCurrentChord(), 1);
    unit.log.clear();
    unit.selectChord(-1); // every key up, selection kept
    EXPECT_EQ(unit.log, (std::vector<std::string>{"off1:60", "off2:64"}));
    EXPECT_EQ(unit.getCurrentChord(), 1);
}

TEST_F(UnitFixture, ResetReleasesEveryKey)
{
    unit.noteOn(60, 100);
    unit.noteOn(72, 100);
    // These releases carry their key numbers, unlike those of resetVoices, which are logged with
    // key -1.
    unit.reset();
    EXPECT_EQ(unit.log, (std::vector<std::string>{"on0:60", "on1:72", "off0:60", "off1:72"}));
    EXPECT_EQ(unit.keysHeld(), 0);
}

TEST_F(UnitFixture, ArpeggiatorOnReleasesHeldKeysAndTakesOverTheKeys)
{
    unit.noteOn(60, 100);
    unit.setParameter(3, 1.0f); // no container: applied at once
    EXPECT_TRUE(unit.isArpOn());
    EXPECT_EQ(unit.log, (std::vector<std::string>{"on0:60", "off0:60"}));
    unit.log.clear();
    unit.noteOn(64, 99);
    EXPECT_TRUE(unit.log.empty()); // the arpeggiator plays the keys
    EXPECT_EQ(unit.velocityOfKey(64), 99);
    // Switching off clears the velocity kept for key 64. The next note starts on voice 1, since
    // voice 0 was released after the others became free and waits behind them.
    unit.setParameter(3, 0.0f);
    EXPECT_FALSE(unit.isArpOn());
    EXPECT_EQ(unit.velocityOfKey(64), 0);
    unit.noteOn(65, 90);
    EXPECT_EQ(unit.log, (std::vector<std::string>{"on1:65"}));
}

TEST(SynthesizerThreads, ArpeggiatorChangesWaitForTheNextBlockWithAContainer)
{
    Synthesizer::initPitchTable();
    testsupport::RecordingKolmProduct container;
    TestUnit unit;
    // With a container attached, the base holds arpeggiator changes back until a block is
    // processed; the fixture, which has none, shows the immediate case.
    unit.container = &container;
    ASSERT_TRUE(unit.setup(128, 44100.0f, 8));
    unit.noteOn(60, 100);
    unit.log.clear();

    unit.setParameter(3, 1.0f);
    unit.setParameter(5, 0.5f);
    EXPECT_FALSE(unit.isArpOn());
    EXPECT_EQ(unit.getArpMode(), 0);
    EXPECT_TRUE(unit.log.empty()); // the voices are untouched off the audio thread

    // No MIDI is queued in the container, so the release of key 60 can come only from the
    // arpeggiator being switched on.
    unit.process(nullptr, nullptr, 128);
    EXPECT_TRUE(unit.isArpOn());
    EXPECT_EQ(unit.getArpMode(), 2);
    EXPECT_EQ(unit.log, (std::vector<std::string>{"off0:60"}));

    unit.log.clear();
    unit.process(nullptr, nullptr, 128); // applied once only
    EXPECT_TRUE(unit.log.empty());
}

TEST(SynthesizerWiring, EngineComesFromTheContainer)
{
    TestUnit unit;
    EXPECT_EQ(unit.getEngine(), nullptr);
    testsupport::RecordingKolmProduct container;
    // A local int lends a distinct address. The test compares the pointer and never dereferences
    // it, so it needs no real engine.
    int engine = 0;
    container.engine = reinterpret_cast<KolmApp*>(&engine);
    unit.container = &container;
    EXPECT_EQ(unit.getEngine(), reinterpret_cast<KolmApp*>(&engine));
}

TEST(SynthesizerDefaults, BaseAnswers)
{
    // Setup is not run here, so these are the values of a newly constructed unit. Chord 12 means
    // none even while the chord count is 0.
    TestUnit unit;
    EXPECT_EQ(unit.getOutputLevel(), 0.0f);
    EXPECT_EQ(unit.getCurrentProgram(), 0);
    for (int type = 0; type <= 9; ++type)
        EXPECT_EQ(unit.getChunkSize(type), 0);
    EXPECT_EQ(unit.getChordCount(), 0);
    EXPECT_EQ(unit.getCurrentChord(), 12);
    EXPECT_FALSE(unit.isArpOn());
    EXPECT_EQ(unit.getSamplesPerBeat(), 44100.0f);
}

// ---- the editor's menus ----

TEST(SynthesizerMenus, EachItemIndexIsItsStep)
{
    struct Case
    {
        // A plain function pointer is enough because the fill functions are static; filling a menu
        // needs no unit.
        void (*fill)(PopupMenu_KGL*);
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {Synthesizer::fillArpRateMenu,
         {"1/2", "3/8", "1/2T", "1/4", "3/16", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32"}},
        {Synthesizer::fillArpModeMenu, {"Up", "Down", "Up/Down", "Random", "Basso"}},
        {Synthesizer::fillArpNoteLengthMenu,
         {"Normal", "Legato", "Short (50%)", "Staccato", "Staccatiss", "Click (2%)"}},
        {Synthesizer::fillChordStepLengthMenu, {"1 beat", "2 beats", "1 bar", "2 bars", "4 bars", "8 bars"}},
    };
    for (const Case& c : cases) {
        PopupMenu_KGL menu;
        // The old item and the two indices set to 0 show that a fill replaces the contents and
        // returns both indices to -1, where appending would leave a wrong count.
        menu.addItem("stale", nullptr, 7);
        menu.setSelectedIndex(0);
        menu.setHighlightIndex(0);
        c.fill(&menu);
        ASSERT_EQ(menu.getItemCount(), static_cast<int>(c.texts.size()));
        for (int i = 0; i < menu.getItemCount(); ++i) {
            EXPECT_EQ(menu.getItem(i)->text, c.texts[i]) << i;
            // The ids are all 0, so an item's position is what identifies its step. Inserting or
            // reordering items would change the meaning of a choice: index 3 of the rate menu is
            // the "1/4" that parameter value 0.3 shows.
            EXPECT_EQ(menu.getItem(i)->id, 0);
        }
        EXPECT_EQ(menu.getSelectedIndex(), -1);
        EXPECT_EQ(menu.getHighlightIndex(), -1);
        // A null menu has to be tolerated; returning without a crash is the whole check.
        c.fill(nullptr);
    }
}

} // namespace
