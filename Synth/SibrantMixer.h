#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Synth/Synthesizer.h"

class LumivantVocoder;

// The last stage of every engine block. It rewrites the vocoder's two output
// channels in place, according to the output mode:
//   0  no vocoding: both channels become the mono sum (0.5 L + 0.5 R)
//   1, 2 (and any value outside 0..6): the channels pass
//   3  "Mix Mode": A x B (left), B x A (right), dry A and dry B are mixed to
//      stereo, each with its own trim and pan; the dry inputs run through
//      delay lines of the engine's latency so that they line up with the
//      vocoded signals
//   4, 5, 6  solo A, solo B, solo both: the dry inputs, undelayed
// and then applies the master volume. It keeps linear peaks of the four mix
// signals (mode 3) and of the output for the editor's meters.
//
// Parameters (local indices, values 0..1):
//   0..9   common keyboard parameters (stored only here)
//   10..13 trims of A x B, B x A, A, B: -60..+20 dB, exactly 0 at v = 0
//   14..17 pans of A x B, B x A, A, B: 0 left, 0.5 centre, 1 right
//   18, 19 stored only
//   20     master volume: -60..+20 dB (-60 dB also at v = 0)
//
// Threads: process() and the MIDI handlers run on the audio thread. The
// setters, setMode, setSolo and updateLatency come from the GUI thread or the
// host's threads without a lock; every value they write is a relaxed atomic
// word, picked up by the audio thread at its next control period or block.
// updateLatency only records the new delay: the audio thread, the lines'
// single writer, clears them at the start of its next block.
class SibrantMixer : public Synthesizer
{
public:
    static constexpr int parameterCount = 21;
    static constexpr int lineLength = 16384;
    static constexpr const char* chunkHeader = "SibrantMixer V1.3";

    enum Parameter
    {
        trimAxBParameter = 10,
        trimBxAParameter = 11,
        trimAParameter = 12,
        trimBParameter = 13,
        panAxBParameter = 14,
        panBxAParameter = 15,
        panAParameter = 16,
        panBParameter = 17,
        masterParameter = 20
    };

    enum Mode
    {
        noVocodingMode = 0,
        axbMode = 1,
        bxaMode = 2,
        mixMode = 3,
        soloAMode = 4,
        soloBMode = 5,
        soloBothMode = 6
    };

    // The control values of one parameter state.
    struct MixerControls
    {
        float trimAxB = 0.0f; // linear gains
        float trimBxA = 0.0f;
        float trimA = 0.0f;
        float trimB = 0.0f;
        float panAxB = 0.0f; // 0 = left, 1 = right
        float panBxA = 0.0f;
        float panA = 0.0f;
        float panB = 0.0f;
        float master = 0.0f; // linear gain
    };

    SibrantMixer();
    ~SibrantMixer() override;

    // ---- MidiReceiver / ControlRateMatrix ----
    int numParameters() const override { return parameterCount; }
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override;
    int firstTarget() const override { return 0; }

    // ---- unit interface ----
    // Makes both dry lines; false when their memory cannot be had.
    bool init() override;
    // inputs[0], inputs[1]: the dry inputs A and B after the input units;
    // outputs[0], outputs[1]: the vocoder's output, rewritten in place.
    void process(float** inputs, float** outputs, int frames) override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    // setParameter, then the editor hears of it as source 0.
    void setParameterNotify(int index, float value, bool notify) override;
    bool getParameterDisplay(int index, char* text) override;
    // Chunk type 7 only: 17 + the modulation chunk's size + 88 = 967, the
    // bytes getChunk writes.
    int getChunkSize(int type) override;
    int getChunk(Stream_GP& stream, int type) override;
    // 0 for other types, for a wrong header (with a message box) and for a
    // chunk that is cut short or carries a bad modulation chunk; in each of
    // those cases nothing changes. Else getChunkSize(7).
    int setChunk(Stream_GP& stream, int type) override;
    void sampleRateChanged() override;
    void tempoChanged() override {}

    // The count of common parameters (0..9) at the start of the unit's list.
    virtual int commonParameterCount() const { return Synthesizer::commonParameterCount; }

    // ---- mixer operations ----
    // Takes the engine's latency as the dry lines' delay (0 without an
    // engine; kept below lineLength). The argument is not used.
    void updateLatency(int ignored);
    void setMode(int mode);
    int getMode() const { return mode.load(std::memory_order_relaxed); }
    // input 0 = A, any other = B.
    void setSolo(int input, bool on);
    bool isSolo(int input) const;
    // Meter positions: 0 at 0 dB, 1 at -92 dB or less (and for silence),
    // negative above 0 dB.
    void getOutputMeters(float* left, float* right) const;
    // Linear peaks (left, right) of the four mix signals, from the last block
    // in "Mix Mode" (0 after a solo block).
    void getChannelPeaksA(float* left, float* right) const;
    void getChannelPeaksB(float* left, float* right) const;
    void getChannelPeaksAxB(float* left, float* right) const;
    void getChannelPeaksBxA(float* left, float* right) const;

    // ---- queries ----
    int getLatency() const { return latency.load(std::memory_order_relaxed); }
    const MixerControls& getCurrentControls() const { return current; }
    // True when the last accepted chunk carried the earlier modulation
    // format; the instrument root records that for the whole preset.
    bool loadedEarlierModsFormat() const { return earlierModsFormat; }

    // The core whose stored mode returns when the last solo ends; set by the
    // root.
    LumivantVocoder* vocoder = nullptr;

private:
    // The target record is written by the setters on any thread.
    struct SharedControls
    {
        std::atomic<float> trimAxB{0.0f};
        std::atomic<float> trimBxA{0.0f};
        std::atomic<float> trimA{0.0f};
        std::atomic<float> trimB{0.0f};
        std::atomic<float> panAxB{0.0f};
        std::atomic<float> panBxA{0.0f};
        std::atomic<float> panA{0.0f};
        std::atomic<float> panB{0.0f};
        std::atomic<float> master{0.0f};
    };

    // Peaks are written by the audio thread once per block and read by the
    // editor.
    struct Peak
    {
        std::atomic<float> channel[2] = {};
        void set(float left, float right)
        {
            channel[0].store(left, std::memory_order_relaxed);
            channel[1].store(right, std::memory_order_relaxed);
        }
        void get(float* left, float* right) const
        {
            *left = channel[0].load(std::memory_order_relaxed);
            *right = channel[1].load(std::memory_order_relaxed);
        }
    };

    template <class Record>
    void applyParameter(int index, float value, Record& record) const;
    void runControlPeriod(int position);
    // The vocoder's stored mode (0 without a vocoder).
    int vocoderMode() const;
    void clearLines();

    std::atomic<int> mode{noVocodingMode};
    std::atomic<int> latency{0};
    int readIndex = 0;
    int writeIndex = 0;
    std::unique_ptr<float[]> lineA;
    std::unique_ptr<float[]> lineB;
    std::atomic<float> parameters[parameterCount] = {};
    int controlCounter = 0;
    MixerControls current;
    SharedControls target;
    MixerControls modulated;
    Peak peakA, peakB, peakAxB, peakBxA;
    Peak outputPeak;
    // Set by updateLatency; the audio thread clears the lines and places the
    // indices before its next block.
    std::atomic<bool> lineResetRequested{false};
    bool earlierModsFormat = false;
};
