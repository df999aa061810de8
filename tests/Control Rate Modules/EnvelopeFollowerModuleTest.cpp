/*
 * Tests an envelope follower that rectifies one of two input signals, smooths it with a one-pole
 * filter and writes the result, times a gain and limited to 1, once per 64 samples. prepare
 * switches the follower on and sets its rate; run then feeds a signal block by block and collects
 * the values, which are compared with closed formulas built on expectedCoefficient. Other tests
 * cover blocks in which nothing is followed, restarts, and parameter limits and texts. The chunk
 * tests write the settings to a memory stream and read back intact, damaged or byte-swapped
 * copies.
 */
#include "Control Rate Modules/EnvelopeFollowerModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

namespace {

using testsupport::RecordingKolmProduct;

// The follower with its state in reach of the tests.
class Follower : public EnvelopeFollowerModule
{
public:
    float* buffer() { return values.get(); }
    float coefficient() const { return coef; }
    float envelopeState() const { return envelope; }
};

// Frequency of a (fractional) MIDI note, from A4 = 440 Hz.
double noteHz(double note)
{
    // Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The follower's smoothing coefficient for a raw rate parameter.
double expectedCoefficient(float rateParameter, double sampleRate)
{
    // The raw 0..1 maps to notes 0.1..80. For 1.0 at 44100 the note is 80, or 830.6 Hz, and 2 pi x
    // 830.6 / (64 x 44100) is about 0.00185. The filter applies this at each sample, not once per
    // value, as the exponents in the curves below show.
    const double note = rateParameter * 79.9 + 0.1;
    return 2.0 * std::numbers::pi * noteHz(note) / (64.0 * sampleRate);
}

using Signal = std::function<float(long)>;

// Runs the follower for `total` samples in blocks of `frames`, the signal
// given per global sample index on input `inputIndex` (the other input is
// silent). Answers every value written, in order: entry m belongs to the
// global sample 64m (the follower is on throughout and starts at counter 0).
std::vector<float> run(Follower& follower, const Signal& signal, long total, int frames, int inputIndex = 0)
{
    std::vector<float> a(static_cast<std::size_t>(frames)), b(static_cast<std::size_t>(frames));
    float* signals[2] = {a.data(), b.data()};
    follower.inputIndex = inputIndex;
    std::vector<float> written;
    // Blocks are run whole, so when total is no multiple of frames the last one goes past it and
    // more values can come back than total / 64. With 38400 samples in blocks of 37 there are 1038
    // blocks, 38406 samples and 601 values.
    for (long start = 0; start < total; start += frames) {
        for (int i = 0; i < frames; ++i) {
            a[static_cast<std::size_t>(i)] = 0.0f;
            b[static_cast<std::size_t>(i)] = 0.0f;
            // The global index start + i keeps the signal continuous across block borders.
            signals[inputIndex][i] = signal(start + i);
        }
        follower.process(signals, frames);
        int count = 0;
        // Counts the multiples of 64 in this block, which is how many entries the follower filled,
        // from entry 0 on. With 96 frames the first block holds samples 0 and 64, the second (96
        // to 191) only 128. Entries past the count are left over from earlier and must not be
        // collected.
        for (long n = start; n < start + frames; ++n)
            count += n % 64 == 0 ? 1 : 0;
        for (int k = 0; k < count; ++k)
            written.push_back(follower.buffer()[k]);
    }
    return written;
}

// A follower that is on, at the given rate, block size and settings.
void prepare(Follower& follower, float sampleRate, float rate, float sensitivity, int blockSize = 512)
{
    follower.setSampleRate(sampleRate);
    // A failing ASSERT leaves only this function; the calling test reports the failure but goes
    // on.
    ASSERT_TRUE(follower.setBlockSize(blockSize));
    follower.setParameter(0, 1.0f);
    follower.setParameter(1, rate);
    follower.setParameter(2, sensitivity);
}

class MessageLog
{
public:
    // One box adds one entry to each list, so the same index in texts and buttons means the same
    // box. Both lists are declared before handler_ and are therefore destroyed after it.
    MessageLog()
        : handler_([this](const Message_GP::Box& box) {
              texts.push_back(box.text);
              buttons.push_back(box.buttons);
              return box.defaultAnswer();
          })
    {
    }
    std::vector<std::string> texts;
    std::vector<int> buttons;

private:
    Message_GP::ScopedHandler handler_;
};

std::vector<std::uint8_t> chunkOf(EnvelopeFollowerModule& follower, std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP out;
    EXPECT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    out.setByteOrder(order);
    // Both calls give 24 while 25 bytes land in the stream, so the copy below takes its length
    // from tell and not from this result.
    EXPECT_EQ(follower.getChunk(out, 4), follower.getChunkSize(4));
    const auto n = static_cast<std::size_t>(out.getStorage()->tell());
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    return std::vector<std::uint8_t>(data, data + n);
}

int readChunk(EnvelopeFollowerModule& follower, const std::vector<std::uint8_t>& bytes,
              std::uint32_t order = Stream_GP::kLittleEndian, int kind = 4)
{
    MemoryStream_GP in;
    EXPECT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    in.setByteOrder(order);
    return follower.setChunk(in, kind);
}

// ---- the follower's curve ----

// A step up, then down, gives the one-pole curve 1 - (1 - c)^(n + 1) and its
// decay, scaled by the gain and limited to 1; the follower's attack and
// release share the one coefficient.
TEST(EnvelopeFollowerSignal, StepInLevelFollowsTheOnePoleCurve)
{
    struct Case
    {
        float sampleRate;
        float rate;
        float sensitivity;
    };
    const Case cases[] = {
        {44100.0f, 1.0f, 0.0f}, {44100.0f, 0.75f, 0.0f}, {44100.0f, 0.5f, 0.0f},
        {48000.0f, 1.0f, 0.0f}, {22050.0f, 0.9f, 0.0f},  {44100.0f, 1.0f, 0.25f},
    };
    // A multiple of both 64 and 512, so value 64 belongs exactly to the first silent sample.
    const long stepDown = 4096;
    for (const Case& c : cases) {
        Follower follower;
        prepare(follower, c.sampleRate, c.rate, c.sensitivity);
        const std::vector<float> written =
            run(follower, [&](long n) { return n < stepDown ? 1.0f : 0.0f; }, 2 * stepDown, 512);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(2 * stepDown / 64));

        const double coef = expectedCoefficient(c.rate, c.sampleRate);
        const double gain = c.sensitivity * 9.0 + 1.0;
        // The level the decay starts from, reached after 4096 loud samples. At 44100 with the rate
        // at 1.0 it is about 0.9995, but with the rate at 0.5 only about 0.53, so the decay can't
        // be assumed to start at 1.
        const double top = 1.0 - std::pow(1.0 - coef, static_cast<double>(stepDown));
        for (std::size_t m = 0; m < written.size(); ++m) {
            const long n = 64 * static_cast<long>(m);
            const double envelope = n < stepDown ? 1.0 - std::pow(1.0 - coef, n + 1.0)
                                                 : top * std::pow(1.0 - coef, n - stepDown + 1.0);
            // The limit acts on the written value, not on the envelope itself. With sensitivity
            // 0.25 the gain is 3.25, so after the step down the value stays at 1 until the
            // envelope has fallen below 1 / 3.25, about 0.31.
            EXPECT_NEAR(written[m], std::min(envelope * gain, 1.0), 1e-4)
                << "rate " << c.sampleRate << " param " << c.rate << " sample " << n;
        }
    }
}

// A block size that is no multiple of 64 still gives one value every 64
// samples: the counter runs on across blocks.
TEST(EnvelopeFollowerSignal, ValuesComeEvery64SamplesAcrossBlocks)
{
    // 37 is shorter than the distance between two values, so some blocks write none: samples 74 to
    // 110 hold no multiple of 64. 96 and 100 alternate between different counts, and 1024 gives a
    // steady 16.
    for (int frames : {96, 100, 37, 1024}) {
        Follower follower;
        prepare(follower, 44100.0f, 1.0f, 0.0f, frames);
        const long total = 38400;
        const std::vector<float> written = run(follower, [](long) { return 1.0f; }, total, frames);
        const double coef = expectedCoefficient(1.0f, 44100.0);
        ASSERT_GE(written.size(), static_cast<std::size_t>(total / 64)) << frames;
        for (std::size_t m = 0; m < written.size(); m += 7) {
            const double n = 64.0 * static_cast<double>(m);
            EXPECT_NEAR(written[m], 1.0 - std::pow(1.0 - coef, n + 1.0), 1e-4) << frames << " value " << m;
        }
    }
}

// A constant level settles to |level| x gain, limited to 1.
TEST(EnvelopeFollowerSignal, ConstantLevelSettlesToLevelTimesGain)
{
    struct Case
    {
        float level;
        float sensitivity;
        double expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f / 9.0f, 1.0},  // gain 2: clamped from exactly 1.0
        {0.05f, 1.0f, 0.5},        // gain 10
        {-0.3f, 0.0f, 0.3},        // rectified
        {0.1f, 0.5f, 0.55},        // gain 5.5
        {0.2f, 0.5f, 1.0},         // 1.1, clamped
        {0.0f, 1.0f, 0.0},
    };
    for (const Case& c : cases) {
        Follower follower;
        prepare(follower, 44100.0f, 1.0f, c.sensitivity);
        // After 20480 samples the share still missing, (1 - 0.00185)^20480, is far below the
        // tolerance, so the last value can be compared with the settled level.
        const std::vector<float> written = run(follower, [&](long) { return c.level; }, 20480, 512);
        EXPECT_NEAR(written.back(), c.expected, 1e-4) << c.level << " x " << c.sensitivity;
        EXPECT_LE(written.back(), 1.0f);
        // getLastValue must give the number that went into the buffer, after gain and limit, and
        // not the raw envelope.
        EXPECT_EQ(follower.getLastValue(), written.back());
    }
}

