/*
 * Turns 0..1 parameters into gains, thresholds and delay times and runs a gate, delay, energizer,
 * limiter and volume over one input buffer in place. A setter clamps the raw value, stores it, and
 * maps it into the target record, which seeds the working values in init and feeds the delay-time
 * display. The audio path instead takes the modulated raw values once per control period, maps
 * them with the same applyParameter, and lets the current record glide towards the result. The
 * sample loop then works from that record. sampleRateChanged must have run before the delay can
 * sound, because it creates the line and the rate-dependent coefficients.
 */
#include "Synth/SibrantLiveInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Allocators/TryNew_GP.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Kolm/MemoryPool.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

constexpr float twoPi = 6.2831855f;
// Added to decaying states so that they settle near this tiny value instead of sinking into
// denormal floats, which many processors handle slowly.
constexpr float antiDenormal = 1e-12f;
// Pitch-table entries per decibel: 60 log2(10) / 20 in single precision.
constexpr float indexPerDb = 9.965784f;
constexpr int controlPeriodSamples = 64;
// The energizer's limiter never divides by more than this.
constexpr float maxLimiterLevel = 65536.0f;

// 10^(d/20) from the shared pitch table.
float amplitude(float db)
{
    // 0 dB sits at entry 1200, and 60 entries make a factor of two, about 6.02 dB. For example,
    // -60 dB reads entry 1200 - 597.95 = 602.05, an amplitude of 0.001.
    return Synthesizer::pitchLookup(1200.0f + db * indexPerDb);
}

// Note values of the synchronised delay, by n = trunc((1 - v) x 9); the
// tenth step (v = 0) is the same as the ninth.
struct NoteValue
{
    const char* text;
    // Multiplied by the samples per beat in delayTimeFor: with 22050 samples to a beat, 0.5 gives
    // 11025 samples.
    float beats;
};
constexpr NoteValue noteValues[10] = {
    {"1/4", 1.0f},         {"1/4", 1.0f},         {"3/8", 0.75f},    {"3/8 T", 0.6666667f},
    {"1/8", 0.5f},         {"1/8 T", 0.3333333f}, {"1/16", 0.25f},   {"1/16 T", 0.1666667f},
    {"1/32", 0.125f},      {"1/32", 0.125f}};

int noteStep(float v)
{
    // The scale runs backwards, so a larger v gives a longer note: v = 1 gives step 0, and v = 0.5
    // gives 4.5, cut to step 4. The clamp keeps the index inside the table for values outside
    // 0..1.
    const int n = static_cast<int>((1.0f - v) * 9.0f);
    return std::clamp(n, 0, 9);
}

// Per-sample decay 1 - P/R, or 0 when the rate is too low for it.
float decayFactor(float tableIndex, float rate)
{
    // A step above 1 would make the factor negative and flip the sign of the decaying state at
    // each sample, so it becomes 0, an immediate drop.
    const float step = Synthesizer::pitchLookup(tableIndex) / rate;
    return step > 1.0f ? 0.0f : 1.0f - step;
}

// This overload and the next let applyParameter fill either kind of record. Deduction of T picks
// one: an atomic field matches here, a plain float below.
template <class T>
void store(std::atomic<T>& field, T value)
{
    field.store(value, std::memory_order_relaxed);
}

template <class T>
void store(T& field, T value)
{
    field = value;
}

} // namespace

SibrantLiveInput::SibrantLiveInput()
{
    // The dB conversions and the decay coefficients read this table, so it has to exist before
    // init or sampleRateChanged runs.
    initPitchTable();
}

SibrantLiveInput::~SibrantLiveInput()
{
    // The line is memory inside the pool, so the pointer is dropped before the pool goes and is
    // never deleted by itself.
    delayLine = nullptr;
    delayPool.reset();
}

void SibrantLiveInput::copyPlainParameters(ModulationRow* accumulator)
{
    // The row gets raw 0..1 values, not the mapped ones in target. Mapping to gains and samples
    // comes afterwards, in runControlPeriod.
    for (int i = 0; i < parameterCount; ++i)
        accumulator->setAmount(static_cast<uint32_t>(i), parameters[i].load(std::memory_order_relaxed));
}

// ---- unit interface ----

