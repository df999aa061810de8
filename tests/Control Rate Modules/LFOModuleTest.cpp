/*
 * Drives LFOModule block by block and checks the values it yields, one for each 64 samples,
 * against shapes, rates and restart points worked out separately here. The helpers at the top form
 * a chain: prepare() gives an LFO its block size, sample rate and on switch, run() processes
 * blocks and collects values, and shapeAt(), increment() and sawAfterRestart() say what those
 * values should be. Restart tests advance two equal LFOs and let only one see a note or host beat,
 * so the other shows the undisturbed course. Chunk tests pass settings through a memory stream
 * with chunkOf() and readChunk(), and use altered bytes for the failure cases.
 */
#include "Control Rate Modules/LFOModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Common/Random_GP.h"
#include "Menus/PopupMenu_KGL.h"
#include "RecordingKolmProduct.h"
#include "Streams/MemoryStream_GP.h"
#include "System/Message_GP.h"

namespace {

using testsupport::RecordingKolmProduct;

constexpr int blockFrames = 512;
// One value per 64 samples, so 512 / 64 = 8 values in a full block.
constexpr int valuesPerBlock = blockFrames / 64;

// Captures every message box.
class MessageLog
{
public:
    // The handler captures this, so the log has to stay at one address while the handler is
    // installed.
    MessageLog()
        : handler_([this](const Message_GP::Box& box) {
              // The text is recorded first and the box then gets its default answer, so the code
              // under test carries on with no dialog to wait for.
              texts.push_back(box.text);
              return box.defaultAnswer();
          })
    {
    }
    // Declared before handler_, so the list exists before the handler can be called and is
    // destroyed after it.
    std::vector<std::string> texts;

private:
    Message_GP::ScopedHandler handler_;
};

// The waveforms as functions of the table entry 0..63.
double shapeAt(int waveform, int i)
{
    // The sine divides by 64 and so stops one step short of its starting point, while the saws
    // divide by 63 and reach their end value exactly at entry 63. The random waveform has no table
    // shape and takes the default branch.
    switch (waveform) {
    case LFOModule::sineWave:
        return std::sin(2.0 * std::numbers::pi * i / 64.0);
    case LFOModule::squareWave:
        return i < 32 ? 1.0 : -1.0;
    case LFOModule::sawUpWave:
        return -1.0 + 2.0 * i / 63.0;
    case LFOModule::sawDownWave:
        return 1.0 - 2.0 * i / 63.0;
    case LFOModule::triangleWave:
        // Three straight pieces: up to 1 at entry 16, down through 0 at entry 32 to -1 at entry
        // 48, then up again to -0.0625 at entry 63.
        if (i <= 16)
            return i / 16.0;
        if (i <= 48)
            return 2.0 - i / 16.0;
        return i / 16.0 - 4.0;
    default:
        return 0.0;
    }
}

// The parameter value that selects a waveform (trunc(v * 5)).
float waveformValue(int waveform)
{
    // The added 0.5 aims at the middle of each fifth, so float rounding cannot tip the truncation
    // into a neighbour: waveform 2 gives 0.5, and 0.5 * 5 = 2.5 truncates to 2. Only the full
    // value 1.0 reaches 5, the random waveform.
    return waveform == LFOModule::randomWave ? 1.0f : (static_cast<float>(waveform) + 0.5f) / 5.0f;
}

// Phase advance per value, as the math has it.
double increment(const LFOModule& lfo)
{
    // The phase runs from -1 to 1, so a full cycle is 2 and the cap of 1 is half a cycle. At 12
    // per second and 44100 Hz the result is 12 * 64 / 44100 = 0.0174.
    return std::min(1.0, std::fabs(static_cast<double>(lfo.getRate()) * 64.0 / lfo.getSampleRate()));
}

// The saw-up value j values after a restart (phase -1 + j * inc).
double sawAfterRestart(const LFOModule& lfo, int j)
{
    // Maps the distance from phase -1 onto entries 0..63 by truncation. At an increment of 0.0174
    // each value moves 0.549 entries, so j = 1 still reads entry 0 (-1.0) and j = 2 reads entry 1
    // (-0.968). The wrap is not modelled, so j has to stay within the first cycle.
    const int i = static_cast<int>(j * increment(lfo) * 0.5 * 63.0);
    return shapeAt(LFOModule::sawUpWave, std::min(i, 63));
}

// Runs blocks and collects every value in order.
std::vector<float> run(LFOModule& lfo, int blocks, int frames = blockFrames)
{
    // The count frames / 64 is right only when frames is a multiple of 64. With 100 frames the LFO
    // carries 36 samples over, and a later block can hold one value more than is collected here.
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
        lfo.process(nullptr, frames);
        for (int k = 0; k < frames / 64; ++k)
            out.push_back(lfo.valueAt(64 * k));
    }
    return out;
}

// Reads the values of the latest process() call without processing again, so a test can set up an
// event, process once and then look at the block.
std::vector<float> blockValues(LFOModule& lfo)
{
    std::vector<float> out;
    for (int k = 0; k < valuesPerBlock; ++k)
        out.push_back(lfo.valueAt(64 * k));
    return out;
}

