/*
 * Drives a file-playing unit from outside and compares its output sample by sample with files
 * whose contents are known in advance. Data runs from a WAV built in memory, through the temporary
 * folder and the fake root's loader, into the unit; blocks are then pushed through process and
 * collected. The Tape fixture owns the unit with its container, root and editor, and two derived
 * fixtures add queued MIDI events and chunk streams. The links have to be set before setup, and a
 * sound needs a loaded file, parameter 0 lowered, and then the play switch or, in MIDI mode, a
 * note.
 */
#include "Synth/SibrantTape.h"

#include "Files/FileName_GP.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SampleRateSource.h"
#include "System/Message_GP.h"
#include "TestSupport.h"
#include "forms/Sibrant/SibrantEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float rate44k = 44100.0f;
// Block size given to setup and the largest one run passes to process. One MIDI block therefore
// has event frames 0 to 127.
constexpr int block = 128;

using Bytes = std::vector<std::uint8_t>;

// ---- WAV files written byte by byte ----

void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// Writes the low half first, so the result is little-endian on any host: 0x12345678 becomes the
// bytes 78 56 34 12.
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putId(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(id[i]));
}

// A 32-bit float WAV: `channels` interleaved channels, channel c of frame n
// holding value(n, c).
Bytes floatWav(int frames, int rate, int channels, const std::function<float(int, int)>& value)
{
    Bytes data;
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c) {
            // The float's bit pattern is copied into an integer so that put32 can write its bytes
            // in file order. A cast of the value would convert it to a whole number instead.
            std::uint32_t bits;
            const float v = value(n, c);
            std::memcpy(&bits, &v, 4);
            put32(data, bits);
        }
    Bytes b;
    putId(b, "RIFF");
    // The RIFF size counts what follows this field: 4 for the WAVE id, 8 + 16 for the format chunk
    // with its header, 8 for the data header, then the samples. For 1000 mono frames that is 36 +
    // 4000 = 4036. A change to the format chunk's length has to be made here too.
    put32(b, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    putId(b, "WAVE");
    putId(b, "fmt ");
    put32(b, 16);
    put16(b, 3); // IEEE float
    put16(b, std::uint32_t(channels));
    put32(b, std::uint32_t(rate));
    // Bytes per second, then bytes per frame. Both follow from 4 bytes per sample: 44100 Hz stereo
    // gives 352800 and 8.
    put32(b, std::uint32_t(rate * channels * 4));
    put16(b, std::uint32_t(channels * 4));
    put16(b, 32);
    putId(b, "data");
    put32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Binary mode keeps bytes of value 10 from being expanded on platforms that translate line ends.
// The stream's destructor flushes and closes the file on return, so a load right after the call
// finds it complete.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Frame n of the ramp file: distinct, exact floats.
float ramp(int n)
{
    // Dividing by a power of two loses nothing, which lets the playback tests compare with ==
    // instead of a tolerance. The + 1 makes frame 0 equal to 1/4096, so the first frame can't be
    // mistaken for silence.
    return float(n + 1) / 4096.0f;
}

// The container: the MIDI queue of the recording double and a sample rate.
class TapeContainer : public testsupport::RecordingKolmProduct, public SampleRateSource
{
public:
    float currentSampleRate() const override { return rate; }
    // Public so that a test can change the rate the container reports separately from the rate
    // handed to setSampleRate.
    float rate = rate44k;
};

// The instrument root as far as the player asks for it.
class FakeRoot : public SibrantTape::RootLink
{
public:
    bool chooseAudioFile(FileName_GP* file, bool filePlayer) override
    {
        // Counted before the null check, so a cancelled choice still shows up as one question
        // asked.
        chooseAsks += 1;
        lastFilePlayerFlag = filePlayer;
        if (!chosen)
            return false;
        *file = FileName_GP(*chosen);
        return true;
    }
    std::int32_t loadSample(const FileName_GP* file, AudioBuffer* sample) override
    {
        // Recorded before the load is tried, so failed attempts are listed too. An empty list
        // therefore proves that no load was requested from the root.
        loads.push_back(file->getFullPath());
        if (duringLoad)
            duringLoad();
        return sample->load(*file);
    }
    bool findTapeFile(const FileName_GP& wanted, FileName_GP* found) override
    {
        // Looks up only the name, ignoring the folder it came from, and doesn't test whether the
        // mapped path exists. That lets a test map a name to a differently named or unloadable
        // file.
        auto it = folder.find(wanted.getName());
        if (it == folder.end())
            return false;
        *found = FileName_GP(it->second);
        return true;
    }
    void showFileError(const FileName_GP& file, std::int32_t code) override
    {
        errors.push_back({file.getFullPath(), code});
    }
    bool isPresetReadInProgress() const override { return presetRead; }

    // Null stands for a cancelled dialog. The string is not owned and has to outlive the
    // chooseFile call that reads it.
    const std::string* chosen = nullptr;
    int chooseAsks = 0;
    bool lastFilePlayerFlag = false;
    std::vector<std::string> loads;
    // Runs inside loadSample before the sample is touched, on the same thread. It gives a test a
    // fixed moment in the middle of a load without needing a second thread.
    std::function<void()> duringLoad;
    std::map<std::string, std::string> folder; // name without extension -> path
    std::vector<std::pair<std::string, std::int32_t>> errors;
    bool presetRead = false;
};

// Base of the other fixtures. Each test gets a new unit, already set up but with no file loaded,
// and a 1000-frame ramp on disk. With 1000 frames, a region parameter reads directly as a frame
// number: 0.25 is frame 250.
class Tape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a unit
        // whose setup failed.
        ASSERT_TRUE(prepare(unit));
        rampFile = dir.file("ramp.wav");
        writeFile(rampFile, floatWav(1000, 44100, 1, [](int n, int) { return ramp(n); }));
    }

    // Connects a unit to the fixture's shared doubles. Tests that need a second unit use it as
    // well, so the loads and errors of both units land in the same root.
    bool prepare(SibrantTape& u)
    {
        // The links come before setup because the container has to be known by then: after setup
        // it is found as the sample's rate source.
        u.container = &container;
        u.setRoot(&root);
        u.editor = &editor;
        return u.setup(block, rate44k, 1);
    }

    // A unit that is switched on and has the ramp file.
    void loadRamp()
    {
        // A failing ASSERT leaves only this helper, not the test that called it, so the test would
        // carry on with the unit still empty.
        ASSERT_EQ(unit.loadFile(FileName_GP(rampFile)), AudioBuffer::loadOk);
        unit.setParameter(0, 0.0f);
    }

    // Runs `samples` samples, block by block, into a buffer that starts as
    // `fill`; answers the output.
    std::vector<float> run(int samples, float fill = 0.5f)
    {
        std::vector<float> out;
        float buffer[block];
        // Both entries point to the same memory, and the array is passed as input and as output.
        // Processing is thus in place: whatever the unit doesn't overwrite comes back as the fill
        // value, which is how silence written by the unit differs from a buffer left alone.
        float* buffers[2] = {buffer, buffer};
        while (samples > 0) {
            // The last block may be shorter, so exactly the requested number of frames passes: 300
            // samples go in as 128, 128 and 44. The position checks rely on this.
            const int n = std::min(samples, block);
            std::fill_n(buffer, n, fill);
            unit.process(buffers, buffers, n);
            out.insert(out.end(), buffer, buffer + n);
            samples -= n;
        }
        return out;
    }

    // Members are destroyed in reverse order, so the unit goes before the editor, root and
    // container it holds pointers to. Keep it declared after them.
    testsupport::TempDir dir;
    TapeContainer container;
    FakeRoot root;
    SibrantEditor editor;
    SibrantTape unit;
    std::string rampFile;
};

