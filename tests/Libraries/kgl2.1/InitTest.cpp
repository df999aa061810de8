/*
 * Starts and stops the toolkit twice in one process, then checks that a second start without a
 * stop between ends the process. The started state is shared by the whole process, so the fixture
 * skips a test that finds it already set.
 */
#include "Init_KGL.h"

#include "Framework/ControlRegistry.h"
#include "System/Message_GP.h"

#include <gtest/gtest.h>

namespace
{

Control_KGL* noControl()
{
    return nullptr;
}

class KglInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (isInitialised_KGL())
            GTEST_SKIP() << "the toolkit was left started by an earlier test";
    }
};

TEST_F(KglInitTest, StartStopStartAgain)
{
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(Init_KGL());
        EXPECT_TRUE(isInitialised_KGL());
        // Gives the stop something to remove, so the count of 0 proves clearing.
        ControlRegistry::add("Thing", noControl);
        Exit_KGL();
        EXPECT_FALSE(isInitialised_KGL());
        EXPECT_EQ(ControlRegistry::getEntryCount(), 0u);
    }
    Exit_KGL(); // without a start-up: harmless
}

TEST_F(KglInitTest, SecondStartUpIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so this one stays unstarted.
    EXPECT_EXIT(
        {
            Message_GP::setHandler(nullptr);
            Init_KGL();
            Init_KGL();
        },
        ::testing::ExitedWithCode(1), "Error Init_KGL\\.cpp:46");
    EXPECT_FALSE(isInitialised_KGL());
}

} // namespace