// An LFO set up as the engine leaves it: block size and sample rate given.
void prepare(LFOModule& lfo, float sampleRate = 44100.0f)
{
    // A failed ASSERT leaves only this function, not the calling test. The block size is what
    // gives the LFO its value buffer; without it process() does nothing.
    ASSERT_TRUE(lfo.setBlockSize(blockFrames));
    lfo.setSampleRate(sampleRate);
    lfo.setParameter(LFOModule::onParameter, 1.0f);
}

// Lengths of the cycles between rising edges of a square wave (-1 -> 1).
std::vector<int> squareCycles(const std::vector<float>& v)
{
    // Only distances between two rising edges count, so the partial cycles at the start and the
    // end drop out: four edges give three cycles, and fewer than two edges give an empty list.
    std::vector<int> edges;
    for (std::size_t n = 1; n < v.size(); ++n)
        if (v[n - 1] < 0.0f && v[n] > 0.0f)
            edges.push_back(static_cast<int>(n));
    std::vector<int> cycles;
    for (std::size_t e = 1; e < edges.size(); ++e)
        cycles.push_back(edges[e] - edges[e - 1]);
    return cycles;
}

// Writes the settings into a fresh stream and returns a copy of the bytes, since the stream ends
// with this function. The length comes from the stream position, not from getChunk(), whose count
// is one byte lower.
std::vector<std::uint8_t> chunkOf(LFOModule& lfo, std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP out;
    EXPECT_TRUE(out.create(Storage_GP::kModeWrite, 64, 64));
    out.setByteOrder(order);
    EXPECT_EQ(lfo.getChunk(out, ControlRateModule::chunkKind), lfo.getChunkSize(ControlRateModule::chunkKind));
    const auto n = static_cast<std::size_t>(out.getStorage()->tell());
    const std::uint8_t* data = out.getMemoryStorage().getBuffer();
    return std::vector<std::uint8_t>(data, data + n);
}

// Returns what setChunk() returns: 27 for a chunk that was taken over, 0 for one that was refused.
// The byte order has to be set before the read and need not be the one the bytes were written in.
int readChunk(LFOModule& lfo, const std::vector<std::uint8_t>& bytes, int kind = ControlRateModule::chunkKind,
              std::uint32_t order = Stream_GP::kLittleEndian)
{
    MemoryStream_GP in;
    EXPECT_TRUE(in.open(Storage_GP::kModeRead, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    in.setByteOrder(order);
    return lfo.setChunk(in, kind);
}

// ---- construction ----

TEST(LFOModuleSetUp, StartsHalfWayOnEveryParameterWithASineTable)
{
    LFOModule lfo;
    for (int i = 0; i < LFOModule::parameterCount; ++i)
        EXPECT_EQ(lfo.getParameter(i), 0.5f) << i;
    // A switch is on only above 0.5, so the starting value of 0.5 leaves all three off.
    EXPECT_FALSE(lfo.isEnabled());
    EXPECT_FALSE(lfo.isTempoLocked());
    EXPECT_FALSE(lfo.isRetriggerOnNote());
    // The free rate is speed squared * 11.9 + 0.1, here 0.25 * 11.9 + 0.1 = 3.075.
    EXPECT_FLOAT_EQ(lfo.getRate(), 3.075f);
    // The index does not follow from the speed of 0.5 yet; it is worked out once the lock is on
    // and the speed is set.
    EXPECT_EQ(lfo.getSyncIndex(), 1);
    EXPECT_EQ(lfo.getPhase(), -1.0f);
    // 0.5 selects the rising saw, but the table holds a sine until the
    // waveform is set again.
    EXPECT_EQ(lfo.getWaveform(), LFOModule::sawUpWave);
    for (int i = 0; i < LFOModule::tableSize; ++i)
        EXPECT_NEAR(lfo.getTableValue(i), shapeAt(LFOModule::sineWave, i), 1e-6) << i;

    EXPECT_EQ(lfo.numParameters(), 5);
    EXPECT_EQ(lfo.getModuleType(), 1);
    EXPECT_TRUE(lfo.isBipolar());
}

// The LFO is switched on but setBlockSize() was not called, so there is nowhere to write: the
// phase stays put and valueAt() answers 0.
TEST(LFOModuleSetUp, ProcessingWithoutValueBufferDoesNothing)
{
    LFOModule lfo;
    lfo.setParameter(LFOModule::onParameter, 1.0f);
    lfo.process(nullptr, blockFrames);
    EXPECT_EQ(lfo.getPhase(), -1.0f);
    EXPECT_EQ(lfo.valueAt(0), 0.0f);
}

// ---- waveforms ----

// With an increment just above 2/63 the table is read entry by entry: value n
// (from 1) reads entry n mod 63, the wrap landing on entry 0.
TEST(LFOModuleWaveforms, OutputReadsEachShapeEntryByEntry)
{
    // The factor 1.003 keeps each step just past a whole entry, where an exact 2/63 could round
    // down and truncate to the entry before. The excess adds up to 184 * 0.003 = 0.55 entries over
    // the 184 values, still below the 1.0 at which an entry would be skipped.
    for (int w = LFOModule::sineWave; w <= LFOModule::triangleWave; ++w) {
        LFOModule lfo;
        lfo.setParameter(LFOModule::waveformParameter, waveformValue(w));
        lfo.setParameter(LFOModule::speedParameter, 1.0f);
        ASSERT_EQ(lfo.getWaveform(), w);
        const double wantedInc = 2.0 / 63.0 * 1.003;
        // The speed fixes the rate at 12, so the increment is tuned through the sample rate: 12 *
        // 64 / 0.03184 is about 24120 Hz.
        prepare(lfo, static_cast<float>(lfo.getRate() * 64.0 / wantedInc));
        ASSERT_NEAR(increment(lfo), wantedInc, 1e-6);

        const std::vector<float> v = run(lfo, 23);
        for (std::size_t n = 1; n <= v.size(); ++n)
            ASSERT_NEAR(v[n - 1], shapeAt(w, static_cast<int>(n % 63)), 1e-6) << "waveform " << w << " value " << n;
    }
}

TEST(LFOModuleWaveforms, IncrementAboveOneIsHalfACyclePerValue)
{
    LFOModule lfo;
    lfo.setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::squareWave));
    lfo.setParameter(LFOModule::speedParameter, 1.0f); // 12 per second
    prepare(lfo, 100.0f);                              // 7.68 per value unlimited
    // A phase of exactly 1 is not wrapped yet and reads entry 63. If it wrapped at 1 it would land
    // on entry 0, and the square would never show -1.
    const std::vector<float> v = run(lfo, 2);
    // Phase -1 -> 0 (entry 31) -> 1 (entry 63) -> 0 -> ...
    for (std::size_t n = 0; n < v.size(); ++n)
        EXPECT_EQ(v[n], n % 2 == 0 ? 1.0f : -1.0f) << n;
}

