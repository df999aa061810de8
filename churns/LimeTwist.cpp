#include "churns/LimeTwist.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kolm/KolmApp.h"
#include "churns/ChurnFactory.h"

LimeTwist::LimeTwist(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                     double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setFftSize(fftSize);
}

LimeTwist::~LimeTwist()
{
    // The frames' storage stays in the pool: the slot's next effect resets it.
    setReady(false);
}

void LimeTwist::dropRing()
{
    for (auto& slot : ring_)
        slot.reset();
}

void LimeTwist::setFftSize(int32_t n)
{
    setReady(false);
    SpectralProcessor::setFftSize(n);
    dropRing();
    poolReset();
    position_ = 0;
    maxTwist_ = 1;

    // The frames are only of use with the pool's storage (a pool-less buffer
    // would fall back to the heap).
    MemoryPool* const slotPool = getPool();
    if (!slotPool || n <= 0)
        return;
    const int16_t sampleType = owner ? int16_t(owner->getSampleType()) : int16_t(0);
    for (auto& slot : ring_) {
        slot.emplace(n, sampleType, slotPool);
        // process works on N floats of every frame.
        if (!slot->isValid() || slot->capacityBytes() < std::size_t(n) * sizeof(float)) {
            dropRing();
            return;
        }
    }
    setReady(true);
}

int32_t LimeTwist::getType() const
{
    return limeTwistType;
}

void LimeTwist::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(limeTwistType));
}

void LimeTwist::getParameterName(uint16_t, uint16_t index, char* out) const
{
    writeText(out, "%s", index == 0 ? "max Twist" : "none");
}

void LimeTwist::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    if (index == 0)
        writeText(out, " %3d Frs", truncToInt32_GP(getPlainParameter(0) * 31.0f));
    else
        writeText(out, "none");
}

int32_t LimeTwist::nextNoise()
{
    return owner ? owner->noiseInt() : 0;
}

void LimeTwist::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    int32_t twist = truncToInt32_GP(getEffectiveParameter(0) * 31.0f);
    if (twist < 0)
        twist = 0;
    if (twist > maxTwistRange)
        twist = maxTwistRange;
    maxTwist_ = twist;

    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        for (int32_t k = 0; k < h; ++k) {
            // The engine's noise is 0..32767, which reaches only the first
            // half of the twist range; that is the sound of the effect.
            const int64_t r = nextNoise();
            const int32_t ahead = int32_t(r * maxTwist_ / 65536);
            // Same as subtracting 32 once for every value the noise can give.
            const int32_t slot = (position_ + ahead) & (ringSize - 1);
            float* target = ring_[slot]->floats();
            target[k] = x[k];
            if (k > 0)
                target[n - k] = x[n - k];
        }
        float* current = ring_[position_]->floats();
        std::memcpy(x, current, std::size_t(n) * sizeof(float));
        std::memset(current, 0, std::size_t(n) * sizeof(float));
        position_ = position_ + 1 == ringSize ? 0 : position_ + 1;
    }
}
