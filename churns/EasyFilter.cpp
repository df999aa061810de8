#include "churns/EasyFilter.h"

#include "churns/ChurnFactory.h"

EasyFilter::EasyFilter(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                       double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setUp();
}

EasyFilter::~EasyFilter() = default;

void EasyFilter::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(easyFilterType));
}

void EasyFilter::fillTables(float* lowCut, float* highCut, int32_t h, int32_t n) const
{
    // The slopes are whole decibels: the dB value is truncated before it
    // becomes a gain, so the attenuation rises in steps of 1 dB.
    for (int32_t i = 0; i < n; ++i) {
        const double ramp = 400.0 * i / h;
        if (i < h) {
            lowCut[i] = float(dbToGain(int32_t(ramp - 400.0)));
            highCut[i] = 1.0f;
        } else {
            lowCut[i] = 1.0f;
            highCut[i] = float(dbToGain(int32_t(-ramp + 400.0)));
        }
    }
}