bool SibrantLiveInput::init()
{
    setParameter(dynamicsParameter, 0.0f);
    setParameter(volumeParameter, 0.95f);
    // Without a delay line yet, this yields a target of 0 samples. sampleRateChanged applies the
    // stored 0.5 again once the line's length is known.
    setParameter(delayTimeParameter, 0.5f);
    setParameter(delayMixParameter, 0.5f);
    setParameter(feedbackParameter, 0.3f);
    setParameter(gateParameter, 0.0f);
    setParameter(energizeParameter, 0.2f);
    // The working values start at their targets, so the first blocks do not fade in from zero.
    current.gateThreshold = target.gateThreshold.load(std::memory_order_relaxed);
    current.energizeGain = target.energizeGain.load(std::memory_order_relaxed);
    current.volume = target.volume.load(std::memory_order_relaxed);
    current.feedback = target.feedback.load(std::memory_order_relaxed);
    current.wet = target.wet.load(std::memory_order_relaxed);
    current.dry = target.dry.load(std::memory_order_relaxed);
    current.delaySamples = target.delaySamples.load(std::memory_order_relaxed);
    return true;
}

void SibrantLiveInput::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    const double d = value;
    if (d > 1.0)
        value = 1.0f;
    else if (!(d >= 0.0)) // NaN from a damaged chunk or a host counts as 0
        value = 0.0f;
    parameters[index].store(value, std::memory_order_relaxed);

    if (index < Synthesizer::commonParameterCount) {
        setKeyboardParameter(index, value);
        return;
    }
    if (index == delaySyncParameter) {
        // Sync needs exactly 1; 0.99 still means free time. The flag is stored first because the
        // call below recomputes the delay time through delayTimeFor, which reads it.
        delaySync.store(value == 1.0f, std::memory_order_relaxed);
        setParameter(delayTimeParameter, getParameter(delayTimeParameter));
        return;
    }
    if (index == delayOnParameter) {
        if (value > 0.5f) {
            delayOn.store(true, std::memory_order_relaxed);
        } else {
            delayOn.store(false, std::memory_order_relaxed);
            // The audio thread is the line's only writer; it clears the line
            // before its next block.
            clearRequested.store(true, std::memory_order_release);
        }
    }
    applyParameter(index, value, target);
}

float SibrantLiveInput::getParameter(int index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return parameters[index].load(std::memory_order_relaxed);
}

void SibrantLiveInput::setParameterNotify(int index, float value, bool notify)
{
    setParameter(index, value);
    // The editor pointer may be null, in which case the parameter is still set and nobody is told.
    if (editor)
        editor->notifyParameterChanged(outputIndex == 0 ? 2 : 3, index, notify);
}

float SibrantLiveInput::delayTimeFor(float v) const
{
    // In free mode the square gives finer control over short times: with 66150 samples, v = 0.5
    // gives 0.25 x 66149 = 16537.25 samples, about 375 ms at 44100 Hz. The longest delay is length
    // - 1, because a delay of the full length would wrap round to the slot being written and act
    // as no delay.
    const int length = delayLength.load(std::memory_order_relaxed);
    float samples;
    if (delaySync.load(std::memory_order_relaxed))
        samples = getSamplesPerBeat() * noteValues[noteStep(v)].beats;
    else
        samples = v * v * static_cast<float>(length - 1);
    if (static_cast<double>(samples) >= static_cast<double>(length))
        samples = static_cast<float>(length - 1);
    // Without a line (or with a damaged tempo) there is no time to wait.
    if (!(samples >= 0.0f))
        samples = 0.0f;
    return samples;
}

template <class Record>
void SibrantLiveInput::applyParameter(int index, float v, Record& record) const
{
    // One mapping serves both the setters' target and the audio thread's modulated record, so the
    // two cannot drift apart. Volume 0.95 becomes -3 dB, and volume 0 is -60 dB rather than
    // silence.
    switch (index) {
    case volumeParameter:
        store(record.volume, amplitude(60.0f * v - 60.0f));
        break;
    case gateParameter:
        // Stored negative so that the gate test is a plain sum: the gate opens when envelope +
        // threshold is above 0.
        store(record.gateThreshold, -amplitude(60.0f * v - 60.0f));
        break;
    case energizeParameter:
        store(record.energizeGain, amplitude(60.0f * v));
        break;
    case delayMixParameter:
        store(record.wet, v);
        store(record.dry, 1.0f - v);
        break;
    case feedbackParameter:
        store(record.feedback, v);
        break;
    case delayTimeParameter:
        store(record.delaySamples, delayTimeFor(v));
        break;
    default:
        // 11, 12, 15 and 19 act through the stored values and the flags.
        break;
    }
}

