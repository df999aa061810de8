/*
 * Builds one instrument on the container's engine and then passes each change of mode, rate or
 * editor on to the units it concerns. setUp creates the vocoder, then the sound units, then the
 * modulation sources, and keeps plain pointers to them that releaseUnits later deletes. Those
 * pointers may be null, so most methods test them and do nothing for what is absent. Two gathering
 * methods, getReceivers and getModulationDestinations, give MIDI learn and modulation one list to
 * walk. A mode change goes to the unit that makes the sound and to the editor that shows it, when
 * there is one.
 */
#include "Lumivant APP/SibrantApp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Allocators/TryNew_GP.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/ListControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/TreeControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "InterfaceBase_AB.h"
#include "Menus/PopupMenu_KGL.h"
#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/FxSlotAutomation.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "Synth/Synthesizer.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "framework/FilePopupSelector.h"

namespace {

// The source list: names, editor source ids, which input an analysing
// source reads.
struct SourceKind
{
    // Takes exactly one argument: %s in rows with a side, %d in the others. setUpSources picks the
    // argument by testing side, so the two have to agree.
    const char* nameFormat;
    int number;       // filled into the name (LFO, sequencer) ...
    const char* side; // ... or the side (follower, detector)
    // startMidiLearn finds a source by this id among 11 to 20, so each id may appear only once.
    int sourceId;
    int inputIndex;
};

// The row order matters: makeSource picks the type from the row number, and the input modes
// address rows 6 to 9 directly. The ids do not follow the rows; row 4, the first sequencer, has id
// 19 while row 6 has 15.
constexpr SourceKind sourceKinds[SibrantApp::sourceCount] = {
    {"LFO        %d", 1, nullptr, 11, 0},
    {"LFO        %d", 2, nullptr, 12, 0},
    {"LFO        %d", 3, nullptr, 13, 0},
    {"LFO        %d", 4, nullptr, 14, 0},
    {"Seq        %d", 1, nullptr, 19, 0},
    {"Seq        %d", 2, nullptr, 20, 0},
    {"Env Fol      %s", 0, "A", 15, 0},
    {"Env Fol      %s", 0, "B", 16, 1},
    {"Voiced/Un  %s", 0, "A", 17, 0},
    {"Voiced/Un  %s", 0, "B", 18, 1},
};

// Rows 0 to 3 give LFOs, 4 and 5 step sequencers, 6 and 7 envelope followers, and the rest
// detectors. A null result means the object could not be made.
ControlRateModule* makeSource(int i)
{
    if (i < 4)
        return tryNew_GP<LFOModule>();
    if (i < 6)
        return tryNew_GP<StepSequencerModule>();
    if (i < 8)
        return tryNew_GP<EnvelopeFollowerModule>();
    return tryNew_GP<VoxDetectorModule>();
}

// Clearing the pointer makes a repeated release harmless, since deleting null does nothing, and
// lets the null tests elsewhere see that the object is gone.
template <typename T>
void deleteAndClear(T*& p)
{
    delete p;
    p = nullptr;
}

// Popup menus take this look unless they are given another.
struct PopupStyle
{
    uint32_t fontId;
    uint32_t background;
    uint32_t highlight;
    uint32_t shadow;
    uint32_t line;
    bool alternativeHighlightText;
};
constexpr PopupStyle popupDefaultStyle = {1, 0xFF8EA6B4, 0xFFFFFFFF, 0x7F000000, 0xFF85E1E1, false};

} // namespace

SibrantApp::SibrantApp() = default;

SibrantApp::~SibrantApp()
{
    // After releaseUnits this is already empty, and the reset does nothing.
    fxAutomation.reset();
    if (container)
        container->setProcessingEnabled(false);
}

// ---------------------------------------------------------------------------
// Construction and teardown

bool SibrantApp::initFolders()
{
    if (!foldersInitialised) {
        initContentFolders();
        foldersInitialised = true;
    }
    return true;
}

