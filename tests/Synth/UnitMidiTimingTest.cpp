// Where in a block the live input, the mixer and the file player take their
// MIDI: each reads the events due at a sample before it computes that sample,
// so a learnt controller reaches the controls at the first control period
// (every 64 samples) at or after its frame, and in MIDI mode a note starts or
// stops the file player at its own sample. Events at the first and the last
// frame, at the 64-sample boundaries and several at one frame.
#include "Files/FileName_GP.h"
#include "RecordingKolmProduct.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SampleRateSource.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr float rate44k = 44100.0f;
constexpr int block = 128;
constexpr int learntController = 20;

// A controller at a frame, and the first sample whose control period has
// taken it (the periods fall at samples 0, 64, 128, ...).
struct ControllerCase
{
    int frame;
    int firstAffected;
};

constexpr ControllerCase controllerCases[] = {{0, 0}, {1, 64}, {63, 64}, {64, 64}, {65, 128}, {127, 128}};

void learn(MidiReceiver& unit, int parameter)
{
    unit.setLearn(parameter, true);
    unit.receive(3, 0, learntController, 0);
    ASSERT_EQ(unit.getControllerForParameter(parameter), learntController);
}

// Queues one block's events.
void queue(testsupport::RecordingKolmProduct& container, const std::vector<int>& controllerFrames)
{
    container.events.clear();
    container.readIndex = 0;
    for (int frame : controllerFrames)
        container.addMidi(frame, 0xB0, learntController, 0);
}

// Two blocks of the live input on a constant 0.25 at 0 dB, with the learnt
// volume controller going to 0 at the given frames of the first block.
std::vector<float> liveInputWith(const std::vector<int>& frames)
{
    testsupport::RecordingKolmProduct container;
    SibrantLiveInput unit;
    unit.container = &container;
    unit.setParameter(SibrantLiveInput::volumeParameter, 1.0f);
    EXPECT_TRUE(unit.setup(block, rate44k, 1));
    learn(unit, SibrantLiveInput::volumeParameter);
    std::vector<float> out;
    for (int b = 0; b < 2; ++b) {
        queue(container, b == 0 ? frames : std::vector<int>{});
        float buffer[block];
        std::fill(buffer, buffer + block, 0.25f);
        float* buffers[2] = {buffer, buffer};
        unit.process(buffers, buffers, block);
        out.insert(out.end(), buffer, buffer + block);
    }
    return out;
}

TEST(UnitMidiTiming, LiveInputTakesALearntControllerAtTheNextControlPeriod)
{
    const std::vector<float> steady = liveInputWith({});
    ASSERT_EQ(steady.front(), steady.back());
    for (const ControllerCase& c : controllerCases) {
        SCOPED_TRACE(c.frame);
        const std::vector<float> out = liveInputWith({c.frame});
        for (int i = 0; i < c.firstAffected; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], steady[static_cast<std::size_t>(i)]) << i;
        EXPECT_LT(out[static_cast<std::size_t>(c.firstAffected)], steady[static_cast<std::size_t>(c.firstAffected)]);
    }
    // Two events at one frame act like one.
    EXPECT_EQ(liveInputWith({64, 64}), liveInputWith({64}));
}

// Two blocks of the mixer passing a constant 1.0 at master 0 dB, with the
// learnt master controller going to 0 at the given frames of the first block.
std::vector<float> mixerWith(const std::vector<int>& frames)
{
    testsupport::RecordingKolmProduct container;
    SibrantMixer mixer;
    mixer.container = &container;
    EXPECT_TRUE(mixer.setup(block, rate44k, 1));
    mixer.setMode(SibrantMixer::axbMode);
    learn(mixer, SibrantMixer::masterParameter);
    std::vector<float> out;
    for (int b = 0; b < 2; ++b) {
        queue(container, b == 0 ? frames : std::vector<int>{});
        std::vector<float> l(block, 1.0f), r(block, 1.0f), a(block, 0.0f), d(block, 0.0f);
        float* in[2] = {a.data(), d.data()};
        float* outs[2] = {l.data(), r.data()};
        mixer.process(in, outs, block);
        out.insert(out.end(), l.begin(), l.end());
    }
    return out;
}

