/*
 * Turns four normalised parameters into threshold, ratio, gain and tilt per channel, and uses them
 * to scale a spectrum in place. For each hop, process passes a channel to compressChannel, which
 * measures the six bands, sets a gain for each and multiplies the bins by gains interpolated
 * between band centres. A band over the threshold takes its new gain at once; afterwards
 * releaseBand leads it back over several hops, steered by the band's release counter. setFftSize
 * must have set the band edges before the first hop, which the constructor sees to.
 */
#include "churns/Compressor.h"

#include <cmath>

#include "Kolm/ElementRoutines.h"
#include "Kolm/SpectrumBuffer.h"

namespace {

// These work out as a threshold of -44 dB, a ratio of about 4.11 (99 x 0.61^7 + 1), 0.2 dB of
// make-up gain and a flat shape.
constexpr float defaultParameters[ModulationChurn::parameterCount] = {0.44f, 0.61f, 0.01f, 0.5f};
constexpr const char* parameterNames[ModulationChurn::parameterCount] = {"THRESHOLD", "RATIO",
                                                                         "OUTGAIN", "SHAPE"};
// Tilt of each band per unit of (shape - 0.5) x 4: the low bands rise when the
// high ones fall.
constexpr float shapeSteps[Compressor::bandCount] = {-0.5f, -0.3f, -0.1f, 0.1f, 0.3f, 0.5f};

// The counter is 16 bits wide; no real set-up comes near this many hops.
constexpr double longestRelease = 65535.0;

} // namespace

Compressor::Compressor(KolmApp* owner, MemoryPool* pool, int32_t fftSize, int32_t overlap,
                       double sampleRate, int16_t channels)
    : ModulationChurn(owner, pool, fftSize, overlap, sampleRate, channels)
{
    for (auto& raw : rawParameters_)
        raw.store(0.0f, std::memory_order_relaxed);
    // The factors have no initial value in their declaration, and setParameter skips a channel the
    // object was not given, so they are filled here for both.
    for (Channel& ch : channels_)
        for (auto& factor : ch.shapeFactors)
            factor.store(1.0f, std::memory_order_relaxed);

    setFftSize(fftSize);
    for (uint16_t c = 0; c < maxChannels; ++c)
        for (uint16_t i = 0; i < parameterCount; ++i)
            setParameter(c, i, defaultParameters[i]);
}

Compressor::~Compressor()
{
    setReady(false);
}

void Compressor::setFftSize(int32_t n)
{
    // Not ready while size, edges and gains are being replaced; ready again only when all of them
    // are in place.
    setReady(false);
    SpectralProcessor::setFftSize(n);
    poolReset();
    for (Channel& ch : channels_) {
        for (int i = 0; i < bandCount; ++i) {
            // The attack gains can stay as they are: the release reads them only while a counter
            // runs, and a counter starts only together with a newly written attack gain.
            ch.releaseCounters[i] = 0;
            ch.bandGains[i] = 1.0f;
        }
        for (int i = 0; i < bandCount - 1; ++i)
            ch.bandEdges[i] = static_cast<float>(std::pow(2.0, i) * 500.0);
        ch.bandEdges[bandCount - 1] = static_cast<float>(getSampleRate() * 0.5);
        // compressChannel returns early for a size of 0, so this value can't match and the next
        // hop works out the edge bins again.
        ch.edgeBinsFftSize = 0;
    }
    setReady(true);
}

// Needed because a level that is not a number passes the threshold test and lands in attackGains,
// from where the release would bring it back hop after hop. The edges and their bins don't depend
// on the signal and are kept.
void Compressor::resetState()
{
    for (Channel& ch : channels_) {
        for (int i = 0; i < bandCount; ++i) {
            ch.releaseCounters[i] = 0;
            ch.bandGains[i] = 1.0f;
            ch.attackGains[i] = 1.0f;
        }
    }
}

void Compressor::getName(char* out) const
{
    writeText(out, "compressor");
}

bool Compressor::hasChannel(int channel) const
{
    // Tested against the array size as well, since the channel count comes from the caller and
    // could exceed it.
    return channel >= 0 && channel < getChannelCount() && channel < maxChannels;
}

