/*
 * Drives the mixer with known signals and compares its sound, meters, parameters and saved chunk
 * with formulas and tables. The sound tests typically build a mixer with makeMixer, pass a Signals
 * set through run in short blocks and compare the returned channels with the untouched originals.
 * Two tests connect a real KolmAppImpl, from which updateLatency takes the delay of the dry
 * signals. The chunk tests share a fixture that ties mixers to one modulation source, saves one
 * mixer to bytes, loads them into another and compares the flattened states.
 */
#include "Synth/SibrantMixer.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/KolmAppImpl.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "System/Message_GP.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/ParameterDirtyTable.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "tests/Kolm/KolmAppTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float rate44k = 44100.0f;
// One block holds exactly two of the 64-sample control steps, so the glide test finds its steps at
// multiples of 64 whatever the block count.
constexpr int block = 128;

// Amplitude rather than power decibels: -20 dB gives 0.1, +20 dB gives 10 and -60 dB gives 0.001.
double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Parameter values for a trim or the master at a level in dB.
float trimValue(double db)
{
    // The scale runs from -60 dB at value 0 to +20 dB at value 1, so 0 dB is (0 + 60) / 80 = 0.75
    // and -20 dB is 0.5. It does not cover the special case of a trim at exactly 0, which is
    // silent.
    return static_cast<float>((db + 60.0) / 80.0);
}

// A modulation source whose value the test sets directly.
class FixedSource : public ControlRateModule
{
public:
    // The source gets the same block size as the mixers under test and is switched on here, so a
    // test has only to set rowIndex and a value before using it.
    FixedSource()
    {
        setBlockSize(block);
        enabled.store(true);
    }
    void setValue(float v)
    {
        // Fills the whole array, so the source is constant through a block and the result does not
        // depend on which control step is read.
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
    // The source counts as bipolar; its parameter methods are inert because the tests set the
    // values directly.
    bool isBipolar() const override { return true; }
};

// Four signals of one run: the vocoder's output (l, r) and the dry inputs.
struct Signals
{
    // All four must have the same length: run takes the count from l and steps through the others
    // with the same offsets. The first two serve as input and output at once, since the mixer
    // overwrites them.
    std::vector<float> l, r, a, b;
};

// Each signal has its own frequency, phase and amplitude, so swapped channels or a signal sent to
// the wrong place cannot match the expected formula by chance.
Signals sines(int samples)
{
    Signals s;
    for (int n = 0; n < samples; ++n) {
        s.l.push_back(0.5f * static_cast<float>(std::sin(0.031 * n)));
        s.r.push_back(0.4f * static_cast<float>(std::sin(0.047 * n + 1.0)));
        s.a.push_back(0.3f * static_cast<float>(std::sin(0.013 * n + 2.0)));
        s.b.push_back(0.2f * static_cast<float>(std::sin(0.071 * n + 0.5)));
    }
    return s;
}

// Runs the signals through the mixer block by block; answers the outputs.
void run(SibrantMixer& mixer, Signals s, std::vector<float>& left, std::vector<float>& right)
{
    // The signals come by value because process works in place on l and r; the caller's copy stays
    // as the reference for the comparison.
    const int total = static_cast<int>(s.l.size());
    for (int at = 0; at < total; at += block) {
        // The last block may be short: 1000 samples make seven blocks of 128 and one of 104, so
        // partial blocks are exercised too.
        const int n = std::min(block, total - at);
        float* in[2] = {s.a.data() + at, s.b.data() + at};
        float* out[2] = {s.l.data() + at, s.r.data() + at};
        mixer.process(in, out, n);
    }
    left = s.l;
    right = s.r;
}

// A mixer whose parameters are given before its set-up, so that the smoothed
// controls start at their targets.
std::unique_ptr<SibrantMixer> makeMixer(const std::vector<std::pair<int, float>>& settings, int mode)
{
    // Values are applied in list order, so a later entry for the same index replaces an earlier
    // one. The mode is set after the set-up. The set-up is checked with EXPECT because a fatal
    // ASSERT can't be used in a function that returns a value.
    auto mixer = std::make_unique<SibrantMixer>();
    for (const auto& [index, value] : settings)
        mixer->setParameter(index, value);
    EXPECT_TRUE(mixer->setup(block, rate44k, 1));
    mixer->setMode(mode);
    return mixer;
}

TEST(SibrantMixer, DefaultsAndDisplayTexts)
{
    // The index layout used throughout: 0 to 9 are the common parameters, 10 to 13 the trims in
    // the order A x B, B x A, A, B, 14 to 17 their pans in the same order, and 20 the master.
    SibrantMixer mixer;
    ASSERT_TRUE(mixer.setup(block, rate44k, 1));
    EXPECT_EQ(mixer.numParameters(), 21);
    EXPECT_EQ(mixer.commonParameterCount(), 10);
    EXPECT_EQ(mixer.getMode(), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(mixer.getParameter(i), 0.0f) << i;
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(mixer.getParameter(i), 0.5f) << i;
    EXPECT_EQ(mixer.getParameter(20), 0.75f);

    // The controls hold gains, not parameter values: a trim at 0.5 is 0.5 * 80 - 60 = -20 dB,
    // hence 0.1, and the master at 0.75 is 0 dB, hence 1.0. Pans are kept as they are.
    const SibrantMixer::MixerControls& c = mixer.getCurrentControls();
    for (float trim : {c.trimAxB, c.trimBxA, c.trimA, c.trimB})
        EXPECT_NEAR(trim, 0.1f, 1e-7f);
    for (float pan : {c.panAxB, c.panBxA, c.panA, c.panB})
        EXPECT_EQ(pan, 0.5f);
    EXPECT_EQ(c.master, 1.0f);

    struct Case
    {
        int index;
        float value; // < 0: keep the default
        const char* text;
    };
    // The rows share one mixer and run in order, so a row that reads a default must stand before
    // the row that sets the same index. A pan shows (value - 0.5) * 200 padded to three
    // characters, with any plus sign put in front: 0.75 gives "+ 50" but 0.25 gives "-50", where
    // the minus counts as one of the three.
    const Case cases[] = {
        {10, -1, "-20.0 dB"}, {13, -1, "-20.0 dB"}, {20, -1, "+0.0 dB"},
        {14, -1, "  0"},      {17, -1, "  0"},      {11, 0.0f, "-60.0 dB"},
        {12, 1.0f, "+20.0 dB"}, {20, 0.0f, "-60.0 dB"}, {10, 0.8f, "+4.0 dB"},
        {15, 0.0f, "-100"},   {16, 1.0f, "+100"},   {14, 0.75f, "+ 50"},
        {15, 0.25f, "-50"},   {17, 0.505f, "+  1"},
    };
    for (const Case& k : cases) {
        if (k.value >= 0.0f)
            mixer.setParameter(k.index, k.value);
        char text[Synthesizer::displayTextCapacity] = {};
        EXPECT_TRUE(mixer.getParameterDisplay(k.index, text)) << k.index;
        EXPECT_STREQ(text, k.text) << k.index << " " << k.value;
    }
    // The mixer has a text for the trims, the pans and the master only. The common parameters, 18
    // and 19 are valid indices but get no text here, just like indices out of range.
    for (int index : {-1, 0, 5, 9, 18, 19, 21, 100}) {
        char text[Synthesizer::displayTextCapacity] = "unchanged";
        EXPECT_FALSE(mixer.getParameterDisplay(index, text)) << index;
    }
}

TEST(SibrantMixer, ValuesAreClampedAndBadIndicesIgnored)
{
    SibrantMixer mixer;
    ASSERT_TRUE(mixer.setup(block, rate44k, 1));
    struct Case
    {
        float in, stored;
    };
    // NaN fails every ordinary comparison, so a plain range clamp could let it through; it has to
    // end as 0. Infinity ends at the upper limit like any value that is too large.
    const Case cases[] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}, {0.3f, 0.3f}};
    for (const Case& c : cases) {
        mixer.setParameter(12, c.in);
        EXPECT_EQ(mixer.getParameter(12), c.stored) << c.in;
    }
    // An index just outside either end must neither store nor read anything: it answers 0, and the
    // last real parameter keeps its default.
    mixer.setParameter(-1, 0.9f);
    mixer.setParameter(21, 0.9f);
    EXPECT_EQ(mixer.getParameter(-1), 0.0f);
    EXPECT_EQ(mixer.getParameter(21), 0.0f);
    EXPECT_EQ(mixer.getParameter(20), 0.75f);
}