// A sine far above the follower's corner settles to the mean of the
// rectified sine, 2A / pi, times the gain. What is left of the rectified
// sine's first harmonic (4A / 3pi at twice the frequency) after the one-pole
// is the ripple around it.
TEST(EnvelopeFollowerSignal, SineSettlesToTheRectifiedMean)
{
    struct Case
    {
        float amplitude;
        double hz;
        float sensitivity;
    };
    const Case cases[] = {{0.8f, 1000.0, 0.0f}, {0.3f, 3000.0, 0.0f}, {0.08f, 440.0, 1.0f}, {0.25f, 1500.0, 0.5f}};
    const double rate = 44100.0;
    for (const Case& c : cases) {
        Follower follower;
        prepare(follower, static_cast<float>(rate), 1.0f, c.sensitivity);
        // The phase step per sample in radians. Rectifying doubles the frequency, hence the 2w in
        // the filter response below.
        const double w = 2.0 * std::numbers::pi * c.hz / rate;
        const std::vector<float> written = run(
            follower, [&](long n) { return c.amplitude * static_cast<float>(std::sin(w * n)); }, 44100, 512);
        const double gain = c.sensitivity * 9.0 + 1.0;
        const double mean = 2.0 * c.amplitude / std::numbers::pi * gain;
        // The formula for the mean holds only while the limit stays out of play. The highest case
        // is amplitude 0.25 with gain 5.5, about 0.875.
        ASSERT_LT(mean, 1.0);
        const double coef = expectedCoefficient(1.0f, rate);
        const double harmonic = 4.0 * c.amplitude / (3.0 * std::numbers::pi) * gain;
        // The harmonic's amplitude times the one-pole's response at the doubled frequency, c / |1
        // - (1 - c) e^(-2jw)|.
        const double ripple = harmonic * coef / std::abs(1.0 - (1.0 - coef) * std::polar(1.0, -2.0 * w));
        double sum = 0.0;
        const std::size_t tail = 200;
        // run rounds 44100 samples up to 87 blocks, which give 696 values. The last 200 start at
        // sample 31744, long after the envelope has settled.
        for (std::size_t m = written.size() - tail; m < written.size(); ++m) {
            // The factor 1.2 leaves room for the higher harmonics, which are weaker: the next one
            // has a fifth of the first one's amplitude before the filter.
            EXPECT_NEAR(written[m], mean, 1.2 * ripple + 1e-4) << c.hz << " Hz, value " << m;
            sum += written[m];
        }
        // Over 200 values much of the ripple cancels out, so the average is held to a tighter
        // bound than the single values.
        EXPECT_NEAR(sum / tail, mean, 0.2 * ripple + 1e-4) << c.hz << " Hz";
    }
}

