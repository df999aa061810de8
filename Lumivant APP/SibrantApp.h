#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Events/EventTarget_UIA.h"
#include "Events/Geometry_UIA.h"
#include "Files/FileName_GP.h"
#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeHandle_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"

class AudioBuffer;
class ControlRateMatrix;
class ControlRateModule;
class DisplaySpectrum;
class FilePopupSelector;
class FileStorage_GP;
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
    // The window the instrument's dialogs, file dialogs and popup menus
    // open over: the editor's, while it is open and the caller runs on the
    // GUI thread; null otherwise.
    WindowBase_UIA* getDialogWindow() const;
    KolmApp* getEngine() const;
    int32_t getCpuLoad() const;
    bool isGroupVocodingMode() const;
    bool isMixMode() const;
    bool isWaveSynthMode() const;
    // The vocoder core's display spectra (input A and B; output), null
    // without a core.
    const DisplaySpectrum* const* getInputSpectrumDisplay() const;
    const DisplaySpectrum* const* getOutputSpectrumDisplay() const;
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
    // The values the options dialog shows and gives back: the MIDI channels
    // (0..15, 16 for all) of the vocoder, the file player, the synthesizer
    // and the modulation sources, the pitch-bend range in semitones, the
    // isolate switches and the five content folders.
    struct OptionValues
    {
        int32_t vocoderChannel = 16;
        int32_t tapeChannel = 16;
        int32_t synthChannel = 16;
        int32_t controlChannel = 16;
        float pitchBendRange = 3.0f;
        bool isolateVolume = true;
        bool isolateBands = true;
        bool isolateSampleRate = true;
        FileName_GP presetFolder;
        FileName_GP morphFolder;
        FileName_GP snapshotFolder;
        FileName_GP sampleFolder;
        FileName_GP tapedeckFolder;
        // The user pressed OK.
        bool confirmed = false;
    };

    // Applies the stored MIDI channels and pitch-bend range (only those
    // stored, and only valid ones: a channel 0..16, a finite range) and
    // always the isolate switches.
    void loadOptions();
    // Shows the options dialog with the current values over the instrument's
    // window and applies and stores what the user confirmed with OK. Without
    // an open window nothing is shown or changed.
    void runOptionsDialog();
    // Shows the about dialog over the instrument's window (nothing without
    // an open window).
    void runAboutDialog();
    // The current values, as the dialog is filled with them.
    OptionValues getOptionValues() const;
    // Applies and stores confirmed values: the switches, the channels and
    // the range at once; then, with processing suspended, every folder that
    // changed is taken, stored and rescanned, and the editor re-applies its
    // views when any did. Values not confirmed change nothing.
    void applyOptionValues(const OptionValues& values);
    // The MIDI channel of one group of receivers: the vocoder core with its
    // compressor; the file player, live input A and effect slot A; the
    // synthesizer, live input B and effect slot B (the modulation sources:
    // setControlMidiChannel).
    void setVocoderGroupChannel(int32_t channel);
    void setTapeGroupChannel(int32_t channel);
    void setSynthGroupChannel(int32_t channel);

    // ---- content folders and file lists (SibrantAppFiles) ----
    // Once per root: every folder from the preferences, the lists empty.
    void initContentFolders();
    // The five content folders below the content root.
    void makeDefaultContentFolders();
    void storeContentFolders();
    // A folder dialog for the content root; on OK as setPresetsRootFolder.
    void choosePresetsDirectory();
    // The folder becomes the content root and is stored; the five content
    // folders are derived from it and stored, every list is rescanned with
    // processing suspended, and the editor refreshes its preset panels.
    void setPresetsRootFolder(const FileName_GP& folder);
    // Rebuild the file lists: each list is made anew and filled from its
    // folder (on the worker behind a progress dialog while the editor
    // window is open; directly otherwise).
    void scanAllContentFolders();
    void scanPresetFiles();
    void scanSnapshotFiles();
    // The synth morphs, then the sampler morphs.
    void scanMorphFiles();
    void scanSampleFiles();
    void scanTapedeckFiles();
    void releaseFileLists();

    // Loads the file into the sample with processing suspended (on the
    // worker behind a progress dialog while the editor window is open); the
    // load result of AudioBuffer.
    int32_t loadSample(const FileName_GP* file, AudioBuffer* sample) override;
    void showFileError(const FileName_GP& file, int32_t code) override;
    // The audio-file dialog; false when cancelled or without an open window.
    bool chooseAudioFile(FileName_GP* file, bool filePlayer) override;
    // A file whose name (without folder and extension) equals the wanted
    // one's, in the sample list and then the file-player list (findTapeFile:
    // the other way round).
    bool findSampleFile(const FileName_GP& wanted, FileName_GP* found);
    bool findTapeFile(const FileName_GP& wanted, FileName_GP* found) override;
    // Show a list as a popup menu; true with *file set when a file was
    // chosen (nothing is loaded).
    bool popupSnapshotList(FileName_GP* file, const Point* at);
    bool popupSampleList(FileName_GP* file, const Point* at);
    bool popupTapeFileList(FileName_GP* file, const Point* at);

    // ---- content files (SibrantAppFiles) ----
    // The open and save dialogs for one group of content files; false when
    // cancelled or without an open window.
    bool chooseFileToOpen(FileName_GP* result, const FileTypeGroupHandle_GP& group);
    bool chooseFileToSave(FileName_GP* file, const FileTypeGroupHandle_GP& group);

    // Results of the store-by-name operations.
    static constexpr int32_t storeSaved = 0;
    static constexpr int32_t storeNameExists = 1;
    static constexpr int32_t storeFailed = 2;

    // The savers: with null a save dialog asks (in the preset, snapshot or
    // morph folder). The name gets the type's extension (a given name is
    // changed in place) and the file is written whole or not at all: false
    // when the dialog is cancelled or the file cannot be written, and the
    // old file is kept then. The preset saver rescans the preset list and
    // remembers the file; the snapshot saver rescans the snapshot list.
    bool savePresetFile(FileName_GP* file);
    bool saveSnapshotFile(FileName_GP* file);
    bool saveMorphFile(FileName_GP* file);
    // The loaders: with null an open dialog asks. A file that cannot be
    // opened shows "The file %s could not be found." and answers false. A
    // preset file loads with the isolate switches and answers true once
    // opened (it is remembered then); a snapshot or morph answers whether
    // the synthesizer took it (a bad tag: false, no message).
    bool loadPresetFile(FileName_GP* file);
    bool loadSnapshotFile(FileName_GP* file);
    // The morph's program goes into the synthesizer; the morph is named
    // after the file; the chord settings and whether the synthesizer plays
    // stay as they were.
    bool loadMorphFile(FileName_GP* file);
    // Saves under a typed-in name in the preset (morph) folder: storeSaved,
    // storeNameExists when a file of that name is listed or already there
    // and overwrite is false, storeFailed without a folder, for a name that
    // is not a plain file name (empty, ".", "..", a separator or a control
    // character), or when the save failed.
    int32_t storePresetByName(const char* name, bool overwrite);
    // A typed-in name that can only name a file directly inside its folder:
    // not empty, not "." or "..", no path separator, no control character.
    static bool isPlainFileName(const char* name);
    int32_t storeMorphByName(const char* name, bool overwrite);
    // Step through the current morph list (the sampler morphs in wave-synth
    // mode, else the synth morphs), wrapping, and load the entry: false when
    // the list has no other entry.
    bool loadNextMorph(FileName_GP* file);
    bool loadPreviousMorph(FileName_GP* file);
    // Show a list as a popup menu and load the file chosen.
    bool popupPresetList(FileName_GP* file, const Point* at);
    bool popupMorphList(FileName_GP* file, const Point* at);
    bool popupSynthMorphList(FileName_GP* file, const Point* at);
    bool popupSamplerMorphList(FileName_GP* file, const Point* at);
    // 0 an oscillator-synth morph, 1 a wave-synth morph, -2 one of the
    // oldest version (which stores no kind), -1 a file that cannot be
    // opened, has no tag or holds no program.
    int32_t readMorphKind(const FileName_GP* file) const;
    // Where the oldest morphs go: true (the sampler list) for every file.
    bool isLegacySamplerMorph(const FileName_GP* file) const;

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
    // Set once setUp has built everything and scanned the content folders;
    // the editor's panels leave their timer ticks alone until then.
    std::atomic<bool> setUpFinished{false};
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
    // The content file lists, made by the first scan.
    std::unique_ptr<FilePopupSelector> presetList;
    std::unique_ptr<FilePopupSelector> snapshotList;
    std::unique_ptr<FilePopupSelector> synthMorphList;
    std::unique_ptr<FilePopupSelector> samplerMorphList;
    std::unique_ptr<FilePopupSelector> tapedeckList;
    std::unique_ptr<FilePopupSelector> sampleList;