// Switching off silences the output but freezes the phase instead of resetting it. The square wave
// gives a last value of 1 beforehand, so the zeros are known to come from the switch.
TEST(LFOModuleWaveforms, OffWritesZeros)
{
    LFOModule lfo;
    prepare(lfo);
    lfo.setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::squareWave));
    run(lfo, 1);
    EXPECT_EQ(lfo.getLastValue(), 1.0f);

    lfo.setParameter(LFOModule::onParameter, 0.5f); // not above 0.5: off
    const float phase = lfo.getPhase();
    for (float v : run(lfo, 2))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(lfo.getLastValue(), 0.0f);
    EXPECT_EQ(lfo.getPhase(), phase);
}

// The random waveform: the noise table (the MSVC sequence from seed 1, read
// as unsigned 16-bit / 65535) times a value of the 32-bit shift register,
// drawn once per cycle and held in between.
std::vector<float> expectedRandomValues(int count, float rate, float invSampleRate)
{
    // Recomputes the sequence independently of the LFO, one entry per draw; the table index starts
    // again after noiseLength draws.
    Random_GP random;
    std::vector<float> noise;
    for (int i = 0; i < LFOModule::noiseLength; ++i)
        noise.push_back(static_cast<float>(static_cast<std::uint16_t>(random.next())) * (1.0f / 65535.0f));
    std::uint32_t s = 0xAFAA5505u;
    std::vector<float> out;
    for (int n = 0; n < count; ++n) {
        const float a = 2.0f * noise[static_cast<std::size_t>(n) % noise.size()] - 1.0f;
        // The low bit of t is bits 0, 6 and 13 of s combined, and it enters at the top after the
        // shift; the low 16 bits of t give the value. In the first draw t is 0xAD118103, its low
        // half 0x8103 = 33027 gives c = 0.0079, and s becomes 0xD7D52A82.
        const std::uint32_t t = (s >> 6) ^ (s >> 13) ^ s;
        s = (s >> 1) | ((t & 1u) << 31);
        // 1/32768 as the rounded constant the generator was tuned with.
        double c = static_cast<double>(t & 0xFFFFu) * 3.0518e-05 - 1.0;
        // With no rate there is no register value to scale the noise, so the result is 0 whatever
        // a is. The register has still moved on.
        if (rate * invSampleRate == 0.0f)
            c = 0.0;
        out.push_back(a * static_cast<float>(std::clamp(c, -1.0, 1.0)));
    }
    return out;
}

