/*
 * Keeps the state of one synthesizer voice. A note-on clears it and derives increments, slopes and
 * envelope levels from the settings; each control period then moves the LFO and recomputes the
 * pitches, symmetries and filter coefficient it or the envelope affects. The audio is made sample
 * by sample in two halves, oscillators and finishing, which work on the same voice fields. A note
 * must be started before control periods run, since they build on the note, LFO rate and fade set
 * there.
 */
#include "Synth/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include "Synth/SynthVoiceSettings.h"
#include "Synth/Synthesizer.h"

namespace {

// Frequency in Hz of a pitch in semitones (MIDI note numbers, fractions allowed).
float frequencyOf(float pitch)
{
    // Five table steps make a semitone, so an octave is 60 steps.
    return Synthesizer::pitchLookup(pitch * 5.0f + Synthesizer::noteIndexOffset);
}

float keepWithin(float x, float lo, float hi)
{
    return std::max(lo, std::min(x, hi));
}

SynthVoiceSampleSettings<ScalarLanes> sampleSettings(const SynthVoice::Context& c)
{
    // Built by position, so the order here must follow SynthVoiceSampleSettings.
    return {*c.settings, c.twoOverRate, c.dcCoefficient, c.fastCoefficient, c.silenceThreshold};
}

} // namespace

void SynthVoice::reset()
{
    note = 0;
    inc1 = harmInc1 = harmPhase1 = phase1 = hold1 = 0;
    cyclesLeft1 = harmRatio1 = 1;
    sym1 = segment1 = 0;
    // 2 is the slope that belongs to a symmetry of 0, matching the cleared sym1.
    slopeRise1 = slopeFall1 = 2;
    dc1 = 0;
    pitchHz2 = harmPhase2 = phase2 = fm2 = 0;
    hold2 = 0;
    cyclesLeft2 = 1;
    sym2 = segment2 = 0;
    slopeRise2 = slopeFall2 = 2;
    noise = noiseSeed;
    filterCoef = low1 = band1 = low2 = band2 = 0;
    gainTarget = gain = 0;
    envState = envOff;
    env = attackInc = decayPart = sustainLevel = peak = 0;
    lfoRateInc = lfoPhase = lfoValue = lfoFadeInc = lfoFade = 0;
    depthPitch1 = depthPitch2 = depthSym1 = depthSym2 = depthHarm = depthFm = 0;
    oneShot = oneShotDone = 0;
}

void SynthVoice::copyDepths(const SynthVoiceSettings& s)
{
    // Fresh copies in each control period let the LFO fade scale the depths in place without the
    // factors piling up.
    depthPitch1 = s.lfoPitch1;
    depthPitch2 = s.lfoPitch2;
    depthSym1 = s.lfoSym1;
    depthSym2 = s.lfoSym2;
    depthHarm = s.lfoHarm;
    depthFm = s.lfoFm;
}

void SynthVoice::setOscillator1(const Context& c, float v)
{
    const SynthVoiceSettings& s = *c.settings;
    // The phase covers 2 per cycle: 441 Hz at a rate of 44100 Hz steps by 0.02. The cap of 1
    // corresponds to half the rate.
    inc1 = std::min(frequencyOf(depthPitch1 * v + s.osc1Interval + s.osc1Detune + note + c.bend + c.masterTune)
                        * c.twoOverRate, 1.0f);
    // The ratio below uses the limited step: inc1 0.3 with a harmonic of 5 would give 1.5, is cut
    // to 1, and harmRatio1 becomes 3.33.
    harmInc1 = keepWithin((depthHarm * v + s.osc1Harm) * inc1, inc1, 1.0f);
    harmRatio1 = inc1 > 0.0f ? harmInc1 / inc1 : 1.0f;
    // Keeps the turning point one step inside either end: a step of 0.02 limits it to 0.98 either
    // way, and the slopes to 100.
    sym1 = keepWithin(depthSym1 * v + s.osc1Sym, harmInc1 - 1.0f, 1.0f - harmInc1);
    slopeRise1 = 2.0f / (1.0f - sym1);
    slopeFall1 = 2.0f / (1.0f + sym1);
}

void SynthVoice::setOscillator2(const Context& c, float v)
{
    const SynthVoiceSettings& s = *c.settings;
    // The step may be negative (through-zero FM) or above 1; the symmetry
    // point is kept inside the wave by its magnitude, and a little off the
    // ends so that the slopes stay finite.
    const float step = (pitchHz2 + fm2) * s.osc2Harm * c.twoOverRate;
    const float m = keepWithin(std::fabs(step), 1e-6f, 1.0f);
    sym2 = keepWithin(depthSym2 * v + s.osc2Sym, m - 1.0f, 1.0f - m);
    slopeRise2 = 2.0f / (1.0f - sym2);
    slopeFall2 = 2.0f / (1.0f + sym2);
}

void SynthVoice::setFilter(const Context& c, float cutoffPitch)
{
    // The clamp covers the cutoff alone; master tune is added after it, and filterLimit bounds the
    // resulting coefficient.
    const float cutoff = keepWithin(cutoffPitch, 1.0f, 126.0f);
    filterCoef = std::min(frequencyOf(cutoff + c.masterTune) * c.omega, c.filterLimit);
}

