/*
 * Drives a SibrantSynthesizer from outside and compares what it reports with values worked out by
 * hand. Parameters of 0..1 are turned into a settings record, five key programs are interpolated
 * into a bank of 128, and the controller that moves through this bank changes the parameters at
 * once but the record only with the next block. The Synth fixture attaches a fake root before
 * setup, since setup already loads the default sample through it. SynthChunks adds a second unit
 * with its own root and one modulation source registered with both, so that bytes written by one
 * unit can be read by the other and their states compared.
 */
#include "Synth/SibrantSynthesizer.h"
#include "Synth/AudioBuffer.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "forms/Sibrant/ParameterDirtyTable.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Frames per process call; the setups are given the same number, so the buffers below are exactly
// one full block.
constexpr int block = 128;
constexpr float rate44k = 44100.0f;
constexpr int P = SibrantSynthesizer::parameterCount;
using Settings = SynthVoiceSettings;

// Equal temperament with pitch 69 at 440 Hz. Pitch 10 gives 440 * 2^(-59/12) = 14.568 Hz, the text
// that the chorus rate shows at its upper end.
double noteHz(double pitch)
{
    return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

// Amplitude factor, hence the division by 20: 20 dB gives 10 and -60 dB gives 0.001, the two ends
// of the volume parameter.
double dbFactor(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Relative closeness for values from the pitch table (interpolated 1/60
// octave steps, so a few parts in ten thousand).
void expectNear(double actual, double expected, double relative, const std::string& what)
{
    // The added 1e-6 keeps the tolerance above zero when the expected value is 0, where a purely
    // relative one would demand exact equality.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * relative + 1e-6) << what;
}

// Bitwise comparison of the first sharedFieldCount floats, so the shared fields must stay plain
// floats at the start of the record. It is stricter than ==, as 0 and -0 count as different, and
// whatever follows the shared fields is not compared.
bool sameRecord(const Settings& a, const Settings& b)
{
    return std::memcmp(&a, &b, Settings::sharedFieldCount * sizeof(float)) == 0;
}

// Stands in for the owner of the synthesizer. It counts or records the calls it receives, and its
// public fields let a test choose the answers: which folder holds samples, which file can be
// loaded, whether a preset is being read.
class FakeRoot : public SibrantSynthesizer::Root
{
public:
    bool keyPointsLocked() const override { return locked; }
    void setKeyPointsLocked(bool l) override { locked = l; }
    void setLegacyData() override { ++legacy; }
    void refreshSynthesizerPanel() override { ++refreshes; }
    FileName_GP getSamplesFolder() const override { return FileName_GP(folder); }
    // Logs each attempt, failed ones included, so a test can tell "not tried" from "tried and
    // refused". The one path equal to loadable gives 0, others give 3. No audio is put into the
    // unit, so a test that needs a filled sample has to allocate it itself.
    int loadSampleFile(const FileName_GP& file) override
    {
        loads.push_back(file.getFullPath());
        return file.getFullPath() == loadable ? 0 : 3;
    }
    bool findSample(const FileName_GP&, FileName_GP&) override { return false; }
    bool isReadingPreset() const override { return readingPreset; }

    bool readingPreset = false;
    bool locked = false;
    int legacy = 0;
    int refreshes = 0;
    std::string loadable = "/samples/pad.wav";
    std::string folder;
    std::vector<std::string> loads;
};

// A modulation source without any behaviour. The tests need it only as the key under which a unit
// stores its modulation amounts, so its processing and parameters can stay empty.
class FixedSource : public ControlRateModule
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
};

class Synth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root has to be attached before setup, because setup already asks it for the samples
        // folder and the default sample.
        unit.root = &root;
        ASSERT_TRUE(unit.setup(block, rate44k, 8));
    }

    // Returns the text shown for the value that the unit holds now, so the parameter must be set
    // first. The buffer starts with a marker word: if nothing is written, the comparison fails
    // with a readable text and not with random bytes.
    std::string display(int index)
    {
        char text[Synthesizer::displayTextCapacity] = "untouched";
        EXPECT_TRUE(unit.getParameterDisplay(index, text)) << index;
        return text;
    }

    // A different sound at each key program, stored as the morph panel does.
    void distinctiveKeyPrograms(SibrantSynthesizer& u)
    {
        // Parameter i of key k gets the fraction of 0.03 i + 0.17 k, so neighbouring keys differ:
        // parameter 10 is 0.3 at key 0, 0.47 at key 1 and 0.64 at key 2. The notifying setter also
        // rounds the semitone parameters, so those land on the 1/48 grid.
        for (int k = 0; k < SibrantSynthesizer::keyProgramCount; ++k) {
            for (int i = SibrantSynthesizer::firstOwnParameter; i < P; ++i)
                u.setParameterNotify(i, std::fmod(0.03f * static_cast<float>(i) + 0.17f * static_cast<float>(k), 1.0f), false);
            // Both ends of a span must be stored before it is interpolated, which is why filling
            // starts with the second key. The earlier end is 32 k - 32 and the later one comes
            // from keyProgram, since the last key is 127 and not 128.
            u.storeProgram(SibrantSynthesizer::keyProgram(k));
            if (k > 0)
                u.interpolatePrograms(32 * k - 32, SibrantSynthesizer::keyProgram(k));
        }
    }

    // Runs one block for its side effects, such as taking over a pending program; the audio is
    // thrown away. Input and output are the same memory, and both channels share one buffer.
    void process()
    {
        float buffer[block];
        float* buffers[2] = {buffer, buffer};
        unit.process(buffers, buffers, block);
    }

    // Declared before the unit on purpose: members are destroyed in reverse order, so the root
    // outlives the unit that points to it.
    FakeRoot root;
    SibrantSynthesizer unit;
};

// ------------------------------------------------------------ parameters

TEST_F(Synth, FreshUnitHoldsTheDefaultsInEveryProgram)
{
    const std::vector<std::pair<int, float>> defaults = {
        {0, 0.0f}, {1, 0.5f}, {2, 1.0f}, {4, 0.6f}, {10, 0.6f}, {14, 0.52f}, {19, 0.25f},
        {26, 1.0f}, {31, 0.7f}, {33, 0.75f}, {35, 0.0f}, {44, 0.4f}, {46, 0.25f},
        {47, 0.0f}, {51, 0.5f}, {52, 0.75f}, {53, 0.25f}, {55, 1.0f}, {56, 0.0f}};
    for (const auto& [index, value] : defaults)
        EXPECT_EQ(unit.getParameter(index), value) << index;

    SibrantSynthesizer reference;
    reference.root = &root;
    // Key programs store all 57 values; the ones between get only the
    // interpolated 10..56 (their common values are never read back, as the
    // morph keeps those of the unit, 7 aside).
    for (int p = 0; p < SibrantSynthesizer::programCount; ++p) {
        // The key programs are 0, 32, 64, 96 and 127. The last span therefore has 31 steps where
        // the others have 32.
        const bool key = p % 32 == 0 || p == 127;
        for (int i = key ? 0 : SibrantSynthesizer::firstOwnParameter; i < P; ++i)
            ASSERT_EQ(unit.getProgramValue(p, i), unit.getParameter(i)) << p << " " << i;
        ASSERT_TRUE(sameRecord(unit.getBankSettings(p), unit.getCurrentSettings())) << p;
    }
    EXPECT_EQ(unit.getCurrentProgram(), 0);
    // The chorus line is 0.2 s long, which is 8820 samples at 44.1 kHz.
    EXPECT_EQ(unit.getChorusLength(), static_cast<int>(rate44k * 0.2f));
    char name[SibrantSynthesizer::morphNameCapacity];
    unit.getMorphName(name);
    EXPECT_STREQ(name, "untitled morph");
    EXPECT_EQ(unit.getChordCount(), Synthesizer::maxChords);
}

TEST_F(Synth, SetterClampsRoundsAndIgnoresBadIndices)
{
    unit.setParameter(10, 1.5f);
    EXPECT_EQ(unit.getParameter(10), 1.0f);
    unit.setParameter(10, -0.5f);
    EXPECT_EQ(unit.getParameter(10), 0.0f);
    // NaN fails every ordinary comparison, so a plain limit to 0..1 could let it through. It must
    // not be stored, and the value reads 0.
    unit.setParameter(10, std::nanf(""));
    EXPECT_EQ(unit.getParameter(10), 0.0f);
    // 57 is the first index past the end, as the parameters run from 0 to 56. Writing there has no
    // effect and reading gives 0.
    unit.setParameter(57, 0.3f);
    unit.setParameter(-1, 0.3f);
    EXPECT_EQ(unit.getParameter(57), 0.0f);
    EXPECT_EQ(unit.getParameter(-1), 0.0f);

    // The plain setter keeps the value as given; only the notifying one rounds semitone
    // parameters. 0.51 * 48 = 24.48 goes to step 24, which is 0.5.
    unit.setParameter(13, 0.51f);
    EXPECT_EQ(unit.getParameter(13), 0.51f);
    for (int index : {13, 19, 51}) {
        unit.setParameterNotify(index, 0.51f, false);
        EXPECT_FLOAT_EQ(unit.getParameter(index), 0.5f) << index;
    }
    unit.setParameterNotify(14, 0.51f, false); // not a semitone parameter
    EXPECT_EQ(unit.getParameter(14), 0.51f);

    // The range 0..1 is divided into 48 semitones. 0.01 is 0.48 of a step and falls to 0, while
    // 0.011 is 0.528 of a step and rises to 1/48. The last row starts below zero and must come out
    // as zero.
    const struct { float in, out; } rounding[] = {
        {0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f + 0.4f / 48, 0.5f}, {0.5f + 0.6f / 48, 0.5f + 1.0f / 48},
        {0.01f, 0.0f}, {0.011f, 1.0f / 48}, {-0.3f / 48, 0.0f}};
    for (const auto& c : rounding) {
        float v = c.in;
        SibrantSynthesizer::quantizeToSemitone(v);
        EXPECT_FLOAT_EQ(v, c.out) << c.in;
    }
}

