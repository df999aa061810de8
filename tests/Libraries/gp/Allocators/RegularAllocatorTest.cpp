/*
 * Exercises a pool that hands out equal-sized blocks from pages: block spacing and alignment, page
 * growth up to a byte limit, the release of emptied pages, and failure when growth is off. Each
 * test shapes the shared fixture pool with init, draws blocks and checks the counters the pool
 * reports. Blocks come out page by page in allocation order, so a range of indexes in a block list
 * stands for one page, and the growth tests depend on that. The poisoning test is built only under
 * AddressSanitizer.
 */
#include "Allocators/RegularAllocator_GP_DA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The shapes of the library's two pools.
constexpr uint32_t lockBodySize = sizeof(CriticalSection_GP_DA);
// Blocks on the first page. Later pages double from here, 40, 80, 160, until the byte limit stops
// them.
constexpr int32_t lockFirstPage = 40;
// Byte limit for one page. Divided by the stride and rounded down, it gives the most blocks a page
// may have.
constexpr int32_t lockMaxPageBytes = 20480;

class Pool : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT left the test early, so blocks still held at that point go
    // away with the pool.
    void TearDown() override
    {
        pool.release();
    }

    // Returns the blocks in the order they were handed out; tests use the index to tell which page
    // a block belongs to.
    std::vector<void*> take(int n)
    {
        std::vector<void*> blocks;
        for (int i = 0; i < n; ++i)
            blocks.push_back(pool.allocate(pool.getElementSize()));
        return blocks;
    }

    // Frees the half-open range from..to. The pointers stay in the vector, so the same range must
    // not be given back twice.
    void give(std::vector<void*>& blocks, std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i)
            pool.free(blocks[i]);
    }

    RegularAllocator_GP_DA pool;
};

} // namespace

TEST_F(Pool, StrideAndAlignment)
{
    const std::size_t align = alignof(std::max_align_t);
    ASSERT_TRUE(pool.init(lockBodySize, lockFirstPage, lockMaxPageBytes, 0));
    EXPECT_EQ(pool.getStride() % align, 0u);
    // A block has room for its element plus at least one pointer.
    EXPECT_GE(pool.getStride(), lockBodySize + sizeof(void*));
    EXPECT_EQ(pool.getMaxPageBlocks(), static_cast<int32_t>(lockMaxPageBytes / pool.getStride()));
    EXPECT_EQ(pool.getStride(), RegularAllocatorBase_GP::strideFor(lockBodySize, 0));
    // The first page holds 40 blocks, so 100 blocks need a second page and the alignment is
    // checked across pages.
    auto blocks = take(100);
    for (void* p : blocks)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
    give(blocks, 0, blocks.size());
    // Without this release the next init would keep the old shape.
    pool.release();

    ASSERT_TRUE(pool.init(24, 10, 0, RegularAllocatorBase_GP::optionAlign32));
    EXPECT_EQ(pool.getStride() % 32, 0u);
    EXPECT_EQ(pool.getStride(), RegularAllocatorBase_GP::strideFor(24, RegularAllocatorBase_GP::optionAlign32));
    // No bound given: pages may hold up to 0x10000000 bytes.
    EXPECT_EQ(pool.getMaxPageBlocks(), static_cast<int32_t>(0x10000000u / pool.getStride()));
    // More than the 10 blocks of the first page, so later pages are checked for 32-byte alignment
    // too.
    blocks = take(25);
    for (void* p : blocks)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u);
    give(blocks, 0, blocks.size());
}

