#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 8: a comb through the spectrum. From the offset bin up, the bins at
// multiples of (spread + 1) pass and every bin between them is scaled by the
// depth's factor; bins below the offset are never touched. Spread 0 leaves the
// spectrum alone. No memory between hops, so the churn is ready at once and
// uses the base FFT-size setter.
class HorseTail : public virtual ModulationChurn
{
public:
    static constexpr int32_t horseTailType = 8;

    enum Parameter
    {
        spreadParameter = 0, // spacing of the comb: e^3 x N/2 bins
        offsetParameter = 1, // first bin of the comb: e^3 x N/2
        depthParameter = 2   // the attenuated bins are scaled by 1 - e
    };

    HorseTail(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
              double sampleRate, int16_t channels);
    ~HorseTail() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override { return horseTailType; }
    void getName(char* out) const override;
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The working values of the last hop (audio thread).
    int32_t getSpread() const { return spread_; }
    int32_t getOffset() const { return offset_; }
    float getFactor() const { return factor_; }

private:
    void update();
    // The integer part of p x (e x p) x N/2 for one parameter, as the spread
    // and offset displays show it.
    int32_t displayedBins(int index) const;

    int32_t spread_ = 0;
    int32_t offset_ = 0;
    float factor_ = 1.0f;
};
