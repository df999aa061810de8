#pragma once

#include "Synth/SynthVoiceSettings.h"
#include "Synth/VoiceLanes.h"

// The per-sample work of the synthesizer's voices, written once for the
// lane types of VoiceLanes.h: SynthVoice runs it for one voice, the unit for
// four voices at a time side by side (SynthVoiceLanes).
//
// SynthVoiceSamples holds what that work reads and changes: the oscillator
// phases, the filter and envelope states, and the values that a voice's start
// and its control period set for the samples in between (steps, symmetry,
// slopes, filter coefficient, envelope levels). Everything else of a voice
// (note, LFO, depths) is only read at the start and at control periods, and
// stays in SynthVoice.
template <class L>
struct SynthVoiceSamples
{
    using F = typename L::F;
    using I = typename L::I;
    using U = typename L::U;

    F inc1{}, harmInc1{}, harmPhase1{}, phase1{}, hold1{}, cyclesLeft1{}, harmRatio1{};
    F sym1{}, segment1{}, slopeRise1{}, slopeFall1{}, dc1{};
    F pitchHz2{}, harmPhase2{}, phase2{}, fm2{};
    F hold2{}, cyclesLeft2{}, sym2{}, segment2{}, slopeRise2{}, slopeFall2{};
    U noise{};
    F filterCoef{}, low1{}, band1{}, low2{}, band2{};
    F gainTarget{}, gain{};
    I envState{}; // SynthVoice::EnvelopeState
    F env{}, attackInc{}, decayPart{}, sustainLevel{}, peak{};
};

// The settings and time constants that the per-sample work reads, the same
// for every voice; for lanes each value is in every lane, taken once per run
// of samples.
template <class L>
struct SynthVoiceSampleSettings
{
    using F = typename L::F;

    SynthVoiceSampleSettings(const SynthVoiceSettings& s, float twoOverRate_, float dcCoefficient_,
                             float fastCoefficient_, float silenceThreshold_)
        : osc1Pulse(L::splat(s.osc1Pulse)), osc1Tri(L::splat(s.osc1Tri)), osc1Par(L::splat(s.osc1Par)),
          osc1Noise(L::splat(s.osc1Noise)), osc1Amp(L::splat(s.osc1Amp)), osc2Pulse(L::splat(s.osc2Pulse)),
          osc2Tri(L::splat(s.osc2Tri)), osc2Par(L::splat(s.osc2Par)), osc2Noise(L::splat(s.osc2Noise)),
          osc2Harm(L::splat(s.osc2Harm)), osc2Amp(L::splat(s.osc2Amp)), ringMod(L::splat(s.ringMod)),
          filterLow(L::splat(s.filterLow)), filterBand(L::splat(s.filterBand)), filterHigh(L::splat(s.filterHigh)),
          filterBypass(L::splat(s.filterBypass)), filter2Pole(L::splat(s.filter2Pole)),
          filter4Pole(L::splat(s.filter4Pole)), filterDamping(L::splat(s.filterDamping)),
          shaperCubic(L::splat(s.shaperCubic)), shaperPar(L::splat(s.shaperPar)), envDecay(L::splat(s.envDecay)),
          envRelease(L::splat(s.envRelease)), ampEnvLanes(L::splat(s.ampEnv)), twoOverRate(L::splat(twoOverRate_)),
          dcCoefficient(L::splat(dcCoefficient_)), fastCoefficient(L::splat(fastCoefficient_)),
          silenceThreshold(L::splat(silenceThreshold_)), ampEnv(s.ampEnv)
    {
    }

    F osc1Pulse, osc1Tri, osc1Par, osc1Noise, osc1Amp;
    F osc2Pulse, osc2Tri, osc2Par, osc2Noise, osc2Harm, osc2Amp;
    F ringMod;
    F filterLow, filterBand, filterHigh, filterBypass, filter2Pole, filter4Pole, filterDamping;
    F shaperCubic, shaperPar;
    F envDecay, envRelease, ampEnvLanes;
    F twoOverRate, dcCoefficient, fastCoefficient, silenceThreshold;
    float ampEnv; // the same for every voice: the gain's way is chosen once
};

