/*
 * Scales bins by how loud they are: those below a threshold, or with invert on those above it, are
 * multiplied by 1 - depth. process calls update first, so the three working values are fresh for
 * each hop and the same for all channels. Each bin is judged on its own magnitude in the current
 * hop, with no smoothing over time or between neighbours.
 */
#include "churns/Imprint.h"

#include <cmath>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

Imprint::Imprint(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                 double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setReady(true);
}

Imprint::~Imprint()
{
    setReady(false);
}

void Imprint::setFftSize(int32_t n)
{
    // Not ready while the base class changes the size. There is no table of its own to rebuild, so
    // it can be ready again straight after.
    setReady(false);
    ModulationChurn::setFftSize(n);
    setReady(true);
}

void Imprint::update()
{
    factor_ = 1.0f - getEffectiveParameter(depthParameter);
    const float e1 = getEffectiveParameter(thresholdParameter);
    // N, not N/2: the threshold is meant in the unnormalised magnitudes.
    threshold_ = e1 * e1 * e1 * float(getFftSize());
    // Exactly 0.5 counts as on, which agrees with the display's test for "off".
    invert_ = double(getEffectiveParameter(invertParameter)) >= 0.5;
}

void Imprint::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    update();
    if (!spectra)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    const float threshold = threshold_;
    const float factor = factor_;
    for (int32_t c = 0; c < count; ++c) {
        SpectrumBuffer* s = spectra[c];
        if (!s || s->size() < n)
            continue;
        float* x = s->floats();
        if (h > 0) {
            // Bin 0 has a single value and no partner at n - k, so its magnitude is just the
            // absolute value.
            const float magnitude = std::fabs(x[0]);
            // Both comparisons are strict, so a magnitude equal to the threshold passes in either
            // mode. With threshold 0 the normal mode changes nothing, and invert scales every bin
            // that is not zero.
            if (invert_ ? magnitude > threshold : magnitude < threshold)
                x[0] *= factor;
        }
        for (int32_t k = 1; k < h; ++k) {
            const float magnitude = std::sqrt(x[k] * x[k] + x[n - k] * x[n - k]);
            if (invert_ ? magnitude > threshold : magnitude < threshold) {
                // Both values of the pair get the same factor, which changes the bin's level but
                // keeps its phase.
                x[k] *= factor;
                x[n - k] *= factor;
            }
        }
    }
}

void Imprint::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(imprintType));
}

void Imprint::getParameterName(uint16_t, uint16_t index, char* out) const
{
    switch (index) {
    case depthParameter:
        writeText(out, "depth");
        break;
    case thresholdParameter:
        writeText(out, "thresh");
        break;
    case invertParameter:
        writeText(out, "invert");
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void Imprint::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    const float p = getPlainParameter(index);
    switch (index) {
    case depthParameter:
        writeText(out, "%1.2f%%", double(p) * 100.0);
        break;
    case thresholdParameter: {
        // Decibels relative to a magnitude of N: 0.5 cubed is 0.125, shown as -18.1 dB. At p = 0
        // the logarithm is minus infinity, which the test below turns into the " -oo" text.
        const double v = 20.0 * std::log10(double(p * p * p));
        if (v < -100.0)
            writeText(out, " -oo");
        else
            writeText(out, "%2.1f dB", v);
        break;
    }
    case invertParameter:
        writeText(out, "%s", p < 0.5f ? "off" : "on");
        break;
    default:
        writeText(out, "none");
        break;
    }
}
