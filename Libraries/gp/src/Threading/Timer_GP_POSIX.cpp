/*
 * Supplies the stopwatch's clock from CLOCK_MONOTONIC, cutting nanoseconds down to whole 100 ns
 * ticks: 250 ns gives 2.
 */
#include "Threading/Timer_GP.h"

#include <time.h>

int64_t Timer_GP::now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    static_assert(1000000000 % Timer_GP::ticksPerSecond == 0);
    constexpr int64_t nanosecondsPerTick = 1000000000 / Timer_GP::ticksPerSecond;
    return static_cast<int64_t>(ts.tv_sec) * ticksPerSecond + static_cast<int64_t>(ts.tv_nsec) / nanosecondsPerTick;
}
