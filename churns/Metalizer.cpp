#include "churns/Metalizer.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

// A bin number as the 16-bit value the bin/Hz conversions take.
int16_t toBin16(int32_t v)
{
    return static_cast<int16_t>(v);
}

float magnitude(const float* x, int32_t n, int32_t k)
{
    const int32_t h = n / 2;
    if (k <= 0 || k >= h)
        return std::fabs(x[k]);
    return std::sqrt(x[k] * x[k] + x[n - k] * x[n - k]);
}

} // namespace

Metalizer::Metalizer(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                     double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setFftSize(fftSize);
    for (uint16_t i = 0; i < 3; ++i)
        setParameter(0, i, defaultValue);
}

Metalizer::~Metalizer()
{
    setReady(false);
}

void Metalizer::setFftSize(int32_t n)
{
    SpectralProcessor::setFftSize(n);
    setReady(true);
}

void Metalizer::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    if (h < 2)
        return;

    a_ = std::sqrt(getEffectiveParameter(0));
    // At 1.0 every bin of the window would just take the magnitude of the bin
    // below the window.
    if (a_ == 1.0f)
        a_ = 0.99f;
    offset_ = h * getEffectiveParameter(1);
    range_ = h * getEffectiveParameter(2);
    const float a = a_;

    // The edges are 16-bit values; the window never starts below bin 1 nor
    // reaches the top bin.
    int32_t start = toBin16(truncToInt32_GP(offset_ - 0.5 * range_));
    if (start < 1)
        start = 1;
    else if (start > h)
        start = h;
    int32_t end = toBin16(truncToInt32_GP(offset_ + 0.5 * range_));
    if (end >= h)
        end = h - 1;

    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // The low edge is damped first; at the very top (start = N/2) that is
        // the real value at N/2 alone.
        x[start] *= 1.0f - a;
        if (start < h)
            x[n - start] *= 1.0f - a;

        for (int32_t k = start; k < end; ++k) {
            // The previous bin as it stands, so already smoothed.
            const float prev = magnitude(x, n, k - 1);
            const float cur = magnitude(x, n, k);
            const float smoothed = a * prev + (1.0f - a) * cur;
            if (cur != 0.0f) {
                const float g = smoothed / cur;
                x[k] *= g;
                x[n - k] *= g;
            }
        }
    }
}

void Metalizer::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(metalizerType));
}

void Metalizer::getParameterName(uint16_t, uint16_t index, char* out) const
{
    static constexpr const char* names[] = {"Amount", "Offset", "Range"};
    if (index < 3)
        writeText(out, "%s", names[index]);
    else
        writeText(out, "none");
}

void Metalizer::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    const float p = getPlainParameter(index);
    const int32_t h = getHalfSize();
    switch (index) {
    case 0:
        // The text ends with a blank.
        writeText(out, "%1.2f %% ", std::sqrt(p) * 100.0);
        break;
    case 1:
        writeText(out, "%2.0f Hz", binToHz(toBin16(truncToInt32_GP(double(h) * p))));
        break;
    case 2:
        writeText(out, "%2.0f Hz", binSpanHz(0, toBin16(truncToInt32_GP(double(h) * p))));
        break;
    default:
        writeText(out, "none");
        break;
    }
}
