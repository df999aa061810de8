/*
 * Checks the event in both reset modes: a manual reset event stays signalled until reset() is
 * called, while an auto reset event is cleared by the wait it satisfies. A limit of 0 makes wait()
 * a plain probe, which on an auto reset event also uses up the signal. The later tests use real
 * threads to show how many waiters a signal releases and that a timed wait can end either way.
 */
#include "Threading/Event_GP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(Event, CreateOnceCloseAndCreateAgain)
{
    Event_GP e;
    EXPECT_FALSE(e.isCreated());
    ASSERT_TRUE(e.create(false));
    EXPECT_FALSE(e.create(true)); // only when none is held
    EXPECT_FALSE(e.wait(0));      // made not signalled
    e.close();
    EXPECT_FALSE(e.isCreated());
    e.close();
    ASSERT_TRUE(e.create(true));
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, ResetModes)
{
    struct Case
    {
        bool manualReset;
        bool signalledAfterOneWait;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manualReset ? "manual reset" : "auto reset");
        Event_GP e;
        ASSERT_TRUE(e.create(c.manualReset));
        e.signal();
        e.signal(); // signals do not add up
        EXPECT_TRUE(e.wait(0));
        // In auto reset mode the first wait took the signal, and the second signal() above left
        // nothing extra behind.
        EXPECT_EQ(e.wait(0), c.signalledAfterOneWait);
        e.signal();
        e.reset();
        EXPECT_FALSE(e.wait(0));
        e.signal();
        e.wait(); // returns at once
        EXPECT_EQ(e.wait(0), c.signalledAfterOneWait);
    }
}

TEST(Event, ManualResetReleasesEveryWaiterAutoResetOneWaiterPerSignal)
{
    for (bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        Event_GP e;
        ASSERT_TRUE(e.create(manual));
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back([&] {
                e.wait();
                ++released;
            });
        if (manual) {
            // One signal is enough even for threads that have not reached wait() yet, as the event
            // stays set.
            e.signal();
        } else {
            for (int i = 0; i < 4; ++i) {
                // Each signal lets exactly one waiter through.
                while (released.load() != i)
                    std::this_thread::yield();
                // The next signal must wait until this one has been taken, because two signals in
                // a row would merge into one and leave a waiter blocked forever.
                e.signal();
                while (released.load() == i)
                    std::this_thread::yield();
                EXPECT_EQ(released.load(), i + 1);
            }
        }
        for (auto& w : waiters)
            w.join();
        EXPECT_EQ(released.load(), 4);
        // The manual event is still set, while the four waiters used up all four automatic
        // signals.
        EXPECT_EQ(e.wait(0), manual);
    }
}

TEST(Event, TimedWaitGivesUpAndWakesOnSignal)
{
    Event_GP e;
    ASSERT_TRUE(e.create(false));
    EXPECT_FALSE(e.wait(20));
    std::thread signaller([&] { e.signal(); });
    // The signal may arrive before this wait starts and is kept until then. The long limit only
    // bounds a failing run.
    EXPECT_TRUE(e.wait(60000));
    signaller.join();
}
