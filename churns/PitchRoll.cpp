/*
 * Moves the bins of each spectrum up or down in place and clears the places left empty. Real parts
 * lie in x[0..h-1] and the imaginary part of bin k in x[n - k], so every move copies two values,
 * except at bin 0, which has only a real part. process works the shift out anew on each hop
 * through shiftFor, which the display also uses, there with the plain parameter instead of the
 * effective one.
 */
#include "churns/PitchRoll.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

PitchRoll::PitchRoll(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                     double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    shift_ = 0;
    setReady(true);
}

PitchRoll::~PitchRoll()
{
    setReady(false);
}

int32_t PitchRoll::shiftFor(float value) const
{
    // With N = 1024 the factor is 256: value 0.75 gives 64 bins up, 0.5 gives 0 and 0 gives 128
    // bins down.
    return truncToInt32_GP((-0.5 + value) * (getHalfSize() * 0.5));
}

void PitchRoll::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    shift_ = shiftFor(getEffectiveParameter(0));
    // The effective value lies in 0..1, which keeps the shift within N/8; a
    // shift of a whole half spectrum or more would only silence it.
    int32_t shift = shift_;
    // At the limit h the copy loop below runs zero times and the clearing loop covers bins 0..h-1,
    // so no index leaves the spectrum.
    if (shift > h)
        shift = h;
    else if (shift < -h)
        shift = -h;

    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        if (shift >= 0) {
            // From the top down, so no source bin is overwritten before it is read.
            for (int32_t i = h - 1; i >= shift; --i) {
                const int32_t from = i - shift;
                x[i] = x[from];
                // Bin 0 has no imaginary part to hand on, and x[n - 0] would lie past the last
                // value, so the bin that receives it gets 0.
                if (i > 0)
                    x[n - i] = from >= 1 ? x[n - from] : 0.0f;
            }
            for (int32_t i = 0; i < shift; ++i) {
                x[i] = 0.0f;
                if (i > 0)
                    x[n - i] = 0.0f;
            }
        } else {
            // From the bottom up, for the same reason.
            for (int32_t i = 0; i < h + shift; ++i) {
                // shift is negative here, so the source lies above i: with shift -64 and h 512,
                // bins 0..447 read bins 64..511. Bin 0 takes only the real part of its source.
                const int32_t from = i - shift;
                x[i] = x[from];
                if (i > 0)
                    x[n - i] = x[n - from];
            }
            for (int32_t i = h + shift; i < h; ++i) {
                x[i] = 0.0f;
                if (i > 0)
                    x[n - i] = 0.0f;
            }
        }
    }
}

void PitchRoll::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(pitchRollType));
}

void PitchRoll::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    if (index == 0)
        writeText(out, " shift bands ");
    else
        writeText(out, "none");
}

void PitchRoll::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    if (index == 0)
        writeText(out, " %3d ", shiftFor(getPlainParameter(0)));
    else
        writeText(out, "none");
}