TEST(LFOModuleWaveforms, RandomDrawsOncePerCycleAndHolds)
{
    LFOModule lfo;
    prepare(lfo);
    // The falling saw is set first so that the table differs from the sine of a new LFO; otherwise
    // the check that the random waveform leaves the table alone would prove little.
    lfo.setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::sawDownWave));
    lfo.setParameter(LFOModule::speedParameter, 1.0f);
    lfo.setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::randomWave));
    EXPECT_EQ(lfo.getWaveform(), LFOModule::randomWave);
    for (int i = 0; i < LFOModule::tableSize; ++i) // the table is left as it was
        EXPECT_NEAR(lfo.getTableValue(i), shapeAt(LFOModule::sawDownWave, i), 1e-6);

    // The increment is 0.0174, so a cycle is 2 / 0.0174 = 114.8 values and 640 values cover about
    // 5.6 cycles.
    const std::vector<float> v = run(lfo, 80); // 640 values, about 5.5 cycles
    const double cycle = 2.0 / increment(lfo);

    // Runs of equal values; the first (before the first wrap) holds the
    // initial last value 0.
    std::vector<float> held{v[0]};
    std::vector<int> lengths{1};
    for (std::size_t n = 1; n < v.size(); ++n) {
        if (v[n] == held.back()) {
            ++lengths.back();
        } else {
            held.push_back(v[n]);
            lengths.push_back(1);
        }
    }
    // Five complete cycles and the beginning of a sixth give six runs; at least five are asked for
    // before they are compared.
    ASSERT_GE(held.size(), 5u);
    EXPECT_EQ(held[0], 0.0f);
    // One draw fewer than there are runs, because the first run is the initial 0 and was not
    // drawn. Run r therefore matches draw r - 1.
    const std::vector<float> expected =
        expectedRandomValues(static_cast<int>(held.size()) - 1, lfo.getRate(), 1.0f / lfo.getSampleRate());
    for (std::size_t r = 1; r < held.size(); ++r) {
        EXPECT_NEAR(held[r], expected[r - 1], 1e-6) << r;
        EXPECT_LE(std::fabs(held[r]), 1.0f);
    }
    // A cycle of 114.8 values can only show up as a whole number such as 114 or 115, hence the
    // tolerance of one value.
    for (std::size_t r = 0; r + 1 < lengths.size(); ++r) // the last run is cut by the end
        EXPECT_NEAR(lengths[r], cycle, 1.0) << r;
}

// ---- rate ----

TEST(LFOModuleRate, FreeRateAndItsText)
{
    struct Case
    {
        float speed;
        float rate;
        const char* text;
    };
    // Speeds outside 0..1 are clamped first, so -1 behaves as 0 and 3 as 1. The text is rounded to
    // one decimal: 0.84375 shows as 0.8 and 3.075 as 3.1.
    const Case cases[] = {
        {0.0f, 0.1f, "0.1 Hz"}, {0.25f, 0.84375f, "0.8 Hz"}, {0.5f, 3.075f, "3.1 Hz"}, {1.0f, 12.0f, "12.0 Hz"},
        {-1.0f, 0.1f, "0.1 Hz"}, {3.0f, 12.0f, "12.0 Hz"},
    };
    for (const Case& c : cases) {
        LFOModule lfo;
        lfo.setParameter(LFOModule::speedParameter, c.speed);
        EXPECT_NEAR(lfo.getRate(), c.rate, 1e-5) << c.speed;
        char text[LFOModule::textCapacity];
        lfo.getParameterText(LFOModule::speedParameter, text);
        EXPECT_STREQ(text, c.text) << c.speed;
    }

    LFOModule lfo; // 3.075 per second at 44100 Hz: 0.0044626 per value
    prepare(lfo);
    run(lfo, 1);
    EXPECT_NEAR(lfo.getPhase(), -1.0 + 8 * 0.0044626, 1e-5);
}

TEST(LFOModuleRate, TempoLockPicksTheNoteValue)
{
    struct Case
    {
        float speed;
        int syncIndex;
        const char* text;
        double cyclesPerBeat; // rate / beats per second
    };
    // A tenth of the speed range picks each note value, and 1.0 stays on the last one. The figures
    // are twice the note's own repeats because a cycle lasts 2 / rate seconds: 1/4 at 120 BPM has
    // rate 4, a cycle of 0.5 s, which is one beat.
    const Case cases[] = {
        {0.05f, 1, "4/4", 0.5},   {0.15f, 2, "2/4", 1.0},  {0.25f, 3, "2/4T", 1.5},  {0.35f, 4, "1/4", 2.0},
        {0.45f, 5, "1/4T", 3.0},  {0.55f, 6, "1/8", 4.0},  {0.65f, 7, "1/8T", 6.0},  {0.75f, 8, "1/16", 8.0},
        {0.85f, 9, "1/16T", 12.0}, {0.95f, 10, "1/32", 16.0}, {1.0f, 10, "1/32", 16.0}, {0.0f, 1, "4/4", 0.5},
    };
    for (const Case& c : cases) {
        LFOModule lfo;
        lfo.setParameter(LFOModule::tempoLockParameter, 1.0f);
        EXPECT_FLOAT_EQ(lfo.getRate(), 3.075f) << "the lock waits for the speed";
        lfo.setParameter(LFOModule::speedParameter, c.speed);
        EXPECT_EQ(lfo.getSyncIndex(), c.syncIndex) << c.speed;
        EXPECT_NEAR(lfo.getRate(), 2.0 * c.cyclesPerBeat, 1e-5) << c.speed; // 120 BPM
        char text[LFOModule::textCapacity];
        lfo.getParameterText(LFOModule::speedParameter, text);
        EXPECT_STREQ(text, c.text) << c.speed;
        lfo.getParameterText(LFOModule::tempoLockParameter, text);
        EXPECT_STREQ(text, "on");

        // 90 BPM is 1.5 beats per second, so 1/4 drops from rate 4 to 3 while the chosen note
        // value stays the same.
        lfo.setTempo(90.0); // a tempo change re-applies the speed
        EXPECT_NEAR(lfo.getRate(), 1.5 * c.cyclesPerBeat, 1e-5) << c.speed;
        EXPECT_EQ(lfo.getSyncIndex(), c.syncIndex);
    }

    // Unlocking shows the free text at once; the rate follows when the speed
    // is set again.
    LFOModule lfo;
    // The text is made from the current lock and speed (0.35 * 0.35 * 11.9 + 0.1 = 1.56), while
    // the rate is stored when the speed is set. After unlocking the two disagree until the next
    // speed change.
    lfo.setParameter(LFOModule::tempoLockParameter, 1.0f);
    lfo.setParameter(LFOModule::speedParameter, 0.35f);
    lfo.setParameter(LFOModule::tempoLockParameter, 0.0f);
    EXPECT_NEAR(lfo.getRate(), 4.0, 1e-5);
    char text[LFOModule::textCapacity];
    lfo.getParameterText(LFOModule::speedParameter, text);
    EXPECT_STREQ(text, "1.6 Hz");
    lfo.setParameter(LFOModule::speedParameter, 0.35f);
    EXPECT_NEAR(lfo.getRate(), 0.35 * 0.35 * 11.9 + 0.1, 1e-5);
}

