#pragma once

#include <cstdint>

// A thread priority on the library's portable scale. Built from a level
// 0..8, it holds the classic Windows priority value the level stands for
// (0 normal, 2 highest, -2 lowest, 15 time critical, -15 idle); the thread
// layer maps that value onto the scheduler as well as it is allowed to.
class ThreadPriority_GP
{
public:
    enum Value : int32_t
    {
        normal = 0,
        highest = 2,
        lowest = -2,
        timeCritical = 15,
        idle = -15,
    };

    constexpr explicit ThreadPriority_GP(int level = 0) : value_(valueForLevel(level)) {}

    constexpr int32_t value() const { return value_; }

    static constexpr int32_t valueForLevel(int level)
    {
        constexpr int32_t table[] = {normal, highest, lowest, timeCritical, timeCritical, idle, normal, normal, normal};
        return (level >= 0 && level < 9) ? table[level] : normal;
    }

private:
    int32_t value_;
};
