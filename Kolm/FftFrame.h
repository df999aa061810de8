#pragma once

#include <cstdint>
#include <memory>

#include "Kolm/FormatConverter.h"
#include "Kolm/SpectrumBuffer.h"
#include "Kolm/TypedBuffer.h"

class MemoryPool;

// One FFT frame per audio channel: turns the channel's sample stream into
// windowed, overlapping half-complex spectra and turns processed spectra back
// into samples by overlap-add. The transforms themselves come from the
// derived class.
//
// Two lengths are kept apart: the frame length F (samples per frame, windowed)
// and the FFT size N >= F (the rest of the transform input is zero padding).
// A frame with N < F, F < 1 or overlap < 1 is refused (not valid).
//
// All arrays and the storage of the sub-objects come from the frame pool; the
// sub-objects themselves live on the heap. A frame whose allocations failed
// reports !isValid() and must not be run. Delete the frame before the pool is
// reset.
class FftFrame
{
public:
    FftFrame(MemoryPool* framePool, int32_t frameLength, int32_t fftSize,
             int32_t overlap, int16_t sampleType);
    virtual ~FftFrame();

    FftFrame(const FftFrame&) = delete;
    FftFrame& operator=(const FftFrame&) = delete;

    virtual int32_t queryA() const { return 0; }
    virtual int32_t queryB() const { return 0; }

    // Takes the next frame from the input ring and leaves its spectrum in frame.
    virtual void analyse();
    // Turns the spectrum in frame into samples and overlap-adds them into the
    // output ring.
    virtual void synthesise();
    // Oscillator-bank resynthesis; the engine never calls it.
    virtual void resynthesiseOscillators() {}
    virtual int32_t queryC() const { return 0; }

    // The unnormalised real transforms: inverse(forward(x)) = N x. Spectra are
    // in half-complex order. in and out never overlap. The inverse may destroy
    // its input.
    virtual void forwardToFrame(float* in) = 0;     // in -> frame
    virtual void inverseFromFrame(float* out) = 0;  // frame -> out
    virtual void forward(float* in, float* out) = 0;
    virtual void inverse(float* in, float* out) = 0;
    virtual int32_t inverseChecked(float* in, float* out);

    // frame -> spectrum, element N/2 set to 0.
    virtual void packSpectrum();
    // spectrum -> frame, all N elements.
    virtual void unpackSpectrum();
    // Square root of a classical window in window[0..F-1]: 0 Hann, 1 Hamming,
    // 2 triangle, 3 Blackman, any other type flat (1.0).
    virtual void computeWindow(int32_t type);
    // Table for resynthesiseOscillators; the engine never calls it.
    virtual void buildSineTable() {}

    // F new samples into the input ring.
    virtual void writeInput(const float* src);
    // F finished samples out of the output ring (cleared behind).
    virtual void readOutput(float* dst);
    // F finished samples added to dst.
    virtual void addOutput(float* dst);
    // Adds n samples into the output ring and moves its write position by advance.
    virtual void addToOutput(const float* src, int32_t n, int32_t advance);
    // Starts the input ring one frame of latency ahead (see the .cpp).
    virtual void primeInput();
    // Frames per frame length; the hop becomes F / n. Values below 1 are ignored.
    virtual void setOverlap(int32_t n);
    virtual void setWindowType(int32_t type);
    // primeInput, then clears the output ring.
    virtual void reset();

    // The engine's hop: analyse and packSpectrum in one (the transform
    // writes the spectrum directly), and unpackSpectrum and synthesise in one
    // (the inverse reads the spectrum directly). The spectrum and the output
    // ring end as with the separate steps; frame holds the spectrum only
    // between the separate ones.
    void analyseIntoSpectrum();
    void synthesiseFromSpectrum();

    bool isValid() const { return valid_; }
    int32_t getFrameLength() const { return frameLength_; }
    int32_t getFftSize() const { return fftSize_; }
    int32_t getOverlap() const { return overlap_; }
    int32_t getWindowType() const { return windowType_; }
    int16_t getSampleType() const { return sampleType_; }
    SpectrumBuffer* getSpectrum() const { return spectrum_.get(); }
    float* getFrame() const { return frame_; }
    const float* getWindow() const { return window_; }
    TypedBuffer* getInputRing() const { return inRing_.get(); }
    TypedBuffer* getOutputRing() const { return outRing_.get(); }

protected:
    // For the derived class: it clears this when its own set-up fails.
    void setValid(bool valid) { valid_ = valid; }
    MemoryPool* framePool() const { return pool_; }
    float* scratch() const { return scratch_; }

private:
    // The next frame from the input ring, windowed, offset and rotated into
    // the converter's buffer, which is returned.
    float* takeWindowedInput();
    // The inverse's output rotated back, windowed, scaled and added into the
    // output ring in place.
    void overlapAdd(const float* output);

    std::unique_ptr<FormatConverter> inConverter_;
    std::unique_ptr<FormatConverter> outConverter_;
    std::unique_ptr<SpectrumBuffer> spectrum_;
    std::unique_ptr<TypedBuffer> inRing_;
    std::unique_ptr<TypedBuffer> outRing_;
    int32_t overlap_ = 2;
    int32_t frameLength_ = 0;
    int32_t fftSize_ = 0;
    int32_t windowType_ = 0;
    int16_t sampleType_ = 0;
    float* scratch_ = nullptr;
    float* frame_ = nullptr;
    float* window_ = nullptr;
    MemoryPool* pool_ = nullptr;
    bool valid_ = false;
};
