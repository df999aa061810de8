#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Files/FileName_GP.h"
#include "Synth/LumivantSampler.h"
#include "Synth/SynthDisplayCurves.h"
#include "Synth/SynthVoice.h"
#include "Synth/SynthVoiceLanes.h"
#include "Synth/SynthVoiceSettings.h"
#include "Synth/Synthesizer.h"

class AudioBuffer;
class MemoryPool;
class ModulationRow;
class Stream_GP;

// The synthesizer unit that plays input B from MIDI: 57 parameters (0..9 the
// common keyboard parameters, 10..56 its own), a bank of 128 programs that
// forms the morph table, and the program-data (type 1) and snapshot (type 2)
// chunks.
//
// Morph bank. Programs 0, 32, 64, 96 and 127 are the key programs; every
// program between two of them is their linear interpolation over the
// parameters 10..56. A program is a pair: the raw values (`programs[p]`, 57
// amounts of a modulation row) and the derived settings (`bank[p]`).
// modWheel(p) loads program p's values into the parameters (keeping the held
// ones) and leaves its derived record for the audio thread, which takes it
// at the start of its next block.
//
// Threads: parameters are relaxed atomics written by the GUI, the host and
// learnt controllers; the program hand-over to the audio thread is the
// atomic `pendingProgram`. process() renders on the audio thread in runs of
// samples between MIDI events, control periods and keyboard steps: the
// voices (SynthVoice) render four at a time side by side (SynthVoiceLanes),
// are summed in their order, freed of DC, passed through the chorus and
// scaled by the volume; parameters, modulation and pitches are taken once
// every 64 samples. In the wave synth the voices take their signal from the
// sample voices (LumivantSampler) instead of the two oscillators.
class SibrantSynthesizer : public Synthesizer
{
public:
    static constexpr int parameterCount = 57;
    static constexpr int programCount = 128;
    static constexpr int keyProgramCount = 5;
    static constexpr int firstOwnParameter = 10;
    static constexpr int editorSource = 9; // source number of the editor notifications
    static constexpr int morphNameCapacity = 128;
    static constexpr int sampleNameCapacity = 256;
    static constexpr int chorusPoolFloats = 9600; // 0.2 s at 48000 Hz
    static constexpr const char* programHeader16 = "BWKR_PROGRAM_DATA-VER-16";
    static constexpr const char* programHeader15 = "BWKR_PROGRAM_DATA-VER-15";
    static constexpr const char* programHeader12 = "BWKR_PROGRAM_DATA-VER-12";
    static constexpr const char* snapshotHeader3 = "BWKR_SNAPSHOT_DATA-VER-3";
    static constexpr const char* snapshotHeader2 = "BWKR_SNAPSHOT_DATA-VER-2";
    static constexpr const char* snapshotHeader1 = "BWKR_SNAPSHOT_DATA-VER-1";

    // What the unit needs of the instrument root. Set `root` before use;
    // without one the lock reads off and the sample operations fail.
    class Root
    {
    public:
        virtual ~Root() = default;
        virtual bool keyPointsLocked() const = 0;
        virtual void setKeyPointsLocked(bool locked) = 0;
        // An older format was read: the root offers to save it anew.
        virtual void setLegacyData() = 0;
        virtual void refreshSynthesizerPanel() = 0;
        // The samples folder, or an empty path while none is set.
        virtual FileName_GP getSamplesFolder() const = 0;
        // Loads a sample file into the unit's sample object (getSample();
        // processing suspended meanwhile); the load code (0 = loaded).
        virtual int loadSampleFile(const FileName_GP& file) = 0;
        // Looks for a file of the same name in the sample lists.
        virtual bool findSample(const FileName_GP& stored, FileName_GP& found) = 0;
        // True while a whole-instrument preset is being read.
        virtual bool isReadingPreset() const = 0;
    };

    // Key program k (0..4) sits at min(32 k, 127).
    static constexpr int keyProgram(int k) { return k * 32 < programCount - 1 ? k * 32 : programCount - 1; }

    SibrantSynthesizer();
    ~SibrantSynthesizer() override;