// Every output mode against its formula, at two master levels.
TEST(SibrantMixer, OutputModesFollowTheirFormulas)
{
    // No container is given to these mixers, so the dry signals arrive undelayed and can be
    // compared sample for sample.
    const Signals s = sines(1000);
    struct Case
    {
        int mode;
        // Expected (left, right) from l, r, a, b before the master.
        float (*left)(float l, float r, float a, float b);
        float (*right)(float l, float r, float a, float b);
    };
    // Modes 0 and 3 to 6 have formulas of their own; the other numbers tried, even 7 and -3, pass
    // l and r straight through. The factor 0.5 in mode 3 comes from the centre pans: a trim of
    // gain 1 times (1 - 0.5) on the left and times 0.5 on the right.
    const Case cases[] = {
        {0, [](float l, float r, float, float) { return 0.5f * l + 0.5f * r; },
         [](float l, float r, float, float) { return 0.5f * l + 0.5f * r; }},
        {1, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
        {2, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
        {7, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
        {-3, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
        // All trims at 0 dB, centre pans, no latency.
        {3, [](float l, float r, float a, float b) { return 0.5f * (l + r + a + b); },
         [](float l, float r, float a, float b) { return 0.5f * (l + r + a + b); }},
        {4, [](float, float, float a, float) { return 0.5f * a; }, [](float, float, float a, float) { return 0.5f * a; }},
        {5, [](float, float, float, float b) { return 0.5f * b; }, [](float, float, float, float b) { return 0.5f * b; }},
        {6, [](float, float, float a, float b) { return 0.5f * (a + b); },
         [](float, float, float a, float b) { return 0.5f * (a + b); }},
    };
    for (double masterDb : {0.0, -20.0}) {
        const double m = dbToGain(masterDb);
        for (const Case& c : cases) {
            // The master is part of the settings given before the set-up, so its gain (1.0, then
            // 0.1) holds from the first sample and needs no settling time.
            auto mixer = makeMixer({{10, 0.75f}, {11, 0.75f}, {12, 0.75f}, {13, 0.75f}, {20, trimValue(masterDb)}},
                                   c.mode);
            std::vector<float> left, right;
            run(*mixer, s, left, right);
            for (std::size_t i = 0; i < left.size(); ++i) {
                const float l = s.l[i], r = s.r[i], a = s.a[i], b = s.b[i];
                ASSERT_NEAR(left[i], c.left(l, r, a, b) * m, 1e-6) << c.mode << " " << masterDb << " at " << i;
                ASSERT_NEAR(right[i], c.right(l, r, a, b) * m, 1e-6) << c.mode << " " << masterDb << " at " << i;
            }
        }
    }
}

// In Mix Mode each signal alone lands in the channels by its trim and pan.
TEST(SibrantMixer, MixModeTrimsAndPansEachSignal)
{
    const Signals s = sines(700);
    struct Case
    {
        int signal; // 0 A x B (l), 1 B x A (r), 2 dry A, 3 dry B
        float trim; // parameter value
        float pan;
        double gain; // the trim's linear gain
    };
    // The gains follow the trim scale: 0.25 is -40 dB or 0.01, and 0.625 is -10 dB. The last two
    // rows mark the edge: value 0 is full silence instead of -60 dB, while 1/80, one decibel
    // higher, is back on the scale at -59 dB.
    const Case cases[] = {
        {0, 0.75f, 0.0f, 1.0},   {0, 0.5f, 1.0f, 0.1},   {1, 0.75f, 0.25f, 1.0}, {1, 1.0f, 0.5f, 10.0},
        {2, 0.75f, 0.8f, 1.0},   {2, 0.25f, 0.0f, 0.01}, {3, 0.75f, 1.0f, 1.0},  {3, 0.625f, 0.3f, dbToGain(-10.0)},
        {2, 0.0f, 0.5f, 0.0}, // a trim at 0 switches its signal off
        {3, 1.0f / 80.0f, 0.5f, dbToGain(-59.0)},
    };
    for (const Case& c : cases) {
        // The four trims start at 0, which silences all signals, and the entry added next turns
        // one back on. The trim and the pan of a signal are found by the same offset, from 10 and
        // from 14.
        std::vector<std::pair<int, float>> settings = {{10, 0.0f}, {11, 0.0f}, {12, 0.0f}, {13, 0.0f}};
        settings.push_back({10 + c.signal, c.trim});
        settings.push_back({14 + c.signal, c.pan});
        auto mixer = makeMixer(settings, SibrantMixer::mixMode);
        std::vector<float> left, right;
        run(*mixer, s, left, right);
        const std::vector<float>* source[4] = {&s.l, &s.r, &s.a, &s.b};
        for (std::size_t i = 0; i < left.size(); ++i) {
            const double x = (*source[c.signal])[i];
            // The rounding error grows with the level, so the tolerance does too: 1e-5 for the +20
            // dB case, 1e-6 at 0 dB and below.
            const double tol = 1e-6 * std::max(1.0, c.gain);
            // The pan is linear, with the two shares adding up to 1: dry A at pan 0.8 gives 0.2 of
            // the signal on the left and 0.8 on the right.
            ASSERT_NEAR(left[i], c.gain * (1.0 - c.pan) * x, tol) << c.signal << " " << c.trim << " at " << i;
            ASSERT_NEAR(right[i], c.gain * c.pan * x, tol) << c.signal << " " << c.trim << " at " << i;
        }
    }
}

// Unlike a trim, the master has no off position: value 0 stays on the decibel scale, and
// 10^(-60/20) = 0.001 of the signal remains.
TEST(SibrantMixer, MasterAtZeroStillGivesMinusSixtyDecibels)
{
    auto mixer = makeMixer({{20, 0.0f}}, SibrantMixer::axbMode);
    Signals s = sines(256);
    std::vector<float> left, right;
    run(*mixer, s, left, right);
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(left[i], 0.001 * s.l[i], 1e-9);
        EXPECT_NEAR(right[i], 0.001 * s.r[i], 1e-9);
    }
}

// A parameter change glides: at each 64-sample step the control moves by
// the angular step of middle C (no master tuning) towards its new value.
TEST(SibrantMixer, ControlsGlideOncePerSixtyFourSamples)
{
    auto mixer = makeMixer({}, SibrantMixer::axbMode);
    // Set after the set-up, so the control starts at the old gain and has to glide.
    mixer->setParameter(20, 0.5f); // 1.0 -> 0.1
    // About 0.0373, the share of the remaining distance that is covered at each step.
    const double c = 2.0 * 3.14159265358979 * 261.6256 / 44100.0;
    Signals s;
    // With a constant input of 1, each output sample is the master gain itself.
    s.l.assign(64 * 40, 1.0f);
    s.r = s.l;
    s.a.assign(s.l.size(), 0.0f);
    s.b = s.a;
    std::vector<float> left, right;
    run(*mixer, s, left, right);
    for (int k = 1; k <= 40; k += 13) {
        // The first step comes before the first sample, so samples 0 to 63 already have k = 1: 0.1
        // + 0.9 * 0.9627 = 0.966. The loop looks at steps 1, 14, 27 and 40; after 40 the gain is
        // about 0.297, still far from its target.
        const double expected = 0.1 + 0.9 * std::pow(1.0 - c, k);
        // Constant through the period.
        EXPECT_NEAR(left[64 * (k - 1)], expected, 2e-4) << k;
        EXPECT_EQ(left[64 * (k - 1)], left[64 * k - 1]) << k;
    }
    // The plain value moves at once; the glide settles on its gain.
    for (int n = 0; n < 200; ++n)
        run(*mixer, s, left, right);
    // Each run adds 40 steps, so the 200 runs give 8000, far more than the glide needs to settle
    // within 1e-6.
    EXPECT_NEAR(left.back(), 0.1f, 1e-6f);
    EXPECT_NEAR(mixer->getCurrentControls().master, 0.1f, 1e-6f);
}

TEST(SibrantMixer, ModulationMovesTheMasterAndLeavesThePlainValue)
{
    FixedSource source;
    // The row number is set before the source is added to the mixer.
    source.rowIndex = 0;
    auto mixer = makeMixer({}, SibrantMixer::axbMode);
    mixer->addSourceRow(&source);
    source.setValue(1.0f);
    // Bipolar amount -0.5: master 0.75 -> 0.25 (-40 dB).
    mixer->setModulationAmount(20, 0.25f, &source);
    // Done after the source is added and its amount is set, so that both are in place when the
    // lists are built.
    mixer->rebuildActiveLists(nullptr, false);
    Signals s;
    s.l.assign(64 * 50, 1.0f);
    s.r = s.l;
    s.a.assign(s.l.size(), 0.0f);
    s.b = s.a;
    std::vector<float> left, right;
    for (int n = 0; n < 60; ++n)
        run(*mixer, s, left, right);
    // The stored amount 0.25 means (0.25 - 0.5) * 2 = -0.5. With the source at 1 the master acts
    // as 0.75 - 0.5 = 0.25, which is -40 dB or 0.01. The 60 runs of 50 control steps let the glide
    // settle first, and the parameter itself must still read 0.75.
    EXPECT_NEAR(left.back(), 0.01f, 1e-6f);
    EXPECT_EQ(mixer->getParameter(20), 0.75f);
}

// The dry lines delay A and B by the latency taken from the engine, while the
// vocoded signals pass at once; a new latency starts from empty lines.
TEST(SibrantMixer, DryLinesDelayByTheEngineLatency)
{
    // The engine and its container refer to each other, and the mixer reaches the engine through
    // the container. The link to the engine is made before the engine is set up.
    enginetest::Container container;
    KolmAppImpl engine(&container);
    container.engine = &engine;
    enginetest::setUpAsContainer(engine);
    const int latency = engine.getLatency();
    // 1408 samples are eleven whole blocks of 128, so a delayed sample comes from a much earlier
    // call of process, and the lines must keep their content between calls.
    ASSERT_EQ(latency, 1408);

    // The pans separate the parts: A x B and dry A go to the left, dry B goes alone to the right,
    // and B x A is off. So the left channel should be l plus delayed A, and the right delayed B.
    auto mixer = makeMixer({{10, 0.75f}, {11, 0.0f}, {12, 0.75f}, {13, 0.75f}, {14, 0.0f}, {16, 0.0f}, {17, 1.0f}},
                           SibrantMixer::mixMode);
    mixer->container = &container;
    // Without an update the lines have no delay; fill them with something.
    const int total = 4 * 1024;
    Signals s = sines(total);
    std::vector<float> left, right;
    run(*mixer, s, left, right);

    mixer->updateLatency(0);
    EXPECT_EQ(mixer->getLatency(), latency);
    run(*mixer, s, left, right);
    // The lines still held the first run's samples before updateLatency. Expecting exactly no dry
    // signal in the first 1408 samples shows that they were emptied.
    for (int i = 0; i < total; ++i) {
        const float da = i >= latency ? s.a[static_cast<std::size_t>(i - latency)] : 0.0f;
        const float db = i >= latency ? s.b[static_cast<std::size_t>(i - latency)] : 0.0f;
        ASSERT_NEAR(left[i], s.l[i] + da, 1e-6) << i;
        ASSERT_NEAR(right[i], db, 1e-6) << i;
    }

    // Without an engine the delay is none.
    SibrantMixer alone;
    alone.updateLatency(0);
    EXPECT_EQ(alone.getLatency(), 0);
}

TEST(SibrantMixer, SoloSwitches)
{
    LumivantVocoder vocoder(nullptr, nullptr, 1024, 2, 44100.0, 2);
    // Each sequence that ends its last solo lands in mode 2, the mode set on the vocoder here, and
    // not in the mode it started from: from 1, B on gives 5 and A off then gives 2.
    vocoder.setMode(2);
    struct Step
    {
        // 0 means A and any other number tried means B, as the inputs 7 and 3 show in one of the
        // cases.
        int input;
        bool on;
        int mode; // after the step
        bool soloA, soloB;
    };
    struct Case
    {
        const char* name;
        int start;
        std::vector<Step> steps;
    };
    // The solo modes are 4 for A, 5 for B and 6 for both. Switching one input off leaves the other
    // only from mode 6; from a single solo, switching either input off ends it. From mode 6,
    // switching B on does not keep both but narrows the solo to B.
    const Case cases[] = {
        {"A, B, A off, B off", 2, {{0, true, 4, true, false}, {1, true, 6, true, true},
                                   {0, false, 5, false, true}, {1, false, 2, false, false}}},
        {"B off ends A's solo", 2, {{0, true, 4, true, false}, {1, false, 2, false, false}}},
        {"A off ends B's solo", 1, {{1, true, 5, false, true}, {0, false, 2, false, false}}},
        {"B, A, B off", 3, {{7, true, 5, false, true}, {0, true, 6, true, true}, {3, false, 4, true, false}}},
        {"A twice", 0, {{0, true, 4, true, false}, {0, true, 4, true, false}}},
        {"B on from both", 6, {{1, true, 5, false, true}}},
        {"off with no solo", 3, {{0, false, 2, false, false}}},
    };
    for (const Case& c : cases) {
        SibrantMixer mixer;
        mixer.vocoder = &vocoder;
        mixer.setMode(c.start);
        EXPECT_EQ(mixer.isSolo(0), c.start == 4 || c.start == 6) << c.name;
        for (const Step& s : c.steps) {
            mixer.setSolo(s.input, s.on);
            EXPECT_EQ(mixer.getMode(), s.mode) << c.name;
            EXPECT_EQ(mixer.isSolo(0), s.soloA) << c.name;
            EXPECT_EQ(mixer.isSolo(1), s.soloB) << c.name;
        }
    }
    // Modes outside 4 to 6 report no solo, the out-of-range numbers included. No vocoder is
    // assigned here, and setMode and isSolo do not need one.
    SibrantMixer mixer;
    for (int m : {-1, 0, 3, 7}) {
        mixer.setMode(m);
        EXPECT_FALSE(mixer.isSolo(0)) << m;
        EXPECT_FALSE(mixer.isSolo(1)) << m;
    }
}

TEST(SibrantMixer, OutputMetersFollowTheBlockPeak)
{
    struct Case
    {
        float left, right; // constant per channel (vocoder output, mode 1)
        float meterL, meterR;
    };
    // The meter is the peak in dB divided by -92: 0 at full level, 0.5 at -46 dB and 1 at -92 dB,
    // where it stops. A level of 0.5 is -6.02 dB and gives 6.02 / 92 = 0.0654; a level of 2.0
    // gives the same number with a minus sign.
    const Case cases[] = {
        {0.5f, 1.0f, 0.0654f, 0.0f},
        {-0.5f, 0.0f, 0.0654f, 1.0f},        // a negative swing counts; silence shows 1
        {2.0f, 1e-6f, -0.0654f, 1.0f},       // above 0 dB negative; -120 dB stays at 1
        {static_cast<float>(dbToGain(-46.0)), -static_cast<float>(dbToGain(-92.0)), 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        auto mixer = makeMixer({}, SibrantMixer::axbMode);
        Signals s;
        s.l.assign(block, c.left);
        s.r.assign(block, c.right);
        s.a.assign(block, 0.0f);
        s.b = s.a;
        std::vector<float> left, right;
        run(*mixer, s, left, right);
        // A start value the meter cannot give for these inputs, so an output that was never
        // written would fail the check.
        float ml = -9.0f, mr = -9.0f;
        mixer->getOutputMeters(&ml, &mr);
        EXPECT_NEAR(ml, c.meterL, 1e-4f) << c.left;
        EXPECT_NEAR(mr, c.meterR, 1e-4f) << c.right;
    }
    // The peak is the larger of the highest and the negated lowest value.
    auto mixer = makeMixer({}, SibrantMixer::axbMode);
    // The sines stay within 0.5 and 0.4, so the two samples put in below are the extremes. The
    // negative one is larger and must win: 0.95 is -0.446 dB, or 0.0048 on the meter, where 0.9
    // would show 0.0099.
    Signals s = sines(block);
    s.l[10] = 0.9f;
    s.l[20] = -0.95f;
    std::vector<float> left, right;
    run(*mixer, s, left, right);
    float ml, mr;
    mixer->getOutputMeters(&ml, &mr);
    EXPECT_NEAR(ml, -20.0 * std::log10(0.95) / 92.0, 1e-5);
}

TEST(SibrantMixer, ChannelPeaksInMixModeOnlyCountPositiveTerms)
{
    // Trims at 0 dB; pans A x B 0.25, B x A 1, A 0, B 0.5.
    auto mixer = makeMixer({{10, 0.75f}, {11, 0.75f}, {12, 0.75f}, {13, 0.75f},
                            {14, 0.25f}, {15, 1.0f}, {16, 0.0f}, {17, 0.5f}},
                           SibrantMixer::mixMode);
    Signals s;
    s.l.assign(block, 0.0f);
    s.r.assign(block, -0.7f); // only negative: its peaks stay 0
    s.a.assign(block, 0.0f);
    s.b.assign(block, 0.0f);
    s.l[5] = 0.8f;
    s.l[6] = -2.0f;
    s.a[9] = 0.6f;
    s.b[40] = 0.4f;
    std::vector<float> left, right;
    run(*mixer, s, left, right);
    struct Expect
    {
        // A pointer to a member function, so that one loop can check all four getters.
        void (SibrantMixer::*get)(float*, float*) const;
        float left, right;
    };
    // Each peak is taken after trim and pan. A x B peaks at 0.8, giving 0.8 * 0.75 = 0.6 on the
    // left and 0.8 * 0.25 = 0.2 on the right; its -2.0 would give 1.5 if negative terms counted.
    // Dry A stays wholly on the left, and dry B splits into 0.2 and 0.2.
    const Expect expects[] = {{&SibrantMixer::getChannelPeaksAxB, 0.6f, 0.2f},
                              {&SibrantMixer::getChannelPeaksBxA, 0.0f, 0.0f},
                              {&SibrantMixer::getChannelPeaksA, 0.6f, 0.0f},
                              {&SibrantMixer::getChannelPeaksB, 0.2f, 0.2f}};
    for (const Expect& e : expects) {
        float l = -1.0f, r = -1.0f;
        ((*mixer).*e.get)(&l, &r);
        EXPECT_NEAR(l, e.left, 1e-6f);
        EXPECT_NEAR(r, e.right, 1e-6f);
    }
    // Modes 0..2 leave them standing; a solo block clears them.
    for (int mode : {0, 1, 2}) {
        mixer->setMode(mode);
        run(*mixer, sines(block), left, right);
        float l, r;
        mixer->getChannelPeaksAxB(&l, &r);
        EXPECT_NEAR(l, 0.6f, 1e-6f) << mode;
    }
    // All four pairs go to 0, even that of B, which is the signal being heard.
    mixer->setMode(SibrantMixer::soloBMode);
    run(*mixer, sines(block), left, right);
    for (const Expect& e : expects) {
        float l = -1.0f, r = -1.0f;
        ((*mixer).*e.get)(&l, &r);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
}

TEST(SibrantMixer, LearntControllerActsAtItsFrameAndNotifiesTheMixPanel)
{
    SibrantMixer mixer;
    testsupport::RecordingKolmProduct container;
    SibrantEditor editor;
    mixer.container = &container;
    mixer.editor = &editor;
    mixer.setChannel(MidiReceiver::omniChannel);
    ASSERT_TRUE(mixer.setup(block, rate44k, 1));
    mixer.setMode(SibrantMixer::axbMode);
    // Learning is armed before the events arrive, so the first controller message binds to the
    // master and the next one with the same number moves it.
    mixer.setLearn(SibrantMixer::masterParameter, true);
    // 0xB0 is a control change on the first MIDI channel; 7 is the controller number and the last
    // argument its value.
    container.addMidi(0, 0xB0, 7, 0);    // taken by the learn
    container.addMidi(30, 0xB0, 7, 0);   // master to 0 at frame 30
    Signals s;
    s.l.assign(block, 1.0f);
    s.r = s.l;
    s.a.assign(block, 0.0f);
    s.b = s.a;
    std::vector<float> left, right;
    run(mixer, s, left, right);
    // The parameter takes its new value within the block, but the sound follows only at a control
    // step: the event at frame 30 falls in the period 0 to 63, so the gain is still 1 at sample 63
    // and first drops at sample 64.
    EXPECT_EQ(mixer.getParameter(SibrantMixer::masterParameter), 0.0f);
    EXPECT_EQ(left[63], 1.0f); // the glide starts at the next control step
    EXPECT_LT(left[64], 1.0f);
    EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::mixPanel)->isDirty(SibrantMixer::masterParameter, 0));
    EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::mixPanel)->isLearnEnded(SibrantMixer::masterParameter, 0));
    EXPECT_GE(container.rewinds, 1);
}

// ------------------------------------------------------------ chunk

std::vector<uint8_t> written(MemoryStream_GP& stream)
{
    // After writing, the stream position is the number of bytes written, so it gives the length of
    // the data. The bytes are copied because they have to outlive the stream, which belongs to the
    // caller's scope.
    const int32_t n = stream.getMemoryStorage().tell();
    const uint8_t* data = stream.getMemoryStorage().getBuffer();
    return std::vector<uint8_t>(data, data + n);
}

class MixerChunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same order as elsewhere: row number first, then set-up, then adding the source.
        source.rowIndex = 0;
        ASSERT_TRUE(unit.setup(block, rate44k, 1));
        unit.addSourceRow(&source);
    }

    std::vector<uint8_t> chunkOf(SibrantMixer& u, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.create(Storage_GP::kModeReadWrite, 0, 256));
        stream.setByteOrder(order);
        // The returned size is the same for both byte orders; only the arrangement of the
        // multi-byte values differs.
        EXPECT_EQ(u.getChunk(stream, Synthesizer::mixerChunk), 967);
        return written(stream);
    }
    // Returns what setChunk answers: 967 for a chunk it accepted and 0 for one it refused. The
    // order must be the one the bytes were written in, except where a test mixes them on purpose.
    int load(SibrantMixer& u, const std::vector<uint8_t>& bytes, uint32_t order = Stream_GP::kLittleEndian)
    {
        MemoryStream_GP stream;
        EXPECT_TRUE(stream.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        stream.setByteOrder(order);
        return u.setChunk(stream, Synthesizer::mixerChunk);
    }
    void distinctive(SibrantMixer& u)
    {
        // The parameters run from 0.03 to 0.93 and the amounts from 0.5 to 0.9. All differ within
        // their group and stay inside 0 to 1, so no clamp alters them and a shifted or swapped
        // value shows up.
        for (int i = 0; i < SibrantMixer::parameterCount; ++i)
            u.setParameter(i, 0.03f + 0.045f * i);
        for (int t = 0; t < SibrantMixer::parameterCount; ++t)
            u.setModulationAmount(t, 0.5f + 0.02f * t, &source);
        u.setMode(SibrantMixer::soloBothMode);
    }
    // Puts parameters, modulation amounts and mode into one vector, so a single exact comparison
    // covers all of them. Exact equality is right here because the floats are stored and reloaded
    // without any arithmetic.
    std::vector<float> state(const SibrantMixer& u)
    {
        std::vector<float> s;
        for (int i = 0; i < SibrantMixer::parameterCount; ++i)
            s.push_back(u.getParameter(i));
        for (int t = 0; t < SibrantMixer::parameterCount; ++t)
            s.push_back(u.getModulationAmount(t, &source));
        s.push_back(static_cast<float>(u.getMode()));
        return s;
    }
    // Adds the fixture's source to the new mixer, so the amounts of a loaded chunk can be read
    // back through the same pointer.
    std::unique_ptr<SibrantMixer> fresh()
    {
        auto u = std::make_unique<SibrantMixer>();
        EXPECT_TRUE(u->setup(block, rate44k, 1));
        u->addSourceRow(&source);
        return u;
    }

    // Declared before the mixer, because members are destroyed in reverse order and the mixer was
    // given the address of the source.
    FixedSource source;
    SibrantMixer unit;
};

