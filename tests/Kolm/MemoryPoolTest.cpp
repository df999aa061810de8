/*
 * Checks the pool as a bump allocator over one fixed arena: how large the arena becomes, where
 * each block lands, when a request is refused and what a reset restores. Blocks start on 32-byte
 * steps and come back zero-filled, and a refused request leaves the pool usable for smaller ones.
 * Two separate limits end the supply, the bytes of the arena and the entries of the block table. A
 * reset lifts both and clears the memory for the next round.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Kolm/MemoryPool.h"

namespace {

bool allZero(const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

TEST(MemoryPool, ArenaIsRequestPlusRequestModulo16)
{
    struct Case { uint32_t requested; uint32_t arena; };
    // The arena is not rounded up to 16: 100 % 16 is 4, which gives 104, and 15 % 16 is 15, which
    // gives 30. A request of 0 still makes a valid pool.
    const Case cases[] = {
        {8820286, 8820300}, {1412000, 1412000}, {100, 104}, {15, 30}, {16, 16}, {0, 0},
    };
    for (const Case& c : cases) {
        MemoryPool pool(c.requested);
        ASSERT_TRUE(pool.isValid()) << c.requested;
        EXPECT_FALSE(pool.failed());
        EXPECT_EQ(pool.capacity(), c.arena) << c.requested;
        EXPECT_EQ(pool.used(), 0u);
    }
}

TEST(MemoryPool, BlocksFollowEachOtherAlignedAndZeroFilled)
{
    MemoryPool pool(4096);
    ASSERT_TRUE(pool.isValid());
    // The sizes sit around the 32-byte step. They take 32, 32, 32, 64, 128 and 32 bytes, 320 in
    // total.
    const std::size_t sizes[] = {1, 31, 32, 33, 100, 7};
    const unsigned char* expected = static_cast<const unsigned char*>(pool.arena());
    for (std::size_t n : sizes) {
        auto* p = static_cast<unsigned char*>(pool.alloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, expected) << n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % MemoryPool::blockAlignment, 0u);
        EXPECT_TRUE(allZero(p, n));
        // Dirtying the block makes the zero check of the next one fail if the two overlap.
        std::memset(p, 0xAB, n);
        expected += (n + 31) / 32 * 32;
    }
    EXPECT_EQ(pool.used(), uint32_t(expected - static_cast<const unsigned char*>(pool.arena())));
    EXPECT_EQ(pool.blockCount(), 6u);
}

TEST(MemoryPool, ExhaustionRefusesWhatNoLongerFitsButTakesWhatDoes)
{
    MemoryPool pool(128);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(pool.alloc(32), nullptr);
    EXPECT_EQ(pool.alloc(33), nullptr);  // 32 bytes left
    EXPECT_EQ(pool.used(), 96u);
    void* last = pool.alloc(20);          // still fits
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pool.used(), 128u);         // the rounding stops at the end of the arena
    EXPECT_EQ(pool.alloc(1), nullptr);

    // An arena that is not a multiple of the alignment still hands out its tail.
    MemoryPool odd(100);  // 104 bytes
    // 40 bytes remain after this. A block of 40 would round to 64, so used() must stop at 104
    // instead of reaching 128.
    ASSERT_NE(odd.alloc(64), nullptr);
    EXPECT_EQ(odd.alloc(41), nullptr);
    EXPECT_NE(odd.alloc(40), nullptr);
    EXPECT_EQ(odd.used(), 104u);
}

TEST(MemoryPool, ResetFreesEverythingAndZeroesTheArena)
{
    MemoryPool pool(1000);
    auto* a = static_cast<unsigned char*>(pool.alloc(500));
    auto* b = static_cast<unsigned char*>(pool.alloc(400));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 0x5A, 500);
    std::memset(b, 0xA5, 400);
    // The blocks of 500 and 400 take 512 and 416 bytes of the 1008 in the arena, which leaves 80.
    EXPECT_EQ(pool.alloc(500), nullptr);

    pool.reset();
    EXPECT_EQ(pool.used(), 0u);
    EXPECT_EQ(pool.blockCount(), 0u);
    auto* again = static_cast<unsigned char*>(pool.alloc(1000));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, pool.arena());
    EXPECT_TRUE(allZero(again, 1000));
}

TEST(MemoryPool, FullBlockTableRefusesFurtherBlocks)
{
    const uint32_t entries = MemoryPool::tableEntries;
    // Each one-byte block uses up 32 bytes, so the table runs out while 1024 bytes of the arena
    // are still free.
    MemoryPool pool(entries * uint32_t(MemoryPool::blockAlignment) + 1024);
    ASSERT_TRUE(pool.isValid());
    for (uint32_t i = 0; i < entries; ++i)
        ASSERT_NE(pool.alloc(1), nullptr) << i;
    EXPECT_EQ(pool.alloc(1), nullptr);  // arena left, table full
    EXPECT_LT(pool.used(), pool.capacity());
    pool.reset();
    EXPECT_NE(pool.alloc(1), nullptr);
}

#if defined(OSTRUNE_ASAN)
// In sanitizer builds the free and unused bytes of a pool are poisoned, so a
// write past the end of a block is caught although it stays inside the arena.
TEST(MemoryPoolDeathTest, WritingPastABlockIsCaught)
{
    // The threadsafe style runs the binary again for the child process instead of continuing from
    // a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemoryPool pool(1024);
    // Without volatile the compiler could drop these stores, as nothing reads them back.
    auto* block = static_cast<volatile unsigned char*>(pool.alloc(40));
    ASSERT_NE(block, nullptr);
    block[39] = 1;
    // Byte 40 still lies inside the 64 bytes the block occupies, so the rounding gap must be
    // poisoned too.
    EXPECT_DEATH(block[40] = 1, "AddressSanitizer");
    pool.reset();
    EXPECT_DEATH(block[0] = 1, "AddressSanitizer");
}
#endif

} // namespace