TEST_F(Synth, NotifyingSetterTellsTheSynthesizerPanel)
{
    SibrantEditor panel;
    unit.editor = &panel;
    unit.setParameterNotify(20, 0.4f, true);
    // The panel is local to this test while the unit lives on until the fixture is destroyed, so
    // the pointer is cleared before the panel goes.
    unit.editor = nullptr;
    EXPECT_EQ(unit.getParameter(20), 0.4f);
    // The notification does not repaint anything itself; it marks parameter 20 in the dirty table
    // of the oscillator synth panel.
    EXPECT_TRUE(panel.getDirtyTable(SibrantEditor::oscSynthPanel)->isDirty(20, 0));
}

TEST_F(Synth, SamplesComeFromTheSamplesFolderFirst)
{
    // A separate root, because the folder must be known before setup runs; the fixture's unit has
    // already been set up without one.
    FakeRoot withFolder;
    withFolder.folder = "/samples/";
    withFolder.loadable = "/samples/default.wav";
    SibrantSynthesizer u;
    u.root = &withFolder;
    ASSERT_TRUE(u.setup(block, rate44k, 8));
    EXPECT_EQ(u.getSampleFile().getFullPath(), "/samples/default.wav");
    EXPECT_EQ(u.getDefaultSampleFile().getFullPath(), "/samples/default.wav");
    EXPECT_EQ(u.getSampleError(), 0);

    // A file of the same name in the samples folder is taken in place of
    // the path given.
    withFolder.loadable = "/samples/pad.wav";
    EXPECT_EQ(u.loadSample(FileName_GP("/elsewhere/pad.wav")), 0);
    EXPECT_EQ(withFolder.loads.back(), "/samples/pad.wav");
    // A file that fails keeps the earlier sample and is recorded as missing.
    EXPECT_EQ(u.loadSample(FileName_GP("/elsewhere/gone.wav")), 3);
    // After a failure three things hold together: the error code is kept, the path asked for is
    // remembered as missing, and the loading flag is down again.
    EXPECT_EQ(u.getSampleError(), 3);
    EXPECT_EQ(u.getMissingSampleFile().getFullPath(), "/elsewhere/gone.wav");
    EXPECT_FALSE(u.isLoadingSample());

    // In oscillator mode a program chunk names the default sample, and
    // reading it back loads nothing.
    MemoryStream_GP out;
    ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 0, 256));
    u.getChunk(out, Synthesizer::programChunk);
    const std::string bytes(reinterpret_cast<const char*>(out.getMemoryStorage().getBuffer()),
                            static_cast<std::size_t>(out.getMemoryStorage().tell()));
    // The file name is stored in the chunk as readable characters, so a search in the raw bytes is
    // enough and the test need not know the exact position.
    EXPECT_NE(bytes.find("default"), std::string::npos);
    // Counting before the read turns "loads nothing" into a comparison of two numbers, whatever
    // was tried earlier.
    const std::size_t loads = withFolder.loads.size();
    MemoryStream_GP in;
    ASSERT_TRUE(in.open(Storage_GP::kModeRead, out.getMemoryStorage().getBuffer(),
                        static_cast<uint32_t>(out.getMemoryStorage().tell())));
    EXPECT_GT(u.setChunk(in, Synthesizer::programChunk), 0);
    EXPECT_EQ(withFolder.loads.size(), loads);
}

TEST_F(Synth, DerivationFollowsTheFormulas)
{
    // Envelope speeds are kept per sample, so a speed per second is divided by the sample rate.
    const double invRate = 1.0 / rate44k;
    const double tune = 0.0;
    struct Case
    {
        int index;
        float value;
        // A pointer to member lets one table reach a different field of the record in each row.
        float Settings::*field;
        double expected;
        double relative; // 0: exact within float rounding
    };
    // Maps 0..1 to -1..1 and flattens the middle, so small modulation depths can be set finely.
    // 0.9 gives 0.8^3 = 0.512, and a range of 6 semitones then gives 3.072.
    auto cube = [](double v) { return std::pow(2 * v - 1, 3); };
    // Formulas behind some of the rows, with v as the parameter: volume is 80 v - 60 dB, so 0.75
    // is 0 dB and factor 1. Semitone intervals are 48 v - 24. Envelope speeds are 10^(3 - 4 v) per
    // second, so 0.5 gives 10 and 0.25 gives 100; attack stores this per sample, decay and release
    // store 1 minus it. The LFO rate is stored as 8 times its frequency: 0.5 gives 3.075 Hz and
    // 24.6. The sample speed is 4 (2 v - 1)^2 with the sign of v - 0.5.
    const Case cases[] = {
        {10, 0.0f, &Settings::volume, 0.001, 1e-3},
        {10, 1.0f, &Settings::volume, 10.0, 1e-3},
        {10, 0.75f, &Settings::volume, 1.0, 1e-3},
        {12, 0.3f, &Settings::osc1Sym, 0.3, 0},
        {13, 0.75f, &Settings::osc1Interval, 12.0, 0},
        {14, 0.52f, &Settings::osc1Detune, 0.02, 0},
        {15, 0.5f, &Settings::osc1Amp, 0.25, 0},
        {16, 1.0f, &Settings::osc1Harm, 8.0, 0},
        {18, 0.2f, &Settings::osc2Sym, 0.2, 0},
        {19, 0.25f, &Settings::osc2Interval, -12.0, 0},
        {20, 0.5f, &Settings::osc2Harm, 4.5, 0},
        {21, 0.5f, &Settings::osc2Fm, 2500.0, 0},
        {22, 0.4f, &Settings::osc2Amp, 0.16, 0},
        {23, 0.9f, &Settings::ringMod, 0.81, 0},
        {24, 0.5f, &Settings::ampEnv, 0.25, 0},
        {25, 0.5f, &Settings::envAttack, 10.0 * invRate, 1e-3},
        {25, 0.0f, &Settings::envAttack, 1000.0 * invRate, 1e-3},
        {26, 1.0f, &Settings::envDecay, 1.0 - 0.1 * invRate, 1e-6},
        {26, 0.25f, &Settings::envDecay, 1.0 - 100.0 * invRate, 1e-4},
        {27, 0.7f, &Settings::envSustain, 0.7, 0},
        {28, 0.5f, &Settings::envRelease, 1.0 - 10.0 * invRate, 1e-5},
        {31, 0.7f, &Settings::filterCutoff, 30.0, 0},
        {32, 0.25f, &Settings::filterDamping, 2 - 2 * 0.325, 0},
        {32, 0.75f, &Settings::filterDamping, 2 - 2 * (0.65 + 0.325 * 0.5), 0},
        {33, 0.75f, &Settings::filterEnv, 40.0, 0},
        {34, 0.5f, &Settings::lfoRate, (11.9 * 0.25 + 0.1) * 8, 0},
        {35, 0.6f, &Settings::lfoWave, 0.6, 0},
        {36, 0.0f, &Settings::lfoDecay, -64.0, 0},
        {36, 0.5f, &Settings::lfoDecay, 64.0, 0},
        {36, 0.75f, &Settings::lfoDecay, 32.0, 0},
        {37, 0.9f, &Settings::lfoPitch1, 6 * cube(0.9), 0},
        {38, 0.1f, &Settings::lfoSym1, cube(0.1), 0},
        {39, 1.0f, &Settings::lfoPitch2, 6.0, 0},
        {40, 0.7f, &Settings::lfoSym2, cube(0.7), 0},
        {41, 0.3f, &Settings::lfoHarm, 7 * cube(0.3), 0},
        {42, 0.8f, &Settings::lfoFm, 5000 * cube(0.8), 0},
        {43, 1.0f, &Settings::shaperCubic, 1.0, 0},
        {43, 1.0f, &Settings::shaperPar, 0.0, 0},
        {43, 0.25f, &Settings::shaperPar, 0.25, 0},
        {43, 0.25f, &Settings::shaperCubic, 0.0, 0},
        {44, 0.3f, &Settings::chorusMix, 0.3, 0},
        {45, 1.0f, &Settings::chorusDelayMs, 50.0, 0},
        {46, 1.0f, &Settings::chorusRate, noteHz(10 + tune), 1e-3},
        {46, 0.25f, &Settings::chorusRate, noteHz(-72.5 + tune), 1e-3},
        {47, 0.0f, &Settings::chorusFeedback, dbFactor(-50), 1e-3},
        {47, 1.0f, &Settings::chorusFeedback, 1.0, 1e-3},
        {48, 1.0f, &Settings::chorusDepth, 0.99, 0},
        {49, 0.3f, &Settings::sampleStart, 0.3, 0},
        {51, 0.0f, &Settings::sampleTranspose, -24.0, 0},
        {52, 0.75f, &Settings::sampleSpeed, 1.0, 0},
        {52, 0.0f, &Settings::sampleSpeed, -4.0, 0},
        {52, 0.25f, &Settings::sampleSpeed, -1.0, 0},
        {54, 0.2f, &Settings::loopStart, 0.2, 0},
        {55, 0.6f, &Settings::loopLength, 0.6, 0},
    };
    for (const Case& c : cases) {
        // Only one parameter changes per row, and the others keep what earlier rows left. This
        // works because each field listed here follows from its own parameter alone.
        unit.setParameter(c.index, c.value);
        const double got = unit.getCurrentSettings().*c.field;
        const std::string what = std::to_string(c.index) + " at " + std::to_string(c.value);
        // The margin is absolute near 0 and relative for large values: 1e-5 for an expected 0, but
        // about 0.025 for an expected 2500.
        if (c.relative == 0)
            EXPECT_NEAR(got, c.expected, 1e-5 * (1 + std::fabs(c.expected))) << what;
        else
            expectNear(got, c.expected, c.relative, what);
    }

    // The chorus sweep is delay x depth, whichever of the two changes.
    unit.setParameter(48, 0.5f);
    // The product has to be refreshed from both sides, so here the delay is set last and below it
    // the depth. A delay value of 0.2 is 10.4 ms; depth 0.5 gives a sweep of 10.4 * 0.495 = 5.148,
    // depth 1 gives 10.296.
    unit.setParameter(45, 0.2f);
    EXPECT_FLOAT_EQ(unit.getCurrentSettings().chorusSweep, (49.5f * 0.2f + 0.5f) * 0.495f);
    unit.setParameter(48, 1.0f);
    EXPECT_FLOAT_EQ(unit.getCurrentSettings().chorusSweep, (49.5f * 0.2f + 0.5f) * 0.99f);

    // Very slow envelopes at a low rate reach 1 - r; too fast gives 0.
    SibrantSynthesizer slow;
    // At 1000 Hz the fastest envelope speed, 1000 per second, is exactly 1 per sample, which is
    // the limit where 1 - r reaches 0.
    ASSERT_TRUE(slow.setup(block, 1000.0f, 8));
    slow.setParameter(26, 0.0f); // 1000 / 1000 Hz: r = 1, not above it
    EXPECT_NEAR(slow.getCurrentSettings().envDecay, 0.0f, 2e-3f);
    slow.setParameter(28, -1.0f); // clamped to 0
    slow.setParameter(26, 0.0f);
    SynthVoiceSettings r;
    // deriveSetting takes the value without limiting it to 0..1, since modulation can push it
    // outside. -0.5 gives 10^5 per second, or 100 per sample; 1 - 100 would be negative and turn
    // the release into a growing oscillation, so the result is cut to 0.
    slow.deriveSetting(28, -0.5f, &r); // modulated past 0: 10^5 / rate
    EXPECT_EQ(r.envRelease, 0.0f);
}