// A cycle lasts 2 / rate seconds: measured on the square wave.
TEST(LFOModuleRate, CycleLastsTwoOverRate)
{
    struct Case
    {
        const char* name;
        bool locked;
        float speed;
        double cycleSamples;
    };
    const Case cases[] = {
        {"free 3.075 Hz", false, 0.5f, 2.0 / 3.075 * 44100.0},
        {"1/4 at 120", true, 0.35f, 22050.0},
        {"4/4 at 120", true, 0.05f, 4 * 22050.0},
        {"1/16T at 120", true, 0.85f, 22050.0 / 6.0},
    };
    for (const Case& c : cases) {
        LFOModule lfo;
        prepare(lfo);
        lfo.setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::squareWave));
        // The lock has to come before the speed, since setting the lock alone leaves the rate as
        // it was.
        lfo.setParameter(LFOModule::tempoLockParameter, c.locked ? 1.0f : 0.0f);
        lfo.setParameter(LFOModule::speedParameter, c.speed);
        const double cycleValues = c.cycleSamples / 64.0;
        // The square starts high, so its rising edges come at the end of cycles 1 to 4. Running
        // 4.5 cycles catches all four edges and so the three cycles asked for below.
        const int blocks = static_cast<int>(cycleValues * 4.5 / valuesPerBlock) + 1;
        const std::vector<int> cycles = squareCycles(run(lfo, blocks));
        ASSERT_GE(cycles.size(), 3u) << c.name;
        double sum = 0.0;
        for (int n : cycles) {
            // Single cycles are whole numbers of values and may be off by one, as with 344.5
            // values for 1/4 at 120. The average has to come closer, which shows that the phase
            // keeps its remainder at the wrap.
            EXPECT_NEAR(n, cycleValues, 1.0) << c.name;
            sum += n;
        }
        EXPECT_NEAR(sum / cycles.size(), cycleValues, 0.5) << c.name;
    }
}

// ---- restarts ----

// Two identical saw-up LFOs, advanced the same way; only `lfo` sees the event
// under test, `twin` shows what happens without a restart.
struct RestartBench
{
    RestartBench()
    {
        for (LFOModule* l : {&lfo, &twin}) {
            prepare(*l);
            l->setParameter(LFOModule::waveformParameter, waveformValue(LFOModule::sawUpWave));
            l->setParameter(LFOModule::speedParameter, 1.0f);
        }
        lfo.container = &container;
        twin.container = &quiet;
    }

    // Locks both LFOs alike, as a different rate in the twin would spoil the comparison. The lock
    // is set before the speed so that the speed picks a note value.
    void lock(float speed)
    {
        for (LFOModule* l : {&lfo, &twin}) {
            l->setParameter(LFOModule::tempoLockParameter, 1.0f);
            l->setParameter(LFOModule::speedParameter, speed);
        }
    }

    void advance(int blocks)
    {
        // Puts the next beat far beyond the blocks run here, so no beat restarts either LFO during
        // the warm-up. A test has to set its own beat distance after this call, or it is
        // overwritten.
        container.toNextBeat = quiet.toNextBeat = 1 << 30;
        run(lfo, blocks);
        run(twin, blocks);
    }

