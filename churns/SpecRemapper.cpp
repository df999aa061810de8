/*
 * Rescales each bin to the magnitude of the bin that map_ names for it. setFftSize takes map_ from
 * the pool and must succeed before process does anything. process compares the band count and
 * width derived from the parameters with those last used and calls renew when one differs; a
 * counter triggers further renewals while rotation_ is below rotationOff. renew draws on bands,
 * width_ and seed_ alone, without a random source, so the sequence of maps is repeatable.
 */
#include "churns/SpecRemapper.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

float magnitude(const float* x, int32_t n, int32_t k)
{
    // Bin 0 is real only, and x[n - 0] would lie past the last value.
    if (k == 0)
        return std::fabs(x[0]);
    return std::sqrt(x[k] * x[k] + x[n - k] * x[n - k]);
}

int32_t bandsFor(float value)
{
    return truncToInt32_GP(value * 50.0);
}

int32_t widthFor(float value)
{
    // The added 1 keeps a swap at least one bin wide: 0.25 gives 2 + 1 = 3 bins, 1.0 gives 11.
    return truncToInt32_GP(value * 10.0) + 1;
}

int32_t rotationFor(float value)
{
    // The scale runs backwards: 1.0 gives 1, 0.5 gives 51 and 0 gives 101, which lies above
    // rotationOff and so means no periodic renewal.
    return truncToInt32_GP((1.0 - value) * 100.0) + 1;
}

// |v mod h| of a 32-bit two's-complement value, the remainder taking the
// sign of v before the absolute value.
int32_t wrappedResidue(uint32_t bits, int32_t h)
{
    const int32_t v = static_cast<int32_t>(bits);
    // The remainder is smaller than h in size, so the absolute value always fits and is a valid
    // bin. With h 512, -1000 leaves -488 and gives 488.
    return std::abs(v % h);
}

} // namespace

SpecRemapper::SpecRemapper(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                           double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    bands_ = 0;
    width_ = 1;
    counter_ = 0;
    seed_ = 0;
    rotation_ = rotationOff;
    // The version in this class runs here, so the map exists before the parameters are set.
    setFftSize(fftSize);
    setParameter(0, 0, 0.0f);
    setParameter(0, 1, 1.0f);
    setParameter(0, 2, 0.0f);
}

SpecRemapper::~SpecRemapper()
{
    setReady(false);
    // The map lives in the slot's pool, which the next effect resets.
    map_ = nullptr;
}

void SpecRemapper::setFftSize(int32_t n)
{
    setReady(false);
    SpectralProcessor::setFftSize(n);
    // The reset takes back the memory behind map_, so the pointer is dropped first. If the
    // allocation fails it stays null, and process returns at once.
    map_ = nullptr;
    poolReset();
    const int32_t h = getHalfSize();
    if (h <= 0)
        return;
    map_ = static_cast<uint32_t*>(poolAlloc(sizeof(uint32_t) * static_cast<std::size_t>(h)));
    if (!map_)
        return;
    for (int32_t k = 0; k < h; ++k)
        map_[k] = static_cast<uint32_t>(k);
    setReady(true);
}

// Rebuilds the map from the identity by swaps alone, so it stays a permutation of 0..h-1 and each
// entry is usable as a bin index. Needs map_ to be set. With a count of 0 it leaves the identity
// but still advances the seed.
void SpecRemapper::renew(int32_t count)
{
    const int32_t h = getHalfSize();
    for (int32_t k = 0; k < h; ++k)
        map_[k] = static_cast<uint32_t>(k);
    ++seed_;
    if (seed_ > maxSeed)
        seed_ = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The powers wrap in 32 bits on purpose: they are the scramble.
        const uint32_t v = static_cast<uint32_t>(count) + static_cast<uint32_t>(i) +
                           static_cast<uint32_t>(seed_);
        const uint32_t cube = v * v * v;
        const uint32_t fifth = cube * v * v;
        const int32_t a = wrappedResidue(cube, h);
        const int32_t b = wrappedResidue(fifth, h);
        for (int32_t t = 0; t < width_; ++t) {
            // A run that would go past the last bin is cut short there, for both partners alike.
            if (a + t < h && b + t < h)
                std::swap(map_[a + t], map_[b + t]);
        }
    }
}

void SpecRemapper::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    if (!map_)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();

    const int32_t b = bandsFor(getEffectiveParameter(0));
    // Bands come before width: if both change in one hop, the map is renewed twice, the second
    // time with the new width, and the seed moves on by two.
    if (b != bands_) {
        bands_ = b;
        renew(bands_);
    }
    const int32_t w = widthFor(getEffectiveParameter(1));
    if (w != width_) {
        width_ = w;
        renew(bands_);
    }
    rotation_ = rotationFor(getEffectiveParameter(2));

    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // In place and in ascending order: a bin below k that was already
        // remapped lends its new magnitude.
        for (int32_t k = 0; k < h; ++k) {
            const int32_t j = static_cast<int32_t>(map_[k]);
            const float mk = magnitude(x, n, k);
            const float mj = magnitude(x, n, j);
            // A silent bin has no phase to scale up and stays silent, which also avoids a division
            // by zero. If bins 2 and 5 are swapped and hold 3 and 6, bin 2 is raised to 6, then
            // bin 5 reads that 6 and keeps its own level.
            const float g = mk == 0.0f ? 0.0f : mj / mk;
            x[k] *= g;
            if (k > 0)
                x[n - k] *= g;
        }
        if (rotation_ < rotationOff) {
            ++counter_;
            if (counter_ > rotation_) {
                counter_ = 0;
                renew(bands_);
            }
        }
    }
}

uint32_t SpecRemapper::getMapEntry(int32_t k) const
{
    if (!map_ || k < 0 || k >= getHalfSize())
        return static_cast<uint32_t>(k);
    return map_[k];
}

void SpecRemapper::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(specRemapperType));
}

void SpecRemapper::getParameterName(uint16_t, uint16_t index, char* out) const
{
    static constexpr const char* names[] = {"Bands", "Width", "Rot"};
    if (index < 3)
        writeText(out, "%s", names[index]);
    else
        writeText(out, "none");
}

void SpecRemapper::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    switch (index) {
    case 0:
        writeText(out, "%d", bandsFor(getPlainParameter(0)));
        break;
    case 1:
        writeText(out, "%1.0f Hz",
                  binSpanHz(0, static_cast<int16_t>(widthFor(getPlainParameter(1)))));
        break;
    case 2: {
        const int32_t r = rotationFor(getEffectiveParameter(2));
        if (r >= rotationOff)
            writeText(out, "none");
        else
            writeText(out, "%1.0f ms", hopMs() * r);
        break;
    }
    default:
        writeText(out, "none");
        break;
    }
}
