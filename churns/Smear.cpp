/*
 * Scales the real and imaginary halves of each spectrum by opposite amounts, in place. Both gains
 * are worked out once per hop from the effective depth and shared by all channels, and nothing but
 * depth_ is kept for getDepth.
 */
#include "churns/Smear.h"

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

Smear::Smear(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
             double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    depth_ = 0.0f;
    setReady(true);
}

Smear::~Smear()
{
    setReady(false);
}

void Smear::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    depth_ = getEffectiveParameter(0);
    // At depth 0.25 the gains are 0.75 and 1.25, so a bin of 3 + 4i becomes 2.25 + 5i and its
    // phase goes from about 53 to 66 degrees. At depth 1 the real parts, bin 0 included, are
    // silent.
    const float realGain = 1.0f - depth_;
    const float imagGain = 1.0f + depth_;

    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // Bin 0 has no imaginary part.
        for (int32_t k = 0; k < h; ++k)
            x[k] *= realGain;
        for (int32_t k = 1; k < h; ++k)
            x[n - k] *= imagGain;
    }
}

void Smear::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(smearType));
}

void Smear::getParameterName(uint16_t, uint16_t index, char* out) const
{
    if (index == 0)
        writeText(out, "depth");
    else
        writeText(out, "none");
}

void Smear::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    if (index == 0)
        writeText(out, " %3.1f %%", getPlainParameter(0) * 100.0);
    else
        writeText(out, "none");
}
