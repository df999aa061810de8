/*
 * Renders a polyphonic synthesizer into one channel, from oscillators or a sample, then applies a
 * DC filter, chorus and volume. setParameter keeps plain values, and deriveSetting turns them into
 * settings records: current from the plain values, target from the modulated ones, with smoothed
 * gliding after target for the voices. process cuts the block into runs between MIDI events,
 * keyboard ticks and control periods, and moves voice state between SynthVoice objects and lanes
 * around them. The morph bank is stored from key programs and interpolated between them, and the
 * wheel picks an entry. Chunk readers feed the same setters once everything is read.
 */
#include "Synth/SibrantSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Allocators/TryNew_GP.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Kolm/KolmProduct.h"
#include "Kolm/MemoryPool.h"
#include "Synth/AudioBuffer.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"
#include "System/Message_GP.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

// The position is the parameter number. Index 10 = 0.6 gives a volume of 80 * 0.6 - 60 = -12 dB,
// index 13 = 0.5 gives an interval of 0, and index 52 = 0.75 gives a sample speed of 1.
constexpr float defaultValues[SibrantSynthesizer::parameterCount] = {
    0.0f,  0.5f, 1.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  // 0..9
    0.6f,  0.5f, 0.5f, 0.5f, 0.52f, 1.0f, 0.0f,                   // 10..16
    0.5f,  0.5f, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f,                   // 17..23
    1.0f,  0.5f, 1.0f, 1.0f, 0.5f,                                // 24..28
    0.0f,  1.0f, 0.7f, 0.5f, 0.75f,                               // 29..33
    0.5f,  0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,        // 34..42
    0.5f,  0.4f, 0.4f, 0.25f, 0.0f, 0.4f,                         // 43..48
    0.0f,  0.0f, 0.5f, 0.75f, 0.25f, 0.0f, 1.0f, 0.0f};           // 49..56

// The table has 5 steps per semitone, so 60 per octave. A doubling is about 6.02 dB, and 6.02 *
// 9.966 gives those 60 steps.
constexpr float dbIndexScale = 9.965784f; // 3 log2(10): pitch-table steps per dB
constexpr int programChunkKeyValues = SibrantSynthesizer::keyProgramCount * SibrantSynthesizer::parameterCount;

// f(pitch): the frequency of a pitch in semitones (MIDI numbers).
float frequencyOf(float pitch)
{
    return Synthesizer::pitchLookup(pitch * 5.0f + Synthesizer::noteIndexOffset);
}

// g(dB): the factor of a level in dB.
float gainOf(float db)
{
    // Index 1200 is where the table gives a factor of 1, so 0 dB leaves a signal unchanged and
    // -6.02 dB lands 60 steps lower, at one half.
    return Synthesizer::pitchLookup(db * dbIndexScale + 1200.0f);
}

void showHeaderFailure(const char* kind, const char* header)
{
    char message[320];
    std::snprintf(message, sizeof message, "Failure: %s\nHeader = %s", kind, header);
    Message_GP::show(message, Message_GP::buttonsOk, Message_GP::answerNone);
}

// Three-way blend of the filter type and pole parameters over x = 2 v.
void threeWay(float x, float& a, float& b, float& c)
{
    // The three weights add up to 1 and at most two neighbours are nonzero: x = 0.5 gives 0.5,
    // 0.5, 0 and x = 1.5 gives 0, 0.5, 0.5.
    if (x < 1.0f) {
        a = 1.0f - x;
        b = x;
        c = 0.0f;
    } else if (x == 1.0f) {
        a = 0.0f;
        b = 1.0f;
        c = 0.0f;
    } else {
        a = 0.0f;
        b = 2.0f - x;
        c = x - 1.0f;
    }
}

// Oscillator wave blend over x = 3 v: parabola -> triangle -> pulse -> noise.
void waveBlend(float x, float& pulse, float& tri, float& par, float& noise)
{
    // Neighbouring shapes crossfade with weights that add up to 1: x = 2.25 gives noise 0.25 and
    // pulse 0.75. Above 3 no branch is taken and the weights keep their earlier values.
    if (x <= 1.0f) {
        tri = x;
        par = 1.0f - x;
        pulse = noise = 0.0f;
    } else if (x <= 2.0f) {
        pulse = x - 1.0f;
        tri = 2.0f - x;
        par = noise = 0.0f;
    } else if (x <= 3.0f) {
        noise = x - 2.0f;
        pulse = 3.0f - x;
        tri = par = 0.0f;
    }
}

// The pure shapes have a band of 0.01 to each side, since 3 v rarely meets 1 or 2 exactly in
// floating point. v = 0.4 gives x = 1.2 and so "Tri->Pulse".
const char* waveClass(float v)
{
    const float x = 3.0f * v;
    if (x == 0.0f)
        return "Par";
    if (x < 0.99f)
        return "Par->Tri";
    if (x < 1.01f)
        return "Tri";
    if (x < 1.99f)
        return "Tri->Pulse";
    if (x < 2.01f)
        return "Pulse";
    if (x < 2.99f)
        return "Pulse->Noise";
    return "Noise";
}

// The compares are exact: the pure names at indices 0, 2 and 4 show for v = 0, 0.5 and 1, and v =
// 0.25 shows names[1].
const char* filterClass(float v, const char* const names[5])
{
    const float x = 2.0f * v;
    if (x == 0.0f)
        return names[0];
    if (x < 1.0f)
        return names[1];
    if (x == 1.0f)
        return names[2];
    if (x < 2.0f)
        return names[3];
    return names[4];
}

// The lower half runs from -64 up toward 0, and at the centre the value jumps to 64 and falls back
// to 0. So v = 0.25 gives -32, v = 0.5 gives 64, v = 0.75 gives 32 and v = 1 gives 0.
float lfoDecayOf(float v)
{
    const float x = 2.0f * v;
    return x < 1.0f ? 64.0f * (x - 1.0f) : 64.0f - 64.0f * (x - 1.0f);
}

// 10^(3 - 4 v) / rate, read from the pitch table.
float envelopeRate(float v, float invRate)
{
    // 1797.947 is 1200 plus 60 log2(1000), and 797.26 is 60 log2(10000). v = 0.75 therefore lands
    // on index 1200, a factor of 1, and v = 0 gives 1000 times invRate.
    return Synthesizer::pitchLookup(1797.947f - 797.26f * v) * invRate;
}

} // namespace

SibrantSynthesizer::SibrantSynthesizer()
{
    // The table has to exist before the first setParameter, because several derivations read it.
    // Here just parameters 1 and 4 go through the setter; the others hold their plain defaults
    // until init derives them.
    initPitchTable();
    std::snprintf(morphName, sizeof morphName, "%s", "untitled morph");
    setDefaults();
    setParameter(1, 0.5f);
    setParameter(4, getParameter(4));
}

SibrantSynthesizer::~SibrantSynthesizer()
{
    // The line is memory of chorusPool, which the pool gives back, so the pointer is dropped and
    // not deleted.
    chorusLine = nullptr;
}

// The parameters in this list stay with the instance when the morph position changes: modWheel
// puts their values back after it has copied a program.
bool SibrantSynthesizer::isHeldParameter(int index)
{
    return std::find(std::begin(heldParameters), std::end(heldParameters), index) != std::end(heldParameters);
}

// Writes the plain values alone. Settings records and keyboard do not follow until the values have
// gone through setParameter, as init does right after its call.
void SibrantSynthesizer::setDefaults()
{
    for (int i = 0; i < parameterCount; ++i)
        parameters[i].store(defaultValues[i], std::memory_order_relaxed);
}

// ---- MIDI ----

bool SibrantSynthesizer::controller(int number, int value)
{
    if (number == 1) {
        // With the key points locked the wheel is dropped altogether, not
        // even offered to a learnt mapping.
        if (!(root && root->keyPointsLocked()))
            modWheel(value);
        return false;
    }
    return Synthesizer::controller(number, value);
}

void SibrantSynthesizer::pitchBend(int lsb, int msb)
{
    // The two 7-bit halves make 0..16383, which maps to -pitchBendRange..+pitchBendRange. The
    // wheel's rest position, 8192, gives about 0.00006 of the range.
    const float position = static_cast<float>(msb * 128 + lsb) / 16383.0f;
    bend.store((position - 0.5f) * 2.0f * pitchBendRange, std::memory_order_relaxed);
}