// Calls fn(a.field, b.field) for every field of SynthVoiceSamples, so that a
// voice can be moved into and out of its lane field by field.
template <class A, class B, class Fn>
void forEachSampleField(A& a, B& b, Fn&& fn)
{
    fn(a.inc1, b.inc1);
    fn(a.harmInc1, b.harmInc1);
    fn(a.harmPhase1, b.harmPhase1);
    fn(a.phase1, b.phase1);
    fn(a.hold1, b.hold1);
    fn(a.cyclesLeft1, b.cyclesLeft1);
    fn(a.harmRatio1, b.harmRatio1);
    fn(a.sym1, b.sym1);
    fn(a.segment1, b.segment1);
    fn(a.slopeRise1, b.slopeRise1);
    fn(a.slopeFall1, b.slopeFall1);
    fn(a.dc1, b.dc1);
    fn(a.pitchHz2, b.pitchHz2);
    fn(a.harmPhase2, b.harmPhase2);
    fn(a.phase2, b.phase2);
    fn(a.fm2, b.fm2);
    fn(a.hold2, b.hold2);
    fn(a.cyclesLeft2, b.cyclesLeft2);
    fn(a.sym2, b.sym2);
    fn(a.segment2, b.segment2);
    fn(a.slopeRise2, b.slopeRise2);
    fn(a.slopeFall2, b.slopeFall2);
    fn(a.noise, b.noise);
    fn(a.filterCoef, b.filterCoef);
    fn(a.low1, b.low1);
    fn(a.band1, b.band1);
    fn(a.low2, b.low2);
    fn(a.band2, b.band2);
    fn(a.gainTarget, b.gainTarget);
    fn(a.gain, b.gain);
    fn(a.envState, b.envState);
    fn(a.env, b.env);
    fn(a.attackInc, b.attackInc);
    fn(a.decayPart, b.decayPart);
    fn(a.sustainLevel, b.sustainLevel);
    fn(a.peak, b.peak);
}

namespace synthvoice {

constexpr float antiDenormal = 1e-12f;
// At or below this "Sy: Amp Env" counts as 0 and the voice plays its
// velocity gain alone. The unit's glide adds the anti-denormal offset at
// every control period, so a smoothed 0 settles near 1e-12 / glide
// coefficient (about 3e-11 at the engine's rates), never at 0 itself; the
// smallest setting a control gives, (1/127)^2, lies far above the bound.
constexpr float ampEnvOff = 1e-9f;

// The per-sample functions are inlined into the loops over samples, so
// that what they read of the settings is taken out of the loop.
#define OSTRUNE_VOICE_INLINE [[gnu::always_inline]] inline

// x kept within lo..hi, as std::max(lo, std::min(x, hi)) takes it.
template <class L>
OSTRUNE_VOICE_INLINE typename L::F keepWithin(typename L::F x, typename L::F lo, typename L::F hi)
{
    return L::max(lo, L::min(x, hi));
}

// A quotient that only some lanes use: a divisor of 0 (in a lane that does
// not use it) becomes 1, so that no lane divides by 0.
template <class L>
OSTRUNE_VOICE_INLINE typename L::F quotient(typename L::F num, typename L::F den)
{
    const typename L::F one = L::splat(1.0f);
    return num / L::select(den == L::splat(0.0f), one, den);
}

// One state-variable stage with soft limiting of the band state.
template <class L>
OSTRUNE_VOICE_INLINE typename L::F filterStage(typename L::F x, typename L::F k, typename L::F q, typename L::F& low,
                                               typename L::F& band, const SynthVoiceSampleSettings<L>& s)
{
    const typename L::F c = keepWithin<L>(band, L::splat(-4.0f), L::splat(4.0f));
    const typename L::F high = x + c * (0.06f - 0.0075f * L::abs(c)) - (q * band + low);
    band = band + k * high;
    low = low + (antiDenormal + k * band);
    return s.filterLow * low + s.filterBand * band + s.filterHigh * high;
}

// A sample without an edge: the wave goes on along its segment, the falling
// ramp from -1 up to the symmetry point at its low pulse level (onFall), or
// the rising ramp (held at its top while `hold` is 1) at its high level.
template <class L>
OSTRUNE_VOICE_INLINE void alongSegment(typename L::F h, typename L::F sym, typename L::F slopeFall,
                                       typename L::F slopeRise, typename L::F hold, typename L::M onFall,
                                       typename L::F& r, typename L::F& x)
{
    const typename L::F fall = 1.0f - (1.0f + h) * slopeFall;
    const typename L::F rise = (h - sym) * slopeRise - 1.0f;
    r = L::select(onFall, fall, (1.0f - hold) * rise + hold);
    x = L::select(onFall, sym - 1.0f, sym + 1.0f);
}

} // namespace synthvoice

