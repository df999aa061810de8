/*
 * Turns the vocoder's stereo output and the two dry inputs into the finished block, in place, and
 * gathers the peaks for the editor's meters. Setters keep the plain value in parameters and derive
 * a gain or pan into the atomic target record, which init copies into current. Every 64 samples
 * the audio thread runs the modulation, derives the modulated record from the resulting amounts
 * and glides current toward it; the sample loop takes its gains and pans from current. A latency
 * change travels as a flag, so the line indices are moved by process alone. Mix Mode needs the
 * lines made by init to carry a dry signal.
 */
#include "Synth/SibrantMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Kolm/KolmApp.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

// Added on each glide step, so that a value falling to 0 settles at a tiny normal number and does
// not decay into denormals, which are slow to compute with.
constexpr float antiDenormal = 1e-12f;
constexpr int controlPeriodSamples = 64;
// -1/92: the meters span 92 dB.
constexpr float meterScale = -0.010869565f;
// Trims and master cover -60..+20 dB.
constexpr float dbRange = 80.0f;
constexpr float dbFloor = -60.0f;

// v = 0.75 gives 80 * 0.75 - 60 = 0 dB, and v = 0.5 gives -20 dB.
float decibels(float v)
{
    return dbRange * v + dbFloor;
}

// 10^(d/20) with the run time's pow in double precision; the factor 0.05 is
// the single-precision constant, so the result differs from 1/20 in the last
// bits on purpose.
float gainFor(float v)
{
    // Worked values: v = 1 is +20 dB, a gain of 10; v = 0.75 is 0 dB, a gain of 1; v = 0.5 is -20
    // dB, about 0.1; v = 0 is -60 dB, about 0.001.
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels(v)) * static_cast<double>(0.05f)));
}

// The two overloads let the one applyParameter template fill both SharedControls, whose fields are
// atomics, and MixerControls, whose fields are plain floats of the audio thread.
void store(std::atomic<float>& field, float value)
{
    field.store(value, std::memory_order_relaxed);
}

void store(float& field, float value)
{
    field = value;
}

void smooth(float& current, float wanted, float c)
{
    // One-pole glide: with c = 0.1, a step from 0 to 1 passes through 0.1, 0.19 and 0.271. Each
    // call closes the same fraction of the remaining distance, so the speed depends on how often
    // it is called.
    current += antiDenormal + (wanted - current) * c;
}

// The larger value wins; a signed compare, so only positive excursions count.
void raise(float& peak, float term)
{
    if (term > peak)
        peak = term;
}

} // namespace

// Parameters 0..9 keep the 0 of their member initializer. The loop puts the trims at -20 dB and
// the pans in the centre, and the master is then raised to 0.75, which is 0 dB.
SibrantMixer::SibrantMixer()
{
    initPitchTable();
    for (int i = trimAxBParameter; i <= masterParameter; ++i)
        setParameter(i, 0.5f);
    setParameter(masterParameter, 0.75f);
}

SibrantMixer::~SibrantMixer() = default;

// Row index and parameter index are the same here. runControlPeriod relies on that when it reads
// the amounts back as parameter values.
void SibrantMixer::copyPlainParameters(ModulationRow* accumulator)
{
    for (int i = 0; i < parameterCount; ++i)
        accumulator->setAmount(static_cast<uint32_t>(i), parameters[i].load(std::memory_order_relaxed));
}

// ---- unit interface ----

