#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 1: attenuates a randomly drawn set of bins by 1 - Depth and draws a
// new set every Dur hops.
//
// The set is a table of bin numbers from the slot's pool. Its entries are
// drawn as (N/2) x noise / 65536 from the engine's noise values (0..32767),
// so the drawn bins lie in the lowest quarter of the spectrum; a bin drawn
// twice is attenuated twice.
//
// Parameters: 0 "Depth" (attenuation), 1 "Bands" (how many table entries are
// in use, up to N/2), 2 "Dur" (hops between redraws, up to 256 x B / N, B the
// engine's block size read when the FFT size is set).
class Deterioration : public virtual ModulationChurn
{
public:
    static constexpr int32_t deteriorationType = 1;

    Deterioration(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                  double sampleRate, int16_t channels);
    ~Deterioration() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Takes the bin table from the pool and draws its first entries; not
    // ready when the pool cannot give it.
    void setFftSize(int32_t n) override;

    int32_t getType() const override { return deteriorationType; }
    void getName(char* out) const override;
    // Names and displays of parameters 0..2; nothing at all for other indices,
    // and no display for a channel out of range.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // For inspection: the working values of the last update.
    int32_t getBinCount() const { return binCount_; }
    int32_t getPeriod() const { return period_; }
    int32_t getHopCounter() const { return hopCounter_; }
    float getFactor() const { return factor_; }
    // Block size over FFT size, from the last FFT-size change.
    float getHopScale() const { return u_; }
    // Table entry j (0 outside the table or without one).
    int32_t getTableEntry(int32_t j) const;

private:
    // Entries 0..count-1 of the table get new bins.
    void drawBins(int32_t count);
    int32_t noiseValue() const;

    uint16_t* binTable_ = nullptr; // N/2 entries from the pool
    int32_t binCount_ = 0;
    int32_t period_ = 0;
    int32_t hopCounter_ = 0;
    float factor_ = 1.0f;
    float u_ = 0.0f;
};
