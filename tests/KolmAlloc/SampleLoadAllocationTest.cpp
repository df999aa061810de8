// Sample files that would become enormous samples are refused before their
// sample is allocated: seen through the counting operator new of this
// binary (EngineAllocationTest.cpp), which keeps the largest request.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Files/FileName_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SampleRateSource.h"
#include "TestSupport.h"

std::size_t threadLargestAllocation();
void resetThreadLargestAllocation();

namespace {

using Bytes = std::vector<std::uint8_t>;

void putBig(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void putLittle(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void putText(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(id[i]));
}

// A mono 8-bit AIFF at a whole rate (an 80-bit extended float).
Bytes aiff8(std::uint32_t rate, std::uint32_t frames)
{
    int exponent = 31;
    while (!(rate & 0x80000000u)) {
        rate <<= 1;
        --exponent;
    }
    Bytes b;
    putText(b, "FORM");
    putBig(b, 4 + 26 + 16 + frames + (frames & 1), 4);
    putText(b, "AIFF");
    putText(b, "COMM");
    putBig(b, 18, 4);
    putBig(b, 1, 2);
    putBig(b, frames, 4);
    putBig(b, 8, 2);
    putBig(b, std::uint32_t(16383 + exponent), 2);
    putBig(b, rate, 4);
    putBig(b, 0, 4);
    putText(b, "SSND");
    putBig(b, 8 + frames, 4);
    putBig(b, 0, 4); // offset
    putBig(b, 0, 4); // block size
    b.insert(b.end(), frames + (frames & 1), 0x10);
    return b;
}

// A mono 8-bit WAV.
Bytes wav8(std::uint32_t rate, std::uint32_t frames)
{
    Bytes b;
    putText(b, "RIFF");
    putLittle(b, 4 + 24 + 8 + frames + (frames & 1), 4);
    putText(b, "WAVE");
    putText(b, "fmt ");
    putLittle(b, 16, 4);
    putLittle(b, 1, 2);
    putLittle(b, 1, 2);
    putLittle(b, rate, 4);
    putLittle(b, rate, 4);
    putLittle(b, 1, 2);
    putLittle(b, 8, 2);
    putText(b, "data");
    putLittle(b, frames, 4);
    b.insert(b.end(), frames + (frames & 1), 0x90);
    return b;
}

class EngineAt : public SampleRateSource
{
public:
    explicit EngineAt(float r) : rate(r) {}
    float currentSampleRate() const override { return rate; }
    float rate;
};

} // namespace

TEST(SampleLoadAllocationTest, RefusedFilesAllocateNoSample)
{
    const struct
    {
        const char* name;
        Bytes file;
        float engineRate;
        std::size_t wouldAllocate; // bytes of one channel array, were the file taken
    } cases[] = {
        {"2000 frames at 1 Hz", aiff8(1, 2000), 44100.0f, 2000u * 44100u * 4u},
        {"300 frames at 32 Hz", aiff8(32, 300), 48000.0f, 300u * 1500u * 4u},
        {"2000 frames at 1 Hz, WAV", wav8(1, 2000), 96000.0f, 2000u * 96000u * 4u},
        {"ten minutes and a frame at 1000 Hz", wav8(1000, 600001), 48000.0f, 600001u * 48u * 4u},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("refused.bin");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        EngineAt engine(c.engineRate);
        AudioBuffer sample;
        sample.setRateSource(&engine);
        resetThreadLargestAllocation();
        EXPECT_EQ(sample.load(FileName_GP(path)), AudioBuffer::loadBadFormat);
        // The reading itself needs a working buffer of about 100 kB.
        EXPECT_LT(threadLargestAllocation(), std::size_t(1) << 20) << "of " << c.wouldAllocate;
        EXPECT_FALSE(sample.isLoaded());
    }
}