TEST(EnvelopeFollowerSignal, ReadsTheInputItsIndexNames)
{
    for (int input : {0, 1}) {
        Follower follower;
        prepare(follower, 44100.0f, 1.0f, 0.0f);
        const std::vector<float> written = run(follower, [](long) { return 0.4f; }, 20480, 512, input);
        EXPECT_NEAR(written.back(), 0.4, 1e-4) << input;

        // The other input is silent: reading it gives nothing.
        Follower other;
        prepare(other, 44100.0f, 1.0f, 0.0f);
        std::vector<float> loud(512, 0.4f), silent(512, 0.0f);
        // Puts the loud signal on the input that inputIndex does not name and silence on the one
        // it does.
        float* signals[2] = {input == 0 ? silent.data() : loud.data(), input == 0 ? loud.data() : silent.data()};
        other.inputIndex = input;
        other.process(signals, 512);
        EXPECT_LT(other.getLastValue(), 1e-9f) << input;
    }
}

// ---- on/off, missing buffers, restart ----

TEST(EnvelopeFollowerState, OffLeavesTheValuesAsTheyWere)
{
    Follower follower;
    follower.setSampleRate(44100.0f);
    ASSERT_TRUE(follower.setBlockSize(512));
    // prepare isn't used here because it switches the follower on. Parameter 0 is left alone, so
    // the follower is off although its rate is set and both inputs are loud.
    follower.setParameter(1, 1.0f);
    for (int k = 0; k < follower.getValueCount(); ++k)
        follower.buffer()[k] = 0.25f + k;
    std::vector<float> loud(512, 1.0f);
    float* signals[2] = {loud.data(), loud.data()};
    follower.process(signals, 512);
    for (int k = 0; k < follower.getValueCount(); ++k)
        EXPECT_EQ(follower.buffer()[k], 0.25f + k) << k;
    EXPECT_EQ(follower.envelopeState(), 0.0f);
    EXPECT_EQ(follower.getLastValue(), 0.25f); // no value written: entry 0
}

