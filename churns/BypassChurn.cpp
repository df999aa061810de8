#include "churns/BypassChurn.h"

#include "churns/ChurnFactory.h"

BypassChurn::BypassChurn(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                         double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    // The slot's pool may still hold the previous effect's tables; they are
    // of no use to the bypass.
    poolReset();
    setReady(true);
}

BypassChurn::~BypassChurn()
{
    setReady(false);
}

void BypassChurn::process(SpectrumBuffer**, int32_t, int32_t)
{
}

int32_t BypassChurn::getType() const
{
    return ChurnFactory::bypassType;
}

void BypassChurn::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(ChurnFactory::bypassType));
}
