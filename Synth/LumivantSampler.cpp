/*
 * Renders a voice as a chain of overlapping grains: pitch sets how often grains start, and speed
 * sets how far the play position moves between them. triggerVoice places the position; each
 * renderVoice call then yields one output sample. When the countdown is spent it starts a grain
 * through newGrain, then carry settles the position within the play region and the current grain
 * is mixed with the fading one. The three parts read one sample with separate voice state: play
 * holds position and region, grainA and grainB the reads that are heard. setSample resets the
 * tempo scale, so setTempo has to follow it.
 */
#include "Synth/LumivantSampler.h"

#include <algorithm>
#include <cmath>

#include "Synth/AudioAnalysis.h"
#include "Synth/AudioBuffer.h"
#include "Synth/Synthesizer.h"

namespace {

// What grains read when there is no sample.
const float silentBlock[100] = {};

// The tests run left to right, so getSamplePointer is reached only for a non-null sample that has
// frames.
bool usable(const AudioBuffer* sample)
{
    return sample && sample->getFrames() > 0 && sample->getSamplePointer(0, 0) != nullptr;
}

} // namespace

float LumivantSampler::frequencyOf(float note)
{
    // A semitone is 5 table places: note 60 reads place 1681.8816 and note 72 reads 1741.8816.
    return Synthesizer::pitchLookup(note * 5.0f + 1381.8816f);
}

float LumivantSampler::ratioOf(float semitones)
{
    return Synthesizer::pitchLookup(semitones * 5.0f + 1200.0f);
}

LumivantSampler::LumivantSampler()
{
    // The table comes first because setSample calls frequencyOf, which reads it.
    Synthesizer::initPitchTable();
    setSample(nullptr, 44100.0f);
}

// ---- parts ----

void LumivantSampler::Reader::setSample(AudioBuffer* s, float outputRate)
{
    sample = usable(s) ? s : nullptr;
    // A zero, negative or NaN rate becomes 1, which keeps the reciprocal finite.
    rate = outputRate > 0.0f ? outputRate : 1.0f;
    invRate = 1.0f / rate;
    if (sample) {
        data = sample->getSamplePointer(0, 0);
        frames = sample->getFrames();
        framesPerMs = static_cast<float>(sample->getSampleRate()) * 0.001f;
        if (!(framesPerMs > 0.0f))
            framesPerMs = 1.0f;
        // Key 0 counts as unset, so a sample cannot have note 0 as its root.
        rootKey = sample->getRootKey() != 0 ? sample->getRootKey() : 60;
    } else {
        data = silentBlock;
        // With one frame, frames - 1 is 0, so the position clamps elsewhere settle on index 0 of
        // the silent block.
        frames = 1;
        framesPerMs = 1.0f;
        rootKey = 60;
    }
    rootFrequency = frequencyOf(static_cast<float>(rootKey));
    for (int v = 0; v < voiceCount; ++v) {
        pitch[v] = static_cast<float>(rootKey);
        frequency[v] = rootFrequency;
        fraction[v] = 0.0f;
        position[v] = 0;
        if (sample) {
            direction[v] = startDirection[v] = 1;
            // Dividing by the root frequency turns increment into a transposition ratio: 1 frame
            // per output sample at the root pitch, 2 at twice that frequency.
            baseStep[v] = 1.0f / rootFrequency;
            step[v] = baseStep[v];
            increment[v] = step[v] * frequency[v];
        } else {
            direction[v] = startDirection[v] = 0;
            baseStep[v] = step[v] = increment[v] = 0.0f;
        }
    }
}

void LumivantSampler::PlayPart::setSample(AudioBuffer* s, float outputRate)
{
    // The base call has to come first, since the region end is taken from the frame count it sets.
    Reader::setSample(s, outputRate);
    for (int v = 0; v < voiceCount; ++v) {
        regionStart[v] = 0;
        regionEnd[v] = frames - 1;
        gain[v] = 0.0f;
        loopAfterRelease[v] = 0;
    }
}

void LumivantSampler::GrainPart::setSample(AudioBuffer* s, float outputRate)
{
    Reader::setSample(s, outputRate);
    for (int v = 0; v < voiceCount; ++v) {
        startFrame[v] = 0;
        amplitude[v] = 0.0f;
        phase[v] = 0.0f;
        framesLeft[v] = frames - 1;
    }
}

