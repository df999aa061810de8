#pragma once

#include <cstdint>

#include <fftw3.h>

#include "Kolm/FftFrame.h"

// The FFT frame over FFTW 3's real transforms. It plans the real-to-complex
// pair (out of place, see planFlags) and converts to and from the half-complex
// layout, so callers see the half-complex order and the unnormalised scaling
// of the classic rfftw interface both ways. (FFTW 3's own half-complex r2r
// kinds would give the layout directly but have no SIMD code and run several
// times slower.)
//
// Plans are made and destroyed off the audio thread, behind one process-wide
// lock, because the FFTW planner is not thread-safe. They are made on pool
// arrays (32-byte aligned); arrays of another alignment are staged through an
// aligned buffer of the frame.
class RfftwFrame : public FftFrame
{
public:
    RfftwFrame(MemoryPool* framePool, int32_t frameLength, int32_t fftSize,
               int32_t overlap, int16_t sampleType);
    ~RfftwFrame() override;

    // FFTW keeps its planner's tables in globals of its own for the life of
    // the process. A plug-in library that is unloaded would take FFTW with
    // it when nothing else uses it, and those tables would be lost (leaked)
    // on every unload: this keeps FFTW loaded once the library has started.
    // Harmless when FFTW is part of the program itself.
    static void keepTransformLibraryLoaded();

    // The planner flags for size N. From 2048 on, plans that FFTW times
    // (FFTW_MEASURE) run a quarter to a third faster than estimated ones; the
    // timing takes a few tenths of a second per size, once per process (FFTW
    // keeps what it learnt, so later frames of that size plan at once).
    // Smaller sizes gain nothing measurable and keep FFTW_ESTIMATE.
    static unsigned planFlags(int32_t fftSize);

    void forwardToFrame(float* in) override;
    void inverseFromFrame(float* out) override;
    void forward(float* in, float* out) override;
    void inverse(float* in, float* out) override;

private:
    void toHalfComplex(float* out) const;
    void fromHalfComplex(const float* in);

    fftwf_plan forwardPlan_ = nullptr;
    fftwf_plan inversePlan_ = nullptr;
    fftwf_complex* bins_ = nullptr;  // N/2 + 1 bins, from the frame pool
    int planAlignment_ = 0;          // fftwf_alignment_of the planning arrays
};
