#pragma once

#include <cstdint>
#include <vector>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ModulationChurn.h"

// A half-complex spectrum of N elements laid out for an effect of FFT size N,
// followed by guard elements holding a sentinel that no effect may touch.
// Bin k has its real part at k and, for 0 < k < N/2, its imaginary part at
// N - k; element N/2 is the Nyquist value.
namespace churntest {

struct GuardedSpectrum
{
    static constexpr int32_t guard = 8;
    static constexpr float sentinel = -12345.5f;

    explicit GuardedSpectrum(int32_t size) : n(size), buffer(size + guard, int16_t(0), nullptr)
    {
        for (int32_t i = 0; i < guard; ++i)
            x()[n + i] = sentinel;
    }

    float* x() { return buffer.floats(); }
    const float* x() const { return buffer.floats(); }
    int32_t half() const { return n / 2; }

    float re(int32_t k) const { return x()[k]; }
    // The imaginary part of bin k; 0 for bin 0, which has none.
    float im(int32_t k) const { return k > 0 && k < half() ? x()[n - k] : 0.0f; }

    void setBin(int32_t k, float real, float imag)
    {
        x()[k] = real;
        if (k > 0 && k < half())
            x()[n - k] = imag;
    }

    // Every bin gets a value that names the hop and the bin, so a test can
    // tell where an output bin came from.
    void fillTagged(int32_t hopTag)
    {
        for (int32_t k = 0; k < half(); ++k)
            setBin(k, tagRe(hopTag, k), tagIm(hopTag, k));
    }
    static float tagRe(int32_t hopTag, int32_t k) { return float(hopTag) * 1000.0f + float(k) + 1.0f; }
    static float tagIm(int32_t hopTag, int32_t k) { return -(float(hopTag) * 1000.0f + float(k) + 0.5f); }

    void clear()
    {
        for (int32_t i = 0; i < n; ++i)
            x()[i] = 0.0f;
    }

    bool guardIntact() const
    {
        for (int32_t i = 0; i < guard; ++i)
            if (x()[n + i] != sentinel)
                return false;
        return true;
    }

    std::vector<float> elements() const { return std::vector<float>(x(), x() + n); }

    int32_t n;
    SpectrumBuffer buffer;
};

// One hop of a one-channel effect, through the vocoder core's entry.
inline void runHop(ModulationChurn& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

inline void runHop(ModulationChurn& fx, GuardedSpectrum& s)
{
    runHop(fx, s.buffer);
}

// The size of an effect slot's pool in the vocoder core.
constexpr uint32_t slotPoolBytes = 322360;

} // namespace churntest