void LumivantSampler::GrainPart::silence(int v)
{
    startFrame[v] = 0;
    amplitude[v] = 0.0f;
    phase[v] = 0.0f;
    position[v] = 0;
    fraction[v] = 0.0f;
    // A zero increment makes next return early, so a silenced grain stays on frame 0 until
    // newGrain replaces it.
    increment[v] = 0.0f;
    framesLeft[v] = 1;
}

float LumivantSampler::GrainPart::next(int v)
{
    const int frame = position[v];
    // On the last frame both interpolation points are the same, so nothing is read past the data.
    const int after = std::min(frame + 1, frames - 1);
    const float out = (data[frame] + (data[after] - data[frame]) * fraction[v]) * amplitude[v];
    if (increment[v] == 0.0f)
        return out;

    phase[v] += increment[v];
    // The place is worked out from the start frame plus the summed phase. Start 100 with phase
    // -2.5 gives 97.5, so position 97 and fraction 0.5.
    const double place = static_cast<double>(startFrame[v]) + phase[v];
    if (place < 0.0) {
        // A backward grain that would leave the sample holds at its start.
        position[v] = startFrame[v];
        fraction[v] = 0.0f;
        increment[v] = 0.0f;
    } else if (place >= frames - 1) {
        // A forward grain holds on the frame before the last.
        position[v] = std::max(frames - 2, 0);
        fraction[v] = 0.0f;
        increment[v] = 0.0f;
    } else {
        const double whole = std::floor(place);
        position[v] = static_cast<int>(whole);
        fraction[v] = static_cast<float>(place - whole);
    }
    return out;
}

// ---- set-up ----

void LumivantSampler::setSample(AudioBuffer* sample, float rate)
{
    loopScale.store(1.0f, std::memory_order_relaxed);
    play.setSample(sample, rate);
    grainA.setSample(sample, rate);
    grainB.setSample(sample, rate);
    for (int v = 0; v < voiceCount; ++v)
        initVoice(v);
    lastStart = 0;
    lastVoice = -1;
}

void LumivantSampler::initVoice(int v)
{
    // A countdown of 0 makes the next renderVoice call start a grain, and a fade position of 1
    // keeps grainB out of the mix.
    countdown[v] = 0;
    periodCarry[v] = 0.0f;
    fadePosition[v] = 1.0f;
    fadeStep[v] = 0.0f;
}

void LumivantSampler::setTempo(float samplesPerBeat)
{
    float scale = 1.0f;
    if (play.sample && samplesPerBeat > 0.0f) {
        // This is rate / (2 * samplesPerBeat): at 44100, 22050 samples per beat give 1 and 44100
        // give 0.5. Without a sample the scale stays 1.
        const float s = 1.0f / (2.0f * samplesPerBeat / play.rate);
        if (s > 0.0f && std::isfinite(s))
            scale = s;
    }
    loopScale.store(scale, std::memory_order_relaxed);
}

// ---- voices ----

void LumivantSampler::triggerVoice(float start, float loopStart, float loopLength, float speed, float note,
                                   float gain, int v)
{
    if (v < 0 || v >= voiceCount)
        return;
    const int frames = play.frames;
    // The gain is not applied to the output here; the other methods use it to tell a held voice
    // from a released one.
    play.gain[v] = gain;
    if (loopOn)
        inLoop = startInLoop || (speed < 0.0f ? loopStart <= start : start <= loopStart + loopLength);

    if (!(gain > 0.0f)) {
        play.gain[v] = 0.0f;
        play.loopAfterRelease[v] = loopInRelease ? 1 : 0;
        // A voice that is not to loop after release gets the whole sample as its region. newGrain
        // then leaves that region alone, so the voice runs on to the sample's end.
        if (!loopOn || !play.loopAfterRelease[v]) {
            play.regionStart[v] = 0;
            play.regionEnd[v] = frames - 1;
            play.direction[v] = play.startDirection[v];
        }
        return;
    }
    if (!play.sample)
        return;

    play.startDirection[v] = speed < 0.0f ? -1 : 1;
    double at = static_cast<double>(start) * frames;
    if (loopOn && startInLoop) {
        // A backward voice enters at the far end of the loop: start 0.25 and length 0.5 of 1000
        // frames give frame 750.
        at = static_cast<double>(loopStart) * frames;
        if (speed < 0.0f)
            at += static_cast<double>(loopLength) * frames;
    }
    at = std::clamp(at, 0.0, static_cast<double>(frames - 1));
    const double whole = std::floor(at);
    lastStart = static_cast<int>(whole);
    lastVoice = v;
    play.position[v] = lastStart;
    play.fraction[v] = static_cast<float>(at - whole);
    play.direction[v] = play.startDirection[v];
    play.loopAfterRelease[v] = 0;

    // newGrain copies grainA into grainB, so silencing grainA here makes the first grain fade in
    // from silence and not from the voice's previous sound.
    grainA.silence(v);
    grainA.pitch[v] = note;
    grainA.frequency[v] = frequencyOf(note);
    fadePosition[v] = 1.0f;
    countdown[v] = 0;
    periodCarry[v] = 0.0f;
}