    // The block under test: values from the first restarted one on must be
    // those of a fresh start, the earlier ones those of the twin.
    void expectBlock(bool restarted, int firstRestartedValue, const std::string& what)
    {
        lfo.process(nullptr, blockFrames);
        twin.process(nullptr, blockFrames);
        const std::vector<float> got = blockValues(lfo);
        const std::vector<float> without = blockValues(twin);
        for (int k = 0; k < valuesPerBlock; ++k) {
            if (restarted && k >= firstRestartedValue) {
                // The phase moves before the table is read, so the first restarted value is
                // already one step past the start, hence the + 1.
                const double fresh = sawAfterRestart(lfo, k - firstRestartedValue + 1);
                EXPECT_NEAR(got[k], fresh, 1e-6) << what << " value " << k;
                if (k == firstRestartedValue) {
                    // Guards the test itself: if the twin happened to be near the start of its
                    // cycle too, a missed restart would go unnoticed.
                    EXPECT_GT(std::fabs(without[k] - fresh), 1e-3) << what << ": the case cannot tell";
                }
            } else {
                // Exact equality is right here, since both LFOs have done the same arithmetic up
                // to this point.
                EXPECT_EQ(got[k], without[k]) << what << " value " << k;
            }
        }
    }

    // The containers are declared before the LFOs that point at them, so they are destroyed after
    // them.
    RecordingKolmProduct container;
    RecordingKolmProduct quiet;
    LFOModule lfo;
    LFOModule twin;
};

TEST(LFOModuleRestart, NoteRestartsThePhaseAtItsSample)
{
    struct Case
    {
        const char* name;
        bool retrigger;
        int channel; // the LFO's
        std::uint8_t status;
        std::uint8_t velocity;
        bool restarts;
    };
    // A status byte can carry channels 0..15 in its low half. An LFO set to 16 still answers 0x90,
    // while one set to 3 answers 0x93 and not 0x94.
    const Case cases[] = {
        {"note on", true, 16, 0x90, 100, true},
        {"restart off", false, 16, 0x90, 100, false},
        {"velocity 0 is a note off", true, 16, 0x90, 0, false},
        {"note off", true, 16, 0x80, 64, false},
        {"other channel", true, 3, 0x94, 100, false},
        {"own channel", true, 3, 0x93, 100, true},
    };
    for (const Case& c : cases) {
        RestartBench bench;
        bench.lfo.setParameter(LFOModule::restartOnNoteParameter, c.retrigger ? 1.0f : 0.0f);
        EXPECT_EQ(bench.lfo.isRetriggerOnNote(), c.retrigger);
        bench.lfo.setChannel(c.channel);
        bench.advance(3);
        // The note at sample 200 falls in value 200 / 64 = 3, so values 0 to 2 have to match the
        // twin and value 3 starts afresh.
        bench.container.addMidi(200, c.status, 60, c.velocity); // inside value 3 (samples 192..255)
        bench.expectBlock(c.restarts, 3, c.name);
    }
}

TEST(LFOModuleRestart, NoteInTheTailOfAShortBlockIsNotLost)
{
    RestartBench bench;
    LFOModule& lfo = bench.lfo;
    lfo.setParameter(LFOModule::restartOnNoteParameter, 1.0f);
    bench.container.addMidi(80, 0x90, 60, 100);
    // 100 samples yield one value and leave 36 pending. The note at sample 80 lies in that
    // remainder, yet it has to put the phase back at once.
    lfo.process(nullptr, 100); // one value (samples 0..63), the note after it
    EXPECT_EQ(lfo.getPhase(), -1.0f);
    bench.container.events.clear();
    // 36 + 100 = 136 samples make two values and leave 8 over. Both continue from the restart of
    // the previous call.
    lfo.process(nullptr, 100); // 136 pending: two values from the restart
    EXPECT_NEAR(lfo.valueAt(0), sawAfterRestart(lfo, 1), 1e-6);
    EXPECT_NEAR(lfo.valueAt(64), sawAfterRestart(lfo, 2), 1e-6);
}

TEST(LFOModuleRestart, HostBeatsRestartLockedPhase)
{
    struct Case
    {
        const char* name;
        bool locked;
        float speed; // note value
        int beat;    // getBeat: the beat the block starts in
        bool synced;
        bool restarts;
    };
    // The beat that restarts is the one after getBeat: starting in beat 3, 7 or 11 leads to beat
    // 4, 8 or 12, a bar line. The straight notes from 1/4 down listed here restart on every beat,
    // while 2/4, 4/4 and the two triplets wait for the bar.
    const Case cases[] = {
        {"1/4 every beat", true, 0.35f, 0, true, true},
        {"1/4 every beat", true, 0.35f, 2, true, true},
        {"1/8 every beat", true, 0.55f, 1, true, true},
        {"1/32 every beat", true, 0.95f, 5, true, true},
        {"2/4 on the bar", true, 0.15f, 3, true, true},
        {"2/4 off the bar", true, 0.15f, 4, true, false},
        {"2/4 off the bar", true, 0.15f, 6, true, false},
        {"4/4 on the bar", true, 0.05f, 7, true, true},
        {"4/4 off the bar", true, 0.05f, 0, true, false},
        {"2/4T on the bar", true, 0.25f, 11, true, true},
        {"2/4T off the bar", true, 0.25f, 1, true, false},
        {"1/4T on the bar", true, 0.45f, 3, true, true},
        {"1/4T off the bar", true, 0.45f, 2, true, false},
        {"not following the host", true, 0.35f, 0, false, false},
        {"free running", false, 1.0f, 3, true, false},
    };
    for (const Case& c : cases) {
        RestartBench bench;
        if (c.locked)
            bench.lock(c.speed);
        bench.container.hostSynced = c.synced;
        // Seven blocks are needed for the slowest case: 4/4 moves about 0.046 entries per value,
        // so value 1 of the next block, step 58, reaches entry 2 and can be told from a restart at
        // entry 0.
        bench.advance(7);
        bench.container.beat = c.beat;
        bench.container.toNextBeat = 100; // inside value 1 (samples 64..127)
        bench.expectBlock(c.restarts, 1, c.name);
    }
}