TEST(UnitMidiTiming, MixerTakesALearntControllerAtTheNextControlPeriod)
{
    const std::vector<float> steady = mixerWith({});
    ASSERT_EQ(steady.front(), 1.0f);
    ASSERT_EQ(steady.back(), 1.0f);
    for (const ControllerCase& c : controllerCases) {
        SCOPED_TRACE(c.frame);
        const std::vector<float> out = mixerWith({c.frame});
        for (int i = 0; i < c.firstAffected; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 1.0f) << i;
        EXPECT_LT(out[static_cast<std::size_t>(c.firstAffected)], 1.0f);
    }
    EXPECT_EQ(mixerWith({0, 0, 127}), mixerWith({0}));
}

// ---- the file player in MIDI mode ----

class Container : public testsupport::RecordingKolmProduct, public SampleRateSource
{
public:
    float currentSampleRate() const override { return rate44k; }
};

class Root : public SibrantTape::RootLink
{
public:
    bool chooseAudioFile(FileName_GP*, bool) override { return false; }
    std::int32_t loadSample(const FileName_GP* file, AudioBuffer* sample) override { return sample->load(*file); }
    bool findTapeFile(const FileName_GP&, FileName_GP*) override { return false; }
    void showFileError(const FileName_GP&, std::int32_t) override {}
    bool isPresetReadInProgress() const override { return false; }
};

struct NoteEvent
{
    int frame;
    std::uint8_t status; // 0x90 note on, 0x80 note off
};

// Two blocks of the player in MIDI mode, looping over the whole test file,
// with these note events (key 60) in the first block.
std::vector<float> tapeWith(const std::vector<NoteEvent>& events, float* firstFrames)
{
    testsupport::TempDir dir;
    const std::string wav = dir.file("notes.wav");
    testsupport::writeTestWav(wav, 4410);
    Container container;
    Root root;
    SibrantTape unit;
    unit.container = &container;
    unit.setRoot(&root);
    EXPECT_TRUE(unit.setup(block, rate44k, 1));
    EXPECT_EQ(unit.loadFile(FileName_GP(wav)), AudioBuffer::loadOk);
    unit.setParameter(0, 0.0f);
    unit.setParameter(SibrantTape::midiModeParameter, 1.0f);
    unit.setParameter(SibrantTape::loopParameter, 1.0f);
    // The file's first frames as the player reads them.
    for (int i = 0; i < 2; ++i)
        firstFrames[i] = unit.getSample() ? unit.getSample()->getSamplePointer(0, 0)[i] : 0.0f;
    std::vector<float> out;
    for (int b = 0; b < 2; ++b) {
        container.events.clear();
        container.readIndex = 0;
        if (b == 0)
            for (const NoteEvent& e : events)
                container.addMidi(e.frame, e.status, 60, e.status == 0x90 ? 100 : 0);
        float buffer[block];
        std::fill(buffer, buffer + block, 0.5f);
        float* buffers[2] = {buffer, buffer};
        unit.process(buffers, buffers, block);
        out.insert(out.end(), buffer, buffer + block);
    }
    return out;
}

TEST(UnitMidiTiming, FilePlayerStartsAndStopsAtTheNotesSample)
{
    for (int frame : {0, 63, 64, 127}) {
        SCOPED_TRACE(frame);
        float file[2];
        const std::vector<float> out = tapeWith({{frame, 0x90}}, file);
        ASSERT_NE(file[1], 0.0f);
        for (int i = 0; i < frame; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
        // The note's sample plays the region's first frame.
        EXPECT_EQ(out[static_cast<std::size_t>(frame)], file[0]);
        EXPECT_EQ(out[static_cast<std::size_t>(frame) + 1], file[1]);
    }
    float file[2];
    // On and off at one frame: nothing plays.
    const std::vector<float> none = tapeWith({{64, 0x90}, {64, 0x80}}, file);
    EXPECT_EQ(*std::max_element(none.begin(), none.end()), 0.0f);
    EXPECT_EQ(*std::min_element(none.begin(), none.end()), 0.0f);
    // Off at the last frame: that sample is already silent.
    const std::vector<float> cut = tapeWith({{0, 0x90}, {127, 0x80}}, file);
    EXPECT_EQ(cut[126], tapeWith({{0, 0x90}}, file)[126]);
    EXPECT_NE(cut[126], 0.0f);
    EXPECT_EQ(cut[127], 0.0f);
}

} // namespace
