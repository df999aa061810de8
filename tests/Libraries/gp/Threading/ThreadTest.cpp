#include "Threading/Thread_GP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Threading/Event_GP.h"
#include "Threading/ThreadPriority_GP.h"

namespace {

// A thread that runs a function and notes what it saw of itself.
class FunctionThread : public Thread_GP
{
public:
    explicit FunctionThread(std::function<void(FunctionThread&)> work = {}) : work_(std::move(work)) {}

    std::atomic<int> runs{0};
    std::atomic<uint32_t> idSeenByRun{0};
    std::atomic<uint32_t> callerIdInRun{0};
    std::atomic<bool> handleSeenByRun{false};

protected:
    void run() override
    {
        idSeenByRun = getThreadId();
        callerIdInRun = getCurrentThreadId();
        handleSeenByRun = hasThread();
        if (work_)
            work_(*this);
        ++runs;
    }

private:
    std::function<void(FunctionThread&)> work_;
};

// Deletes itself when done; tells the test through an event the test owns.
class SelfDeletingThread : public Thread_GP
{
public:
    SelfDeletingThread(Event_GP& gone, std::atomic<int>& destroyed) : gone_(gone), destroyed_(destroyed)
    {
        setDeleteWhenDone(true);
    }
    ~SelfDeletingThread() override
    {
        ++destroyed_;
        gone_.signal();
    }

protected:
    void run() override
    {
        // Look at what the starter stored; it must all be there already.
        seenId_ = getThreadId();
        seenPriority_ = getPriority().value();
    }

private:
    Event_GP& gone_;
    std::atomic<int>& destroyed_;
    uint32_t seenId_ = 0;
    int32_t seenPriority_ = 0;
};

} // namespace

TEST(ThreadPriority, LevelsGiveTheClassicPriorityValues)
{
    const int table[][2] = {{0, 0},  {1, 2}, {2, -2}, {3, 15}, {4, 15}, {5, -15},
                            {6, 0},  {7, 0}, {8, 0},  {9, 0},  {-1, 0}, {1000, 0}};
    for (const auto& row : table)
        EXPECT_EQ(ThreadPriority_GP(row[0]).value(), row[1]) << "level " << row[0];
}

TEST(Thread, RunSeesItsIdentityAndTheOwnerJoinsAndCloses)
{
    FunctionThread t;
    EXPECT_FALSE(t.hasThread());
    EXPECT_EQ(t.getThreadId(), 0u);
    ASSERT_TRUE(t.start(ThreadPriority_GP(0), 0));
    t.join();
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_TRUE(t.handleSeenByRun.load());
    EXPECT_NE(t.idSeenByRun.load(), 0u);
    EXPECT_EQ(t.idSeenByRun.load(), t.callerIdInRun.load());
    EXPECT_EQ(t.getThreadId(), t.idSeenByRun.load());
    EXPECT_NE(t.getThreadId(), Thread_GP::getCurrentThreadId());
    t.join(); // a second join does nothing
    t.closeHandle();
    EXPECT_FALSE(t.hasThread());
    EXPECT_EQ(t.getThreadId(), 0u);

    // Once closed it can be started again.
    ASSERT_TRUE(t.start(ThreadPriority_GP(0), 0));
    t.join();
    t.closeHandle();
    EXPECT_EQ(t.runs.load(), 2);
}

TEST(Thread, StartingAStartedThreadFailsAndStartsNothing)
{
    Event_GP release;
    ASSERT_TRUE(release.create(true));
    FunctionThread t([&](FunctionThread&) { release.wait(); });
    ASSERT_TRUE(t.start(ThreadPriority_GP(0), 0));
    const uint32_t id = t.getThreadId();
    EXPECT_FALSE(t.start(ThreadPriority_GP(1), 0));
    EXPECT_EQ(t.getThreadId(), id);
    EXPECT_EQ(t.getPriority().value(), 0);
    release.signal();
    t.join();
    // Joined but not closed: still refused.
    EXPECT_FALSE(t.start(ThreadPriority_GP(0), 0));
    t.closeHandle();
    EXPECT_EQ(t.runs.load(), 1);
}

TEST(Thread, EveryPriorityLevelAndStackSizeStarts)
{
    // Levels the scheduler refuses (raising needs privileges) still start.
    const uint32_t stackSizes[] = {0, 1, 16384, 1u << 20};
    for (int level = 0; level <= 9; ++level) {
        for (uint32_t stack : stackSizes) {
            FunctionThread t;
            ASSERT_TRUE(t.start(ThreadPriority_GP(level), stack)) << "level " << level << " stack " << stack;
            t.join();
            t.closeHandle();
            EXPECT_EQ(t.runs.load(), 1);
            EXPECT_EQ(t.getPriority().value(), ThreadPriority_GP(level).value());
            EXPECT_EQ(t.getStackSize(), stack);
        }
    }
}

TEST(Thread, DeepRecursionFitsTheStackAskedFor)
{
    std::function<int(int)> recurse = [&](int depth) -> int {
        volatile char pad[256];
        pad[0] = static_cast<char>(depth);
        return depth == 0 ? pad[0] : recurse(depth - 1) + pad[0] * 0 + 1;
    };
    std::atomic<int> result{-1};
    FunctionThread t([&](FunctionThread&) { result = recurse(2000); });
    ASSERT_TRUE(t.start(ThreadPriority_GP(0), 8u << 20));
    t.join();
    t.closeHandle();
    EXPECT_EQ(result.load(), 2000);
}

TEST(Thread, SelfDeletingThreadsDeleteThemselvesAfterRun)
{
    std::atomic<int> destroyed{0};
    for (int i = 0; i < 50; ++i) {
        Event_GP gone;
        ASSERT_TRUE(gone.create(true));
        auto* t = new SelfDeletingThread(gone, destroyed);
        // Starting with a lowered priority makes the starter do more work
        // after creating the thread; none of it may race the deletion.
        ASSERT_TRUE(t->start(ThreadPriority_GP(i % 3 == 0 ? 2 : 0), 0));
        // `t` belongs to the thread now.
        gone.wait();
    }
    EXPECT_EQ(destroyed.load(), 50);
}

TEST(Thread, JoinFromTheThreadItselfDoesNotDeadlock)
{
    FunctionThread t([](FunctionThread& self) { self.join(); });
    ASSERT_TRUE(t.start(ThreadPriority_GP(0), 0));
    t.join();
    t.closeHandle();
    EXPECT_EQ(t.runs.load(), 1);
}