    // ---- unit interface ----
    int numParameters() const override { return parameterCount; }
    // Controller 1 moves the morph unless the root's key points are locked
    // (then it goes nowhere); others take the learn path.
    bool controller(int number, int value) override;
    void pitchBend(int lsb, int msb) override;
    bool init() override;
    void process(float** inputs, float** outputs, int frames) override;
    void setParameter(int index, float value) override;
    float getParameter(int index) const override;
    void setParameterNotify(int index, float value, bool notify) override;
    bool getParameterDisplay(int index, char* text) override;
    float getOutputLevel() override { return lastMix.load(std::memory_order_relaxed); }
    void modWheel(int position) override;
    int getCurrentProgram() override { return morphPosition.load(std::memory_order_relaxed); }
    void storeProgram(int program) override;
    void interpolatePrograms(int from, int to) override;
    int getChunkSize(int type) override;
    int getChunk(Stream_GP& stream, int type) override;
    int setChunk(Stream_GP& stream, int type) override;
    void sampleRateChanged() override;
    bool voiceCountChanged() override;
    void blockSizeChanged() override;
    void voiceOn(int voice, int note, int velocity) override;
    void voiceOff(int voice, int note) override;
    void tempoChanged() override;

    // ---- modulation destination ----
    int numTargets() const override { return parameterCount; }
    void copyPlainParameters(ModulationRow* accumulator) override;

    // ---- own operations ----
    // The derivation of one parameter (10..56) into a record; no clamping, so
    // modulated values outside 0..1 extend the formulas. 50, 53 and 56 set
    // the sampler switches whatever record is given.
    void deriveSetting(int index, float value, SynthVoiceSettings* record);
    int loadSample(const FileName_GP& file);
    // Parameter 0, the unit's off switch, as the root sets it for the
    // routing of input B: set, and written into every program as well. A
    // program takes parameter 0 from the unit whenever it is stored (and
    // the programs a chunk brings are stored with the value the routing has
    // then), so with this the programs always hold the routing's value and
    // a chunk reads back as it was written, from a new instance's first on.
    void setUnitOff(bool off);
    // "file not found" while no sample file is named. `text` holds
    // sampleNameCapacity bytes.
    void getSampleName(char* text) const;
    void setMorphName(const char* name);
    // `text` holds morphNameCapacity bytes.
    void getMorphName(char* text) const;
    // The kind byte of a program-data chunk (1 wave synth, 0 oscillator), -2
    // for the oldest version, -1 for any other header or a chunk cut short.
    static int peekProgramType(Stream_GP& stream);
    // To the nearest 1/48 (one semitone over four octaves), toward zero.
    static void quantizeToSemitone(float& value);
    static bool isSemitoneParameter(int index) { return index == 13 || index == 19 || index == 51; }
    static bool isHeldParameter(int index);