// ------------------------------------------------------------ set-up and parameters

TEST_F(Tape, SetUpGivesItsDefaultsAndTheContainerAsRateSource)
{
    EXPECT_EQ(unit.numParameters(), 17);
    EXPECT_EQ(unit.numTargets(), 17);
    EXPECT_EQ(unit.getParameter(11), 1.0f);
    EXPECT_EQ(unit.getParameter(12), 1.0f);
    EXPECT_EQ(unit.getParameter(13), 0.0f);
    EXPECT_TRUE(unit.isLooping());
    EXPECT_FALSE(unit.isMidiMode());
    EXPECT_FALSE(unit.isPlaying());
    EXPECT_FALSE(unit.isLoaded());
    EXPECT_EQ(unit.getNoteKey(), -1);
    EXPECT_EQ(unit.getFrameCount(), 0);
    ASSERT_NE(unit.getSample(), nullptr);
    EXPECT_EQ(unit.getSample()->getRateSource(), static_cast<const SampleRateSource*>(&container));

    char text[SibrantTape::fileNameCapacity];
    unit.getFileName(text);
    EXPECT_STREQ(text, "file not found");
    for (int i = 0; i < 17; ++i) {
        // Starting from "x" shows that the text was written by the call and not left over from the
        // previous index.
        char display[Synthesizer::displayTextCapacity] = "x";
        EXPECT_TRUE(unit.getParameterDisplay(i, display)) << i;
        EXPECT_STREQ(display, "Kolm") << i;
    }
    char display[Synthesizer::displayTextCapacity];
    EXPECT_FALSE(unit.getParameterDisplay(17, display));
    EXPECT_FALSE(unit.getParameterDisplay(-1, display));
}

// Checks the stored value and the switches derived from it. The loop and MIDI switches turn on
// strictly above 0.5, so 0.5 is off and 0.51 is on. Values beyond the range land on the nearer
// limit, 2.0 on 1.0 and -1.0 on 0.0, while a NaN, which has no nearer limit, becomes 0.0.
TEST_F(Tape, ValuesAreClampedBadIndicesIgnoredAndTheSwitchesFollow)
{
    const struct
    {
        int index;
        float value;
        float stored;
    } cases[] = {
        {12, 0.5f, 0.5f}, {12, 0.51f, 0.51f}, {16, 2.0f, 1.0f}, {16, -1.0f, 0.0f},
        {15, std::numeric_limits<float>::quiet_NaN(), 0.0f}, {14, 0.75f, 0.75f},
    };
    for (const auto& c : cases) {
        unit.setParameter(c.index, c.value);
        EXPECT_EQ(unit.getParameter(c.index), c.stored) << c.index << " " << c.value;
        if (c.index == 12) {
            EXPECT_EQ(unit.isLooping(), c.stored > 0.5f);
        }
        if (c.index == 16) {
            EXPECT_EQ(unit.isMidiMode(), c.stored > 0.5f);
        }
    }
    // An index outside 0 to 16 is dropped when setting and answers 0 when reading, so callers get
    // a defined value at both ends.
    unit.setParameter(17, 1.0f);
    unit.setParameter(-1, 1.0f);
    EXPECT_EQ(unit.getParameter(17), 0.0f);
    EXPECT_EQ(unit.getParameter(-1), 0.0f);

    // Common parameter 0 switches the unit off above 0.5.
    unit.setParameter(0, 1.0f);
    EXPECT_TRUE(unit.isOff());
    unit.setParameter(0, 0.5f);
    EXPECT_FALSE(unit.isOff());
}

// The index alone doesn't identify a control, as each panel has its own dirty table. The second
// check makes sure that index 13 is marked on the file player's panel and not also on input A's.
TEST_F(Tape, NotifyingSetterReachesTheFilePlayerPanel)
{
    unit.setParameterNotify(13, 1.0f, true);
    EXPECT_EQ(unit.getParameter(13), 1.0f);
    EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::filePlayerPanel)->isDirty(13, 0));
    EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::inputAPanel)->isDirty(13, 0));
}

// The parameters are fractions of the file's length, so 0.25 and 0.75 of 1000 frames give 250 and
// 750. When the end is not above the start, the region becomes 64 frames long, which keeps it from
// being empty: 0.5 and 0.25 give 500 to 564.
TEST_F(Tape, RegionFollowsParametersTenAndEleven)
{
    loadRamp();
    const struct
    {
        float start;
        float end;
        std::uint32_t regionStart;
        std::uint32_t regionEnd;
    } cases[] = {
        {0.5f, 0.25f, 500, 564},  // end before start: 64 frames from the start
        {0.0f, 1.0f, 0, 1000},
        {0.25f, 0.75f, 250, 750},
        {0.3f, 0.3f, 300, 364},   // equal: 64 frames
        {1.0f, 1.0f, 1000, 1064}, // past the data, which then reads as silence
        {0.0f, 0.0f, 0, 64},
    };
    for (const auto& c : cases) {
        // Start and end arrive one at a time, so the region between the two calls mixes the new
        // start with the end of the previous case. Only the state after both is checked, and it
        // must not depend on that mixture.
        unit.setParameter(10, c.start);
        unit.setParameter(11, c.end);
        EXPECT_EQ(unit.getRegionStart(), c.regionStart) << c.start << " " << c.end;
        EXPECT_EQ(unit.getRegionEnd(), c.regionEnd) << c.start << " " << c.end;
        EXPECT_EQ(unit.getPosition(), c.regionStart) << "a stopped player waits at the start";
    }
}

// ------------------------------------------------------------ playback