// The signal of one sample from the two oscillators. `live` masks the lanes
// whose voices sound: only they choose the way through a sample, the others
// are computed along and not used.
//
// Each oscillator has a fundamental phase, which syncs the wave, and a
// harmonic phase, which draws it: a falling ramp from -1 up to the symmetry
// point (segment 0) and a rising ramp from there to 1 (segment 1). After the
// last whole harmonic cycle in a fundamental cycle the wave waits at its top
// until the sync. A sample's values are taken around the centre of its
// step: an edge inside the step gives the pulse's mean over the sample.
template <class L>
OSTRUNE_VOICE_INLINE typename L::F oscillatorSample(SynthVoiceSamples<L>& v, const SynthVoiceSampleSettings<L>& st,
                                                    typename L::M live)
{
    using F = typename L::F;
    using M = typename L::M;
    using U = typename L::U;
    using synthvoice::quotient;
    const F zero = L::splat(0.0f);
    const F one = L::splat(1.0f);
    const F two = L::splat(2.0f);

    // ---- oscillator 1 ----
    F r;
    F x;
    {
        const F sym = v.sym1;
        const F p = v.phase1 + v.inc1;
        const F h = v.harmPhase1 + v.harmInc1;
        const M seg0 = v.segment1 == zero;
        const M seg1 = v.segment1 != zero;
        const M sync = p >= one - v.inc1 * 0.5f;
        // Segment 0: the harmonic phase passes the symmetry point; segment
        // 1: it wraps.
        const M crosses = seg0 & (h >= sym - v.harmInc1 * 0.5f);
        const M wraps = seg1 & (h >= one - v.harmInc1 * 0.5f);
        if (!L::any((sync | crosses | wraps) & live)) {
            // Most samples: no edge in any lane.
            synthvoice::alongSegment<L>(h, sym, v.slopeFall1, v.slopeRise1, v.hold1, seg0, r, x);
            v.phase1 = p;
            v.harmPhase1 = h;
        } else {
            const M cross = L::andNot(crosses, sync);
            const M wrap = L::andNot(wraps, sync);
            const M rest = L::andNot(L::andNot(seg1, sync), wrap);
            const M syncHigh = seg1 & sync;
            const F cycles = v.cyclesLeft1 - 1.0f;
            const M lastCycle = cycles < one;
            const M holdNow = wrap & lastCycle;
            const M wrapOn = L::andNot(wrap, lastCycle);

            const F wrapped = p - 2.0f;
            const F harm = L::select(sync, wrapped, L::select(wrap, h - 2.0f, h));
            const F fall = 1.0f - (1.0f + harm) * v.slopeFall1;
            const F rise = (h - sym) * v.slopeRise1 - 1.0f;
            r = L::select(holdNow, one,
                          L::select(cross, rise, L::select(rest, (1.0f - v.hold1) * rise + v.hold1, fall)));
            // The pulse's mean over a sample with an edge: the distance to
            // the edge over the step.
            const F q = quotient<L>(2.0f * L::select(cross, sym - h, L::select(sync, one - p, one - h)),
                                    L::select(sync, v.inc1, v.harmInc1));
            x = L::select(cross, sym - q,
                          L::select(syncHigh | wrapOn, sym + q, L::select(seg0, sym - 1.0f, sym + 1.0f)));

            v.phase1 = L::select(sync, wrapped, p);
            v.harmPhase1 = harm;
            v.cyclesLeft1 = L::select(sync, v.harmRatio1, L::select(wrap, cycles, v.cyclesLeft1));
            v.segment1 = L::select(cross | holdNow | rest, one, zero);
            v.hold1 = L::select(syncHigh, zero, L::select(holdNow, one, v.hold1));
        }
    }

    // The noise register: one shift per step, feedback from bits 0, 5 and 13.
    U n = v.noise;
    n = (n >> 1) | (((n ^ (n >> 5) ^ (n >> 13)) & 1u) << 31);
    const F noise1 = L::toFloat(n & 1u) - 0.5f;
    const F noise2 = L::toFloat((n >> 1) & 1u) - 0.5f;
    n = (n >> 1) | (((n ^ (n >> 5) ^ (n >> 13)) & 1u) << 31);
    v.noise = n;

    const F o1 = st.osc1Pulse * x + st.osc1Tri * r + st.osc1Par * (2.0f - L::abs(r)) * r + st.osc1Noise * noise1
                 - v.dc1;
    v.dc1 = v.dc1 + (synthvoice::antiDenormal + st.dcCoefficient * o1);

    // ---- oscillator 2 (through-zero FM from oscillator 1) ----
    // Forward (harmonic step above 0) the phases rise and segment 0 comes
    // first; backward they fall, every boundary is met from above and
    // segment 1 comes first. "first" is the segment a sync starts.
    {
        const F sym = v.sym2;
        const F s = (v.pitchHz2 + v.fm2 * o1) * st.twoOverRate;
        const F h = s * st.osc2Harm;
        const F p = v.phase2 + s;
        const F hp = v.harmPhase2 + h;
        const M fwd = h > zero;
        const F halfS = s * 0.5f;
        const F halfH = h * 0.5f;
        bool done = false;
        if (!L::any(L::andNot(live, fwd))) {
            // Most samples: every sounding lane forward and no edge in any.
            const M first = (v.segment2 == zero) & (v.hold2 == zero);
            const M sync = p >= one - halfS;
            const M crosses = hp >= sym - halfH;
            const M wraps = hp >= one - halfH;
            if (!L::any((sync | (first & crosses) | L::andNot(wraps, first)) & live)) {
                synthvoice::alongSegment<L>(hp, sym, v.slopeFall2, v.slopeRise2, v.hold2, first, r, x);
                v.phase2 = p;
                v.harmPhase2 = hp;
                done = true;
            }
        }
        if (!done) {
            const M noHold = v.hold2 == zero;
            const M first = (fwd & (v.segment2 == zero) & noHold) | L::andNot((v.segment2 == one) & noHold, fwd);
            const M sync = (fwd & (p >= one - halfS)) | L::andNot(p <= -1.0f - halfS, fwd);
            const M crosses = (fwd & (hp >= sym - halfH)) | L::andNot(hp <= sym - halfH, fwd);
            const M wraps = (fwd & (hp >= one - halfH)) | L::andNot(hp <= -1.0f - halfH, fwd);
            const F fall = 1.0f - (1.0f + hp) * v.slopeFall2;
            const F rise = (hp - sym) * v.slopeRise2 - 1.0f;
            const F firstRamp = L::select(fwd, fall, rise);
            const F secondRamp = L::select(fwd, rise, fall);
            const F level = L::select(first, L::select(fwd, sym - 1.0f, sym + 1.0f), L::select(fwd, sym + 1.0f, sym - 1.0f));
            if (!L::any(sync | (first & crosses) | L::andNot(wraps, first))) {
                r = L::select(first, firstRamp, (1.0f - v.hold2) * secondRamp + v.hold2);
                x = level;
                v.phase2 = p;
                v.harmPhase2 = hp;
            } else {
                const M cross = L::andNot(first & crosses, sync);
                const M wrap = L::andNot(L::andNot(wraps, first), sync);
                const M syncSecond = L::andNot(sync, first);
                const F cycles = v.cyclesLeft2 - 1.0f;
                const M lastCycle = cycles < one;
                const M holdNow = wrap & lastCycle;
                const M wrapOn = L::andNot(wrap, lastCycle);

                const F turn = L::select(fwd, -two, two);
                const F wrapped = p + turn;
                const F harm = L::select(sync, wrapped, L::select(wrap, hp + turn, hp));
                r = L::select(sync | wrap, one,
                              L::select(cross, secondRamp,
                                        L::select(first, firstRamp, (1.0f - v.hold2) * secondRamp + v.hold2)));

                // The pulse's edges: the distance in the numerator at least 0,
                // the step in the denominator at most 1 in magnitude, and a step
                // of 0 gives 0.
                const M edge = cross | syncSecond | wrapOn;
                const F distance = L::select(cross, L::select(fwd, sym - hp, hp - sym),
                                             L::select(syncSecond, L::select(fwd, one - p, p + 1.0f),
                                                       L::select(fwd, one - hp, hp + 1.0f)));
                const F step = L::select(syncSecond, s, h);
                const F q = quotient<L>(2.0f * L::max(distance, zero), L::min(L::abs(step), one));
                const M up = (fwd & (syncSecond | wrapOn)) | L::andNot(cross, fwd);
                const F atEdge = L::select(step == zero, zero, L::select(up, sym + q, sym - q));
                x = L::select(edge, atEdge, level);

                const F firstSegment = L::select(fwd, zero, one);
                const F secondSegment = L::select(fwd, one, zero);
                v.phase2 = L::select(sync, wrapped, p);
                v.harmPhase2 = harm;
                v.cyclesLeft2 = L::select(sync, st.osc2Harm, L::select(wrap, cycles, v.cyclesLeft2));
                v.segment2 = L::select(cross, secondSegment, L::select(syncSecond | wrapOn, firstSegment, v.segment2));
                v.hold2 = L::select(syncSecond | wrapOn, zero, L::select(holdNow, one, v.hold2));
            }
        }
    }
    const F o2 = st.osc2Pulse * x + st.osc2Tri * r + st.osc2Par * (2.0f - L::abs(r)) * r + st.osc2Noise * noise2;

    return o1 * o2 * st.ringMod + st.osc2Amp * o2 + st.osc1Amp * o1;
}

