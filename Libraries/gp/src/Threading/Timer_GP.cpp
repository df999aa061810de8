/*
 * Stores the monotonic clock readings that getElapsed and getElapsedSeconds later subtract.
 */
#include "Threading/Timer_GP.h"

int64_t Timer_GP::start()
{
    startCount = now();
    return startCount;
}

int64_t Timer_GP::stop()
{
    stopCount = now();
    return stopCount;
}