TEST_F(Synth, WaveAndFilterBlends)
{
    struct Blend
    {
        float value;
        float pulse, tri, par, noise;
    };
    // With x = 3 v the blend runs through parabola, triangle, pulse and noise at x = 0, 1, 2 and
    // 3, and between two stops only these neighbours sound. v = 5/6 gives x = 2.5, half pulse and
    // half noise. The weights in each row sum to 1.
    const Blend waves[] = {
        {0.0f, 0, 0, 1, 0}, {1.0f / 6, 0, 0.5f, 0.5f, 0}, {1.0f / 3, 0, 1, 0, 0},
        {0.5f, 0.5f, 0.5f, 0, 0}, {2.0f / 3, 1, 0, 0, 0}, {5.0f / 6, 0.5f, 0, 0, 0.5f}, {1.0f, 0, 0, 0, 1}};
    for (const Blend& b : waves) {
        // Parameters 11 and 17 are the same control for the two oscillators, so one table of
        // expected weights serves both.
        unit.setParameter(11, b.value);
        unit.setParameter(17, b.value);
        const Settings& s = unit.getCurrentSettings();
        const float got1[] = {s.osc1Pulse, s.osc1Tri, s.osc1Par, s.osc1Noise};
        const float got2[] = {s.osc2Pulse, s.osc2Tri, s.osc2Par, s.osc2Noise};
        const float want[] = {b.pulse, b.tri, b.par, b.noise};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got1[k], want[k], 1e-6f) << b.value << " weight " << k;
            EXPECT_NEAR(got2[k], want[k], 1e-6f) << b.value << " weight " << k;
        }
    }
    // Above 3 v = 3 (modulation only) the weights stay.
    SynthVoiceSettings r;
    // A value that the blend itself would not produce here: if the derivation wrote any weight for
    // 1.2, where 3 v is 3.6, the 0.25 would be lost.
    r.osc1Tri = 0.25f;
    unit.deriveSetting(11, 1.2f, &r);
    EXPECT_EQ(r.osc1Tri, 0.25f);

    struct Three
    {
        float value, a, b, c;
    };
    // Same idea as the wave blend with three stops at v = 0, 0.5 and 1. The rows give the weights
    // of the low, band and high outputs and, in the same order, of bypass, two poles and four
    // poles.
    const Three filters[] = {{0.0f, 1, 0, 0}, {0.25f, 0.5f, 0.5f, 0}, {0.5f, 0, 1, 0}, {0.75f, 0, 0.5f, 0.5f}, {1.0f, 0, 0, 1}};
    for (const Three& t : filters) {
        unit.setParameter(29, t.value);
        unit.setParameter(30, t.value);
        const Settings& s = unit.getCurrentSettings();
        EXPECT_FLOAT_EQ(s.filterLow, t.a) << t.value;
        EXPECT_FLOAT_EQ(s.filterBand, t.b) << t.value;
        EXPECT_FLOAT_EQ(s.filterHigh, t.c) << t.value;
        EXPECT_FLOAT_EQ(s.filterBypass, t.a) << t.value;
        EXPECT_FLOAT_EQ(s.filter2Pole, t.b) << t.value;
        EXPECT_FLOAT_EQ(s.filter4Pole, t.c) << t.value;
    }
}

TEST_F(Synth, SamplerSwitchesActWhateverRecordIsGiven)
{
    // The mode is the whole part of 3 v: 0.33 gives 0.99 and mode 0, 0.67 gives 2.01 and mode 2.
    // Mode 3 is reached only at the very end of the range, which is why 0.99 still gives 2.
    const struct { float value; int mode; } modes[] = {
        {0.0f, 0}, {0.33f, 0}, {1.0f / 3, 1}, {0.5f, 1}, {0.67f, 2}, {0.99f, 2}, {1.0f, 3}};
    // A record that does not belong to the unit. The getters below still change, because these
    // switches are kept in the unit and not in the record handed in.
    SynthVoiceSettings scratch;
    for (const auto& m : modes) {
        unit.deriveSetting(53, m.value, &scratch);
        EXPECT_EQ(unit.getSamplerLoopMode(), m.mode) << m.value;
    }
    // The switches turn on at exactly 0.5, so 0.49 is still off.
    for (float v : {0.0f, 0.49f, 0.5f, 1.0f}) {
        unit.deriveSetting(50, v, &scratch);
        unit.deriveSetting(56, v, &scratch);
        EXPECT_EQ(unit.getSamplerLoopsAfterRelease(), v >= 0.5f);
        EXPECT_EQ(unit.getSamplerStartsInLoop(), v >= 0.5f);
    }
}

