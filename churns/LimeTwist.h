#pragma once

#include <cstdint>
#include <optional>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ModulationChurn.h"

// Type 7: scatters the bins in time. Every bin of a hop is sent into one of
// the next frames of a ring of 32, chosen at random from the engine's noise,
// and the ring's current frame is what comes out. Parameter 0 "max Twist"
// sets the spread (0..31); since the noise stops at 32767 a bin is delayed by
// at most half of it (15 hops).
//
// The ring's storage comes from the effect's pool in setFftSize; without all
// 32 frames the effect stays not ready. The ring is shared by all channels of
// a call.
class LimeTwist : public virtual ModulationChurn
{
public:
    static constexpr int32_t limeTwistType = 7;
    static constexpr int ringSize = 32;
    static constexpr int maxTwistRange = ringSize - 1;

    LimeTwist(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
              double sampleRate, int16_t channels);
    ~LimeTwist() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // The ring is dropped, the pool reset and 32 silent frames taken anew;
    // the position starts at 0.
    void setFftSize(int32_t n) override;

    int32_t getType() const override;
    void getName(char* out) const override;
    // "none" past index 0; the channel is not looked at.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The ring slot that comes out next.
    int32_t getPosition() const { return position_; }
    int32_t getMaxTwist() const { return maxTwist_; }

private:
    void dropRing();
    int32_t nextNoise();

    int32_t position_ = 0;
    int32_t maxTwist_ = 1;
    std::optional<SpectrumBuffer> ring_[ringSize];
};