// Stops at the first step that fails and returns false without undoing the earlier ones. What was
// built stays in the fields, where releaseUnits finds and deletes it.
bool SibrantApp::setUp()
{
    KolmApp* engine = getEngine();
    if (!engine)
        return false;
    std::snprintf(statusText, sizeof statusText, "%s", "initializing FFT engine");
    statusProgress = 0.1f;

    // The vocoder comes before the units because the mixer is handed a pointer to it. Its FFT
    // size, overlap and rate are taken from the engine as they stand now.
    vocoder = tryNew_GP<LumivantVocoder>(engine, nullptr, engine->getFftSize(), engine->getOverlap(),
                                         static_cast<double>(engine->getSampleRate()), int16_t(2));
    if (!vocoder)
        return false;
    vocoder->setRoot(this);
    vocoder->setEditor(editor);
    engine->core = vocoder;
    engine->setRoot(this);

    // The order of the two calls is fixed: setUpSources hands its extra sequencers to the
    // synthesizer, which exists only once setUpUnits has succeeded.
    if (!setUpUnits(engine) || !setUpSources(engine))
        return false;

    // The effect automation is optional: if it cannot be made, set-up carries on without it. It is
    // built on a reference to the vocoder, so it must be destroyed before the vocoder is.
    fxAutomation.reset(tryNew_GP<FxSlotAutomation>(*vocoder));
    if (fxAutomation)
        fxAutomation->start();

    // Options are loaded after the units exist because the stored channels and pitch-bend range
    // are applied to them.
    loadOptions();
    scanAllContentFolders();
    setUpFinished.store(true, std::memory_order_relaxed);
    return true;
}

// Each unit goes through the same steps: made, wired, set up for the block size and rate, and only
// then registered with the engine. A failure therefore never leaves a unit registered that could
// not be set up.
bool SibrantApp::setUpUnits(KolmApp* engine)
{
    const int block = engine->getBlockSize();
    const float rate = engine->getSampleRate();
    auto wire = [&](Synthesizer* unit) {
        unit->owner = this;
        unit->container = container;
        unit->editor = editor;
    };
    // A unit whose set-up fails is deleted again.
    auto setUpUnit = [&](auto*& unit, int voices) {
        // A failed allocation is caught here, so the code below can pass on the result of
        // tryNew_GP without a test of its own.
        if (!unit)
            return false;
        // The links are set before setup runs, so the unit can already reach its root, container
        // and editor from there.
        wire(unit);
        if (!unit->setup(block, rate, voices)) {
            deleteAndClear(unit);
            return false;
        }
        return true;
    };

    synth = tryNew_GP<SibrantSynthesizer>();
    if (synth)
        synth->root = this;
    if (!setUpUnit(synth, synthVoices))
        return false;
    // Channel 16 means all channels; loadOptions replaces it later if a valid channel is stored.
    synth->setChannel(16);
    // Index 1 is the B side, the same as live input B below; index 0 is the A side, used by live
    // input A and the file player.
    synth->outputIndex = 1;
    // Samples loaded into the synthesizer follow the engine's rate.
    if (AudioBuffer* sample = synth->getSample())
        sample->setRateSource(container);
    engine->addGenerator(synth);
    synth->setUnitOff(true); // not feeding input B

    liveInputA = tryNew_GP<SibrantLiveInput>();
    if (!setUpUnit(liveInputA, 1))
        return false;
    liveInputA->outputIndex = 0;
    engine->addInput(liveInputA);

    liveInputB = tryNew_GP<SibrantLiveInput>();
    if (!setUpUnit(liveInputB, 1))
        return false;
    liveInputB->outputIndex = 1;
    engine->addInput(liveInputB);

    mixer = tryNew_GP<SibrantMixer>();
    if (mixer)
        mixer->vocoder = vocoder;
    if (!setUpUnit(mixer, 1))
        return false;
    engine->addMixer(mixer);
    // The dry lines follow the engine's latency from the start, not only
    // after the next FFT change.
    mixer->updateLatency(engine->getFftSize());

    tape = tryNew_GP<SibrantTape>();
    if (tape)
        tape->setRoot(this);
    if (!setUpUnit(tape, 1))
        return false;
    tape->outputIndex = 0;
    engine->addGenerator(tape);
    tape->setParameter(0, 1.0f); // not feeding input A
    return true;
}