void Compressor::setParameter(uint16_t channel, uint16_t index, float value)
{
    if (!hasChannel(channel) || index >= parameterCount)
        return;
    rawParameters_[index].store(value, std::memory_order_relaxed);
    Channel& ch = channels_[channel];
    switch (index) {
    case thresholdParameter:
        ch.thresholdDb.store(-value * 100.0f, std::memory_order_relaxed);
        break;
    case ratioParameter:
        // The seventh power spreads out the low ratios: 0.5 gives 1.77, 0.9 gives 48.4. Limit mode
        // needs exactly 1.0; 0.999 is still a ratio of about 99.3.
        ch.ratio.store(static_cast<float>(std::pow(static_cast<double>(value), 7.0) * 99.0 + 1.0),
                       std::memory_order_relaxed);
        ch.limitMode.store(value == 1.0f, std::memory_order_relaxed);
        break;
    case outGainParameter:
        ch.outputGain.store(static_cast<float>(std::pow(10.0, (20.0 * value) * 0.05)),
                            std::memory_order_relaxed);
        break;
    case shapeParameter:
        ch.shapeValue.store(value, std::memory_order_relaxed);
        // At 1.0 the factors run 0, 0.4, 0.8, 1.2, 1.6, 2.0 from the lowest band up, and at 0.0
        // the other way round, so full tilt mutes an outer band. Values within 0..1 never make a
        // factor negative.
        for (int i = 0; i < bandCount; ++i)
            ch.shapeFactors[i].store(1.0f + (value - 0.5f) * 4.0f * shapeSteps[i],
                                     std::memory_order_relaxed);
        break;
    }
}

float Compressor::getParameter(uint16_t, uint16_t index) const
{
    return index < parameterCount ? rawParameters_[index].load(std::memory_order_relaxed) : 0.0f;
}

// A channel out of range leaves the text untouched, while an unknown index writes "none". The two
// display methods below do the same.
void Compressor::getParameterName(uint16_t channel, uint16_t index, char* out) const
{
    if (!hasChannel(channel))
        return;
    writeText(out, "%s", index < parameterCount ? parameterNames[index] : "none");
}