TEST_F(Tape, OffLeavesTheBufferAndNothingLoadedIsSilence)
{
    // Off: the live input stays in the buffer.
    unit.setParameter(0, 1.0f);
    for (float v : run(200, 0.25f))
        ASSERT_EQ(v, 0.25f);
    // On, no file: silence even while "playing".
    unit.setParameter(0, 0.0f);
    unit.setParameter(13, 1.0f);
    for (float v : run(200, 0.25f))
        ASSERT_EQ(v, 0.0f);
    // A null buffer is left alone.
    float* none[1] = {nullptr};
    // There is nothing to compare here: the check is that the call returns with play switched on
    // and no buffer to write to.
    unit.process(none, none, block);
}

// The region end is exclusive when looping: frame 349 is followed by frame 100, and frame 350 is
// never heard. The wraps at samples 250, 500 and 750 fall inside blocks, so the test also covers a
// wrap in the middle of a process call.
TEST_F(Tape, LoopedRegionPlaysTheFileFramesOverAndOver)
{
    loadRamp();
    unit.setParameter(10, 0.1f);  // 100
    unit.setParameter(11, 0.35f); // 350
    unit.setParameter(13, 1.0f);
    const std::vector<float> out = run(1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[i], ramp(100 + i % 250)) << i;
    EXPECT_TRUE(unit.isPlaying());
    // Sample 1000 completes the fourth pass of 250 frames, so the position is already back at 100.
    EXPECT_EQ(unit.getPosition(), 100u + 1000u % 250u);
}

// The end is compared after the position has advanced. Frame 600 is still played although the
// region now ends at 300; the position then becomes 601, lies past the end and goes to the start,
// so the next sample is frame 100.
TEST_F(Tape, RegionEndMovedBelowThePositionWrapsAtOnce)
{
    loadRamp();
    unit.setParameter(13, 1.0f);
    run(600);
    unit.setParameter(10, 0.1f);
    unit.setParameter(11, 0.3f);
    EXPECT_EQ(unit.getPosition(), 600u) << "moving the region does not move a playing position";
    const std::vector<float> out = run(3);
    EXPECT_EQ(out[0], ramp(600));
    EXPECT_EQ(out[1], ramp(100));
    EXPECT_EQ(out[2], ramp(101));
}