bool SibrantLiveInput::getParameterDisplay(int index, char* text)
{
    const int n = displayTextCapacity;
    const float v = getParameter(index);
    switch (index) {
    case volumeParameter:
        std::snprintf(text, n, "%3.1f dB", static_cast<double>(60.0f * v - 60.0f));
        return true;
    case gateParameter:
        // The shown scale (-66..0 dB) is not the applied one (-60..0 dB).
        std::snprintf(text, n, "%3.1f dB", static_cast<double>(66.0f * v - 66.0f));
        return true;
    case energizeParameter: {
        const float db = 60.0f * v;
        // Zero reads as off because process skips the gain altogether at that setting.
        if (db > 0.0f)
            std::snprintf(text, n, "%3.1f dB", static_cast<double>(db));
        else
            std::snprintf(text, n, "off");
        return true;
    }
    case delayMixParameter:
    case feedbackParameter:
        std::snprintf(text, n, "%3.2f%%", static_cast<double>(100.0f * v));
        return true;
    case delayTimeParameter:
        if (delaySync.load(std::memory_order_relaxed)) {
            std::snprintf(text, n, "%s", noteValues[noteStep(v)].text);
        } else {
            const float rate = getSampleRate();
            // This shows the unmodulated target time, not the gliding one. Without a valid rate it
            // shows 0 instead of dividing by zero.
            const float ms = rate > 0.0f ? getTargetDelaySamples() / rate * 1000.0f : 0.0f;
            std::snprintf(text, n, "%4.1f ms", static_cast<double>(ms));
        }
        return true;
    default:
        return false;
    }
}

// ---- chunk ----

int SibrantLiveInput::getChunkSize(int type)
{
    if (type != liveInputChunk)
        return 0;
    return static_cast<int>(std::strlen(chunkHeader)) + parameterCount * 4 + getModsChunkSize();
}

int SibrantLiveInput::getChunk(Stream_GP& stream, int type)
{
    if (type != liveInputChunk)
        return 0;
    // The order of header, 20 raw values and modulation chunk is what setChunk reads back, so both
    // must change together.
    stream.writeShortString(chunkHeader);
    for (int i = 0; i < parameterCount; ++i)
        stream.writeFloat(getParameter(i));
    getModsChunk(stream);
    return getChunkSize(type);
}

int SibrantLiveInput::setChunk(Stream_GP& stream, int type)
{
    if (type != liveInputChunk)
        return 0;
    // The returned string is owned here and freed on each way out. A null result is treated as a
    // wrong header and shown as empty text.
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    if (!header || std::strcmp(read, chunkHeader) != 0) {
        char message[320];
        std::snprintf(message, sizeof message, "Failure: SibrantLiveInput::setChunk()\nHeader = %s", read);
        Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
        return 0;
    }

    // The values are read aside and applied only once the modulation chunk
    // has been taken too, so a chunk cut short changes nothing. The matrix
    // keeps its amounts by itself when its part fails.
    float values[parameterCount];
    for (float& value : values)
        value = stream.readFloat();
    if (stream.hasFailed() || !ControlRateMatrix::isModsChunkNext(stream))
        return 0;
    // From here the matrix may have taken its new amounts; the parameters follow only if the
    // stream is still good.
    const bool earlier = setModsChunk(stream);
    if (stream.hasFailed())
        return 0;

    // Index order applies the delay time (17) before the sync switch (19). That still ends right,
    // because setting the switch recomputes the time under the new mode.
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, values[i]);
    earlierModsFormat = earlier;
    return getChunkSize(type);
}

// ---- time ----