// ---- set-up ----

bool SibrantSynthesizer::init()
{
    // A row that cannot be created stays null and init goes on; the code that uses the rows checks
    // each one.
    for (auto& row : programs) {
        row = ModulationRow::create(parameterCount, nullptr);
        if (row)
            row->publishActiveList(true);
    }

    // Made once at its full size. Later changes of the sample rate take their line out of this
    // same pool.
    if (!chorusPool)
        chorusPool.reset(tryNew_GP<MemoryPool>(static_cast<uint32_t>(chorusPoolFloats * sizeof(float) + 16)));
    takeChorusLine();

    if (!sample) {
        sample.reset(tryNew_GP<AudioBuffer>());
        if (sample)
            sample->setAnalyseAfterLoad(true);
    }
    samplerTakeSample();

    setDefaults();
    // Passing each default through setParameter fills the keyboard settings and current. The key
    // programs stored next copy from both, so the whole morph bank starts out with the same sound.
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, getParameter(i));
    for (int k = 0; k < keyProgramCount; ++k)
        storeKeyProgramWithSpan(k);

    // Copying current straight into both records lets the first notes start at the set values,
    // with no glide from zero.
    smoothed.copySharedFrom(current);
    target.copySharedFrom(current);
    publishDisplaySettings();
    allocateChordMemories(maxChords);
    dcCoefficient = 15.0f * omega;

    if (root) {
        // The default file's name is kept even when the load fails, since takeRecordSample may ask
        // for it later. A missing file does not make init fail.
        const FileName_GP folder = root->getSamplesFolder();
        if (!folder.getPath().empty()) {
            FileName_GP file = folder;
            file.setFileName("default.wav");
            sampleFile = file;
            loadSample(sampleFile);
            defaultSampleFile = sampleFile;
        }
    }
    return true;
}

// Resetting the pool ends the life of the earlier line, so the pointer and its length are cleared
// first. On failure the length stays 0, and outputRun then runs without chorus.
void SibrantSynthesizer::takeChorusLine()
{
    chorusLine = nullptr;
    chorusLength = 0;
    chorusWrite = 0;
    if (chorusPool) {
        chorusPool->reset();
        // Holds 0.2 s, or 9600 samples at 48 kHz. The delay with its full sweep reaches at most 50
        // + 49.5 = 99.5 ms, so it fits while the pool size does not cut the line.
        const int length = std::min(static_cast<int>(getSampleRate() * 0.2f), chorusPoolFloats);
        if (length > 0)
            chorusLine = static_cast<float*>(chorusPool->alloc(static_cast<std::size_t>(length) * sizeof(float)));
        if (chorusLine) {
            std::fill(chorusLine, chorusLine + length, 0.0f);
            chorusLength = length;
        }
    }
}

void SibrantSynthesizer::sampleRateChanged()
{
    controlCounter = 0;
    takeChorusLine();
    // The sample voices read the sample at the rate they were given.
    samplerTakeSample();

    if (isReady()) {
        blockSizeChanged();
        // The loader brings the sample to the new rate; a preset being read
        // brings its own sample.
        if (!sampleFile.getPath().empty() && !(root && root->isReadingPreset()))
            loadSample(sampleFile);
    }

    // The envelope and chorus-rate settings depend on the rate, so every
    // derived record is made anew.
    float saved[parameterCount];
    // The loop below runs each key program through the live parameters, so the live values are put
    // aside and set again at the end.
    for (int i = 0; i < parameterCount; ++i)
        saved[i] = getParameter(i);
    if (programs[0]) {
        // Ascending order matters: storing program k rewrites the entries between k - 1 and k,
        // which were finished before, and leaves the key programs still to be read alone.
        for (int k = 0; k < keyProgramCount; ++k) {
            const int p = keyProgram(k);
            for (int i = 0; i < parameterCount; ++i)
                setParameter(i, getProgramValue(p, i));
            storeKeyProgramWithSpan(k);
        }
    }
    for (int i = 0; i < parameterCount; ++i)
        setParameter(i, saved[i]);
}

// ---- processing ----

void SibrantSynthesizer::applyPendingProgram()
{
    // The acquire pairs with the release in modWheel, so the program's record is complete when its
    // index is seen. At most one program is taken per block, and -1 means none is waiting.
    const int pending = pendingProgram.load(std::memory_order_acquire);
    if (pending < 0 || pending >= programCount)
        return;
    current.copySharedFrom(bank[pending]);
    appliedProgram.store(pending, std::memory_order_relaxed);
    pendingProgram.store(-1, std::memory_order_relaxed);
}

// Gathers what a voice needs for one run. The bend is loaded once, so all voices of the run share
// it. The settings pointer refers to smoothed itself and follows its changes.
SynthVoice::Context SibrantSynthesizer::voiceContext() const
{
    SynthVoice::Context c;
    c.settings = &smoothed;
    c.twoOverRate = twoOverRate;
    c.omega = omega;
    c.sixteenOverRate = sixteenOverRate;
    c.masterTune = getMasterTune();
    c.bend = bend.load(std::memory_order_relaxed);
    c.fastCoefficient = omegaNote20;
    c.filterLimit = filterLimit;
    c.dcCoefficient = dcCoefficient;
    c.silenceThreshold = silenceThreshold;
    c.lfoKeyTrack = lfoKeyTrack;
    return c;
}

// One control period: modulation, derivation into target, glide of smoothed, then the chorus LFO
// and filter limit, which read the glided values and so must come after them.
void SibrantSynthesizer::controlStep(int position)
{
    applyModulation(position);
    const ModulationRow* values = getAccumulator();
    for (int i = firstOwnParameter; i < parameterCount; ++i) {
        const float v = values ? values->getAmount(static_cast<uint32_t>(i))
                               : parameters[i].load(std::memory_order_relaxed);
        // For parameters 50, 53 and 56 this sets the sampler's switches and not a record field,
        // which is why process calls applySamplerSwitches right after this step.
        deriveSetting(i, v, &target);
    }
    // The records are plain runs of floats; glide the shared part as a whole.
    static_assert(sizeof(SynthVoiceSettings) == SynthVoiceSettings::fieldCount * sizeof(float));
    float sm[SynthVoiceSettings::fieldCount];
    float tg[SynthVoiceSettings::fieldCount];
    std::memcpy(sm, &smoothed, sizeof sm);
    std::memcpy(tg, &target, sizeof tg);
    const float glide = omegaNote60;
    // Just the first sharedFieldCount floats glide; later fields of smoothed stay as they are. A
    // field's place in the struct therefore decides how it behaves here.
    for (int f = 0; f < SynthVoiceSettings::sharedFieldCount; ++f)
        sm[f] = sm[f] + 1e-12f + (tg[f] - sm[f]) * glide;
    std::memcpy(&smoothed, sm, sizeof sm);

    // The phase runs from -1 to 1. Capping the step at 1 means one subtraction of 2 is enough to
    // bring it back into range.
    const float step = std::min(std::fabs(smoothed.chorusRate * sixteenOverRate), 1.0f);
    chorusLfoPhase += step;
    if (chorusLfoPhase > 1.0f)
        chorusLfoPhase -= 2.0f;
    // The triangle t is bent into a parabola close to a sine: t = 0.5 gives 0.75, and the ends
    // stay at -1 and 1. The offset is in milliseconds, like the delay it is added to.
    const float t = 2.0f * std::fabs(chorusLfoPhase) - 1.0f;
    chorusLfoOffset = (2.0f - std::fabs(t)) * t * smoothed.chorusSweep;

    // y undoes the damping formula of parameter 32 and gives its q back. Damping 2 gives y = 0 and
    // a limit of 0.7352; damping 0.05 gives y = 0.975 and about 1.387.
    const float y = 1.0f - smoothed.filterDamping * 0.5f;
    filterLimit = 0.293f * y * (1.3075f + y) + 0.7352f;
    publishDisplaySettings();
}

