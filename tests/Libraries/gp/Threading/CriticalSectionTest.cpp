/*
 * Checks the recursive lock, its scope guard and the pool that supplies the lock bodies. A
 * CriticalSection_GP has no body until create() takes one from the pool, and gives it back in
 * destroy() or its destructor. Because the owner may always enter again, whether a lock is held
 * can only be seen from a second thread, which otherThreadCanTake() starts. The pool tests count
 * bodies in use relative to a starting value where other locks might exist.
 */
#include "Threading/CriticalSection_GP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Threading/CriticalSectionLock_GP.h"
#include "Threading/CriticalSection_GP_DA.h"
#include "Threading/Event_GP.h"

namespace {

// Asks from another thread whether the lock can be taken there.
template <typename Lock>
bool otherThreadCanTake(Lock& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.tryEnter();
        // The thread that entered must also leave, so this happens here and not after the join.
        if (taken)
            lock.leave();
    });
    // Joining first makes it sound to read the plain bool that the other thread wrote.
    other.join();
    return taken;
}

} // namespace

TEST(CriticalSection, RecursiveForItsOwnerAndRefusedToOthersUntilFullyLeft)
{
    CriticalSection_GP lock;
    EXPECT_FALSE(lock.isCreated());
    ASSERT_TRUE(lock.create());
    CriticalSection_GP_DA* body = lock.body();
    ASSERT_TRUE(lock.create()); // twice keeps the first body
    EXPECT_EQ(lock.body(), body);

    EXPECT_TRUE(otherThreadCanTake(lock));
    lock.enter();
    lock.enter();
    // This makes the third entry, so three calls to leave() are needed before another thread gets
    // in.
    EXPECT_TRUE(lock.tryEnter()); // the owner may enter again, also by trying
    EXPECT_FALSE(otherThreadCanTake(lock));
    lock.leave();
    lock.leave();
    EXPECT_FALSE(otherThreadCanTake(lock)); // still held once
    lock.leave();
    EXPECT_TRUE(otherThreadCanTake(lock));
}

TEST(CriticalSection, TryEnterNeverWaitsWhileAnotherThreadHoldsTheLock)
{
    CriticalSection_GP lock;
    ASSERT_TRUE(lock.create());
    Event_GP held, release;
    ASSERT_TRUE(held.create(true));
    ASSERT_TRUE(release.create(true));
    std::thread holder([&] {
        CriticalSectionLock_GP guard(lock);
        held.signal();
        release.wait();
    });
    // Without this wait the loop could run before the holder has the lock, and tryEnter() would
    // succeed.
    held.wait();
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(lock.tryEnter());
    {
        // A guard that did not get the lock must not leave it when its scope ends.
        CriticalSectionLock_GP attempt(lock, std::try_to_lock);
        EXPECT_FALSE(attempt.ownsLock());
    }
    // This has to come before the join, because the holder keeps waiting for it while it owns the
    // lock.
    release.signal();
    holder.join();
    CriticalSectionLock_GP attempt(lock, std::try_to_lock);
    EXPECT_TRUE(attempt.ownsLock());
}

TEST(CriticalSection, ExcludesOtherThreads)
{
    CriticalSection_GP lock;
    ASSERT_TRUE(lock.create());
    long counter = 0; // plain on purpose: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CriticalSectionLock_GP guard(lock);
                // Entering twice puts recursion under contention as well. A lost update would
                // leave the total below 4 * 20000 = 80000.
                CriticalSectionLock_GP nested(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(CriticalSection, GuardLeavesWhenAnExceptionPasses)
{
    // The body type is used directly here, with init() and release() in place of create() and
    // destroy(). The guard accepts either type.
    CriticalSection_GP_DA lock;
    ASSERT_TRUE(lock.init());
    EXPECT_THROW(
        {
            CriticalSectionLock_GP guard(lock);
            throw std::runtime_error("passing through");
        },
        std::runtime_error);
    // Asking from this thread would prove nothing, since a lock left held by it would let it in
    // again.
    EXPECT_TRUE(otherThreadCanTake(lock));
    lock.release();
    EXPECT_FALSE(lock.isInitialised());
}

TEST(CriticalSection, BodiesComeFromThePoolAndGoBack)
{
    const int before = CriticalSection_GP::poolBodiesInUse();
    {
        std::vector<CriticalSection_GP> locks(100); // more than the first page
        for (auto& l : locks)
            ASSERT_TRUE(l.create());
        EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), before + 100);
        locks[3].destroy();
        EXPECT_FALSE(locks[3].isCreated());
        locks[3].destroy(); // nothing when not created
        EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), before + 99);
        for (auto& l : locks)
            if (l.isCreated()) {
                l.enter();
                l.leave();
            }
    }
    // The remaining 99 bodies went back through the destructors alone.
    EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), before);
}

TEST(CriticalSection, ALockOutlivingThePoolShutdownStaysUsable)
{
    ASSERT_TRUE(CriticalSection_GP::initPool());
    CriticalSection_GP lock;
    ASSERT_TRUE(lock.create());
    // The pool is shut down while the lock still has its body, which must keep working until
    // destroy() hands it back.
    CriticalSection_GP::exitPool();
    lock.enter();
    EXPECT_TRUE(otherThreadCanTake(lock) == false);
    lock.leave();
    lock.destroy();
    EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), 0);
    CriticalSection_GP::exitPool();
}

TEST(CriticalSection, LockPoolPagesGrowToSixHundredAndFortyBodies)
{
    // Pages of 40, 80, 160, 320 and 640 bodies hold 1240; one more needs a
    // sixth page, and no page may outgrow 640 bodies.
    const int before = CriticalSection_GP::poolBodiesInUse();
    // The first 1240 bodies fill five pages, and the other 641 fill a sixth page of 640 and need
    // one more. A sixth page that doubled again to 1280 would show up in the largest page size.
    std::vector<CriticalSection_GP> locks(std::size_t(1241 + 640));
    for (auto& l : locks)
        ASSERT_TRUE(l.create());
    EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), before + int(locks.size()));
    EXPECT_EQ(CriticalSection_GP::poolLargestPageBodies(), 640);
    locks.clear();
    EXPECT_EQ(CriticalSection_GP::poolBodiesInUse(), before);
}
