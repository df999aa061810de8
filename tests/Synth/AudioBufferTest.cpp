/*
 * Builds WAV and AIFF files byte by byte, loads them into an AudioBuffer and checks the decoded
 * samples, the result code and the state left behind. Small helpers nest from integers to chunks
 * to whole files, so a test can spoil a single size or field and leave the rest valid. The fixture
 * writes the bytes to a temporary directory and reuses one buffer, which means that a load must
 * also replace or clear what the load before it left. A fixed rate source stands in for the engine
 * where conversion is tested; without one the data keeps the file's rate. The closing tests cover
 * allocation without a file, progress and the analysis table.
 */
#include "Synth/AudioAnalysis.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SampleRateSource.h"

#include "Files/FileName_GP.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- byte-by-byte file building ----

void put16(Bytes& b, std::uint32_t v, bool bigEndian)
{
    // Just the low 16 bits are written, so a negative sample passed in as unsigned comes out in
    // two's complement: -2 becomes FE FF in little-endian order.
    if (bigEndian) {
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v));
    } else {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    }
}

void put32(Bytes& b, std::uint32_t v, bool bigEndian)
{
    // The halves swap places as well as the bytes inside them: 0x11223344 is 11 22 33 44
    // big-endian and 44 33 22 11 little-endian.
    if (bigEndian) {
        put16(b, v >> 16, true);
        put16(b, v & 0xFFFF, true);
    } else {
        put16(b, v & 0xFFFF, false);
        put16(b, v >> 16, false);
    }
}

void putId(Bytes& b, const char* id)
{
    // Reads exactly four characters with no check for the terminator, so shorter names need their
    // trailing space, as in "fmt ".
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(id[i]));
}

void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// A chunk with its stored size (the body's length unless given) and the pad
// byte of an odd body.
Bytes chunk(const char* id, const Bytes& body, bool bigEndian, std::int64_t statedSize = -1)
{
    Bytes b;
    putId(b, id);
    // The 64-bit parameter lets 0x80000000 arrive as a positive number and be stored as it is; a
    // reader that takes the field as a signed 32-bit size sees a negative one. As a 32-bit int it
    // would be negative here and select the body's length instead.
    put32(b, std::uint32_t(statedSize >= 0 ? statedSize : std::int64_t(body.size())), bigEndian);
    append(b, body);
    // The pad byte follows the real body length and is not counted in the stored size. A 5-byte
    // body stores 5 and takes 6 bytes.
    if (body.size() % 2)
        b.push_back(0);
    return b;
}

Bytes form(const char* id, const char* type, const std::vector<Bytes>& chunks, bool bigEndian)
{
    Bytes content;
    putId(content, type);
    for (const Bytes& c : chunks)
        append(content, c);
    Bytes b;
    putId(b, id);
    // The outer size counts the type and the chunks but not the 8 bytes of id and size. A mono WAV
    // with two 16-bit frames stores 4 + 24 + 12 = 40 and is 48 bytes long.
    put32(b, std::uint32_t(content.size()), bigEndian);
    append(b, content);
    return b;
}

Bytes fmtBody(int tag, int channels, std::uint32_t rate, int bits)
{
    Bytes b;
    put16(b, tag, false);
    put16(b, channels, false);
    put32(b, rate, false);
    // The derived fields follow from the arguments even when those are nonsense: 12 bits count as
    // one byte, and a huge rate wraps in 32 bits. The bad-input cases depend on such values being
    // written without complaint.
    put32(b, rate * channels * (bits / 8), false);
    put16(b, channels * (bits / 8), false);
    put16(b, bits, false);
    return b;
}

Bytes wav(int tag, int channels, std::uint32_t rate, int bits, const Bytes& samples)
{
    return form("RIFF", "WAVE", {chunk("fmt ", fmtBody(tag, channels, rate, bits), false), chunk("data", samples, false)},
                false);
}

// The 80-bit extended float of an AIFF rate, from its fields.
Bytes extended(int signExponent, std::uint32_t high, std::uint32_t low)
{
    // The first 16 bits hold the sign and an exponent biased by 16383. The 64-bit mantissa has its
    // whole-number bit stored, so the value is mantissa * 2^(exponent - 16383 - 63).
    Bytes b;
    put16(b, signExponent, true);
    put32(b, high, true);
    put32(b, low, true);
    return b;
}

// A whole positive rate as an extended float: the mantissa's top bit set.
Bytes extendedRate(std::uint32_t rate)
{
    int e = 31;
    // Each shift left is paid for by one step of the exponent. 44100 is 0xAC44 and needs 16
    // shifts, giving mantissa 0xAC440000 and exponent 16383 + 15 = 16398. A rate of 0 would never
    // get its top bit set and the loop would not end, so the 0 Hz case is built with extended()
    // instead.
    while (!(rate & 0x80000000u)) {
        rate <<= 1;
        --e;
    }
    return extended(16383 + e, rate, 0);
}

Bytes commBody(int channels, std::uint32_t frames, int bits, const Bytes& rate)
{
    // With the 10-byte rate the body comes to 18 bytes. The frame count is per channel: four
    // 16-bit values in stereo are 2 frames.
    Bytes b;
    put16(b, channels, true);
    put32(b, frames, true);
    put16(b, bits, true);
    append(b, rate);
    return b;
}

Bytes ssndBody(const Bytes& samples, std::uint32_t offset = 0)
{
    Bytes b;
    put32(b, offset, true);
    put32(b, 0, true);
    // The bytes skipped by the offset are filled with 0xEE rather than 0, so a reader that ignored
    // the offset would deliver loud wrong samples instead of silence.
    b.insert(b.end(), offset, 0xEE);
    append(b, samples);
    return b;
}

Bytes instBody(int baseNote)
{
    // The chunk has a fixed length of 20 bytes with the base note first; the remaining fields stay
    // 0.
    Bytes b(20, 0);
    b[0] = std::uint8_t(baseNote);
    return b;
}

Bytes aiff(int channels, std::uint32_t frames, int bits, std::uint32_t rate, const Bytes& samples)
{
    return form("FORM", "AIFF",
                {chunk("COMM", commBody(channels, frames, bits, extendedRate(rate)), true),
                 chunk("SSND", ssndBody(samples), true)},
                true);
}

// A mono 16-bit AIFF of two frames whose rate is the extended float given.
Bytes aiffAtRate(const Bytes& rate)
{
    Bytes samples;
    put16(samples, 1, true);
    put16(samples, 2, true);
    return form("FORM", "AIFF", {chunk("COMM", commBody(1, 2, 16, rate), true), chunk("SSND", ssndBody(samples), true)},
                true);
}

Bytes pcm16(const std::vector<int>& values, bool bigEndian)
{
    Bytes b;
    // The mask cuts the sign extension off, so -32768 is stored as 0x8000.
    for (int v : values)
        put16(b, std::uint32_t(v) & 0xFFFF, bigEndian);
    return b;
}