// Takes the summed voices through DC filter, chorus and volume and overwrites out. The first
// through samples count as sounding; after them the tails run on until they are quiet enough to
// clear the state.
void SibrantSynthesizer::outputRun(const float* mix, int n, int through, float* out)
{
    // The states of one sample to the next stay in registers for the run.
    const bool chorusOn = chorusLine && chorusLength > 0 && smoothed.chorusMix != 0.0f;
    const float toDelay = smoothed.chorusDelayMs + chorusLfoOffset;
    const float feedback = smoothed.chorusFeedback;
    const float wet = smoothed.chorusMix;
    const float dry = 1.0f - smoothed.chorusMix;
    const float volume = smoothed.volume;
    float dc = dcState;
    float delay = chorusDelay;
    float lastRead = chorusLastRead;
    int w = chorusWrite;
    bool settled = outputSettled;
    int quiet = quietSamples;
    for (int k = 0; k < n; ++k) {
        const bool sounding = k < through;
        float signal = 0.0f;
        if (sounding)
            settled = false;
        if (!settled) {
            // dc follows the slow mean of the mix, and subtracting it makes a high-pass filter.
            // The order matters: y uses the mean from before this sample.
            const float y = mix[k] - dc;
            dc += y * dcCoefficient + 1e-12f;
            signal = y;
            if (chorusOn) {
                // The LFO offset moves once per control period; gliding the delay per sample
                // spreads that step so that it is not heard as a click.
                delay += (toDelay - delay) * omegaNote20 + 1e-12f;
                const float d = delay * samplesPerMs;
                // Splits the delay into whole samples and a fraction for linear interpolation. d =
                // 120.25 reads the entries 120 and 121 places behind w and takes a quarter of the
                // way toward the older one.
                const int whole = static_cast<int>(d);
                int r0;
                int r1;
                if (d < 0.0f) {
                    // With both indices equal the fraction no longer matters, so a negative delay
                    // reads the newest entry.
                    r0 = r1 = w;
                } else if (whole < chorusLength) {
                    r0 = w - whole;
                    r1 = w - whole - 1;
                    if (r0 < 0)
                        r0 += chorusLength;
                    if (r1 < 0)
                        r1 += chorusLength;
                } else {
                    r0 = r1 = w + 1 == chorusLength ? 0 : w + 1;
                }
                // Moves on after the read positions are worked out, so those count back from the
                // sample written last time.
                w = w + 1 == chorusLength ? 0 : w + 1;
                // The line stores the input plus the previous read scaled by the feedback, so
                // echoes repeat through the same path.
                chorusLine[w] = lastRead * feedback + 1e-12f + y;
                lastRead = chorusLine[r0] + (chorusLine[r1] - chorusLine[r0]) * (d - static_cast<float>(whole));
                signal = lastRead * wet + dry * y;
            }
            // Once nothing has sounded for longer than the chorus line and
            // the tails are far below hearing, the states are cleared.
            if (!sounding && std::fabs(signal) < 1e-7f && std::fabs(dc) < 1e-7f) {
                // With a line of 9600 samples this takes 9665 quiet samples in a row. A shorter
                // wait could clear the line while a sound inside it had yet to come out.
                if (++quiet > chorusLength + 64) {
                    settled = true;
                    quiet = 0;
                    dc = 0.0f;
                    lastRead = 0.0f;
                    if (chorusLine)
                        std::fill(chorusLine, chorusLine + chorusLength, 0.0f);
                }
            } else {
                quiet = 0;
            }
        } else if (chorusOn) {
            // The delay keeps gliding so that the next note finds it in place.
            delay += (toDelay - delay) * omegaNote20 + 1e-12f;
        }
        out[k] = signal * volume;
    }
    // The locals go back into the members once per run, so the next run carries on at the
    // following sample.
    dcState = dc;
    chorusDelay = delay;
    chorusLastRead = lastRead;
    chorusWrite = w;
    outputSettled = settled;
    quietSamples = quiet;
}

// Stands in for outputRun when no voice is live and the state has settled: the output is constant,
// and the chorus delay is the one value that still moves.
void SibrantSynthesizer::settledOutput(float* out, int n)
{
    // outputStage(0, false) sample by sample, its glide on a local copy.
    const float silent = 0.0f * smoothed.volume;
    if (chorusLine && chorusLength > 0 && smoothed.chorusMix != 0.0f) {
        const float to = smoothed.chorusDelayMs + chorusLfoOffset;
        float delay = chorusDelay;
        for (int s = 0; s < n; ++s)
            delay += (to - delay) * omegaNote20 + 1e-12f;
        chorusDelay = delay;
    }
    std::fill(out, out + n, silent);
}

void SibrantSynthesizer::process(float** buffers, float** /*outputs*/, int frames)
{
    // The engine hands the units its channel buffers as the first argument.
    if (isOff())
        return;
    float* out = buffers && frames > 0 ? buffers[outputIndex] : nullptr;
    if (!out || !voices[0])
        return;
    // While a sample loads, the block is silent and returns before any MIDI is read or any sampler
    // data touched.
    if (loadingSample.load(std::memory_order_relaxed)) {
        std::fill(out, out + frames, 0.0f);
        return;
    }

    startMidiRead();
    applyPendingProgram();
    applySamplerSwitches();
    const bool synthFromSamples = waveSynth.load(std::memory_order_relaxed);
    const bool samplesHeld = readingChunk.load(std::memory_order_relaxed);
    const int count = std::min(getVoiceCount(), static_cast<int>(maxVoices));
    // Rounds up to whole lane groups: with a width of 4, for example, 6 voices need 2 groups.
    const int groups = (count + SynthVoiceLanes::width - 1) / SynthVoiceLanes::width;
    SynthVoice* objects[maxVoices] = {};
    // From here to the end of the block the state of a live voice belongs to the lanes. Code that
    // works on the SynthVoice object must call give before and take after.
    lanes.clear();
    for (int v = 0; v < count; ++v) {
        objects[v] = voices[v].get();
        if (objects[v])
            lanes.take(v, *objects[v]);
    }
    // Tells voiceOn and voiceOff, which may be called from within the loop, to exchange state with
    // the lanes.
    rendering = true;

    using F = SynthVoiceLanes::F;
    F laneOut[SynthVoiceLanes::groupCount][SynthVoiceLanes::maxRun];
    bool rendered[SynthVoiceLanes::groupCount];
    float mix = 0.0f;
    int i = 0;
    while (i < frames) {
        // A run of samples: up to the next MIDI event, the next control
        // period or the block's end, while the keyboard only counts. Voices
        // start, stop and take their control period only at a run's first
        // sample, as they would sample by sample.
        receiveMidiAt(i);
        // Bounds the run so that a control period can begin at its first sample alone. With a
        // maxRun of 64, a counter of 40 leaves at most 24 samples.
        int n = std::min(frames - i, SynthVoiceLanes::maxRun - controlCounter);
        const int midi = nextMidiEventFrame();
        // Events at sample i were handled just above, so only a later event shortens the run.
        if (midi > i)
            n = std::min(n, midi - i);
        // When the coming tick would do something, it is carried out now at the run's first
        // sample; otherwise it is just counted.
        if (keyboardQuietTicks(1) == 0)
            keyboardTick(i);
        else
            skipKeyboardTicks(1);
        // Asks how many of the following ticks just count and shortens the run to them. If 9 of 23
        // are quiet, the run is 10 samples long and the tick that acts opens the next run.
        const int quiet = keyboardQuietTicks(n - 1);
        skipKeyboardTicks(quiet);
        n = 1 + quiet;

        const bool control = controlCounter == 0;
        if (control) {
            controlStep(i);
            // controlStep may have changed the sampler's switches through modulation, so they are
            // applied before any voice of this run is rendered.
            applySamplerSwitches();
        }
        // Taken after controlStep, so the voices see the new filter limit and the glided settings.
        const SynthVoice::Context c = voiceContext();
        if (control) {
            for (int v = 0; v < count; ++v) {
                if (!lanes.isLive(v))
                    continue;
                // controlPeriod works on the object, so the lane's state is written out first and
                // loaded again afterwards.
                lanes.give(v, *objects[v]);
                objects[v]->controlPeriod(c);
                lanes.take(v, *objects[v]);
            }
        }

        SynthVoiceLanes::RunContext run;
        run.settings = &smoothed;
        run.twoOverRate = c.twoOverRate;
        run.dcCoefficient = c.dcCoefficient;
        run.fastCoefficient = c.fastCoefficient;
        run.silenceThreshold = c.silenceThreshold;
        bool anyLive = false;
        for (int g = 0; g < groups; ++g) {
            // Noted before rendering, because a voice can end within the run. The sum below uses
            // these flags to leave out groups whose laneOut was not filled.
            rendered[g] = lanes.isGroupLive(g);
            anyLive = anyLive || rendered[g];
        }
        int through = 0;
        if (!anyLive) {
            // No voice sounds in this run: nothing to render.
            if (outputSettled) {
                settledOutput(out + i, n);
                controlCounter = (controlCounter + n) & 63;
                mix = 0.0f;
                i += n;
                continue;
            }
        } else if (!synthFromSamples) {
            through = lanes.renderOscillators(groups, n, run, objects, laneOut);
        } else {
            // In the wave synth the LFO's second pitch depth moves the speed
            // and the two symmetry depths move the loop.
            auto samples = [&](int g, std::uint32_t sounding) {
                F x = SynthVoiceLanes::Lanes::splat(0.0f);
                // While a chunk is being applied the sample voices give silence, though their
                // envelopes and the run itself go on.
                if (samplesHeld)
                    return x;
                for (int l = 0; l < SynthVoiceLanes::width; ++l) {
                    // Bit l of sounding stands for lane l of the group; the voice number is the
                    // group number times the width plus l.
                    if (!(sounding >> l & 1u))
                        continue;
                    const int v = g * SynthVoiceLanes::width + l;
                    const SynthVoice* voice = objects[v];
                    const float lfo = voice->lfoValue;
                    // A sum in semitones: transposition, note, LFO depth, master tune and bend.
                    // All voices of the run share the bend held in c.
                    const float pitch = smoothed.sampleTranspose + voice->note + voice->depthPitch1 * lfo + c.masterTune + c.bend;
                    x[l] = 1.8f * sampler.renderVoice(smoothed.sampleStart, smoothed.sampleSpeed + voice->depthPitch2 * lfo,
                                                      smoothed.loopStart + voice->depthSym1 * lfo,
                                                      smoothed.loopLength + voice->depthSym2 * lfo, pitch, v);
                }
                return x;
            };
            through = lanes.renderSignal(groups, n, run, objects, laneOut, samples);
        }

        float mixes[SynthVoiceLanes::maxRun];
        for (int k = 0; k < n; ++k) {
            // The voices are summed in their order, as one at a time.
            mix = 0.0f;
            for (int g = 0; g < groups; ++g) {
                if (!rendered[g])
                    continue;
                const F y = laneOut[g][k];
                for (int l = 0; l < SynthVoiceLanes::width; ++l)
                    mix += y[l];
            }
            mixes[k] = mix;
        }
        outputRun(mixes, n, through, out + i);
        controlCounter = (controlCounter + n) & 63;
        i += n;
    }

    // Hands the live voices back to their objects, where voiceOn, voiceOff and getVoice expect the
    // state between blocks.
    for (int v = 0; v < count; ++v)
        if (lanes.isLive(v))
            lanes.give(v, *objects[v]);
    rendering = false;
    lastMix.store(mix, std::memory_order_relaxed);
    publishSampleVoice();
}

