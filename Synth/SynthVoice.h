#pragma once

#include <cstdint>

#include "Synth/SynthVoiceSamples.h"

struct SynthVoiceSettings;

// One voice of the synthesizer's oscillator engine: two syncable
// ramp/pulse oscillators with noise, a voice LFO, a two-stage resonant
// filter, a shaper and the envelope.
//
// The unit drives a voice through start() and release() (from its MIDI, on
// the audio thread) and controlPeriod() once every 64 samples. Everything
// that needs the pitch table is done there. The per-sample work
// (SynthVoiceSamples.h) reads and changes only the fields of the base; the
// unit runs it for four voices at a time in the lanes of SynthVoiceLanes,
// renderOscillators() and finish() run it for this voice alone.
//
// Phases run over -1..1 (two units per cycle).
class SynthVoice : public SynthVoiceSamples<ScalarLanes>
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

    // ---- fields (public for the unit and its tests; the per-sample ones
    // are those of the base) ----
    float note;
    float lfoRateInc, lfoPhase, lfoValue, lfoFadeInc, lfoFade;
    float depthPitch1, depthPitch2, depthSym1, depthSym2, depthHarm, depthFm;
    std::uint8_t oneShot, oneShotDone;

private:
    void copyDepths(const SynthVoiceSettings& s);
    void setOscillator1(const Context& c, float v);
    void setOscillator2(const Context& c, float v);
    void setFilter(const Context& c, float cutoffPitch);
};
