#include "churns/Deterioration.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/KolmApp.h"
#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

// A redraw period is counted in hops of up to 256 x B / N.
constexpr double periodSpan = 256.0;

} // namespace

Deterioration::Deterioration(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                             double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    binCount_ = 0;
    period_ = 0;
    hopCounter_ = 0;
    factor_ = 1.0f;
    setFftSize(fftSize);
}

Deterioration::~Deterioration()
{
    setReady(false);
    // The table lives in the slot's pool, which the next effect resets.
    binTable_ = nullptr;
}

void Deterioration::setFftSize(int32_t n)
{
    setReady(false);
    SpectralProcessor::setFftSize(n);
    binTable_ = nullptr;
    poolReset();
    const int32_t h = getHalfSize();
    if (h <= 0)
        return;
    binTable_ = static_cast<uint16_t*>(poolAlloc(sizeof(uint16_t) * static_cast<std::size_t>(h)));
    if (!binTable_)
        return;
    // The count of the old size can exceed the new table until the next
    // update recomputes it.
    if (binCount_ > h)
        binCount_ = h;
    drawBins(binCount_);
    hopCounter_ = 0;

    // u = B x 1000 / (overlap x rate) / hopMs, which comes to B / N: the
    // redraw period's unit follows the engine's block.
    const double block = owner ? double(owner->getBlockSize()) : 0.0;
    const double u = block * 1000.0 / (overlap * sampleRate) / hopMs();
    u_ = std::isfinite(u) ? static_cast<float>(u) : 0.0f;
    setReady(true);
}

int32_t Deterioration::noiseValue() const
{
    return owner ? owner->noiseInt() : 0;
}

void Deterioration::drawBins(int32_t count)
{
    const int32_t h = getHalfSize();
    for (int32_t j = 0; j < count; ++j) {
        // The noise is 0..32767, so this reaches only the lower half of the
        // bins' range (the lowest quarter of the spectrum).
        int32_t r = noiseValue();
        if (r < 0)
            r = 0;
        else if (r > 65535)
            r = 65535;
        const int64_t bin = int64_t(h) * r / 65536;
        binTable_[j] = static_cast<uint16_t>(bin);
    }
}

void Deterioration::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    if (!binTable_)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();

    factor_ = 1.0f - getEffectiveParameter(0);
    binCount_ = truncToInt32_GP(double(h) * getEffectiveParameter(1));
    if (binCount_ < 0)
        binCount_ = 0;
    else if (binCount_ > h)
        binCount_ = h;
    period_ = truncToInt32_GP(getEffectiveParameter(2) * periodSpan * u_);

    for (int32_t c = 0; c < count; ++c) {
        // One counter for all channels of the call.
        ++hopCounter_;
        if (hopCounter_ >= period_)
            hopCounter_ = 0;

        float* x = spectra[c]->floats();
        for (int32_t j = 0; j < binCount_; ++j) {
            const int32_t k = binTable_[j];
            if (k >= h)
                continue;
            x[k] *= factor_;
            if (k > 0)
                x[n - k] *= factor_;
        }
        if (hopCounter_ == 0)
            drawBins(binCount_);
    }
}

void Deterioration::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(deteriorationType));
}

void Deterioration::getParameterName(uint16_t, uint16_t index, char* out) const
{
    static constexpr const char* names[] = {"Depth", "Bands", "Dur"};
    if (index < 3)
        writeText(out, "%s", names[index]);
}

void Deterioration::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    const float p = getPlainParameter(index);
    switch (index) {
    case 0:
        writeText(out, "%3.0f%%", (0.0 + p) * 100.0);
        break;
    case 1:
        writeText(out, "%3d Bds", truncToInt32_GP(double(getHalfSize()) * p));
        break;
    case 2:
        writeText(out, "%3.1f ms", hopMs() * (p * periodSpan * u_));
        break;
    default:
        break;
    }
}

int32_t Deterioration::getTableEntry(int32_t j) const
{
    if (!binTable_ || j < 0 || j >= getHalfSize())
        return 0;
    return binTable_[j];
}
