#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 2: rewrites the bins that stand out against a running peak.
//
// Walking up the spectrum, the running maximum m is the largest real or
// imaginary value met so far (never below 0). A bin whose real or imaginary
// part exceeds (1 - Thresh)^3 x m is replaced by (m - part) x Power^3 in both
// parts. The comparisons use the signed parts, not the magnitude.
//
// Parameters: 0 "Thresh", 1 "Power". No working memory.
class JelloMold : public virtual ModulationChurn
{
public:
    static constexpr int32_t jelloMoldType = 2;

    JelloMold(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
              double sampleRate, int16_t channels);
    ~JelloMold() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override { return jelloMoldType; }
    void getName(char* out) const override;
    // "none" for indices 2 and 3; the channel is not looked at.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // For inspection: the working values of the last update.
    float getThresholdFactor() const { return thresholdFactor_; }
    float getPower() const { return power_; }
    float getRunningMaximum() const { return runningMaximum_; }

private:
    // A gain as whole dB, or " -oo" for silence.
    static void writeGainDb(char* out, float gain);

    float runningMaximum_ = 0.0f;
    float thresholdFactor_ = 1.0f;
    float power_ = 0.0f;
};