void LumivantSampler::region(float loopStart, float loopLength, int direction, bool looping_, bool wrap, int v)
{
    const int frames = play.frames;
    int& pos = play.position[v];
    if (!looping_) {
        if (direction < 0) {
            play.regionStart[v] = 0;
            play.regionEnd[v] = std::clamp(pos, 0, frames - 1);
        } else {
            play.regionStart[v] = std::clamp(pos, 0, frames - 1);
            play.regionEnd[v] = frames - 1;
        }
        return;
    }
    // Modulated loop settings may leave 0..1: the loop start stays inside
    // the sample and the end on or before its last frame.
    const double scale = loopScale.load(std::memory_order_relaxed);
    // Clamping happens in double before the cast, so an oversized setting cannot overflow the int.
    // With 1000 frames, start 0.5 and length 0.25 at scale 1 give a = 500, n = 250 and end = 750.
    int a = static_cast<int>(std::clamp(std::trunc(static_cast<double>(loopStart) * frames), 0.0, frames - 1.0));
    int n = static_cast<int>(std::clamp(std::trunc(scale * loopLength * frames), 0.0, static_cast<double>(frames)));
    int end = a + n;
    if (end > frames - 1) {
        n = frames - a - 1;
        end = frames - 1;
    }
    play.regionStart[v] = a;
    play.regionEnd[v] = end;
    if (wrap) {
        // Wrapping keeps the overshoot: in a loop of 500 to 750, position 751 becomes 501 and 499
        // becomes 749. A loop of no length would divide by zero, so the position goes to its
        // start.
        if (n >= 1) {
            int offset = (pos - a) % n;
            if (offset < 0)
                offset += n;
            pos = a + offset;
        } else {
            pos = a;
        }
    }
}

void LumivantSampler::renewRates(Reader& part, int v) const
{
    // The sign of the increment comes from the direction, so this has to run after a change of
    // direction or frequency; direction 0 stops the reading.
    part.step[v] = static_cast<float>(part.direction[v]) * part.baseStep[v];
    part.increment[v] = part.step[v] * part.frequency[v];
}

void LumivantSampler::carry(int v, float loopStart, float loopLength)
{
    float& f = play.fraction[v];
    int& pos = play.position[v];
    // The position plus the fraction is the place; the fraction is kept in
    // 0..1 whichever way the voice plays.
    const float whole = std::floor(f);
    // Flooring also serves backward travel: a fraction of -0.3 moves the position back one frame
    // and leaves 0.7.
    pos += static_cast<int>(whole);
    f -= whole;

    const int dir = play.direction[v];
    const bool past = dir > 0 ? pos > play.regionEnd[v] : dir < 0 ? pos < play.regionStart[v] : false;
    if (!past)
        return;
    const bool released = !(play.gain[v] > 0.0f);
    if (!looping() || (released && !play.loopAfterRelease[v])) {
        // The voice stops on the bound it crossed. The stop lasts until the next grain, when
        // newGrain takes the direction from startDirection again.
        pos = dir > 0 ? play.regionEnd[v] : play.regionStart[v];
        play.step[v] = 0.0f;
        play.direction[v] = 0;
        f = 0.0f;
        return;
    }
    region(loopStart, loopLength, dir, true, true, v);
    // region has already wrapped the position, so this mirrors the wrapped place: 751 in a loop of
    // 500 to 750 became 501 and mirrors to 749, just inside the end it crossed.
    const int reflected = play.regionStart[v] + play.regionEnd[v] - pos;
    switch (loopMode) {
    case loopPingPong:
        // Both ends turn the voice round, so it runs back and forth.
        play.direction[v] = -dir;
        renewRates(play, v);
        pos = reflected;
        break;
    case loopTurnAtEnd:
        // The voice turns once, when it first crosses a bound in its start direction; after that
        // it wraps and keeps running the other way.
        if (dir == play.startDirection[v]) {
            play.direction[v] = -dir;
            renewRates(play, v);
            pos = reflected;
        }
        break;
    default: // loopPlayDirection
        // A voice already in its start direction needs only the wrap done by region. One running
        // against it is turned back.
        if (dir != play.startDirection[v]) {
            play.direction[v] = play.startDirection[v];
            renewRates(play, v);
            pos = reflected;
        }
        break;
    }
}