Bytes pcm24(const std::vector<int>& values, bool bigEndian)
{
    Bytes b;
    for (int v : values) {
        // Keeps the low 24 bits of the two's complement: -3 becomes 0xFFFFFD.
        const auto u = std::uint32_t(v) & 0xFFFFFF;
        if (bigEndian) {
            b.push_back(std::uint8_t(u >> 16));
            b.push_back(std::uint8_t(u >> 8));
            b.push_back(std::uint8_t(u));
        } else {
            b.push_back(std::uint8_t(u));
            b.push_back(std::uint8_t(u >> 8));
            b.push_back(std::uint8_t(u >> 16));
        }
    }
    return b;
}

Bytes float32(const std::vector<float>& values)
{
    Bytes b;
    for (float v : values) {
        std::uint32_t u;
        // Copies the bit pattern instead of converting the value, so infinities and not-a-number
        // words reach the file as such. Writing the integer with put32 also makes the byte order
        // independent of the host.
        std::memcpy(&u, &v, 4);
        put32(b, u, false);
    }
    return b;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A fatal assertion leaves just this function, which is why it returns void; the caller still
    // goes on to its load. The stream closes on return, so the bytes are on their way out of its
    // buffer before the file is opened for reading.
    ASSERT_TRUE(out.good()) << path;
}

// An engine with a settable rate, which may be 0, fractional or not a number. The buffer is given
// a pointer to it, so it has to be alive during the load.
class FixedRate : public SampleRateSource
{
public:
    explicit FixedRate(float r) : rate(r) {}
    float currentSampleRate() const override { return rate; }
    float rate;
};

// One buffer serves a whole test. Loads follow each other on it, and any value that outlives its
// own file shows up in the next check.
class AudioBufferFiles : public ::testing::Test
{
protected:
    // Writes the bytes and loads them into `sample`.
    std::int32_t loadBytes(const Bytes& bytes, const std::string& leaf = "sample.bin")
    {
        // The default leaf name is reused, so a later call overwrites the file of an earlier one.
        const std::string path = dir.file(leaf);
        writeFile(path, bytes);
        return sample.load(FileName_GP(path));
    }

    void expectEmpty() const
    {
        // The state after a failed load: counts at zero, no sample pointer, no length and no
        // analysis table left from the previous sample.
        EXPECT_FALSE(sample.isLoaded());
        EXPECT_EQ(sample.getChannels(), 0);
        EXPECT_EQ(sample.getFrames(), 0);
        EXPECT_EQ(sample.getPaddedFrames(), 0);
        EXPECT_EQ(sample.getSamplePointer(0, 0), nullptr);
        EXPECT_EQ(sample.getLengthMs(), 0.0f);
        EXPECT_FALSE(sample.hasAnalysis());
    }

    testsupport::TempDir dir;
    AudioBuffer sample;
};

// ---- decoding ----

struct DecodeCase
{
    const char* name;
    Bytes file;
    int channels;
    int bits;
    // 0 where the file carries no base note.
    int rootKey;
    std::vector<std::vector<float>> expected; // per channel
};

std::vector<DecodeCase> decodeCases()
{
    std::vector<DecodeCase> cases;
    // Unsigned bytes decode as (value - 128) / 128, so 0x40 gives -0.5 and 0xFF gives 127 / 128.
    // The five data bytes are an odd count: the pad byte after them must not become a sixth frame,
    // which would read as -1.
    cases.push_back({"wav 8-bit unsigned",
                     wav(1, 1, 44100, 8, {0x00, 0x80, 0xFF, 0x40, 0xC0}),
                     1, 8, 0,
                     {{-1.0f, 0.0f, 127.0f / 128, -0.5f, 0.5f}}});
    // The input is interleaved, left then right, while the expected values are grouped by channel:
    // -32768, 0 and -1 belong to channel 0.
    cases.push_back({"wav 16-bit stereo",
                     wav(1, 2, 44100, 16, pcm16({-32768, 32767, 0, 16384, -1, 1}, false)),
                     2, 16, 0,
                     {{-1.0f, 0.0f, -1.0f / 32768}, {32767.0f / 32768, 0.5f, 1.0f / 32768}}});
    cases.push_back({"wav 24-bit mono",
                     wav(1, 1, 44100, 24, pcm24({-8388608, 8388607, 1, -1, 4194304}, false)),
                     1, 24, 0,
                     {{-1.0f, 8388607.0f / 8388608, 1.0f / 8388608, -1.0f / 8388608, 0.5f}}});
    // Float data is taken without clipping, so 1.5 and -2 come through unchanged.
    cases.push_back({"wav 32-bit float stereo",
                     wav(3, 2, 44100, 32, float32({0.25f, -0.75f, 1.5f, -2.0f})),
                     2, 32, 0,
                     {{0.25f, 1.5f}, {-0.75f, -2.0f}}});
    // AIFF bytes are signed, unlike those of a WAV: 0x80 is -1 here but 0 there, and 0xC0 is -64 /
    // 128 = -0.5.
    cases.push_back({"aiff 8-bit signed",
                     aiff(1, 4, 8, 44100, {0x80, 0x7F, 0x00, 0xC0}),
                     1, 8, 0,
                     {{-1.0f, 127.0f / 128, 0.0f, -0.5f}}});
    cases.push_back({"aiff 16-bit stereo",
                     aiff(2, 2, 16, 44100, pcm16({-32768, 16384, 32767, -2}, true)),
                     2, 16, 0,
                     {{-1.0f, 32767.0f / 32768}, {0.5f, -2.0f / 32768}}});
    cases.push_back({"aiff 24-bit mono",
                     aiff(1, 3, 24, 44100, pcm24({-8388608, 2097152, -3}, true)),
                     1, 24, 0,
                     {{-1.0f, 0.25f, -3.0f / 8388608}}});
    // Chunks in another order, an odd-sized chunk padded to even, a sound
    // data offset, and an instrument chunk with the base note.
    cases.push_back({"aiff chunks anywhere",
                     form("FORM", "AIFF",
                          {chunk("SSND", ssndBody(pcm16({1000, -1000, 8192}, true), 3), true),
                           chunk("ANNO", {'o', 'd', 'd'}, true),
                           chunk("INST", instBody(48), true),
                           chunk("COMM", commBody(1, 3, 16, extendedRate(44100)), true)},
                          true),
                     1, 16, 48,
                     {{1000.0f / 32768, -1000.0f / 32768, 0.25f}}});
    return cases;
}

