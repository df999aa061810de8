#pragma once

#include "churns/ModulationChurn.h"

// Type 0: the churn of an empty effect slot, and what the factory makes for
// any type id it has no effect for. No parameters of its own; process leaves
// the spectra as they are.
class BypassChurn : public virtual ModulationChurn
{
public:
    BypassChurn(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                double sampleRate, int16_t channels);
    ~BypassChurn() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    int32_t getType() const override;
    void getName(char* out) const override;
};