TEST_F(Synth, DisplayTexts)
{
    // One semitone expressed as a parameter value.
    const float tick = 1.0f / 48;
    // Rows worth knowing before changing a format: a blend shows the name of a pure stop only very
    // close to it, so the wave at 0.995 is still "Pulse->Noise" and at 0.997 is "Noise". An
    // interval is rounded for display although the plain setter stored the exact value, so 0.4 of
    // a step above the centre reads "0". The feedback percentage is cut and not rounded: 0.999
    // reads "99%", and only 1 reads "100%".
    const struct
    {
        int index;
        float value;
        const char* text;
    } cases[] = {
        {10, 0.0f, "-60.0 dB"}, {10, 1.0f, "20.0 dB"}, {10, 0.6f, "-12.0 dB"},
        {11, 0.0f, "Par"}, {11, 0.2f, "Par->Tri"}, {11, 1.0f / 3, "Tri"}, {11, 0.5f, "Tri->Pulse"},
        {11, 2.0f / 3, "Pulse"}, {11, 0.8f, "Pulse->Noise"}, {11, 1.0f, "Noise"}, {17, 0.995f, "Pulse->Noise"}, {17, 0.997f, "Noise"},
        {12, 0.456f, "0.46"}, {18, 1.0f, "1.00"},
        {13, 0.5f, "0"}, {13, 0.5f + tick, "+1"}, {19, 0.25f, "-12"}, {51, 1.0f, "+24"}, {51, 0.0f, "-24"},
        {13, 0.5f + 0.4f * tick, "0"},
        {14, 0.52f, "0.02"}, {14, 0.0f, "-0.50"},
        {15, 0.5f, "0.25"}, {22, 1.0f, "1.00"}, {23, 0.3f, "0.09"},
        {16, 0.5f, "4.00"}, {20, 1.0f, "8.00"},
        {21, 0.5f, " 50%"}, {21, 1.0f, "100%"},
        {24, 0.25f, "0.25"}, {50, 1.0f, "1.00"}, {56, 0.0f, "0.00"},
        {25, 0.5f, "0.500"}, {28, 0.1234f, "0.123"},
        {29, 0.0f, "Low"}, {29, 0.3f, "L->B"}, {29, 0.5f, "BP"}, {29, 0.7f, "B->H"}, {29, 1.0f, "HP"},
        {30, 0.0f, "Byp"}, {30, 0.3f, "0->2"}, {30, 0.5f, "2pol"}, {30, 0.7f, "2->4"}, {30, 1.0f, "4pol"},
        {31, 0.7f, "30.00"}, {31, 0.0f, "-40.00"},
        {32, 0.5f, "0.700"}, {32, 1.0f, "0.040"}, {32, 0.0f, "2.000"},
        {33, 0.75f, "40.0"},
        {34, 0.0f, "0.10 Hz"}, {34, 1.0f, "12.00 Hz"},
        {35, 0.5f, "0.50"},
        {36, 0.0f, "-64.0"}, {36, 0.5f, "inf"}, {36, 0.995f, "1shot"}, {36, 0.75f, "32.0"}, {36, 1.0f, "1shot"},
        {36, 0.25f, "-32.0"},
        {37, 1.0f, "6.00"}, {39, 0.0f, "-6.00"}, {38, 0.5f, "0.00%"}, {42, 1.0f, "100.00%"}, {40, 0.0f, "-100.00%"},
        {43, 0.5f, "Linear"}, {43, 1.0f, "Cb: 1.00"}, {43, 0.0f, "Par: 1.00"}, {43, 0.75f, "Cb: 0.25"},
        {44, 0.4f, "0.40"},
        {45, 0.0f, "0.5 ms"}, {45, 1.0f, "50.0 ms"},
        {46, 1.0f, "14.568 Hz"}, {46, 0.0f, "0.025 Hz"},
        {47, 0.999f, "99%"}, {47, 1.0f, "100%"}, {47, 0.0f, "0%"},
        {48, 0.4f, "0.40"},
        {49, 0.5f, "0.50%"}, {53, 0.25f, "0.25%"}, {54, 1.0f, "1.00%"}, {55, 0.0f, "0.00%"},
    };
    for (const auto& c : cases) {
        unit.setParameter(c.index, c.value);
        EXPECT_EQ(display(c.index), c.text) << c.index << " at " << c.value;
    }

    // The common parameters take the base's texts.
    unit.setParameter(2, 0.25f);
    EXPECT_EQ(display(2), "0.25");

    // For an index past the end the call reports false and must leave the caller's text as it was,
    // which the marker word shows.
    char text[Synthesizer::displayTextCapacity] = "untouched";
    EXPECT_FALSE(unit.getParameterDisplay(57, text));
    EXPECT_FALSE(unit.getParameterDisplay(200, text));
    EXPECT_STREQ(text, "untouched");
}

// ------------------------------------------------------------ bank and morph

TEST_F(Synth, InterpolationIsLinearBetweenKeyProgramsAndLeavesTheCommonParametersAlone)
{
    // With 0 everywhere in program 0 and 1 everywhere in program 32, the value expected in program
    // p is simply p / 32 for each of the synthesizer's own parameters.
    for (int i = SibrantSynthesizer::firstOwnParameter; i < P; ++i)
        unit.setParameter(i, 0.0f);
    unit.storeProgram(0);
    for (int i = SibrantSynthesizer::firstOwnParameter; i < P; ++i)
        unit.setParameter(i, 1.0f);
    unit.storeProgram(32);
    // Taken before the interpolation, in the same nested order in which the loop below reads it
    // back through n.
    std::vector<float> common;
    for (int p = 1; p < 32; ++p)
        for (int i = 0; i < SibrantSynthesizer::firstOwnParameter; ++i)
            common.push_back(unit.getProgramValue(p, i));
    unit.interpolatePrograms(32, 0); // order does not matter

    std::size_t n = 0;
    for (int p = 1; p < 32; ++p) {
        for (int i = SibrantSynthesizer::firstOwnParameter; i < P; ++i)
            ASSERT_NEAR(unit.getProgramValue(p, i), p / 32.0f, 1e-6f) << p << " " << i;
        for (int i = 0; i < SibrantSynthesizer::firstOwnParameter; ++i)
            ASSERT_EQ(unit.getProgramValue(p, i), common[n++]) << p << " " << i;
    }
    EXPECT_EQ(unit.getProgramValue(33, 10), 0.6f); // outside the span

    // Program 16's record is the derivation of the mean values.
    SibrantSynthesizer reference;
    // The reference never touches the bank: it sets 0.5 directly, the mean of the two ends, and so
    // shows what record these values should give.
    ASSERT_TRUE(reference.setup(block, rate44k, 8));
    for (int i = SibrantSynthesizer::firstOwnParameter; i < P; ++i)
        reference.setParameter(i, 0.5f);
    const Settings& got = unit.getBankSettings(16);
    const Settings& want = reference.getCurrentSettings();
    // Walks through the record as an array, which relies on the shared fields being adjacent
    // floats that begin with osc1Pulse. A new field must be placed with this in mind.
    const float* g = &got.osc1Pulse;
    const float* w = &want.osc1Pulse;
    for (int f = 0; f < Settings::sharedFieldCount; ++f)
        EXPECT_NEAR(g[f], w[f], 1e-4f * (1 + std::fabs(w[f]))) << "field " << f;

    // Equal ends and out-of-range ends.
    unit.setParameter(10, 0.2f);
    unit.storeProgram(64);
    // A span of no length has nothing between its ends, so the neighbouring program 63 keeps its
    // default of 0.6.
    unit.interpolatePrograms(64, 64);
    EXPECT_EQ(unit.getProgramValue(63, 10), 0.6f);
    // The end 500 is brought back to 127, which leaves a span of 63 steps. Program 96 is 32 steps
    // in and gets 0.2 + 32 * 0.4 / 63, about 0.403.
    unit.interpolatePrograms(64, 500); // 64..127
    EXPECT_NEAR(unit.getProgramValue(96, 10), 0.2f + 32 * (0.6f - 0.2f) / 63, 1e-6f);
    // The indices just outside the bank on either side; no value is compared afterwards, the calls
    // only have to return.
    unit.storeProgram(128);
    unit.storeProgram(-1);
}

TEST_F(Synth, ModWheelLoadsTheProgramKeepingTheHeldParameters)
{
    distinctiveKeyPrograms(unit);
    unit.setParameter(3, 0.0f);
    unit.setParameter(50, 1.0f);
    unit.setParameter(53, 0.9f);
    unit.setParameter(56, 1.0f);
    unit.setParameter(7, 0.3f);
    for (int i = 0; i < P; ++i)
        unit.setParameter(i, unit.getParameter(i));
    const int refreshes = root.refreshes;

    // Program 48 lies halfway between the keys 32 and 64, so parameter 10 becomes 0.555, the mean
    // of 0.47 and 0.64. Values, current program and panel refresh change inside this call.
    unit.modWheel(48);
    EXPECT_EQ(unit.getCurrentProgram(), 48);
    EXPECT_EQ(unit.getPendingProgram(), 48);
    EXPECT_EQ(root.refreshes, refreshes + 1);
    for (int i = 0; i < P; ++i) {
        // Held parameters stay as the player set them while the morph moves. Skipping them here is
        // not enough to prove it, so the checks after the loop compare several with the values set
        // above.
        if (SibrantSynthesizer::isHeldParameter(i))
            continue;
        EXPECT_EQ(unit.getParameter(i), unit.getProgramValue(48, i)) << i;
    }
    EXPECT_EQ(unit.getParameter(50), 1.0f);
    EXPECT_EQ(unit.getParameter(53), 0.9f);
    EXPECT_EQ(unit.getParameter(56), 1.0f);
    EXPECT_EQ(unit.getParameter(1), 0.5f);

    // The record arrives with the next block.
    EXPECT_FALSE(sameRecord(unit.getCurrentSettings(), unit.getBankSettings(48)));
    // process takes the pending program over, so the voices never see a record that changes in the
    // middle of a block. Afterwards the pending program is back at -1, meaning nothing is waiting.
    process();
    EXPECT_TRUE(sameRecord(unit.getCurrentSettings(), unit.getBankSettings(48)));
    EXPECT_EQ(unit.getAppliedProgram(), 48);
    EXPECT_EQ(unit.getPendingProgram(), -1);

    // The same position again changes nothing; bad positions are ignored.
    unit.setParameter(10, 0.01f);
    // The edited 0.01 serves as a marker: had the program been loaded again, parameter 10 would be
    // back at 0.555.
    unit.modWheel(48);
    EXPECT_EQ(unit.getParameter(10), 0.01f);
    EXPECT_EQ(root.refreshes, refreshes + 1);
    for (int bad : {-1, 128, 1000}) {
        unit.modWheel(bad);
        EXPECT_EQ(unit.getCurrentProgram(), 48);
        EXPECT_EQ(unit.getParameter(10), 0.01f);
    }
}