const SynthVoice* SibrantSynthesizer::getVoice(int voice) const
{
    return voice >= 0 && voice < maxVoices ? voices[voice].get() : nullptr;
}

// All old voices are freed before new ones are made, so pointers from getVoice end here. A failure
// leaves the remaining slots null, and process does nothing while voices[0] is null.
bool SibrantSynthesizer::voiceCountChanged()
{
    for (auto& v : voices)
        v.reset();
    const int count = std::min(getVoiceCount(), static_cast<int>(maxVoices));
    for (int v = 0; v < count; ++v) {
        voices[v].reset(tryNew_GP<SynthVoice>());
        if (!voices[v])
            return false;
    }
    return true;
}

void SibrantSynthesizer::blockSizeChanged()
{
    for (auto& v : voices)
        if (v)
            v->reset();
}

void SibrantSynthesizer::voiceOn(int voice, int note, int velocity)
{
    if (voice < 0 || voice >= maxVoices || !voices[voice])
        return;
    // While a block renders, a sounding voice's state is in its lane.
    if (rendering && lanes.isLive(voice))
        lanes.give(voice, *voices[voice]);
    // The voice starts on its object and is then loaded into its lane, so the new note sounds from
    // the first sample of the run about to be rendered.
    voices[voice]->start(voiceContext(), note, velocity);
    if (rendering)
        lanes.take(voice, *voices[voice]);
    // The switches go in before the trigger, so that the note begins with the current loop
    // settings. The sampler is triggered in the oscillator mode too.
    applySamplerSwitches();
    sampler.triggerVoice(smoothed.sampleStart, smoothed.loopStart, smoothed.loopLength, smoothed.sampleSpeed,
                         static_cast<float>(note), static_cast<float>(velocity) / 128.0f, voice);
}

void SibrantSynthesizer::voiceOff(int voice, int /*note*/)
{
    if (voice < 0 || voice >= maxVoices || !voices[voice])
        return;
    if (rendering && lanes.isLive(voice))
        lanes.give(voice, *voices[voice]);
    voices[voice]->release();
    if (rendering)
        lanes.take(voice, *voices[voice]);
    // The release is a trigger with velocity 0. The pitch comes from the voice itself, since the
    // note argument is not used.
    sampler.triggerVoice(smoothed.sampleStart, smoothed.loopStart, smoothed.loopLength, smoothed.sampleSpeed,
                         voices[voice]->note, 0.0f, voice);
}

void SibrantSynthesizer::tempoChanged()
{
    sampler.setTempo(getSamplesPerBeat());
}

void SibrantSynthesizer::samplerTakeSample()
{
    sampler.setSample(sample.get(), getSampleRate());
    sampler.setTempo(getSamplesPerBeat());
    // -1 matches no real switch state, so the next applySamplerSwitches sends all three to the
    // sampler again.
    appliedLoopMode = appliedLoopInRelease = appliedStartInLoop = -1;
    shownFrames.store(sampler.hasSample() ? sample->getFrames() : 0, std::memory_order_relaxed);
    publishSampleVoice();
}

// ---- display curves ----

void SibrantSynthesizer::publishDisplaySettings()
{
    // Copies the record field by field into atomics, so the editor can read it without a lock. A
    // reader may get some fields from one update and others from the next.
    float fields[SynthVoiceSettings::fieldCount];
    std::memcpy(fields, &smoothed, sizeof fields);
    for (int f = 0; f < SynthVoiceSettings::fieldCount; ++f)
        shownSettings[f].store(fields[f], std::memory_order_relaxed);
    shownFilterLimit.store(filterLimit, std::memory_order_relaxed);
}

void SibrantSynthesizer::publishSampleVoice()
{
    const int last = sampler.getLastVoice();
    shownPlayed.store(last >= 0, std::memory_order_relaxed);
    // Without a last voice the position is 0, and shownPlayed tells this apart from a voice
    // standing at the start.
    shownPosition.store(last >= 0 ? sampler.getPosition(last) : 0.0, std::memory_order_relaxed);
}

// Rebuilds a record from the published fields, so the curves are drawn from the glided and
// modulated settings and not from the plain parameters.
SynthVoiceSettings SibrantSynthesizer::displaySettings() const
{
    float fields[SynthVoiceSettings::fieldCount];
    for (int f = 0; f < SynthVoiceSettings::fieldCount; ++f)
        fields[f] = shownSettings[f].load(std::memory_order_relaxed);
    SynthVoiceSettings s;
    std::memcpy(&s, fields, sizeof fields);
    return s;
}

void SibrantSynthesizer::getSampleOverview(int* top, int* bottom, int columns, int height) const
{
    // While a load runs the loader rewrites the sample's data.
    const bool usable = sample && !isLoadingSample();
    SynthDisplayCurves::sampleOverview(usable ? sample->getSamplePointer(0, 0) : nullptr,
                                       usable ? sample->getFrames() : 0, top, bottom, columns, height);
}

void SibrantSynthesizer::getOscillator1Shape(int* points, int count, int height) const
{
    SynthDisplayCurves::oscillator1Shape(displaySettings(), points, count, height);
}

void SibrantSynthesizer::getOscillator2Shape(int* points, int count, int height) const
{
    SynthDisplayCurves::oscillator2Shape(displaySettings(), points, count, height);
}

SynthDisplayCurves::Context SibrantSynthesizer::displayContext() const
{
    SynthDisplayCurves::Context c;
    c.sampleRate = getSampleRate();
    c.masterTune = getMasterTune();
    c.filterLimit = shownFilterLimit.load(std::memory_order_relaxed);
    return c;
}

