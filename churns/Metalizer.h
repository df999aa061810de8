#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 14: smooths the magnitudes along the frequency axis inside a window of
// bins, a one-pole filter run from the window's low edge upwards that keeps
// each bin's phase.
//
// Parameters (defaults 0.5 each): 0 "Amount" (the filter coefficient is its
// square root, 1.0 taken as 0.99), 1 "Offset" (the window's centre, 0..N/2
// bins), 2 "Range" (its width, 0..N/2 bins). No working memory.
class Metalizer : public virtual ModulationChurn
{
public:
    static constexpr int32_t metalizerType = 14;
    static constexpr float defaultValue = 0.5f;

    Metalizer(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
              double sampleRate, int16_t channels);
    ~Metalizer() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    void setFftSize(int32_t n) override;

    int32_t getType() const override { return metalizerType; }
    void getName(char* out) const override;
    // "none" for other indices; the channel is not looked at.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // For inspection: the working values of the last update.
    float getSmoothing() const { return a_; }
    float getOffset() const { return offset_; }
    float getRange() const { return range_; }

private:
    float a_ = 0.0f;
    float offset_ = 0.0f;
    float range_ = 0.0f;
};