TEST(LFOModuleRestart, RestartAndResetPhaseGoBackToTheStart)
{
    for (const auto& reset : std::vector<std::function<void(LFOModule&)>>{
             [](LFOModule& l) { l.restart(); }, [](LFOModule& l) { l.resetPhase(); }}) {
        LFOModule lfo;
        prepare(lfo);
        run(lfo, 3);
        // Shows that the phase had really moved, so the return to -1 is the work of the reset.
        EXPECT_NE(lfo.getPhase(), -1.0f);
        reset(lfo);
        EXPECT_EQ(lfo.getPhase(), -1.0f);
    }
}

// ---- parameters ----

TEST(LFOModuleParameters, ValuesAreClampedAndOutOfRangeIndicesIgnored)
{
    struct Case
    {
        int index;
        float value;
        float stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN ends up as 0 and infinity as 1, so a stored parameter is a number within 0..1 even for
    // such input.
    const Case cases[] = {
        {LFOModule::speedParameter, -0.5f, 0.0f}, {LFOModule::speedParameter, 1.5f, 1.0f},
        {LFOModule::waveformParameter, nan, 0.0f}, {LFOModule::onParameter, inf, 1.0f},
        {LFOModule::restartOnNoteParameter, 0.75f, 0.75f},
    };
    for (const Case& c : cases) {
        LFOModule lfo;
        lfo.setParameter(c.index, c.value);
        EXPECT_EQ(lfo.getParameter(c.index), c.stored) << c.index;
    }

    LFOModule lfo;
    // Writing to an index outside 0..4 changes no parameter, and reading one gives 0.
    lfo.setParameter(5, 0.9f);
    lfo.setParameter(-1, 0.9f);
    for (int i = 0; i < LFOModule::parameterCount; ++i)
        EXPECT_EQ(lfo.getParameter(i), 0.5f);
    EXPECT_EQ(lfo.getParameter(5), 0.0f);
    EXPECT_EQ(lfo.getParameter(-1), 0.0f);
}

TEST(LFOModuleParameters, Texts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {LFOModule::onParameter, 1.0f, "on"},
        {LFOModule::onParameter, 0.5f, "off"},
        {LFOModule::tempoLockParameter, 0.51f, "on"},
        {LFOModule::tempoLockParameter, 0.0f, "off"},
        {LFOModule::waveformParameter, 0.0f, "wave"},
        {LFOModule::waveformParameter, 1.0f, "wave"},
        {LFOModule::restartOnNoteParameter, 1.0f, "uh?"},
        {LFOModule::restartOnNoteParameter, 0.0f, "uh?"},
        {5, 0.0f, ""},
        {-1, 0.0f, ""},
    };
    for (const Case& c : cases) {
        LFOModule lfo;
        lfo.setParameter(c.index, c.value);
        // Filled beforehand so that an unknown index has to write an empty string; leaving the
        // buffer untouched would fail the comparison.
        char text[LFOModule::textCapacity] = "stale";
        lfo.getParameterText(c.index, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(LFOModuleParameters, WaveformMenuItemIndexIsTheWaveform)
{
    PopupMenu_KGL menu;
    // The old entry and the selection are there to be removed: filling replaces the items and ends
    // with nothing selected (-1).
    menu.addItem("stale", nullptr, 3);
    menu.setSelectedIndex(0);
    LFOModule::fillWaveformMenu(&menu);
    const char* names[] = {"sin", "sqr", "sup", "sdn", "tri", "rnd"};
    ASSERT_EQ(menu.getItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(menu.getItem(i)->text, names[i]);
        EXPECT_EQ(menu.getItem(i)->id, 0);
    }
    EXPECT_EQ(menu.getSelectedIndex(), -1);
    // A null menu has to be accepted without any effect.
    LFOModule::fillWaveformMenu(nullptr);
}

// ---- settings chunk ----

TEST(LFOModuleChunk, RoundTripInBothByteOrders)
{
    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        LFOModule writer;
        const float written[] = {1.0f, 1.0f, 0.35f, 0.8f, 0.0f};
        for (int i = 0; i < LFOModule::parameterCount; ++i)
            writer.setParameter(i, written[i]);
        const std::vector<std::uint8_t> bytes = chunkOf(writer, order);
        // 7 header characters and 5 floats of 4 bytes make 27; the length byte in front brings the
        // stream to 28.
        EXPECT_EQ(writer.getChunkSize(ControlRateModule::chunkKind), 27);
        ASSERT_EQ(bytes.size(), 28u); // the header's length byte is not counted
        EXPECT_EQ(bytes[0], 7);
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 8), "LFO v03");

        LFOModule reader;
        EXPECT_EQ(readChunk(reader, bytes, ControlRateModule::chunkKind, order), 27);
        for (int i = 0; i < LFOModule::parameterCount; ++i)
            EXPECT_EQ(reader.getParameter(i), written[i]) << i;
        // Set in index order: the lock is on before the speed is applied.
        EXPECT_TRUE(reader.isEnabled());
        EXPECT_EQ(reader.getSyncIndex(), 4);
        EXPECT_NEAR(reader.getRate(), 4.0, 1e-5);
        EXPECT_EQ(reader.getWaveform(), LFOModule::triangleWave);
        EXPECT_FLOAT_EQ(reader.getTableValue(16), 1.0f);
        EXPECT_FALSE(reader.isRetriggerOnNote());
    }
}