void SibrantSynthesizer::getFilterCurve(int* points, int width, int height) const
{
    SynthDisplayCurves::filterCurve(displaySettings(), displayContext(), points, width, height);
}

void SibrantSynthesizer::getEnvelopeCurve(int* points, int width, int height) const
{
    SynthDisplayCurves::envelopeCurve(displaySettings(), displayContext(), points, width, height);
}

void SibrantSynthesizer::getSampleRegion(float* regionEnd, float* regionStart, float* position, bool* inLoop,
                                         bool* played, bool* forward, bool* loopInRelease, float* start) const
{
    const SynthVoiceSettings s = displaySettings();
    // Parameter 52 is centred at 0.5, where the speed is 0, so values from there up play forward.
    const bool ahead = getParameter(52) >= 0.5f; // "Samp: speed"
    // The sampler's own switches follow these at every control period.
    LumivantSampler::RegionState state;
    // Zero frames during a load keeps the region from being worked out from a sample that is being
    // replaced.
    state.frames = isLoadingSample() ? 0 : shownFrames.load(std::memory_order_relaxed);
    state.loopOn = samplerLoopMode.load(std::memory_order_relaxed) != 0;
    state.startInLoop = samplerStartsInLoop.load(std::memory_order_relaxed);
    state.loopScale = sampler.getLoopScale();
    state.played = shownPlayed.load(std::memory_order_relaxed);
    state.position = shownPosition.load(std::memory_order_relaxed);
    LumivantSampler::regionOf(state, s.sampleStart, s.loopStart, s.loopLength, ahead, regionStart, regionEnd, position,
                              inLoop);
    if (played)
        *played = state.played;
    if (forward)
        *forward = ahead;
    if (loopInRelease)
        *loopInRelease = getParameter(50) >= 0.5f;
    if (start)
        *start = getParameter(49);
}

void SibrantSynthesizer::applySamplerSwitches()
{
    // Parameter 53 in thirds: off, loop in the play direction, turn at the
    // end it plays toward, ping-pong.
    static constexpr int modes[] = {0, LumivantSampler::loopPlayDirection, LumivantSampler::loopTurnAtEnd,
                                    LumivantSampler::loopPingPong};
    const int mode = samplerLoopMode.load(std::memory_order_relaxed);
    // Each switch is sent to the sampler just when it differs from the one applied last, so
    // calling this for every control period and note costs little.
    if (mode != appliedLoopMode) {
        appliedLoopMode = mode;
        // Modes 1..3 index the table; anything else turns the loop off.
        if (mode <= 0 || mode > 3) {
            sampler.setLoopOff();
        } else {
            sampler.setLoopOn();
            sampler.setLoopMode(modes[mode]);
        }
    }
    const int release = samplerLoopsAfterRelease.load(std::memory_order_relaxed) ? 1 : 0;
    if (release != appliedLoopInRelease) {
        appliedLoopInRelease = release;
        sampler.setLoopInRelease(release != 0);
    }
    const int inLoop = samplerStartsInLoop.load(std::memory_order_relaxed) ? 1 : 0;
    if (inLoop != appliedStartInLoop) {
        appliedStartInLoop = inLoop;
        sampler.setStartInLoop(inLoop != 0);
    }
}

void SibrantSynthesizer::copyPlainParameters(ModulationRow* accumulator)
{
    for (int i = 0; i < parameterCount; ++i)
        accumulator->setAmount(static_cast<uint32_t>(i), parameters[i].load(std::memory_order_relaxed));
}

// ---- parameters ----

void SibrantSynthesizer::quantizeToSemitone(float& value)
{
    // Rounds to one of 48 steps over four octaves: v = 0.51 gives 24.48, plus 0.5 is 24.98, cut to
    // 24, so 0.5 and no transposition.
    value = std::trunc(value * 48.0f + 0.5f) / 48.0f;
}

// Used for values from the editor and from chunks, so the interval parameters stay on whole
// semitones. Plain setParameter calls keep the value as given.
void SibrantSynthesizer::setRounded(int index, float value)
{
    if (isSemitoneParameter(index))
        quantizeToSemitone(value);
    setParameter(index, value);
}

void SibrantSynthesizer::setParameterNotify(int index, float value, bool notify)
{
    setRounded(index, value);
    if (editor)
        editor->notifyParameterChanged(editorSource, index, notify);
}

void SibrantSynthesizer::setParameter(int index, float value)
{
    if (index < 0 || index >= parameterCount)
        return;
    // A NaN (from a damaged chunk) would pass a plain clamp; it becomes 0, as
    // does -0 (which the semitone rounding gives for small negative values),
    // so that a stored value reads back the same.
    value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    parameters[index].store(value, std::memory_order_relaxed);
    // The first ten parameters go to the keyboard code of the base class; the others become fields
    // of current.
    if (index < firstOwnParameter)
        setKeyboardParameter(index, value);
    else
        deriveSetting(index, value, &current);
}

float SibrantSynthesizer::getParameter(int index) const
{
    if (index < 0 || index >= parameterCount)
        return 0.0f;
    return parameters[index].load(std::memory_order_relaxed);
}

// Derives one setting from a value in 0..1 into the record given. Parameters 50, 53 and 56 have no
// field there and set the shared sampler switches whichever record is passed, so the latest call
// decides them.
void SibrantSynthesizer::deriveSetting(int index, float v, SynthVoiceSettings* r)
{
    switch (index) {
    case 10: r->volume = gainOf(80.0f * v - 60.0f); break;
    case 11: waveBlend(3.0f * v, r->osc1Pulse, r->osc1Tri, r->osc1Par, r->osc1Noise); break;
    case 12: r->osc1Sym = v; break;
    case 13: r->osc1Interval = 48.0f * v - 24.0f; break;
    case 14: r->osc1Detune = v - 0.5f; break;
    // Squaring gives finer control of low levels: v = 0.5 is an amplitude of 0.25.
    case 15: r->osc1Amp = v * v; break;
    case 16: r->osc1Harm = 7.0f * v + 1.0f; break;
    case 17: waveBlend(3.0f * v, r->osc2Pulse, r->osc2Tri, r->osc2Par, r->osc2Noise); break;
    case 18: r->osc2Sym = v; break;
    case 19: r->osc2Interval = 48.0f * v - 24.0f; break;
    case 20: r->osc2Harm = 7.0f * v + 1.0f; break;
    case 21: r->osc2Fm = 5000.0f * v; break;
    case 22: r->osc2Amp = v * v; break;
    case 23: r->ringMod = v * v; break;
    case 24: r->ampEnv = v * v; break;
    case 25: r->envAttack = envelopeRate(v, invRate); break;
    case 26: {
        const float rate = envelopeRate(v, invRate);
        // The decay is kept as a factor, 1 - rate. At 48 kHz, v = 0.25 gives a rate of 100 / 48000
        // and a factor of about 0.9979. A rate above 1 would make the factor negative, so it
        // becomes 0.
        r->envDecay = rate > 1.0f ? 0.0f : 1.0f - rate;
        break;
    }
    case 27: r->envSustain = v; break;
    case 28: {
        const float rate = envelopeRate(v, invRate);
        r->envRelease = rate > 1.0f ? 0.0f : 1.0f - rate;
        break;
    }
    case 29: threeWay(2.0f * v, r->filterLow, r->filterBand, r->filterHigh); break;
    case 30: threeWay(2.0f * v, r->filterBypass, r->filter2Pole, r->filter4Pole); break;
    case 31: r->filterCutoff = 100.0f * v - 40.0f; break;
    case 32: {
        const float x = 2.0f * v;
        // Two slopes meet at v = 0.5 with q = 0.65. The upper end is q = 0.975, so the damping
        // falls from 2 through 0.7 to 0.05 and does not reach 0 for v in 0..1.
        const float q = x <= 1.0f ? 0.65f * x : 0.65f + 0.325f * (x - 1.0f);
        r->filterDamping = 2.0f - 2.0f * q;
        break;
    }
    case 33: r->filterEnv = 160.0f * v - 80.0f; break;
    // The record holds eight times the rate shown to the user: v = 1 displays 12 Hz and stores 96.
    case 34: r->lfoRate = (11.9f * v * v + 0.1f) * 8.0f; break;
    case 35: r->lfoWave = v; break;
    case 36: r->lfoDecay = lfoDecayOf(v); break;
    case 37: case 38: case 39: case 40: case 41: case 42: {
        const float b = 2.0f * v - 1.0f;
        // The cube keeps the sign and flattens the middle: v = 0.5 gives 0 and v = 0.75 gives
        // 0.125, so lfoPitch1 becomes 0.75 semitones.
        const float cube = b * b * b;
        switch (index) {
        case 37: r->lfoPitch1 = 6.0f * cube; break;
        case 38: r->lfoSym1 = cube; break;
        case 39: r->lfoPitch2 = 6.0f * cube; break;
        case 40: r->lfoSym2 = cube; break;
        case 41: r->lfoHarm = 7.0f * cube; break;
        default: r->lfoFm = 5000.0f * cube; break;
        }
        break;
    }
    case 43: {
        const float x = 2.0f * v - 1.0f;
        // The centre is linear, the upper half drives the cubic term and the lower half the other.
        // At most one is nonzero: v = 0.75 gives a cubic of 0.25.
        r->shaperCubic = x > 0.0f ? x * x : 0.0f;
        r->shaperPar = x < 0.0f ? x * x : 0.0f;
        break;
    }
    case 44: r->chorusMix = v; break;
    case 45:
        r->chorusDelayMs = 49.5f * v + 0.5f;
        // Cases 45 and 48 both renew the product, so the sweep is right whichever is set last.
        // With the depth at 0.99 at most, the sweep stays below the delay: 50 ms swings down to
        // 0.5 ms.
        r->chorusSweep = r->chorusDelayMs * r->chorusDepth;
        break;
    // The rate is read as a pitch from -100 to 10 plus the master tune, so equal steps of v
    // multiply the rate by equal factors.
    case 46: r->chorusRate = frequencyOf(110.0f * v - 100.0f + getMasterTune()); break;
    case 47: r->chorusFeedback = gainOf(50.0f * v - 50.0f); break;
    case 48:
        r->chorusDepth = 0.99f * v;
        r->chorusSweep = r->chorusDepth * r->chorusDelayMs;
        break;
    case 49: r->sampleStart = v; break;
    case 50: samplerLoopsAfterRelease.store(v >= 0.5f, std::memory_order_relaxed); break;
    case 51: r->sampleTranspose = 48.0f * v - 24.0f; break;
    case 52: {
        const float s = 4.0f * v - 2.0f;
        // A square that keeps its sign: v = 0.5 stands still, 0.75 plays at speed 1, 1 at speed 4
        // and 0.25 backward at speed 1.
        r->sampleSpeed = s * std::fabs(s);
        break;
    }
    case 53: {
        const float x = 3.0f * v;
        // v = 0.25 gives x = 0.75 and mode 0, and v = 0.5 gives mode 1. Mode 3 takes the very end,
        // v = 1.
        samplerLoopMode.store(x < 1.0f ? 0 : x < 2.0f ? 1 : x < 3.0f ? 2 : 3, std::memory_order_relaxed);
        break;
    }
    case 54: r->loopStart = v; break;
    case 55: r->loopLength = v; break;
    case 56: samplerStartsInLoop.store(v >= 0.5f, std::memory_order_relaxed); break;
    default: break;
    }
}