TEST_F(AudioBufferFiles, DecodesEverySampleFormatAtTheFileRate)
{
    // The engine's rate equals the files' rate, so no interpolation takes place. The integer
    // formats are divided by powers of two, which a float represents exactly, and that permits
    // comparison without a tolerance.
    FixedRate engine(44100.0f);
    sample.setRateSource(&engine);
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(loadBytes(c.file), AudioBuffer::loadOk);
        const int frames = int(c.expected[0].size());
        EXPECT_TRUE(sample.isLoaded());
        EXPECT_EQ(sample.getChannels(), c.channels);
        EXPECT_EQ(sample.getBitsPerSample(), c.bits);
        EXPECT_EQ(sample.getSampleRate(), 44100);
        EXPECT_EQ(sample.getFrames(), frames);
        // Rounds up to a multiple of 4: 5 frames are held as 8, and 4 stay 4.
        EXPECT_EQ(sample.getPaddedFrames(), (frames + 3) / 4 * 4);
        EXPECT_EQ(sample.getStep(), 1.0);
        EXPECT_EQ(sample.getRootKey(), c.rootKey);
        EXPECT_FLOAT_EQ(sample.getLengthMs(), float(frames / 44.1));
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < frames; ++i)
                EXPECT_EQ(sample.getSample(i, ch), c.expected[ch][i]) << "channel " << ch << " frame " << i;
        // The padding up to a multiple of 4 is silent; nothing lies beyond.
        for (int i = frames; i < sample.getPaddedFrames(); ++i)
            EXPECT_EQ(sample.getSample(i, 0), 0.0f);
        // The limit for reading is the padded length, not the frame count. A frame or channel past
        // it gives a null pointer or 0 instead of a stray read.
        EXPECT_EQ(sample.getSamplePointer(sample.getPaddedFrames(), 0), nullptr);
        EXPECT_EQ(sample.getSample(0, c.channels), 0.0f);
    }
}

// Float words that are no numbers would stay in every filter and delay the
// sample passes through; they read as silence, and finite values (also
// beyond full scale) as they are.
TEST_F(AudioBufferFiles, FloatWordsThatAreNoNumbersReadAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The values lie between ordinary ones, so a replaced word that shifted or dropped its
    // neighbours would be noticed too.
    const std::vector<float> stored = {0.5f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, -3.0f,
                                       std::numeric_limits<float>::signaling_NaN(), 1e38f, -0.25f};
    const std::vector<float> expected = {0.5f, 0.0f, 0.0f, 0.0f, -3.0f, 0.0f, 1e38f, -0.25f};
    ASSERT_EQ(loadBytes(wav(3, 1, 44100, 32, float32(stored))), AudioBuffer::loadOk);
    ASSERT_EQ(sample.getFrames(), int(expected.size()));
    for (int i = 0; i < sample.getFrames(); ++i)
        EXPECT_EQ(sample.getSample(i, 0), expected[size_t(i)]) << i;
}

TEST_F(AudioBufferFiles, RootKeyComesOnlyFromAnAiffInstrumentChunk)
{
    const Bytes withInst = form("FORM", "AIFF",
                                {chunk("COMM", commBody(1, 2, 16, extendedRate(44100)), true),
                                 chunk("SSND", ssndBody(pcm16({1, 2}, true)), true),
                                 chunk("INST", instBody(48), true)},
                                true);
    // Files with and without a base note alternate on the same buffer. The 48 has to be gone after
    // the WAV and, once loaded again, after the AIFF that has no instrument chunk.
    ASSERT_EQ(loadBytes(withInst, "a.aif"), AudioBuffer::loadOk);
    EXPECT_EQ(sample.getRootKey(), 48);
    ASSERT_EQ(loadBytes(wav(1, 1, 44100, 16, pcm16({5, 6}, false)), "b.wav"), AudioBuffer::loadOk);
    EXPECT_EQ(sample.getRootKey(), 0);
    ASSERT_EQ(loadBytes(withInst, "a.aif"), AudioBuffer::loadOk);
    ASSERT_EQ(loadBytes(aiff(1, 2, 16, 44100, pcm16({1, 2}, true)), "c.aif"), AudioBuffer::loadOk);
    EXPECT_EQ(sample.getRootKey(), 0);
}

TEST_F(AudioBufferFiles, AiffRateIsTheTruncatedExtendedFloat)
{
    struct Case
    {
        Bytes rate;
        int expected;
    };
    // With exponent 16397 the top 16 mantissa bits are halved: 0xAC46 is 44102 and gives 22051.
    // The case with an empty high half has 0xAC440000 * 2^(46 - 63) = 22050, which a reader of the
    // high word alone would take for 0. The fraction is cut before the upper bound is applied,
    // otherwise 768000.5 would be refused.
    const Case cases[] = {
        {extended(16398, 0xAC440000, 0), 44100},
        {extended(16398, 0xBB800000, 0), 48000},
        {extended(16397, 0xAC440000, 0), 22050},
        {extended(16395, 0xFA000000, 0), 8000},
        {extended(16399, 0xBB800000, 0), 96000},
        {extended(16397, 0xAC460000, 0), 22051},
        {extended(16397, 0xAC458000, 0), 22050},     // 22050.75, cut toward zero
        {extended(16383 + 46, 0, 0xAC440000), 22050}, // the value in the low half only
        // The ends of the rates read.
        {extended(16392, 0xFA000000, 0), 1000},
        {extended(16402, 0xBB800800, 0), 768000}, // 768000.5, cut toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const Bytes file = form("FORM", "AIFF",
                                {chunk("COMM", commBody(1, 4, 16, c.rate), true),
                                 chunk("SSND", ssndBody(pcm16({1, 2, 3, 4}, true)), true)},
                                true);
        ASSERT_EQ(loadBytes(file), AudioBuffer::loadOk);
        EXPECT_EQ(sample.getSampleRate(), c.expected);
    }
}

// ---- bad input ----

struct BadCase
{
    const char* name;
    Bytes file;
    std::int32_t expected;
};

