#include "Synth/SibrantSynthesizer.h"
#include "Synth/AudioBuffer.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "RecordingKolmProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int block = 128;
constexpr float rate = 44100.0f;

double noteHz(double pitch)
{
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

// Gives the tests the switch a sample load holds.
class TestSynth : public SibrantSynthesizer
{
public:
    void setLoading(bool on) { loadingSample.store(on); }
};

// A modulation source whose every value is `level`.
class SteadySource : public ControlRateModule
{
public:
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
    bool isBipolar() const override { return true; }
    void enable() { enabled.store(true); }
    void fill(float level) { std::fill(values.get(), values.get() + getValueCount(), level); }
};

class Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.setup(block, rate, 8));
        // A bare triangle from oscillator 1 at full level.
        const struct { int index; float value; } patch[] = {
            {10, 0.75f},        // volume 0 dB
            {11, 1.0f / 3.0f},  // oscillator 1: triangle
            {12, 0.0f},         // symmetry 0
            {13, 0.5f},         // interval 0
            {14, 0.5f},         // detune 0
            {15, 1.0f},         // oscillator 1 level 1
            {16, 0.0f},         // harmonic 1
            {22, 0.0f},         // oscillator 2 silent
            {23, 0.0f},         // no ring modulation
            {24, 1.0f},         // amplitude from the envelope
            {25, 0.0f},         // fastest attack
            {27, 1.0f},         // full sustain
            {28, 0.2f},         // release
            {30, 0.0f},         // filter bypassed
            {43, 0.5f},         // no shaper
            {44, 0.0f},         // no chorus
        };
        for (const auto& p : patch)
            unit.setParameter(p.index, p.value);
        unit.container = &container;
        settle();
    }

    // Renders `blocks` blocks with the MIDI queued in `container` for the first.
    std::vector<float> run(int blocks)
    {
        std::vector<float> out;
        float buffer[block];
        float* buffers[2] = {buffer, buffer};
        for (int b = 0; b < blocks; ++b) {
            unit.process(buffers, buffers, block);
            container.events.clear();
            container.readIndex = 0;
            out.insert(out.end(), buffer, buffer + block);
        }
        return out;
    }

    // Lets the smoothed settings reach the parameters.
    void settle() { run(400); }

    static double measuredHz(const std::vector<float>& x, std::size_t from)
    {
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        for (std::size_t i = from + 1; i < x.size(); ++i) {
            if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
                const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        return crossings < 2 ? 0.0 : (crossings - 1) / (last - first) * rate;
    }

    static float peak(const std::vector<float>& x, std::size_t from, std::size_t to)
    {
        float m = 0.0f;
        for (std::size_t i = from; i < to && i < x.size(); ++i)
            m = std::max(m, std::fabs(x[i]));
        return m;
    }

    testsupport::RecordingKolmProduct container;
    TestSynth unit;
};

TEST_F(Render, NoteOnPlaysThePitchOfTheNoteWithBend)
{
    const struct
    {
        int note;
        int bendMsb; // 64: centre, 127: +3 semitones, 0: -3
        double pitch;
    } cases[] = {
        {69, 64, 69.0}, {57, 64, 57.0}, {84, 64, 84.0}, {60, 127, 60.0 + 3.0 * 2 * (127.0 * 128 / 16383 - 0.5)},
        {60, 0, 57.0},
    };
    for (const auto& k : cases) {
        container.addMidi(0, 0xE0, 0, static_cast<std::uint8_t>(k.bendMsb));
        container.addMidi(3, 0x90, static_cast<std::uint8_t>(k.note), 100);
        const std::vector<float> on = run(345); // one second
        EXPECT_NEAR(measuredHz(on, 4410), noteHz(k.pitch), noteHz(k.pitch) * 2e-3) << k.note << " " << k.bendMsb;
        // A triangle of the velocity's level, volume 0 dB.
        EXPECT_NEAR(peak(on, 4410, on.size()), 100.0f / 128.0f, 0.06f) << k.note;
        EXPECT_GT(std::fabs(unit.getOutputLevel()) + peak(on, on.size() - 200, on.size()), 0.0f);
        container.addMidi(0, 0x80, static_cast<std::uint8_t>(k.note), 0);
        run(1000);
    }
}