bool SibrantSynthesizer::getParameterDisplay(int index, char* text)
{
    if (index < firstOwnParameter)
        return Synthesizer::getParameterDisplay(index, text);
    if (index >= parameterCount)
        return false;
    const int n = displayTextCapacity;
    const float v = getParameter(index);
    const double d = v;
    static const char* const typeNames[5] = {"Low", "L->B", "BP", "B->H", "HP"};
    static const char* const poleNames[5] = {"Byp", "0->2", "2pol", "2->4", "4pol"};
    switch (index) {
    case 10: std::snprintf(text, n, "%2.1f dB", static_cast<double>(80.0f * v - 60.0f)); break;
    case 11: case 17: std::snprintf(text, n, "%s", waveClass(v)); break;
    case 12: case 18: case 24: case 35: case 44: case 50: case 56: std::snprintf(text, n, "%1.2f", d); break;
    case 13: case 19: case 51: {
        float q = v;
        // Rounded the same way as setRounded does, so the text names the semitone that would be
        // stored.
        quantizeToSemitone(q);
        const long s = std::lround(48.0f * q - 24.0f);
        std::snprintf(text, n, s > 0 ? "+%ld" : "%ld", s);
        break;
    }
    case 14: std::snprintf(text, n, "%1.2f", static_cast<double>(v - 0.5f)); break;
    case 15: case 22: case 23: std::snprintf(text, n, "%1.2f", static_cast<double>(v * v)); break;
    case 16: case 20: std::snprintf(text, n, "%1.2f", static_cast<double>(8.0f * v)); break;
    case 21: std::snprintf(text, n, "%3.0f%%", static_cast<double>(100.0f * v)); break;
    case 25: case 26: case 27: case 28: std::snprintf(text, n, "%1.3f", d); break;
    case 29: std::snprintf(text, n, "%s", filterClass(v, typeNames)); break;
    case 30: std::snprintf(text, n, "%s", filterClass(v, poleNames)); break;
    case 31: std::snprintf(text, n, "%2.2f", static_cast<double>(100.0f * v - 40.0f)); break;
    case 32: {
        // The text uses 0.33 where the derivation has 0.325.
        const float x = 2.0f * v;
        const float q = x <= 1.0f ? 0.65f * x : 0.65f + 0.33f * (x - 1.0f);
        std::snprintf(text, n, "%1.3f", static_cast<double>(2.0f - 2.0f * q));
        break;
    }
    case 33: std::snprintf(text, n, "%2.1f", static_cast<double>(160.0f * v - 80.0f)); break;
    case 34: std::snprintf(text, n, "%2.2f Hz", static_cast<double>(11.9f * v * v + 0.1f)); break;
    case 36: {
        const float decay = lfoDecayOf(v);
        // Follows the jump in lfoDecayOf: v = 0.25 reads "-32.0", v = 0.5 gives 64 and reads
        // "inf", and v = 1 gives 0 and reads "1shot".
        if (decay < 0.0f || (decay >= 1.0f && decay <= 63.5f))
            std::snprintf(text, n, "%2.1f", static_cast<double>(decay));
        else if (decay < 1.0f)
            std::snprintf(text, n, "1shot");
        else
            std::snprintf(text, n, "inf");
        break;
    }
    case 37: case 39: case 38: case 40: case 41: case 42: {
        const float b = 2.0f * v - 1.0f;
        const float cube = b * b * b;
        if (index == 37 || index == 39)
            std::snprintf(text, n, "%2.2f", static_cast<double>(6.0f * cube));
        else
            std::snprintf(text, n, "%3.2f%%", static_cast<double>(100.0f * cube));
        break;
    }
    case 43: {
        const float x = 2.0f * v - 1.0f;
        if (x == 0.0f)
            std::snprintf(text, n, "Linear");
        else if (x > 0.0f)
            std::snprintf(text, n, "Cb: %1.2f", static_cast<double>(current.shaperCubic));
        else
            std::snprintf(text, n, "Par: %1.2f", static_cast<double>(current.shaperPar));
        break;
    }
    case 45: std::snprintf(text, n, "%3.1f ms", static_cast<double>(49.5f * v + 0.5f)); break;
    case 46:
        std::snprintf(text, n, "%4.3f Hz", static_cast<double>(frequencyOf(110.0f * v - 100.0f + getMasterTune())));
        break;
    case 47: std::snprintf(text, n, "%d%%", static_cast<int>(std::trunc(100.0f * v))); break;
    case 48: std::snprintf(text, n, "%3.2f", d); break;
    default: std::snprintf(text, n, "%1.2f%%", d); break; // 49, 52..55: the 0..1 value itself
    }
    return true;
}

// ---- program bank and morph ----

float SibrantSynthesizer::getProgramValue(int program, int index) const
{
    // A program out of range, or one whose row could not be created, reads as 0. The parameter
    // index is passed on as it is.
    if (program < 0 || program >= programCount || !programs[program])
        return 0.0f;
    return programs[program]->getAmount(static_cast<uint32_t>(index));
}