void Compressor::getParameterDisplay(uint16_t channel, uint16_t index, char* out) const
{
    if (!hasChannel(channel))
        return;
    const Channel& ch = channels_[channel];
    switch (index) {
    case thresholdParameter:
        writeText(out, "%1.1f dB", ch.thresholdDb.load(std::memory_order_relaxed));
        break;
    case ratioParameter:
        if (ch.limitMode.load(std::memory_order_relaxed))
            writeText(out, "limit");
        else
            writeText(out, "1/%1.1f", ch.ratio.load(std::memory_order_relaxed));
        break;
    case outGainParameter:
        writeText(out, "%1.1f dB", 20.0 * std::log10(ch.outputGain.load(std::memory_order_relaxed)));
        break;
    case shapeParameter:
        writeText(out, "%1.1f", ch.shapeValue.load(std::memory_order_relaxed));
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void Compressor::getValueDisplay(uint16_t channel, uint16_t index, float value, char* out) const
{
    if (!hasChannel(channel))
        return;
    const Channel& ch = channels_[channel];
    switch (index) {
    case thresholdParameter: // the channel's threshold, not the value given
        writeText(out, "%1.1f dB", ch.thresholdDb.load(std::memory_order_relaxed));
        break;
    case ratioParameter: // no limit text here
        writeText(out, "1/%1.1f", ch.ratio.load(std::memory_order_relaxed));
        break;
    case outGainParameter:
        writeText(out, "%d", ampToDb(static_cast<float>(std::pow(10.0, value - 1.0))));
        break;
    case shapeParameter:
        writeText(out, "%1.1f", value);
        break;
    default:
        writeText(out, "none");
        break;
    }
}

void Compressor::process(SpectrumBuffer** spectra, int32_t count, int32_t)
{
    if (!spectra)
        return;
    // Each channel gets its gains from its own level, so the channels are not linked. A null
    // spectrum is skipped, and spectra past the second are left alone.
    for (int32_t c = 0; c < count && c < maxChannels; ++c)
        if (spectra[c])
            compressChannel(channels_[c], spectra[c]->floats());
}

void Compressor::compressChannel(Channel& ch, float* x)
{
    const int32_t n = getFftSize();
    const int32_t h = getHalfSize();
    if (!x || n <= 0 || h <= 0)
        return;

    // Loaded once, so that all bands of this hop use the same values even if setParameter runs
    // meanwhile.
    const float thresholdDb = ch.thresholdDb.load(std::memory_order_relaxed);
    const float ratio = ch.ratio.load(std::memory_order_relaxed);
    const float outputGain = ch.outputGain.load(std::memory_order_relaxed);
    const bool limit = ch.limitMode.load(std::memory_order_relaxed);
    // Saves a pow per hop while the threshold stands still. The initial pair, 0 dB and 1.0,
    // already agrees, so the first comparison is valid.
    if (thresholdDb != ch.thresholdDbOfLinear) {
        ch.thresholdLinear = std::pow(10.0, thresholdDb * 0.05);
        ch.thresholdDbOfLinear = thresholdDb;
    }
    const float threshold = static_cast<float>(ch.thresholdLinear);
    const float toLevel = 1.0f / static_cast<float>(n); // undoes the transform's gain of N

    // The bins of the band edges follow the FFT size and the sample rate
    // (the edges in Hz change only with the FFT size).
    const double rate = getSampleRate();
    if (ch.edgeBinsFftSize != n || ch.edgeBinsRate != rate) {
        for (int i = 0; i < bandCount; ++i) {
            const int32_t hi = hzToBin(ch.bandEdges[i]);
            // Edges beyond the spectrum all end up at h, which leaves the bands between them
            // empty.
            ch.edgeBins[i] = hi < 0 ? 0 : (hi > h ? h : hi);
        }
        ch.edgeBinsFftSize = n;
        ch.edgeBinsRate = rate;
    }
    const int32_t* const edges = ch.edgeBins;

    // Detection and the gain of each band.
    int32_t lo = 0;
    for (int i = 0; i < bandCount; ++i) {
        const int32_t hi = edges[i];

        float level = 0.0f;
        // An empty band keeps level 0 and is treated like a quiet one, which also avoids dividing
        // by a width of 0.
        if (hi > lo) {
            if (limit) {
                level = peakScaledMagnitude(x, n, lo, hi, toLevel, threshold);
            } else {
                const double sum = static_cast<double>(sumOfMagnitudes(x, n, lo, hi)) * toLevel;
                const float mean = static_cast<float>(sum / (hi - lo));
                // Level 0 stands for "below the threshold". A mean equal to the threshold counts
                // as over it and gives a gain of 1.
                level = mean < threshold ? 0.0f : mean;
            }
        }
        lo = hi;

        if (level != 0.0f) {
            // Arms the release: while the band stays over, the counter is held at 1, and the first
            // quiet hop finds it non-zero.
            ch.releaseCounters[i] = 1;
            // The gain of (1 - 1/ratio) x (threshold - level) in dB, or of
            // threshold - level in limit mode, taken as a ratio of the linear
            // values: 10^(k (T - L) / 20) = (t / l)^k.
            const double over = ch.thresholdLinear / static_cast<double>(level);
            // In single precision: the gain is kept as a float anyway.
            ch.attackGains[i] = limit ? static_cast<float>(over)
                                      : std::pow(static_cast<float>(over), static_cast<float>(1.0 - 1.0 / ratio));
            // A level 20 dB over at ratio 4 gives 0.1^0.75 = 0.178, a cut of 15 dB; limit mode
            // gives 0.1, the full 20 dB. The attack gain is kept without the make-up gain, so a
            // release follows later changes of the latter.
            ch.bandGains[i] = ch.attackGains[i] * outputGain;
        } else if (ch.releaseCounters[i] == 0) {
            ch.bandGains[i] = outputGain;
        } else {
            releaseBand(ch, i, outputGain);
        }
    }

    // Apply the gains with linear crossfades between the band centres.
    float gains[bandCount];
    // The tilt is applied to a copy, so it enters neither the stored band gains nor the release.
    for (int i = 0; i < bandCount; ++i)
        gains[i] = ch.bandGains[i] * ch.shapeFactors[i].load(std::memory_order_relaxed);
    int32_t centres[bandCount];
    centres[0] = edges[0] / 2;
    // The midpoint, rounded up: edges 10 and 21 give 21 - 11 / 2 = 16.
    for (int i = 1; i < bandCount; ++i)
        centres[i] = edges[i] - (edges[i] - edges[i - 1]) / 2;

    scaleBins(x, n, 0, centres[0], gains[0]);
    for (int i = 1; i < bandCount; ++i) {
        const int32_t first = centres[i - 1];
        const int32_t span = centres[i] - first;
        // Empty bands can share a centre with their neighbour; a span of 0 would divide by zero
        // below.
        if (span <= 0)
            continue;
        // From 1.0 to 0.5 over 10 bins the step is -0.05. The next ramp starts from gains[i], so
        // the curve has no jump at a centre.
        const float step = (gains[i] - gains[i - 1]) / static_cast<float>(span);
        scaleBinsByRamp(x, n, first, centres[i], gains[i - 1], step);
    }
    scaleBins(x, n, centres[bandCount - 1], edges[bandCount - 1], gains[bandCount - 1]);
}

void Compressor::releaseBand(Channel& ch, int band, float outputGain)
{
    // The release lasts 0.1 s, counted in hops.
    const double hops = 0.1 / (getOverlap() * static_cast<double>(getFftSize()) / getSampleRate());
    // Written as a negation so that NaN is caught along with zero and negative values. Without a
    // usable length the release ends at once.
    if (!(hops > 0.0) || !std::isfinite(hops)) {
        ch.releaseCounters[band] = 0;
        ch.bandGains[band] = outputGain;
        return;
    }
    // The attack left the counter at 1, so the first release hop has n = 2. With g = 0.25 and R =
    // 10 the gain is 0.33 there, 0.5 at n = 5 and 1 at n = 10, an equal step in dB per hop.
    const uint16_t n = ++ch.releaseCounters[band];
    const double g = ch.attackGains[band];
    // g x (1/g)^(n/R): from the attack gain back to unity over R hops.
    ch.bandGains[band] = static_cast<float>(std::pow(std::pow(1.0 / g, 1.0 / hops), n) * g * outputGain);
    // The fraction is dropped: 512 samples per hop at 44100 Hz make R = 8.61, and the release ends
    // at n = 8, slightly below unity. The cap lets the 16-bit counter reach the end before it
    // wraps.
    const double last = hops < longestRelease ? std::trunc(hops) : longestRelease;
    if (n >= last)
        ch.releaseCounters[band] = 0;
}

float Compressor::getThresholdDb(int channel) const
{
    return hasChannel(channel) ? channels_[channel].thresholdDb.load(std::memory_order_relaxed) : 0.0f;
}

// Reads 100 in limit mode, where the gain calculation does not use it.
float Compressor::getRatio(int channel) const
{
    return hasChannel(channel) ? channels_[channel].ratio.load(std::memory_order_relaxed) : 0.0f;
}

// A linear factor, not dB: parameter value 0.5 reads about 3.16.
float Compressor::getOutputGain(int channel) const
{
    return hasChannel(channel) ? channels_[channel].outputGain.load(std::memory_order_relaxed) : 0.0f;
}

bool Compressor::isLimitMode(int channel) const
{
    return hasChannel(channel) && channels_[channel].limitMode.load(std::memory_order_relaxed);
}

float Compressor::getShapeFactor(int channel, int band) const
{
    if (!hasChannel(channel) || band < 0 || band >= bandCount)
        return 0.0f;
    return channels_[channel].shapeFactors[band].load(std::memory_order_relaxed);
}

float Compressor::getBandEdge(int channel, int band) const
{
    if (!hasChannel(channel) || band < 0 || band >= bandCount)
        return 0.0f;
    return channels_[channel].bandEdges[band];
}

// Includes the make-up gain but not the shape factor. This and the two getters below read plain
// fields that process writes, so the values are settled only between hops.
float Compressor::getBandGain(int channel, int band) const
{
    if (!hasChannel(channel) || band < 0 || band >= bandCount)
        return 0.0f;
    return channels_[channel].bandGains[band];
}

float Compressor::getAttackGain(int channel, int band) const
{
    if (!hasChannel(channel) || band < 0 || band >= bandCount)
        return 0.0f;
    return channels_[channel].attackGains[band];
}

// 0 when no release is pending, 1 after a hop over the threshold, 2 and up during the release.
uint16_t Compressor::getReleaseCounter(int channel, int band) const
{
    if (!hasChannel(channel) || band < 0 || band >= bandCount)
        return 0;
    return channels_[channel].releaseCounters[band];
}