void SibrantLiveInput::sampleRateChanged()
{
    const float rate = getSampleRate();
    // Makes the next processed sample start a control period, so values for the new rate are
    // picked up at once.
    controlCounter = 0;
    gateEnvelopeDecay = decayFactor(1214.1513671875f, rate);
    // Opening adds a fixed step per sample, a straight ramp, while closing multiplies by a factor,
    // an exponential fall.
    gateOpenStep = pitchLookup(1727.3233642578125f) / rate;
    gateCloseFactor = decayFactor(1702.9974365234375f, rate);
    energizeEnvelopeDecay = decayFactor(1319.58935546875f, rate);
    // One-pole coefficient 2 pi f / rate for the limiter's level. At 60 entries per octave a
    // semitone is 5 entries, hence the factor 5 on note 10 plus the master tune.
    energizeSmoothing = twoPi / rate * pitchLookup((10.0f + getMasterTune()) * 5.0f + noteIndexOffset);

    // The line is made anew at every rate. Above 51200 Hz 1.5 s do not fit
    // the pool; the line then keeps the pool's size and the longest delay
    // is a little shorter than 1.5 s.
    delayLine = nullptr;
    // Pointer and length are cleared before the pool is reset or created. If the pool or its
    // allocation fails they stay that way, and process runs without a delay.
    delayLength.store(0, std::memory_order_relaxed);
    if (!delayPool)
        delayPool.reset(tryNew_GP<MemoryPool>(delayPoolBytes));
    else
        delayPool->reset();
    // 44100 Hz gives 66150 samples. 96000 Hz would need 144000, so it gets 76800, which is 0.8 s.
    // A rate that is not positive gives no line.
    const double wanted = 1.5 * static_cast<double>(rate);
    const int length = wanted >= maxDelayLength ? maxDelayLength : (wanted > 0.0 ? static_cast<int>(wanted) : 0);
    if (delayPool && length > 0)
        delayLine = static_cast<float*>(delayPool->alloc(static_cast<std::size_t>(length) * sizeof(float)));
    if (delayLine) {
        std::fill(delayLine, delayLine + length, 0.0f);
        delayLength.store(length, std::memory_order_relaxed);
    }
    // The old index could lie beyond a shorter new line. A pending clear is dropped below because
    // the new line is already zeroed.
    writeIndex = 0;
    clearRequested.store(false, std::memory_order_relaxed);

    // The delay in samples depends on the line's length and on the samples per beat, so the stored
    // time is mapped again.
    setParameter(delayTimeParameter, getParameter(delayTimeParameter));
}

void SibrantLiveInput::tempoChanged()
{
    // Storing the unchanged value again recomputes the samples per beat; in free mode the result
    // stays the same.
    setParameter(delayTimeParameter, getParameter(delayTimeParameter));
}

// ---- audio ----

void SibrantLiveInput::clearDelayLine()
{
    // The write index can stay where it is, since a line of zeros sounds the same from any
    // position.
    const int length = delayLength.load(std::memory_order_relaxed);
    if (delayLine && length > 0)
        std::fill(delayLine, delayLine + length, 0.0f);
}

void SibrantLiveInput::runControlPeriod(int position)
{
    // Must come before the accumulator is read. When there is no accumulator, the plain parameters
    // are used instead.
    applyModulation(position);
    const ModulationRow* values = getAccumulator();
    // The common parameters 0..9 are skipped, as applyParameter has no mapping for them.
    for (int i = volumeParameter; i < parameterCount; ++i) {
        const float v = values ? values->getAmount(static_cast<uint32_t>(i))
                               : parameters[i].load(std::memory_order_relaxed);
        applyParameter(i, v, modulated);
    }
    // Each period covers the fraction c of the remaining distance, so jumps from automation or
    // modulation are spread over several periods instead of clicking.
    const float c = omegaNote60 * 0.1f;
    current.gateThreshold += antiDenormal + (modulated.gateThreshold - current.gateThreshold) * c;
    current.energizeGain += antiDenormal + (modulated.energizeGain - current.energizeGain) * c;
    current.volume += antiDenormal + (modulated.volume - current.volume) * c;
    current.feedback += antiDenormal + (modulated.feedback - current.feedback) * c;
    current.wet += antiDenormal + (modulated.wet - current.wet) * c;
    current.dry += antiDenormal + (modulated.dry - current.dry) * c;
    current.delaySamples += antiDenormal + (modulated.delaySamples - current.delaySamples) * c;
}