// Keeps a program in two forms: the plain values in its row for display, chunks and interpolation,
// and the derived settings in bank. The second is copied from current, so the values must have
// gone through setParameter first.
void SibrantSynthesizer::storeProgram(int program)
{
    if (program < 0 || program >= programCount)
        return;
    if (ModulationRow* row = programs[program].get())
        for (int i = 0; i < parameterCount; ++i)
            row->setAmount(static_cast<uint32_t>(i), getParameter(i));
    bank[program].copySharedFrom(current);
}

// Fills the programs strictly between two stored ones and leaves the ends as they are. The ends
// may come in either order; equal ends have nothing between them.
void SibrantSynthesizer::interpolatePrograms(int from, int to)
{
    int lo = std::clamp(from, 0, programCount - 1);
    int hi = std::clamp(to, 0, programCount - 1);
    if (lo == hi)
        return;
    if (lo > hi)
        std::swap(lo, hi);
    const int span = hi - lo;
    for (int i = firstOwnParameter; i < parameterCount; ++i) {
        const float first = getProgramValue(lo, i);
        const float last = getProgramValue(hi, i);
        // From 0.2 to 0.6 over 32 programs the step is 0.0125, so the middle one gets 0.4. Equal
        // ends use a step of exactly 0.
        const float step = first == last ? 0.0f : (last - first) / static_cast<float>(span);
        for (int k = 1; k < span; ++k) {
            const float value = first + static_cast<float>(k) * step;
            if (ModulationRow* row = programs[lo + k].get())
                row->setAmount(static_cast<uint32_t>(i), value);
            // The settings are derived from the interpolated plain value and not interpolated
            // themselves, so a program sounds as if its values had been set by hand.
            deriveSetting(i, value, &bank[lo + k]);
        }
    }
}

void SibrantSynthesizer::setUnitOff(bool off)
{
    const float value = off ? 1.0f : 0.0f;
    setParameter(0, value);
    // Parameter 0 is held: no morph takes it from a program, so this
    // changes no sound.
    for (auto& row : programs)
        if (row)
            row->setAmount(0, value);
}

void SibrantSynthesizer::storeKeyProgramWithSpan(int k)
{
    const int p = keyProgram(k);
    storeProgram(p);
    // Program 32 k - 32 must hold its values already, which is why callers store the key programs
    // in ascending order. k = 0 has nothing before it.
    if (k > 0)
        interpolatePrograms(32 * k - 32, p);
}

void SibrantSynthesizer::modWheel(int position)
{
    if (position < 0 || position >= programCount)
        return;
    morphPosition.store(position, std::memory_order_relaxed);
    // Repeating a position that is waiting or already applied would overwrite edits made since
    // then with the stored program, so it ends here.
    if (position == pendingProgram.load(std::memory_order_relaxed)
        || position == appliedProgram.load(std::memory_order_relaxed))
        return;
    float held[std::size(heldParameters)];
    for (std::size_t h = 0; h < std::size(heldParameters); ++h)
        held[h] = getParameter(heldParameters[h]);
    // Written directly, without deriving: the ready-made record in bank reaches current through
    // applyPendingProgram. The held parameters are overwritten too and put back in the next loop.
    for (int i = 0; i < parameterCount; ++i)
        parameters[i].store(getProgramValue(position, i), std::memory_order_relaxed);
    for (std::size_t h = 0; h < std::size(heldParameters); ++h)
        parameters[heldParameters[h]].store(held[h], std::memory_order_relaxed);
    // Published last: the audio thread takes the program's record as soon
    // as it sees the index.
    pendingProgram.store(position, std::memory_order_release);
    if (root)
        root->refreshSynthesizerPanel();
}

// ---- names and samples ----

void SibrantSynthesizer::setMorphName(const char* name)
{
    // A null name becomes the empty string, and a longer one is cut to fit morphName.
    std::snprintf(morphName, sizeof morphName, "%s", name ? name : "");
}

void SibrantSynthesizer::getMorphName(char* text) const
{
    std::snprintf(text, morphNameCapacity, "%s", morphName);
}

void SibrantSynthesizer::getSampleName(char* text) const
{
    const std::size_t capacity = sampleNameCapacity;
    if (sampleFile.getName().empty())
        std::snprintf(text, capacity, "file not found");
    else
        std::snprintf(text, capacity, "%s%s", sampleFile.getName().c_str(), sampleFile.getExtension().c_str());
}

int SibrantSynthesizer::loadSample(const FileName_GP& file)
{
    // While this is set, process gives silence and the display functions treat the sample as
    // empty.
    loadingSample.store(true, std::memory_order_relaxed);
    // 0 means loaded. Without a root there is no loader, and the result stays 1.
    int code = 1;
    if (root) {
        // A file of the same name in the samples folder wins over the path
        // given, so instruments moved between machines find their samples.
        code = 1;
        const FileName_GP folder = root->getSamplesFolder();
        if (!folder.getPath().empty() && !file.getName().empty()) {
            FileName_GP local = folder;
            local.setFileName(file.getName() + file.getExtension());
            // When the file given is already the one in the samples folder, this try is skipped
            // and the load below reads it once.
            if (local.getFullPath() != file.getFullPath())
                code = root->loadSampleFile(local);
        }
        if (code != 0)
            code = root->loadSampleFile(file);
    }
    sampleError = code;
    // Done after a failed load as well, so that the sampler and the frame count shown match
    // whatever the buffer now holds.
    samplerTakeSample();
    if (code == 0) {
        // Keeps the path that was asked for, even if the copy in the samples folder was loaded. A
        // failure leaves sampleFile alone and notes the path in missingSampleFile.
        sampleFile = file;
        sampleMissing.store(false, std::memory_order_relaxed);
    } else {
        missingSampleFile = file;
    }
    loadingSample.store(false, std::memory_order_relaxed);
    return code;
}

void SibrantSynthesizer::loadStoredSample(const FileName_GP& stored)
{
    // A missing sample is asked for again: it may be back.
    if (stored.getFullPath() == sampleFile.getFullPath() && !isSampleMissing())
        return;
    // Three tries in order: the stored path with its samples folder variant, then a search through
    // the root, then giving up with the sample marked missing.
    if (loadSample(stored) == 0)
        return;
    FileName_GP found;
    if (!(root && root->findSample(stored, found)))
        sampleError = 1;
    else if (loadSample(found) == 0)
        return;
    // The name is what the chunk refers to: a save writes it back, so a
    // project opened while its sample drive is away does not lose it.
    missingSampleFile = stored;
    sampleFile = stored;
    sampleMissing.store(true, std::memory_order_relaxed);
    // Frees the earlier sample, so that it does not play under the name of the missing one.
    releaseSampleData();
}

void SibrantSynthesizer::takeRecordSample(const FileName_GP& stored)
{
    // A whole-instrument record holds every file of the instrument: the
    // wave synth ends with the one it names. An oscillator-synth record
    // names only the default sample (its writer writes no other), so the
    // wave synth goes back to that, as in a new instance.
    const FileName_GP& wanted = isWaveSynth() ? stored : defaultSampleFile;
    if (stored.getPath().empty() || wanted.getPath().empty())
        clearSample();
    else
        loadStoredSample(wanted);
}

void SibrantSynthesizer::clearSample()
{
    sampleFile.clear();
    sampleMissing.store(false, std::memory_order_relaxed);
    sampleError = 0;
    releaseSampleData();
}

void SibrantSynthesizer::releaseSampleData()
{
    if (!sample || !sample->isLoaded())
        return;
    // The flag silences process and the container's processing is stopped before the data goes.
    // The state found is put back afterwards, so processing that was off already stays off.
    loadingSample.store(true, std::memory_order_relaxed);
    const bool restore = container ? container->setProcessingEnabled(false) : false;
    sample->release();
    // Has to follow the release, so that the sampler and the frame count shown no longer refer to
    // the freed data.
    samplerTakeSample();
    if (container)
        container->setProcessingEnabled(restore);
    loadingSample.store(false, std::memory_order_relaxed);
}

// ---- chunks ----

int SibrantSynthesizer::getChunkSize(int type)
{
    switch (type) {
    case programChunk:
        // Counts the two strings, the kind byte, four bytes per float, the matrix, the position
        // and two flag bytes. The result therefore changes with the morph name.
        return static_cast<int>(std::strlen(programHeader16) + std::strlen(morphName)) + 1
            + (programChunkKeyValues + parameterCount) * 4 + getModsChunkSize() + 4 + 2;
    case snapshotChunk:
        return static_cast<int>(std::strlen(snapshotHeader3)) + parameterCount * 4;
    case chordChunk:
        return getChordChunkSize();
    default:
        return 0;
    }
}

