#include "Control Rate Modules/VoxDetectorModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Common/Random_GP.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

namespace {

using testsupport::RecordingKolmProduct;

// The detector with its state in reach of the tests.
class Detector : public VoxDetectorModule
{
public:
    float* buffer() { return values.get(); }
    float coefficient() const { return coef; }
    float decayFactor() const { return decay; }
    float lowpassState() const { return lowpass; }
    float fullPeak() const { return peakFull; }
    float lowPeak() const { return peakLow; }
};

double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double cutoffNoteOf(float parameter)
{
    return parameter * 119.9 + 0.1;
}

// The low-pass coefficient: 2 pi fc / rate, limited to 1.
double expectedCoefficient(float cutoffParameter, double sampleRate)
{
    return std::min(2.0 * std::numbers::pi * noteHz(cutoffNoteOf(cutoffParameter)) / sampleRate, 1.0);
}

// Magnitude of the one-pole y += c (x - y) at a frequency.
double onePoleGain(double c, double hz, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    return c / std::abs(1.0 - (1.0 - c) * std::polar(1.0, -w));
}

using Signal = std::function<float(long)>;

// Runs the detector for `total` samples in 512-frame blocks on input 0;
// answers every value written in order (entry m belongs to global sample 64m).
std::vector<float> run(Detector& detector, const Signal& signal, long total)
{
    std::vector<float> block(512);
    float* signals[2] = {block.data(), nullptr};
    std::vector<float> written;
    for (long start = 0; start < total; start += 512) {
        for (int i = 0; i < 512; ++i)
            block[static_cast<std::size_t>(i)] = signal(start + i);
        detector.process(signals, 512);
        for (int k = 0; k < 8; ++k)
            written.push_back(detector.buffer()[k]);
    }
    return written;
}

void prepare(Detector& detector, float sampleRate, float cutoff, float decay)
{
    detector.setSampleRate(sampleRate);
    ASSERT_TRUE(detector.setBlockSize(512));
    detector.setParameter(0, 1.0f);
    detector.setParameter(1, cutoff);
    detector.setParameter(2, decay);
}

float median(std::vector<float> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// White noise in -1..1.
Signal noise(Random_GP& random)
{
    return [&random](long) { return static_cast<float>(random.next()) / 16383.5f - 1.0f; };
}

Signal sine(double amplitude, double hz, double sampleRate)
{
    return [=](long n) {
        return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz / sampleRate * static_cast<double>(n)));
    };
}

