/*
 * Thins the spectrum to a comb by scaling the bins between evenly spaced teeth. Every call of
 * process first runs update, which turns the effective parameters into a spacing, a first bin and
 * a factor, and then applies them to each channel. Nothing else is carried from one hop to the
 * next. The displays work out their own bin counts from plain and effective values together.
 */
#include "churns/HorseTail.h"

#include <cmath>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

// Truncation toward zero of a bin count in 0..h; a NaN parameter gives 0.
int32_t truncBins(float v, int32_t h)
{
    // Both limits are tested before the cast, because converting a float that does not fit an
    // int32_t is undefined. The negated test also catches NaN.
    if (!(v > 0.0f))
        return 0;
    if (v >= float(h))
        return h;
    return static_cast<int32_t>(v);
}

} // namespace

HorseTail::HorseTail(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                     double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setReady(true);
}

HorseTail::~HorseTail()
{
    setReady(false);
}

void HorseTail::update()
{
    const int32_t h = getHalfSize();
    const float e0 = getEffectiveParameter(spreadParameter);
    const float e1 = getEffectiveParameter(offsetParameter);
    // The cube gives fine control over small counts: with h = 1024, a parameter of 0.5 gives 128
    // bins and 0.25 gives 16.
    spread_ = truncBins(e0 * e0 * e0 * float(h), h);
    offset_ = truncBins(e1 * e1 * e1 * float(h), h);
    factor_ = 1.0f - getEffectiveParameter(depthParameter);
}

void HorseTail::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    update();
    // Spread 0 would mean a period of 1, where every bin is a tooth and nothing is scaled, so the
    // loops are skipped.
    if (spread_ <= 0 || !spectra)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    const int32_t period = spread_ + 1;
    for (int32_t c = 0; c < count; ++c) {
        SpectrumBuffer* s = spectra[c];
        // The mirrored index n - k reaches up to n - 1, so a shorter buffer is left untouched.
        if (!s || s->size() < n)
            continue;
        float* x = s->floats();
        // The comb's teeth are the multiples of the period counted from bin 0,
        // not from the offset: the offset only hides the bins below it.
        int32_t phase = offset_ % period;
        // With spread 3 the period is 4. An offset of 5 starts at phase 1, so bins 5, 6 and 7 are
        // scaled and bin 8 passes. An offset equal to h leaves nothing to do.
        for (int32_t k = offset_; k < h; ++k) {
            if (phase != 0) {
                x[k] *= factor_;
                if (k > 0)
                    x[n - k] *= factor_;
            }
            if (++phase == period)
                phase = 0;
        }
    }
}

void HorseTail::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(horseTailType));
}

void HorseTail::getParameterName(uint16_t, uint16_t index, char* out) const
{
    switch (index) {
    case spreadParameter:
        writeText(out, "Spread");
        break;
    case offsetParameter:
        writeText(out, "Offset");
        break;
    case depthParameter:
        writeText(out, "Depth");
        break;
    default:
        writeText(out, "none");
        break;
    }
}

int32_t HorseTail::displayedBins(int index) const
{
    // Plain times (effective times plain): without modulation that is the
    // cube the processing uses; with modulation the display leans towards the
    // plain value.
    const float p = getPlainParameter(index);
    const float e = getEffectiveParameter(index);
    const int32_t h = getHalfSize();
    // With h = 1024, p = 0.5 and e = 0.8 this shows 204 bins, while the processing uses 0.8 cubed,
    // which is 524.
    const float v = p * (e * p) * float(h);
    // NaN fails this test as well, so it shows as 0 and does not reach the cast.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(v);
}

void HorseTail::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    switch (index) {
    case spreadParameter:
        writeText(out, "%3d Bnds", displayedBins(spreadParameter));
        break;
    case offsetParameter:
        writeText(out, "%3.1f Hz", binSpanHz(0, 1) * displayedBins(offsetParameter));
        break;
    case depthParameter: {
        const float p = getPlainParameter(depthParameter);
        writeText(out, "%3.1f %%", double((1.0f - (1.0f - p)) * 100.0f));
        break;
    }
    default:
        writeText(out, "none");
        break;
    }
}