    // ---- queries ----
    const SynthVoiceSettings& getCurrentSettings() const { return current; }
    const SynthVoiceSettings& getBankSettings(int program) const { return bank[program]; }
    // The raw value of a program's parameter; 0 for bad indices or a missing row.
    float getProgramValue(int program, int index) const;
    int getPendingProgram() const { return pendingProgram.load(std::memory_order_relaxed); }
    int getAppliedProgram() const { return appliedProgram.load(std::memory_order_relaxed); }
    bool isWaveSynth() const { return waveSynth.load(std::memory_order_relaxed); }
    void setWaveSynth(bool on) { waveSynth.store(on, std::memory_order_relaxed); }
    bool isReadingChunk() const { return readingChunk.load(std::memory_order_relaxed); }
    bool isLoadingSample() const { return loadingSample.load(std::memory_order_relaxed); }
    float getBend() const { return bend.load(std::memory_order_relaxed); }
    float getPitchBendRange() const { return pitchBendRange; }
    // From the options, while processing is suspended.
    void setPitchBendRange(float semitones) { pitchBendRange = semitones; }
    int getSampleError() const { return sampleError; }
    const FileName_GP& getSampleFile() const { return sampleFile; }
    const FileName_GP& getDefaultSampleFile() const { return defaultSampleFile; }
    const FileName_GP& getMissingSampleFile() const { return missingSampleFile; }
    // The sample file a program chunk named could be neither found nor
    // loaded. The unit keeps its name as the sample file (getSampleFile),
    // writes it into its chunk and plays no sample, until a sample loads
    // (one the user chooses, or the same one at a later reading). The wave
    // display shows that name as missing.
    bool isSampleMissing() const { return sampleMissing.load(std::memory_order_relaxed); }
    // Sampler switches of parameters 50, 53 (0 off, 1 play direction,
    // 2 turn at the end, 3 ping-pong) and 56.
    bool getSamplerLoopsAfterRelease() const { return samplerLoopsAfterRelease.load(std::memory_order_relaxed); }
    int getSamplerLoopMode() const { return samplerLoopMode.load(std::memory_order_relaxed); }
    bool getSamplerStartsInLoop() const { return samplerStartsInLoop.load(std::memory_order_relaxed); }
    int getChorusLength() const { return chorusLength; }
    // The voice object of a voice slot, null when there is none.
    const SynthVoice* getVoice(int voice) const;
    const SynthVoiceSettings& getSmoothedSettings() const { return smoothed; }
    float getFilterLimit() const { return filterLimit; }
    // The sample object the root loads into (created by init), and the sample
    // voices that play it.
    AudioBuffer* getSample() const { return sample.get(); }
    const LumivantSampler& getSampler() const { return sampler; }
    // Hands the sample (as it is now) and the rate to the sample voices;
    // loadSample does it after every load.
    void samplerTakeSample();

    // ---- display curves (GUI thread) ----
    // The pictures of the synthesizer panels, from the settings as the voices
    // hear them: the smoothed record as the audio thread last published it
    // (at every control period), so they follow the sound. Integer columns
    // in pixel units, 0 the bottom edge and height - 1 the top.
    // Min/max columns of the sample's first channel around height / 2; a
    // flat line at height / 2 without a sample or while one is loading.
    void getSampleOverview(int* top, int* bottom, int columns, int height) const;
    void getOscillator1Shape(int* points, int count, int height) const;
    void getOscillator2Shape(int* points, int count, int height) const;
    // The voice filter's response with the cutoff at note 60, 20 Hz to 0.4
    // times the rate on a log axis, -30..+30 dB.
    void getFilterCurve(int* points, int width, int height) const;
    // The envelope on a log time axis (1 ms at 0, 10 s at half the width).
    void getEnvelopeCurve(int* points, int width, int height) const;
    // The wave display's markers: the play region of the sample voice
    // started last as fractions of the sample (for the smoothed start and
    // loop and the direction of "Samp: speed"), that voice's position (the
    // start before any note), whether the region is the loop, whether a
    // voice has been started since the sample was set, the direction,
    // parameter 50 (loop in release) and "Samp: start". Zeros and false for
    // the region without a sample.
    void getSampleRegion(float* regionEnd, float* regionStart, float* position, bool* inLoop, bool* played,
                         bool* forward, bool* loopInRelease, float* start) const;

    Root* root = nullptr;

protected:
    // The held parameters, the ones the morph and snapshots leave alone.
    static constexpr int heldParameters[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 50, 53, 56};