class MessageLog
{
public:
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

std::vector<std::uint8_t> chunkOf(VoxDetectorModule& detector, std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP out;
    EXPECT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    out.setByteOrder(order);
    EXPECT_EQ(detector.getChunk(out, 4), detector.getChunkSize(4));
    const auto n = static_cast<std::size_t>(out.getStorage()->tell());
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    return std::vector<std::uint8_t>(data, data + n);
}

int readChunk(VoxDetectorModule& detector, const std::vector<std::uint8_t>& bytes,
              std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP in;
    EXPECT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    in.setByteOrder(order);
    return detector.setChunk(in, 4);
}

// ---- what it reads in signals ----

// A steady sine reads as 1 - |H(f)| of the one-pole at the cutoff: near 0
// well below the cutoff, rising above it.
TEST(VoxDetectorSignal, SineReadsAsOneMinusTheLowPassGain)
{
    struct Case
    {
        float sampleRate;
        float cutoff;     // parameter 1
        double ratio;     // sine frequency / cutoff frequency
        double amplitude;
    };
    const Case cases[] = {
        {44100.0f, 0.8f, 0.1, 0.8},  {44100.0f, 0.8f, 0.5, 0.5}, {44100.0f, 0.8f, 1.0, 0.9},
        {44100.0f, 0.8f, 2.0, 0.3},  {44100.0f, 0.6f, 4.0, 1.0}, {48000.0f, 0.7f, 1.0, 0.6},
        {22050.0f, 0.7f, 0.3, 0.7},
    };
    for (const Case& c : cases) {
        Detector detector;
        prepare(detector, c.sampleRate, c.cutoff, 1.0f);
        const double cutoffHz = noteHz(cutoffNoteOf(c.cutoff));
        const double hz = cutoffHz * c.ratio;
        const std::vector<float> written = run(detector, sine(c.amplitude, hz, c.sampleRate), 2 * 44100);
        // The second half, long after the start has decayed from the peaks.
        const std::vector<float> settled(written.begin() + static_cast<long>(written.size() / 2), written.end());
        const double expected = 1.0 - onePoleGain(expectedCoefficient(c.cutoff, c.sampleRate), hz, c.sampleRate);
        EXPECT_NEAR(median(settled), expected, 0.015) << c.sampleRate << " Hz rate, sine at " << hz << " Hz";
        for (float v : settled)
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        EXPECT_EQ(detector.getLastValue(), written.back()); // the block's last value
    }
}

// Noise reads as unvoiced (high), a sine under the cutoff as voiced (low),
// with the same settings.
TEST(VoxDetectorSignal, NoiseReadsUnvoicedAndALowSineVoiced)
{
    for (float cutoff : {0.3f, 0.4f}) {
        Random_GP random;
        Detector forNoise;
        prepare(forNoise, 44100.0f, cutoff, 1.0f);
        const std::vector<float> noisy = run(forNoise, noise(random), 44100);

        // Low-passed white noise has a deviation of sqrt(c / (2 - c)) times
        // the input's; its peaks stay within a few of those, while the
        // input's peaks reach 1.
        const double c = expectedCoefficient(cutoff, 44100.0);
        const double lowDeviation = std::sqrt(c / (2.0 - c)) / std::sqrt(3.0);
        const std::vector<float> settledNoise(noisy.begin() + 100, noisy.end());
        EXPECT_GT(*std::min_element(settledNoise.begin(), settledNoise.end()), 1.0 - 6.0 * lowDeviation) << cutoff;
        EXPECT_LT(*std::max_element(settledNoise.begin(), settledNoise.end()), 1.0f) << cutoff;

        Detector forSine;
        prepare(forSine, 44100.0f, cutoff, 1.0f);
        const double hz = noteHz(cutoffNoteOf(cutoff)) * 0.25;
        const std::vector<float> voiced = run(forSine, sine(0.7, hz, 44100.0), 44100);
        const std::vector<float> settledSine(voiced.begin() + 300, voiced.end());
        EXPECT_LT(median(settledSine), 0.05f) << cutoff;
    }
}

TEST(VoxDetectorSignal, SilenceReadsZero)
{
    Detector detector;
    prepare(detector, 44100.0f, 0.5f, 0.5f);
    const std::vector<float> written = run(detector, [](long) { return 0.0f; }, 4096);
    for (float v : written)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(detector.getLastValue(), 0.0f);
    EXPECT_GT(detector.lowpassState(), 0.0f); // the tiny constant, no denormal
}

// A click of 1.0 followed by a steady level a (voiced: all of it passes the
// low-pass): the full peak is the click decaying as decay^n until it falls
// under a, the low peak is the one-pole's rise a + (c - a)(1 - c)^n. So the
// output is 1 - low / max(decay^n, a), which settles to 0.
TEST(VoxDetectorSignal, PeaksDecayAtTheSetRate)
{
    struct Case
    {
        float sampleRate;
        float decay; // parameter 2
    };
    const Case cases[] = {{44100.0f, 1.0f}, {44100.0f, 0.5f}, {44100.0f, 0.0f}, {48000.0f, 1.0f}, {22050.0f, 0.3f}};
    const double level = 0.7;
    const float cutoff = 0.8f; // c 0.3 to 0.6: the low-pass settles within a block
    for (const Case& c : cases) {
        Detector detector;
        prepare(detector, c.sampleRate, cutoff, c.decay);
        const std::vector<float> written =
            run(detector, [&](long n) { return n == 0 ? 1.0f : static_cast<float>(level); }, 8192);

        const double factor = 1.0 - c.decay * 25.0 / c.sampleRate;
        const double coef = expectedCoefficient(cutoff, c.sampleRate);
        ASSERT_LT(coef, level);
        for (std::size_t m = 0; m < written.size(); ++m) {
            const double n = 64.0 * static_cast<double>(m);
            const double low = level + (coef - level) * std::pow(1.0 - coef, n);
            const double full = std::max(std::pow(factor, n), level);
            EXPECT_NEAR(written[m], 1.0 - low / full, 2e-3) << c.sampleRate << " / " << c.decay << " sample " << n;
        }
    }
}

// Above the Nyquist frequency a cutoff passes everything: at the low engine
// rates the top cutoffs read any signal as voiced instead of letting the
// filter run away.
TEST(VoxDetectorSignal, CutoffAboveTheBandPassesEverything)
{
    for (float rate : {11025.0f, 14700.0f, 22050.0f}) {
        Random_GP random;
        Detector detector;
        prepare(detector, rate, 1.0f, 1.0f);
        EXPECT_EQ(detector.coefficient(), 1.0f) << rate;
        const std::vector<float> written = run(detector, noise(random), 22050);
        for (float v : written)
            ASSERT_TRUE(v >= 0.0f && v < 1e-4f) << rate << " " << v;
        EXPECT_TRUE(std::isfinite(detector.lowpassState())) << rate;

        // Lower cutoffs work as before.
        detector.setParameter(1, 0.3f);
        const std::vector<float> after = run(detector, noise(random), 22050);
        EXPECT_GT(median(after), 0.6f) << rate;
    }
}

// ---- on/off, missing signal, restart ----

TEST(VoxDetectorState, OffLeavesTheValuesAsTheyWere)
{
    Detector detector;
    ASSERT_TRUE(detector.setBlockSize(512));
    for (int k = 0; k < detector.getValueCount(); ++k)
        detector.buffer()[k] = 0.125f * k;
    Random_GP random;
    const std::vector<float> written = run(detector, noise(random), 1024);
    for (std::size_t m = 0; m < written.size(); ++m)
        EXPECT_EQ(written[m], 0.125f * static_cast<float>(m % 8)) << m;
    EXPECT_EQ(detector.fullPeak(), 0.0f);
    EXPECT_EQ(detector.lowpassState(), 0.0f);
}

TEST(VoxDetectorState, MissingSignalDoesNothing)
{
    RecordingKolmProduct container;
    container.addMidi(0, 0xB0, 7, 100);
    std::vector<float> loud(512, 1.0f);
    float* onlyFirst[2] = {loud.data(), nullptr};

    struct Case
    {
        const char* name;
        float** signals;
        int inputIndex;
    };
    const Case cases[] = {{"no signal array", nullptr, 0}, {"input missing", onlyFirst, 1}, {"negative index", onlyFirst, -1}};
    for (const Case& c : cases) {
        Detector detector;
        detector.container = &container;
        container.rewinds = 0;
        ASSERT_TRUE(detector.setBlockSize(512));
        detector.buffer()[0] = 0.5f;
        detector.setParameter(0, 1.0f);
        detector.inputIndex = c.inputIndex;
        detector.process(c.signals, 512);
        EXPECT_EQ(container.rewinds, 0) << c.name;
        EXPECT_EQ(detector.buffer()[0], 0.5f) << c.name;
        EXPECT_EQ(detector.fullPeak(), 0.0f) << c.name;
    }

    Detector unprepared; // no value buffer yet
    unprepared.setParameter(0, 1.0f);
    unprepared.process(onlyFirst, 512);
    EXPECT_EQ(unprepared.fullPeak(), 0.0f);
    EXPECT_EQ(unprepared.valueAt(0), 0.0f);
}

// restart drops the held peaks: with no peak decay a click of 1.0 holds the
// full peak at 1 and the low peak at the click's low-passed height c, and
// the quiet sine that follows is measured against them; after a restart it
// reads as the sine alone.
TEST(VoxDetectorState, RestartForgetsTheHeldPeaks)
{
    const double hz = 200.0;
    const double amplitude = 0.3;
    const float cutoff = 0.8f;
    const double coef = expectedCoefficient(cutoff, 44100.0);
    const double gain = onePoleGain(coef, hz, 44100.0);
    for (bool restart : {false, true}) {
        Detector detector;
        prepare(detector, 44100.0f, cutoff, 0.0f); // peaks held for good
        run(detector, [](long n) { return n == 0 ? 1.0f : 0.0f; }, 4096);
        if (restart) {
            detector.restart();
            EXPECT_EQ(detector.fullPeak(), 0.0f);
            EXPECT_EQ(detector.lowPeak(), 0.0f);
            EXPECT_EQ(detector.lowpassState(), 0.0f);
        }
        const std::vector<float> written = run(detector, sine(amplitude, hz, 44100.0), 44100);
        const double expected = restart ? 1.0 - gain : 1.0 - std::max(coef, amplitude * gain);
        EXPECT_NEAR(written.back(), expected, 0.01) << restart;
    }
}

// A learnt controller moves the cutoff at its sample, and the values written
// after it show the new cutoff.
TEST(VoxDetectorState, LearntControllerSetsTheCutoff)
{
    RecordingKolmProduct container;
    Detector detector;
    detector.container = &container;
    prepare(detector, 44100.0f, 0.8f, 1.0f);
    detector.setLearn(1, true);
    container.addMidi(0, 0xB0, 21, 0);
    std::vector<float> block(512);
    float* signals[2] = {block.data(), nullptr};
    detector.process(signals, 512);
    EXPECT_EQ(detector.getControllerForParameter(1), 21);

    container.events.clear();
    container.addMidi(3, 0xB0, 21, 127);
    detector.process(signals, 512);
    EXPECT_EQ(detector.getParameter(1), 1.0f);
    EXPECT_NEAR(detector.coefficient(), expectedCoefficient(1.0f, 44100.0), 1e-4);
}

TEST(VoxDetectorState, CoefficientAndDecayFollowTheRate)
{
    struct Case
    {
        float sampleRate;
        float decayParameter;
        double decay;
    };
    const Case cases[] = {
        {44100.0f, 1.0f, 0.9994331}, {44100.0f, 0.0f, 1.0}, {48000.0f, 0.5f, 1.0 - 12.5 / 48000.0},
        {25.0f, 1.0f, 0.0}, // d = 1: still 1 - d
        {20.0f, 1.0f, 0.0}, // d above 1
    };
    for (const Case& c : cases) {
        Detector detector;
        detector.setSampleRate(c.sampleRate);
        detector.setParameter(2, c.decayParameter);
        EXPECT_NEAR(detector.decayFactor(), c.decay, 1e-7) << c.sampleRate << " " << c.decayParameter;
    }

    Detector detector;
    // The constructor's restart: cutoff note 0.1 at 44100 Hz.
    const double initial = 2.0 * std::numbers::pi * noteHz(0.1) / 44100.0;
    EXPECT_NEAR(detector.coefficient(), initial, 1e-4 * initial);
    detector.setParameter(1, 0.5f);
    const double at44 = expectedCoefficient(0.5f, 44100.0);
    EXPECT_NEAR(detector.coefficient(), at44, 1e-4 * at44);
    detector.setSampleRate(48000.0f);
    EXPECT_NEAR(detector.coefficient(), expectedCoefficient(0.5f, 48000.0), 1e-4 * at44);
}

// ---- parameters ----

TEST(VoxDetectorParameters, SetGetAndTexts)
{
    struct Case
    {
        int index;
        float value;
        float stored;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 1.0f, 1.0f, "on"},      {0, 0.5f, 0.5f, "off"},      {0, 2.0f, 1.0f, "on"},
        {0, nan, 0.0f, "off"},      {1, 0.0f, 0.0f, "0.1 Hz"},   {1, 1.0f, 1.0f, "120.0 Hz"},
        {1, 0.4f, 0.4f, "48.1 Hz"}, {1, -1.0f, 0.0f, "0.1 Hz"},  {2, 1.0f, 1.0f, "25.00"},
        {2, 0.0f, 0.0f, "5.00"},    {2, 0.5f, 0.5f, "15.00"},    {2, 9.0f, 1.0f, "25.00"},
    };
    for (const Case& c : cases) {
        VoxDetectorModule detector;
        detector.setParameter(c.index, c.value);
        EXPECT_EQ(detector.getParameter(c.index), c.stored) << c.index << " " << c.value;
        char text[VoxDetectorModule::textCapacity] = "junk";
        detector.getParameterText(c.index, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(VoxDetectorParameters, OutOfRangeIndicesAndDefaults)
{
    Detector detector;
    EXPECT_EQ(detector.numParameters(), 3);
    EXPECT_EQ(detector.getModuleType(), 5);
    EXPECT_FALSE(detector.isBipolar());
    EXPECT_FALSE(detector.isEnabled());
    EXPECT_EQ(detector.decayFactor(), 0.5f); // the stored 0.5 is not applied
    for (int index : {-1, 3, 100}) {
        detector.setParameter(index, 1.0f);
        EXPECT_EQ(detector.getParameter(index), 0.0f) << index;
        char text[VoxDetectorModule::textCapacity] = "junk";
        detector.getParameterText(index, text);
        EXPECT_STREQ(text, "") << index;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(detector.getParameter(i), 0.5f) << i;
}

// ---- settings chunk ----

TEST(VoxDetectorChunk, RoundTripInBothByteOrders)
{
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        VoxDetectorModule writer;
        writer.setParameter(0, 1.0f);
        writer.setParameter(1, 0.4f);
        writer.setParameter(2, 0.0f);
        const std::vector<std::uint8_t> bytes = chunkOf(writer, order);
        EXPECT_EQ(writer.getChunkSize(4), 26);
        ASSERT_EQ(bytes.size(), 27u);
        EXPECT_EQ(bytes[0], 14);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 15), "VoxDetectorV01");

        Detector reader;
        EXPECT_EQ(readChunk(reader, bytes, order), 26);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reader.getParameter(i), writer.getParameter(i)) << i;
        EXPECT_TRUE(reader.isEnabled());
        EXPECT_EQ(reader.decayFactor(), 1.0f);
        char text[VoxDetectorModule::textCapacity];
        reader.getParameterText(1, text);
        EXPECT_STREQ(text, "48.1 Hz");
    }
}

