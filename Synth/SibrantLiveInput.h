#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Synth/Synthesizer.h"

class MemoryPool;

// The unit that conditions one live audio input (A: output index 0, B: 1)
// before the vocoder analyses it. The engine hands it the input buffer once
// per block and it works in place: mute, an optional dynamics stage (noise
// gate, then an energizer under a limiter), a delay with feedback whose time
// is free or a note value of the host tempo, and the volume.
//
// Parameters (local indices, values 0..1):
//   0..9  common keyboard parameters (no audible effect here)
//   10 volume, 11 mute, 12 dynamics, 13 gate threshold, 14 energizer gain,
//   15 delay on, 16 dry/wet, 17 delay time, 18 feedback, 19 tempo sync.
//
// Threads: process() and the MIDI handlers run on the audio thread. The
// setters run on the GUI thread, in the host's automation and, for learnt
// controllers, on the audio thread; every value they write is a relaxed
// atomic word, which the audio thread picks up at its next control period
// (every 64 samples). The delay line is made at sample-rate set-up, which
// happens while processing is suspended; switching the delay off only asks
// the audio thread to clear the line at its next block, so that the line
// has a single writer.
class SibrantLiveInput : public Synthesizer
{
public:
    static constexpr int parameterCount = 20;
    static constexpr const char* chunkHeader = "SibrantLiveInput V1.3";
    // Holds 1.5 s of delay up to 51200 Hz.
    static constexpr uint32_t delayPoolBytes = 307200;
    static constexpr int maxDelayLength = static_cast<int>(delayPoolBytes / sizeof(float));

    enum Parameter
    {
        volumeParameter = 10,
        muteParameter = 11,
        dynamicsParameter = 12,
        gateParameter = 13,
        energizeParameter = 14,
        delayOnParameter = 15,
        delayMixParameter = 16,
        delayTimeParameter = 17,
        feedbackParameter = 18,
        delaySyncParameter = 19
    };

    // The control values of one parameter state, in their working units.
    struct LiveInputControls
    {
        float gateThreshold = 0.0f; // the gate threshold as a negative amplitude
        float energizeGain = 0.0f;  // linear gain
        float volume = 0.0f;        // linear gain
        float feedback = 0.0f;      // 0..1
        float wet = 0.0f;           // 0..1
        float dry = 0.0f;           // 0..1
        float delaySamples = 0.0f;  // delay time in samples
    };

    SibrantLiveInput();
    ~SibrantLiveInput() override;

    // ---- MidiReceiver / ControlRateMatrix ----
    int numParameters() const override { return parameterCount; }
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override;
    int firstTarget() const override { return 0; }

    // ---- unit interface ----
    bool init() override;
    // Processes buffers[outputIndex] in place; `second` is not used (the
    // engine passes its input buffers in both).
    void process(float** buffers, float** second, int frames) override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    // setParameter, then the editor hears of it as source 2 (input A) or 3 (B).
    void setParameterNotify(int index, float value, bool notify) override;
    bool getParameterDisplay(int index, char* text) override;
    // Chunk type 6 only: 21 + 80 + the modulation chunk's size, two bytes
    // less than getChunk writes (neither header's length byte is counted).
    int getChunkSize(int type) override;
    int getChunk(Stream_GP& stream, int type) override;
    // 0 for other types, for a wrong header (with a message box) and for a
    // chunk that is cut short or carries a bad modulation chunk; in each of
    // those cases nothing changes. Else getChunkSize(6).
    int setChunk(Stream_GP& stream, int type) override;
    void sampleRateChanged() override;
    // A synchronised delay follows the tempo.
    void tempoChanged() override;

    // The count of common parameters (0..9) at the start of the unit's list.
    virtual int commonParameterCount() const { return Synthesizer::commonParameterCount; }

    // ---- queries ----
    // True when the last accepted chunk carried the earlier modulation
    // format; the instrument root records that for the whole preset.
    bool loadedEarlierModsFormat() const { return earlierModsFormat; }
    // Samples in the delay line (0 without one).
    int getDelayLength() const { return delayLength.load(std::memory_order_relaxed); }
    bool isDelayOn() const { return delayOn.load(std::memory_order_relaxed); }
    bool isDelaySynced() const { return delaySync.load(std::memory_order_relaxed); }
    // The delay time the parameters ask for, in samples.
    float getTargetDelaySamples() const { return target.delaySamples.load(std::memory_order_relaxed); }
    const LiveInputControls& getCurrentControls() const { return current; }

private:
    // The target record is written by the setters on any thread, so each of
    // its words is a relaxed atomic; the other two records belong to the
    // audio thread.
    struct SharedControls
    {
        std::atomic<float> gateThreshold{0.0f};
        std::atomic<float> energizeGain{0.0f};
        std::atomic<float> volume{0.0f};
        std::atomic<float> feedback{0.0f};
        std::atomic<float> wet{0.0f};
        std::atomic<float> dry{0.0f};
        std::atomic<float> delaySamples{0.0f};
    };

    // Writes the control value(s) of one parameter into a record.
    template <class Record>
    void applyParameter(int index, float value, Record& record) const;
    // The delay time in samples for a time value v, within the line.
    float delayTimeFor(float v) const;
    // Modulation, parameter mapping and smoothing at a 64-sample step.
    void runControlPeriod(int position);
    void clearDelayLine();

    float* delayLine = nullptr;
    std::atomic<bool> delayOn{false};
    std::atomic<bool> delaySync{false};
    std::atomic<float> parameters[parameterCount] = {};
    float gateEnvelope = 0.0f;
    float gateGain = 0.0f;
    float gateEnvelopeDecay = 0.0f;
    float gateOpenStep = 0.0f;
    float gateCloseFactor = 0.0f;
    float energizeEnvelope = 0.0f;
    float energizeEnvelopeDecay = 0.0f;
    float energizeSmoothing = 0.0f;
    float energizeLevel = 0.0f;
    float delaySmoothed = 0.0f;
    std::atomic<int> delayLength{0};
    int writeIndex = 0;
    int controlCounter = 0;
    LiveInputControls current;
    SharedControls target;
    LiveInputControls modulated;
    std::unique_ptr<MemoryPool> delayPool;
    // Set when the delay is switched off; the audio thread clears the line.
    std::atomic<bool> clearRequested{false};
    bool earlierModsFormat = false;
};