// A learnt controller that switches the follower on takes effect at its own
// sample: the samples before it are not followed, and the values written
// from there fill the block's first entries.
TEST(EnvelopeFollowerState, ControllerSwitchesItOnAtItsSample)
{
    RecordingKolmProduct container;
    Follower follower;
    follower.container = &container;
    follower.setSampleRate(44100.0f);
    ASSERT_TRUE(follower.setBlockSize(512));
    follower.setParameter(1, 1.0f);
    // The follower writes values in 0..1, so an entry still at -1 is one it hasn't written.
    for (int k = 0; k < follower.getValueCount(); ++k)
        follower.buffer()[k] = -1.0f;
    // The first controller message is bound to parameter 0 without being applied. The follower
    // therefore stays off until the 127 at sample 256 arrives as 1.0.
    follower.setLearn(0, true);
    container.addMidi(10, 0xB0, 20, 0);    // learns controller 20 for "on"
    container.addMidi(256, 0xB0, 20, 127); // on from sample 256

    // Loud before the switch, silent after it.
    std::vector<float> signal(512, 0.0f);
    std::fill(signal.begin(), signal.begin() + 256, 1.0f);
    float* signals[2] = {signal.data(), signal.data()};
    follower.process(signals, 512);

    EXPECT_TRUE(follower.isEnabled());
    EXPECT_EQ(follower.getControllerForParameter(0), 20);
    // From sample 256 on, 256 / 64 = 4 values fit, and they go to entries 0 to 3, not 4 to 7. Had
    // the loud half been followed, the envelope would stand at about 0.38 at the switch instead of
    // near 0.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(follower.buffer()[k], 1e-9f) << k;
    for (int k = 4; k < follower.getValueCount(); ++k)
        EXPECT_EQ(follower.buffer()[k], -1.0f) << k;
    EXPECT_EQ(follower.getLastValue(), follower.buffer()[3]);
}