TEST_F(Pool, FreshPageHandsOutItsHighestBlockFirstAndBlocksDoNotOverlap)
{
    ASSERT_TRUE(pool.init(lockBodySize, lockFirstPage, lockMaxPageBytes, 0));
    auto blocks = take(lockFirstPage);
    // Exactly one page's worth of blocks was taken, so neighbours in the list are neighbours in
    // memory, each one stride below the one before.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i - 1]) - static_cast<char*>(blocks[i]),
                  static_cast<std::ptrdiff_t>(pool.getStride()));
    // Each block holds its whole element without touching its neighbours.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i], static_cast<int>(i), lockBodySize);
    // The check waits until all blocks are filled; an overlap would show up as another block's
    // value.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
        EXPECT_TRUE(std::all_of(bytes, bytes + lockBodySize, [&](unsigned char b) { return b == i; })) << i;
    }
    // A freed block is the next one handed out.
    pool.free(blocks[7]);
    // A size of 0 still yields a block. It is blocks[7] again, so the list holds each live block
    // once when it is given back.
    EXPECT_EQ(pool.allocate(0), blocks[7]);
    give(blocks, 0, blocks.size());
}

TEST_F(Pool, GrowthAndReleaseOfTheLockPoolShape)
{
    ASSERT_TRUE(pool.init(lockBodySize, lockFirstPage, lockMaxPageBytes, 0));
    const int32_t cap = pool.getMaxPageBlocks();
    // The steps below expect a full page of 160 blocks, so the limit must not cut in before that.
    ASSERT_GT(cap, 160);

    // Each step: blocks to hold in total, then the expected pages.
    struct Step
    {
        int hold;
        std::vector<int32_t> pages;
    };
    // The totals sit on both sides of each page's end: 40, then 40 + 80 = 120, then 40 + 80 + 160
    // = 280. One block more opens the next page, which may already be cut to the limit.
    const std::vector<Step> steps = {
        {40, {40}},
        {41, {40, 80}},
        {120, {40, 80}},
        {121, {40, 80, 160}},
        {280, {40, 80, 160}},
        {281, {40, 80, 160, std::min(320, cap)}},
    };
    std::vector<void*> held;
    for (const Step& step : steps) {
        // Blocks are carried over from step to step, so each step adds just the missing ones.
        while (static_cast<int>(held.size()) < step.hold)
            held.push_back(pool.allocate(lockBodySize));
        ASSERT_EQ(pool.getPageCount(), static_cast<int>(step.pages.size())) << "holding " << step.hold;
        for (std::size_t i = 0; i < step.pages.size(); ++i)
            EXPECT_EQ(pool.getPageBlockCount(static_cast<int>(i)), step.pages[i]) << "page " << i;
    }
    EXPECT_EQ(pool.getUsedCount(), 281);

    // Giving back the 80 blocks of the second page releases it; the others
    // keep their pages.
    give(held, 40, 120);
    ASSERT_EQ(pool.getPageCount(), 3);
    EXPECT_EQ(pool.getPageBlockCount(0), 40);
    // Page indexes close up after a release: the page of 160 was index 2 and is now index 1.
    EXPECT_EQ(pool.getPageBlockCount(1), 160);

    // Emptying the first page keeps it.
    give(held, 0, 40);
    ASSERT_EQ(pool.getPageCount(), 3);
    EXPECT_EQ(pool.getPageBlockCount(0), 40);
    EXPECT_EQ(pool.getPageUsedCount(0), 0);

    // Emptying the largest page releases it and brings the next page back to
    // the largest size made.
    give(held, 280, 281);
    // Block 280 was the single block on the fourth page, so freeing it empties that page.
    EXPECT_EQ(pool.getPageCount(), 2);
    EXPECT_EQ(pool.getNextPageBlocks(), pool.getLargestPageBlocks());
    // Blocks 120 to 279 fill the page of 160; once they are back, just the first page is left.
    give(held, 120, 280);
    EXPECT_EQ(pool.getPageCount(), 1);
    EXPECT_EQ(pool.getUsedCount(), 0);
    const std::size_t stride = pool.getStride();
    EXPECT_GE(pool.getTotalBytes(), 40 * stride);
    // Beyond its 40 strides the remaining page may cost fewer than 256 bytes of overhead.
    EXPECT_LT(pool.getTotalBytes(), 40 * stride + 256);
}