// Builds the ten sources of the table and then the two private sequencers. The rate and block size
// are set by hand here because the objects are made without them.
bool SibrantApp::setUpSources(KolmApp* engine)
{
    const int block = engine->getBlockSize();
    const float rate = engine->getSampleRate();
    for (int i = 0; i < sourceCount; ++i) {
        ControlRateModule* source = makeSource(i);
        if (!source)
            return false;
        // Stored before anything else can fail, so that releaseUnits also deletes a source whose
        // block size was refused.
        sources[i] = source;
        source->owner = this;
        source->container = container;
        source->editor = editor;
        source->setSampleRate(rate);
        if (!source->setBlockSize(block))
            return false;
        source->rowIndex = i;
        const SourceKind& kind = sourceKinds[i];
        source->sourceId = kind.sourceId;
        source->inputIndex = kind.inputIndex;
        char name[ControlRateModule::nameCapacity];
        // Row 4 becomes "Seq", padding and "1"; row 6 becomes "Env Fol", padding and "A".
        if (kind.side)
            std::snprintf(name, sizeof name, kind.nameFormat, kind.side);
        else
            std::snprintf(name, sizeof name, kind.nameFormat, kind.number);
        source->setName(name);
        // Registration comes last, when the block size, id, input and name are all in place.
        engine->addModulationSource(source);
    }

    // The arpeggiator's two sequencers serve the synthesizer alone: not
    // registered, not named, and they report to no panel.
    for (StepSequencerModule** extra : {&velocitySequencer, &chordSequencer}) {
        *extra = tryNew_GP<StepSequencerModule>();
        if (!*extra)
            return false;
        (*extra)->owner = this;
        (*extra)->container = container;
        (*extra)->setSampleRate(rate);
        if (!(*extra)->setBlockSize(block))
            return false;
    }
    // Every velocity step starts at 1.0, while the chord sequencer keeps the values it was made
    // with.
    for (int step = 0; step < StepSequencerModule::maxSteps; ++step)
        velocitySequencer->setParameter(StepSequencerModule::firstStepParameter + step, 1.0f);
    synth->velocitySequencer = velocitySequencer;
    synth->chordSequencer = chordSequencer;
    return true;
}

// Processing is suspended first, so that no block runs on objects being deleted, and nothing here
// turns it on again. The effect automation goes before the vocoder it refers to, and the engine's
// pointers to the core and this root are cleared before the core is deleted. A partly built
// instrument is fine, as every step accepts null.
void SibrantApp::releaseUnits()
{
    if (container)
        container->setProcessingEnabled(false);
    if (fxAutomation)
        fxAutomation->stop();
    fxAutomation.reset();
    if (KolmApp* engine = getEngine()) {
        engine->core = nullptr;
        engine->setRoot(nullptr);
    }
    deleteAndClear(synth);
    deleteAndClear(liveInputA);
    deleteAndClear(liveInputB);
    deleteAndClear(mixer);
    deleteAndClear(tape);
    deleteAndClear(vocoder);
    // The loop variable is a reference to the pointer, so the array entry itself becomes null and
    // not just a copy.
    for (ControlRateModule*& source : sources)
        deleteAndClear(source);
    // The synthesizer, which was lent these two, is already gone at this point.
    deleteAndClear(velocitySequencer);
    deleteAndClear(chordSequencer);
    // This pointed at one of the sources just deleted, and rebuildModulation would otherwise still
    // use it.
    assignSource = nullptr;
    releaseFileLists();
}

// Replaces the pointer in every object that holds a copy of it. The two arpeggiator sequencers are
// left out because they were never given an editor.
void SibrantApp::setEditor(SibrantEditor* editorObject)
{
    editor = editorObject;
    // The casts give the braced list a single element type; a null unit stays null and is skipped.
    for (Synthesizer* unit : {static_cast<Synthesizer*>(synth), static_cast<Synthesizer*>(liveInputA),
                              static_cast<Synthesizer*>(liveInputB), static_cast<Synthesizer*>(mixer),
                              static_cast<Synthesizer*>(tape)})
        if (unit)
            unit->editor = editorObject;
    for (ControlRateModule* source : sources)
        if (source)
            source->editor = editorObject;
    if (vocoder)
        vocoder->setEditor(editorObject);
}

// ---------------------------------------------------------------------------
// The engine's notifications

void SibrantApp::processSpectra(SpectrumBuffer** spectra, int32_t count, int32_t hop)
{
    // Without a core the spectra are left as they came.
    if (vocoder)
        vocoder->process(spectra, count, hop);
}

void SibrantApp::setSampleRate(float rate)
{
    // The arpeggiator's sequencers are not registered with the engine, so
    // they follow its rate from here.
    if (velocitySequencer)
        velocitySequencer->setSampleRate(rate);
    if (chordSequencer)
        chordSequencer->setSampleRate(rate);
    if (editor)
        editor->setSampleRate(rate);
}