TEST(EnvelopeFollowerState, MissingSignalOrBufferDoesNothing)
{
    RecordingKolmProduct container;
    container.addMidi(0, 0xB0, 7, 100);
    std::vector<float> loud(512, 1.0f);
    // Input 0 is valid and loud, so falling back to it for a bad index would show up in the
    // envelope.
    float* onlyFirst[2] = {loud.data(), nullptr};

    struct Case
    {
        const char* name;
        float** signals;
        int inputIndex;
        bool buffer;
    };
    const Case cases[] = {
        {"no signal array", nullptr, 0, true},
        {"input missing", onlyFirst, 1, true},
        {"negative index", onlyFirst, -1, true},
        {"no value buffer", onlyFirst, 0, false},
    };
    for (const Case& c : cases) {
        Follower follower;
        follower.container = &container;
        // The cases share one container, so its count has to start again for each.
        container.rewinds = 0;
        if (c.buffer) {
            ASSERT_TRUE(follower.setBlockSize(512));
            follower.buffer()[0] = 0.5f;
        }
        follower.setParameter(0, 1.0f);
        follower.inputIndex = c.inputIndex;
        follower.process(c.signals, 512);
        // No rewind means that process returned before it began to read MIDI, so the queued
        // controller message is not handled either.
        EXPECT_EQ(container.rewinds, 0) << c.name;
        EXPECT_EQ(follower.envelopeState(), 0.0f) << c.name;
        if (c.buffer) {
            EXPECT_EQ(follower.buffer()[0], 0.5f) << c.name;
        }
        // This is 0 even where entry 0 holds 0.5. The early return doesn't take the last value
        // from the buffer, unlike a block that runs with the follower off.
        EXPECT_EQ(follower.getLastValue(), 0.0f) << c.name;
    }
}

// restart (also through setBlockSize and a new sample rate) drops the
// envelope and realigns the values with the block.
TEST(EnvelopeFollowerState, RestartStartsTheCurveAgain)
{
    const double coef = expectedCoefficient(1.0f, 44100.0);
    for (int how = 0; how < 3; ++how) {
        Follower follower;
        prepare(follower, 44100.0f, 1.0f, 0.0f);
        std::vector<float> loud(512, 1.0f);
        float* signals[2] = {loud.data(), loud.data()};
        // After 100 samples the counter stands 36 samples past the last value and the envelope at
        // about 0.17. Without realigning, the next value would come 28 samples into the following
        // block.
        follower.process(signals, 100); // counter mid-way, envelope up
        ASSERT_GT(follower.envelopeState(), 0.1f);
        if (how == 0) {
            follower.restart();
        } else if (how == 1) {
            ASSERT_TRUE(follower.setBlockSize(512));
        } else {
            // Setting the rate it already has would not restart the source, so the rate goes away
            // and back. It ends at 44100, the rate that coef was worked out for.
            follower.setSampleRate(88200.0f);
            follower.setSampleRate(44100.0f);
        }
        EXPECT_EQ(follower.envelopeState(), 0.0f) << how;
        follower.process(signals, 512);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(follower.buffer()[k], 1.0 - std::pow(1.0 - coef, 64.0 * k + 1.0), 1e-4) << how << " " << k;
    }
}