std::vector<BadCase> badCases()
{
    // Valid parts shared by the cases below, so that each case differs from a loadable file in
    // just the point its name gives.
    const Bytes fmt16 = chunk("fmt ", fmtBody(1, 1, 44100, 16), false);
    const Bytes data4 = chunk("data", pcm16({1, 2}, false), false);
    const Bytes comm = chunk("COMM", commBody(1, 2, 16, extendedRate(44100)), true);
    const Bytes ssnd = chunk("SSND", ssndBody(pcm16({1, 2}, true)), true);
    const Bytes good = wav(1, 1, 44100, 16, pcm16({1, 2}, false));
    Bytes truncatedFmt(good.begin(), good.begin() + 12 + 8 + 10); // the file ends inside "fmt "
    // Eight bytes hold the id and the size but no type, so the format cannot be told.
    Bytes headerOnly(good.begin(), good.begin() + 8);
    Bytes dataHeaderOnly(good.begin(), good.end() - 4); // "data" says 4 bytes, none follow

    // The same WAV with every size and field byte-swapped.
    Bytes swapped;
    putId(swapped, "RIFF");
    // The size is the type, the 24 bytes of the "fmt " chunk and the 12 of the data chunk. The
    // four-letter ids keep their order; only the numbers are swapped.
    put32(swapped, 4 + 24 + 12, true);
    putId(swapped, "WAVE");
    putId(swapped, "fmt ");
    // Read as little-endian this 16 becomes 0x10000000, far past the end of the file. The chunk
    // therefore counts as cut off and the answer is 3, not 2.
    put32(swapped, 16, true);
    put16(swapped, 1, true);
    put16(swapped, 1, true);
    put32(swapped, 44100, true);
    put32(swapped, 88200, true);
    put16(swapped, 2, true);
    put16(swapped, 16, true);
    append(swapped, chunk("data", pcm16({1, 2}, true), true));
    // Only the fields swapped, the sizes right: 256 channels.
    Bytes swappedFields = form("RIFF", "WAVE", {chunk("fmt ", fmtBody(1, 0x100, 44100, 16), false), data4}, false);

    // An AIFF with little-endian fields and sizes.
    Bytes littleAiff;
    putId(littleAiff, "FORM");
    // The type, a COMM chunk of 8 + 18 bytes and an SSND chunk of 8 + 8 + 4 bytes.
    put32(littleAiff, 4 + 26 + 20, false);
    putId(littleAiff, "AIFF");
    putId(littleAiff, "COMM");
    // A big-endian reader sees 0x12000000 here, so the chunk runs past the end before its fields
    // are looked at.
    put32(littleAiff, 18, false);
    put16(littleAiff, 1, false);
    put32(littleAiff, 2, false);
    put16(littleAiff, 16, false);
    append(littleAiff, extendedRate(44100));
    append(littleAiff, chunk("SSND", ssndBody(pcm16({1, 2}, false)), false));

    // The sound data claims to start 1000 bytes after the chunk's header.
    Bytes farOffset;
    put32(farOffset, 1000, true);
    put32(farOffset, 0, true);
    append(farOffset, pcm16({1, 2}, true));

    // Code 2 stands for a format that is not recognised or not accepted, code 3 for a WAVE whose
    // chunks are missing or cut off. "Shorter than a frame" has 3 bytes where a 16-bit stereo
    // frame takes 4. The rate is cut to whole hertz before the lower bound applies as well: 999.9
    // counts as 999 and is refused.
    return {
        {"empty file", {}, 2},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, 2},
        {"RIFF header only", headerOnly, 2},
        {"RIFF of another type", form("RIFF", "AVI ", {fmt16, data4}, false), 2},
        {"AIFF-C", form("FORM", "AIFC", {comm, ssnd}, true), 2},
        {"wav without fmt", form("RIFF", "WAVE", {data4}, false), 3},
        {"wav without data", form("RIFF", "WAVE", {fmt16}, false), 3},
        {"wav with empty data", form("RIFF", "WAVE", {fmt16, chunk("data", {}, false)}, false), 3},
        {"wav fmt shorter than its fields", form("RIFF", "WAVE", {chunk("fmt ", Bytes(14, 1), false), data4}, false), 3},
        {"wav fmt longer than the file", truncatedFmt, 3},
        {"wav fmt size past the end", form("RIFF", "WAVE", {chunk("fmt ", fmtBody(1, 1, 44100, 16), false, 2000)}, false), 3},
        {"wav chunk before fmt pointing past the end",
         form("RIFF", "WAVE", {chunk("LIST", {1, 2, 3, 4}, false, 0x7FFFFFF0), fmt16, data4}, false), 3},
        {"wav chunk of negative size", form("RIFF", "WAVE", {chunk("fmt ", fmtBody(1, 1, 44100, 16), false, 0x80000000)}, false), 3},
        {"wav data without any byte", dataHeaderOnly, 3},
        {"wav data shorter than a frame", wav(1, 2, 44100, 16, {1, 2, 3}), 3},
        {"wav 3 channels", wav(1, 3, 44100, 16, pcm16({1, 2, 3}, false)), 2},
        {"wav 0 channels", wav(1, 0, 44100, 16, pcm16({1, 2}, false)), 2},
        {"wav 32-bit PCM", wav(1, 1, 44100, 32, Bytes(8, 0)), 2},
        {"wav 16-bit float", wav(3, 1, 44100, 16, Bytes(4, 0)), 2},
        {"wav 12-bit", wav(1, 1, 44100, 12, Bytes(4, 0)), 2},
        {"wav extensible", wav(0xFFFE, 1, 44100, 16, Bytes(4, 0)), 2},
        {"wav rate beyond an int", wav(1, 1, 0x80000000u, 16, Bytes(4, 0)), 2},
        {"wav byte-swapped", swapped, 3},
        {"wav fields byte-swapped", swappedFields, 2},
        // A failed AIFF read that has read no audio hands over to the WAV
        // reader, whose answer for a non-RIFF file is 2.
        {"aiff byte-swapped", littleAiff, 2},
        {"aiff without COMM", form("FORM", "AIFF", {ssnd}, true), 2},
        {"aiff without SSND", form("FORM", "AIFF", {comm}, true), 2},
        {"aiff COMM shorter than its fields", form("FORM", "AIFF", {chunk("COMM", Bytes(16, 0), true), ssnd}, true), 2},
        {"aiff 32-bit", form("FORM", "AIFF", {chunk("COMM", commBody(1, 2, 32, extendedRate(44100)), true), ssnd}, true), 2},
        {"aiff 3 channels", form("FORM", "AIFF", {chunk("COMM", commBody(3, 2, 16, extendedRate(44100)), true), ssnd}, true), 2},
        {"aiff no frames", form("FORM", "AIFF", {chunk("COMM", commBody(1, 0, 16, extendedRate(44100)), true), ssnd}, true), 2},
        {"aiff negative rate",
         form("FORM", "AIFF", {chunk("COMM", commBody(1, 2, 16, extended(0x8000 | 16398, 0xAC440000, 0)), true), ssnd}, true), 2},
        {"aiff infinite rate",
         form("FORM", "AIFF", {chunk("COMM", commBody(1, 2, 16, extended(0x7FFF, 0x80000000, 0)), true), ssnd}, true), 2},
        {"aiff sound offset past the end", form("FORM", "AIFF", {comm, chunk("SSND", farOffset, true)}, true), 2},
        {"aiff SSND header cut", form("FORM", "AIFF", {comm, chunk("SSND", {0, 0, 0}, true)}, true), 2},
        // Declared rates outside 1000..768000 Hz: converted to the engine's
        // rate, 1 Hz would turn this file's 2000 frames into 96 million.
        {"aiff of 2054 bytes at 1 Hz", aiff(1, 2000, 8, 1, Bytes(2000, 1)), 2},
        {"aiff at 32 Hz", aiff(1, 300, 16, 32, pcm16(std::vector<int>(300, 7), true)), 2},
        {"aiff at 0 Hz", aiffAtRate(extended(0, 0, 0)), 2},
        {"aiff at 999.9 Hz", aiffAtRate(extended(16392, 0xF9F99999, 0x99999800)), 2},
        {"aiff at 768001 Hz", aiffAtRate(extended(16402, 0xBB801000, 0)), 2},
        {"aiff at 1e9 Hz", aiff(1, 2, 16, 1000000000, pcm16({1, 2}, true)), 2},
        {"aiff rate not a number", aiffAtRate(extended(0x7FFF, 0xC0000000, 1)), 2},
        {"aiff rate minus infinity", aiffAtRate(extended(0xFFFF, 0x80000000, 0)), 2},
        {"aiff rate minus zero", aiffAtRate(extended(0x8000, 0, 0)), 2},
        {"aiff rate below the smallest normal", aiffAtRate(extended(1, 0x80000000, 0)), 2},
        {"wav at 1 Hz", wav(1, 1, 1, 8, Bytes(2000, 0x81)), 2},
        {"wav at 0 Hz", wav(1, 1, 0, 16, pcm16({1, 2}, false)), 2},
        {"wav at 999 Hz", wav(1, 1, 999, 16, pcm16({1, 2}, false)), 2},
        {"wav at 768001 Hz", wav(1, 2, 768001, 16, pcm16({1, 2}, false)), 2},
        {"wav at 0xFFFFFFFF Hz", wav(3, 1, 0xFFFFFFFFu, 32, float32({0.5f})), 2},
    };
}

