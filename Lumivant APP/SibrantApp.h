#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Events/EventTarget_UIA.h"
#include "Files/FileName_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"

class AudioBuffer;
class ControlRateMatrix;
class ControlRateModule;
class FxSlotAutomation;
class LumivantVocoder;
class MidiReceiver;
class ResourceManager_KGL;
class SibrantEditor;
class SibrantLiveInput;
class SibrantMixer;
class SpectrumBuffer;
class StepSequencerModule;
class Stream_GP;
class WindowBase_UIA;

// The instrument root: one per plug-in instance. It builds the vocoder core,
// the sound units and the modulation sources on the engine the container
// made, wires them to each other, to the container and to the editor, and is
// afterwards the one object the editor, the host's automation, the presets
// and the options talk to. The engine, the container and the units reach it
// through their small link interfaces, which it implements.
//
// Its methods live in three sources: this one (set-up, modes, MIDI learn,
// the links), SibrantAppAutomation (the 139 host parameters) and
// SibrantAppFiles (options, content folders, presets and the whole-instrument
// preset).
//
// Threads. Set-up, release, the modes and the preset reader run on the
// thread that creates the instance, on the GUI thread or in the host's chunk
// calls, with processing suspended through the container where they change
// structure. The host's parameter calls come from any thread (see
// SibrantAppAutomation). flashMidiIndicator, feedsInputAFromFilePlayer and
// filePlayerHoldsNote run on the audio thread.
class SibrantApp : public EventTarget_UIA,
                   public KolmApp::RootLink,
                   public KolmProductImpl::Root,
                   public SibrantTape::RootLink,
                   public SibrantSynthesizer::Root
{
public:
    static constexpr int sourceCount = 10;
    static constexpr int automationParameterCount = 139;
    static constexpr int presetNameCapacity = 128;
    static constexpr int synthVoices = 8;

    SibrantApp();
    // Suspends processing when a container is set. Units are not deleted
    // here: releaseUnits does that first.
    ~SibrantApp() override;

    // ---- construction and teardown ----
    // Reads the content folders from the preferences once per root.
    bool initFolders();
    // Builds the instrument on the container's engine: the vocoder core, the
    // synthesizer, live inputs A and B, the mixer, the file player, the ten
    // modulation sources and the synthesizer's two extra step sequencers;
    // then the options. False when anything cannot be made.
    bool setUp();
    // Suspends processing and deletes the units, the core and the sources.
    void releaseUnits();
    // The editor object: handed to every unit, source and the core, which
    // report their parameter changes to it. Processing is suspended while
    // it is set (the units read the pointer on the audio thread).
    void setEditor(SibrantEditor* editorObject);

    // ---- the engine's notifications, through the container ----
    virtual void processSpectra(SpectrumBuffer** spectra, int32_t count, int32_t hop);
    void setSampleRate(float rate) override;
    // The mixer aligns its dry path to the new latency.
    void setFftSize(int32_t size) override;
    void overlapChanged(int32_t overlap) override;

    // ---- modes ----
    void setInputBSynth(bool synth);
    void setInputATape(bool tape);
    // 0 "Use only synth", 1 "A x B-Vocoder", 2 "B x A-Vocoder", 3 "Mix Mode";
    // other values reach only the mixer.
    void setVocoderMode(int32_t mode);
    void setWaveSynthMode(bool wave);
    void setGroupVocodingMode(bool on, bool relayout);
    void setBandCount(int32_t count);
    // The modulation assignment mode: every destination rebuilds its active
    // lists for the source (all of its targets while on), then the editor is
    // told.
    void setAssignMode(bool on, ControlRateModule* source);
    void setControlMidiChannel(int32_t channel);
    void setKeyPointsLocked(bool locked) override;
    // The engine runs at host rate x numerator / denominator when fixed.
    void setInternalSampleRateRatio(bool fixed, int32_t denominator, int32_t numerator);

    // ---- MIDI learn ----
    // Receiver ids 0..20 but 7: every receiver gets the target, only that
    // receiver is armed. Other ids change nothing.
    void startMidiLearn(int32_t parameterIndex, int32_t receiverId);
    // The automation index of a synthesizer parameter, -1 when it has none.
    static int32_t automationIndexOfSynthParameter(int32_t synthParameterId);

    // ---- queries and small services ----
    KolmApp* getEngine() const;
    int32_t getCpuLoad() const;
    bool isGroupVocodingMode() const;
    bool isMixMode() const;
    bool isWaveSynthMode() const;
    // The vocoder core's display spectra (input A and B; output), null
    // without a core.
    SpectrumBuffer* const* getInputSpectrumDisplay() const;
    SpectrumBuffer* const* getOutputSpectrumDisplay() const;
    void requestSynthFormRefresh();
    // Every key of the synthesizer released (chord selection -1).
    void releaseSynthKeys();
    // The root's receivers in the order of the learn list (core, effect A,
    // effect B, compressor, synthesizer, live inputs A and B, mixer, file
    // player, the ten sources); null entries for what does not exist.
    int getReceivers(MidiReceiver** out, int capacity) const;
    // The modulation destinations: the core (with its effects), the
    // synthesizer, live inputs A and B, the mixer and the file player.
    int getModulationDestinations(ControlRateMatrix** out, int capacity) const;

    // ---- process-wide start-up ----
    // Once per process from the factory: control types and the popup style,
    // the pitch table, the content file types.
    static void registerStartupServices();
    static void registerControlTypes();

    // ---- automation (SibrantAppAutomation) ----
    void getParameterLongName(int32_t index, char* text, int32_t maxLength);
    void getParameterShortName(int32_t index, char* text, int32_t maxLength);
    static void getParameterHelp(int32_t index, char* text, int32_t maxLength);
    void setParameterByIndex(int32_t index, float value);
    float getParameterByIndex(int32_t index);
    void getParameterDisplayText(int32_t index, char* text, int32_t maxLength);

    // ---- options (SibrantAppFiles) ----
    // Applies the stored MIDI channels, pitch-bend range and isolate switches.
    void loadOptions();

    // ---- content folders and samples (SibrantAppFiles) ----
    void initContentFolders();
    void makeDefaultContentFolders();
    void storeContentFolders();
    // The content file lists come with the editor's popup lists; until then
    // this only re-applies the editor's views.
    void scanAllContentFolders();
    // Loads the file into the sample with processing suspended; the load
    // result of AudioBuffer.
    int32_t loadSample(const FileName_GP* file, AudioBuffer* sample) override;
    void showFileError(const FileName_GP& file, int32_t code) override;
    // The audio-file dialog; false while the file dialogs do not exist.
    bool chooseAudioFile(FileName_GP* file, bool filePlayer) override;
    // Lookups in the sample and file-player lists; false while none exist.
    bool findSampleFile(const FileName_GP& wanted, FileName_GP* found);
    bool findTapeFile(const FileName_GP& wanted, FileName_GP* found) override;

    // ---- presets (SibrantAppFiles) ----
    // The whole-instrument preset, "BWKRtotalV2.4".
    bool writeTotalChunk(Stream_GP& stream);
    // Reads a whole-instrument preset with processing suspended; the isolate
    // switches keep the current master volume, sample-rate settings and band
    // settings. False when the tag or header is refused, or when a part of
    // the record is refused or cut short (the reader stops there: what
    // follows cannot be found). The instrument keeps running in every case.
    bool readTotalChunk(Stream_GP& stream, bool keepVolume, bool keepSampleRate, bool keepBands);
    void setPresetName(const char* name);
    // `name` holds presetNameCapacity bytes.
    void getPresetName(char* name) const;

    // ---- the links of the engine, the file player and the synthesizer ----
    void flashMidiIndicator() override;
    bool feedsInputAFromFilePlayer() const override;
    bool filePlayerHoldsNote() const override;
    bool isPresetReadInProgress() const override;
    bool keyPointsLocked() const override;
    void setLegacyData() override;
    void refreshSynthesizerPanel() override;
    FileName_GP getSamplesFolder() const override;
    int loadSampleFile(const FileName_GP& file) override;
    bool findSample(const FileName_GP& stored, FileName_GP& found) override;
    bool isReadingPreset() const override;

    // ---- fields ----
    bool legacyModulationsLoaded = false;
    bool breakpointChunkHasHeader = true;
    bool editorChunkHasFourViewFlags = false;
    std::atomic<bool> presetReadInProgress{false};
    bool foldersInitialised = false;
    std::atomic<bool> editorOpen{false};
    bool showProgressDialogs = true;
    ResourceManager_KGL* resources = nullptr;
    WindowBase_UIA* dialogParent = nullptr;
    KolmProductImpl* container = nullptr;
    SibrantEditor* editor = nullptr;
    LumivantVocoder* vocoder = nullptr;
    SibrantSynthesizer* synth = nullptr;
    SibrantLiveInput* liveInputA = nullptr;
    SibrantLiveInput* liveInputB = nullptr;
    SibrantMixer* mixer = nullptr;
    SibrantTape* tape = nullptr;
    std::atomic<bool> inputBIsSynth{false};
    std::atomic<bool> inputAIsTape{false};
    std::atomic<bool> lockedKeyPoints{false}; // morph key points locked
    bool isolateVolume = true;
    bool isolateBands = true;
    bool isolateSampleRate = true;
    ControlRateModule* sources[sourceCount] = {};
    bool assignMode = false;
    ControlRateModule* assignSource = nullptr;
    StepSequencerModule* velocitySequencer = nullptr;
    StepSequencerModule* chordSequencer = nullptr;
    char presetName[presetNameCapacity] = {};
    char statusText[256] = {};
    float statusProgress = 0.0f;
    int32_t controlMidiChannel = 16;
    FileName_GP presetsRootFolder;
    FileName_GP presetFolder;
    FileName_GP snapshotFolder;
    FileName_GP morphFolder;
    FileName_GP sampleFolder;
    FileName_GP tapedeckFolder;
    FileName_GP midiMapFolder;
    FileName_GP lastAudioFile;
    FileName_GP currentPresetFile;

private:
    // Steps of setUp: the five units, then the ten sources and the two
    // extra sequencers.
    bool setUpUnits(KolmApp* engine);
    bool setUpSources(KolmApp* engine);
    // The calling thread is the one that runs the blocks of a real-time
    // render (not an offline one).
    bool isRealtimeAudioThread() const;
    // readTotalChunk after the tag, inside the suspension.
    bool readTotalRecord(Stream_GP& stream, bool keepVolume, bool keepSampleRate, bool keepBands);
    // After a preset was read: the modulation of every destination follows
    // the amounts just loaded.
    void rebuildModulation();
    // The effect rows of the automation (SibrantAppAutomation).
    std::unique_ptr<FxSlotAutomation> fxAutomation;
};
