/*
 * Starts and stops the library and checks what changes with it: the initialised flags, the
 * registered main thread and the process's new handler. These are process-wide, so the fixture
 * skips a test that finds the library already running, and a test that starts it in this process
 * stops it again with Exit_GP. A second start without a stop ends the process, so that case runs
 * in a child.
 */
#include "System/Init_GP.h"

#include <gtest/gtest.h>

#include <new>

#include "System/Message_GP.h"
#include "Threading/CriticalSection_GP.h"
#include "Threading/MainThread_GP.h"
#include "Threading/Thread_GP.h"

namespace {

void someoneElsesNewHandler() {}

class InitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (isInitialised_GP())
            GTEST_SKIP() << "the library was left started by an earlier test";
    }
};

} // namespace

TEST_F(InitTest, StartStopStartAgain)
{
    // The second round shows that Exit_GP leaves nothing behind that blocks a new start.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Init_GP());
        EXPECT_TRUE(isInitialised_GP());
        EXPECT_TRUE(Thread_GP::isInitialised());
        ASSERT_NE(MainThread_GP::getRegistered(), nullptr);
        EXPECT_EQ(MainThread_GP::getRegistered()->getThreadId(), Thread_GP::getCurrentThreadId());

        CriticalSection_GP lock;
        EXPECT_TRUE(lock.create());
        lock.enter();
        lock.leave();
        lock.destroy();

        Exit_GP();
        EXPECT_FALSE(isInitialised_GP());
        EXPECT_FALSE(Thread_GP::isInitialised());
        EXPECT_EQ(MainThread_GP::getRegistered(), nullptr);
    }
}

TEST_F(InitTest, LeavesTheProcessNewHandlerAlone)
{
    // The host's new handler must be the same before, during and after.
    std::new_handler before = std::set_new_handler(&someoneElsesNewHandler);
    ASSERT_TRUE(Init_GP());
    EXPECT_EQ(std::get_new_handler(), &someoneElsesNewHandler);
    Exit_GP();
    EXPECT_EQ(std::get_new_handler(), &someoneElsesNewHandler);
    // Put back before the second half, which repeats the checks with the handler the process had
    // at first, possibly null.
    std::set_new_handler(before);

    ASSERT_TRUE(Init_GP());
    EXPECT_EQ(std::get_new_handler(), before);
    Exit_GP();
    EXPECT_EQ(std::get_new_handler(), before);
}

TEST_F(InitTest, ExitWithoutInitIsHarmless)
{
    Exit_GP();
    EXPECT_FALSE(isInitialised_GP());
    ASSERT_TRUE(Init_GP());
    Exit_GP();
}

TEST_F(InitTest, SecondStartUpIsFatal)
{
    // This style runs the test binary afresh for the child, so threads of this process cannot
    // disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Message_GP::setHandler(nullptr); // the default box: standard error
            Init_GP();
            Init_GP();
        },
        ::testing::ExitedWithCode(1), "Error Init_GP\\.cpp:47");
    // Both starts happened in the child, so this process is still not started.
    EXPECT_FALSE(isInitialised_GP());
}
