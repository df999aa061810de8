#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 5: a spectral delay of up to 63 hops through a ring of 64 stored
// frames, with an automatic sweep of the delay setting.
//
// Parameters: 0 "Azimuth" (the delay setting 0..63), 1 "Automode" (on from
// 0.5: the setting sweeps up and down by itself), 2 "Autorange" (the sweep's
// step per hop). A setting d reads the frame written 64 - d hops ago, so 63
// is one hop of delay, 1 is 63 hops, and 0 passes the current spectrum.
//
// The 64 frames (N + 4 floats each) come from the effect's pool in
// setFftSize; without all of them the effect stays not ready. The frames are
// shared by all channels of a call.
class Sponge : public virtual ModulationChurn
{
public:
    static constexpr int32_t spongeType = 5;
    static constexpr int frameCount = 64;
    static constexpr int maxDelaySetting = frameCount - 1;
    // Floats past N in every stored frame.
    static constexpr int32_t frameSlack = 4;

    Sponge(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap, double sampleRate,
           int16_t channels);
    ~Sponge() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Both indices to 0, sweep upward, automatic mode off, step 0.5; the pool
    // is reset and the 64 frames taken anew (silent).
    void setFftSize(int32_t n) override;

    int32_t getType() const override;
    void getName(char* out) const override;
    // Nothing is written for a channel out of range; "none" past index 2.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The current delay setting 0..63 (what the sweep has reached).
    float getAzimuth() const { return azimuth_; }

private:
    // The delay setting of this hop; moves the sweep on in automatic mode.
    float nextDelaySetting();

    // Where the imaginary parts start inside a stored frame (N / 2 + 1).
    uint16_t imaginaryOffset_ = 64;
    uint32_t writeIndex_ = 0;
    uint32_t readIndex_ = 0;
    bool automatic_ = false;
    bool upward_ = true;
    float* frames_[frameCount] = {};
    float azimuth_ = 0.0f;
    float step_ = 0.5f;
};
