/*
 * Applies a low cut, a high cut and a gain by multiplying each bin with entries of two tables read
 * at movable offsets. The concrete filter's constructor calls setUp, which has setFftSize allocate
 * the tables and fill them through fillTables. On each hop process first calls update to turn the
 * parameters into offsets and a linear gain, then runs over the channels. Moving a cut therefore
 * costs only a new offset.
 */
#include "churns/SpectralCutFilter.h"

#include <cmath>

#include "Kolm/SpectrumBuffer.h"

namespace {

// Truncation toward zero into 0..h; NaN gives 0.
int32_t truncIntoBins(double v, int32_t h)
{
    // Written as a negated test so that NaN, which fails every comparison, ends here too. Both
    // range tests must precede the cast, which is undefined for values an int32_t cannot hold.
    if (!(v > 0.0))
        return 0;
    if (v >= double(h))
        return h;
    return static_cast<int32_t>(v);
}

} // namespace

SpectralCutFilter::SpectralCutFilter() = default;

SpectralCutFilter::~SpectralCutFilter()
{
    // The tables stay in the pool: by now the slot's next effect has reset
    // the pool and taken its own memory from it, so resetting it here would
    // wipe that effect's tables. The pool's owner reclaims everything.
    setReady(false);
    lowCutTable_ = nullptr;
    highCutTable_ = nullptr;
}

void SpectralCutFilter::setUp()
{
    lowCutBin_ = 0;
    highCutOffset_ = 0;
    gainDb_.store(0.0f, std::memory_order_relaxed);
    gain_ = 1.0f;
    // fillTables is pure virtual here, so this must run from the concrete filter's constructor,
    // where the call already reaches its override. The size read back is the one the concrete
    // filter gave the virtual base.
    setFftSize(getFftSize());
    setParameter(0, highCutParameter, 0.0f);
    setParameter(0, gainParameter, 0.0f);
    setParameter(0, lowCutParameter, 0.0f);
}

void SpectralCutFilter::setFftSize(int32_t n)
{
    setReady(false);
    ModulationChurn::setFftSize(n);
    poolReset();
    lowCutTable_ = nullptr;
    highCutTable_ = nullptr;
    if (n <= 0)
        return;
    const std::size_t bytes = std::size_t(n) * sizeof(float);
    float* low = static_cast<float*>(poolAlloc(bytes));
    float* high = static_cast<float*>(poolAlloc(bytes));
    // The members are set only when both allocations succeeded. Otherwise both stay null, and
    // process leaves the spectra as they are.
    if (!low || !high)
        return;
    lowCutTable_ = low;
    highCutTable_ = high;
    fillTables(low, high, getHalfSize(), n);
    logHalfRate_.store(float(std::log10(getSampleRate() * 0.5)), std::memory_order_relaxed);
    setReady(true);
}

int32_t SpectralCutFilter::cutBin(float v) const
{
    const double binWidth = binToHz(1);
    const double hz = std::pow(10.0, double(v) * logHalfRate_.load(std::memory_order_relaxed));
    // Adding 0.5 before truncating rounds to the nearest bin. At 48000 Hz and N = 1024 a bin is
    // 46.875 Hz wide: v = 0.5 gives about 155 Hz, 3.3 bins and so bin 3; v = 0 gives bin 0 and v =
    // 1 gives bin 512, which is h.
    return truncIntoBins(hz / binWidth + 0.5, getHalfSize());
}

void SpectralCutFilter::update()
{
    const int32_t h = getHalfSize();
    // The parameter is reversed, so 0 puts the cut at bin h with offset 0, and 1 puts it at bin 0
    // with offset h.
    highCutOffset_ = h - cutBin(1.0f - getEffectiveParameter(highCutParameter));
    const float gainDb = getEffectiveParameter(gainParameter) * 12.0f;
    // Whole decibels only, 0 to 12: a parameter of 0.3 makes 3.6 and is applied as 3 dB.
    gain_ = float(dbToGain(truncIntoBins(gainDb, 12)));
    gainDb_.store(gainDb, std::memory_order_relaxed);
    lowCutBin_ = cutBin(getEffectiveParameter(lowCutParameter));
}

void SpectralCutFilter::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    // Runs before the checks, so the getters follow the parameters even when there is nothing to
    // filter.
    update();
    if (!spectra || !lowCutTable_ || !highCutTable_)
        return;
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    // Both bins lie in 0..h, so the reads stay inside 0..2h-1.
    const float* low = lowCutTable_ + (h - lowCutBin_);
    // With h 512 and the high cut at bin 100 the offset is 412, so bin 100 reads entry 512, the
    // cut entry of the table.
    const float* high = highCutTable_ + highCutOffset_;
    const float gain = gain_;
    for (int32_t c = 0; c < count; ++c) {
        SpectrumBuffer* s = spectra[c];
        if (!s || s->size() < n)
            continue;
        float* x = s->floats();
        if (h > 0)
            x[0] *= low[0] * high[0] * gain;
        for (int32_t k = 1; k < h; ++k) {
            const float g = low[k] * high[k] * gain;
            x[k] *= g;
            x[n - k] *= g;
        }
    }
}

void SpectralCutFilter::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    switch (index) {
    case highCutParameter:
        writeText(out, "HiCut");
        break;
    case gainParameter:
        writeText(out, "Gain");
        break;
    case lowCutParameter:
        writeText(out, "LoCut");
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void SpectralCutFilter::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (channel >= getChannelCount())
        return;
    switch (index) {
    case highCutParameter: {
        // Going through the bin and back shows the frequency of the bin that is cut, not the raw
        // setting. This is the plain parameter, without modulation.
        const int32_t bin = cutBin(1.0f - getPlainParameter(highCutParameter));
        writeText(out, "%3.0f Hz", binToHz(int16_t(bin)));
        break;
    }
    case gainParameter:
        // The value of the last hop, so it shows the modulation as well.
        writeText(out, "%3.0f dB", double(getGainDb()));
        break;
    case lowCutParameter: {
        const int32_t bin = cutBin(getPlainParameter(lowCutParameter));
        writeText(out, "%3.0f Hz", binToHz(int16_t(bin)));
        break;
    }
    default:
        writeText(out, "none");
        break;
    }
}
