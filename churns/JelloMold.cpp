/*
 * Reshapes each channel's spectrum in place, bin by bin from the bottom up, so a bin's result
 * depends on the bins below it but not on those above. Each hop first turns the effective
 * parameters into cubed factors, which all channels then share. The display text applies the same
 * cubes to the plain parameters.
 */
#include "churns/JelloMold.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

float cube(float v)
{
    return v * v * v;
}

} // namespace

JelloMold::JelloMold(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                     double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    runningMaximum_ = 0.0f;
    thresholdFactor_ = 1.0f;
    power_ = 0.0f;
    setReady(true);
}

JelloMold::~JelloMold()
{
    setReady(false);
}

void JelloMold::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    thresholdFactor_ = cube(1.0f - getEffectiveParameter(0));
    power_ = cube(getEffectiveParameter(1));

    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // Restarts for each channel, so one channel's peak does not affect the next.
        float m = 0.0f;
        for (int32_t k = 0; k < h; ++k) {
            const float re = x[k];
            // Real parts sit at k and imaginary parts at n - k; bin 0 has no imaginary part.
            const float im = k > 0 ? x[n - k] : 0.0f;
            if (re > m)
                m = re;
            if (im > m)
                m = im;
            // m already includes this bin. With Thresh 0 the factor is 1 and no part can exceed m,
            // so the spectrum passes unchanged. With Thresh 0.5, Power 1 and a first pair of 8 and
            // 2, t is 1 and the pair becomes 0 and 6.
            const float t = thresholdFactor_ * m;
            if (re > t || im > t) {
                x[k] = (m - re) * power_;
                if (k > 0)
                    x[n - k] = (m - im) * power_;
            }
        }
        runningMaximum_ = m;
    }
}

void JelloMold::writeGainDb(char* out, float gain)
{
    // Zero has no finite logarithm to convert.
    if (gain == 0.0f)
        writeText(out, " -oo");
    else
        writeText(out, "%d dB", truncToInt32_GP(20.0 * std::log10(double(gain))));
}

void JelloMold::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(jelloMoldType));
}

void JelloMold::getParameterName(uint16_t, uint16_t index, char* out) const
{
    switch (index) {
    case 0:
        writeText(out, "Thresh");
        break;
    case 1:
        writeText(out, "Power");
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void JelloMold::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    const float p = getPlainParameter(index);
    switch (index) {
    case 0:
        // At 0.5 the gain is 0.125, about -18.06 dB, shown as -18 dB.
        writeGainDb(out, cube(1.0f - p));
        break;
    case 1:
        writeGainDb(out, cube(p));
        break;
    default:
        writeText(out, "none");
        break;
    }
}
