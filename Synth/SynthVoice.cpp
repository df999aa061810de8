#include "Synth/SynthVoice.h"

#include <algorithm>
#include <cmath>

#include "Synth/SynthVoiceSettings.h"
#include "Synth/Synthesizer.h"

namespace {

constexpr float antiDenormal = 1e-12f;
// At or below this "Sy: Amp Env" counts as 0 and the voice plays its
// velocity gain alone. The unit's glide adds the anti-denormal offset at
// every control period, so a smoothed 0 settles near 1e-12 / glide
// coefficient (about 3e-11 at the engine's rates), never at 0 itself; the
// smallest setting a control gives, (1/127)^2, lies far above the bound.
constexpr float ampEnvOff = 1e-9f;

// Frequency in Hz of a pitch in semitones (MIDI note numbers, fractions allowed).
float frequencyOf(float pitch)
{
    return Synthesizer::pitchLookup(pitch * 5.0f + Synthesizer::noteIndexOffset);
}

float keepWithin(float x, float lo, float hi)
{
    return std::max(lo, std::min(x, hi));
}

// The mean of the pulse's step over one sample: distance to the edge over
// the step, the step limited to magnitude 1 and the distance to at least 0.
float pulseFraction(float distance, float step)
{
    const float d = std::max(distance, 0.0f);
    const float s = std::min(std::fabs(step), 1.0f);
    return 2.0f * d / s;
}

// One state-variable stage with soft limiting of the band state.
inline float filterStage(float x, float k, float q, float& low, float& band, const SynthVoiceSettings& s)
{
    const float c = keepWithin(band, -4.0f, 4.0f);
    const float high = x + c * (0.06f - 0.0075f * std::fabs(c)) - (q * band + low);
    band += k * high;
    low += antiDenormal + k * band;
    return s.filterLow * low + s.filterBand * band + s.filterHigh * high;
}

} // namespace

void SynthVoice::reset()
{
    note = 0;
    inc1 = harmInc1 = harmPhase1 = phase1 = hold1 = 0;
    cyclesLeft1 = harmRatio1 = 1;
    sym1 = segment1 = 0;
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
    inc1 = std::min(frequencyOf(depthPitch1 * v + s.osc1Interval + s.osc1Detune + note + c.bend + c.masterTune)
                        * c.twoOverRate, 1.0f);
    harmInc1 = keepWithin((depthHarm * v + s.osc1Harm) * inc1, inc1, 1.0f);
    harmRatio1 = inc1 > 0.0f ? harmInc1 / inc1 : 1.0f;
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
    const float cutoff = keepWithin(cutoffPitch, 1.0f, 126.0f);
    filterCoef = std::min(frequencyOf(cutoff + c.masterTune) * c.omega, c.filterLimit);
}

void SynthVoice::start(const Context& c, int key, int velocity)
{
    const SynthVoiceSettings& s = *c.settings;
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

    lfoRateInc = s.lfoRate * (1.0f + c.lfoKeyTrack * (note - 63.0f));
    lfoPhase = 1.0f;
    lfoValue = 0.0f;
    lfoFade = 1.0f;
    lfoFadeInc = 0.0f;
    oneShot = 0;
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

    const float g = static_cast<float>(velocity) / 128.0f;
    gainTarget = g;
    attackInc = s.envAttack * g;
    peak = g;
    sustainLevel = s.envSustain * g;
    decayPart = g - sustainLevel;
    envState = envAttack;
    if (g < env)
        env = g * 0.5f;
}

void SynthVoice::release()
{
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
        const float step = std::min(std::fabs(lfoRateInc * c.sixteenOverRate), 1.0f);
        lfoPhase += step;
        if (lfoPhase > 1.0f)
            lfoPhase -= 2.0f;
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
    pitchHz2 = frequencyOf(depthPitch2 * v + s.osc2Interval + note + c.bend + c.masterTune);
    fm2 = depthFm * v + s.osc2Fm;
    setOscillator2(c, v);
    setFilter(c, s.filterEnv * env + note + s.filterCutoff);
}

