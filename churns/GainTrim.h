#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "churns/ModulationChurn.h"

// The last output stage of the vocoder core: a gain per bin and channel, the
// equaliser the user draws in the output panel's curve editor. The editor
// sets it point by point through setParameterAt (channel, bin, 0, value 0..1),
// where value 1.0 is 0 dB, every 1/64 below it one dB less, and values at or
// below 1/128 mute the bin. Every FFT-size change makes the curves flat again.
//
// The curves live on the heap (not in a pool). Their storage only ever grows
// and holds FFT sizes up to 8192 from the start, so the editor's writes never
// land in a curve that an FFT-size change has just released.
//
// Threads: process on the audio thread; the curve points are relaxed atomic
// floats written by the editor on the GUI thread. The audio thread scales
// by a plain copy of each curve (a loop the compiler vectorises), taken
// again at the first hop after a point was set.
class GainTrim : public virtual ModulationChurn
{
public:
    static constexpr int32_t gainTrimType = 3;
    static constexpr int maxChannels = 2;
    static constexpr int gainTableSize = 128;
    // Bins the curves hold from construction on (FFT sizes up to 8192).
    static constexpr int32_t initialCurveCapacity = 4096;

    GainTrim(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
             double sampleRate, int16_t channels);
    ~GainTrim() override;

    // Every bin k < N/2 of each channel scaled by that channel's curve at k.
    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;
    // Both curves flat (1.0) over the new N/2 bins; not ready when a curve
    // cannot be allocated.
    void setFftSize(int32_t n) override;

    int32_t getType() const override { return gainTrimType; }
    void getName(char* out) const override;

    // Index 0: the channel's trim value (shown, not used by the processing).
    void setParameter(uint16_t channel, uint16_t index, float value) override;
    // One point of a curve: only for a channel in range, index 0, a value in
    // 0..1 and a bin below N/2; the bin takes gain table entry
    // trunc((1 - value) x 128), at most 127.
    void setParameterAt(uint16_t channel, uint16_t bin, uint16_t index, float value) override;
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The gain of a bin of a channel's curve; 0 outside the current curve.
    float getBinGain(int channel, int32_t bin) const;
    // Entry i of the gain table: -floor(i/2) dB for i < 127, silence at 127.
    float getTableGain(int index) const;
    float getTrimValue(int channel) const;

private:
    bool hasChannel(int channel) const;

    std::atomic<float> trimValues_[maxChannels];
    std::unique_ptr<std::atomic<float>[]> curves_[maxChannels];
    // The audio thread's copies of the curves, and the marks of a change.
    std::unique_ptr<float[]> gains_[maxChannels];
    std::atomic<bool> curveChanged_[maxChannels] = {false, false};
    int32_t curveCapacity_ = 0; // bins each curve holds
    float gainTable_[gainTableSize];
};