TEST_F(Render, AfterTheReleaseTheOutputReturnsToExactSilence)
{
    container.addMidi(10, 0x90, 60, 127);
    std::vector<float> out = run(100);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i; // nothing before the note
    EXPECT_GT(peak(out, 10, out.size()), 0.5f);
    container.addMidi(0, 0x80, 60, 0);
    out = run(2000);
    const SynthVoice* voice = nullptr;
    for (int v = 0; v < unit.getVoiceCount(); ++v)
        if (unit.getVoice(v) && unit.getVoice(v)->note == 60.0f)
            voice = unit.getVoice(v);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->isSounding());
    for (std::size_t i = out.size() - 10 * block; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST_F(Render, WithoutTheAmpEnvelopeTheReleaseFadesTheVelocityGainOut)
{
    // "Sy: Amp Env" at 0: the voice plays at its smoothed velocity gain,
    // and its release lets that gain glide to 0 until it is under 0.001.
    // The glide's anti-denormal offsets keep the smoothed 0 a little above
    // 0; that must still count as 0. With sustain 0 the envelope itself has
    // long died away when the key goes up: it must not end the voice.
    unit.setParameter(24, 0.0f);
    unit.setParameter(26, 0.0f); // fastest decay
    unit.setParameter(27, 0.0f); // to sustain 0
    settle();
    ASSERT_LT(unit.getSmoothedSettings().ampEnv, 1e-9f);
    container.addMidi(0, 0x90, 69, 64);
    run(100); // long enough for the gain to reach 0.5
    const SynthVoice* voice = nullptr;
    for (int v = 0; v < unit.getVoiceCount(); ++v)
        if (unit.getVoice(v) && unit.getVoice(v)->isSounding())
            voice = unit.getVoice(v);
    ASSERT_NE(voice, nullptr);
    const double held = voice->gain;
    ASSERT_NEAR(held, 0.5, 1e-4); // as close as float steps of the glide get
    ASSERT_LT(voice->env, 0.001f);

    // The fast coefficient is the angular step of note 20 (about 26 Hz).
    const double k = 2.0 * 3.141592653589793 * noteHz(20.0) / rate;
    int expected = 0;
    for (double g = held; g >= 0.001; g += -g * k + 1e-12)
        ++expected;
    EXPECT_NEAR(expected, 1677, 10); // about 38 ms at 44.1 kHz

    // One sample at a time from a little before the release to a little
    // after the voice has ended.
    std::vector<float> out;
    auto step = [&] {
        float sample = 0.0f;
        float* buffers[2] = {&sample, &sample};
        unit.process(buffers, buffers, 1);
        container.events.clear();
        container.readIndex = 0;
        out.push_back(sample);
    };
    for (int i = 0; i < 8; ++i)
        step();
    container.addMidi(0, 0x80, 69, 0);
    int length = 0;
    while (voice->isSounding() && length < 20000) {
        step();
        ++length;
    }
    EXPECT_NEAR(length, expected, 0.01 * expected);
    EXPECT_LT(voice->gain, 0.001f);
    for (int i = 0; i < 8; ++i)
        step();
    // It ends when it is inaudible, not with a click: no step in the output
    // around the end is larger than what a gain under 0.001 can make.
    float largestStep = 0.0f;
    for (std::size_t i = out.size() - 16; i < out.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(largestStep, 0.002f);
}

TEST_F(Render, VolumeChangeReachesTheSoundThroughTheGlide)
{
    container.addMidi(0, 0x90, 69, 127);
    const std::vector<float> loud = run(200);
    unit.setParameter(10, 0.5f); // -20 dB
    run(400);
    const std::vector<float> soft = run(200);
    const float a = peak(loud, 10000, loud.size());
    const float b = peak(soft, 0, soft.size());
    EXPECT_NEAR(b / a, 0.1f, 0.005f);
}

TEST_F(Render, ModulationMovesTheParametersAtTheControlRate)
{
    SteadySource source;
    source.setSampleRate(rate);
    ASSERT_TRUE(source.setBlockSize(block));
    source.fill(1.0f);
    source.enable();
    source.rowIndex = 0;
    unit.addSourceRow(&source);
    unit.setParameter(10, 0.5f);                   // -20 dB
    unit.setModulationAmount(10, 0.625f, &source); // +0.25: 0 dB
    unit.rebuildActiveLists(&source, false);
    container.addMidi(0, 0x90, 69, 127);
    const std::vector<float> modulated = run(400);
    source.fill(0.0f);
    run(400);
    const std::vector<float> plain = run(200);
    EXPECT_NEAR(peak(plain, 0, plain.size()) / peak(modulated, 20000, modulated.size()), 0.1f, 0.005f);
    EXPECT_NEAR(peak(modulated, 20000, modulated.size()), 127.0f / 128.0f, 0.06f);
}

TEST_F(Render, ChorusDelaysTheSignalByItsDelayTime)
{
    unit.setParameter(44, 1.0f); // all wet
    unit.setParameter(45, 1.0f); // 50 ms
    unit.setParameter(47, 0.0f); // feedback -50 dB
    unit.setParameter(48, 0.0f); // no sweep
    settle();
    const int onset = 5;
    const int delay = static_cast<int>(0.05f * rate); // 2205 samples
    container.addMidi(onset, 0x90, 69, 127);
    const std::vector<float> out = run(40);
    EXPECT_LT(peak(out, 0, onset + delay - 2), 1e-6f);
    EXPECT_GT(peak(out, onset + delay, onset + delay + 200), 0.05f);
    EXPECT_NEAR(measuredHz(out, onset + delay + 300), 440.0, 2.0);
}

TEST_F(Render, ArpeggiatorPlaysHeldKeysInsideTheBlock)
{
    unit.container = nullptr;
    unit.setParameter(3, 1.0f); // arpeggiator on
    unit.container = &container;
    ASSERT_TRUE(unit.isArpOn());
    container.addMidi(0, 0x90, 64, 127);
    const std::vector<float> out = run(200);
    // The key itself starts no voice; the arpeggiator's step does.
    EXPECT_GT(peak(out, 0, out.size()), 0.3f);
    EXPECT_NEAR(measuredHz(out, out.size() / 2), noteHz(64), noteHz(64) * 0.01);
}

TEST_F(Render, LoadingSampleWritesSilence)
{
    container.addMidi(0, 0x90, 60, 127);
    run(50);
    unit.setLoading(true);
    float buffer[block];
    std::fill(buffer, buffer + block, 0.5f);
    float* buffers[2] = {buffer, buffer};
    unit.process(buffers, buffers, block);
    for (float s : buffer)
        ASSERT_EQ(s, 0.0f);
    unit.setLoading(false);
    EXPECT_GT(peak(run(10), 0, 10 * block), 0.1f);
}

TEST_F(Render, BlockSizeChangeSilencesEveryVoice)
{
    ASSERT_EQ(unit.getVoiceCount(), 8);
    for (int v = 0; v < 8; ++v)
        ASSERT_NE(unit.getVoice(v), nullptr) << v;
    EXPECT_EQ(unit.getVoice(8), nullptr);
    container.addMidi(0, 0x90, 60, 127);
    container.addMidi(0, 0x90, 64, 127);
    run(10);
    int sounding = 0;
    for (int v = 0; v < 8; ++v)
        sounding += unit.getVoice(v)->isSounding();
    EXPECT_EQ(sounding, 2);
    unit.setBlockSize(64);
    for (int v = 0; v < 8; ++v)
        EXPECT_FALSE(unit.getVoice(v)->isSounding()) << v;
}

} // namespace

namespace {

TEST_F(Render, WaveSynthPlaysTheSampleAtTheNotesPitch)
{
    // A 300 Hz sine: 10 ms grains (441 frames) hold three whole periods, so
    // at these speeds consecutive grains meet in phase.
    AudioBuffer* sample = unit.getSample();
    ASSERT_NE(sample, nullptr);
    const int frames = static_cast<int>(rate) * 2;
    ASSERT_EQ(sample->allocate(1, frames, static_cast<int>(rate), 32), 0);
    for (int i = 0; i < frames; ++i)
        sample->setSample(static_cast<std::uint32_t>(i), static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 300.0 * i / rate)), 0);
    unit.samplerTakeSample();
    unit.setWaveSynth(true);

    const struct
    {
        int note;
        float speedParameter; // 0.75: speed 1, 0.5: speed 0
        double hz;
    } cases[] = {{60, 0.75f, 300.0}, {48, 0.75f, 150.0}, {72, 0.5f, 600.0}};
    for (const auto& k : cases) {
        unit.setParameter(49, 0.1f);  // start
        unit.setParameter(51, 0.5f);  // no transposition
        unit.setParameter(52, k.speedParameter);
        unit.setParameter(53, 0.0f);  // loop off
        settle();
        container.addMidi(0, 0x90, static_cast<std::uint8_t>(k.note), 100);
        const std::vector<float> on = run(172); // half a second
        EXPECT_NEAR(measuredHz(on, 4410), k.hz, k.hz * 5e-3) << k.note;
        // The sample's 0.5 x 1.8 at the velocity's level.
        EXPECT_NEAR(peak(on, 4410, on.size()), 0.5f * 1.8f * 100.0f / 128.0f, 0.08f) << k.note;
        container.addMidi(0, 0x80, static_cast<std::uint8_t>(k.note), 0);
        run(400);
    }
}

TEST_F(Render, WaveSynthWithoutASampleIsSilent)
{
    unit.setWaveSynth(true);
    container.addMidi(0, 0x90, 60, 100);
    // Only the DC blocker's anti-denormal offset is left.
    for (float v : run(40))
        ASSERT_LT(std::fabs(v), 1e-6f);
}

} // namespace