TEST_F(Synth, ControllerOneMovesTheMorphUnlessTheKeyPointsAreLocked)
{
    distinctiveKeyPrograms(unit);
    // The controller value is used directly as the program number, as both run from 0 to 127.
    unit.controller(1, 32);
    EXPECT_EQ(unit.getCurrentProgram(), 32);
    EXPECT_EQ(unit.getParameter(10), unit.getProgramValue(32, 10));

    root.locked = true;
    // Learning is armed for parameter 20 while the lock is on. A locked controller 1 must neither
    // move the morph nor be captured as the learnt controller, so the arming has to survive the
    // next message.
    unit.setLearn(20, true);
    const float volume = unit.getParameter(10);
    unit.controller(1, 100);
    EXPECT_EQ(unit.getCurrentProgram(), 32);
    EXPECT_EQ(unit.getParameter(10), volume);
    EXPECT_EQ(unit.getControllerMapEntry(1), -1); // not even learnt
    EXPECT_TRUE(unit.isLearnArmed());

    // Other controllers still take the learn path.
    unit.controller(7, 64);
    // The first message from controller 7 is used up by the learning and ties it to parameter 20.
    // The second one then sets the value: 127 is the full range and gives 1.
    EXPECT_EQ(unit.getControllerMapEntry(7), 20);
    unit.controller(7, 127);
    EXPECT_FLOAT_EQ(unit.getParameter(20), 1.0f);

    // From MIDI inside a block.
    root.locked = false;
    testsupport::RecordingKolmProduct container;
    // Status 0xB0 is a control change on the first MIDI channel, so this is controller 1 with
    // value 96.
    container.addMidi(5, 0xB0, 1, 96);
    unit.container = &container;
    process();
    // The container is local to the test and the unit outlives it, so the pointer must not stay
    // behind.
    unit.container = nullptr;
    EXPECT_EQ(unit.getCurrentProgram(), 96);
    EXPECT_EQ(unit.getPendingProgram(), 96); // applied at the start of the following block
    process();
    EXPECT_TRUE(sameRecord(unit.getCurrentSettings(), unit.getBankSettings(96)));
}

TEST_F(Synth, PitchBendSpansTheBendRange)
{
    // The two 7-bit parts form msb * 128 + lsb, from 0 to 16383, spread over -3 to +3 semitones.
    // The middle of that range falls between two whole numbers, so the usual rest position 0, 64
    // (8192) gives about +0.00018 semitones and 8191 gives the same amount below zero.
    const struct { int lsb, msb; float semitones; } cases[] = {
        {0, 0, -3.0f}, {127, 127, 3.0f}, {0, 64, 3.0f * 2 * (8192.0f / 16383 - 0.5f)}, {127, 63, -3.0f * 2 * (0.5f - 8191.0f / 16383)}};
    for (const auto& c : cases) {
        unit.pitchBend(c.lsb, c.msb);
        EXPECT_NEAR(unit.getBend(), c.semitones, 1e-5f) << c.lsb << " " << c.msb;
    }
}

TEST_F(Synth, ProcessWritesSilenceAndLeavesTheBufferAloneWhenOff)
{
    float buffer[block];
    float* buffers[2] = {buffer, buffer};
    // The fill value tells the two cases apart: a running unit without notes overwrites the input
    // with zeros, whereas a unit switched off through parameter 0 must not touch it.
    std::fill(buffer, buffer + block, 0.5f);
    unit.process(buffers, buffers, block);
    for (float s : buffer)
        ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(unit.getOutputLevel(), 0.0f);

    unit.setParameter(0, 1.0f);
    std::fill(buffer, buffer + block, 0.5f);
    unit.process(buffers, buffers, block);
    for (float s : buffer)
        ASSERT_EQ(s, 0.5f);
}

TEST_F(Synth, SampleRateChangeRebuildsTheBank)
{
    distinctiveKeyPrograms(unit);
    // Read before the rate changes. The attack is stored per sample, so doubling the rate must
    // halve it in a record that belongs to a program which is not even selected.
    const float attack = unit.getBankSettings(48).envAttack;
    const float value10 = unit.getParameter(10);
    unit.setSampleRate(2 * rate44k);
    EXPECT_NEAR(unit.getBankSettings(48).envAttack, attack / 2, attack * 1e-5f);
    EXPECT_NEAR(unit.getBankSettings(0).envAttack * 2 * rate44k,
                std::pow(10.0, 3 - 4.0 * unit.getProgramValue(0, 25)), 1.0);
    EXPECT_EQ(unit.getParameter(10), value10);
    // 0.2 s at 88.2 kHz would need 17640 samples, more than the pool holds, so the length stops at
    // the pool size. At 32 kHz the full 6400 fit again.
    EXPECT_EQ(unit.getChorusLength(), SibrantSynthesizer::chorusPoolFloats); // capped at the pool
    unit.setSampleRate(32000.0f);
    EXPECT_EQ(unit.getChorusLength(), 6400);
}

// ------------------------------------------------------------ chunks

std::vector<uint8_t> written(MemoryStream_GP& stream)
{
    // The stream position equals the number of bytes written only while it still stands at the
    // end, so call this right after writing. The bytes are copied and therefore outlive the
    // stream.
    const int32_t n = stream.getMemoryStorage().tell();
    const uint8_t* data = stream.getMemoryStorage().getBuffer();
    return std::vector<uint8_t>(data, data + n);
}

class SynthChunks : public Synth
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, as it attaches the root and sets up `unit`, to which
        // a source row is added below.
        Synth::SetUp();
        other.root = &otherRoot;
        ASSERT_TRUE(other.setup(block, rate44k, 8));
        source.rowIndex = 0;
        // Both units get the same source object, so an amount written by one can be looked up in
        // the other under the same key.
        unit.addSourceRow(&source);
        other.addSourceRow(&source);
    }

    // The byte order is set before anything is written, since it applies to each number as it goes
    // into the stream.
    std::vector<uint8_t> chunkOf(SibrantSynthesizer& u, int type, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.setByteOrder(order);
        u.getChunk(stream, type);
        return written(stream);
    }
    // Returns what setChunk returns: above 0 when the chunk was taken and 0 when it was refused.
    // The order must match the one used for writing, because nothing here detects it.
    int load(SibrantSynthesizer& u, const std::vector<uint8_t>& bytes, int type, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        stream.setByteOrder(order);
        return u.setChunk(stream, type);
    }
    // Everything a program chunk carries, for comparisons.
    std::vector<float> state(const SibrantSynthesizer& u)
    {
        // Flattens the state in a fixed order: 128 programs of 57 values (entries 0 to 7295), the
        // 57 current values, the 57 modulation amounts, then the program number and the kind. The
        // round-trip test works out from the position what an entry is, so the order must not
        // change without it.
        std::vector<float> s;
        for (int p = 0; p < SibrantSynthesizer::programCount; ++p)
            for (int i = 0; i < P; ++i)
                s.push_back(u.getProgramValue(p, i));
        for (int i = 0; i < P; ++i)
            s.push_back(u.getParameter(i));
        for (int t = 0; t < P; ++t)
            s.push_back(u.getModulationAmount(t, &source));
        s.push_back(static_cast<float>(const_cast<SibrantSynthesizer&>(u).getCurrentProgram()));
        s.push_back(u.isWaveSynth() ? 1.0f : 0.0f);
        return s;
    }
    void distinctive(SibrantSynthesizer& u)
    {
        // The order matters. Storing the key programs goes through the current values, so these
        // are set afterwards, and the move to program 77 comes last: it replaces the values that
        // are not held and leaves a program number that is not a key program.
        distinctiveKeyPrograms(u);
        for (int i = 0; i < P; ++i)
            u.setParameterNotify(i, std::fmod(0.011f * static_cast<float>(i) + 0.05f, 1.0f), false);
        // The loop above has just given parameter 0 the value 0.05, and that parameter switches
        // the unit off, so it is put back.
        u.setParameter(0, 0.0f);
        for (int t = 0; t < P; ++t)
            u.setModulationAmount(t, 0.5f + 0.005f * static_cast<float>(t), &source);
        u.setMorphName("evening pads");
        u.modWheel(77);
    }
    // A program chunk of an older version, laid out by hand.
    std::vector<uint8_t> olderProgramChunk(const char* header, bool withName, bool withKind, float value = 0.25f)
    {
        // Writes the fields in the order the reader expects: header, morph name, kind, values,
        // modulation amounts, current program, two single bytes and the sample file name. The name
        // and the kind are left out for versions that did not have them.
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.writeShortString(header);
        if (withName)
            stream.writeShortString("old name");
        if (withKind)
            stream.writeUInt8(0);
        // Six sets of values: the five key programs followed by the current parameters. With the
        // same value everywhere, the interpolated programs have it too.
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < P; ++i)
                stream.writeFloat(value);
        // The modulation part is written by a real unit, so this layout by hand does not have to
        // follow its inner format.
        unit.getModsChunk(stream);
        stream.writeInt32(5);
        stream.writeUInt8(0);
        stream.writeUInt8(1);
        FileName_GP().write(stream);
        return written(stream);
    }

    FakeRoot otherRoot;
    SibrantSynthesizer other;
    FixedSource source;
};

