#pragma once

#include <atomic>
#include <cstdint>

class AudioBuffer;

// The wave synth's sample voices: up to 32 voices play channel 0 of one
// sample with pitch and speed set apart. A play position travels through the
// sample at the chosen speed (with loop modes), while the sound is made of
// short grains that start at the sample's pitch-period markers (or every
// 10 ms without an analysis), are read at the transposed rate and fade into
// each other over the first quarter of each grain period.
//
// Pitches are MIDI note numbers; positions given by the caller are fractions
// 0..1 of the sample.
//
// Threads: every operation runs on the audio thread except setSample (called
// while processing is suspended) and setTempo, whose result is a relaxed
// atomic read at the next region computation. Nothing allocates.
class LumivantSampler
{
public:
    static constexpr int voiceCount = 32;
    // Loop modes (the values setLoopMode takes).
    static constexpr int loopPingPong = 2;
    static constexpr int loopPlayDirection = 3;
    static constexpr int loopTurnAtEnd = 4;

    LumivantSampler();

    // A sample without data counts as none. Resets every voice.
    void setSample(AudioBuffer* sample, float rate);
    void setTempo(float samplesPerBeat);
    // Start (gain above 0) or release (gain 0) of a voice.
    void triggerVoice(float start, float loopStart, float loopLength, float speed, float note, float gain, int voice);
    // The voice's next sample; 0 without a sample. `start` is not used here:
    // the start position was taken by triggerVoice.
    float renderVoice(float start, float speed, float loopStart, float loopLength, float pitch, int voice);
    // The play region of the last started voice as fractions of the sample,
    // for the given loop settings and direction, and that voice's position
    // (before any start: the start, or the loop start when the voice would
    // start in the loop). Zeros without a sample.
    void getRegion(float start, float loopStart, float loopLength, bool forward, float* regionStart,
                   float* regionEnd, float* position, bool* inLoop) const;

    // What the displayed region depends on besides the settings, so that a
    // reader on another thread can hand in values the audio thread
    // published instead of the sampler's own.
    struct RegionState
    {
        int frames = 0; // 0 without a sample
        bool loopOn = false;
        bool startInLoop = false;
        float loopScale = 1.0f;
        bool played = false;  // a voice has been started since the sample was set
        double position = 0.0; // that voice's play position in frames
    };
    // getRegion for a given state.
    static void regionOf(const RegionState& state, float start, float loopStart, float loopLength, bool forward,
                         float* regionStart, float* regionEnd, float* position, bool* inLoop);

    void setStartInLoop(bool on) { startInLoop = on; }
    void setLoopInRelease(bool on) { loopInRelease = on; }
    void setLoopMode(int mode) { loopMode = mode; }
    void setLoopOff()
    {
        loopOn = false;
        inLoop = false;
    }
    void setLoopOn() { loopOn = true; }

    // ---- queries ----
    bool hasSample() const { return play.sample != nullptr; }
    float getLoopScale() const { return loopScale.load(std::memory_order_relaxed); }
    bool isLoopOn() const { return loopOn; }
    bool isInLoop() const { return inLoop; }
    int getLoopMode() const { return loopMode; }
    int getLastStart() const { return lastStart; }
    int getLastVoice() const { return lastVoice; }
    // Play position (frame plus fraction), current direction, region bounds
    // and grain period (output samples) of a voice; 0 for bad voices.
    double getPosition(int voice) const;
    int getDirection(int voice) const;
    int getRegionStart(int voice) const;
    int getRegionEnd(int voice) const;
    int getGrainCountdown(int voice) const;

private:
    // What every part keeps per voice, and the sample it reads.
    struct Reader
    {
        virtual ~Reader() = default;
        virtual void setSample(AudioBuffer* sample, float rate);

        AudioBuffer* sample = nullptr;
        const float* data = nullptr; // channel 0, or the silent block
        int frames = 1;
        float framesPerMs = 1.0f;
        float invRate = 1.0f;
        float rate = 1.0f;
        int rootKey = 60;
        float rootFrequency = 1.0f;

        float pitch[voiceCount] = {};
        float fraction[voiceCount] = {};
        int position[voiceCount] = {};
        float step[voiceCount] = {};
        float baseStep[voiceCount] = {};
        float frequency[voiceCount] = {};
        float increment[voiceCount] = {};
        int direction[voiceCount] = {};
        int startDirection[voiceCount] = {};
    };

    struct PlayPart : Reader
    {
        void setSample(AudioBuffer* sample, float rate) override;

        int regionStart[voiceCount] = {};
        int regionEnd[voiceCount] = {};
        float gain[voiceCount] = {};
        std::uint8_t loopAfterRelease[voiceCount] = {};
    };

    struct GrainPart : Reader
    {
        void setSample(AudioBuffer* sample, float rate) override;
        // Silence at frame 0 with one frame left.
        void silence(int v);
        // The grain's sample, then one step of its read phase.
        float next(int v);

        float amplitude[voiceCount] = {};
        float phase[voiceCount] = {};
        int startFrame[voiceCount] = {};
        int framesLeft[voiceCount] = {};
    };

    void initVoice(int v);
    // Recomputes the voice's play region; with wrap the position is brought
    // into the loop.
    void region(float loopStart, float loopLength, int direction, bool looping, bool wrap, int v);
    void carry(int v, float loopStart, float loopLength);
    void newGrain(float speed, float loopStart, float loopLength, float pitch, int v);
    void renewRates(Reader& part, int v) const;
    bool looping() const { return loopOn && inLoop; }

    static float frequencyOf(float note);
    static float ratioOf(float semitones);

    PlayPart play;
    GrainPart grainA; // current grain
    GrainPart grainB; // previous grain, fading out

    float fadePosition[voiceCount] = {};
    float fadeStep[voiceCount] = {};
    int countdown[voiceCount] = {};
    float periodCarry[voiceCount] = {};

    bool loopOn = false;
    bool inLoop = false;
    int loopMode = loopPlayDirection;
    bool loopInRelease = false;
    std::atomic<float> loopScale{1.0f};
    bool startInLoop = false;
    int lastStart = 0;
    int lastVoice = -1;
};
