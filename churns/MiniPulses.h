#pragma once

#include <cstdint>
#include <optional>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ModulationChurn.h"

// Type 9: accumulates the spectrum with feedback and lets it out as a train
// of pulses. A counter runs from 1 up to the period and back to 1; each hop
// gives the accumulated spectrum divided by the counter squared, so the
// output is loudest on the hop where the counter returns to 1.
//
// Parameters: 0 "size" (the period, 1..64 hops), 1 "FB" (the accumulator's
// feedback), 2 "Gain" (1 + 9 x e2).
//
// The accumulator (N values) comes from the effect's pool in setFftSize;
// without it the effect stays not ready. It is shared by all channels of a
// call.
class MiniPulses : public virtual ModulationChurn
{
public:
    static constexpr int32_t miniPulsesType = 9;

    MiniPulses(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
               double sampleRate, int16_t channels);
    ~MiniPulses() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // The accumulator is dropped, the pool reset and a silent one taken anew;
    // the counter starts at 1.
    void setFftSize(int32_t n) override;

    int32_t getType() const override;
    void getName(char* out) const override;
    // "none" as the name past index 2, no display there; the channel is not
    // looked at.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    uint32_t getPulseCounter() const { return pulseCounter_; }
    uint32_t getPeriod() const { return period_; }

private:
    float feedback_ = 0.0f;
    float gain_ = 1.0f;
    uint32_t pulseCounter_ = 1;
    uint32_t period_ = 1;
    std::optional<SpectrumBuffer> accumulator_;
};