TEST_F(SynthChunks, ProgramChunkRoundTripsInBothByteOrders)
{
    distinctive(unit);
    // Locked here and unlocked in the new root, so finding the lock set afterwards proves that it
    // travelled with the chunk.
    root.locked = true;
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        const std::vector<uint8_t> bytes = chunkOf(unit, Synthesizer::programChunk, order);
        ASSERT_GT(bytes.size(), 25u);
        // Strings start with a length byte, here 24, and the header follows in bytes 1 to 24.
        // Single bytes have no byte order, so this part looks the same in both runs.
        EXPECT_EQ(bytes[0], 24);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 25), "BWKR_PROGRAM_DATA-VER-16");

        SibrantSynthesizer fresh;
        FakeRoot freshRoot;
        fresh.root = &freshRoot;
        ASSERT_TRUE(fresh.setup(block, rate44k, 8));
        fresh.addSourceRow(&source);
        EXPECT_GT(load(fresh, bytes, Synthesizer::programChunk, order), 0);

        const std::vector<float> want = state(unit);
        const std::vector<float> got = state(fresh);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t n = 0; n < want.size(); ++n) {
            // Position in the flattened state: 0 to 127 are bank programs, 128 stands for the
            // current parameters, and 129 for the modulation amounts. Entry 7296, for example, is
            // 128 * 57 and hence current parameter 0.
            const int program = static_cast<int>(n / P);
            // Common parameters of the programs are not stored: a loaded
            // bank carries the loader's own.
            const int index = static_cast<int>(n % P);
            if (program < SibrantSynthesizer::programCount && index < SibrantSynthesizer::firstOwnParameter)
                continue;
            float expected = want[n];
            // The current semitone values come from an interpolated program
            // and are rounded to semitones as they are read.
            if (program == SibrantSynthesizer::programCount && SibrantSynthesizer::isSemitoneParameter(index))
                SibrantSynthesizer::quantizeToSemitone(expected);
            ASSERT_NEAR(got[n], expected, 1e-6f) << "entry " << n;
        }
        // The records are not in the chunk. They are derived again from the interpolated values,
        // and since both units start from the same five key programs the result agrees bit for
        // bit.
        for (int p = 0; p < SibrantSynthesizer::programCount; ++p)
            ASSERT_TRUE(sameRecord(fresh.getBankSettings(p), unit.getBankSettings(p))) << p;
        char name[SibrantSynthesizer::morphNameCapacity];
        fresh.getMorphName(name);
        EXPECT_STREQ(name, "evening pads");
        EXPECT_TRUE(freshRoot.locked);
        EXPECT_EQ(freshRoot.legacy, 0);
        EXPECT_FALSE(fresh.isReadingChunk());
        EXPECT_TRUE(freshRoot.loads.empty()); // oscillator mode loads no sample
    }
}

TEST_F(SynthChunks, WaveSynthChunkCarriesAndLoadsItsSample)
{
    // Switched to the wave synth before saving, because in this mode the chunk both names the
    // sample and makes the reader load it.
    unit.setWaveSynth(true);
    ASSERT_EQ(unit.loadSample(FileName_GP("/samples/pad.wav")), 0);
    EXPECT_EQ(unit.getSampleFile().getFullPath(), "/samples/pad.wav");
    char sampleName[SibrantSynthesizer::sampleNameCapacity];
    unit.getSampleName(sampleName);
    EXPECT_STREQ(sampleName, "pad.wav");
    other.getSampleName(sampleName);
    EXPECT_STREQ(sampleName, "file not found");

    const std::vector<uint8_t> bytes = chunkOf(unit, Synthesizer::programChunk);
    EXPECT_GT(load(other, bytes, Synthesizer::programChunk), 0);
    EXPECT_TRUE(other.isWaveSynth());
    EXPECT_EQ(other.getSampleError(), 0);
    EXPECT_EQ(other.getSampleFile().getFullPath(), "/samples/pad.wav");

    // The same file again is not reloaded.
    const std::size_t loads = otherRoot.loads.size();
    EXPECT_GT(load(other, bytes, Synthesizer::programChunk), 0);
    EXPECT_EQ(otherRoot.loads.size(), loads);
    EXPECT_FALSE(other.isSampleMissing());

    // One that cannot be had is kept as the missing sample: its name stays
    // the sample file, so the next chunk names it again.
    SibrantSynthesizer third;
    FakeRoot thirdRoot;
    thirdRoot.loadable = "";
    third.root = &thirdRoot;
    ASSERT_TRUE(third.setup(block, rate44k, 8));
    EXPECT_GT(load(third, bytes, Synthesizer::programChunk), 0);
    // Reading a chunk reports a file that cannot be had as 1, while a direct loadSample passes on
    // the loader's own code, 3 in the folder test.
    EXPECT_EQ(third.getSampleError(), 1);
    EXPECT_EQ(third.getMissingSampleFile().getFullPath(), "/samples/pad.wav");
    EXPECT_TRUE(third.isSampleMissing());
    EXPECT_EQ(third.getSampleFile().getFullPath(), "/samples/pad.wav");
    third.getSampleName(sampleName);
    EXPECT_STREQ(sampleName, "pad.wav");
    const std::vector<uint8_t> resaved = chunkOf(third, Synthesizer::programChunk);
    // Saving without the file must not lose its name: the bytes are the same as those the unit was
    // given.
    EXPECT_EQ(resaved, bytes);

    // Once the file is back, reading the saved chunk loads it, although the
    // name equals the sample file.
    thirdRoot.loadable = "/samples/pad.wav";
    // Cleared so that the comparison below sees just the attempts of the next read: exactly one,
    // for the file that was missing before.
    thirdRoot.loads.clear();
    EXPECT_GT(load(third, resaved, Synthesizer::programChunk), 0);
    EXPECT_EQ(thirdRoot.loads, std::vector<std::string>{"/samples/pad.wav"});
    EXPECT_EQ(third.getSampleError(), 0);
    EXPECT_FALSE(third.isSampleMissing());
}

TEST_F(SynthChunks, InsideAWholeInstrumentRecordTheWaveSynthTakesExactlyTheRecordsSample)
{
    // `unit` is fresh: no samples folder, oscillator synth, no sample named.
    const std::vector<uint8_t> fresh = chunkOf(unit, Synthesizer::programChunk);
    other.setWaveSynth(true);
    ASSERT_EQ(other.loadSample(FileName_GP("/samples/pad.wav")), 0);
    // The fake loader reports success without storing audio. Something has to be allocated by
    // hand, or isLoaded could not show whether the sample was kept or dropped.
    ASSERT_EQ(other.getSample()->allocate(1, 100, 44100, 16), 0); // what the loader would hold
    const std::vector<uint8_t> withSample = chunkOf(other, Synthesizer::programChunk);

    // A morph or a unit chunk read alone keeps the sample.
    EXPECT_GT(load(other, fresh, Synthesizer::programChunk), 0);
    EXPECT_EQ(other.getSampleFile().getFullPath(), "/samples/pad.wav");
    EXPECT_TRUE(other.getSample()->isLoaded());

    // Inside a whole-instrument record, a chunk naming no sample leaves none.
    other.setWaveSynth(true);
    // This flag alone changes the outcome: the same chunk that left the sample in place above now
    // clears it. The wave synth is turned on again first, because reading that chunk had switched
    // the unit to the oscillator kind.
    otherRoot.readingPreset = true;
    EXPECT_GT(load(other, fresh, Synthesizer::programChunk), 0);
    EXPECT_TRUE(other.getSampleFile().getPath().empty());
    EXPECT_FALSE(other.getSample()->isLoaded());
    EXPECT_FALSE(other.isSampleMissing());
    EXPECT_EQ(other.getSampleError(), 0);
    // Saving gives exactly the bytes that were read, so nothing of the earlier sample is left in
    // what the unit would store.
    EXPECT_EQ(chunkOf(other, Synthesizer::programChunk), fresh);
    // And one naming a sample loads it.
    EXPECT_GT(load(other, withSample, Synthesizer::programChunk), 0);
    EXPECT_EQ(other.getSampleFile().getFullPath(), "/samples/pad.wav");
    EXPECT_EQ(chunkOf(other, Synthesizer::programChunk), withSample);

    // With a samples folder an oscillator-synth record names the default
    // sample, and the wave synth goes back to it.
    FakeRoot folderRoot;
    folderRoot.folder = "/samples/";
    folderRoot.loadable = "/samples/default.wav";
    SibrantSynthesizer withDefault;
    withDefault.root = &folderRoot;
    ASSERT_TRUE(withDefault.setup(block, rate44k, 8));
    ASSERT_EQ(withDefault.getSampleFile().getFullPath(), "/samples/default.wav");
    const std::vector<uint8_t> oscillator = chunkOf(withDefault, Synthesizer::programChunk);
    withDefault.setWaveSynth(true);
    folderRoot.loadable = "/samples/pad.wav";
    ASSERT_EQ(withDefault.loadSample(FileName_GP("/samples/pad.wav")), 0);
    // The loadable file is first switched to the pad, so that the unit has something other than
    // its default, and then back. The read below can thus succeed only if it asks for the default
    // sample.
    folderRoot.loadable = "/samples/default.wav";
    folderRoot.readingPreset = true;
    EXPECT_GT(load(withDefault, oscillator, Synthesizer::programChunk), 0);
    EXPECT_FALSE(withDefault.isWaveSynth());
    EXPECT_EQ(withDefault.getSampleFile().getFullPath(), "/samples/default.wav");
    EXPECT_EQ(withDefault.getSampleError(), 0);
}

