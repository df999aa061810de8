#pragma once

#include <cstdint>

// A stopwatch on the monotonic clock, counting in ticks of 100 ns
// (getTicksPerSecond() = 10 000 000).
//
// getElapsed() keeps only 32 bits of the difference and so wraps every
// 2^32 ticks = 429.5 s (about 7 minutes 10 seconds); it suits block-length
// measurements. Callers convert elapsed ticks to seconds in floating point
// (elapsed / double(ticksPerSecond)), never by integer products that can
// overflow; getElapsedSeconds() uses the whole 64-bit counts.
class Timer_GP
{
public:
    static constexpr int32_t ticksPerSecond = 10000000;

    int64_t start();
    int64_t stop();

    static int32_t getTicksPerSecond() { return ticksPerSecond; }
    // The current count of the monotonic clock in ticks.
    static int64_t now();

    // The low 32 bits of stopCount minus the low 32 bits of startCount,
    // wrapping.
    static uint32_t getElapsed(Timer_GP timer)
    {
        return static_cast<uint32_t>(timer.stopCount) - static_cast<uint32_t>(timer.startCount);
    }
    static double getElapsedSeconds(Timer_GP timer)
    {
        return static_cast<double>(timer.stopCount - timer.startCount) / static_cast<double>(ticksPerSecond);
    }

    int64_t startCount = 0;
    int64_t stopCount = 0;
};