TEST(LFOModuleChunk, BadInputKeepsTheSettings)
{
    LFOModule writer;
    // Switched on in the writer, so a reader that took over even the first parameter of a bad
    // chunk would show as enabled.
    writer.setParameter(LFOModule::onParameter, 1.0f);
    const std::vector<std::uint8_t> good = chunkOf(writer);
    std::vector<std::uint8_t> wrongHeader = good;
    // Byte 0 is the length, so the seven characters sit at 1 to 7 and this changes the last one.
    wrongHeader[7] = '2'; // "LFO v02"

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int kind;
        const char* message; // null: none
    };
    // A wrong or short header reports what was read of it; missing parameter data or another kind
    // returns 0 silently. With only the last byte gone the first four floats are complete, yet
    // none may be applied.
    const Case cases[] = {
        {"wrong header", wrongHeader, 4, "Failure: LFOModule::setChunk()\nHeader = LFO v02"},
        {"empty", {}, 4, "Failure: LFOModule::setChunk()\nHeader = "},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 4), 4,
         "Failure: LFOModule::setChunk()\nHeader = LFO"},
        {"parameters cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1), 4, nullptr},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), 4, nullptr},
        {"other kind", good, 3, nullptr},
    };
    for (const Case& c : cases) {
        // A new log for each case, in place before the chunk is read, so the message count belongs
        // to that case alone.
        MessageLog log;
        LFOModule reader;
        EXPECT_EQ(readChunk(reader, c.bytes, c.kind), 0) << c.name;
        for (int i = 0; i < LFOModule::parameterCount; ++i)
            EXPECT_EQ(reader.getParameter(i), 0.5f) << c.name << " " << i;
        EXPECT_FALSE(reader.isEnabled()) << c.name;
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u) << c.name;
            EXPECT_EQ(log.texts[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(log.texts.empty()) << c.name;
        }
    }
}

// A chunk whose floats come in the other byte order, or that holds values no
// writer produces, is read without a way to tell; the values still end up
// within 0..1 and the LFO runs on them.
TEST(LFOModuleChunk, ForeignValuesAreClampedIntoRange)
{
    LFOModule writer;
    const float written[] = {1.0f, 0.3f, 0.77f, 0.6f, 1.0f};
    for (int i = 0; i < LFOModule::parameterCount; ++i)
        writer.setParameter(i, written[i]);
    // Written big-endian and read back with readChunk()'s little-endian default, so each float
    // arrives with its bytes reversed while the header, being plain bytes, still matches.
    const std::vector<std::uint8_t> bigEndian = chunkOf(writer, Stream_GP::kBigEndian);

    std::vector<std::uint8_t> odd(bigEndian.begin(), bigEndian.begin() + 8);
    // In index order the clamped results are 0, 1, 0, 0 and 1: NaN and the negative values go to
    // 0, infinity and the largest float to 1.
    const std::uint32_t words[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u, 0xC0A00000u, 0x7F7FFFFFu};
    for (std::uint32_t w : words) // NaN, +inf, -inf, -5, the largest float; little-endian
        for (int b = 0; b < 4; ++b)
            odd.push_back(static_cast<std::uint8_t>(w >> (8 * b)));

    for (const std::vector<std::uint8_t>* bytes : {&bigEndian, static_cast<const std::vector<std::uint8_t>*>(&odd)}) {
        LFOModule reader;
        EXPECT_EQ(readChunk(reader, *bytes), 27);
        for (int i = 0; i < LFOModule::parameterCount; ++i) {
            const float v = reader.getParameter(i);
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << " " << v;
        }
        // Called after the read because the chunk may have switched the LFO off, as the NaN does;
        // prepare() turns it on again so that real values are checked and not just zeros.
        prepare(reader);
        for (float v : run(reader, 4))
            EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << v;
    }
}

} // namespace