int SibrantSynthesizer::getChunk(Stream_GP& stream, int type)
{
    switch (type) {
    case programChunk:
        stream.writeShortString(programHeader16);
        stream.writeShortString(morphName);
        stream.writeUInt8(isWaveSynth() ? 1 : 0);
        // Just the key programs are written; the reader rebuilds those between them by
        // interpolation. The order of all writes here is the order readProgramChunk expects.
        for (int k = 0; k < keyProgramCount; ++k)
            for (int i = 0; i < parameterCount; ++i)
                stream.writeFloat(getProgramValue(keyProgram(k), i));
        for (int i = 0; i < parameterCount; ++i)
            stream.writeFloat(getParameter(i));
        getModsChunk(stream);
        stream.writeInt32(getCurrentProgram());
        stream.writeUInt8(root && root->keyPointsLocked() ? 1 : 0);
        stream.writeUInt8(1);
        (isWaveSynth() ? sampleFile : defaultSampleFile).write(stream);
        return getChunkSize(type);
    case snapshotChunk:
        stream.writeShortString(snapshotHeader3);
        for (int i = 0; i < parameterCount; ++i)
            stream.writeFloat(getParameter(i));
        return getChunkSize(type);
    case chordChunk:
        return getChordChunk(stream);
    default:
        return 0;
    }
}

int SibrantSynthesizer::setChunk(Stream_GP& stream, int type)
{
    switch (type) {
    case programChunk: return readProgramChunk(stream);
    case snapshotChunk: return readSnapshotChunk(stream);
    case chordChunk: return setChordChunk(stream);
    default: return 0;
    }
}

// Reads just far enough to learn the kind and leaves the stream there: 1 for the wave synth, 0 for
// oscillators, -2 for the format without a kind byte and -1 for anything unreadable.
int SibrantSynthesizer::peekProgramType(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    if (!header || stream.hasFailed())
        return -1;
    // This format has the morph name between header and kind byte, so it is read and freed at
    // once. The programHeader15 format goes straight on to the kind byte.
    if (std::strcmp(header.get(), programHeader16) == 0)
        std::unique_ptr<char[]>(stream.readShortString());
    else if (std::strcmp(header.get(), programHeader12) == 0)
        return -2;
    else if (std::strcmp(header.get(), programHeader15) != 0)
        return -1;
    const int kind = static_cast<int>(stream.readUInt8());
    return stream.hasFailed() ? -1 : kind;
}

int SibrantSynthesizer::readProgramChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    const bool v16 = std::strcmp(read, programHeader16) == 0;
    const bool v15 = std::strcmp(read, programHeader15) == 0;
    const bool v12 = std::strcmp(read, programHeader12) == 0;
    if (!header || !(v16 || v15 || v12)) {
        showHeaderFailure("eChunkSynthData", read);
        return 0;
    }

    // Everything is read aside first and applied only once the whole chunk
    // is in, so that a chunk cut short leaves the unit as it was.
    std::unique_ptr<char[]> name;
    if (v16)
        name.reset(stream.readShortString());
    // -1 marks a format without the byte; the current synth type then stays, and the root is told
    // of old data.
    int kind = -1;
    if (v16 || v15)
        kind = static_cast<int>(stream.readUInt8());
    float keyValues[keyProgramCount][parameterCount];
    for (auto& program : keyValues)
        for (float& value : program)
            value = stream.readFloat();
    float values[parameterCount];
    for (float& value : values)
        value = stream.readFloat();
    // The last exit before the matrix changes. The look ahead makes sure that setModsChunk starts
    // on a matrix header.
    if (stream.hasFailed() || (v16 && !name) || !ControlRateMatrix::isModsChunkNext(stream))
        return 0;

    // The matrix reader changes its amounts as it goes; keep them to put
    // back should the rest of the chunk be missing.
    const int rows = getRowCount();
    float amounts[maxRows][parameterCount];
    for (int r = 0; r < rows; ++r)
        for (int t = 0; t < parameterCount; ++t)
            amounts[r][t] = getRow(r) ? getRow(r)->getAmount(static_cast<uint32_t>(t)) : 0.0f;
    const bool olderMods = setModsChunk(stream);
    const int32_t position = stream.readInt32();
    const bool locked = stream.readUInt8() != 0;
    stream.readUInt8(); // always 1
    FileName_GP stored;
    const bool haveFile = stored.read(stream);
    if (stream.hasFailed() || !haveFile) {
        // Undoes what setModsChunk did. Up to here it is the one lasting change, so a failed read
        // leaves the sound as it was.
        for (int r = 0; r < rows; ++r)
            if (ModulationRow* row = getRow(r))
                for (int t = 0; t < parameterCount; ++t)
                    row->setAmount(static_cast<uint32_t>(t), amounts[r][t]);
        return 0;
    }

    // From here on nothing returns early, so the flag is cleared at the end. Until then process
    // renders the sample voices as silence.
    readingChunk.store(true, std::memory_order_relaxed);
    if (name)
        setMorphName(name.get());
    else if (root)
        root->setLegacyData();
    if (kind >= 0)
        setWaveSynth(kind != 0);
    else if (root)
        root->setLegacyData();

    // Each key program passes through the live parameters to be derived and stored. The live
    // values follow in the loop after this one, otherwise the last key program would stay as the
    // current sound.
    for (int k = 0; k < keyProgramCount; ++k) {
        for (int i = firstOwnParameter; i < parameterCount; ++i)
            setRounded(i, keyValues[k][i]);
        storeKeyProgramWithSpan(k);
    }
    for (int i = 0; i < parameterCount; ++i)
        setRounded(i, values[i]);
    setParameter(4, getParameter(4));
    if (olderMods && root)
        root->setLegacyData();
    morphPosition.store(std::clamp(static_cast<int>(position), 0, programCount - 1), std::memory_order_relaxed);
    if (root)
        root->setKeyPointsLocked(locked);

    // A whole preset decides the sample in any case and may clear it. A single chunk with an empty
    // path, or one for the oscillator synth, leaves the loaded sample in place.
    if (root && root->isReadingPreset())
        takeRecordSample(stored);
    else if (!stored.getPath().empty() && isWaveSynth())
        loadStoredSample(stored);
    if (isWaveSynth())
        for (int i = 0; i < parameterCount; ++i)
            setParameter(i, getParameter(i));
    readingChunk.store(false, std::memory_order_relaxed);
    return getChunkSize(programChunk);
}

int SibrantSynthesizer::readSnapshotChunk(Stream_GP& stream)
{
    std::unique_ptr<char[]> header(stream.readShortString());
    const char* read = header ? header.get() : "";
    const bool v3 = std::strcmp(read, snapshotHeader3) == 0;
    const bool v2 = std::strcmp(read, snapshotHeader2) == 0;
    const bool v1 = std::strcmp(read, snapshotHeader1) == 0;
    if (!header || !(v3 || v2 || v1)) {
        showHeaderFailure("eChunkSynthSnapshot", read);
        return 0;
    }

    // Version 1 has no values for 7, 8, 9 and 56: its 53 values stand for
    // 0..6 and 10..55.
    float values[parameterCount];
    bool present[parameterCount];
    for (int i = 0; i < parameterCount; ++i) {
        // Versions 2 and 3 have all 57 values. For version 1, 7 + 46 = 53 floats are read, and the
        // gaps take nothing from the stream.
        present[i] = !v1 || (i <= 6 || (i >= 10 && i <= 55));
        values[i] = present[i] ? stream.readFloat() : 0.0f;
    }
    if (stream.hasFailed())
        return 0;

    // A snapshot does not change the three sampler switches: the loop below sets them with the
    // rest, and the values saved here go back afterwards.
    const float held50 = getParameter(50), held53 = getParameter(53), held56 = getParameter(56);
    // Values 0..9 are read to keep the stream in step but are not applied, so the keyboard
    // settings stay as they are.
    for (int i = firstOwnParameter; i < parameterCount; ++i) {
        if (!present[i])
            continue;
        float value = values[i];
        if (i == 34 && !v3)
            value *= 0.125f; // older snapshots kept the LFO rate eight times larger
        setRounded(i, value);
    }
    setParameter(50, held50);
    setParameter(53, held53);
    setParameter(56, held56);
    return getChunkSize(snapshotChunk);
}
