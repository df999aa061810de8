/*
 * Checks sample storage that comes either from a pool or from the heap, and copying between
 * buffers of different sizes. A copy is limited by the capacity of the destination, and the
 * reported sizes follow what was copied. A buffer that got no storage stays invalid and ignores
 * copies.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"

namespace {

// Writes start, start + 1 and so on up to size(), so a copied element reveals which index it came
// from.
void fillRamp(SpectrumBuffer& b, float start)
{
    for (int32_t i = 0; i < b.size(); ++i)
        b.floats()[i] = start + float(i);
}

TEST(SpectrumBuffer, StorageFromPoolOrHeapIsZeroed)
{
    MemoryPool pool(4096);
    SpectrumBuffer fromPool(64, 0, &pool);
    SpectrumBuffer fromHeap(64, 0, nullptr);
    for (SpectrumBuffer* b : {&fromPool, &fromHeap}) {
        ASSERT_TRUE(b->isValid());
        EXPECT_EQ(b->size(), 64);
        EXPECT_EQ(b->halfSize(), 32);
        for (int32_t i = 0; i < 64; ++i)
            EXPECT_EQ(b->floats()[i], 0.0f);
    }
    EXPECT_EQ(fromPool.pool(), &pool);
    // 64 floats are 256 bytes, already a multiple of 32. The heap buffer must add nothing to this.
    EXPECT_EQ(pool.used(), 256u);

    // 2 bytes per element for type 1, 16 for type -2.
    SpectrumBuffer shorts(10, 1, &pool);
    EXPECT_EQ(shorts.capacityBytes(), 20u);
    SpectrumBuffer wide(10, -2, nullptr);
    EXPECT_EQ(wide.capacityBytes(), 160u);
}

TEST(SpectrumBuffer, ExhaustedPoolGivesAnInvalidBuffer)
{
    MemoryPool pool(64);
    // When a pool is given but too small, the buffer does not fall back to the heap.
    SpectrumBuffer b(32, 0, &pool);  // 128 bytes
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.data(), nullptr);
}

TEST(SpectrumBuffer, CopyFromTakesFieldsAndData)
{
    SpectrumBuffer src(16, 0, nullptr);
    fillRamp(src, 1.0f);
    SpectrumBuffer dst(16, 0, nullptr);
    dst.copyFrom(src);
    EXPECT_TRUE(dst.isValid());
    EXPECT_EQ(dst.size(), 16);
    EXPECT_EQ(dst.halfSize(), 8);
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), 16 * sizeof(float)), 0);
}

TEST(SpectrumBuffer, CopyFromLargerSourceCopiesOnlyOwnCapacity)
{
    SpectrumBuffer big(64, 0, nullptr);
    fillRamp(big, 10.0f);
    SpectrumBuffer small(16, 0, nullptr);
    small.copyFrom(big);  // must not write past its 16 floats
    EXPECT_EQ(small.size(), 16);
    EXPECT_EQ(small.halfSize(), 8);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(small.floats()[i], 10.0f + float(i));

    // Smaller sources are taken whole, and the sizes follow them.
    SpectrumBuffer tiny(4, 0, nullptr);
    fillRamp(tiny, -1.0f);
    big.copyFrom(tiny);
    EXPECT_EQ(big.size(), 4);
    EXPECT_EQ(big.halfSize(), 2);
    // tiny holds -1, 0, 1, 2, so element 3 is 2. Element 4 keeps 10 + 4 from the first ramp,
    // because shrinking the size leaves the storage alone.
    EXPECT_EQ(big.floats()[3], 2.0f);
    EXPECT_EQ(big.floats()[4], 14.0f);  // beyond the copied part: unchanged
}

TEST(SpectrumBuffer, CopyIntoBufferWithoutStorageDoesNothing)
{
    // The arena is 16 bytes and the buffer needs 128.
    MemoryPool pool(16);
    SpectrumBuffer none(32, 0, &pool);
    ASSERT_FALSE(none.isValid());
    SpectrumBuffer src(32, 0, nullptr);
    none.copyFrom(src);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.data(), nullptr);
}

} // namespace