void SibrantLiveInput::process(float** buffers, float** /*second*/, int frames)
{
    if (!buffers || frames <= 0)
        return;
    float* b = buffers[outputIndex];
    if (!b)
        return;

    // Taken before the mute test, so a requested clear also happens while the input is muted.
    if (clearRequested.exchange(false, std::memory_order_acquire))
        clearDelayLine();

    // A muted block ends here: its MIDI is not read, and the envelopes, the delay line and the
    // control counter stand still until the unmute.
    if (getParameter(muteParameter) == 1.0f) {
        std::fill(b, b + frames, 0.0f);
        return;
    }

    // Rewinds the event queue, which walkMidiRuns expects of its caller.
    startMidiRead();

    // These switches are read once per block from the plain parameters, so modulation does not
    // reach them.
    const bool dynamics = getParameter(dynamicsParameter) > 0.5f;
    const bool gainBypassed = getParameter(energizeParameter) == 0.0f;
    const int length = delayLength.load(std::memory_order_relaxed);
    float* const line = length > 0 ? delayLine : nullptr;
    const bool delay = line && delayOn.load(std::memory_order_relaxed);
    const float c20 = omegaNote20;
    // A lower rate than before may leave the glide beyond the new line.
    const float longest = static_cast<float>(length - 1);

    walkMidiRuns(container, frames, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            // The counter lives on between blocks and MIDI runs, so the 64-sample spacing does not
            // depend on the host's block size.
            if (controlCounter == 0)
                runControlPeriod(i);

            const float x = b[i];
            float y = x;
            if (dynamics) {
                // Peak follower: it jumps to a louder sample at once and otherwise decays. With a
                // -30 dB threshold (-0.0316), an envelope of 0.05 sums to 0.0184 and opens the
                // gate.
                gateEnvelope = std::max((gateEnvelope + antiDenormal) * gateEnvelopeDecay, std::fabs(x));
                if (gateEnvelope + current.gateThreshold > 0.0f)
                    gateGain = std::min(1.0f, gateGain + gateOpenStep);
                else
                    gateGain = (gateGain + antiDenormal) * gateCloseFactor;
                y = gateGain * x;
            }

            if (delay) {
                // A second glide, now per sample, smooths the steps that the control periods leave
                // in the delay time.
                delaySmoothed += antiDenormal + (current.delaySamples - delaySmoothed) * c20;
                delaySmoothed = std::clamp(delaySmoothed, 0.0f, longest);
                const int n = static_cast<int>(delaySmoothed);
                // The delay is cut to whole samples. As n is at most length - 1, one wrap is
                // enough: index 10 with n = 100 and length 66150 gives -90, then 66060.
                int r = writeIndex - n;
                if (r < 0)
                    r += length;
                // Read after the write: a delay of 0 samples hears the sample
                // just written.
                line[writeIndex] = antiDenormal;
                // With n = 0, r is the slot being written, and the feedback term then reads the
                // tiny constant stored above instead of a sample from a whole line length ago.
                line[writeIndex] = y + antiDenormal + current.feedback * line[r];
                if (++writeIndex >= length)
                    writeIndex = 0;
                y = current.dry * y + current.wet * line[r];
            }

            if (!dynamics) {
                b[i] = y * current.volume;
            } else {
                // The bypass tests the unmodulated parameter, so at 0 neither modulation nor a
                // gain still gliding down reaches the signal.
                const float z = gainBypassed ? y : y * current.energizeGain;
                energizeEnvelope = std::max(std::fabs(z), (energizeEnvelope + antiDenormal) * energizeEnvelopeDecay);
                energizeLevel += (energizeEnvelope - energizeLevel) * energizeSmoothing;
                // Up to a level of 1 the signal passes unchanged; above that it is divided by the
                // level, so a steady peak of 4 gets g = 0.25 and comes out at 1 before the volume.
                const float g = energizeLevel < 1.0f ? 1.0f : 1.0f / std::min(energizeLevel, maxLimiterLevel);
                b[i] = z * g * current.volume;
            }

            controlCounter = (controlCounter + 1) % controlPeriodSamples;
        }
    });
}