TEST_F(MixerChunk, RoundTripInBothByteOrders)
{
    distinctive(unit);
    // The layout adds up to 967 bytes: a length byte and 17 characters (0 to 17), 21 floats (18 to
    // 101), a length byte and 18 characters (102 to 120), a four-byte target count (121 to 124),
    // 840 bytes of amounts, which is 40 for each of the 21 targets, and a two-byte mode at 965.
    EXPECT_EQ(unit.getChunkSize(Synthesizer::mixerChunk), 967);
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        const std::vector<uint8_t> bytes = chunkOf(unit, order);
        ASSERT_EQ(bytes.size(), 967u);
        EXPECT_EQ(bytes[0], 17);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 18), "SibrantMixer V1.3");
        EXPECT_EQ(bytes[102], 18);
        EXPECT_EQ(std::string(bytes.begin() + 103, bytes.begin() + 121), "SynthModsChunkv1.1");
        // The mode is put together by hand from its two bytes, low byte first in little-endian
        // order and high byte first otherwise, so the check does not rely on the reading code.
        const int mode = order == Stream_GP::kLittleEndian ? bytes[965] | bytes[966] << 8 : bytes[966] | bytes[965] << 8;
        EXPECT_EQ(mode, 6);

        auto other = fresh();
        EXPECT_EQ(load(*other, bytes, order), 967);
        EXPECT_EQ(state(*other), state(unit)) << order;
        EXPECT_FALSE(other->loadedEarlierModsFormat());
    }
    // Little-endian floats as written, parameter 0 first.
    const std::vector<uint8_t> bytes = chunkOf(unit);
    float first;
    // Offset 18 is the first byte after the header. The copy avoids reading a float through a
    // pointer into a byte buffer.
    std::memcpy(&first, &bytes[18], 4);
    EXPECT_EQ(first, 0.03f);

    // The loaded values act: a chunk with trim A at 0 dB, pan left, solo A.
    auto loaded = fresh();
    unit.setMode(SibrantMixer::mixMode);
    unit.setParameter(12, 0.75f);
    unit.setParameter(16, 0.0f);
    ASSERT_EQ(load(*loaded, chunkOf(unit)), 967);
    EXPECT_EQ(loaded->getMode(), SibrantMixer::mixMode);
    char text[Synthesizer::displayTextCapacity];
    ASSERT_TRUE(loaded->getParameterDisplay(12, text));
    EXPECT_STREQ(text, "+0.0 dB");
}