void SibrantApp::setFftSize(int32_t size)
{
    // The FFT size sets the latency, so the dry path has to be moved with it to stay in line with
    // the processed signal.
    if (mixer)
        mixer->updateLatency(size);
    if (editor)
        editor->setFftSize(size);
}

void SibrantApp::overlapChanged(int32_t overlap)
{
    if (editor)
        editor->notifyEngineValue(overlap);
}

// ---------------------------------------------------------------------------
// Modes

void SibrantApp::setInputBSynth(bool synthFeedsB)
{
    inputBIsSynth.store(synthFeedsB);
    if (synth)
        synth->setUnitOff(!synthFeedsB);
    if (editor)
        editor->setMorphPanelVisible(synthFeedsB);
    // Without the synthesizer the B-side analysers read the live input
    // before the units run; with it they read the synthesizer after them.
    const std::uint8_t phase = synthFeedsB ? 0 : 1;
    // Rows 7 and 9 are the follower and the detector that read input B.
    for (ControlRateModule* s : {sources[7], sources[9]})
        if (s)
            s->processPhase.store(phase, std::memory_order_relaxed);
}

void SibrantApp::setInputATape(bool tapeFeedsA)
{
    inputAIsTape.store(tapeFeedsA);
    // Parameter 0 works as an off switch: 0.0 while the file player feeds input A, 1.0 while it
    // does not.
    if (tape)
        tape->setParameter(0, tapeFeedsA ? 0.0f : 1.0f);
    if (editor)
        editor->setFileplayerVisible(tapeFeedsA);
    // Same rule as for input B: 1 when the analysers read the live input, 0 when they read the
    // unit that replaces it.
    const std::uint8_t phase = tapeFeedsA ? 0 : 1;
    // Rows 6 and 8 are the follower and the detector that read input A.
    for (ControlRateModule* s : {sources[6], sources[8]})
        if (s)
            s->processPhase.store(phase, std::memory_order_relaxed);
}

// A mode such as 5 leaves the vocoder in its previous mode but still reaches the mixer, and hides
// the editor's mix panel because it is not 3.
void SibrantApp::setVocoderMode(int32_t mode)
{
    if (vocoder && mode >= 0 && mode <= 3)
        vocoder->setMode(mode);
    if (mixer)
        mixer->setMode(mode);
    if (editor)
        editor->setMixPanelVisible(mode == 3);
}

void SibrantApp::setWaveSynthMode(bool wave)
{
    if (synth)
        synth->setWaveSynth(wave);
    if (editor)
        editor->setWaveSynthView(wave, true);
}

void SibrantApp::setGroupVocodingMode(bool on, bool relayout)
{
    if (vocoder)
        vocoder->setGroupVocoding(on);
    if (editor)
        editor->setGroupDisplays(on, relayout);
}

void SibrantApp::setBandCount(int32_t count)
{
    if (vocoder)
        vocoder->setBandCount(count);
    if (editor)
        editor->setBandCount(count);
}

// Missing units are skipped and the others packed from out[0], so a position does not identify a
// unit. The result is the number written; entries beyond capacity are dropped.
int SibrantApp::getModulationDestinations(ControlRateMatrix** out, int capacity) const
{
    ControlRateMatrix* all[] = {vocoder, synth, liveInputA, liveInputB, mixer, tape};
    int n = 0;
    for (ControlRateMatrix* m : all)
        if (m && n < capacity)
            out[n++] = m;
    return n;
}

void SibrantApp::setAssignMode(bool on, ControlRateModule* source)
{
    assignMode = on;
    assignSource = source;
    // Six matches the list in getModulationDestinations. A destination added there needs more room
    // here and in rebuildModulation, or it is silently cut off.
    ControlRateMatrix* destinations[6];
    const int n = getModulationDestinations(destinations, 6);
    for (int i = 0; i < n; ++i)
        destinations[i]->rebuildActiveLists(source, on);
    if (editor)
        editor->setAssignSource(source);
}

void SibrantApp::rebuildModulation()
{
    // The first pass rebuilds every destination for no source; the second repeats it for the
    // source being assigned, if there is one.
    ControlRateMatrix* destinations[6];
    const int n = getModulationDestinations(destinations, 6);
    for (int i = 0; i < n; ++i)
        destinations[i]->rebuildActiveLists(nullptr, false);
    // An assignment in progress keeps every target of its source editable.
    if (assignMode && assignSource)
        for (int i = 0; i < n; ++i)
            destinations[i]->rebuildActiveLists(assignSource, true);
}