TEST_F(SynthChunks, OlderProgramChunksKeepNameAndKindAndMarkLegacyData)
{
    other.setMorphName("mine");
    other.setWaveSynth(true);
    // Version 16 carries both the name and the kind. Version 15 has no name and marks legacy data
    // once; version 12 lacks the kind as well and marks it twice.
    const struct
    {
        const char* header;
        bool name, kind;
        const char* expectedName;
        int legacyMarks;
    } cases[] = {
        {"BWKR_PROGRAM_DATA-VER-16", true, true, "old name", 0},
        {"BWKR_PROGRAM_DATA-VER-15", false, true, "mine", 1},
        {"BWKR_PROGRAM_DATA-VER-12", false, false, "mine", 2},
    };
    for (const auto& c : cases) {
        // Set again in each round because the previous chunk may have replaced them. The start as
        // a wave synth also makes a stored kind visible: it switches to the oscillator kind, while
        // a chunk without one leaves the wave synth on.
        other.setMorphName("mine");
        other.setWaveSynth(true);
        otherRoot.legacy = 0;
        EXPECT_GT(load(other, olderProgramChunk(c.header, c.name, c.kind), Synthesizer::programChunk), 0) << c.header;
        char name[SibrantSynthesizer::morphNameCapacity];
        other.getMorphName(name);
        EXPECT_STREQ(name, c.expectedName) << c.header;
        EXPECT_EQ(other.isWaveSynth(), !c.kind) << c.header; // the chunk says oscillator
        EXPECT_EQ(otherRoot.legacy, c.legacyMarks) << c.header;
        EXPECT_EQ(other.getCurrentProgram(), 5);
        // 0.25 is 12 whole steps of 1/48, so rounding to semitones while reading leaves it
        // unchanged.
        EXPECT_FLOAT_EQ(other.getParameter(13), 0.25f);
        EXPECT_FLOAT_EQ(other.getProgramValue(127, 20), 0.25f);

        MemoryStream_GP peek;
        const std::vector<uint8_t> bytes = olderProgramChunk(c.header, c.name, c.kind);
        ASSERT_TRUE(peek.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        // The result -2 means a program chunk too old to say its kind, in contrast to 0 for the
        // oscillator kind.
        EXPECT_EQ(SibrantSynthesizer::peekProgramType(peek), c.kind ? 0 : -2) << c.header;
    }
}

// Values just below 0 are stored as 0, never as -0 (the semitone rounding
// of a small negative value gives -0): so a chunk read once comes back byte
// for byte from a unit that reads it again.
TEST_F(SynthChunks, ProgramChunkIsStableAfterOneRound)
{
    // One full round: read the bytes into a new unit and write them out again. A new unit each
    // time ensures that nothing carries over from the round before.
    auto chunkThroughFreshUnit = [this](const std::vector<uint8_t>& bytes) {
        SibrantSynthesizer fresh;
        FakeRoot freshRoot;
        fresh.root = &freshRoot;
        EXPECT_TRUE(fresh.setup(block, rate44k, 8));
        fresh.addSourceRow(&source);
        EXPECT_GT(load(fresh, bytes, Synthesizer::programChunk), 0);
        // The sign bit is tested directly, since -0 == 0 is true and an ordinary comparison would
        // miss it.
        for (int i = 0; i < P; ++i)
            EXPECT_FALSE(std::signbit(fresh.getParameter(i))) << i;
        return chunkOf(fresh, Synthesizer::programChunk);
    };
    // Three ways to arrive below zero: -0.02 is almost a whole step down, -0 is already a negative
    // zero in the file, and -1e-30 turns into one when it is rounded to a semitone.
    for (float value : {-0.02f, -0.0f, -1e-30f}) {
        SCOPED_TRACE(value);
        // The first pass may change the bytes, as it replaces the negative values by 0. From then
        // on the bytes must stay the same.
        const std::vector<uint8_t> once =
            chunkThroughFreshUnit(olderProgramChunk("BWKR_PROGRAM_DATA-VER-16", true, true, value));
        EXPECT_EQ(chunkThroughFreshUnit(once), once);
    }
}

TEST_F(SynthChunks, BadProgramChunksChangeNothing)
{
    distinctive(unit);
    const std::vector<uint8_t> good = chunkOf(unit, Synthesizer::programChunk);
    distinctive(other);
    // Together with the other name, this makes the target differ from the chunk it is offered, so
    // even a partly applied chunk would show up in the comparison.
    other.setParameter(10, 0.123f);
    other.setMorphName("kept");
    const std::vector<float> before = state(other);

    struct Case
    {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> wrong = good;
    // Index 24 is the last character of the header, after the length byte at 0, so this changes
    // only the version number.
    wrong[24] = '7';
    cases.push_back({"wrong version", wrong, "Failure: eChunkSynthData\nHeader = BWKR_PROGRAM_DATA-VER-17"});
    cases.push_back({"empty", {}, "Failure: eChunkSynthData\nHeader = "});
    cases.push_back({"snapshot header", chunkOf(unit, Synthesizer::snapshotChunk),
                     "Failure: eChunkSynthData\nHeader = BWKR_SNAPSHOT_DATA-VER-3"});
    std::vector<uint8_t> badMods = good;
    // Offset of the modulation part: 25 bytes of header, 13 for the name "evening pads", 1 for the
    // kind and 6 * 57 floats of 4 bytes, together 1407. The check on the next line fails if the
    // layout before it changes, as 18 is the length byte of that part's own header.
    const std::size_t modsAt = 1 + 24 + 1 + 12 + 1 + (5 * P + P) * 4;
    ASSERT_EQ(badMods[modsAt], 18);
    badMods[modsAt + 5] = 'X';
    cases.push_back({"unknown modulation chunk", badMods, ""});
    // The cuts fall in different places: inside the header, right after the length byte of the
    // name, one byte into the first value, one byte before the end of the values, inside the
    // modulation part, and near and at the very end. Only the first leaves the header unreadable,
    // so only that one brings up a message.
    for (std::size_t cut : {std::size_t(10), std::size_t(26), std::size_t(40), modsAt - 1, modsAt + 30,
                            good.size() - 40, good.size() - 1})
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                         cut < 25 ? "Failure: eChunkSynthData\nHeader = " : ""});

    for (const Case& c : cases) {
        std::vector<std::string> messages;
        // Catches the message boxes for this case alone and answers them, so no dialog waits for a
        // user. The list is declared before the handler and thus outlives it.
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            messages.push_back(box.text);
            return Message_GP::answerOk;
        });
        EXPECT_EQ(load(other, c.bytes, Synthesizer::programChunk), 0) << c.name;
        // Exact comparison: a chunk that breaks off near its end must not leave behind the values
        // read before the break, so reading has to be complete before anything is applied.
        EXPECT_EQ(state(other), before) << c.name;
        char name[SibrantSynthesizer::morphNameCapacity];
        other.getMorphName(name);
        EXPECT_STREQ(name, "kept") << c.name;
        EXPECT_FALSE(other.isReadingChunk()) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << c.name;
        } else {
            // A header cut short is shown as far as it goes.
            ASSERT_EQ(messages.size(), 1u) << c.name;
            // rfind starting at 0 finds a match only at the beginning, so this tests the prefix.
            // What follows it depends on how much of the header could be read.
            EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << c.name << ": " << messages[0];
        }
    }
}

TEST_F(SynthChunks, PeekProgramType)
{
    unit.setWaveSynth(true);
    const std::vector<uint8_t> wave = chunkOf(unit, Synthesizer::programChunk);
    unit.setWaveSynth(false);
    const std::vector<uint8_t> osc = chunkOf(unit, Synthesizer::programChunk);
    const std::vector<uint8_t> snapshot = chunkOf(unit, Synthesizer::snapshotChunk);
    // 1 and 0 are the two kinds and -1 stands for anything that cannot be read as a program chunk.
    // The cuts follow from the layout: byte 30 lies inside the name, and 25 + 15 is the end of
    // "untitled morph" with its length byte, just before the kind.
    const struct { const char* name; std::vector<uint8_t> bytes; int kind; } cases[] = {
        {"wave", wave, 1}, {"oscillator", osc, 0}, {"snapshot", snapshot, -1}, {"empty", {}, -1},
        {"name cut", std::vector<uint8_t>(wave.begin(), wave.begin() + 30), -1},
        {"kind cut", std::vector<uint8_t>(wave.begin(), wave.begin() + 25 + 15), -1}};
    for (const auto& c : cases) {
        MemoryStream_GP stream;
        ASSERT_TRUE(stream.open(Storage_GP::kModeRead, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())));
        EXPECT_EQ(SibrantSynthesizer::peekProgramType(stream), c.kind) << c.name;
    }
}