TEST_F(MixerChunk, OtherChunkTypesAreNotHandled)
{
    const std::vector<uint8_t> bytes = chunkOf(unit);
    // Answering 0 without moving the stream position leaves the stream as it was for whatever
    // handles that type.
    for (int type : {0, 1, 5, 6, 8, 9}) {
        EXPECT_EQ(unit.getChunkSize(type), 0);
        MemoryStream_GP out;
        ASSERT_TRUE(out.create(Storage_GP::kModeReadWrite, 0, 256));
        EXPECT_EQ(unit.getChunk(out, type), 0);
        EXPECT_EQ(out.getMemoryStorage().tell(), 0);
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(unit.setChunk(in, type), 0);
        EXPECT_EQ(in.getMemoryStorage().tell(), 0); // nothing read
    }
}

TEST_F(MixerChunk, EarlierModulationFormatIsRecorded)
{
    distinctive(unit);
    std::vector<uint8_t> bytes = chunkOf(unit);
    // The earlier form: "SynthModsChunkv1.0" and no target count.
    bytes[120] = '0';
    // Byte 120 is the last character of the modulation header, and the four bytes after it are the
    // count. The result is only 963 bytes long, yet setChunk still answers 967, so its answer is
    // not the number of bytes it read.
    bytes.erase(bytes.begin() + 121, bytes.begin() + 125);
    auto other = fresh();
    EXPECT_EQ(load(*other, bytes), 967);
    EXPECT_TRUE(other->loadedEarlierModsFormat());
    EXPECT_EQ(state(*other), state(unit));
}

