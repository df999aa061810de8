#pragma once

#include <cstdint>

// A pseudo-random generator with the sequence of the MSVC run time's rand():
// seed 1, s = s * 214013 + 2531011, result (s >> 16) & 0x7FFF (0..32767).
// Noise, random LFO shapes and random arpeggios are tuned to this sequence,
// so every user keeps a state of its own instead of sharing the C library's.
class Random_GP
{
public:
    static constexpr int maxValue = 0x7FFF;

    explicit Random_GP(uint32_t seed = 1) : state_(seed) {}

    void seed(uint32_t s) { state_ = s; }

    int next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};
