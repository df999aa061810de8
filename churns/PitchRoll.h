#pragma once

#include <cstdint>

#include "churns/ModulationChurn.h"

// Type 3: shifts the whole spectrum up or down by a number of bins,
// trunc((shift - 0.5) x N/4), so between -N/8 and +N/8. The bins that the
// shift uncovers become silent.
//
// Parameter 0 " shift bands "; it has no default, so a fresh Pitch Roll
// shifts down by N/8 bins until the parameter is set. No working memory.
class PitchRoll : public virtual ModulationChurn
{
public:
    static constexpr int32_t pitchRollType = 3;

    PitchRoll(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
              double sampleRate, int16_t channels);
    ~PitchRoll() override;

    void process(SpectrumBuffer** spectra, int32_t count, int32_t hop) override;

    int32_t getType() const override { return pitchRollType; }
    void getName(char* out) const override;
    // "none" for other indices; nothing at all for a channel out of range.
    void getParameterName(uint16_t channel, uint16_t index, char* out) const override;
    void getParameterDisplay(uint16_t channel, uint16_t index, char* out) const override;

    // The shift of the last update, in bins (positive: upwards).
    int32_t getShift() const { return shift_; }

private:
    // trunc((-0.5 + value) x (N/2 x 0.5)), kept within the bins.
    int32_t shiftFor(float value) const;

    int32_t shift_ = 0;
};