TEST(EnvelopeFollowerState, CoefficientFollowsRateAndSampleRate)
{
    Follower follower;
    // Sizing the buffer causes the restart that computes the first coefficient, before a rate
    // parameter has been set.
    ASSERT_TRUE(follower.setBlockSize(512));
    // Not yet set: the first restart uses speedNote 30.
    EXPECT_NEAR(follower.coefficient(), 2.0 * std::numbers::pi * noteHz(30.0) / (64.0 * 44100.0),
                1e-4 * follower.coefficient());

    follower.setParameter(1, 0.5f);
    char text[EnvelopeFollowerModule::textCapacity];
    follower.getParameterText(1, text);
    EXPECT_STREQ(text, "40.0 Hz"); // the note number 40.049999
    // 8.1758 Hz is the frequency of note 0, and 0.5 x 79.9 + 0.1 gives note 40.05. The new
    // coefficient holds at once, without a restart in between.
    const double at44 = 2.0 * std::numbers::pi * 8.1758 * std::pow(2.0, 40.05 / 12.0) / (64.0 * 44100.0);
    EXPECT_NEAR(follower.coefficient(), at44, 1e-4 * at44);

    follower.setSampleRate(48000.0f);
    // The coefficient is inversely proportional to the sample rate: 44100 / 48000 = 0.91875 of the
    // earlier one.
    EXPECT_NEAR(follower.coefficient(), at44 * 44100.0 / 48000.0, 1e-4 * at44);
}

// ---- parameters ----