void SynthVoice::start(const Context& c, int key, int velocity)
{
    const SynthVoiceSettings& s = *c.settings;
    // Must be read before reset() clears the envelope. A voice that is still sounding restarts its
    // attack from half its level instead of dropping to 0.
    const float kept = envState != envOff ? env * 0.5f : 0.0f;
    reset();
    env = kept;
    note = static_cast<float>(key);

    // The LFO starts at 0, so only the plain settings count here.
    copyDepths(s);
    setOscillator1(c, 0.0f);
    hold1 = 0;
    pitchHz2 = frequencyOf(s.osc2Interval + c.bend + c.masterTune + note);
    fm2 = s.osc2Fm;
    {
        const float step = pitchHz2 * s.osc2Harm * c.twoOverRate;
        const float m = keepWithin(std::fabs(step), 1e-6f, 1.0f);
        sym2 = keepWithin(s.osc2Sym, m - 1.0f, 1.0f - m);
        slopeRise2 = 2.0f / (1.0f - sym2);
        slopeFall2 = 2.0f / (1.0f + sym2);
    }
    cyclesLeft2 = s.osc2Harm;
    setFilter(c, s.filterCutoff + note);

    // Key 63 is neutral: with lfoKeyTrack 0.02, key 88 raises the rate by half.
    lfoRateInc = s.lfoRate * (1.0f + c.lfoKeyTrack * (note - 63.0f));
    // Phase 1 is the end of a cycle, where the LFO shape is 0, so the first control period wraps
    // it and the wave begins at its zero point.
    lfoPhase = 1.0f;
    lfoValue = 0.0f;
    lfoFade = 1.0f;
    lfoFadeInc = 0.0f;
    oneShot = 0;
    // From 0 to below 1 the LFO gives one half-wave, from 1 to 63.5 it fades out, below 0 it fades
    // in, and above 63.5 it keeps full depth. With 0.01 of phase per period, d = 4 lowers the fade
    // by 0.0025 each time, reaching 0 after 400 periods, or two LFO cycles.
    const float d = s.lfoDecay;
    if (d >= 0.0f && d < 1.0f) {
        oneShot = 1;
        oneShotDone = 0;
    } else if (d <= 63.5f) {
        lfoFadeInc = -lfoRateInc * c.sixteenOverRate / d;
        if (d < 0.0f) {
            lfoFade = 0.0f;
            depthPitch1 = depthPitch2 = depthSym1 = depthSym2 = depthHarm = depthFm = 0;
        }
    }

    // Velocity scales attack step and peak alike. Velocity 64 gives g = 0.5; envSustain 0.6 then
    // means a sustain level of 0.3 and a decay part of 0.2.
    const float g = static_cast<float>(velocity) / 128.0f;
    gainTarget = g;
    attackInc = s.envAttack * g;
    peak = g;
    sustainLevel = s.envSustain * g;
    decayPart = g - sustainLevel;
    envState = envAttack;
    // A carried-over level above the new peak would leave the attack nothing to climb: 0.45
    // against g = 0.3 restarts from 0.15.
    if (g < env)
        env = g * 0.5f;
}

void SynthVoice::release()
{
    // A voice that is already off stays off, so a late note-off cannot revive its envelope.
    if (envState != envOff)
        envState = envRelease;
    gainTarget = 0.0f;
}

void SynthVoice::controlPeriod(const Context& c)
{
    const SynthVoiceSettings& s = *c.settings;
    copyDepths(s);

    if (oneShot && oneShotDone) {
        lfoValue = 0.0f;
    } else {
        // Key tracking can push the rate below 0 on low notes; the magnitude keeps the phase
        // moving forward, and the cap of 1 makes a single wrap enough.
        const float step = std::min(std::fabs(lfoRateInc * c.sixteenOverRate), 1.0f);
        lfoPhase += step;
        if (lfoPhase > 1.0f)
            lfoPhase -= 2.0f;
        // Stopping one step short of 1 keeps the divisor 1 - a above 0 while the LFO moves. The
        // value climbs to 1 at phase -a, falls to -1 at a and returns to 0; w = 0 gives a = 0.5, a
        // triangle.
        const float w = std::min(s.lfoWave, 1.0f - step);
        const float a = (1.0f + w) * 0.5f;
        const float p = lfoPhase;
        float value;
        if (std::fabs(p) <= a)
            value = -p / a;
        else if (p > a)
            value = (p - 1.0f) / (1.0f - a);
        else
            value = (p + 1.0f) / (1.0f - a);
        if (!oneShot) {
            lfoFade = keepWithin(lfoFade + lfoFadeInc, 0.0f, 1.0f);
            depthPitch1 *= lfoFade;
            depthPitch2 *= lfoFade;
            depthSym1 *= lfoFade;
            depthSym2 *= lfoFade;
            depthHarm *= lfoFade;
            depthFm *= lfoFade;
        } else if ((value > 0.0f && lfoValue < 0.0f) || (value < 0.0f && lfoValue > 0.0f)) {
            // One half-wave from the start is over.
            oneShotDone = 1;
            value = 0.0f;
        } else {
            oneShotDone = 0;
        }
        lfoValue = value;
    }

    const float v = lfoValue;
    setOscillator1(c, v);
    // This and fm2 must be updated before setOscillator2, which derives its step from both.
    pitchHz2 = frequencyOf(depthPitch2 * v + s.osc2Interval + note + c.bend + c.masterTune);
    fm2 = depthFm * v + s.osc2Fm;
    setOscillator2(c, v);
    // The envelope already contains the velocity, so softer notes move the cutoff less: filterEnv
    // 48 with env 0.5 adds 24 semitones.
    setFilter(c, s.filterEnv * env + note + s.filterCutoff);
}

float SynthVoice::renderOscillators(const Context& c)
{
    // The sample settings are rebuilt from the context on each call, so a changed context counts
    // from the next sample.
    return oscillatorSample<ScalarLanes>(*this, sampleSettings(c), true);
}

float SynthVoice::finish(const Context& c, float signal)
{
    return finishSample<ScalarLanes>(*this, sampleSettings(c), signal, true);
}