// Filter, shaper, envelope and gain for one sample of `signal`; a releasing
// voice whose level falls under the silence threshold ends (envState 0).
// `live` as for oscillatorSample.
template <class L>
OSTRUNE_VOICE_INLINE typename L::F finishSample(SynthVoiceSamples<L>& v, const SynthVoiceSampleSettings<L>& s,
                                                typename L::F signal, typename L::M live)
{
    using F = typename L::F;
    using I = typename L::I;
    using M = typename L::M;
    using synthvoice::antiDenormal;

    const F q = s.filterDamping;
    const F stage1 = synthvoice::filterStage<L>(signal, v.filterCoef, q, v.low1, v.band1, s);
    const F stage2 = synthvoice::filterStage<L>(stage1, 0.9f * v.filterCoef, q, v.low2, v.band2, s);
    const F filtered = stage2 * s.filter4Pole + signal * s.filterBypass + stage1 * s.filter2Pole;
    const F shaped = filtered * ((s.shaperCubic * filtered + s.shaperPar) * filtered + 1.0f);

    // The envelope by its state: 2 release, 1 decay/sustain, 3 attack.
    const I state = v.envState;
    const M release = state == 2;
    const M decay = state == 1;
    const M attack = state == 3;
    const F decayPart = (v.decayPart + antiDenormal) * s.envDecay;
    F env;
    I newState = state;
    if (!L::any(attack & live)) {
        env = L::select(release, v.env * s.envRelease, L::select(decay, v.sustainLevel + decayPart, v.env));
    } else {
        const F rising = v.env + v.attackInc;
        const M atPeak = rising > v.peak;
        env = L::select(release, v.env * s.envRelease,
                        L::select(decay, v.sustainLevel + decayPart,
                                  L::select(attack, L::select(atPeak, v.peak, rising), v.env)));
        newState = L::select(attack & atPeak, L::splatInt(1), state);
    }
    v.env = env;
    v.decayPart = L::select(decay, decayPart, v.decayPart);
    const M releasing = newState == 2;
    const F threshold = s.silenceThreshold;

    F out;
    M ends;
    if (s.ampEnv > synthvoice::ampEnvOff) {
        if (s.ampEnv == 1.0f) {
            out = shaped * env;
        } else {
            v.gain = v.gain + ((v.gainTarget - v.gain) * s.fastCoefficient + antiDenormal);
            out = shaped * ((env - v.gain) * s.ampEnvLanes + v.gain);
        }
        ends = releasing & (env < threshold);
    } else {
        v.gain = v.gain + ((v.gainTarget - v.gain) * s.fastCoefficient + antiDenormal);
        out = shaped * v.gain;
        ends = releasing & (v.gain < threshold);
    }
    v.envState = L::select(ends, L::splatInt(0), newState);
    return out;
}
