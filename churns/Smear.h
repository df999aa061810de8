#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 4: skews real against imaginary parts: every bin's real part is scaled
// by 1 - depth and its imaginary part by 1 + depth, which turns the phases
// towards +-90 degrees. Parameter 0 "depth". No working memory.
class Smear : public virtual ModulationChurn
{
public:
    static constexpr int32_t smearType = 4;

    Smear(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
          double sampleRate, int16_t channels);
    ~Smear() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override { return smearType; }
    void getName(char* out) const override;
    // "none" for indices 1 to 3; the channel is not looked at.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    float getDepth() const { return depth_; }

private:
    float depth_ = 0.0f;
};
