#pragma once

#include <cstdint>

#include "churns/SpectralCutFilter.h"

// Type 13: low cut, high cut and gain that cut to silence. The low-cut bin
// and the high-cut bin themselves are doubled (quadrupled when they are the
// same bin), so with all parameters 0 bin 0 comes out doubled.
class Razor : public SpectralCutFilter
{
public:
    static constexpr int32_t razorType = 13;

    Razor(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
          double sampleRate, int16_t channels);
    ~Razor() override;

    int32_t getType() const override { return razorType; }
    void getName(char* out) const override;

protected:
    void fillTables(float* lowCut, float* highCut, int32_t h, int32_t n) const override;
};
