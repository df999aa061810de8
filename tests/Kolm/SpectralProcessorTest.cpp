/*
 * Checks the arithmetic that ties FFT bins, frequencies, hop times and levels together, and the
 * forwarding of memory requests to an optional pool. The conversions depend only on the FFT size,
 * overlap and sample rate, so these tests pass null for the first argument and mostly for the pool
 * as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Kolm/MemoryPool.h"
#include "Kolm/SpectralProcessor.h"

namespace {

TEST(SpectralProcessor, ConstructionAndSetters)
{
    SpectralProcessor p(nullptr, nullptr, 1024, 2, 44100.0, 2);
    EXPECT_EQ(p.getFftSize(), 1024);
    EXPECT_EQ(p.getHalfSize(), 512);
    EXPECT_EQ(p.getOverlap(), 2);
    EXPECT_EQ(p.getChannelCount(), 2);
    EXPECT_FALSE(p.isReady());
    EXPECT_FALSE(p.isProcessing());

    p.setFftSize(2048);
    p.setSampleRate(48000.0);
    p.setOverlap(4);
    EXPECT_EQ(p.getHalfSize(), 1024);
    EXPECT_EQ(p.getSampleRate(), 48000.0);
    EXPECT_EQ(p.getOverlap(), 4);
}

TEST(SpectralProcessor, BinAndTimeConversions)
{
    SpectralProcessor p(nullptr, nullptr, 1024, 2, 44100.0, 1);
    EXPECT_DOUBLE_EQ(p.binToHz(0), 0.0);
    EXPECT_DOUBLE_EQ(p.binToHz(1), 44100.0 / 1024);
    EXPECT_DOUBLE_EQ(p.binToHz(512), 22050.0);
    EXPECT_DOUBLE_EQ(p.binSpanHz(10, 20), 10 * 44100.0 / 1024);

    struct HzCase { float hz; int32_t bin; };
    // The expected bins match adding one half and truncating toward zero. 22 Hz is 0.51 bins and
    // gives 1, while -1000 Hz is -23.2 bins, becomes -22.7 and gives -22, not -23.
    const HzCase cases[] = {
        {0.0f, 0}, {21.0f, 0}, {22.0f, 1}, {1000.0f, 23}, {22050.0f, 512}, {-1000.0f, -22},
    };
    for (const HzCase& c : cases)
        EXPECT_EQ(p.hzToBin(c.hz), c.bin) << c.hz;

    // The hop is the FFT size divided by the overlap: 512 samples, about 11.6 ms.
    EXPECT_NEAR(p.hopMs(), 1024.0 / (2 * 44100.0) * 1000.0, 1e-12);
}

TEST(SpectralProcessor, LevelConversionsUndoTheTransformGain)
{
    SpectralProcessor p(nullptr, nullptr, 1024, 2, 44100.0, 1);
    struct DbCase { float amplitude; int32_t dB; };
    // An amplitude equal to the FFT size counts as 0 dB. 1.0 is about -60.2 dB and must give -60,
    // so levels are not rounded down.
    const DbCase cases[] = {
        {1024.0f, 0}, {102.3f, -20}, {512.0f, -6}, {10240.0f, 20}, {1.0f, -60},
    };
    for (const DbCase& c : cases)
        EXPECT_EQ(p.ampToDb(c.amplitude), c.dB) << c.amplitude;
    // Silence has no level; the conversion still gives a defined number.
    EXPECT_EQ(p.ampToDb(0.0f), std::numeric_limits<int32_t>::min());

    EXPECT_DOUBLE_EQ(p.dbToGain(0), 1.0);
    EXPECT_NEAR(p.dbToGain(-20), 0.1, 1e-15);
    EXPECT_NEAR(p.dbToGain(6), 1.9952623149688795, 1e-12);
}

TEST(SpectralProcessor, PoolAccess)
{
    SpectralProcessor none(nullptr, nullptr, 256, 2, 44100.0, 1);
    EXPECT_EQ(none.poolAlloc(16), nullptr);
    none.poolReset();  // nothing to do, no crash

    MemoryPool pool(256);
    SpectralProcessor p(nullptr, &pool, 256, 2, 44100.0, 1);
    auto* a = static_cast<unsigned char*>(p.poolAlloc(200));
    ASSERT_NE(a, nullptr);
    // A nonzero byte here lets the last check prove that the reset cleared the memory, not merely
    // rewound the pool.
    a[0] = 7;
    EXPECT_EQ(p.poolAlloc(100), nullptr);
    p.poolReset();
    auto* b = static_cast<unsigned char*>(p.poolAlloc(200));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[0], 0);
}

} // namespace
