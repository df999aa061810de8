#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 15 ("Remapper"): gives every bin the magnitude of another bin, chosen
// through a pseudo-random permutation of the bins that can be renewed at a
// set interval. Phases are kept.
//
// A renewal starts from the identity and swaps `bands` pairs of runs of
// `width` bins; the run starts come from the cube and fifth power of a
// counter (32-bit, wrapping) modulo N/2, the counter stepped by a seed
// 0..20 that advances with every renewal.
//
// Parameters: 0 "Bands" (swaps, 0..50; default 0), 1 "Width" (bins per swap,
// 1..11; default 1.0), 2 "Rot" (renewal period in hops, 1..101, where 100
// and more switch the periodic renewal off; default 0). The permutation
// lives in the slot's pool and is the identity after an FFT-size change.
class SpecRemapper : public virtual ModulationChurn
{
public:
    static constexpr int32_t specRemapperType = 15;
    static constexpr int32_t maxSeed = 20;
    static constexpr int32_t rotationOff = 100;

    SpecRemapper(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                 double sampleRate, int16_t channels);
    ~SpecRemapper() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Takes the permutation from the pool and makes it the identity; not
    // ready when the pool cannot give it.
    void setFftSize(int32_t n) override;

    int32_t getType() const override { return specRemapperType; }
    void getName(char* out) const override;
    // "none" for other indices; the channel is not looked at. "Rot" shows
    // the effective value (the one the last hop used).
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // For inspection.
    int32_t getBands() const { return bands_; }
    int32_t getWidth() const { return width_; }
    int32_t getRotation() const { return rotation_; }
    int32_t getCounter() const { return counter_; }
    int32_t getSeed() const { return seed_; }
    // Entry k of the permutation (k itself outside it or without one).
    uint32_t getMapEntry(int32_t k) const;

private:
    void renew(int32_t count);

    int32_t bands_ = 0;
    int32_t width_ = 1;
    int32_t rotation_ = rotationOff;
    int32_t counter_ = 0;
    int32_t seed_ = 0;
    uint32_t* map_ = nullptr; // N/2 entries from the pool
};