void SibrantApp::setControlMidiChannel(int32_t channel)
{
    // The arpeggiator's two sequencers are not in this array and keep their own channel.
    for (ControlRateModule* s : sources)
        if (s)
            s->setChannel(channel);
    controlMidiChannel = channel;
}

void SibrantApp::setKeyPointsLocked(bool locked)
{
    // Stored before the refresh is requested, so the panel's next tick reads the new state.
    lockedKeyPoints.store(locked);
    // The morph panel's switch follows on its next tick.
    if (editor)
        if (ParameterDirtyTable* morph = editor->getDirtyTable(SibrantEditor::morphPanel))
            morph->requestRefresh();
}

// The denominator comes before the numerator. With fixed set, a denominator of 2 and a numerator
// of 1 run the engine at 24000 for a host rate of 48000.
void SibrantApp::setInternalSampleRateRatio(bool fixed, int32_t denominator, int32_t numerator)
{
    if (container)
        container->setSampleRateRatio(fixed, denominator, numerator);
}

// ---------------------------------------------------------------------------
// MIDI learn

int SibrantApp::getReceivers(MidiReceiver** out, int capacity) const
{
    // Nine fixed places come first and the sources follow, so source i is found at index 9 + i.
    MidiReceiver* list[9 + sourceCount] = {
        vocoder,
        vocoder ? vocoder->getFx(0) : nullptr,
        vocoder ? vocoder->getFx(1) : nullptr,
        vocoder ? vocoder->getCompressor() : nullptr,
        synth,
        liveInputA,
        liveInputB,
        mixer,
        tape};
    for (int i = 0; i < sourceCount; ++i)
        list[9 + i] = sources[i];
    int n = 0;
    // Null entries are copied and counted too, which keeps the positions fixed; callers must test
    // each entry before using it.
    for (MidiReceiver* r : list)
        if (n < capacity)
            out[n++] = r;
    return n;
}

// Arms one receiver and disarms the rest in a single pass. For id 15 the table search finds row 6,
// the follower on input A, and only that one is called with true.
void SibrantApp::startMidiLearn(int32_t parameterIndex, int32_t receiverId)
{
    if (receiverId < 0 || receiverId > 20 || receiverId == 7)
        return;
    // Stays null if the receiver asked for does not exist. No entry then compares equal, and every
    // receiver is called with false.
    MidiReceiver* armed = nullptr;
    switch (receiverId) {
    case 0: armed = mixer; break;
    case 1: armed = vocoder; break;
    case 2: armed = liveInputA; break;
    case 3: armed = liveInputB; break;
    case 4: armed = vocoder ? vocoder->getFx(0) : nullptr; break;
    case 5: armed = vocoder ? vocoder->getFx(1) : nullptr; break;
    case 6: armed = vocoder ? vocoder->getCompressor() : nullptr; break;
    case 8: armed = tape; break;
    // Two ids lead to the same synthesizer.
    case 9:
    case 10: armed = synth; break;
    default:
        // 11..14 LFOs, 15..18 followers and detectors, 19..20 sequencers:
        // the source whose editor id it is.
        for (ControlRateModule* s : sources)
            if (s && s->sourceId == receiverId)
                armed = s;
        break;
    }
    MidiReceiver* receivers[9 + sourceCount];
    const int n = getReceivers(receivers, 9 + sourceCount);
    for (int i = 0; i < n; ++i)
        if (receivers[i])
            receivers[i]->setLearn(parameterIndex, receivers[i] == armed);
}

// The results fill 53 to 102 without a gap: id 1 gives 53, ids 3 to 6 give 54 to 57, then 10 and 2
// give 58 and 59. Ids 11 to 49 give 60 to 98, and 51, 52, 54 and 55 give 99 to 102. Ids in
// between, such as 7 or 50, have no automation index.
int32_t SibrantApp::automationIndexOfSynthParameter(int32_t id)
{
    switch (id) {
    case 1: return 53;
    case 2: return 59;
    case 3: case 4: case 5: case 6: return id + 51;
    case 10: return 58;
    case 51: case 52: return id + 48;
    case 54: case 55: return id + 47;
    default: return id >= 11 && id <= 49 ? id + 49 : -1;
    }
}

// ---------------------------------------------------------------------------
// Queries and small services

