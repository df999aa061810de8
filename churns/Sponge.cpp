/*
 * Keeps a ring of past spectra and replaces the current one with a frame read from it. process
 * asks nextDelaySetting for a position, advances the write slot by one and reads the slot that
 * many places ahead of it. The position is either set by hand or swept up and down between 0 and
 * maxDelaySetting. writeIndex_, azimuth_ and the sweep direction carry over from hop to hop;
 * setFftSize restarts the ring and the sweep.
 */
#include "churns/Sponge.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/SpectrumBuffer.h"
#include "churns/ChurnFactory.h"

namespace {

const char* const parameterNames[] = {"Azimuth", "Automode", "Autorange"};
constexpr uint16_t namedParameters = 3;

} // namespace

Sponge::Sponge(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
               double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    setFftSize(fftSize);
}

Sponge::~Sponge()
{
    // The frames stay in the pool: the slot's next effect resets it.
    setReady(false);
}

void Sponge::setFftSize(int32_t n)
{
    setReady(false);
    writeIndex_ = 0;
    readIndex_ = 0;
    upward_ = true;
    // With the sweep marked as off, the next call of nextDelaySetting loads azimuth_ from the
    // manual parameter before any step, so azimuth_ needs no reset here.
    automatic_ = false;
    step_ = 0.5f;
    SpectralProcessor::setFftSize(n);

    for (float*& frame : frames_)
        frame = nullptr;
    poolReset();
    // Within a frame the imaginary parts start at h + 1 and rise with k, unlike in the spectrum,
    // where they run down from the end.
    imaginaryOffset_ = static_cast<uint16_t>(getHalfSize() + 1);
    if (n <= 0)
        return;
    const std::size_t frameBytes = std::size_t(n) * sizeof(float) + frameSlack * sizeof(float);
    for (float*& frame : frames_) {
        frame = static_cast<float*>(poolAlloc(frameBytes));
        if (!frame)
            return;
    }
    // Reached only when every frame was allocated; a failure part way leaves the effect not ready.
    setReady(true);
}

int32_t Sponge::getType() const
{
    return spongeType;
}

void Sponge::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(spongeType));
}

void Sponge::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    writeText(out, "%s", index < namedParameters ? parameterNames[index] : "none");
}

void Sponge::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    const float p = getPlainParameter(index);
    switch (index) {
    case 0:
        writeText(out, "%3d Frms", truncToInt32_GP(p * 63.0f));
        break;
    case 1:
        // The threshold must match the one in nextDelaySetting, or the text would disagree with
        // the sweep.
        writeText(out, "%s", p < 0.5f ? "off" : "on");
        break;
    case 2:
        writeText(out, "%1.2f%%", p * 100.0f);
        break;
    default:
        writeText(out, "none");
        break;
    }
}

// Advances the sweep as a side effect, so it must be called exactly once per hop. The result may
// have a fraction, which process cuts off: with step 0.5 from 31 the settings 31.5, 32, 32.5 read
// at 31, 32, 32.
float Sponge::nextDelaySetting()
{
    const float e0 = getEffectiveParameter(0);
    const float e1 = getEffectiveParameter(1);
    const float e2 = getEffectiveParameter(2);

    // A manual setting is only taken while the sweep is off, so switching the
    // sweep on starts it from the last manual setting.
    if (!automatic_)
        azimuth_ = static_cast<float>(truncToInt32_GP(e0 * 63.0f));
    automatic_ = e1 >= 0.5f;
    step_ = e2;

    if (!automatic_)
        return azimuth_;
    float d;
    if (upward_) {
        d = azimuth_ + step_;
        // The end value is used for one hop and the direction turns, so the next step leads away
        // from the limit. A step of 0 holds the position.
        if (d >= float(maxDelaySetting)) {
            d = float(maxDelaySetting);
            azimuth_ = d;
            upward_ = false;
        } else {
            azimuth_ = d;
        }
    } else {
        d = azimuth_ - step_;
        if (d <= 0.0f) {
            d = 0.0f;
            azimuth_ = 0.0f;
            upward_ = true;
        } else {
            azimuth_ = d;
        }
    }
    return d;
}

void Sponge::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    int32_t delay = truncToInt32_GP(nextDelaySetting());
    // The parameters are clamped to 0..1 by the modulation, so this only
    // catches values that are not numbers.
    if (delay < 0)
        delay = 0;
    if (delay > maxDelaySetting)
        delay = maxDelaySetting;

    const uint32_t w0 = writeIndex_;
    writeIndex_ = w0 + 1 == uint32_t(frameCount) ? 0 : w0 + 1;
    // The slot delay places ahead of the write slot was last filled frameCount - delay hops ago,
    // once the ring has gone round. So 1 reaches furthest back, and 0 reads the slot being
    // written. One subtraction is enough for the wrap as long as delay stays below frameCount.
    uint32_t r = w0 + 1 + uint32_t(delay);
    if (r >= uint32_t(frameCount))
        r -= frameCount;
    readIndex_ = r;

    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    const int32_t off = imaginaryOffset_;
    float* const written = frames_[writeIndex_];
    const float* const read = frames_[readIndex_];
    for (int32_t c = 0; c < count; ++c) {
        float* x = spectra[c]->floats();
        // Bin h - 1 is left as it is.
        for (int32_t k = 0; k < h - 1; ++k) {
            // Store first, then load: x[k] is about to be overwritten, and with delay 0 both
            // pointers name the same frame, so the spectrum passes unchanged.
            written[k] = x[k];
            // With N = 1024 the real parts fill entries 0..510 and the imaginary parts 513..1023,
            // so the two never overlap.
            written[k + off] = k > 0 ? x[n - k] : 0.0f;
            x[k] = read[k];
            if (k > 0)
                x[n - k] = read[k + off];
        }
    }
}
