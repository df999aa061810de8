#pragma once

#include <cstdint>

#include "churns/SpectralCutFilter.h"

// Type 12: low cut, high cut and gain with steep but finite slopes, 400 dB
// across the whole spectrum: a bin d bins beyond a cut loses the integer part
// of 400 d / (N/2) dB. All parameters 0 pass the spectrum unchanged.
class EasyFilter : public SpectralCutFilter
{
public:
    static constexpr int32_t easyFilterType = 12;

    EasyFilter(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
               double sampleRate, int16_t channels);
    ~EasyFilter() override;

    int32_t getType() const override { return easyFilterType; }
    void getName(char* out) const override;

protected:
    void fillTables(float* lowCut, float* highCut, int32_t h, int32_t n) const override;
};
