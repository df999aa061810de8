#include "Threading/Thread_GP.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Notes the scheduler policy and nice value it runs with.
class SchedulingProbe : public Thread_GP
{
public:
    std::atomic<int> policy{-1};
    std::atomic<int> niceValue{0};

protected:
    void run() override
    {
        sched_param param{};
        int p = -1;
        pthread_getschedparam(pthread_self(), &p, &param);
        policy = p;
        errno = 0;
        niceValue = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }
};

int callerNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

} // namespace

// Lowering a thread's priority is always allowed, so those levels must take
// effect before run() begins.
TEST(ThreadScheduling, LoweredPrioritiesAreInForceWhenRunStarts)
{
    const int base = callerNice();
    struct Case
    {
        int level;
        int policy;
        int niceDelta;
    };
    const Case cases[] = {
        {0, SCHED_OTHER, 0},
        {2, SCHED_OTHER, 5},
        {5, SCHED_IDLE, 0},
    };
    for (const Case& c : cases) {
        SchedulingProbe t;
        ASSERT_TRUE(t.start(ThreadPriority_GP(c.level), 0));
        t.join();
        t.closeHandle();
        EXPECT_EQ(t.policy.load(), c.policy) << "level " << c.level;
        EXPECT_EQ(t.niceValue.load(), std::min(base + c.niceDelta, 19)) << "level " << c.level;
    }
}