TEST(EnvelopeFollowerParameters, SetGetAndTexts)
{
    struct Case
    {
        int index;
        float value;
        float stored;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are limited to 0..1 before they are stored: -3 becomes 0, 7 becomes 1 and a NaN
    // becomes 0. The switch is on strictly above 0.5, so 0.5 itself is off. A rate of 0.25 gives
    // 0.25 x 79.9 + 0.1 = 20.075, printed as 20.1.
    const Case cases[] = {
        {0, 1.0f, 1.0f, "on"},     {0, 0.5f, 0.5f, "off"},      {0, 0.51f, 0.51f, "on"},
        {0, -3.0f, 0.0f, "off"},   {1, 0.0f, 0.0f, "0.1 Hz"},   {1, 1.0f, 1.0f, "80.0 Hz"},
        {1, 0.25f, 0.25f, "20.1 Hz"}, {1, 7.0f, 1.0f, "80.0 Hz"}, {1, nan, 0.0f, "0.1 Hz"},
        {2, 1.0f, 1.0f, "x 9.00"}, {2, 0.0f, 0.0f, "x 1.00"},   {2, 0.5f, 0.5f, "x 5.00"},
        {2, 1.5f, 1.0f, "x 9.00"},
    };
    for (const Case& c : cases) {
        EnvelopeFollowerModule follower;
        follower.setParameter(c.index, c.value);
        EXPECT_EQ(follower.getParameter(c.index), c.stored) << c.index << " " << c.value;
        char text[EnvelopeFollowerModule::textCapacity] = "junk";
        follower.getParameterText(c.index, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(EnvelopeFollowerParameters, OutOfRangeIndicesAndDefaults)
{
    EnvelopeFollowerModule follower;
    EXPECT_EQ(follower.numParameters(), 3);
    EXPECT_EQ(follower.getModuleType(), 4);
    EXPECT_FALSE(follower.isBipolar());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(follower.getParameter(i), 0.5f) << i;
    EXPECT_FALSE(follower.isEnabled()); // the stored 0.5 is not applied

    for (int index : {-1, 3, 37}) {
        // Ignored without an effect on the real parameters, which the loop at the end finds still
        // at 0.5.
        follower.setParameter(index, 1.0f);
        EXPECT_EQ(follower.getParameter(index), 0.0f) << index;
        // Starting from "junk" shows that an unknown index still writes an empty string and
        // doesn't leave the caller's text as it was.
        char text[EnvelopeFollowerModule::textCapacity] = "junk";
        follower.getParameterText(index, text);
        EXPECT_STREQ(text, "") << index;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(follower.getParameter(i), 0.5f) << i;
}

// ---- settings chunk ----

TEST(EnvelopeFollowerChunk, RoundTripInBothByteOrders)
{
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        EnvelopeFollowerModule writer;
        writer.setParameter(0, 1.0f);
        writer.setParameter(1, 0.8125f);
        writer.setParameter(2, 0.1f);
        const std::vector<std::uint8_t> bytes = chunkOf(writer, order);
        EXPECT_EQ(writer.getChunkSize(4), 24);
        ASSERT_EQ(bytes.size(), 25u);
        EXPECT_EQ(bytes[0], 12);
        // The length byte, 12 header characters and three floats make 1 + 12 + 12 = 25 bytes.
        // getChunkSize leaves out the length byte and says 24.
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 13), "EnvFollowV01");

        EnvelopeFollowerModule reader;
        EXPECT_EQ(readChunk(reader, bytes, order), 24);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reader.getParameter(i), writer.getParameter(i)) << i;
        // Read through the setter: the values take effect.
        EXPECT_TRUE(reader.isEnabled());
        char a[EnvelopeFollowerModule::textCapacity], b[EnvelopeFollowerModule::textCapacity];
        for (int i = 0; i < 3; ++i) {
            writer.getParameterText(i, a);
            reader.getParameterText(i, b);
            EXPECT_STREQ(a, b) << i;
        }
    }
}

TEST(EnvelopeFollowerChunk, BadInputKeepsTheParameters)
{
    EnvelopeFollowerModule writer;
    writer.setParameter(0, 1.0f);
    writer.setParameter(1, 0.2f);
    writer.setParameter(2, 0.9f);
    const std::vector<std::uint8_t> good = chunkOf(writer);

    std::vector<std::uint8_t> wrongVersion = good;
    // The length byte comes first, so the twelfth header character is byte 12.
    wrongVersion[12] = '2'; // "EnvFollowV02"
    std::vector<std::uint8_t> otherSource = {14};
    for (char ch : std::string("VoxDetectorV01"))
        otherSource.push_back(static_cast<std::uint8_t>(ch));
    // Twelve zero bytes fill the place of three floats, so this chunk is complete in form and is
    // refused for its header alone.
    otherSource.insert(otherSource.end(), 12, 0);
    std::vector<std::uint8_t> lengthPastEnd = good;
    // Parameter 0 is 1.0, stored little-endian as 00 00 80 3F, so a zero byte follows the header
    // characters and ends the text there. If the first float began with another byte, the header
    // would not match and a message would appear.
    lengthPastEnd[0] = 200;

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message; // null: refused without a message
    };
    // The cuts count from the length byte: 6 bytes keep the length and "EnvFo", and 13 keep the
    // full header with no float. Dropping the last byte leaves the third float incomplete.
    const Case cases[] = {
        {"wrong version", wrongVersion, "Failure: EnvelopeFollowerModule::setChunk()\nHeader = EnvFollowV02"},
        {"another source's chunk", otherSource,
         "Failure: EnvelopeFollowerModule::setChunk()\nHeader = VoxDetectorV01"},
        {"empty", {}, "Failure: EnvelopeFollowerModule::setChunk()\nHeader = "},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 6),
         "Failure: EnvelopeFollowerModule::setChunk()\nHeader = EnvFo"},
        // The header read runs into the floats; the first one starts with a
        // zero byte, so the header matches and the data has ended.
        {"length past the end", lengthPastEnd, nullptr},
        {"parameters cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1), nullptr},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 13), nullptr},
    };
    for (const Case& c : cases) {
        MessageLog log;
        EnvelopeFollowerModule reader;
        // 0.7 differs from both the default 0.5 and the written 0.2, so neither a reset nor a
        // partial load can pass unnoticed.
        reader.setParameter(1, 0.7f);
        EXPECT_EQ(readChunk(reader, c.bytes), 0) << c.name;
        EXPECT_EQ(reader.getParameter(0), 0.5f) << c.name;
        EXPECT_EQ(reader.getParameter(1), 0.7f) << c.name;
        EXPECT_EQ(reader.getParameter(2), 0.5f) << c.name;
        // The chunk holds 1.0 for parameter 0, so applying even the first float would switch the
        // reader on.
        EXPECT_FALSE(reader.isEnabled()) << c.name;
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u) << c.name;
            EXPECT_EQ(log.texts[0], c.message) << c.name;
            EXPECT_EQ(log.buttons[0], Message_GP::buttonsOk) << c.name;
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.name;
        }
    }
}