TEST(VoxDetectorChunk, BadInputKeepsTheParameters)
{
    VoxDetectorModule writer;
    writer.setParameter(0, 1.0f);
    writer.setParameter(1, 0.9f);
    writer.setParameter(2, 0.2f);
    const std::vector<std::uint8_t> good = chunkOf(writer);

    std::vector<std::uint8_t> wrongVersion = good;
    wrongVersion[14] = '0'; // "VoxDetectorV00"
    std::vector<std::uint8_t> follower = {12};
    for (char ch : std::string("EnvFollowV01"))
        follower.push_back(static_cast<std::uint8_t>(ch));
    follower.insert(follower.end(), 12, 0);
    std::vector<std::uint8_t> lengthPastEnd = good;
    lengthPastEnd[0] = 255;
    std::vector<std::uint8_t> lowerCase = good;
    lowerCase[1] = 'v';

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message; // null: refused without a message
    };
    const Case cases[] = {
        {"wrong version", wrongVersion, "Failure: VoxDetectorModule::setChunk()\nHeader = VoxDetectorV00"},
        {"case differs", lowerCase, "Failure: VoxDetectorModule::setChunk()\nHeader = voxDetectorV01"},
        {"a follower's chunk", follower, "Failure: VoxDetectorModule::setChunk()\nHeader = EnvFollowV01"},
        {"empty", {}, "Failure: VoxDetectorModule::setChunk()\nHeader = "},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 4),
         "Failure: VoxDetectorModule::setChunk()\nHeader = Vox"},
        // The header read runs into the floats; the first one starts with a
        // zero byte, so the header matches and the data has ended.
        {"length past the end", lengthPastEnd, nullptr},
        {"parameters cut", std::vector<std::uint8_t>(good.begin(), good.end() - 3), nullptr},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 15), nullptr},
    };
    for (const Case& c : cases) {
        MessageLog log;
        Detector reader;
        EXPECT_EQ(readChunk(reader, c.bytes), 0) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reader.getParameter(i), 0.5f) << c.name << " " << i;
        EXPECT_FALSE(reader.isEnabled()) << c.name;
        EXPECT_EQ(reader.decayFactor(), 0.5f) << c.name;
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u) << c.name;
            EXPECT_EQ(log.texts[0], c.message) << c.name;
            EXPECT_EQ(log.buttons[0], Message_GP::buttonsOk) << c.name;
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.name;
        }
    }
}

