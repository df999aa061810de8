/*
 * Exercises the allocator's memory reserve and its out-of-memory message without a real memory
 * shortage. Failed allocations are simulated by a callable that returns null, and message boxes go
 * to a capturing handler. The reserve is static state shared by the tests, so the fixture sets it
 * back to 0 after each one.
 */
#include "Allocators/CommonAllocator_GP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Message_GP.h"

namespace {

class CommonAllocator : public ::testing::Test
{
protected:
    void TearDown() override { CommonAllocator_GP::setReserve(0); }
};

} // namespace

TEST_F(CommonAllocator, ReserveIsGivenUpOnceToRetry)
{
    // An allocation that fails `failures` times before it succeeds.
    struct Case
    {
        int reserveKb;
        int failures;
        bool succeeds;
        int attempts;
    };
    const Case cases[] = {
        {0, 0, true, 1},   // no failure: no retry
        {0, 1, false, 1},  // no reserve: give up at once
        {64, 1, true, 2},  // the reserve is freed and the allocation retried
        {64, 2, false, 2}, // the next failure finds no reserve left
    };
    static int dummy;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reserve " << c.reserveKb << " failures " << c.failures);
        // Set anew for each row, since the row before may have used the reserve up.
        CommonAllocator_GP::setReserve(c.reserveKb);
        EXPECT_EQ(CommonAllocator_GP::hasReserve(), c.reserveKb > 0);
        int attempts = 0;
        int* p = CommonAllocator_GP::allocateWithReserve([&]() -> int* {
            // With {64, 1} the first call compares 1 > 1 and returns null, the second 2 > 1 and
            // returns the address.
            return ++attempts > c.failures ? &dummy : nullptr;
        });
        EXPECT_EQ(p != nullptr, c.succeeds);
        EXPECT_EQ(attempts, c.attempts);
        // One failure is enough to lose the reserve, even if the retry succeeds.
        EXPECT_EQ(CommonAllocator_GP::hasReserve(), c.reserveKb > 0 && c.failures == 0);
    }
}

TEST_F(CommonAllocator, OutOfMemoryHandlerAnswers)
{
    EXPECT_EQ(CommonAllocator_GP::handleOutOfMemory(), 0);
    CommonAllocator_GP::setReserve(64);
    EXPECT_EQ(CommonAllocator_GP::handleOutOfMemory(), 1);
    // The call before used up the reserve, so this one has nothing left to free.
    EXPECT_EQ(CommonAllocator_GP::handleOutOfMemory(), 0);
    CommonAllocator_GP::setReserve(64);
    CommonAllocator_GP::exit(); // shutdown gives the reserve up
    EXPECT_FALSE(CommonAllocator_GP::hasReserve());
    EXPECT_TRUE(CommonAllocator_GP::init());

    // Released below with ::operator delete, so the block has to come from the matching operator
    // new.
    void* p = CommonAllocator_GP::allocate(1000);
    ASSERT_NE(p, nullptr);
    ::operator delete(p);
}

TEST_F(CommonAllocator, ReportsOutOfMemoryInAnOkBox)
{
    // Declared before the handler that refers to it, so it is destroyed after it.
    std::vector<Message_GP::Box> boxes;
    Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
        boxes.push_back(box);
        return box.defaultAnswer();
    });
    CommonAllocator_GP::reportOutOfMemory(nullptr);
    CommonAllocator_GP::reportOutOfMemory("Cannot process GUI event!");
    const std::string huge(5000, 'x');
    CommonAllocator_GP::reportOutOfMemory(huge.c_str());

    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Out of memory!");
    EXPECT_EQ(boxes[1].text, "Out of memory:\nCannot process GUI event!\n");
    // Cut to the 2048-byte buffer, terminator included.
    EXPECT_EQ(boxes[2].text.size(), 2047u);
    // The prefix takes 15 of the 2047 characters, leaving 2032 for the detail.
    EXPECT_EQ(boxes[2].text.substr(0, 15), "Out of memory:\n");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.buttons, Message_GP::buttonsOk);
        EXPECT_EQ(box.buttonCount, 1);
    }
}
