#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Kolm/SpectrumBuffer.h"
#include "churns/ModulationChurn.h"

// Probes for the per-bin effects: a spectrum of N elements with a marked
// Nyquist element and guard elements behind it, and a modulation source with
// a fixed value.
namespace effectprobe {

// Half-complex spectrum for an effect of FFT size n, stored in a buffer of
// n + guard elements. Element n/2 (the Nyquist value, outside the bins) and
// the guard elements hold markers that no effect may change.
struct ProbeSpectrum
{
    static constexpr int32_t guard = 16;
    static constexpr float nyquistMark = 777.25f;
    static constexpr float guardMark = -4321.5f;

    explicit ProbeSpectrum(int32_t size) : n(size), buffer(size + guard, int16_t(0), nullptr)
    {
        x()[n / 2] = nyquistMark;
        for (int32_t i = 0; i < guard; ++i)
            x()[n + i] = guardMark;
    }

    float* x() { return buffer.floats(); }
    const float* x() const { return buffer.floats(); }
    int32_t half() const { return n / 2; }

    float re(int32_t k) const { return x()[k]; }
    float im(int32_t k) const { return k > 0 ? x()[n - k] : 0.0f; }
    void setBin(int32_t k, float real, float imag)
    {
        x()[k] = real;
        if (k > 0)
            x()[n - k] = imag;
    }
    // Bin k gets magnitude mag at a phase that varies with k.
    void setPolar(int32_t k, double mag)
    {
        const double phase = 0.3 + 0.61 * k;
        setBin(k, float(mag * std::cos(phase)), float(mag * std::sin(phase)));
    }
    double magnitude(int32_t k) const
    {
        return k == 0 ? std::fabs(double(re(0))) : std::hypot(double(re(k)), double(im(k)));
    }
    // Every bin 0..n/2-1 with magnitude mag (bin 0 a negative real value, so
    // that its magnitude has to be taken as the absolute value).
    void fill(double mag)
    {
        x()[0] = float(-mag);
        for (int32_t k = 1; k < half(); ++k)
            setPolar(k, mag);
    }

    bool marksIntact() const
    {
        if (x()[n / 2] != nyquistMark)
            return false;
        for (int32_t i = 0; i < guard; ++i)
            if (x()[n + i] != guardMark)
                return false;
        return true;
    }

    std::vector<float> elements() const { return std::vector<float>(x(), x() + n); }

    int32_t n;
    SpectrumBuffer buffer;
};

// One hop through the vocoder core's entry.
inline void runHop(ModulationChurn& fx, ProbeSpectrum& s)
{
    SpectrumBuffer* spectra[] = {&s.buffer};
    fx.processChurn(spectra, 1, 0);
}

// A modulation source whose every value is the one the test sets.
class FixedSource : public ControlRateModule
{
public:
    explicit FixedSource(int row)
    {
        rowIndex = row;
        setBlockSize(128);
        enabled.store(true);
    }
    void setValue(float v)
    {
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

// Modulates one parameter of the effect by amount x value (amount in the
// matrix's bipolar units -1..+1).
inline void modulate(ModulationChurn& fx, FixedSource& source, int index, float amount, float value)
{
    fx.addSourceRow(&source);
    fx.setModulationAmount(index, amount * 0.5f + 0.5f, &source);
    fx.rebuildActiveLists(nullptr, false);
    source.setValue(value);
}

// The cut filters' frequency parameters for a wanted cut bin b (1..n/2) at
// FFT size n: the cut lies at 10^(v log10(rate/2)) Hz for the low cut and at
// 10^((1 - v) log10(rate/2)) Hz for the high cut, rounded to a bin.
inline float lowCutFor(int32_t bin, double rate, int32_t n)
{
    const double binWidth = rate / n;
    return float(std::log10(bin * binWidth) / std::log10(rate * 0.5));
}
inline float highCutFor(int32_t bin, double rate, int32_t n)
{
    return 1.0f - lowCutFor(bin, rate, n);
}

// Text written by one of the churn's text operations; `untouched` when the
// operation wrote nothing.
inline constexpr const char* untouched = "<untouched>";

} // namespace effectprobe
