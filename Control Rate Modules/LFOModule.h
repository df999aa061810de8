#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Control Rate Modules/ControlRateModule.h"

class NoiseSource;
class PopupMenu_KGL;

// The low-frequency oscillator among the modulation sources (bipolar, -1..1).
//
// A phase in -1..1 advances once per 64 samples and reads a 64-entry table
// holding one cycle of the waveform, so one cycle spans a phase range of 2
// and lasts 2 / rate seconds. The rate is free (0.1..12, the value shown in
// Hz) or locked to the host tempo in ten note values. The phase restarts on
// MIDI notes (when asked to) and, locked to the tempo, on host beats or bars.
//
// Parameters (0..1): 0 on, 1 tempo lock, 2 speed, 3 waveform, 4 restart on
// note. The tempo lock only takes effect when the speed is set again; the
// automation model and the panel always set both.
//
// Threads: process() and noteOn() run on the audio thread; the setters on the
// GUI thread or in the host's parameter calls. Everything the setters write
// is a relaxed atomic word, the wave table included (it is rebuilt in place,
// entry by entry).
class LFOModule : public ControlRateModule
{
public:
    enum Parameter
    {
        onParameter = 0,
        tempoLockParameter = 1,
        speedParameter = 2,
        waveformParameter = 3,
        restartOnNoteParameter = 4
    };

    static constexpr int parameterCount = 5;

    enum Waveform
    {
        sineWave = 0,
        squareWave = 1,
        sawUpWave = 2,
        sawDownWave = 3,
        triangleWave = 4,
        randomWave = 5
    };

    static constexpr int tableSize = 64;
    static constexpr int noiseLength = 512;
    static constexpr int textCapacity = 32; // bytes of a parameter text buffer
    static constexpr int syncChoiceCount = 10;
    static constexpr const char* chunkHeader = "LFO v03";

    LFOModule();
    ~LFOModule() override;

    int numParameters() const override;
    // Restarts the phase when "restart on note" is on.
    void noteOn(int key, int velocity) override;
    void restart() override;
    void resetPhase() override;
    void process(float** signals, int frames) override;
    // Re-applies the stored speed, so a locked rate follows the tempo.
    void tempoChanged() override;
    int getModuleType() const override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    // `text` holds textCapacity bytes.
    void getParameterText(int index, char* text) override;
    int setChunk(Stream_GP& stream, int kind) override;
    int getChunk(Stream_GP& stream, int kind) override;
    int getChunkSize(int kind) const override;
    bool isBipolar() const override;

    // The panel's waveform menu: one item per waveform, item index = waveform.
    static void fillWaveformMenu(PopupMenu_KGL* menu);

    // ---- the tempo lock, shared with the step sequencer ----

    // The free rate of a speed value 0..1: v^2 * 11.9 + 0.1.
    static float freeRate(float speed) { return speed * speed * 11.9f + 0.1f; }
    // The note value 1..10 ("4/4" .. "1/32") of a speed value 0..1.
    static int tempoSyncIndex(float speed);
    // The rate of a note value at a tempo in beats per minute.
    static float tempoSyncRate(int syncIndex, double bpm);
    // "4/4" .. "1/32" for 1..10, "" for any other index.
    static const char* tempoSyncText(int syncIndex);
    // The note values that restart on bars (every fourth beat) rather than
    // on every beat.
    static bool restartsOnBars(int syncIndex);

    // ---- state, for the panel and the tests ----
    float getRate() const { return rate.load(std::memory_order_relaxed); }
    float getPhase() const { return phase.load(std::memory_order_relaxed); }
    int getWaveform() const { return waveform.load(std::memory_order_relaxed); }
    int getSyncIndex() const { return syncIndex.load(std::memory_order_relaxed); }
    bool isTempoLocked() const { return beatSync.load(std::memory_order_relaxed); }
    bool isRetriggerOnNote() const { return retriggerOnNote.load(std::memory_order_relaxed); }
    // Entry i of the wave table, 0 outside 0..63.
    float getTableValue(int i) const;

private:
    void applySpeed(float speed);
    void buildTable(int shape);
    float nextRandomValue();
    // The block walk's steps: a restart on the host's beat (every beat, or
    // only on bars for some note values), and one value per 64 samples.
    void hostBeat() override;
    float stepValue() override;

    std::unique_ptr<NoiseSource> noise; // null when it could not be allocated
    std::atomic<bool> retriggerOnNote{false};
    std::atomic<float> phase{-1.0f};
    std::atomic<float> rate{1.0f};
    std::uint32_t randomState = 0xAFAA5505u;
    std::atomic<int> waveform{sineWave};
    std::atomic<int> syncIndex{1};
    std::atomic<float> table[tableSize];
    std::atomic<float> params[parameterCount];
};