void LumivantSampler::newGrain(float speed, float loopStart, float loopLength, float pitch, int v)
{
    const int frames = play.frames;
    if (play.direction[v] == 0)
        play.direction[v] = play.startDirection[v];
    const int dir = play.direction[v];
    // Held voices and those looping after release follow the current loop settings at each grain.
    // Other released voices keep the region set at release.
    if (play.gain[v] != 0.0f || play.loopAfterRelease[v])
        region(loopStart, loopLength, dir, looping(), false, v);

    play.pitch[v] = pitch;
    play.frequency[v] = frequencyOf(pitch);
    if (dir != 0)
        renewRates(play, v);

    int grainStart = std::clamp(play.position[v], 0, frames - 1);
    float length = 10.0f * play.framesPerMs;
    // The sample is used without a null check; renderVoice returns before this call when there is
    // none.
    const AudioAnalysis* analysis = play.sample->getAnalysis();
    if (analysis) {
        analysis->markerSpan(&grainStart, &length, dir);
        // The start may have been moved through the pointer and is used as an index into the data,
        // so it is clamped again.
        grainStart = std::clamp(grainStart, 0, frames - 1);
        length = std::fabs(length);
    }

    // The old grain fades out while the new one starts.
    grainB.amplitude[v] = grainA.amplitude[v];
    // The whole read state moves over, so grainB goes on exactly where grainA would have, at the
    // old pitch.
    grainB.phase[v] = grainA.phase[v];
    grainB.startFrame[v] = grainA.startFrame[v];
    grainB.framesLeft[v] = grainA.framesLeft[v];
    grainB.position[v] = grainA.position[v];
    grainB.fraction[v] = grainA.fraction[v];
    grainB.increment[v] = grainA.increment[v];
    grainB.direction[v] = grainA.direction[v];
    grainB.pitch[v] = grainA.pitch[v];
    grainB.frequency[v] = grainA.frequency[v];

    grainA.direction[v] = dir;
    grainA.startDirection[v] = play.startDirection[v];
    grainA.pitch[v] = pitch;
    grainA.frequency[v] = play.frequency[v];
    renewRates(grainA, v);
    grainA.startFrame[v] = grainStart;
    // Without an analysis the grain starts at the exact play place, fraction included; with one it
    // starts on the whole frame markerSpan left.
    grainA.phase[v] = analysis ? 0.0f : play.fraction[v];
    grainA.framesLeft[v] = std::min(frames - grainStart - 1, frames - 1);
    grainA.amplitude[v] = 1.0f;
    grainA.position[v] = grainStart;
    grainA.fraction[v] = 0.0f;
    if (grainA.phase[v] != 0.0f && grainStart < frames - 1)
        grainA.fraction[v] = grainA.phase[v];

    const float r = ratioOf(pitch - static_cast<float>(play.rootKey));
    // This is the number of sample frames used up per output sample, from the ratio of the two
    // rates and the transposition.
    const float perSample = play.framesPerMs * 1000.0f * play.invRate * r;
    const float period = (perSample > 0.0f ? length / perSample : 1.0f) + periodCarry[v];
    // At least one sample per grain, so that the next grain always comes.
    const float whole = std::max(std::floor(period), 1.0f);
    countdown[v] = static_cast<int>(std::min(whole, 1.0e9f));
    // The lost fraction goes into the next period, so the pitch does not drift: a period of 220.5
    // gives grains of 220 and 221 samples in turn.
    periodCarry[v] = std::max(period - whole, 0.0f);
    // A countdown of 400 gives steps of 0.01, a fade of about 100 samples. At 4 or less the step
    // is at least 1 and there is no fade.
    fadeStep[v] = 1.0f / (0.25f * static_cast<float>(countdown[v]));
    fadePosition[v] = fadeStep[v];

    // Higher pitches start grains more often, so the travel per grain is divided by the ratio to
    // keep the pace the same: length 441 at ratio 2 moves 220.5 frames at speed 1.
    const float travel = analysis ? length * static_cast<float>(dir) / (r > 0.0f ? r : 1.0f)
                                  : static_cast<float>(dir) * static_cast<float>(countdown[v]);
    // The travel of the whole grain is added at once. The fraction may now lie far outside 0..1
    // until carry, later in the same renderVoice call, moves the whole frames into the position.
    play.fraction[v] += speed * travel;
}

