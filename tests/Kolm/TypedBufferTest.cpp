/*
 * Checks a ring of typed elements with separate write, read and mark positions, each wrapping at
 * the capacity. Writes and reads move a block of one length but advance by a hop that may be
 * shorter, which gives overlap-add on the way in and overlapping frames on the way out. The fill
 * count is bookkeeping by block length, not a measure of occupied elements, so it can exceed the
 * capacity or turn negative. Other tests cover the calls that hand out positions in place and
 * those with their own advance.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kolm/MemoryPool.h"
#include "Kolm/TypedBuffer.h"

namespace {

std::vector<float> ramp(int n, float start)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = start + float(i);
    return v;
}

// Views the raw storage from element 0, whatever the current positions are. Only valid for float
// buffers.
const float* ring(TypedBuffer& b) { return static_cast<const float*>(b.storage()); }

TEST(TypedBuffer, StartsZeroedAtTheStartFromPoolOrHeap)
{
    MemoryPool pool(1024);
    // The arguments are capacity, read length, read hop, write length, write hop, element type,
    // whether reads clear, and the pool.
    TypedBuffer fromPool(16, 4, 4, 4, 4, 0, false, &pool);
    TypedBuffer fromHeap(16, 4, 4, 4, 4, 0, false, nullptr);
    for (TypedBuffer* b : {&fromPool, &fromHeap}) {
        ASSERT_TRUE(b->isValid());
        EXPECT_EQ(b->fill(), 0);
        EXPECT_EQ(b->writeOffset(), 0);
        EXPECT_EQ(b->readOffset(), 0);
        EXPECT_EQ(b->markOffset(), 0);
        EXPECT_EQ(b->markHop(), 4);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(ring(*b)[i], 0.0f);
    }
    EXPECT_TRUE(fromPool.fromPool());
    EXPECT_FALSE(fromHeap.fromPool());

    // 16 floats need 64 bytes, twice what this pool has.
    MemoryPool small(32);
    TypedBuffer none(16, 4, 4, 4, 4, 0, false, &small);
    EXPECT_FALSE(none.isValid());
}

TEST(TypedBuffer, WriteAcrossTheEndContinuesAtTheStartInOrder)
{
    TypedBuffer b(8, 5, 5, 5, 5, 0, false, nullptr);
    const auto first = ramp(5, 1.0f);
    const auto second = ramp(5, 11.0f);
    // write returns the new fill. The second call gives 10 on a ring of 8, so the count is not
    // limited to the capacity.
    EXPECT_EQ(b.write(first.data()), 5);
    EXPECT_EQ(b.write(second.data()), 10);  // elements 5, 6, 7, then 0, 1
    EXPECT_EQ(b.writeOffset(), 2);
    // With the hop equal to the length a write replaces what it meets: 14 and 15 stand where 1 and
    // 2 were.
    const float expected[8] = {14, 15, 3, 4, 5, 11, 12, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ring(b)[i], expected[i]) << i;

    // Reading across the end gives the block back in order.
    b.skipRead(5);
    std::vector<float> out(5);
    b.read(out.data());
    EXPECT_EQ(out, second);
    EXPECT_EQ(b.readOffset(), 2);
    EXPECT_EQ(b.fill(), 5);
}

TEST(TypedBuffer, OverlapAddAndClearOnRead)
{
    // writeLength 4, writeHop 2: each element collects two frames once the
    // ring is under way; reading 4 with clearing hands them out and zeroes.
    TypedBuffer b(8, 4, 4, 4, 2, 0, true, nullptr);
    const std::vector<float> ones(4, 1.0f);
    std::vector<float> out(4);

    b.write(ones.data());
    b.write(ones.data());
    // The frames cover elements 0 to 3 and 2 to 5, so the ring holds 1, 1, 2, 2, 1, 1 before this
    // read.
    b.read(out.data());
    EXPECT_EQ(out, (std::vector<float>{1, 1, 2, 2}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ring(b)[i], 0.0f);

    // From here each element read has received both of its frames. This relies on the clearing:
    // without it the sums of the previous turn would be added to again.
    for (int round = 0; round < 5; ++round) {  // wraps the ring several times
        b.write(ones.data());
        b.write(ones.data());
        b.read(out.data());
        EXPECT_EQ(out, (std::vector<float>(4, 2.0f))) << round;
    }
    // 12 writes and 6 reads of 4 elements each. The write hop of 2 plays no part in the count.
    EXPECT_EQ(b.fill(), 6 * 8 - 6 * 4);
}

TEST(TypedBuffer, OverlappingReadsOfFullFrames)
{
    // writeLength = writeHop = 4, readLength 4, readHop 2: every read is a
    // whole frame starting two elements after the previous one.
    TypedBuffer b(16, 4, 2, 4, 4, 0, false, nullptr);
    const auto data = ramp(8, 0.0f);
    b.write(data.data());
    b.write(data.data() + 4);
    std::vector<float> out(4);
    // The third frame covers elements 4 to 7 and so ends exactly at the last written one.
    const float starts[] = {0, 2, 4};
    for (float s : starts) {
        b.read(out.data());
        EXPECT_EQ(out, ramp(4, s));
    }
    EXPECT_EQ(b.fill(), 8 - 12);  // counted per operation, so it can go negative
}

TEST(TypedBuffer, BlockWritesAndTheirAdvances)
{
    struct Case {
        const char* name;
        int32_t startOffset;
        int kind;  // 0 writeBlock, 1 writeAdvance, 2 addWrite
        int32_t advance;
        int32_t expectedOffset;
        int32_t expectedFill;
    };
    // capacity 8, writeHop 3, blocks of 4 elements
    const Case cases[] = {
        {"writeBlock inside: hop", 0, 0, 0, 3, 0},
        {"writeBlock wrapped: just after", 6, 0, 0, 2, 0},
        {"writeBlock ending at the end: hop", 4, 0, 0, 7, 0},
        {"writeAdvance inside", 1, 1, 5, 6, 4},
        {"writeAdvance wrapped", 5, 1, 1, 1, 4},
        {"addWrite inside", 0, 2, 1, 1, 4},
        {"addWrite wrapped keeps its advance", 6, 2, 1, 7, 4},
    };
    const auto block = ramp(4, 1.0f);
    for (const Case& c : cases) {
        TypedBuffer b(8, 4, 4, 4, 3, 0, false, nullptr);
        // Places the write position without changing the fill, which the expected fill of 0 for
        // writeBlock depends on.
        b.skipWrite(c.startOffset);
        if (c.kind == 0)
            EXPECT_EQ(b.writeBlock(block.data(), 4), 4) << c.name;
        else if (c.kind == 1)
            b.writeAdvance(block.data(), 4, c.advance);
        else
            b.addWrite(block.data(), 4, c.advance);
        EXPECT_EQ(b.writeOffset(), c.expectedOffset) << c.name;
        EXPECT_EQ(b.fill(), c.expectedFill) << c.name;
        // The ring is new and zeroed for each case, so even addWrite leaves exactly the block.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ring(b)[(c.startOffset + i) % 8], block[std::size_t(i)]) << c.name << " " << i;
    }
}

TEST(TypedBuffer, AddWriteAddsToWhatIsThere)
{
    TypedBuffer b(8, 4, 4, 4, 4, 0, false, nullptr);
    const auto block = ramp(4, 1.0f);
    b.skipWrite(6);
    // An advance of 0 keeps the position at 6, so both calls add to elements 6, 7, 0 and 1.
    b.addWrite(block.data(), 4, 0);
    b.addWrite(block.data(), 4, 0);
    const float expected[8] = {6, 8, 0, 0, 0, 0, 2, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ring(b)[i], expected[i]) << i;
}

TEST(TypedBuffer, ReadMixScalesBothSides)
{
    TypedBuffer b(4, 4, 4, 4, 4, 0, true, nullptr);
    const std::vector<float> in{1, 2, 3, 4};
    b.write(in.data());
    std::vector<float> dst{10, 10, 10, 10};
    // The first factor scales the ring and the second the destination: 1 * 2 + 10 * 0.5 = 7.
    b.readMix(dst.data(), 2.0f, 0.5f);
    EXPECT_EQ(dst, (std::vector<float>{7, 9, 11, 13}));
    EXPECT_EQ(ring(b)[2], 0.0f);  // cleared like read
    EXPECT_EQ(b.fill(), 0);
}

TEST(TypedBuffer, TakeBlocksReturnPositionsInPlace)
{
    TypedBuffer b(8, 4, 4, 4, 4, 0, false, nullptr);
    const auto data = ramp(8, 1.0f);
    b.write(data.data());
    b.write(data.data() + 4);
    const auto* first = static_cast<const float*>(b.takeReadBlock());
    const auto* second = static_cast<const float*>(b.takeReadBlock());
    EXPECT_EQ(first, ring(b));
    EXPECT_EQ(second, ring(b) + 4);
    // Each call returns the position from before its advance and lowers the fill by the read
    // length. Two steps of 4 complete the turn.
    EXPECT_EQ(b.readOffset(), 0);
    EXPECT_EQ(b.fill(), 0);

    b.setMarkHop(3);
    EXPECT_EQ(b.takeMarkBlock(), b.storage());
    EXPECT_EQ(b.markOffset(), 3);
    b.takeMarkBlock();
    b.takeMarkBlock();
    EXPECT_EQ(b.markOffset(), 1);  // 9 wraps to 1
}

TEST(TypedBuffer, TakeWriteBlockMovesOnAsAWriteDoes)
{
    // writeLength 4, writeHop 3 on 8 elements: the positions 0, 3, 6, then 1
    // (9 wraps), and fill grows by the length each time, as write's would.
    TypedBuffer b(8, 4, 4, 4, 3, 0, true, nullptr);
    const int32_t expected[] = {0, 3, 6, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b.writeOffset(), expected[k]) << k;
        // The returned pointer is the position before the hop is applied.
        EXPECT_EQ(b.takeWriteBlock(), static_cast<const void*>(ring(b) + expected[k])) << k;
        EXPECT_EQ(b.fill(), 4 * (k + 1)) << k;
    }
    EXPECT_EQ(b.writeOffset(), 4);
}

TEST(TypedBuffer, SkipsWrapAndResetStartsOver)
{
    TypedBuffer b(8, 2, 2, 2, 2, 0, false, nullptr);
    // 19 is two full turns of 8 plus 3.
    b.skipRead(19);
    EXPECT_EQ(b.readOffset(), 3);
    b.skipWrite(8);
    EXPECT_EQ(b.writeOffset(), 0);
    const std::vector<float> two{5, 6};
    b.write(two.data());
    b.reset();
    EXPECT_EQ(b.readOffset(), 0);
    EXPECT_EQ(b.writeOffset(), 0);
    EXPECT_EQ(b.fill(), 0);
    // Reset clears the stored elements as well as the positions, so the 5 written above is gone.
    EXPECT_EQ(ring(b)[0], 0.0f);
}

TEST(TypedBuffer, IntegerElementsOverlapAdd)
{
    // Type 1 is int16_t. The second block starts at element 2, where 300 + 100 gives 400, and ends
    // at element 5.
    TypedBuffer b(8, 4, 4, 4, 2, 1, false, nullptr);
    EXPECT_EQ(b.elementBytes(), 2);
    const int16_t block[4] = {100, -200, 300, 32767};
    b.write(block);
    b.write(block);
    const auto* r = static_cast<const int16_t*>(b.storage());
    EXPECT_EQ(r[0], 100);
    EXPECT_EQ(r[2], 400);
    EXPECT_EQ(r[3], int16_t(32767 - 200));
    EXPECT_EQ(r[5], 32767);
}

} // namespace