// Read in the other byte order the floats come out as other numbers; they
// still land in 0..1 (a NaN as 0) and leave a working detector.
TEST(VoxDetectorChunk, SwappedByteOrderStillGivesValidParameters)
{
    VoxDetectorModule writer;
    float odd;
    const std::uint32_t bits = 0x3F00FF7Fu; // about 0.504; swapped, a NaN
    std::memcpy(&odd, &bits, sizeof odd);
    writer.setParameter(0, 1.0f);
    writer.setParameter(1, 0.3f);
    writer.setParameter(2, odd);
    const std::vector<std::uint8_t> bytes = chunkOf(writer, Stream_GP::kBigEndian);

    Detector reader;
    EXPECT_EQ(readChunk(reader, bytes, Stream_GP::kLittleEndian), 26);
    for (int i = 0; i < 3; ++i) {
        const float v = reader.getParameter(i);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
    }
    EXPECT_EQ(reader.getParameter(2), 0.0f); // the NaN
    EXPECT_EQ(reader.decayFactor(), 1.0f);
    EXPECT_TRUE(std::isfinite(reader.coefficient()));
}

TEST(VoxDetectorChunk, OtherKindsReadAndWriteNothing)
{
    VoxDetectorModule detector;
    const std::vector<std::uint8_t> good = chunkOf(detector);
    for (int kind : {0, 2, 3, 5, 8}) {
        EXPECT_EQ(detector.getChunkSize(kind), 0) << kind;
        MemoryStream_GP in;
        ASSERT_TRUE(in.open(Storage_GP::kModeRead, good.data(), static_cast<std::uint32_t>(good.size())));
        EXPECT_EQ(detector.setChunk(in, kind), 0) << kind;
        EXPECT_EQ(in.getStorage()->tell(), 0) << kind;
        MemoryStream_GP out;
        ASSERT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
        EXPECT_EQ(detector.getChunk(out, kind), 0) << kind;
        EXPECT_EQ(out.getStorage()->tell(), 0) << kind;
    }
}

} // namespace