// The chunk carries no byte-order mark: read in the other order its floats
// come out as other numbers. Whatever they are, they land in 0..1 (a NaN as
// 0) and the follower keeps working.
TEST(EnvelopeFollowerChunk, SwappedByteOrderStillGivesValidParameters)
{
    EnvelopeFollowerModule writer;
    float odd;
    // In little-endian order the bytes are 7F FF 00 3F. Read the other way they form 0x7FFF003F,
    // whose exponent bits are all ones with a nonzero fraction, which is a NaN. Unswapped, the
    // number lies in 0..1 and setParameter stores it unchanged.
    const std::uint32_t bits = 0x3F00FF7Fu; // about 0.504; swapped, a NaN
    std::memcpy(&odd, &bits, sizeof odd);
    writer.setParameter(0, 0.75f);
    writer.setParameter(1, odd);
    writer.setParameter(2, 0.3f);
    const std::vector<std::uint8_t> bytes = chunkOf(writer, Stream_GP::kLittleEndian);

    Follower reader;
    // The header still matches, because its length and characters are single bytes that the byte
    // order doesn't affect.
    EXPECT_EQ(readChunk(reader, bytes, Stream_GP::kBigEndian), 24);
    for (int i = 0; i < 3; ++i) {
        const float v = reader.getParameter(i);
        // Swapped, 0.75 becomes 0x0000403F, a tiny positive number that may stay. 0.3 becomes
        // 0x9A99993E, whose sign bit is set, so it is raised to 0.
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    EXPECT_EQ(reader.getParameter(1), 0.0f); // the NaN
    // The coefficient is computed from parameter 1. A NaN let through there would carry on into
    // the coefficient and from it into the envelope.
    EXPECT_TRUE(std::isfinite(reader.coefficient()));
}

TEST(EnvelopeFollowerChunk, OtherKindsReadAndWriteNothing)
{
    EnvelopeFollowerModule follower;
    const std::vector<std::uint8_t> good = chunkOf(follower);
    for (int kind : {0, 1, 3, 5, 9}) {
        EXPECT_EQ(follower.getChunkSize(kind), 0) << kind;
        // Each kind gets new streams, so a position of 0 afterwards speaks for that kind alone.
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, good.data(), static_cast<std::uint32_t>(good.size())));
        EXPECT_EQ(follower.setChunk(in, kind), 0) << kind;
        EXPECT_EQ(in.getStorage()->tell(), 0) << kind;
        MemoryStream_GP out;
        ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
        EXPECT_EQ(follower.getChunk(out, kind), 0) << kind;
        EXPECT_EQ(out.getStorage()->tell(), 0) << kind;
    }
}

} // namespace