float SynthVoice::renderOscillators(const Context& c)
{
    const SynthVoiceSettings& st = *c.settings;

    // ---- oscillator 1 ----
    float r;
    float x;
    {
        const float sym = sym1;
        phase1 += inc1;
        harmPhase1 += harmInc1;
        if (segment1 == 0.0f) {
            if (phase1 >= 1.0f - inc1 * 0.5f) {
                phase1 -= 2.0f;
                harmPhase1 = phase1;
                cyclesLeft1 = harmRatio1;
                r = 1.0f - (1.0f + harmPhase1) * slopeFall1;
                x = sym - 1.0f;
            } else if (harmPhase1 >= sym - harmInc1 * 0.5f) {
                segment1 = 1.0f;
                r = (harmPhase1 - sym) * slopeRise1 - 1.0f;
                x = sym - 2.0f * (sym - harmPhase1) / harmInc1;
            } else {
                r = 1.0f - (1.0f + harmPhase1) * slopeFall1;
                x = sym - 1.0f;
            }
        } else if (phase1 >= 1.0f - inc1 * 0.5f) {
            x = sym + 2.0f * (1.0f - phase1) / inc1;
            phase1 -= 2.0f;
            harmPhase1 = phase1;
            segment1 = 0.0f;
            cyclesLeft1 = harmRatio1;
            hold1 = 0.0f;
            r = 1.0f - (1.0f + harmPhase1) * slopeFall1;
        } else if (harmPhase1 >= 1.0f - harmInc1 * 0.5f) {
            const float old = harmPhase1;
            harmPhase1 -= 2.0f;
            cyclesLeft1 -= 1.0f;
            if (cyclesLeft1 < 1.0f) {
                hold1 = 1.0f;
                r = 1.0f;
                x = sym + 1.0f;
            } else {
                segment1 = 0.0f;
                r = 1.0f - (1.0f + harmPhase1) * slopeFall1;
                x = sym + 2.0f * (1.0f - old) / harmInc1;
            }
        } else {
            r = (1.0f - hold1) * ((harmPhase1 - sym) * slopeRise1 - 1.0f) + hold1;
            x = sym + 1.0f;
        }
    }

    // The noise register: one shift per step, feedback from bits 0, 5 and 13.
    noise = (noise >> 1) | (((noise ^ (noise >> 5) ^ (noise >> 13)) & 1u) << 31);
    const float noise1 = static_cast<float>(noise & 1u) - 0.5f;
    const float noise2 = static_cast<float>((noise >> 1) & 1u) - 0.5f;
    noise = (noise >> 1) | (((noise ^ (noise >> 5) ^ (noise >> 13)) & 1u) << 31);

    float o1 = st.osc1Pulse * x + st.osc1Tri * r + st.osc1Par * (2.0f - std::fabs(r)) * r + st.osc1Noise * noise1 - dc1;
    dc1 += antiDenormal + c.dcCoefficient * o1;

    // ---- oscillator 2 (through-zero FM from oscillator 1) ----
    {
        const float sym = sym2;
        const float s = (pitchHz2 + fm2 * o1) * c.twoOverRate;
        const float h = s * st.osc2Harm;
        auto fall = [&](float p) { return 1.0f - (1.0f + p) * slopeFall2; };
        auto rise = [&](float p) { return (p - sym) * slopeRise2 - 1.0f; };
        // A step of 0 leaves no pulse edge to average over.
        auto edge = [](float distance, float step) { return step == 0.0f ? 0.0f : pulseFraction(distance, step); };
        phase2 += s;
        harmPhase2 += h;
        if (h > 0.0f) {
            if (segment2 == 0.0f && hold2 == 0.0f) {
                if (phase2 >= 1.0f - s * 0.5f) {
                    phase2 -= 2.0f;
                    harmPhase2 = phase2;
                    cyclesLeft2 = st.osc2Harm;
                    r = 1.0f;
                    x = sym - 1.0f;
                } else if (harmPhase2 >= sym - h * 0.5f) {
                    segment2 = 1.0f;
                    r = rise(harmPhase2);
                    x = sym - edge(sym - harmPhase2, h);
                } else {
                    r = fall(harmPhase2);
                    x = sym - 1.0f;
                }
            } else if (phase2 >= 1.0f - s * 0.5f) {
                x = s == 0.0f ? 0.0f : sym + edge(1.0f - phase2, s);
                phase2 -= 2.0f;
                harmPhase2 = phase2;
                segment2 = 0.0f;
                hold2 = 0.0f;
                cyclesLeft2 = st.osc2Harm;
                r = 1.0f;
            } else if (harmPhase2 >= 1.0f - h * 0.5f) {
                const float old = harmPhase2;
                harmPhase2 -= 2.0f;
                cyclesLeft2 -= 1.0f;
                r = 1.0f;
                if (cyclesLeft2 < 1.0f) {
                    hold2 = 1.0f;
                    x = sym + 1.0f;
                } else {
                    segment2 = 0.0f;
                    hold2 = 0.0f;
                    x = sym + edge(1.0f - old, h);
                }
            } else {
                r = (1.0f - hold2) * rise(harmPhase2) + hold2;
                x = sym + 1.0f;
            }
        } else {
            // Backward: the phases fall and every boundary is met from above.
            if (segment2 == 1.0f && hold2 == 0.0f) {
                if (phase2 <= -1.0f - s * 0.5f) {
                    phase2 += 2.0f;
                    harmPhase2 = phase2;
                    cyclesLeft2 = st.osc2Harm;
                    r = 1.0f;
                    x = sym + 1.0f;
                } else if (harmPhase2 <= sym - h * 0.5f) {
                    segment2 = 0.0f;
                    r = fall(harmPhase2);
                    x = h == 0.0f ? 0.0f : sym + edge(harmPhase2 - sym, h);
                } else {
                    r = rise(harmPhase2);
                    x = sym + 1.0f;
                }
            } else if (phase2 <= -1.0f - s * 0.5f) {
                x = s == 0.0f ? 0.0f : sym - edge(phase2 + 1.0f, s);
                phase2 += 2.0f;
                harmPhase2 = phase2;
                segment2 = 1.0f;
                hold2 = 0.0f;
                cyclesLeft2 = st.osc2Harm;
                r = 1.0f;
            } else if (harmPhase2 <= -1.0f - h * 0.5f) {
                const float old = harmPhase2;
                harmPhase2 += 2.0f;
                cyclesLeft2 -= 1.0f;
                r = 1.0f;
                if (cyclesLeft2 < 1.0f) {
                    hold2 = 1.0f;
                    x = sym - 1.0f;
                } else {
                    segment2 = 1.0f;
                    hold2 = 0.0f;
                    x = h == 0.0f ? 0.0f : sym - edge(old + 1.0f, h);
                }
            } else {
                r = (1.0f - hold2) * fall(harmPhase2) + hold2;
                x = sym - 1.0f;
            }
        }
    }
    const float o2 = st.osc2Pulse * x + st.osc2Tri * r + st.osc2Par * (2.0f - std::fabs(r)) * r + st.osc2Noise * noise2;

    return o1 * o2 * st.ringMod + st.osc2Amp * o2 + st.osc1Amp * o1;
}

