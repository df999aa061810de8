#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 11: every bin from 1 up is scaled by a fresh draw of the engine's
// uniform noise (0 to just under 0.5), and a bin whose draw does not exceed
// amount - 0.1 is silenced. So every bin loses at least 6 dB; from an amount
// of about 0.6 on the spectrum above DC is gone. Bin 0 is never touched. At
// amount 0 nothing happens and no noise is drawn. No memory between hops.
class PhaseBlaster : public virtual ModulationChurn
{
public:
    static constexpr int32_t phaseBlasterType = 11;

    enum Parameter
    {
        amountParameter = 0
    };

    PhaseBlaster(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                 double sampleRate, int16_t channels);
    ~PhaseBlaster() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override { return phaseBlasterType; }
    void getName(char* out) const override;
    // Both write nothing for a channel out of range.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The working value of the last hop (audio thread).
    float getAmount() const { return amount_; }

private:
    float amount_ = 0.0f;
};