TEST_F(Pool, PagesStopGrowingAtTheByteLimit)
{
    ASSERT_TRUE(pool.init(lockBodySize, lockFirstPage, lockMaxPageBytes, 0));
    const int32_t cap = pool.getMaxPageBlocks();
    std::vector<void*> held;
    int32_t expectedTotal = 0;
    std::vector<int32_t> expected;
    // Works out the expected sizes separately from the pool: double each time, but stay at cap
    // once it is reached, as min(cap * 2, cap) is cap again.
    for (int32_t blocks = lockFirstPage; expected.size() < 7; blocks = std::min(blocks * 2, cap)) {
        expected.push_back(blocks);
        expectedTotal += blocks;
    }
    // Stops at the last block of the seventh page; one more would open an eighth.
    while (static_cast<int32_t>(held.size()) < expectedTotal)
        held.push_back(pool.allocate(0));
    ASSERT_EQ(pool.getPageCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pool.getPageBlockCount(i), expected[i]) << "page " << i;
        EXPECT_LE(static_cast<std::size_t>(pool.getPageBlockCount(i)) * pool.getStride(),
                  static_cast<std::size_t>(lockMaxPageBytes));
    }
    give(held, 0, held.size());
}

TEST_F(Pool, NoGrowthOptionThrowsAndTheFirstPageStaysUsable)
{
    ASSERT_TRUE(pool.init(16, 4, 0, RegularAllocatorBase_GP::optionNoGrowth));
    auto blocks = take(4);
    // Caught by hand so that the text of the exception can be compared as well as its type.
    try {
        pool.allocate(16);
        FAIL() << "a full pool without growth must throw";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
    EXPECT_EQ(pool.getPageCount(), 1);
    pool.free(blocks[2]);
    EXPECT_EQ(pool.allocate(16), blocks[2]);
    // Freeing null is accepted and leaves the used count alone, which the final check for 0
    // confirms.
    pool.free(nullptr);
    give(blocks, 0, blocks.size());
    EXPECT_EQ(pool.getUsedCount(), 0);
}

TEST_F(Pool, InitTwiceKeepsTheFirstShapeAndReleaseAllowsANewOne)
{
    ASSERT_TRUE(pool.init(lockBodySize, lockFirstPage, lockMaxPageBytes, 0));
    // The second init reports success although it changes nothing.
    ASSERT_TRUE(pool.init(8, 3, 64, 0));
    EXPECT_EQ(pool.getElementSize(), lockBodySize);
    // The first page exists straight after init, before a block is taken.
    EXPECT_EQ(pool.getPageBlockCount(0), lockFirstPage);
    pool.release();
    EXPECT_FALSE(pool.isInitialised());
    EXPECT_EQ(pool.getPageCount(), 0);
    ASSERT_TRUE(pool.init(8, 3, 64, 0));
    EXPECT_EQ(pool.getPageBlockCount(0), 3);
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(Pool, FreeAndUnusedBytesArePoisoned)
{
    ASSERT_TRUE(pool.init(40, 8, 0, 0));
    auto blocks = take(8);
    for (void* p : blocks) {
        // The region call gives the first poisoned address or null, so false means that all 40
        // bytes are usable.
        EXPECT_FALSE(__asan_region_is_poisoned(p, 40));
        // The padding after the element is fenced.
        if (pool.getStride() > 40 + sizeof(void*) + 8) {
            EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(p) + 40));
        }
    }
    pool.free(blocks[3]);
    EXPECT_TRUE(__asan_address_is_poisoned(blocks[3]));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(blocks[3]) + 39));
    // Allocating lifts the poison again. The result is stored back so that the list matches the
    // blocks in use.
    blocks[3] = pool.allocate(40);
    EXPECT_FALSE(__asan_region_is_poisoned(blocks[3], 40));
    give(blocks, 0, blocks.size());
}
#endif