bool SibrantMixer::init()
{
    // A line that exists already is kept, so a repeated call allocates nothing again, and after a
    // failure it tries for the missing line alone.
    if (!lineA)
        lineA.reset(tryNewArray_GP<float>(lineLength));
    if (!lineB)
        lineB.reset(tryNewArray_GP<float>(lineLength));
    if (!lineA || !lineB)
        return false;
    clearLines();
    // The controls jump to their set values here. Without this the first blocks would fade in from
    // the zeros of a fresh MixerControls.
    current.trimAxB = target.trimAxB.load(std::memory_order_relaxed);
    current.trimBxA = target.trimBxA.load(std::memory_order_relaxed);
    current.trimA = target.trimA.load(std::memory_order_relaxed);
    current.trimB = target.trimB.load(std::memory_order_relaxed);
    current.panAxB = target.panAxB.load(std::memory_order_relaxed);
    current.panBxA = target.panBxA.load(std::memory_order_relaxed);
    current.panA = target.panA.load(std::memory_order_relaxed);
    current.panB = target.panB.load(std::memory_order_relaxed);
    current.master = target.master.load(std::memory_order_relaxed);
    return true;
}

void SibrantMixer::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    // Infinities end at the limits: +infinity becomes 1 and -infinity becomes 0. Every value
    // stored from here on lies in 0..1.
    const double d = value;
    if (d > 1.0)
        value = 1.0f;
    else if (!(d >= 0.0)) // NaN from a damaged chunk or a host counts as 0
        value = 0.0f;
    // The plain value is what the chunk, the display and the modulation start from; target is read
    // back in init alone.
    parameters[index].store(value, std::memory_order_relaxed);
    applyParameter(index, value, target);
}

float SibrantMixer::getParameter(int index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return parameters[index].load(std::memory_order_relaxed);
}

void SibrantMixer::setParameterNotify(int index, float value, bool notify)
{
    setParameter(index, value);
    if (editor)
        editor->notifyParameterChanged(0, index, notify);
}

// Derives one field of the record from a value in 0..1. Indices without a field (0..9, 18 and 19)
// reach the default case and change nothing, so callers may pass any index.
template <class Record>
void SibrantMixer::applyParameter(int index, float v, Record& record) const
{
    switch (index) {
    // A trim at exactly 0 switches its signal off; the master never does.
    case trimAxBParameter:
        // The exact 0 matters because gainFor(0) is still about 0.001, so the signal would stay
        // faintly audible.
        store(record.trimAxB, v == 0.0f ? 0.0f : gainFor(v));
        break;
    case trimBxAParameter:
        store(record.trimBxA, v == 0.0f ? 0.0f : gainFor(v));
        break;
    case trimAParameter:
        store(record.trimA, v == 0.0f ? 0.0f : gainFor(v));
        break;
    case trimBParameter:
        store(record.trimB, v == 0.0f ? 0.0f : gainFor(v));
        break;
    case panAxBParameter:
        store(record.panAxB, v);
        break;
    case panBxAParameter:
        store(record.panBxA, v);
        break;
    case panAParameter:
        store(record.panA, v);
        break;
    case panBParameter:
        store(record.panB, v);
        break;
    case masterParameter:
        store(record.master, gainFor(v));
        break;
    default:
        break;
    }
}

bool SibrantMixer::getParameterDisplay(int index, char* text)
{
    const int n = displayTextCapacity;
    const float v = getParameter(index);
    if ((index >= trimAxBParameter && index <= trimBParameter) || index == masterParameter) {
        const float db = decibels(v);
        // Zero takes the plus sign: v = 0.75 reads "+0.0 dB", and v = 0.5 reads "-20.0 dB".
        std::snprintf(text, n, db < 0.0f ? "%3.1f dB" : "+%3.1f dB", static_cast<double>(db));
        return true;
    }
    if (index >= panAxBParameter && index <= panBParameter) {
        // Maps 0..1 to -100..100: v = 0.25 reads "-50" and v = 1 reads "+100".
        const float p = 200.0f * v - 100.0f;
        std::snprintf(text, n, p > 0.0f ? "+%3.0f" : "%3.0f", static_cast<double>(p));
        return true;
    }
    return false;
}

// ---- chunk ----

int SibrantMixer::getChunkSize(int type)
{
    if (type != mixerChunk)
        return 0;
    // The 88 includes 84 bytes for the 21 floats and 2 for the mode. It is a literal, so it has to
    // follow any change of parameterCount.
    return static_cast<int>(std::strlen(chunkHeader)) + getModsChunkSize() + 88;
}