    void setDefaults();
    // Resets the chorus pool and takes a cleared line of 0.2 s from it (none
    // when the pool cannot give it: the chorus is then skipped).
    void takeChorusLine();
    // Sets the value through setParameter, first rounded for the semitone
    // parameters.
    void setRounded(int index, float value);
    // Takes the pending program into `current`; audio thread.
    void applyPendingProgram();
    // Stores key program k and interpolates it with the key program before it.
    void storeKeyProgramWithSpan(int k);
    int readProgramChunk(Stream_GP& stream);
    int readSnapshotChunk(Stream_GP& stream);
    // The sample a program chunk names: loaded, looked for in the sample
    // lists, or kept as the missing sample.
    void loadStoredSample(const FileName_GP& stored);
    // The sample file of a program chunk inside a whole-instrument record.
    void takeRecordSample(const FileName_GP& stored);
    // No sample file and no data.
    void clearSample();
    // Empties the sample object, inside a suspension of the container.
    void releaseSampleData();
    // The once-per-64-samples work of the unit: modulation, derivation,
    // glide, chorus LFO and filter limit.
    void controlStep(int position);
    SynthVoice::Context voiceContext() const;
    // Passes the switches of parameters 50, 53 and 56 to the sample voices
    // when they changed; audio thread.
    void applySamplerSwitches();
    // n samples of the voices' sum `mix` freed of DC, through the chorus and
    // scaled by the volume into out; some voice sounded in the first
    // `through` samples.
    void outputRun(const float* mix, int n, int through, float* out);
    // n samples of the output stage with no voice sounding once it has
    // settled: silence, while the chorus delay keeps gliding.
    void settledOutput(float* out, int n);
    // Audio thread: what the display curves read (the smoothed record and
    // the filter limit), and the sample voice started last with its play
    // position.
    void publishDisplaySettings();
    void publishSampleVoice();
    // The published smoothed record, and the rate, tuning and filter limit
    // the curves take with it.
    SynthVoiceSettings displaySettings() const;
    SynthDisplayCurves::Context displayContext() const;

    // ---- fields ----
    int controlCounter = 0;
    std::atomic<float> bend{0.0f};
    float lfoKeyTrack = 0.025f;
    SynthVoiceSettings current;
    SynthVoiceSettings smoothed;
    SynthVoiceSettings target;
    SynthVoiceSettings bank[programCount];
    char morphName[morphNameCapacity];
    std::atomic<bool> readingChunk{false};
    std::atomic<bool> waveSynth{false};
    std::atomic<bool> loadingSample{false};
    std::atomic<bool> sampleMissing{false};
    float pitchBendRange = 3.0f;
    float filterLimit = 1.0f;
    float chorusLastRead = 0.0f;
    float chorusLfoPhase = 0.0f;
    float chorusLfoOffset = 0.0f;
    float chorusDelay = 0.0f;
    int chorusLength = 0;
    int chorusWrite = 0;
    float* chorusLine = nullptr;
    std::atomic<int> pendingProgram{-1};
    std::atomic<int> appliedProgram{-1};
    std::atomic<int> morphPosition{0};
    std::atomic<float> parameters[parameterCount];
    std::atomic<float> lastMix{0.0f};
    float silenceThreshold = 0.001f;
    float dcState = 0.0f;
    float dcCoefficient = 0.0f;
    FileName_GP sampleFile;
    FileName_GP defaultSampleFile;
    FileName_GP missingSampleFile;
    int sampleError = 0;
    std::unique_ptr<MemoryPool> chorusPool;
    std::unique_ptr<ModulationRow> programs[programCount];
    std::atomic<bool> samplerLoopsAfterRelease{false};
    std::atomic<int> samplerLoopMode{0};
    std::atomic<bool> samplerStartsInLoop{false};
    std::unique_ptr<SynthVoice> voices[maxVoices];
    // The voices side by side while process() renders (`rendering`).
    SynthVoiceLanes lanes;
    bool rendering = false;
    LumivantSampler sampler;
    std::unique_ptr<AudioBuffer> sample;
    // The switches last passed to the sampler (-1: none yet).
    int appliedLoopMode = -1;
    int appliedLoopInRelease = -1;
    int appliedStartInLoop = -1;
    // While nothing sounds and the DC blocker and chorus tails have died
    // away the output is exact silence (the states are cleared instead of
    // drifting by the anti-denormal offsets).
    bool outputSettled = true;
    int quietSamples = 0;
    // Read by the display curves on the GUI thread while the audio thread
    // renders: one relaxed word each. A curve may mix two neighbouring
    // control periods, which no picture shows.
    std::atomic<float> shownSettings[SynthVoiceSettings::fieldCount];
    std::atomic<float> shownFilterLimit{1.0f};
    std::atomic<int> shownFrames{0}; // of the sample the voices play, 0 for none
    std::atomic<bool> shownPlayed{false};
    std::atomic<double> shownPosition{0.0};
};
