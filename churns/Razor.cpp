#include "churns/Razor.h"

#include "churns/ChurnFactory.h"

Razor::Razor(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
             double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setUp();
}

Razor::~Razor() = default;

void Razor::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(razorType));
}

void Razor::fillTables(float* lowCut, float* highCut, int32_t h, int32_t n) const
{
    for (int32_t i = 0; i < n; ++i) {
        lowCut[i] = i < h ? 0.0f : 1.0f;
        highCut[i] = i < h ? 1.0f : 0.0f;
    }
    // Entry h of each table falls on its cut bin: the edge is doubled.
    if (h < n) {
        lowCut[h] = 2.0f;
        highCut[h] = 2.0f;
    }
}
