/*
 * Turns successive spectra into pulses by adding each one to a fed-back sum and dividing that sum
 * by the square of a counter stepped for every spectrum handled. setFftSize takes the storage for
 * the sum from the pool and reports ready only once it is large enough, and process relies on
 * that. The sum and the counter persist between calls, so earlier input shapes the output until
 * setFftSize clears both.
 */
#include "churns/MiniPulses.h"

#include "Common/Truncate_GP.h"

#include <cmath>
#include <limits>

#include "Kolm/KolmApp.h"
#include "churns/ChurnFactory.h"

namespace {

const char* const parameterNames[] = {"size", "FB", "Gain"};
constexpr uint16_t namedParameters = 3;
constexpr uint32_t longestPeriod = 64;

} // namespace

MiniPulses::MiniPulses(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                       double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    // The base constructor has left the parameters at 0, so without modulation the effect starts
    // with period 1, feedback 0 and gain 1, which gives the bins it works on back unchanged.
    setFftSize(fftSize);
}

MiniPulses::~MiniPulses()
{
    // The accumulator's storage stays in the pool: the slot's next effect
    // resets it.
    setReady(false);
}

void MiniPulses::setFftSize(int32_t n)
{
    // Not ready comes first, so every early return below leaves processChurn skipping this effect.
    setReady(false);
    SpectralProcessor::setFftSize(n);
    // The buffer is dropped before the pool that holds its storage is reset.
    accumulator_.reset();
    poolReset();
    pulseCounter_ = 1;

    // Only the pool's storage counts (a pool-less buffer would fall back to
    // the heap).
    MemoryPool* const slotPool = getPool();
    if (!slotPool || n <= 0)
        return;
    const int16_t sampleType = owner ? int16_t(owner->getSampleType()) : int16_t(0);
    accumulator_.emplace(n, sampleType, slotPool);
    // process works on N floats of the accumulator.
    if (!accumulator_->isValid() || accumulator_->capacityBytes() < std::size_t(n) * sizeof(float)) {
        accumulator_.reset();
        return;
    }
    setReady(true);
}

int32_t MiniPulses::getType() const
{
    return miniPulsesType;
}

void MiniPulses::getName(char* out) const
{
    writeText(out, "%s", ChurnFactory::ownName(miniPulsesType));
}

void MiniPulses::getParameterName(uint16_t, uint16_t index, char* out) const
{
    writeText(out, "%s", index < namedParameters ? parameterNames[index] : "none");
}

void MiniPulses::getParameterDisplay(uint16_t, uint16_t index, char* out) const
{
    const float p = getPlainParameter(index);
    switch (index) {
    case 0: {
        // The length shown follows the modulated value, the switch to one hop
        // the plain one.
        const float q = 64.0f * p >= 1.0f ? 64.0f * getEffectiveParameter(0) : 1.0f;
        writeText(out, "%3.1f ms", hopMs() * q);
        break;
    }
    case 1:
        writeText(out, "%2.1f %%", p * 100.0f);
        break;
    case 2:
        writeText(out, "%2.1d dB", truncToInt32_GP(20.0 * std::log10(double(9.0f * p + 1.0f))));
        break;
    default:
        break;
    }
}

void MiniPulses::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    // No test is needed here when called through processChurn, which returns early unless
    // setFftSize found a valid accumulator.
    float* acc = accumulator_->floats();
    for (int32_t c = 0; c < count; ++c) {
        const float e0 = getEffectiveParameter(0);
        const float periodValue = 64.0f * e0;
        int32_t period = truncToInt32_GP(periodValue > 1.0f ? periodValue : 1.0f);
        // The modulation keeps e0 within 0..1; this only holds a value that
        // is not a number.
        if (period < 1)
            period = 1;
        if (uint32_t(period) > longestPeriod)
            period = int32_t(longestPeriod);
        period_ = uint32_t(period);
        feedback_ = getEffectiveParameter(1);
        gain_ = 1.0f + 9.0f * getEffectiveParameter(2);

        ++pulseCounter_;
        if (pulseCounter_ >= period_)
            pulseCounter_ = 1;
        const float divisor = float(pulseCounter_ * pulseCounter_);

        float* x = spectra[c]->floats();
        for (int32_t k = 0; k < h; ++k) {
            // Only the undivided sum is stored, so divisor and gain never feed back. With feedback
            // 0.5 and inputs 1 and 1 the sum goes 1, 1.5; at counter 2 and gain 1 the second
            // output is 1.5 / 4 = 0.375.
            acc[k] = acc[k] * feedback_ + x[k];
            x[k] = acc[k] / divisor * gain_;
            // Bin 0 has no partner: n - 0 would index one past the N floats.
            if (k > 0) {
                acc[n - k] = acc[n - k] * feedback_ + x[n - k];
                x[n - k] = acc[n - k] / divisor * gain_;
            }
        }
    }
}
