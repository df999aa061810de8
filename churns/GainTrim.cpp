/*
 * Scales each bin of up to two channels by a curve that is set one point at a time. setParameterAt
 * turns a value into a gain from a fixed decibel table, stores it in the atomic curve and marks
 * the channel as changed. process sees the mark, copies the curve into a plain array and scales
 * the spectrum by that copy. setFftSize provides the storage for both and makes the curves flat
 * again, so points set earlier do not survive a change of size.
 */
#include "churns/GainTrim.h"

#include <algorithm>
#include <new>

#include "Kolm/ElementRoutines.h"
#include "Kolm/SpectrumBuffer.h"

GainTrim::GainTrim(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                   double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    for (auto& trim : trimValues_)
        trim.store(1.0f, std::memory_order_relaxed);
    // 0, 0, -1, -1, -2, ... -63 dB, and the last entry mutes: 128 entries, not 127.
    for (int i = 0; i < gainTableSize - 1; ++i)
        gainTable_[i] = static_cast<float>(dbToGain(-(i / 2)));
    gainTable_[gainTableSize - 1] = 0.0f;

    // Comes last in the constructor, since it ends by declaring the object ready. A virtual call
    // made here reaches this class's own version.
    setFftSize(fftSize);
}

GainTrim::~GainTrim()
{
    setReady(false);
}

void GainTrim::setFftSize(int32_t n)
{
    setReady(false);
    SpectralProcessor::setFftSize(n);
    const int32_t bins = std::max<int32_t>(getHalfSize(), 0);

    // Storage is replaced only when it is too small or missing. Going from 4096 to 8192 bins
    // allocates again; going back to 1024 keeps the 8192.
    if (bins > curveCapacity_ || !curves_[0] || !curves_[1]) {
        const int32_t capacity = std::max(bins, initialCurveCapacity);
        for (int c = 0; c < maxChannels; ++c) {
            curves_[c].reset();
            curves_[c].reset(new (std::nothrow) std::atomic<float>[static_cast<std::size_t>(capacity)]);
            gains_[c].reset();
            gains_[c].reset(new (std::nothrow) float[static_cast<std::size_t>(capacity)]);
        }
        // All four arrays or none: one failure releases the rest, and capacity 0 makes the next
        // size change try again.
        if (!curves_[0] || !curves_[1] || !gains_[0] || !gains_[1]) {
            for (int c = 0; c < maxChannels; ++c) {
                curves_[c].reset();
                gains_[c].reset();
            }
            curveCapacity_ = 0;
            return; // stays not ready: the spectra pass unchanged
        }
        curveCapacity_ = capacity;
    }
    // Fills the full capacity and not just the bins in use, so no entry is left without a value.
    for (int c = 0; c < maxChannels; ++c) {
        for (int32_t k = 0; k < curveCapacity_; ++k)
            curves_[c][k].store(1.0f, std::memory_order_relaxed);
        std::fill_n(gains_[c].get(), curveCapacity_, 1.0f);
        // Also takes a point that the editor set while this ran.
        curveChanged_[c].store(true, std::memory_order_relaxed);
    }
    setReady(true);
}

void GainTrim::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    if (!spectra)
        return;
    const int32_t n = getFftSize();
    // The capacity also limits the loop, so the curve is not read past its end whatever the FFT
    // size says.
    const int32_t h = std::min(getHalfSize(), curveCapacity_);
    for (int32_t c = 0; c < count && c < maxChannels; ++c) {
        if (!spectra[c] || !curves_[c])
            continue;
        float* gains = gains_[c].get();
        // The mark is cleared before the copy. Cleared afterwards, it could wipe out the mark of a
        // point set during the copy, and that point would not be heard until another one was set.
        if (curveChanged_[c].exchange(false, std::memory_order_relaxed)) {
            // A point that changes while this runs marks the curve again,
            // so the next hop takes it.
            const std::atomic<float>* curve = curves_[c].get();
            for (int32_t k = 0; k < h; ++k)
                gains[k] = curve[k].load(std::memory_order_relaxed);
        }
        scaleBinsBy(spectra[c]->floats(), n, 0, h, gains);
    }
}

void GainTrim::getName(char* out) const
{
    writeText(out, "Gain-Trim");
}

bool GainTrim::hasChannel(int channel) const
{
    // The engine's channel count alone is not enough, because the arrays here have room for
    // maxChannels only.
    return channel >= 0 && channel < getChannelCount() && channel < maxChannels;
}

void GainTrim::setParameter(uint16_t channel, uint16_t index, float value)
{
    if (hasChannel(channel) && index == 0)
        trimValues_[channel].store(value, std::memory_order_relaxed);
}

void GainTrim::setParameterAt(uint16_t channel, uint16_t bin, uint16_t index, float value)
{
    // Written as a negated range test so that a value that is not a number is refused too.
    if (!hasChannel(channel) || index != 0 || !(value >= 0.0f && value <= 1.0f))
        return;
    if (bin >= getHalfSize() || bin >= curveCapacity_ || !curves_[channel])
        return;
    // 1.0 gives entry 0 (0 dB), 0.5 gives 64 (-32 dB). 0.0 would give 128, one past the table, and
    // is clamped to 127, the mute entry.
    int k = static_cast<int>((1.0f - value) * 128.0f);
    k = std::clamp(k, 0, gainTableSize - 1);
    curves_[channel][bin].store(gainTable_[k], std::memory_order_relaxed);
    curveChanged_[channel].store(true, std::memory_order_relaxed);
}

void GainTrim::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (hasChannel(channel))
        writeText(out, "%s", index == 0 ? "trim" : "none");
}

void GainTrim::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (!hasChannel(channel))
        return;
    if (index == 0)
        writeText(out, "%1.3f ", trimValues_[channel].load(std::memory_order_relaxed));
    else
        writeText(out, "none");
}

float GainTrim::getBinGain(int channel, int32_t bin) const
{
    // Bins beyond the current half size report 0 even where the larger storage still holds a gain
    // for them.
    if (channel < 0 || channel >= maxChannels || !curves_[channel] || bin < 0 ||
        bin >= getHalfSize() || bin >= curveCapacity_)
        return 0.0f;
    return curves_[channel][bin].load(std::memory_order_relaxed);
}

float GainTrim::getTableGain(int index) const
{
    return index >= 0 && index < gainTableSize ? gainTable_[index] : 0.0f;
}

float GainTrim::getTrimValue(int channel) const
{
    return channel >= 0 && channel < maxChannels ? trimValues_[channel].load(std::memory_order_relaxed)
                                                 : 0.0f;
}