private:
    // Shows the options dialog over the instrument's window: true when
    // confirmed, the values edited in place.
    bool showOptionsDialog(OptionValues& values);
    // One file dialog (mode 0 open, 1 save, 2 choose a folder) for the group
    // (null: every file), starting at `start`: true with *result set when
    // confirmed. The GUI's file dialogs plug in here.
    bool runFileDialog(int mode, const FileTypeGroupHandle_GP* group, const FileName_GP& start,
                       FileName_GP* result);
    // Rebuilds one list (see scanAllContentFolders).
    void rescanList(int list);
    // Runs the list's scan, behind a progress dialog titled `title` while the
    // editor window is open, otherwise here.
    void runScan(FilePopupSelector& list, const char* title);
    // A list that is not being filled right now by a scan behind a progress
    // dialog (null for one that is, or none).
    FilePopupSelector* readyList(const std::unique_ptr<FilePopupSelector>& list) const;
    // The save pattern: choose or take the name, give it the type and its
    // extension, write it whole through `write`.
    template <typename Writer>
    bool saveContentFile(FileName_GP* file, const FileName_GP& startFolder, const FileTypeGroupHandle_GP& group,
                         const FileTypeHandle_GP& type, FileName_GP* savedAs, Writer write);
    // The loaders' first steps: the name taken (or chosen in an open dialog
    // for the group) and the file opened for reading, with "The file %s
    // could not be found." when it cannot be; the name in *opened.
    bool openContentFile(FileName_GP* file, const FileTypeGroupHandle_GP& group, FileStorage_GP& storage,
                         FileName_GP* opened);
    // store*ByName: the name checked and put into the folder; false for a
    // name that is not a plain file name inside it.
    static bool fileInFolder(const FileName_GP& folder, const char* name, const FileTypeHandle_GP& type,
                             FileName_GP* file);
    // The current morph list.
    FilePopupSelector* currentMorphList() const;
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
    // What the worker behind a progress dialog works on while the dialog
    // runs: calls that reach the instrument meanwhile (the host's, through
    // the dialog's loop) leave these alone.
    FilePopupSelector* listInScan = nullptr;
    AudioBuffer* sampleInLoad = nullptr;
};