// The region holds 250 frames, but without the loop only 249 are heard. Output sample 249 moves
// the position from 749 to 750, and reaching the end stops the player and silences that very
// sample. With the loop on, the same frame would be played.
TEST_F(Tape, WithoutLoopTheRegionEndStopsAndRewinds)
{
    loadRamp();
    unit.setParameter(10, 0.5f);  // 500
    unit.setParameter(11, 0.75f); // 750
    unit.setParameter(12, 0.0f);
    unit.setParameter(13, 1.0f);
    const std::vector<float> out = run(3 * block, 0.5f);
    // 249 frames are heard; the sample that reaches the end is already silent.
    for (int i = 0; i < 249; ++i)
        ASSERT_EQ(out[i], ramp(500 + i)) << i;
    for (std::size_t i = 249; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FALSE(unit.isPlaying());
    EXPECT_EQ(unit.getPosition(), 500u);

    // Play again starts from the region start.
    unit.setParameter(13, 0.0f);
    unit.setParameter(13, 1.0f);
    EXPECT_EQ(run(1)[0], ramp(500));
}

// Stop comes from the play parameter here and from reset further down. Both send the position back
// to the region start, but reset also has to lower the parameter itself, or the stored switch
// would disagree with the stopped player.
TEST_F(Tape, StopSilencesAndRewinds)
{
    loadRamp();
    unit.setParameter(13, 1.0f);
    run(300);
    unit.setParameter(13, 0.0f);
    EXPECT_FALSE(unit.isPlaying());
    EXPECT_EQ(unit.getPosition(), 0u);
    for (float v : run(block, 0.5f))
        ASSERT_EQ(v, 0.0f);

    // A reset stops playback too.
    unit.setParameter(13, 1.0f);
    run(10);
    unit.reset();
    EXPECT_FALSE(unit.isPlaying());
    EXPECT_EQ(unit.getParameter(13), 0.0f);
    EXPECT_EQ(unit.getPosition(), 0u);
}

// Ten samples play frames 0 to 9 and leave the position at 10. Pause then repeats frame 10 without
// advancing, and playback resumes with that same frame, so none is skipped. The pause switch is
// already on at exactly 0.5, unlike the loop switch.
TEST_F(Tape, PauseHoldsTheCurrentSampleUntilLowered)
{
    loadRamp();
    unit.setParameter(13, 1.0f);
    run(10);
    unit.setParameter(14, 0.5f);
    for (float v : run(300))
        ASSERT_EQ(v, ramp(10));
    EXPECT_EQ(unit.getPosition(), 10u);
    unit.setParameter(14, 0.49f);
    const std::vector<float> out = run(3);
    EXPECT_EQ(out[0], ramp(10));
    EXPECT_EQ(out[1], ramp(11));
    EXPECT_EQ(out[2], ramp(12));
}

TEST_F(Tape, OnlyTheFirstChannelOfAStereoFilePlays)
{
    const std::string stereo = dir.file("stereo.wav");
    // The second channel is a constant -1.0, so even a slight mix of the channels would break the
    // exact comparison.
    writeFile(stereo, floatWav(500, 44100, 2, [](int n, int c) { return c == 0 ? ramp(n) : -1.0f; }));
    ASSERT_EQ(unit.loadFile(FileName_GP(stereo)), AudioBuffer::loadOk);
    unit.setParameter(0, 0.0f);
    unit.setParameter(13, 1.0f);
    const std::vector<float> out = run(500);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(out[i], ramp(i)) << i;
}

TEST_F(Tape, AFileOfAnotherRateIsPlayedAtTheEngineRate)
{
    // A 1 kHz sine at 22050 Hz comes out as a 1 kHz sine at 44100 Hz.
    const double pi = 3.14159265358979323846;
    const std::string slow = dir.file("slow.wav");
    writeFile(slow, floatWav(22050, 22050, 1,
                             [&](int n, int) { return float(0.5 * std::sin(2 * pi * 1000.0 * n / 22050.0)); }));
    ASSERT_EQ(unit.loadFile(FileName_GP(slow)), AudioBuffer::loadOk);
    // One second of sound is 22050 frames in the file and 44100 once loaded at the engine's rate.
    // Lengths and positions are therefore counted in converted frames, not in those of the file.
    EXPECT_EQ(unit.getFrameCount(), 44100);
    unit.setParameter(0, 0.0f);
    unit.setParameter(13, 1.0f);
    const std::vector<float> out = run(4096);
    // The first eight samples are left out of the comparison. The tolerance is 0.4 percent of the
    // sine's peak of 0.5, since converted samples can't be expected to match exactly.
    for (int i = 8; i < 4096; ++i)
        ASSERT_NEAR(out[i], 0.5 * std::sin(2 * pi * 1000.0 * i / 44100.0), 2e-3) << i;
}

// ------------------------------------------------------------ MIDI mode

class TapeMidi : public Tape
{
protected:
    void SetUp() override
    {
        Tape::SetUp();
        loadRamp();
        // The play switch stays down in this fixture, so any sound in the MIDI tests comes from a
        // note.
        unit.setParameter(16, 1.0f);
        unit.setParameter(10, 0.2f); // 200
        unit.setParameter(11, 0.6f); // 600
    }
    // One block with the given events (frame, status, data1, data2).
    std::vector<float> blockWith(const std::vector<testsupport::RecordingKolmProduct::Event>& events)
    {
        // The queue and its read index belong to the container and outlast a block. Replacing the
        // events without returning the index to 0 would make the unit start reading in the middle
        // of the new list, or after its end.
        container.events = events;
        container.readIndex = 0;
        return run(block);
    }
};

TEST_F(TapeMidi, NoteStartsFromTheRegionStartAndOnlyItsOwnReleaseStops)
{
    // The position runs on while no note plays, the output stays silent.
    for (float v : blockWith({}))
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(unit.getPosition(), 200u + block);

    // Note 60 at frame 10.
    std::vector<float> out = blockWith({{10, 0x90, 60, 100}});
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (int i = 10; i < block; ++i)
        ASSERT_EQ(out[i], ramp(200 + i - 10)) << i;
    EXPECT_EQ(unit.getNoteKey(), 60);

    // Releasing another key changes nothing.
    out = blockWith({{0, 0x80, 62, 0}});
    // The note sounded for 128 - 10 = 118 samples of the block before, so this block continues at
    // frame 318 without a gap.
    EXPECT_EQ(out[0], ramp(200 + block - 10));
    EXPECT_TRUE(unit.isPlaying());

    // Releasing the note stops at that sample.
    out = blockWith({{5, 0x80, 60, 0}});
    // Frame 200 + 256 - 10 + 4 = 450 is the last one heard. The release falls on sample 5, which
    // is already silent.
    EXPECT_EQ(out[4], ramp(200 + 2 * block - 10 + 4));
    for (int i = 5; i < block; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FALSE(unit.isPlaying());
    EXPECT_EQ(unit.getNoteKey(), -1);
}

// Separates two displays of the same playback. The text depends on the play switch, which a note
// doesn't raise, while the overview's position follows the player itself. That position is a
// fraction of the whole file, not of the region: 328 of 1000 frames, or 0.328.
TEST_F(TapeMidi, PositionTextStaysAtZeroWithoutThePlaySwitch)
{
    blockWith({{0, 0x90, 60, 100}});
    EXPECT_TRUE(unit.isPlaying());
    char text[SibrantTape::timeTextCapacity];
    unit.getPositionText(text);
    EXPECT_STREQ(text, "00:00.0");
    // The overview's play position follows the note all the same.
    EXPECT_FLOAT_EQ(unit.getPlayPosition(), float(200 + block) / 1000.0f);
}

// The silent run through the region reaches its end about 50 samples into the block, well before
// the note at frame 100. The note must still be taken: the rest of this block stays silent, and
// the sound begins at frame 200 with the next block.
TEST_F(TapeMidi, NoteAfterTheRegionEndInTheSameBlockIsNotLost)
{
    unit.setParameter(12, 0.0f);
    unit.setParameter(11, 0.25f); // region 200..250: ends inside the first block
    std::vector<float> out = blockWith({{100, 0x90, 64, 100}});
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(unit.isPlaying());
    EXPECT_EQ(unit.getNoteKey(), 64);
    out = blockWith({});
    // Again 49 of the region's 50 frames are heard, because the sample that reaches the end is
    // silent without the loop.
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(out[i], ramp(200 + i)) << i;
    EXPECT_EQ(out[49], 0.0f);
}

// Controller 64 goes down at frame 1, before the release at frame 2, so the release is held back.
// Raising the pedal in the next block carries it out at that sample: sample 2 still sounds and
// sample 3 is silent.
TEST_F(TapeMidi, SustainPedalHoldsTheNoteUntilItGoesUp)
{
    blockWith({{0, 0x90, 60, 100}, {1, 0xB0, 64, 127}, {2, 0x80, 60, 0}});
    EXPECT_TRUE(unit.isPlaying());
    std::vector<float> out = blockWith({{3, 0xB0, 64, 0}});
    EXPECT_NE(out[2], 0.0f);
    for (int i = 3; i < block; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_FALSE(unit.isPlaying());
}

TEST_F(TapeMidi, NotesOutsideMidiModeDoNothing)
{
    unit.setParameter(16, 0.0f);
    // The voice calls are made directly, without the event queue. Outside MIDI mode neither may
    // act: a note on doesn't start the player, and a note off doesn't stop one started with the
    // switch.
    unit.voiceOn(0, 60, 100);
    EXPECT_FALSE(unit.isPlaying());
    unit.setParameter(13, 1.0f);
    unit.voiceOff(0, 60);
    EXPECT_TRUE(unit.isPlaying());
}

// ------------------------------------------------------------ display

TEST(TapeTime, TextsAreMinutesSecondsAndTheLeadingDigitOfTheRest)
{
    const struct
    {
        double ms;
        const char* text;
    } cases[] = {
        {83457.0, "01:23.4"}, {2056.0, "00:02.5"}, {1999.7, "00:01.1"}, {61000.0, "01:01.0"},
        {0.0, "00:00.0"},     {2005.0, "00:02.5"}, {999.4, "00:00.9"},  {600000.0, "10:00.0"},
        {3599999.0, "59:59.9"}, {-5.0, "00:00.0"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00.0"},
    };
    for (const auto& c : cases) {
        char text[SibrantTape::timeTextCapacity];
        SibrantTape::formatTime(c.ms, text);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
}

TEST_F(Tape, LengthAndPositionTexts)
{
    char text[SibrantTape::timeTextCapacity];
    unit.getLengthText(text);
    EXPECT_STREQ(text, "00:00.0");

    // 92610 frames at 44100 Hz: 2100 ms.
    const std::string longer = dir.file("longer.wav");
    writeFile(longer, floatWav(92610, 44100, 1, [](int, int) { return 0.0f; }));
    ASSERT_EQ(unit.loadFile(FileName_GP(longer)), AudioBuffer::loadOk);
    unit.setParameter(0, 0.0f);
    unit.getLengthText(text);
    EXPECT_STREQ(text, "00:02.1");

    unit.getPositionText(text);
    EXPECT_STREQ(text, "00:00.0") << "stopped";
    unit.setParameter(13, 1.0f);
    // 66150 samples are 516 full blocks and one of 102, so the text is taken from a position that
    // isn't a multiple of the block size. The play position is 5/7 of the file.
    run(66150); // 1500 ms
    unit.getPositionText(text);
    EXPECT_STREQ(text, "00:01.5");
    EXPECT_FLOAT_EQ(unit.getPlayPosition(), 66150.0f / 92610.0f);

    // The play switch is still up here, so the zero comes from the unit being off. It is then
    // switched on again before play is lowered, to test the two reasons separately.
    unit.setParameter(0, 1.0f);
    EXPECT_EQ(unit.getPlayPosition(), 0.0f) << "off";
    unit.setParameter(0, 0.0f);
    unit.setParameter(13, 0.0f);
    EXPECT_EQ(unit.getPlayPosition(), 0.0f) << "stopped";
}

TEST_F(Tape, OverviewShowsEachColumnsExtremes)
{
    // Without a file: a flat line in the middle (integer half).
    std::int32_t top[4];
    std::int32_t bottom[4];
    // An odd height shows the rounding: 101 / 2 gives 50.
    unit.getOverview(top, bottom, 4, 101);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(top[c], 50);
        EXPECT_EQ(bottom[c], 50);
    }

    // 10 frames, 4 columns: step 2, frames 8 and 9 are not shown.
    const float values[10] = {0.5f, -0.25f, 0.2f, 0.4f, -0.5f, -0.2f, 1.0f, -1.0f, 0.9f, -0.9f};
    const std::string file = dir.file("shape.wav");
    writeFile(file, floatWav(10, 44100, 1, [&](int n, int) { return values[n]; }));
    ASSERT_EQ(unit.loadFile(FileName_GP(file)), AudioBuffer::loadOk);
    unit.getOverview(top, bottom, 4, 100);
    // mid 50: top = trunc(50 x largest + 50), both extremes starting at 0.
    const std::int32_t wantTop[4] = {75, 70, 50, 100};
    const std::int32_t wantBottom[4] = {37, 50, 25, 0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(top[c], wantTop[c]) << c;
        EXPECT_EQ(bottom[c], wantBottom[c]) << c;
    }

    // More columns than frames: every column is the middle.
    std::int32_t wideTop[16];
    std::int32_t wideBottom[16];
    // 10 / 16 gives a step of 0 frames, so there is nothing to search and each column keeps the
    // middle line.
    unit.getOverview(wideTop, wideBottom, 16, 100);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(wideTop[c], 50);
        EXPECT_EQ(wideBottom[c], 50);
    }
}

// ------------------------------------------------------------ files

TEST_F(Tape, LoadFileKeepsThePreviousFileWhenTheNewOneFails)
{
    loadRamp();
    char text[SibrantTape::fileNameCapacity];
    unit.getFileName(text);
    EXPECT_STREQ(text, "ramp");

    const std::string bad = dir.file("bad.wav");
    writeFile(bad, Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    // Declaring 1 Hz, its 2000 frames would be 88 million at the engine's rate.
    const std::string oneHertz = dir.file("onehertz.wav");
    writeFile(oneHertz, floatWav(2000, 1, 1, [](int n, int) { return ramp(n); }));
    const struct
    {
        std::string path;
        std::int32_t code;
    } cases[] = {
        {dir.file("absent.wav"), AudioBuffer::loadCannotOpen},
        {bad, AudioBuffer::loadBadFormat},
        {oneHertz, AudioBuffer::loadBadFormat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unit.loadFile(FileName_GP(c.path)), c.code) << c.path;
        EXPECT_EQ(unit.getLoadError(), c.code);
        EXPECT_EQ(unit.getMissingFile().getFullPath(), c.path);
        EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
        EXPECT_TRUE(unit.isLoaded()) << "the previous file is loaded again";
        EXPECT_EQ(unit.getFrameCount(), 1000);
        EXPECT_FALSE(unit.isLoading());
    }
    // loadFile only returns the code. Showing an error through the root is left to chooseFile,
    // which a caller of loadFile must allow for.
    EXPECT_TRUE(root.errors.empty());
}

TEST_F(Tape, ChooseFileLoadsOrReportsTheError)
{
    // Cancelled: nothing happens.
    unit.chooseFile();
    EXPECT_EQ(root.chooseAsks, 1);
    EXPECT_TRUE(root.lastFilePlayerFlag);
    EXPECT_TRUE(root.loads.empty());

    root.chosen = &rampFile;
    unit.chooseFile();
    EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
    EXPECT_EQ(unit.getLoadError(), 0);
    EXPECT_TRUE(root.errors.empty());

    const std::string absent = dir.file("gone.wav");
    // The pointer is moved to a new string for each choice. Since the root keeps no copy, the
    // string has to stay alive until chooseFile returns.
    root.chosen = &absent;
    unit.chooseFile();
    EXPECT_EQ(unit.getLoadError(), AudioBuffer::loadCannotOpen);
    ASSERT_EQ(root.errors.size(), 1u);
    EXPECT_EQ(root.errors[0].first, absent);
    EXPECT_EQ(root.errors[0].second, AudioBuffer::loadCannotOpen);
    EXPECT_EQ(unit.getMissingFile().getFullPath(), absent);
    EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
    EXPECT_FALSE(unit.isLoading());

    // A file declaring a rate no sample has is refused as not supported.
    const std::string oneHertz = dir.file("onehertz.wav");
    writeFile(oneHertz, floatWav(2000, 1, 1, [](int n, int) { return ramp(n); }));
    root.chosen = &oneHertz;
    unit.chooseFile();
    ASSERT_EQ(root.errors.size(), 2u);
    EXPECT_EQ(root.errors[1].first, oneHertz);
    EXPECT_EQ(root.errors[1].second, AudioBuffer::loadBadFormat);
}

TEST_F(Tape, SilentWhileALoadRuns)
{
    loadRamp();
    unit.setParameter(13, 1.0f);
    std::vector<float> during;
    // The callback runs in the middle of loadFile and processes a block there, as an audio
    // callback might. Play is up and the ramp was loaded before, so silence can only come from the
    // load in progress.
    root.duringLoad = [&] {
        EXPECT_TRUE(unit.isLoading());
        during = run(block, 0.5f);
        // The panel sees no sample while the loader rewrites it.
        EXPECT_EQ(unit.getFrameCount(), 0);
        std::int32_t top[2];
        std::int32_t bottom[2];
        unit.getOverview(top, bottom, 2, 40);
        EXPECT_EQ(top[0], 20);
        EXPECT_EQ(bottom[1], 20);
    };
    ASSERT_EQ(unit.loadFile(FileName_GP(rampFile)), AudioBuffer::loadOk);
    // Proves that the callback ran. With an empty vector the loop below would pass without
    // checking anything.
    ASSERT_EQ(during.size(), std::size_t(block));
    for (float v : during)
        ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(unit.isLoading());
}

TEST_F(Tape, WithoutARootTheLoadSuspendsTheContainer)
{
    SibrantTape alone;
    alone.container = &container;
    ASSERT_TRUE(alone.setup(block, rate44k, 1));
    // With no root link the unit has no loader to delegate to and still loads the file. The
    // container's suspensions read 0 once the call is over.
    EXPECT_EQ(alone.loadFile(FileName_GP(rampFile)), AudioBuffer::loadOk);
    EXPECT_EQ(alone.getFrameCount(), 1000);
    EXPECT_EQ(container.suspensions, 0);
}

TEST_F(Tape, RateChangeReloadsUnlessAPresetIsBeingRead)
{
    loadRamp();
    // The container is the sample's rate source, so its rate is raised before the unit is told. A
    // reload then converts to 88200 Hz, which doubles the ramp to 2000 frames.
    container.rate = 88200.0f;
    root.presetRead = true;
    unit.setSampleRate(88200.0f);
    EXPECT_EQ(unit.getFrameCount(), 1000);
    root.presetRead = false;
    // The unit already took 88200 while the reload was held back. Going through 44100 makes the
    // next call a change of rate again.
    unit.setSampleRate(rate44k);
    unit.setSampleRate(88200.0f);
    EXPECT_EQ(unit.getFrameCount(), 2000);
    EXPECT_EQ(unit.getRegionEnd(), 2000u);
}

// ------------------------------------------------------------ chunk

Bytes written(MemoryStream_GP& stream)
{
    // After writing, the storage position equals the number of bytes written, so it has to be read
    // before anything moves it. The bytes are copied out because the callers' streams are local.
    const std::int32_t n = stream.getMemoryStorage().tell();
    const std::uint8_t* data = stream.getMemoryStorage().getBuffer();
    return Bytes(data, data + n);
}

// Helpers that turn a unit into bytes and back. The byte order belongs to the stream and is not
// passed to the unit, so reader and writer have to agree on it outside the data.
class TapeChunk : public Tape
{
protected:
    Bytes chunkOf(SibrantTape& u, std::uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.setByteOrder(order);
        // 84 is 16 header characters plus 17 values of 4 bytes. The header's length byte and the
        // file name are written too but not counted, so the return value can't be used to find the
        // end of the chunk.
        EXPECT_EQ(u.getChunk(stream, Synthesizer::tapeChunk), 84);
        return written(stream);
    }
    int read(SibrantTape& u, const Bytes& bytes, std::uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.open(Storage_GP::kModeRead, bytes.data(), std::uint32_t(bytes.size())));
        stream.setByteOrder(order);
        return u.setChunk(stream, Synthesizer::tapeChunk);
    }
    // Sets values that leave a visible trace after a reload: a region from 250 to 750 on the ramp,
    // loop off and play on. Value 14 stays below the pause threshold and value 16 keeps MIDI mode
    // off, so the unit really plays.
    void distinctive(SibrantTape& u)
    {
        const float values[17] = {0.0f, 0.55f, 0.7f, 0, 0.4f, 0, 0, 0.25f, 0.125f, 0.375f,
                                  0.25f, 0.75f, 0.0f, 1.0f, 0.3f, 0.6f, 0.0f};
        for (int i = 0; i < 17; ++i)
            u.setParameter(i, values[i]);
    }
    std::vector<float> parametersOf(const SibrantTape& u)
    {
        std::vector<float> s;
        for (int i = 0; i < 17; ++i)
            s.push_back(u.getParameter(i));
        return s;
    }
};

TEST_F(TapeChunk, RoundTripInBothByteOrders)
{
    loadRamp();
    distinctive(unit);
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        const Bytes bytes = chunkOf(unit, order);
        // The values end at byte 85: 1 length byte, 16 characters and 68 bytes of floats. Anything
        // beyond that is the stored file name.
        ASSERT_GT(bytes.size(), 85u);
        EXPECT_EQ(unit.getChunkSize(Synthesizer::tapeChunk), 84);
        EXPECT_EQ(bytes[0], 16);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 17), "SibrantTape V1.3");

        SibrantTape fresh;
        // A new unit for each byte order, so that nothing it reports can come from an earlier
        // read.
        ASSERT_TRUE(prepare(fresh));
        EXPECT_EQ(read(fresh, bytes, order), 84);
        EXPECT_EQ(parametersOf(fresh), parametersOf(unit)) << order;
        EXPECT_EQ(fresh.getFile().getFullPath(), rampFile);
        EXPECT_TRUE(fresh.isLoaded());
        EXPECT_EQ(fresh.getLoadError(), 0);
        // The region and the play state follow the file now loaded.
        EXPECT_EQ(fresh.getRegionStart(), 250u);
        EXPECT_EQ(fresh.getRegionEnd(), 750u);
        EXPECT_TRUE(fresh.isPlaying());
        EXPECT_EQ(fresh.getPosition(), 250u);
        EXPECT_FALSE(fresh.isLooping());
    }
    // Little-endian floats, then the stored name.
    const Bytes bytes = chunkOf(unit);
    float v;
    // Value 10 starts at 17 + 4 x 10 = byte 57. This pins the position in the stored layout, which
    // a round trip alone would not notice if writer and reader changed together.
    std::memcpy(&v, &bytes[17 + 4 * 10], 4);
    EXPECT_EQ(v, 0.25f);
}

