#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 10: a spectral gate. Every bin whose magnitude lies below the threshold
// (or, inverted, above it) is scaled by 1 - depth; a bin exactly at the
// threshold is left alone. The threshold is in the spectrum's own magnitude
// units, thresh^3 x N. No memory between hops.
class Imprint : public virtual ModulationChurn
{
public:
    static constexpr int32_t imprintType = 10;

    enum Parameter
    {
        depthParameter = 0,     // gated bins are scaled by 1 - e
        thresholdParameter = 1, // e^3 x N
        invertParameter = 2     // from 0.5 on, the bins above the threshold are gated
    };

    Imprint(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
            double sampleRate, int16_t channels);
    ~Imprint() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Only the base setter, with the churn not ready while it runs.
    void setFftSize(int32_t n) override;

    int32_t getType() const override { return imprintType; }
    void getName(char* out) const override;
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    // Nothing is written for a channel out of range.
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The working values of the last hop (audio thread).
    float getThreshold() const { return threshold_; }
    float getFactor() const { return factor_; }
    bool isInverted() const { return invert_; }

private:
    void update();

    float threshold_ = 0.0f;
    float factor_ = 1.0f;
    bool invert_ = false;
};