float LumivantSampler::renderVoice(float /*start*/, float speed, float loopStart, float loopLength, float pitch,
                                   int v)
{
    if (!play.sample || v < 0 || v >= voiceCount)
        return 0.0f;
    const int wanted = speed > 0.0f ? 1 : speed < 0.0f ? -1 : play.startDirection[v];
    if (wanted != play.startDirection[v]) {
        play.startDirection[v] = wanted;
        // Negating keeps a voice on the turned leg of its loop on that leg. The sounding grain
        // keeps its own direction until the next one starts.
        play.direction[v] = -play.direction[v];
    }
    const float magnitude = std::fabs(speed);

    if (countdown[v] == 0)
        newGrain(magnitude, loopStart, loopLength, pitch, v);
    // newGrain sets at least 1, so the countdown cannot fall below 0.
    --countdown[v];
    carry(v, loopStart, loopLength);

    const float a = grainA.next(v);
    if (fadePosition[v] < 1.0f) {
        const float b = grainB.next(v);
        // The fade moves on before the mix, so the two weights add up to 1 and the last fading
        // sample is grainA alone.
        fadePosition[v] = std::min(fadePosition[v] + fadeStep[v], 1.0f);
        return (1.0f - fadePosition[v]) * b + fadePosition[v] * a;
    }
    return a;
}

// ---- queries ----

void LumivantSampler::getRegion(float start, float loopStart, float loopLength, bool forward, float* regionStart,
                                float* regionEnd, float* position, bool* isInLoop) const
{
    RegionState state;
    state.frames = play.sample ? play.frames : 0;
    state.loopOn = loopOn;
    state.startInLoop = startInLoop;
    state.loopScale = loopScale.load(std::memory_order_relaxed);
    state.played = lastVoice >= 0;
    state.position = state.played ? getPosition(lastVoice) : 0.0;
    regionOf(state, start, loopStart, loopLength, forward, regionStart, regionEnd, position, isInLoop);
}

void LumivantSampler::regionOf(const RegionState& state, float start, float loopStart, float loopLength, bool forward,
                               float* regionStart, float* regionEnd, float* position, bool* isInLoop)
{
    float rs = 0.0f, re = 0.0f, p = 0.0f;
    bool in = false;
    if (state.frames > 0) {
        const int f = state.frames;
        const float frames = static_cast<float>(f);
        in = state.loopOn && (state.startInLoop || (forward ? start <= loopStart + loopLength : loopStart <= start));
        if (in) {
            const double scale = state.loopScale;
            // The same truncation and limits as in region, so the bounds shown match those played.
            const int a = static_cast<int>(std::clamp(std::trunc(double(loopStart) * f), 0.0, f - 1.0));
            const int n = static_cast<int>(std::clamp(std::trunc(scale * loopLength * f), 0.0, double(f)));
            rs = static_cast<float>(a) / frames;
            re = static_cast<float>(std::min(a + n, f - 1)) / frames;
        }
        if (state.played) {
            // Before a voice has been started, the place it would start from stands in for its
            // position.
            p = static_cast<float>(state.position) / frames;
        } else {
            p = state.loopOn && state.startInLoop ? loopStart + (forward ? 0.0f : loopLength) : start;
        }
        if (!in) {
            rs = forward ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
            // The last frame is the end, so 1000 frames give 0.999 and not 1.
            re = forward ? (frames - 1.0f) / frames : std::clamp(p, 0.0f, 1.0f);
        }
    }
    if (regionStart)
        *regionStart = rs;
    if (regionEnd)
        *regionEnd = re;
    if (position)
        *position = p;
    if (isInLoop)
        *isInLoop = in;
}

double LumivantSampler::getPosition(int v) const
{
    // Adding in double keeps the fraction exact even at large frame numbers.
    return v >= 0 && v < voiceCount ? play.position[v] + static_cast<double>(play.fraction[v]) : 0.0;
}

int LumivantSampler::getDirection(int v) const
{
    return v >= 0 && v < voiceCount ? play.direction[v] : 0;
}

int LumivantSampler::getRegionStart(int v) const
{
    return v >= 0 && v < voiceCount ? play.regionStart[v] : 0;
}

int LumivantSampler::getRegionEnd(int v) const
{
    // The end is inclusive: it is the last frame of the region, not one past it.
    return v >= 0 && v < voiceCount ? play.regionEnd[v] : 0;
}

int LumivantSampler::getGrainCountdown(int v) const
{
    // This is what remains of the current period in output samples, and 0 when the next
    // renderVoice call will start a grain.
    return v >= 0 && v < voiceCount ? countdown[v] : 0;
}