// For another type, both directions must return 0 and leave the stream where it was. Otherwise a
// caller offering the same stream to the next handler would find it partly consumed or written to.
TEST_F(TapeChunk, OtherChunkTypesAreNotHandled)
{
    const Bytes bytes = chunkOf(unit);
    for (int type : {0, 1, 4, 6, 7}) {
        EXPECT_EQ(unit.getChunkSize(type), 0);
        MemoryStream_GP out;
        ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 0, 256));
        EXPECT_EQ(unit.getChunk(out, type), 0);
        EXPECT_EQ(out.getMemoryStorage().tell(), 0);
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), std::uint32_t(bytes.size())));
        EXPECT_EQ(unit.setChunk(in, type), 0);
        EXPECT_EQ(in.getMemoryStorage().tell(), 0);
    }
}

TEST_F(TapeChunk, StoredFileIsLookedForInTheFolders)
{
    const std::string moved = dir.file("moved.wav");
    writeFile(moved, floatWav(300, 44100, 1, [](int n, int) { return ramp(n); }));

    SibrantTape writer;
    ASSERT_TRUE(prepare(writer));
    ASSERT_EQ(writer.loadFile(FileName_GP(moved)), 0);
    writer.setParameter(10, 0.3f);
    writer.setParameter(13, 1.0f);
    const Bytes bytes = chunkOf(writer);
    // Gone from its path, found in the tapedeck folder under another name.
    ASSERT_EQ(std::remove(moved.c_str()), 0);
    root.folder["moved"] = rampFile;

    EXPECT_EQ(read(unit, bytes), 84);
    EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
    EXPECT_EQ(unit.getLoadError(), 0);
    EXPECT_EQ(unit.getFrameCount(), 1000);

    // Nowhere: load error 1 and the name kept as the missing file, which is
    // now the unit's file; nothing plays.
    root.folder.clear();
    unit.setParameter(0, 0.0f);
    EXPECT_EQ(read(unit, bytes), 84);
    EXPECT_EQ(unit.getLoadError(), AudioBuffer::loadCannotOpen);
    EXPECT_EQ(unit.getMissingFile().getFullPath(), moved);
    EXPECT_EQ(unit.getFile().getFullPath(), moved);
    EXPECT_TRUE(unit.isFileMissing());
    EXPECT_FALSE(unit.isLoaded());
    EXPECT_EQ(unit.getFrameCount(), 0);
    // The chunk restores the play switch regardless of the file, so the unit counts as playing
    // while its output stays silent.
    EXPECT_TRUE(unit.isPlaying());
    for (float v : run(block))
        ASSERT_EQ(v, 0.0f);

    // Found in the folders but no longer loadable: missing as well, with
    // the loader's code.
    const std::string broken = dir.file("broken.wav");
    writeFile(broken, Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
    root.folder["moved"] = broken;
    // Loads a good file first, so the checks below show that a failed read replaces a playing file
    // and doesn't just leave an already missing one.
    ASSERT_EQ(unit.loadFile(FileName_GP(rampFile)), AudioBuffer::loadOk);
    EXPECT_EQ(read(unit, bytes), 84);
    EXPECT_EQ(unit.getLoadError(), AudioBuffer::loadBadFormat);
    EXPECT_TRUE(unit.isFileMissing());
    EXPECT_EQ(unit.getFile().getFullPath(), moved);
    EXPECT_FALSE(unit.isLoaded());
}

TEST_F(TapeChunk, AMissingFileIsWrittenBackUntilAFileLoads)
{
    // A project saved with its file, reopened while the file is away.
    const std::string away = dir.file("away.wav");
    writeFile(away, floatWav(400, 44100, 1, [](int n, int) { return ramp(n); }));
    SibrantTape writer;
    ASSERT_TRUE(prepare(writer));
    ASSERT_EQ(writer.loadFile(FileName_GP(away)), AudioBuffer::loadOk);
    writer.setParameter(13, 1.0f);
    const Bytes saved = chunkOf(writer);
    ASSERT_EQ(std::remove(away.c_str()), 0);

    loadRamp();
    ASSERT_EQ(read(unit, saved), 84);
    ASSERT_TRUE(unit.isFileMissing());
    // Saved again, the project still names the file, byte for byte.
    const Bytes resaved = chunkOf(unit);
    // Equality of all bytes covers parameters and name together. Opening and saving a project
    // while the file is away therefore loses nothing.
    EXPECT_EQ(resaved, saved);
    char name[SibrantTape::fileNameCapacity];
    unit.getFileName(name);
    EXPECT_STREQ(name, "away");

    // A failed choice keeps it missing; a rate change finds nothing either.
    EXPECT_EQ(unit.loadFile(FileName_GP(dir.file("absent.wav"))), AudioBuffer::loadCannotOpen);
    // Two changes of rate would each call for a reload. The missing state and the stored name have
    // to survive both attempts.
    unit.setSampleRate(48000.0f);
    unit.setSampleRate(rate44k);
    EXPECT_TRUE(unit.isFileMissing());
    EXPECT_EQ(chunkOf(unit), saved);

    // Back in place: reading the saved project again plays it.
    writeFile(away, floatWav(400, 44100, 1, [](int n, int) { return ramp(n); }));
    // Covers two starting points: a unit whose file was missing, and the writer, which still has
    // the file loaded from before it was removed.
    for (SibrantTape* target : {&unit, &writer}) {
        ASSERT_EQ(read(*target, resaved), 84);
        EXPECT_FALSE(target->isFileMissing());
        EXPECT_TRUE(target->isLoaded());
        EXPECT_EQ(target->getFrameCount(), 400);
    }
    // The chunk restored parameter 0 as the writer had it, so the unit is switched on explicitly.
    // Play comes from the chunk itself.
    unit.setParameter(0, 0.0f);
    const std::vector<float> out = run(3);
    EXPECT_EQ(out, (std::vector<float>{ramp(0), ramp(1), ramp(2)}));

    // Another file chosen by the user replaces the missing one.
    ASSERT_EQ(std::remove(away.c_str()), 0);
    ASSERT_EQ(read(unit, saved), 84);
    ASSERT_TRUE(unit.isFileMissing());
    root.chosen = &rampFile;
    unit.chooseFile();
    EXPECT_FALSE(unit.isFileMissing());
    EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
    EXPECT_NE(chunkOf(unit), saved);
}

TEST_F(TapeChunk, FileNamesWithDotsFindTheirFileAfterEveryReopening)
{
    // The file is named in the chunk; a lost dotted part would look for
    // another file at the next reopening of the project.
    for (const char* leaf : {"take", "my.wav", "take.01.wav", "a.b.c.d.wav", ".hidden", "trailing."}) {
        SCOPED_TRACE(leaf);
        const std::string path = dir.file(leaf);
        writeFile(path, floatWav(600, 44100, 1, [](int n, int) { return ramp(n); }));
        SibrantTape writer;
        ASSERT_TRUE(prepare(writer));
        ASSERT_EQ(writer.loadFile(FileName_GP(path)), AudioBuffer::loadOk);
        const Bytes stored = chunkOf(writer);

        Bytes current = stored;
        // Each round reads what the previous round wrote, with a new unit. A name that lost one
        // dotted part per round could pass the first check and would fail later.
        for (int reopening = 0; reopening < 3; ++reopening) {
            SibrantTape reader;
            ASSERT_TRUE(prepare(reader));
            ASSERT_EQ(read(reader, current), 84);
            EXPECT_EQ(reader.getFile().getFullPath(), path) << reopening;
            EXPECT_EQ(reader.getLoadError(), AudioBuffer::loadOk) << reopening;
            EXPECT_EQ(reader.getFrameCount(), 600) << reopening;
            current = chunkOf(reader);
            EXPECT_EQ(current, stored) << reopening;
        }
    }
}

TEST_F(TapeChunk, StoredNameOfNoKindKeepsTheCurrentFile)
{
    SibrantTape empty;
    ASSERT_TRUE(prepare(empty));
    // A unit without a file still writes a name, one of no kind. Reading it changes the
    // parameters, but the current file stays loaded without a new load.
    const Bytes bytes = chunkOf(empty);
    loadRamp();
    root.loads.clear();
    EXPECT_EQ(read(unit, bytes), 84);
    EXPECT_TRUE(root.loads.empty());
    EXPECT_EQ(unit.getFile().getFullPath(), rampFile);
    EXPECT_EQ(unit.getRegionEnd(), 1000u);

    // Inside a whole-instrument record it means the instrument has no file:
    // the unit is left as the record was saved.
    root.presetRead = true;
    // The same bytes mean something else while a preset is being read: the unit's file is dropped,
    // so a file from the previous instrument can't remain behind.
    EXPECT_EQ(read(unit, bytes), 84);
    root.presetRead = false;
    EXPECT_TRUE(root.loads.empty());
    EXPECT_EQ(unit.getFile().getKind(), FileName_GP::kKindNone);
    EXPECT_FALSE(unit.isLoaded());
    EXPECT_FALSE(unit.isFileMissing());
    EXPECT_EQ(unit.getFrameCount(), 0);
    EXPECT_EQ(chunkOf(unit), bytes);
}

TEST_F(TapeChunk, BadInputIsRefusedAndChangesNothing)
{
    loadRamp();
    distinctive(unit);
    const Bytes good = chunkOf(unit);
    // Replaces the first 17 bytes, which are the length and the 16 characters, and leaves the
    // values and name intact. A refusal then has to come from the header alone.
    auto withHeader = [&](const std::string& header) {
        Bytes b;
        b.push_back(std::uint8_t(header.size()));
        for (char ch : header)
            b.push_back(std::uint8_t(ch));
        b.insert(b.end(), good.begin() + 17, good.end());
        return b;
    };
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    Bytes longName = good; // the stored name's drive length runs past the end
    // The name begins at 85 with 6 bytes of version and flags, followed by a little-endian length.
    // Setting its highest byte to 0x7F makes the length at least 2130706432, which is huge but
    // still positive when read as signed.
    longName[85 + 6 + 3] = 0x7F;
    // A file "x/" in the folder of the ramp: what re-reads as a folder.
    Bytes folderAsFile = cut(85);
    const std::string folder = dir.path() + "/";
    put32(folderAsFile, 1);   // version
    folderAsFile.push_back(1); // platform
    folderAsFile.push_back(1); // file
    // Four parts, each preceded by its length. The third contains the separator, so joined to the
    // folder the result would be read as a folder and not as a file.
    for (const std::string& part : {std::string(), folder, std::string("x/"), std::string()}) {
        put32(folderAsFile, std::uint32_t(part.size()));
        folderAsFile.insert(folderAsFile.end(), part.begin(), part.end());
    }

    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* message; // null: refused without a message
    };
    // The cuts fall at different depths: after the header, within the ninth value, after the
    // values, just behind the first length of the name, and one byte before the end. Only a wrong
    // header brings a message; the truncated and malformed data is refused without one.
    const Case cases[] = {
        {"empty", {}, "Failure: SibrantTape::setChunk()\nHeader = "},
        {"earlier version", withHeader("SibrantTape V1.2"), "Failure: SibrantTape::setChunk()\nHeader = SibrantTape V1.2"},
        {"other unit", withHeader("SibrantLiveInput V1.3"),
         "Failure: SibrantTape::setChunk()\nHeader = SibrantLiveInput V1.3"},
        {"no header", withHeader(""), "Failure: SibrantTape::setChunk()\nHeader = "},
        {"header only", cut(17), nullptr},
        {"half the values", cut(50), nullptr},
        {"values only", cut(85), nullptr},
        {"name cut", cut(95), nullptr},
        {"last byte missing", cut(good.size() - 1), nullptr},
        {"name length past the end", longName, nullptr},
        {"separator in the stored name", folderAsFile, nullptr},
    };
    for (const Case& c : cases) {
        SibrantTape target;
        ASSERT_TRUE(prepare(target));
        ASSERT_EQ(target.loadFile(FileName_GP(rampFile)), 0);
        target.setParameter(12, 0.0f);
        // 0.5 differs from the 0.25 stored in the chunk. If the values were applied before the
        // name had been checked, the region would start at 250 instead of 500.
        target.setParameter(10, 0.5f);
        const std::vector<float> before = parametersOf(target);
        std::vector<std::string> messages;
        // Catches message boxes so that the test can count them and doesn't wait for an answer. It
        // refers to the messages vector, which is declared first and so outlives it.
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            messages.push_back(box.text);
            EXPECT_EQ(box.buttons, Message_GP::buttonsOk);
            return Message_GP::answerOk;
        });
        root.loads.clear();
        EXPECT_EQ(read(target, c.bytes), 0) << c.name;
        EXPECT_EQ(parametersOf(target), before) << c.name;
        EXPECT_EQ(target.getFile().getFullPath(), rampFile) << c.name;
        EXPECT_EQ(target.getRegionStart(), 500u) << c.name;
        EXPECT_TRUE(root.loads.empty()) << c.name;
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
    }
}

TEST_F(TapeChunk, SwappedByteOrderLeavesAUsableUnit)
{
    loadRamp();
    distinctive(unit);
    const Bytes swapped = chunkOf(unit, Stream_GP::kBigEndian);
    Message_GP::ScopedHandler quiet([](const Message_GP::Box&) { return Message_GP::answerOk; });
    SibrantTape other;
    ASSERT_TRUE(prepare(other));
    // The result is deliberately not checked: whether the data is taken or refused, the unit has
    // to remain usable. A swapped 0.55 reads as about -4.3e8, for example, and must not survive as
    // a parameter.
    read(other, swapped);
    for (int i = 0; i < 17; ++i) {
        const float v = other.getParameter(i);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    float buffer[block];
    float* buffers[1] = {buffer};
    // Switch and play are set here because the swapped values leave both open. The 20 blocks make
    // 2560 samples, more than twice the length of the ramp.
    other.setParameter(0, 0.0f);
    other.setParameter(13, 1.0f);
    for (int k = 0; k < 20; ++k) {
        other.process(buffers, nullptr, block);
        for (float v : buffer)
            ASSERT_TRUE(std::isfinite(v));
    }
}

} // namespace
