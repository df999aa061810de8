/*
 * Checks the timer's tick arithmetic with fixed counts, its clock with a real sleep, and the
 * atomic counter with competing threads. A timer records 64-bit start and stop counts.
 * getElapsed() reduces their difference to 32 bits, while getElapsedSeconds() keeps its full
 * width.
 */
#include "Threading/Timer_GP.h"

#include <gtest/gtest.h>

#include <thread>

#include "Threading/AtomicCounter_GP.h"

TEST(Timer, ElapsedKeepsTheLowWordsAndWraps)
{
    struct Case
    {
        int64_t start, stop;
        uint32_t elapsed;
    };
    // The difference is taken modulo 2^32: 0x10 - 0xFFFFFFF0 wraps to 0x20, which is 32. A stop
    // one tick before the start gives 0xFFFFFFFF.
    const Case cases[] = {
        {0xFFFFFFF0LL, 0x00000010LL, 32},                  // low words only, as recorded
        {0xFFFFFFF0LL, 0x100000010LL, 32},                 // the same across the carry
        {0x123400000000LL, 0x123400000100LL, 0x100},
        {5, 5, 0},
        {0, 0xFFFFFFFFLL, 0xFFFFFFFFu},
        {0, 0x100000000LL, 0},                             // one wrap later: 429.5 s
        {1000, 999, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        Timer_GP t;
        t.startCount = c.start;
        t.stopCount = c.stop;
        EXPECT_EQ(Timer_GP::getElapsed(t), c.elapsed) << std::hex << c.start << " -> " << c.stop;
    }
    Timer_GP t;
    t.startCount = 0;
    t.stopCount = 0x100000000LL;
    // getElapsed() gives 0 for these same counts, but the seconds come to about 429.4967.
    EXPECT_NEAR(Timer_GP::getElapsedSeconds(t), 4294967296.0 / 1e7, 1e-9);
}

TEST(Timer, CountsMonotonicTimeInTicksOf100Nanoseconds)
{
    EXPECT_EQ(Timer_GP::getTicksPerSecond(), 10000000);
    Timer_GP t;
    EXPECT_EQ(t.startCount, 0);
    EXPECT_EQ(t.stopCount, 0);
    const int64_t a = t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t b = t.stop();
    EXPECT_EQ(a, t.startCount);
    EXPECT_EQ(b, t.stopCount);
    const double seconds = Timer_GP::getElapsed(t) / static_cast<double>(Timer_GP::getTicksPerSecond());
    // The lower bound leaves a little slack under the 20 ms sleep, and the upper one allows for a
    // busy machine.
    EXPECT_GE(seconds, 0.019);
    EXPECT_LT(seconds, 10.0);
    EXPECT_DOUBLE_EQ(Timer_GP::getElapsedSeconds(t), (b - a) / 1e7);
}

TEST(AtomicCounter, CountsAcrossThreads)
{
    AtomicCounter_GP c;
    EXPECT_EQ(c.get(), 0);
    c.set(10);
    EXPECT_EQ(c.increment(), 11);
    EXPECT_EQ(c.decrement(), 10);
    c.set(0);
    // Two threads count up and one down, so 200000 - 100000 must remain if no update is lost.
    std::thread a([&] { for (int i = 0; i < 100000; ++i) c.increment(); });
    std::thread b([&] { for (int i = 0; i < 100000; ++i) c.decrement(); });
    std::thread d([&] { for (int i = 0; i < 100000; ++i) c.increment(); });
    a.join();
    b.join();
    d.join();
    EXPECT_EQ(c.get(), 100000);
}