int SibrantMixer::getChunk(Stream_GP& stream, int type)
{
    if (type != mixerChunk)
        return 0;
    stream.writeShortString(chunkHeader);
    for (int i = 0; i < parameterCount; ++i)
        stream.writeFloat(getParameter(i));
    getModsChunk(stream);
    // The mode goes out as a signed 16-bit word and comes back through readInt16, so a negative
    // value survives the trip.
    stream.writeUInt16(static_cast<uint16_t>(static_cast<int16_t>(getMode())));
    return getChunkSize(type);
}

int SibrantMixer::setChunk(Stream_GP& stream, int type)
{
    if (type != mixerChunk)
        return 0;
    // The caller owns the string that readShortString returns; the unique_ptr frees it on each way
    // out.
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    if (!header || std::strcmp(read, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: SibrantMixer::setChunk()\nHeader = %s", read);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }

    // The values are read aside and applied only once the whole chunk is in,
    // so a chunk cut short changes nothing. The matrix keeps its amounts by
    // itself when its own part fails; for a chunk that ends after it (the
    // mode missing) the amounts it took are put back.
    float values[parameterCount];
    for (float& value : values)
        value = stream.readFloat();
    // The failure state is asked once after all 21 reads. The look at the matrix header comes
    // before setModsChunk, so a foreign header stops the load while the amounts are still
    // untouched.
    if (stream.hasFailed() || !ControlRateMatrix::isModsChunkNext(stream))
        return 0;

    float savedAmounts[maxRows][parameterCount];
    const int rows = getRowCount();
    for (int r = 0; r < rows; ++r) {
        const ModulationRow* row = getRow(r);
        for (int t = 0; t < parameterCount; ++t)
            savedAmounts[r][t] = row ? row->getAmount(static_cast<uint32_t>(t)) : 0.0f;
    }
    const bool earlier = setModsChunk(stream);
    if (stream.hasFailed())
        return 0;
    const int storedMode = stream.readInt16();
    if (stream.hasFailed()) {
        for (int r = 0; r < rows; ++r) {
            if (ModulationRow* row = getRow(r)) {
                for (int t = 0; t < parameterCount; ++t)
                    row->setAmount(static_cast<uint32_t>(t), savedAmounts[r][t]);
            }
        }
        return 0;
    }

    // Nothing below can fail. The values pass through setParameter, so out-of-range numbers and
    // NaN from the chunk are brought into 0..1.
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, values[i]);
    earlierModsFormat = earlier;
    setMode(storedMode);
    return getChunkSize(type);
}

void SibrantMixer::sampleRateChanged()
{
    // Makes the next processed sample start a control period, so the controls are worked out at
    // the new rate at once.
    controlCounter = 0;
}

// ---- mixer operations ----

void SibrantMixer::updateLatency(int /*ignored*/)
{
    KolmApp* engine = getEngine();
    const int32_t samples = engine ? engine->getLatency() : 0;
    // The upper limit keeps the value a valid index, because process uses it directly as the first
    // write position.
    latency.store(std::clamp<int32_t>(samples, 0, lineLength - 1), std::memory_order_relaxed);
    // Stored after the latency with release order. The acquiring exchange in process pairs with
    // it, so whoever sees the flag also sees the new latency.
    lineResetRequested.store(true, std::memory_order_release);
}

void SibrantMixer::setMode(int m)
{
    mode.store(m, std::memory_order_relaxed);
}

int SibrantMixer::vocoderMode() const
{
    return vocoder ? vocoder->getMode() : noVocodingMode;
}

// The two solo switches share the one mode value. From the vocoder's mode, A on gives 4, then B on
// gives 6, then A off gives 5, and B off returns to the vocoder's stored mode.
void SibrantMixer::setSolo(int input, bool on)
{
    const int m = getMode();
    int next;
    if (input == 0) {
        if (on)
            next = m == soloBMode ? soloBothMode : soloAMode;
        else
            next = m == soloBothMode ? soloBMode : vocoderMode();
    } else {
        if (on)
            next = m == soloAMode ? soloBothMode : soloBMode;
        else
            next = m == soloBothMode ? soloAMode : vocoderMode();
    }
    setMode(next);
}

bool SibrantMixer::isSolo(int input) const
{
    const int m = getMode();
    if (m < soloAMode)
        return false;
    if (input == 0)
        return m == soloAMode || m == soloBothMode;
    return m == soloBMode || m == soloBothMode;
}

void SibrantMixer::getOutputMeters(float* left, float* right) const
{
    float* meters[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch) {
        const float peak = outputPeak.channel[ch].load(std::memory_order_relaxed);
        // A peak of 1 gives 0; a peak of 0.1 is -20 dB and gives about 0.217; a peak of 0.00001 is
        // -100 dB, gives about 1.087 and is cut to 1.
        float v = 20.0f * std::log10(peak) * meterScale;
        if (!(v <= 1.0f)) // silence gives +infinity
            v = 1.0f;
        *meters[ch] = v;
    }
}

void SibrantMixer::getChannelPeaksA(float* left, float* right) const
{
    peakA.get(left, right);
}

void SibrantMixer::getChannelPeaksB(float* left, float* right) const
{
    peakB.get(left, right);
}

void SibrantMixer::getChannelPeaksAxB(float* left, float* right) const
{
    peakAxB.get(left, right);
}

void SibrantMixer::getChannelPeaksBxA(float* left, float* right) const
{
    peakBxA.get(left, right);
}

// ---- audio ----

void SibrantMixer::clearLines()
{
    if (lineA)
        std::fill(lineA.get(), lineA.get() + lineLength, 0.0f);
    if (lineB)
        std::fill(lineB.get(), lineB.get() + lineLength, 0.0f);
}

// Runs once per 64 samples: modulation first, then the derived record, then one glide step. The
// sound controls therefore change in small steps and stay constant between them. Without an
// accumulator the plain parameters are used.
void SibrantMixer::runControlPeriod(int position)
{
    applyModulation(position);
    const ModulationRow* values = getAccumulator();
    for (int i = trimAxBParameter; i <= masterParameter; ++i) {
        const float v = values ? values->getAmount(static_cast<uint32_t>(i))
                               : parameters[i].load(std::memory_order_relaxed);
        applyParameter(i, v, modulated);
    }
    const float c = omegaNote60;
    smooth(current.trimAxB, modulated.trimAxB, c);
    smooth(current.trimBxA, modulated.trimBxA, c);
    smooth(current.trimA, modulated.trimA, c);
    smooth(current.trimB, modulated.trimB, c);
    smooth(current.panAxB, modulated.panAxB, c);
    smooth(current.panBxA, modulated.panBxA, c);
    smooth(current.panA, modulated.panA, c);
    smooth(current.panB, modulated.panB, c);
    smooth(current.master, modulated.master, c);
}

void SibrantMixer::process(float** inputs, float** outputs, int frames)
{
    if (!inputs || !outputs || frames <= 0)
        return;
    float* const outL = outputs[0];
    float* const outR = outputs[1];
    if (!outL || !outR)
        return;
    const float* const inA = inputs[0];
    const float* const inB = inputs[1];

    // The exchange takes the request and clears it in one step; a request that arrives during this
    // block waits for the next.
    if (lineResetRequested.exchange(false, std::memory_order_acquire)) {
        clearLines();
        readIndex = 0;
        // The write index starts ahead of the read index by the delay. With a latency of 480, the
        // first 480 reads return the cleared zeros, and then the sample written first comes out.
        // Both indices advance together, which keeps the distance.
        writeIndex = latency.load(std::memory_order_relaxed);
    }

    startMidiRead();

    // The mode is taken once per block: a solo switch acts from the next one.
    const int m = getMode();
    float* const la = lineA.get();
    float* const lb = lineB.get();
    // Left and right peaks of A x B, B x A, A, B for this block.
    float peaks[4][2] = {};

    // The counter carries on across runs and blocks, so a control period stays 64 samples long
    // whatever the block size.
    walkMidiRuns(container, frames, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (controlCounter == 0)
                runControlPeriod(i);

            const float master = current.master;
            // Read before the switch, because the results overwrite these same buffers.
            const float l = outL[i];
            const float r = outR[i];
            const float a = inA ? inA[i] : 0.0f;
            const float b = inB ? inB[i] : 0.0f;

            switch (m) {
            case noVocodingMode: {
                const float y = (0.5f * l + 0.5f * r) * master;
                outL[i] = y;
                outR[i] = y;
                break;
            }
            case mixMode: {
                float da = 0.0f;
                float db = 0.0f;
                if (la && lb) {
                    // Write before read: with no latency the dry signal is the
                    // sample just written.
                    la[writeIndex] = a;
                    lb[writeIndex] = b;
                    da = la[readIndex];
                    db = lb[readIndex];
                }
                const MixerControls& c = current;
                // The order A x B, B x A, A, B is shared by s, t, p and peaks, and the set calls
                // after the loop depend on it.
                const float s[4] = {l, r, da, db};
                const float t[4] = {c.trimAxB, c.trimBxA, c.trimA, c.trimB};
                const float p[4] = {c.panAxB, c.panBxA, c.panA, c.panB};
                float left = 0.0f;
                float right = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    // Linear pan: a trim of 1, a pan of 0.5 and a sample of 0.8 put 0.4 on each
                    // side. The two sides add up to the trimmed signal at any pan.
                    const float tl = t[k] * (1.0f - p[k]) * s[k];
                    const float tr = t[k] * p[k] * s[k];
                    // Measured before the master volume, so these meters do not move with it.
                    raise(peaks[k][0], tl);
                    raise(peaks[k][1], tr);
                    left += tl;
                    right += tr;
                }
                outL[i] = left * master;
                outR[i] = right * master;
                if (++readIndex >= lineLength)
                    readIndex = 0;
                if (++writeIndex >= lineLength)
                    writeIndex = 0;
                break;
            }
            case soloAMode:
            case soloBMode:
            case soloBothMode: {
                // Either solo alone silences the other input, and mode 6 keeps both. Solo A with a
                // = 0.6 and a master of 1 gives 0.3 on both channels.
                const float gA = m != soloBMode ? 1.0f : 0.0f;
                const float gB = m != soloAMode ? 1.0f : 0.0f;
                const float y = 0.5f * (gA * a * master + gB * b * master);
                outL[i] = y;
                outR[i] = y;
                break;
            }
            default:
                outL[i] = l * master;
                outR[i] = r * master;
                break;
            }

            controlCounter = (controlCounter + 1) % controlPeriodSamples;
        }
    });

    // Mix Mode shows this block's peaks; a solo block clears them; the other
    // modes leave the last ones standing.
    if (m == mixMode || m == soloAMode || m == soloBMode || m == soloBothMode) {
        peakAxB.set(peaks[0][0], peaks[0][1]);
        peakBxA.set(peaks[1][0], peaks[1][1]);
        peakA.set(peaks[2][0], peaks[2][1]);
        peakB.set(peaks[3][0], peaks[3][1]);
    }

    float* const out[2] = {outL, outR};
    for (int ch = 0; ch < 2; ++ch) {
        // Both extremes start at 0, so the peak cannot be negative: samples from -0.5 to 0.3 give
        // 0.5. It is taken after the master volume.
        float largest = 0.0f;
        float smallest = 0.0f;
        for (int i = 0; i < frames; ++i) {
            largest = std::max(largest, out[ch][i]);
            smallest = std::min(smallest, out[ch][i]);
        }
        outputPeak.channel[ch].store(std::max(largest, -smallest), std::memory_order_relaxed);
    }
}