bool SibrantApp::isRealtimeAudioThread() const
{
    if (!container || !container->isOnAudioThread())
        return false;
    // Without a host interface there is no sign of an offline render, so the audio thread counts
    // as real-time.
    InterfaceBase_AB* hostInterface = container->getInterface();
    return !(hostInterface && hostInterface->isOfflineProcessing());
}

KolmApp* SibrantApp::getEngine() const
{
    // The engine belongs to the container, so it is looked up on each call and not kept here.
    return container ? container->getEngine() : nullptr;
}

int32_t SibrantApp::getCpuLoad() const
{
    return container ? container->getCpuLoad() : 0;
}

bool SibrantApp::isGroupVocodingMode() const
{
    return vocoder && vocoder->isGroupVocoding();
}

bool SibrantApp::isMixMode() const
{
    // Mode 3 is the mix mode; the mixer's own setting is asked, as no copy is kept in the root.
    return mixer && mixer->getMode() == 3;
}

bool SibrantApp::isWaveSynthMode() const
{
    return synth && synth->isWaveSynth();
}

const DisplaySpectrum* const* SibrantApp::getInputSpectrumDisplay() const
{
    return vocoder ? vocoder->getInputDisplaySpectra() : nullptr;
}

const DisplaySpectrum* const* SibrantApp::getOutputSpectrumDisplay() const
{
    return vocoder ? vocoder->getOutputDisplaySpectra() : nullptr;
}

void SibrantApp::flashMidiIndicator()
{
    if (editor)
        editor->triggerMidiIndicator();
}

void SibrantApp::requestSynthFormRefresh()
{
    if (editor)
        editor->requestSynthFormRefresh();
}

void SibrantApp::releaseSynthKeys()
{
    if (synth)
        synth->selectChord(-1);
}

// ---------------------------------------------------------------------------
// The links of the engine, the file player and the synthesizer

bool SibrantApp::feedsInputAFromFilePlayer() const
{
    return inputAIsTape.load(std::memory_order_relaxed);
}

bool SibrantApp::filePlayerHoldsNote() const
{
    return tape && tape->isPlaying();
}

bool SibrantApp::isPresetReadInProgress() const
{
    return presetReadInProgress.load();
}

bool SibrantApp::isReadingPreset() const
{
    // Reads the same flag as isPresetReadInProgress, so one store serves both link methods.
    return presetReadInProgress.load();
}

bool SibrantApp::keyPointsLocked() const
{
    return lockedKeyPoints.load();
}

void SibrantApp::setLegacyData()
{
    legacyModulationsLoaded = true;
}

void SibrantApp::refreshSynthesizerPanel()
{
    requestSynthFormRefresh();
}

FileName_GP SibrantApp::getSamplesFolder() const
{
    // Returned by value, so the caller's copy does not follow a later change of folder.
    return sampleFolder;
}

int SibrantApp::loadSampleFile(const FileName_GP& file)
{
    // -1 means there is no synthesizer; any other case returns the load result of loadSample.
    return synth ? loadSample(&file, synth->getSample()) : -1;
}

bool SibrantApp::findSample(const FileName_GP& stored, FileName_GP& found)
{
    // Only adapts the link's reference parameter to the pointer that findSampleFile takes.
    return findSampleFile(stored, &found);
}

// ---------------------------------------------------------------------------
// Process-wide start-up

void SibrantApp::registerControlTypes()
{
    // The toolkit's eleven control types, in this order.
    SelectorControl_KGL::registerType();
    ShadeAreaControl_KGL::registerType();
    SwitchControl_KGL::registerType();
    LabelControl_KGL::registerType();
    ButtonMenu_KGL::registerType();
    ScopeControl_KGL::registerType();
    LevelMonitorControl_KGL::registerType();
    TextEditControl_KGL::registerType();
    TreeControl_KGL::registerType();
    ListControl_KGL::registerType();
    ValueEditControl_KGL::registerType();
    // The look of every popup menu.
    PopupMenu_KGL::setDefaultStyle(popupDefaultStyle.fontId, popupDefaultStyle.background,
                                   popupDefaultStyle.highlight, popupDefaultStyle.shadow, popupDefaultStyle.line,
                                   popupDefaultStyle.alternativeHighlightText);
}

// Static because the factory calls it from its own init, when no instrument exists yet. What it
// sets up serves all instances in the process.
void SibrantApp::registerStartupServices()
{
    registerControlTypes();
    Synthesizer::initPitchTable();
    registerFileTypes();
}