TEST_F(AudioBufferFiles, BadFilesGiveTheirCodeAndLeaveTheSampleEmpty)
{
    FixedRate engine(48000.0f);
    sample.setRateSource(&engine);
    sample.setAnalyseAfterLoad(true);
    const Bytes good = wav(1, 1, 8000, 16, pcm16(std::vector<int>(400, 1000), false));
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        // A good sample with an analysis table goes in before each bad file. Without it, an empty
        // buffer after the failure could simply mean that nothing had ever been loaded.
        ASSERT_EQ(loadBytes(good, "good.wav"), AudioBuffer::loadOk);
        ASSERT_TRUE(sample.hasAnalysis());
        EXPECT_EQ(loadBytes(c.file, "bad.bin"), c.expected);
        expectEmpty();
    }
    EXPECT_EQ(sample.load(FileName_GP(dir.file("missing.wav"))), AudioBuffer::loadCannotOpen);
    expectEmpty();
    // An empty file name gives the same code as a file that does not exist.
    EXPECT_EQ(sample.load(FileName_GP()), AudioBuffer::loadCannotOpen);
    expectEmpty();
}

TEST_F(AudioBufferFiles, AiffThatFailsAfterItsAudioStaysLoaded)
{
    const Bytes comm = chunk("COMM", commBody(1, 2, 16, extendedRate(44100)), true);
    const Bytes ssnd = chunk("SSND", ssndBody(pcm16({16384, -16384}, true)), true);
    // The instrument chunk claims 20 bytes; the file ends after 2.
    const Bytes cutInst = form("FORM", "AIFF", {comm, ssnd, chunk("INST", {60}, true, 20)}, true);
    // The marker chunk counts 5 markers, but the file ends inside the second.
    Bytes markers;
    put16(markers, 5, true);
    // A marker is a 2-byte id, a 4-byte position and a name led by its length byte. "abc" with
    // that byte takes 4 bytes, an even number, and needs no pad.
    markers.insert(markers.end(), {0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c'});
    // The id is complete but just one byte of the position follows.
    markers.insert(markers.end(), {0, 2, 0});
    const Bytes cutMark = form("FORM", "AIFF",
                               {comm, ssnd, chunk("INST", instBody(50), true), chunk("MARK", markers, true, 200)}, true);
    // Without an instrument chunk the markers are not read at all.
    const Bytes markWithoutInst = form("FORM", "AIFF", {comm, ssnd, chunk("MARK", markers, true, 200)}, true);
    // Complete markers with odd and even names load.
    Bytes goodMarkers;
    put16(goodMarkers, 2, true);
    goodMarkers.insert(goodMarkers.end(), {0, 1, 0, 0, 0, 1, 3, 'a', 'b', 'c'});
    // The name "de" with its length byte takes 3 bytes, so a pad byte makes it even. A reader that
    // skipped none would start a following marker one byte early.
    goodMarkers.insert(goodMarkers.end(), {0, 2, 0, 0, 0, 2, 2, 'd', 'e', 0});
    const Bytes fullMark = form("FORM", "AIFF",
                                {comm, ssnd, chunk("INST", instBody(50), true), chunk("MARK", goodMarkers, true)}, true);

    // The result and the state are independent here: code 3 comes with usable audio. The key is
    // taken only from a complete instrument chunk, so the cut one leaves 0, while the chunk read
    // before the cut markers keeps its 50.
    const struct
    {
        const char* name;
        const Bytes& file;
        std::int32_t expected;
        int rootKey;
    } cases[] = {
        {"instrument cut", cutInst, 3, 0},
        {"markers cut", cutMark, 3, 50},
        {"markers without instrument", markWithoutInst, 0, 0},
        {"markers complete", fullMark, 0, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sample.setAnalyseAfterLoad(true);
        EXPECT_EQ(loadBytes(c.file), c.expected);
        EXPECT_TRUE(sample.isLoaded());
        EXPECT_EQ(sample.getRootKey(), c.rootKey);
        EXPECT_EQ(sample.getFrames(), 2);
        EXPECT_EQ(sample.getSample(0, 0), 0.5f);
        EXPECT_EQ(sample.getSample(1, 0), -0.5f);
        EXPECT_FLOAT_EQ(sample.getLengthMs(), float(2 / 44.1));
        EXPECT_TRUE(sample.hasAnalysis()); // the analysis runs whatever the result
    }
}

TEST_F(AudioBufferFiles, DataLongerThanTheFileKeepsTheFramesThatAreThere)
{
    // 10 frames stated in COMM, 6 in the file.
    const Bytes aiffFile = form("FORM", "AIFF",
                                {chunk("COMM", commBody(1, 10, 16, extendedRate(44100)), true),
                                 chunk("SSND", ssndBody(pcm16({1, 2, 3, 4, 5, 6}, true)), true)},
                                true);
    // 10 frames stated in the data chunk's size, 6 in the file.
    const Bytes wavFile = form(
        "RIFF", "WAVE",
        {chunk("fmt ", fmtBody(1, 1, 44100, 16), false), chunk("data", pcm16({1, 2, 3, 4, 5, 6}, false), false, 20)},
        false);
    // Both sizes promise 20 bytes and 12 are there, so 6 frames remain. They are held as 8, which
    // makes frame 6 readable padding that has to be silent.
    for (const Bytes* file : {&aiffFile, &wavFile}) {
        ASSERT_EQ(loadBytes(*file), AudioBuffer::loadOk);
        EXPECT_EQ(sample.getFrames(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(sample.getSample(i, 0), float(i + 1) / 32768);
        EXPECT_EQ(sample.getSample(6, 0), 0.0f);
    }

    // Converting: the frames come only from the data present, and the last
    // frames interpolate toward silence rather than repeating earlier data.
    FixedRate engine(48000.0f);
    sample.setRateSource(&engine);
    const Bytes longFloat = form("RIFF", "WAVE",
                                 {chunk("fmt ", fmtBody(3, 1, 44100, 32), false),
                                  chunk("data", float32(std::vector<float>(3000, 0.5f)), false, 40000)},
                                 false);
    ASSERT_EQ(loadBytes(longFloat), AudioBuffer::loadOk);
    // Counted from the 3000 frames present: 3000 * 48000 / 44100 = 3265 after truncation. The
    // stated 40000 bytes would be 10000 frames and lead to 10884.
    ASSERT_EQ(sample.getFrames(), 3000 * 48000 / 44100);
    // (frame 1 still looks back at the silence before the data)
    EXPECT_EQ(sample.getSample(0, 0), 0.5f);
    // Frame 2 lies at file position 1.8375 and uses file frames 0 to 3, the first group without
    // silence in it. The last four frames are left out because they may reach past the end.
    for (int i = 2; i < sample.getFrames() - 4; ++i)
        ASSERT_NEAR(sample.getSample(i, 0), 0.5f, 1e-6f) << i;
    // The curve overshoots a little where the data drops to silence. Halfway between 0.5 and 0.5
    // with a 0 two frames on it gives (-0.5 + 4.5 + 4.5) / 16 = 0.53125, so the bound lies above
    // 0.5.
    for (int i = sample.getFrames() - 4; i < sample.getFrames(); ++i)
        EXPECT_LT(std::fabs(sample.getSample(i, 0)), 0.6f);
}

// ---- rate conversion ----

TEST_F(AudioBufferFiles, ConvertsToTheEngineRate)
{
    const Bytes file = wav(1, 2, 44100, 16, pcm16(std::vector<int>(2000, 100), false)); // 1000 frames
    struct Case
    {
        const char* name;
        float engineRate; // < 0: no rate source
        int rate;
        int frames;
        // File frames per output frame: 44100 / 48000 = 0.91875. The frame count is the reverse
        // ratio cut to a whole number, 1000 / 0.91875 = 1088.
        double step;
    } cases[] = {
        {"same rate", 44100.0f, 44100, 1000, 1.0},
        {"engine faster", 48000.0f, 48000, 1088, 0.91875},
        {"engine slower", 22050.0f, 22050, 500, 2.0},
        {"fractional engine rate truncated", 48000.9f, 48000, 1088, 0.91875},
        {"engine without a rate", 0.0f, 44100, 1000, 1.0},
        {"engine rate not a number", std::numeric_limits<float>::quiet_NaN(), 44100, 1000, 1.0},
        {"no rate source", -1.0f, 44100, 1000, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedRate engine(c.engineRate);
        // A rate that is not a number compares false with 0, so that case does pass its source in,
        // as intended.
        sample.setRateSource(c.engineRate < 0 ? nullptr : &engine);
        ASSERT_EQ(loadBytes(file), AudioBuffer::loadOk);
        EXPECT_EQ(sample.getSampleRate(), c.rate);
        EXPECT_EQ(sample.getFrames(), c.frames);
        EXPECT_DOUBLE_EQ(sample.getStep(), c.step);
        // The length follows from the frames and rate now held, not from the file's: 1088 frames
        // at 48000 Hz are 22.67 ms.
        EXPECT_FLOAT_EQ(sample.getLengthMs(), float(c.frames / (c.rate * 0.001)));
        EXPECT_EQ(sample.getBitsPerSample(), 16);
    }
}

// A sine read at the engine's rate must come out as the same sine sampled at
// that rate, across the boundaries of the pieces the data is read in.
TEST_F(AudioBufferFiles, ConvertedSineMatchesTheSineAtTheEngineRate)
{
    struct Case
    {
        int fileRate;
        int engineRate;
        double hz;
    } cases[] = {
        {44100, 48000, 441.0}, // up, step below 1
        {48000, 44100, 480.0}, // down, step just above 1
        {96000, 44100, 300.0}, // down, step above 2
    };
    // The boundaries fall at frames 24576, 49152, 73728 and 98304. An interpolation that lost its
    // neighbouring frames at one of them would show as a jump there.
    const int fileFrames = 100000; // four piece boundaries at 24576 float frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileRate);
        std::vector<float> values(fileFrames);
        const double w = 2.0 * std::numbers::pi * c.hz / c.fileRate;
        for (int i = 0; i < fileFrames; ++i)
            values[i] = float(0.8 * std::sin(w * i));
        FixedRate engine(float(c.engineRate));
        sample.setRateSource(&engine);
        ASSERT_EQ(loadBytes(wav(3, 1, c.fileRate, 32, float32(values))), AudioBuffer::loadOk);
        // The product is formed in 64 bits, since 100000 * 48000 does not fit a 32-bit int.
        const int frames = int(std::int64_t(fileFrames) * c.engineRate / c.fileRate);
        ASSERT_EQ(sample.getFrames(), frames);
        const double step = double(c.fileRate) / c.engineRate;
        // The frames next to either end interpolate toward the silence
        // outside the data; the first one is a file frame.
        EXPECT_EQ(sample.getSample(0, 0), 0.0f);
        double worst = 0.0;
        for (int k = 2; k < frames - 4; ++k)
            worst = std::max(worst, std::fabs(sample.getSample(k, 0) - 0.8 * std::sin(w * k * step)));
        // At a hundredth of the file rate, four-point interpolation of a sine of height 0.8 is off
        // by about 3e-7 at worst. The bound leaves room for float rounding but not for a misplaced
        // piece.
        EXPECT_LT(worst, 2e-6);
    }
}

// At half the engine's rate every even output frame is a file frame and
// every odd one the Lagrange midpoint (-y[n-1] + 9 y[n] + 9 y[n+1] - y[n+2]) / 16.
TEST_F(AudioBufferFiles, ConvertedAiffStereoFollowsTheLagrangeMidpoint)
{
    std::vector<int> values;
    for (int i = 0; i < 64; ++i) {
        // Different scrambled values per channel make a swapped channel or a shift by one frame
        // visible, which a smooth signal might hide. Both ranges fit 16 bits.
        values.push_back((i * 7919) % 20000 - 10000);
        values.push_back((i * 104729) % 30000 - 15000);
    }
    FixedRate engine(44100.0f);
    sample.setRateSource(&engine);
    ASSERT_EQ(loadBytes(aiff(2, 64, 16, 22050, pcm16(values, true))), AudioBuffer::loadOk);
    ASSERT_EQ(sample.getFrames(), 128);
    EXPECT_EQ(sample.getStep(), 0.5);
    // Frames outside the data count as 0, the same silence the conversion must assume. Output
    // frame 1 needs file frame -1, and frame 127 needs frames 64 and 65.
    auto y = [&](int n, int ch) { return (n < 0 || n >= 64) ? 0.0 : values[2 * n + ch] / 32768.0; };
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 128; ++k) {
            const int n = k / 2;
            const double expected =
                k % 2 == 0 ? y(n, ch) : (-y(n - 1, ch) + 9 * y(n, ch) + 9 * y(n + 1, ch) - y(n + 2, ch)) / 16;
            EXPECT_NEAR(sample.getSample(k, ch), expected, 1e-6) << "channel " << ch << " frame " << k;
        }
}

// The interpolation looks one frame before the data and two after it: those
// frames are silence, also for unsigned 8-bit data whose zero level is 0x80.
TEST_F(AudioBufferFiles, ConvertedSilenceStaysSilentAtBothEnds)
{
    FixedRate engine(48000.0f);
    sample.setRateSource(&engine);
    // Filling the frames outside the data with zero bytes would be wrong for this file: 0x00
    // decodes to -1 here and would put a click at either end. In the signed AIFF below 0x00 is the
    // silent value.
    const Bytes silent8 = wav(1, 2, 44100, 8, Bytes(2 * 1000, 0x80));
    const Bytes silentAiff8 = aiff(1, 1000, 8, 44100, Bytes(1000, 0x00));
    for (const Bytes* file : {&silent8, &silentAiff8}) {
        ASSERT_EQ(loadBytes(*file), AudioBuffer::loadOk);
        ASSERT_EQ(sample.getFrames(), 1088);
        for (int ch = 0; ch < sample.getChannels(); ++ch)
            for (int k = 0; k < sample.getFrames(); ++k)
                ASSERT_EQ(sample.getSample(k, ch), 0.0f) << "channel " << ch << " frame " << k;
    }
}

// ---- memory ----

TEST_F(AudioBufferFiles, ADeclaredRateOutOfRangeIsRefusedAsItStands)
{
    // The case the bound was made for: 2000 frames at 1 Hz in 2054 bytes.
    EXPECT_EQ(aiff(1, 2000, 8, 1, Bytes(2000, 1)).size(), 2054u);
    // With this engine the 2000 frames would grow to 88.2 million, a large allocation caused by a
    // tiny file. The refusal has to come from the declared rate before any data is read, hence the
    // check that progress is still 0.
    FixedRate engine(44100.0f);
    sample.setRateSource(&engine);
    ASSERT_EQ(loadBytes(aiff(1, 2000, 8, 1, Bytes(2000, 1))), AudioBuffer::loadBadFormat);
    EXPECT_EQ(sample.getProgress(), 0.0f) << "nothing was read";
    expectEmpty();
}

TEST_F(AudioBufferFiles, ASampleHeldLongerThanTenMinutesIsRefused)
{
    // The limit in frames at 1000 Hz, the lowest rate accepted, with one byte per frame; this
    // keeps the test files as small as the limit allows.
    const std::int64_t limit = std::int64_t(AudioBuffer::maxHeldSeconds) * 1000;
    const struct
    {
        const char* name;
        float engineRate; // < 0: no rate source
        std::int64_t fileFrames;
        std::int32_t expected;
        int heldFrames;
    } cases[] = {
        {"ten minutes at the file's rate", -1.0f, limit, AudioBuffer::loadOk, int(limit)},
        {"a frame more", -1.0f, limit + 1, AudioBuffer::loadBadFormat, 0},
        {"ten minutes at twice the file's rate", 2000.0f, limit, AudioBuffer::loadOk, int(2 * limit)},
        {"a frame more, converted", 2000.0f, limit + 1, AudioBuffer::loadBadFormat, 0},
        {"ten minutes at half the file's rate", 500.0f, limit, AudioBuffer::loadOk, int(limit / 2)},
        {"two frames more, converted down", 500.0f, limit + 2, AudioBuffer::loadBadFormat, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedRate engine(c.engineRate);
        sample.setRateSource(c.engineRate < 0 ? nullptr : &engine);
        ASSERT_EQ(loadBytes(wav(1, 1, 1000, 8, Bytes(std::size_t(c.fileFrames), 0x90))), c.expected);
        EXPECT_EQ(sample.getFrames(), c.heldFrames);
    }

    // A declared frame count far beyond the file is bounded by the file.
    sample.setRateSource(nullptr);
    // The 8 bytes present are 4 frames, and that number is what the length limit is applied to. A
    // check against the declared count would refuse the file.
    ASSERT_EQ(loadBytes(aiff(1, 0xFFFFFFFFu, 16, 44100, pcm16({1, 2, 3, 4}, true))), AudioBuffer::loadOk);
    EXPECT_EQ(sample.getFrames(), 4);
}

TEST_F(AudioBufferFiles, MoreFramesThanCanBeHeldGiveOutOfMemory)
{
    // An engine at 2 GHz would need two million frames per frame of a
    // 1000 Hz file: no array can index them, ten minutes or not.
    FixedRate engine(2.0e9f);
    sample.setRateSource(&engine);
    // 50000 frames at 1000 Hz last 50 seconds, so the length limit does not step in. At 2 GHz they
    // would be 10^11 frames, beyond what an int can count.
    const Bytes aiffFile = aiff(1, 50000, 8, 1000, Bytes(50000, 1));
    const Bytes wavFile = wav(1, 1, 1000, 8, Bytes(50000, 0x81));
    for (const Bytes* file : {&aiffFile, &wavFile}) {
        // This small file still loads with the same engine, since its 2 frames become about 83000.
        // It gives the failing load something to clear away.
        ASSERT_EQ(loadBytes(wav(1, 1, 48000, 16, pcm16({1, 2}, false)), "good.wav"), AudioBuffer::loadOk);
        EXPECT_EQ(loadBytes(*file), AudioBuffer::loadNoMemory);
        expectEmpty();
    }
}

// ---- the buffer itself ----

TEST(AudioBuffer, AllocateGivesZeroedPaddedChannels)
{
    AudioBuffer b;
    EXPECT_FALSE(b.isLoaded());
    EXPECT_EQ(b.getStep(), 1.0);
    ASSERT_EQ(b.allocate(2, 5, 44100, 16), 0);
    EXPECT_TRUE(b.isLoaded());
    EXPECT_EQ(b.getChannels(), 2);
    EXPECT_EQ(b.getFrames(), 5);
    EXPECT_EQ(b.getPaddedFrames(), 8);
    EXPECT_EQ(b.getSampleRate(), 44100);
    EXPECT_EQ(b.getBitsPerSample(), 16);
    EXPECT_FLOAT_EQ(b.getLengthMs(), float(5 / 44.1));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b.getSample(i, ch), 0.0f);

    // In range: stored and read back; out of range: ignored and 0.
    const struct
    {
        std::uint32_t frame;
        int channel;
        // Frame 7 is in range although 5 frames were asked for, because the padding up to 8 can be
        // written as well. 0xFFFFFFFF is what a frame of -1 turns into as an unsigned number.
        bool inRange;
    } cases[] = {{0, 0, true}, {7, 1, true}, {4, 1, true}, {8, 0, false}, {0, 2, false},
                 {0, -1, false}, {0xFFFFFFFF, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << "/" << c.channel);
        b.setSample(c.frame, 0.25f, c.channel);
        EXPECT_EQ(b.getSample(c.frame, c.channel), c.inRange ? 0.25f : 0.0f);
        EXPECT_EQ(b.getSamplePointer(c.frame, c.channel) != nullptr, c.inRange);
    }
    // The frames of a channel lie next to each other, so a caller can step through them from one
    // pointer.
    EXPECT_EQ(b.getSamplePointer(3, 1), b.getSamplePointer(0, 1) + 3);

    // Sets the stored 0.25 values back to 0 but keeps the arrays; release is what gives them up
    // and resets the format too.
    b.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b.getSample(i, ch), 0.0f);

    b.release();
    EXPECT_FALSE(b.isLoaded());
    EXPECT_EQ(b.getChannels(), 0);
    EXPECT_EQ(b.getSampleRate(), 0);
    EXPECT_EQ(b.getFrames(), 0);
    EXPECT_EQ(b.getPaddedFrames(), 0);
    EXPECT_EQ(b.getLengthMs(), 0.0f);
    EXPECT_EQ(b.getSamplePointer(0, 0), nullptr);
}

TEST(AudioBuffer, AllocateWithoutArraysStillSucceeds)
{
    const struct
    {
        // Neither three channels nor a length of zero or less gets an array, yet the call reports
        // success and the buffer counts as loaded. isLoaded therefore does not promise a pointer,
        // and callers have to test the pointer itself.
        int channels;
        int frames;
    } cases[] = {{3, 10}, {1, 0}, {0, 10}, {2, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "x" << c.frames);
        AudioBuffer b;
        ASSERT_EQ(b.allocate(c.channels, c.frames, 44100, 16), 0);
        EXPECT_TRUE(b.isLoaded());
        for (int ch = -1; ch < 4; ++ch) {
            EXPECT_EQ(b.getSamplePointer(0, ch), nullptr);
            EXPECT_EQ(b.getSample(0, ch), 0.0f);
            // With no array behind it the write has to be ignored, and the clear after the loop
            // must cope with missing arrays in the same way.
            b.setSample(0, 1.0f, ch);
        }
        b.clear();
    }
}

TEST(AudioBuffer, AllocationThatCannotBeMadeLeavesNoData)
{
    AudioBuffer b;
    ASSERT_EQ(b.allocate(1, 16, 44100, 16), 0);
    // Rounded up to a multiple of 4 this length no longer fits an int. The failure also drops the
    // 16 frames held before, so a caller cannot fall back on the old sample.
    EXPECT_EQ(b.allocate(1, std::numeric_limits<int>::max(), 44100, 16), -1);
    EXPECT_FALSE(b.isLoaded());
    EXPECT_EQ(b.getFrames(), 0);
    EXPECT_EQ(b.getSamplePointer(0, 0), nullptr);
}

// ---- progress and analysis ----

TEST_F(AudioBufferFiles, ProgressRunsFromNothingToComplete)
{
    EXPECT_EQ(sample.getProgress(), 0.0f);
    EXPECT_FALSE(sample.isAnalysing());
    sample.setAnalyseAfterLoad(true);
    // Three pieces of data, read and analysed.
    ASSERT_EQ(loadBytes(wav(1, 1, 8000, 16, pcm16(std::vector<int>(150000, 3), false))), AudioBuffer::loadOk);
    // Reading and analysis are both finished when load returns; there is no later stage to wait
    // for.
    EXPECT_EQ(sample.getProgress(), 1.0f);
    EXPECT_FALSE(sample.isAnalysing());
    // A failed load takes the progress back to 0 rather than leaving the 1 of the load before it.
    EXPECT_EQ(loadBytes({}), AudioBuffer::loadBadFormat);
    EXPECT_EQ(sample.getProgress(), 0.0f);
}

TEST_F(AudioBufferFiles, AnalysisAfterLoadUsesTheRateOfTheDataHeld)
{
    const Bytes file = wav(1, 1, 8000, 16, pcm16(std::vector<int>(1000, 0), false));
    const struct
    {
        const char* name;
        bool analyse;
        float engineRate; // < 0: no rate source
        // The hop is 5 ms of the rate held after conversion: 40 samples at 8000 Hz, 80 at 16000
        // Hz. A hop worked out from the file's rate would be 40 in the last case as well.
        int hop;          // 0: no table
        int frames;
    } cases[] = {
        {"not asked for", false, 8000.0f, 0, 1000},
        {"file rate", true, -1.0f, 40, 1000},
        {"engine rate", true, 16000.0f, 80, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedRate engine(c.engineRate);
        sample.setRateSource(c.engineRate < 0 ? nullptr : &engine);
        sample.setAnalyseAfterLoad(c.analyse);
        ASSERT_EQ(loadBytes(file), AudioBuffer::loadOk);
        ASSERT_EQ(sample.getFrames(), c.frames);
        ASSERT_EQ(sample.hasAnalysis(), c.hop > 0);
        if (c.hop > 0) {
            EXPECT_EQ(sample.getAnalysis()->getHop(), c.hop);
            EXPECT_EQ(sample.getAnalysis()->getEntryCount(), c.frames / c.hop + 2);
            // The final entry is the last frame of the converted data. For 2000 frames and a hop
            // of 80 the table has 27 entries, and entry 26 is 1999.
            EXPECT_EQ(sample.getAnalysis()->getEntry(c.frames / c.hop + 1), c.frames - 1);
        }
    }

    // A rate below 200 Hz has no 5 ms hop: no table. No file gives such a
    // rate any more; data made at it still may not divide by zero.
    ASSERT_EQ(sample.allocate(1, 100, 150, 16), 0);
    sample.analyse();
    EXPECT_FALSE(sample.hasAnalysis());
    EXPECT_FALSE(sample.isAnalysing());
}

} // namespace
