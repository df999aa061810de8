#pragma once

#include <cstdint>

struct SynthVoiceSettings;

// One voice of the synthesizer's oscillator engine: two syncable
// ramp/pulse oscillators with noise, a voice LFO, a two-stage resonant
// filter, a shaper and the envelope.
//
// The unit drives a voice through start() and release() (from its MIDI, on
// the audio thread), controlPeriod() once every 64 samples and render()
// once per sample. Everything that needs the pitch table or a division is
// done in start() and controlPeriod(); render() only multiplies and adds.
//
// Phases run over -1..1 (two units per cycle). Each oscillator has a
// fundamental phase, which syncs the wave, and a harmonic phase, which draws
// the wave: a falling ramp from -1 up to the symmetry point (segment 0) and
// a rising ramp from there to 1 (segment 1). After the last whole harmonic
// cycle in a fundamental cycle the wave waits at its top until the sync.
class SynthVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 0xAFAA5505u;

    // What the voice reads from its unit: the smoothed settings and the
    // time constants of the sample rate.
    struct Context
    {
        const SynthVoiceSettings* settings = nullptr;
        float twoOverRate = 0.0f;     // 2 / rate
        float omega = 0.0f;           // 2 pi / rate
        float sixteenOverRate = 0.0f; // 16 / rate
        float masterTune = 0.0f;      // semitones
        float bend = 0.0f;            // semitones
        float fastCoefficient = 0.0f; // one-pole smoothing of the velocity gain
        float filterLimit = 1.0f;     // largest filter coefficient for the damping
        float dcCoefficient = 0.0f;   // oscillator 1's DC removal
        float silenceThreshold = 0.001f;
        float lfoKeyTrack = 0.025f;
    };

    SynthVoice() { reset(); }
    virtual ~SynthVoice() = default;

    void reset();
    // Note on; a voice still sounding restarts from half its level.
    void start(const Context& c, int note, int velocity);
    // Note off: a sounding voice releases.
    void release();
    // The once-per-64-samples work: LFO, pitches, symmetry and filter.
    void controlPeriod(const Context& c);
    // The voice signal of one sample from the two oscillators.
    float renderOscillators(const Context& c);
    // Filter, shaper, envelope and gain for one sample of `signal`; may end
    // the voice.
    float finish(const Context& c, float signal);

    bool isSounding() const { return envState != 0; }

    enum EnvelopeState
    {
        envOff = 0,
        envDecay = 1,
        envRelease = 2,
        envAttack = 3
    };

    // ---- fields (public for the unit and its tests) ----
    float note;
    float inc1, harmInc1, harmPhase1, phase1, hold1, cyclesLeft1, harmRatio1;
    float sym1, segment1, slopeRise1, slopeFall1, dc1;
    float pitchHz2, harmPhase2, phase2, fm2;
    float hold2, cyclesLeft2, sym2, segment2, slopeRise2, slopeFall2;
    std::uint32_t noise;
    float filterCoef, low1, band1, low2, band2;
    float gainTarget, gain;
    int envState;
    float env, attackInc, decayPart, sustainLevel, peak;
    float lfoRateInc, lfoPhase, lfoValue, lfoFadeInc, lfoFade;
    float depthPitch1, depthPitch2, depthSym1, depthSym2, depthHarm, depthFm;
    std::uint8_t oneShot, oneShotDone;

private:
    void copyDepths(const SynthVoiceSettings& s);
    void setOscillator1(const Context& c, float v);
    void setOscillator2(const Context& c, float v);
    void setFilter(const Context& c, float cutoffPitch);
};