float SynthVoice::finish(const Context& c, float signal)
{
    const SynthVoiceSettings& s = *c.settings;
    const float q = s.filterDamping;
    const float stage1 = filterStage(signal, filterCoef, q, low1, band1, s);
    const float stage2 = filterStage(stage1, 0.9f * filterCoef, q, low2, band2, s);
    const float filtered = stage2 * s.filter4Pole + signal * s.filterBypass + stage1 * s.filter2Pole;
    const float shaped = filtered * ((s.shaperCubic * filtered + s.shaperPar) * filtered + 1.0f);

    switch (envState) {
    case envRelease:
        env *= s.envRelease;
        break;
    case envDecay:
        decayPart = (decayPart + antiDenormal) * s.envDecay;
        env = sustainLevel + decayPart;
        break;
    case envAttack:
        env += attackInc;
        if (env > peak) {
            env = peak;
            envState = envDecay;
        }
        break;
    default:
        break;
    }

    float out;
    if (s.ampEnv > ampEnvOff) {
        if (s.ampEnv == 1.0f) {
            out = shaped * env;
        } else {
            gain += (gainTarget - gain) * c.fastCoefficient + antiDenormal;
            out = shaped * ((env - gain) * s.ampEnv + gain);
        }
        if (envState == envRelease && env < c.silenceThreshold)
            envState = envOff;
    } else {
        gain += (gainTarget - gain) * c.fastCoefficient + antiDenormal;
        out = shaped * gain;
        if (envState == envRelease && gain < c.silenceThreshold)
            envState = envOff;
    }
    return out;
}