TEST_F(MixerChunk, BadInputIsRefusedAndChangesNothing)
{
    distinctive(unit);
    const std::vector<uint8_t> good = chunkOf(unit);
    // Replaces the first 18 bytes with a length byte and the given text and keeps the rest intact,
    // so the header is the only reason for a refusal.
    auto withHeader = [&](const std::string& header) {
        const std::string prefix = std::string(1, static_cast<char>(header.size())) + header;
        std::vector<uint8_t> b(prefix.begin(), prefix.end());
        b.insert(b.end(), good.begin() + 18, good.end());
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    std::vector<uint8_t> badMods = good;
    badMods[120] = '9'; // "SynthModsChunkv1.9"
    std::vector<uint8_t> longHeader = good;
    longHeader[0] = 200; // a header length past the values

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // null: refused without a message
    };
    // A wrong or unreadable first header is reported with the text that could be read: a cut at 10
    // leaves the length byte and nine characters, "SibrantMi". Once that header is accepted, later
    // faults are refused silently. The cut at 60 falls in the middle of a float, and the one at
    // 966 in the middle of the mode.
    const Case cases[] = {
        {"empty", {}, "Failure: SibrantMixer::setChunk()\nHeader = "},
        {"earlier version", withHeader("SibrantMixer V1.2"), "Failure: SibrantMixer::setChunk()\nHeader = SibrantMixer V1.2"},
        {"other unit", withHeader("SibrantLiveInput V1.3"),
         "Failure: SibrantMixer::setChunk()\nHeader = SibrantLiveInput V1.3"},
        {"no header", withHeader(""), "Failure: SibrantMixer::setChunk()\nHeader = "},
        {"header cut", cut(10), "Failure: SibrantMixer::setChunk()\nHeader = SibrantMi"},
        {"header only", cut(18), nullptr},
        {"half the values", cut(60), nullptr},
        {"values only", cut(102), nullptr},
        {"modulation header cut", cut(110), nullptr},
        {"amounts cut", cut(500), nullptr},
        {"mode missing", cut(965), nullptr},
        {"last byte missing", cut(966), nullptr},
        {"unknown modulation header", badMods, nullptr},
    };
    for (const Case& c : cases) {
        auto target = fresh();
        // The target gets a state unlike both the defaults and the chunk. A chunk cut at 966 bytes
        // still holds all parameters and amounts, so values applied before the whole chunk was
        // read would show up in the comparison.
        target->setModulationAmount(3, 0.9f, &source);
        target->setParameter(12, 0.2f);
        target->setMode(SibrantMixer::bxaMode);
        const std::vector<float> before = state(*target);
        std::vector<std::string> messages;
        // Takes the place of the message box for this scope, records its text and answers OK. It
        // is declared after the vector it writes to and so is destroyed first.
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            messages.push_back(box.text);
            EXPECT_EQ(box.buttons, Message_GP::buttonsOk);
            return Message_GP::answerOk;
        });
        EXPECT_EQ(load(*target, c.bytes), 0) << c.name;
        EXPECT_EQ(state(*target), before) << c.name;
        if (c.message) {
            // Fatal on failure, because the next line reads the first message.
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
    }
    // A header length past the data gives the header it could read.
    auto target = fresh();
    const std::vector<float> before = state(*target);
    int shown = 0;
    Message_GP::ScopedHandler count([&](const Message_GP::Box&) {
        ++shown;
        return Message_GP::answerOk;
    });
    // A length of 200 makes the header run on to byte 200, past the values that end at byte 101.
    // The text cannot match, so the load is refused with one message and no change.
    EXPECT_EQ(load(*target, longHeader), 0);
    EXPECT_EQ(state(*target), before);
    EXPECT_EQ(shown, 1);
}

