#pragma once

#include <atomic>
#include <cstdint>

#include "churns/ModulationChurn.h"

// The common part of the two cut filters (EasyFilter and Razor): a low cut, a
// high cut and a gain in whole decibels, applied per bin through two slope
// tables of N entries each. Each table holds its slope in one half and unity
// in the other; reading it at an offset moves the cut without rebuilding
// anything:
//
//   g(k) = lowCut[h + k - lowCutBin] x highCut[h - highCutBin + k] x gain
//
// with h = N/2, so lowCut[h] lands on the low-cut bin and highCut[h] on the
// high-cut bin. The concrete filter supplies the slopes (fillTables).
//
// The cut frequencies run logarithmically from 1 Hz to half the sample rate
// through L = log10(rate / 2), which is taken when the FFT size is set: a
// sample-rate change alone leaves L, and thereby the cut frequencies, as
// they were.
//
// Threads: process on the audio thread; setFftSize while processing is
// suspended. The gain in dB is written by process and read by the display.
class SpectralCutFilter : public virtual ModulationChurn
{
public:
    enum Parameter
    {
        highCutParameter = 0, // (rate/2)^(1 - v) Hz: 0 no cut, 1 cuts above 1 Hz
        gainParameter = 1,    // integer part of 12 v dB
        lowCutParameter = 2   // (rate/2)^v Hz: 0 no cut (1 Hz), 1 cuts below rate/2
    };

    ~SpectralCutFilter() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Not ready, then the tables anew from the pool (which is reset first) and
    // L from the current sample rate; ready only when both tables were had.
    void setFftSize(int32_t n) override;

    // Names and displays write nothing for a channel out of range.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The working values of the last hop (audio thread) and the tables, for
    // displays and checks.
    int32_t getLowCutBin() const { return lowCutBin_; }
    int32_t getHighCutBin() const { return getHalfSize() - highCutOffset_; }
    float getGain() const { return gain_; }
    float getGainDb() const { return gainDb_.load(std::memory_order_relaxed); }
    const float* getLowCutTable() const { return lowCutTable_; }
    const float* getHighCutTable() const { return highCutTable_; }

protected:
    // The virtual base is built by the concrete filter.
    SpectralCutFilter();

    // The concrete filter's constructor calls this last: tables for the
    // constructor's FFT size, then all three parameters 0.0.
    void setUp();

    // Fills entries 0..n-1 of both tables for h = n / 2.
    virtual void fillTables(float* lowCut, float* highCut, int32_t h, int32_t n) const = 0;

private:
    void update();
    // The integer part of 10^(v L) / (width of one bin) + 0.5, within 0..h
    // (a stale L after a sample-rate change could otherwise reach past h).
    int32_t cutBin(float v) const;

    float* lowCutTable_ = nullptr;
    float* highCutTable_ = nullptr;
    int32_t lowCutBin_ = 0;
    int32_t highCutOffset_ = 0;
    float gain_ = 1.0f;
    std::atomic<float> gainDb_{0.0f};
    std::atomic<float> logHalfRate_{0.0f};
};