TEST_F(SynthChunks, SnapshotRoundTripKeepsTheHeldParameters)
{
    // The notifying setter puts the semitone parameters on their grid. Reading a snapshot rounds
    // them too, so values off the grid would not compare equal below.
    for (int i = 0; i < P; ++i)
        unit.setParameterNotify(i, std::fmod(0.013f * static_cast<float>(i) + 0.3f, 1.0f), false);
    unit.setParameter(0, 0.0f);
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        const std::vector<uint8_t> bytes = chunkOf(unit, Synthesizer::snapshotChunk, order);
        // A snapshot is only the 25-byte header and 57 floats, 253 bytes, without name, kind or
        // modulation amounts.
        ASSERT_EQ(bytes.size(), 1u + 24 + P * 4);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 25), "BWKR_SNAPSHOT_DATA-VER-3");

        SibrantSynthesizer fresh;
        ASSERT_TRUE(fresh.setup(block, rate44k, 8));
        // Values that differ from those in the snapshot, so that keeping them can be told from
        // loading them.
        fresh.setParameter(50, 1.0f);
        fresh.setParameter(53, 0.9f);
        EXPECT_GT(load(fresh, bytes, Synthesizer::snapshotChunk, order), 0);
        for (int i = 0; i < P; ++i) {
            // The chunk contains these values too, but the reader passes over them: the common
            // parameters 0 to 9 and the three sampler switches.
            if (i < 10 || i == 50 || i == 53 || i == 56)
                continue;
            EXPECT_FLOAT_EQ(fresh.getParameter(i), unit.getParameter(i)) << i;
        }
        EXPECT_EQ(fresh.getParameter(1), 0.5f);
        EXPECT_EQ(fresh.getParameter(50), 1.0f);
        EXPECT_EQ(fresh.getParameter(53), 0.9f);
        EXPECT_EQ(fresh.getParameter(56), 0.0f);
        // The switches derived from the held values must be unchanged as well: 3 * 0.9 = 2.7 is
        // mode 2.
        EXPECT_EQ(fresh.getSamplerLoopMode(), 2);
        EXPECT_TRUE(fresh.getSamplerLoopsAfterRelease());
    }
}

TEST_F(SynthChunks, OlderSnapshotsScaleTheLfoRateAndVersionOneHasNoValuesForSevenToNine)
{
    const struct
    {
        const char* header;
        int count;
        float lfo;
    } cases[] = {
        {"BWKR_SNAPSHOT_DATA-VER-3", P, 0.8f},
        {"BWKR_SNAPSHOT_DATA-VER-2", P, 0.1f},
        {"BWKR_SNAPSHOT_DATA-VER-1", 53, 0.1f},
    };
    for (const auto& c : cases) {
        MemoryStream_GP stream;
        ASSERT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.writeShortString(c.header);
        // Value n stands for parameter n (version 1: 0..6, then 10..55).
        for (int n = 0; n < c.count; ++n) {
            // Version 1 has 7 values for the parameters 0 to 6 and 46 for 10 to 55, together 53.
            // From position 7 on, the parameter is three higher than the position, so the last
            // one, 52, is parameter 55.
            const int index = c.count == P || n <= 6 ? n : n + 3;
            // Mostly a hundredth of the index, so a value that lands on the wrong parameter is
            // noticed. Parameter 34 is large enough to show the scaling, and 13 lies off the
            // semitone grid.
            stream.writeFloat(index == 34 ? 0.8f : index == 13 ? 0.51f : 0.01f * static_cast<float>(index));
        }
        const std::vector<uint8_t> bytes = written(stream);
        other.setParameter(7, 0.77f);
        other.setParameter(56, 0.0f);
        other.setParameter(3, 0.0f);
        EXPECT_GT(load(other, bytes, Synthesizer::snapshotChunk), 0) << c.header;
        // Older versions stored the LFO rate on a scale eight times larger: 0.8 is read as 0.1,
        // while version 3 keeps 0.8.
        EXPECT_FLOAT_EQ(other.getParameter(34), c.lfo) << c.header;
        EXPECT_FLOAT_EQ(other.getParameter(13), 0.5f) << c.header;
        EXPECT_FLOAT_EQ(other.getParameter(55), 0.55f) << c.header;
        EXPECT_FLOAT_EQ(other.getParameter(20), 0.20f) << c.header;
        // The two full versions carry 0.07 for this parameter and version 1 carries none; in both
        // cases the 0.77 set before must remain.
        EXPECT_EQ(other.getParameter(7), 0.77f) << c.header;
        EXPECT_EQ(other.getParameter(3), 0.0f) << c.header;
        EXPECT_EQ(other.getParameter(56), 0.0f) << c.header;
        EXPECT_EQ(other.getParameter(50), 0.0f) << c.header;
    }
}

TEST_F(SynthChunks, BadSnapshotsChangeNothing)
{
    // Far from the defaults that the other unit holds, so even one value taken from a bad snapshot
    // would be seen.
    for (int i = 10; i < P; ++i)
        unit.setParameter(i, 0.9f);
    const std::vector<uint8_t> good = chunkOf(unit, Synthesizer::snapshotChunk);
    std::vector<float> before;
    for (int i = 0; i < P; ++i)
        before.push_back(other.getParameter(i));

    std::vector<uint8_t> wrong = good;
    wrong[24] = '4';
    // A null message means that the chunk is refused silently. That is the rule once the header is
    // right and only values are missing; a wrong or absent header is reported with the text that
    // was read.
    const struct { const char* name; std::vector<uint8_t> bytes; const char* message; } cases[] = {
        {"wrong version", wrong, "Failure: eChunkSynthSnapshot\nHeader = BWKR_SNAPSHOT_DATA-VER-4"},
        {"empty", {}, "Failure: eChunkSynthSnapshot\nHeader = "},
        {"program header", chunkOf(unit, Synthesizer::programChunk), "Failure: eChunkSynthSnapshot\nHeader = BWKR_PROGRAM_DATA-VER-16"},
        {"no values", std::vector<uint8_t>(good.begin(), good.begin() + 25), nullptr},
        {"one value short", std::vector<uint8_t>(good.begin(), good.end() - 4), nullptr},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            messages.push_back(box.text);
            return Message_GP::answerOk;
        });
        EXPECT_EQ(load(other, c.bytes, Synthesizer::snapshotChunk), 0) << c.name;
        // With one byte missing, 56 of the 57 values are complete, and still none of them may be
        // applied.
        for (int i = 0; i < P; ++i)
            EXPECT_EQ(other.getParameter(i), before[static_cast<std::size_t>(i)]) << c.name << " " << i;
        if (c.message)
            EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
        else
            EXPECT_TRUE(messages.empty()) << c.name;
    }

    // Bytes of the other order still give values within 0..1.
    const std::vector<uint8_t> swapped = chunkOf(unit, Synthesizer::snapshotChunk, Stream_GP::kBigEndian);
    // Written in one order and read in the other: the header still matches, but the numbers are
    // arbitrary bit patterns. Whether the call accepts them is left open; only the limits on the
    // stored values count.
    load(other, swapped, Synthesizer::snapshotChunk);
    for (int i = 0; i < P; ++i) {
        const float v = other.getParameter(i);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
}

TEST_F(SynthChunks, OtherChunkTypesAreNotOurs)
{
    MemoryStream_GP stream;
    ASSERT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
    // Types that this synthesizer does not handle: the size is 0, nothing is written, and the
    // stream position checked after the loop has not moved. Type 3 is missing from the list
    // because it holds the chords.
    for (int type : {0, 4, 6, 9}) {
        EXPECT_EQ(unit.getChunkSize(type), 0);
        EXPECT_EQ(unit.getChunk(stream, type), 0);
    }
    EXPECT_EQ(stream.getMemoryStorage().tell(), 0);
}

} // namespace

TEST_F(SynthChunks, ChordChunkCarriesTheChordMemories)
{
    // setChordKey works on the chord selected last, so the selection has to come first. The two
    // chords use different keys, which shows below that they are stored apart.
    unit.selectChord(2);
    unit.setChordKey(60, 100);
    unit.setChordKey(64, 90);
    unit.selectChord(7);
    unit.setChordKey(55, 127);
    const std::vector<uint8_t> bytes = chunkOf(unit, 3);
    ASSERT_FALSE(bytes.empty());
    // The size reported beforehand is an upper limit for the chunk and need not be its exact
    // length.
    EXPECT_LE(static_cast<int>(bytes.size()), unit.getChunkSize(3));

    EXPECT_GT(load(other, bytes, 3), 0);
    EXPECT_EQ(other.getChordVelocity(2, 60), 100);
    EXPECT_EQ(other.getChordVelocity(2, 64), 90);
    EXPECT_EQ(other.getChordVelocity(7, 55), 127);
    // Key 60 belongs to chord 2 alone, and a velocity of 0 means that the key is not part of the
    // chord.
    EXPECT_EQ(other.getChordVelocity(7, 60), 0);
}