TEST_F(MixerChunk, SwappedByteOrderLeavesAUsableMixer)
{
    distinctive(unit);
    unit.setMode(SibrantMixer::mixMode);
    const std::vector<uint8_t> swapped = chunkOf(unit, Stream_GP::kBigEndian);
    Message_GP::ScopedHandler quiet([](const Message_GP::Box&) { return Message_GP::answerOk; });
    auto other = fresh();
    // The answer is deliberately left unchecked: the mixer may accept or refuse the chunk, but it
    // must stay usable. Read in the wrong order, a mode of 3 would be 768 and the floats could be
    // anything, NaN included.
    load(*other, swapped);
    for (int i = 0; i < SibrantMixer::parameterCount; ++i) {
        const float v = other->getParameter(i);
        // NaN fails both comparisons, so this also rules out a stored NaN.
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    std::vector<float> left, right;
    for (int k = 0; k < 50; ++k) {
        run(*other, sines(block), left, right);
        for (std::size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
}

// ------------------------------------------------------------ in the engine

// The engine calls the mixer last, with its own copies of the inputs as the
// dry signals and the overlap-added output of the core.
TEST(SibrantMixerInEngine, DrySoloIsUndelayedAndMixModeLinesUpWithTheVocodedSignal)
{
    enginetest::Container container;
    KolmAppImpl engine(&container);
    container.engine = &engine;
    enginetest::setUpAsContainer(engine);
    enginetest::Core core(&engine); // passes the spectra through
    // The core and the mixer's container are connected before the mixer is added and asks for the
    // latency.
    engine.core = &core;
    SibrantMixer mixer;
    mixer.container = &container;
    // A x B and dry A at 0 dB to the left, the rest off.
    for (const auto& [index, value] : std::vector<std::pair<int, float>>{
             {10, 0.75f}, {11, 0.0f}, {12, 0.75f}, {13, 0.0f}, {14, 0.0f}, {16, 0.0f}})
        mixer.setParameter(index, value);
    ASSERT_TRUE(mixer.setup(block, rate44k, 1));
    engine.addMixer(&mixer);
    mixer.updateLatency(0);
    const int latency = engine.getLatency();
    ASSERT_EQ(mixer.getLatency(), latency);

    auto runEngine = [&](int mode, std::vector<float>& a, std::vector<float>& left, std::vector<float>& right) {
        mixer.setMode(mode);
        std::vector<float> b(a.size(), 0.0f);
        // The outputs start at 7, a value the expected signals never reach, so samples the engine
        // failed to write would be noticed. B is silent, and the length of a must be a multiple of
        // the block size because each call processes a full block.
        left.assign(a.size(), 7.0f);
        right.assign(a.size(), 7.0f);
        for (std::size_t at = 0; at < a.size(); at += block) {
            float* in[2] = {a.data() + at, b.data() + at};
            float* out[2] = {left.data() + at, right.data() + at};
            engine.process(in, out, block);
        }
    };
    std::vector<float> a(32 * block);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = 0.5f * static_cast<float>(std::sin(0.02 * static_cast<double>(i)));
    std::vector<float> left, right;

    runEngine(SibrantMixer::soloAMode, a, left, right);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Pan A is hard left in this set-up, yet the solo puts half of A into both channels, and
        // sample i matches input i although a latency is set: a solo uses neither the pan nor the
        // delay line.
        ASSERT_FLOAT_EQ(left[i], 0.5f * a[i]) << i;
        ASSERT_FLOAT_EQ(right[i], 0.5f * a[i]) << i;
    }

    // The core's pass-through gives 1.08 A after the latency (the window's
    // overlap-add gain); the dry A joins it in step: 2.08 A, not a comb.
    mixer.updateLatency(0);
    runEngine(SibrantMixer::mixMode, a, left, right);
    // Skips the latency and a further 2048 samples of run-in. With 1408 + 2048 = 3456, the last
    // 640 of the 4096 samples are compared.
    for (std::size_t i = static_cast<std::size_t>(latency) + 2048; i < a.size(); ++i) {
        ASSERT_NEAR(left[i], 2.08f * a[i - latency], 0.02f) << i;
        ASSERT_NEAR(right[i], 0.0f, 1e-6f) << i;
    }
}

} // namespace
