#include "Lumivant APP/SibrantAppFiles.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Files/FileTypeManager_GP.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppAutomation.h"
#include "Streams/Stream_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One set per loaded library, empty until the start-up registers the types.
FileTypeRegistration_GP registration;
bool registered = false;

FileTypeGroupHandle_GP contentGroup;
FileTypeGroupHandle_GP presetGroup;
FileTypeGroupHandle_GP morphGroup;
FileTypeGroupHandle_GP snapshotGroup;
FileTypeGroupHandle_GP midiMapGroup;

FileTypeHandle_GP presetType;
FileTypeHandle_GP morphType;
FileTypeHandle_GP snapshotType;
FileTypeHandle_GP midiMapType;

constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

struct GroupRow {
    FileTypeGroupHandle_GP* handle;
    const char* name;
    const char* pluralName;
};

// Registered in this order.
const GroupRow kGroups[] = {
    {&contentGroup, "Ostrune", "Ostrune Files"},
    {&presetGroup, "Ostrune Preset", "Ostrune Presets"},
    {&morphGroup, "Morph", "Morphs"},
    {&snapshotGroup, "Snapshot", "Snapshots"},
    {&midiMapGroup, "MIDI Map", "MIDI Maps"},
};

struct TypeRow {
    FileTypeHandle_GP* handle;
    const char* name;
    const char* pluralName;
    const char* extension;
    // Zero-terminated, as the registry takes it; it does not keep them.
    std::uint32_t typeCodes[2];
};

// Registered after the groups, in this order.
const TypeRow kTypes[] = {
    {&presetType, "Ostrune Preset", "Ostrune Presets", "kra", {fourCharCode("KRal"), 0}},
    {&morphType, "Morph", "Morphs", "krm", {fourCharCode("KRsm"), 0}},
    {&snapshotType, "Snapshot", "Snapshots", "krs", {fourCharCode("KRss"), 0}},
    {&midiMapType, "MIDI Map", "MIDI Maps", "kri", {fourCharCode("KRmi"), 0}},
};

struct MemberRow {
    const FileTypeHandle_GP* type;
    const FileTypeGroupHandle_GP* group;
};

// The MIDI map stays out of the content group: nothing loads MIDI maps
// through the content dialogs.
const MemberRow kMembers[] = {
    {&presetType, &contentGroup},  {&morphType, &contentGroup},
    {&snapshotType, &contentGroup}, {&presetType, &presetGroup},
    {&morphType, &morphGroup},      {&snapshotType, &snapshotGroup},
    {&midiMapType, &midiMapGroup},
};

void clearHandles()
{
    for (const GroupRow& row : kGroups)
        *row.handle = FileTypeGroupHandle_GP();
    for (const TypeRow& row : kTypes)
        *row.handle = FileTypeHandle_GP();
}

} // namespace

const FileTypeRegistration_GP& contentTypesRegistration = registration;
const bool& contentTypesRegistered = registered;

const FileTypeGroupHandle_GP& contentFileGroup = contentGroup;
const FileTypeGroupHandle_GP& presetFileGroup = presetGroup;
const FileTypeGroupHandle_GP& morphFileGroup = morphGroup;
const FileTypeGroupHandle_GP& snapshotFileGroup = snapshotGroup;
const FileTypeGroupHandle_GP& midiMapFileGroup = midiMapGroup;

const FileTypeHandle_GP& presetFileType = presetType;
const FileTypeHandle_GP& morphFileType = morphType;
const FileTypeHandle_GP& snapshotFileType = snapshotType;
const FileTypeHandle_GP& midiMapFileType = midiMapType;

void registerFileTypes()
{
    FileTypeManager_GP::beginRegistration(&registration);
    // Another registration still open: adding our types now would put them
    // into that registration, where our release could never remove them.
    // Leave the handles null ("Unknown") instead.
    if (registration.number < 0) {
        clearHandles();
        registered = true;
        return;
    }
    for (const GroupRow& row : kGroups)
        FileTypeManager_GP::registerGroup(row.handle, row.name, row.pluralName);
    for (const TypeRow& row : kTypes)
        FileTypeManager_GP::registerType(row.handle, row.name, row.pluralName, row.extension,
                                         row.typeCodes);
    for (const MemberRow& row : kMembers)
        FileTypeManager_GP::addTypeToGroup(*row.type, *row.group);
    FileTypeManager_GP::endRegistration(registration);
    registered = true;
}

void releaseFileTypes()
{
    if (!registered)
        return;
    // A registration that is no longer the latest is ignored by the
    // registry, so a second call does nothing. The flag stays set.
    FileTypeManager_GP::unregister(registration);
    // The registry has deleted the types and groups: drop the pointers
    // rather than keep them dangling; null reads as "Unknown".
    clearHandles();
}

void writeByteOrderTag(Stream_GP& stream)
{
    stream.writeBytes(kNativeByteOrderTag, kByteOrderTagLength);
    stream.setByteOrder(Stream_GP::kLittleEndian);
}

bool readByteOrderTag(Stream_GP& stream, const std::uint8_t* nativeTag,
                      const std::uint8_t* swappedTag, std::uint32_t length)
{
    std::vector<std::uint8_t> bytes(length);
    const std::uint32_t got = stream.readBytes(bytes.data(), length);
    // A short read leaves zeros at the end, which would match the tags'
    // trailing zeros: only a complete tag counts.
    if (got != length)
        return false;
    if (std::equal(bytes.begin(), bytes.end(), nativeTag)) {
        stream.setByteOrder(Stream_GP::kLittleEndian);
        return true;
    }
    if (std::equal(bytes.begin(), bytes.end(), swappedTag)) {
        stream.setByteOrder(Stream_GP::kBigEndian);
        return true;
    }
    return false;
}

bool checkByteOrderTag(Stream_GP& stream)
{
    return readByteOrderTag(stream, kNativeByteOrderTag, kSwappedByteOrderTag,
                            kByteOrderTagLength);
}

// ===========================================================================
// Options

namespace {

Registry_GP* preferences()
{
    return Registry_GP::instance;
}

} // namespace

void SibrantApp::loadOptions()
{
    Registry_GP* store = preferences();
    std::int32_t channel = 16;
    if (store && store->getInt("vocoder midi chan", 16, &channel) && vocoder)
        vocoder->setMidiChannel(channel);
    if (store && store->getInt("tape midi chan", 16, &channel)) {
        if (tape)
            tape->setChannel(channel);
        if (liveInputA)
            liveInputA->setChannel(channel);
        if (vocoder)
            vocoder->setFxMidiChannelA(channel);
    }
    if (store && store->getInt("synth midi chan", 16, &channel)) {
        if (synth)
            synth->setChannel(channel);
        if (liveInputB)
            liveInputB->setChannel(channel);
        if (vocoder)
            vocoder->setFxMidiChannelB(channel);
    }
    if (store && store->getInt("control midi chan", 16, &channel))
        setControlMidiChannel(channel);
    float range = 3.0f;
    if (store && store->getFloat("pitchbend range", 3.0f, &range) && synth)
        synth->setPitchBendRange(range);
    bool on = true;
    if (store)
        store->getBool("isolate volume", true, &on);
    isolateVolume = on;
    on = true;
    if (store)
        store->getBool("isolate bands", true, &on);
    isolateBands = on;
    on = true;
    if (store)
        store->getBool("isolate SR", true, &on);
    isolateSampleRate = on;
}

// ===========================================================================
// Content folders and samples

namespace {

// The five content folders below the content root, and where each is stored.
struct ContentFolder
{
    FileName_GP SibrantApp::*folder;
    const char* subFolder;
    const char* valueName;
};

constexpr ContentFolder contentFolders[] = {
    {&SibrantApp::presetFolder, "presets", "kra files"},
    {&SibrantApp::morphFolder, "morphs", "krm files"},
    {&SibrantApp::snapshotFolder, "snapshots", "krs files"},
    {&SibrantApp::sampleFolder, "samples", "samples"},
    {&SibrantApp::tapedeckFolder, "samples", "tapedeck files"},
};

bool readFolder(const char* valueName, FileName_GP& folder)
{
    std::string text;
    if (!preferences() || !preferences()->getString(valueName, "", &text))
        return false;
    folder.clear();
    folder.setPath(text);
    return true;
}

} // namespace

void SibrantApp::initContentFolders()
{
    for (FileName_GP* f : {&presetsRootFolder, &presetFolder, &snapshotFolder, &morphFolder, &sampleFolder,
                           &tapedeckFolder, &midiMapFolder, &lastAudioFile, &currentPresetFile})
        f->clear();
    if (readFolder("presets dir", presetsRootFolder))
        makeDefaultContentFolders();
    readFolder("kra files", presetFolder);
    readFolder("krs files", snapshotFolder);
    readFolder("krm files", morphFolder);
    readFolder("samples", sampleFolder);
    readFolder("tapedeck files", tapedeckFolder);
    readFolder("midi map files", midiMapFolder);
}

void SibrantApp::makeDefaultContentFolders()
{
    // The root's path names a folder: a stored text without the closing
    // separator still means the folder itself.
    std::string base = presetsRootFolder.getPath();
    if (!base.empty() && base.back() != '/')
        base += '/';
    for (const ContentFolder& c : contentFolders) {
        FileName_GP& folder = this->*c.folder;
        folder.clear();
        if (!base.empty())
            folder.setPath(base + c.subFolder + "/");
    }
}

void SibrantApp::storeContentFolders()
{
    if (Registry_GP* store = preferences())
        for (const ContentFolder& c : contentFolders)
            store->setString(c.valueName, (this->*c.folder).getFullPath());
}

void SibrantApp::scanAllContentFolders()
{
    // The file lists of the editor's popup selectors are rebuilt here once
    // they exist; the views follow.
    if (editor)
        editor->applyViews();
}

int32_t SibrantApp::loadSample(const FileName_GP* file, AudioBuffer* sample)
{
    if (!file || !sample)
        return 1;
    const bool previous = container ? container->setProcessingEnabled(false) : false;
    const int32_t result = sample->load(*file);
    if (container)
        container->setProcessingEnabled(previous);
    return result;
}

void SibrantApp::showFileError(const FileName_GP& file, int32_t code)
{
    const char* what = "unknown error occurred";
    switch (code) {
    case -1: what = "out of memory error"; break;
    case 1: what = "file not found"; break;
    case 2: what = "file format not supported"; break;
    case 3: what = "this file is corrupt."; break;
    default: break;
    }
    const std::string leaf = file.getName() + file.getExtension();
    char text[1024];
    std::snprintf(text, sizeof text, "ERROR: Ostrune\n   %s:\n   %s", leaf.c_str(), what);
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}

bool SibrantApp::chooseAudioFile(FileName_GP* /*file*/, bool /*filePlayer*/)
{
    return false;
}

bool SibrantApp::findSampleFile(const FileName_GP& /*wanted*/, FileName_GP* /*found*/)
{
    return false;
}

bool SibrantApp::findTapeFile(const FileName_GP& /*wanted*/, FileName_GP* /*found*/)
{
    return false;
}

// ===========================================================================
// The whole-instrument preset

namespace {

constexpr const char* totalHeader = "BWKRtotalV2.4";

// The headers the reader takes, with what each says of the record: whether
// the preset name follows the header, and the two layout switches of the
// editor's chunk. Records of the older versions are read with the current
// layout otherwise.
struct TotalHeader
{
    const char* text;
    bool hasPresetName;
    bool breakpointChunkHasHeader;
    bool editorChunkHasFourViewFlags;
};

constexpr TotalHeader totalHeaders[] = {
    {"BWKRtotalV2.4", true, true, false},
    {"BWKRtotalV1.9", false, false, true},
    {"BWKRtotalV2.0", false, false, true},
    {"BWKRtotalV2.1", false, false, true},
    {"BWKRtotalV2.2", false, true, false},
    {"BWKRtotalV2.3", false, true, false},
};

constexpr int masterVolumeParameter = 20;

// Processing suspended and the read marked for the length of one read,
// whichever way it ends.
class PresetReadScope
{
public:
    explicit PresetReadScope(SibrantApp& app) : app_(app)
    {
        app_.presetReadInProgress.store(true);
        previous_ = app_.container ? app_.container->setProcessingEnabled(false) : false;
    }
    ~PresetReadScope()
    {
        if (app_.container)
            app_.container->setProcessingEnabled(previous_);
        app_.presetReadInProgress.store(false);
    }
    PresetReadScope(const PresetReadScope&) = delete;
    PresetReadScope& operator=(const PresetReadScope&) = delete;

private:
    SibrantApp& app_;
    bool previous_ = false;
};

} // namespace

void SibrantApp::setPresetName(const char* name)
{
    // At most 127 characters: a longer name is cut.
    copyBounded(presetName, name ? name : "", presetNameCapacity);
}

void SibrantApp::getPresetName(char* name) const
{
    if (name)
        std::memcpy(name, presetName, presetNameCapacity);
}

bool SibrantApp::writeTotalChunk(Stream_GP& stream)
{
    KolmApp* engine = getEngine();
    writeByteOrderTag(stream);
    stream.writeShortString(totalHeader);
    stream.writeShortString(presetName);
    stream.writeUInt16(static_cast<std::uint16_t>(engine ? engine->getFftChoiceIndex() : 1));
    stream.writeBool(engine && engine->isPowerOfTwoFft());
    std::int32_t q = 1, p = 1;
    if (container && container->getInterface())
        container->getSampleRateRatio(&q, &p);
    stream.writeUInt16(static_cast<std::uint16_t>(q));
    stream.writeUInt16(static_cast<std::uint16_t>(p));
    stream.writeBool(inputBIsSynth.load());
    stream.writeBool(inputAIsTape.load());
    if (synth) {
        synth->getChunk(stream, Synthesizer::programChunk);
        synth->getChunk(stream, Synthesizer::chordChunk);
    }
    if (liveInputA)
        liveInputA->getChunk(stream, Synthesizer::liveInputChunk);
    if (liveInputB)
        liveInputB->getChunk(stream, Synthesizer::liveInputChunk);
    if (mixer)
        mixer->getChunk(stream, Synthesizer::mixerChunk);
    if (tape)
        tape->getChunk(stream, Synthesizer::tapeChunk);
    if (vocoder)
        vocoder->getChunk(stream, LumivantVocoder::chunkKind);
    for (ControlRateModule* s : sources)
        if (s)
            s->getChunk(stream, ControlRateModule::chunkKind);
    stream.writeFloat(engine ? static_cast<float>(engine->getTempo()) : 120.0f);
    stream.writeBool(engine && engine->isHostSynced());
    if (editor) {
        editor->getChunk(stream, SibrantEditor::chunkType);
    } else {
        // Without an editor object its default state keeps the record whole.
        SibrantEditor defaults;
        defaults.getChunk(stream, SibrantEditor::chunkType);
    }
    for (MidiReceiver* r : {static_cast<MidiReceiver*>(liveInputA), static_cast<MidiReceiver*>(liveInputB),
                            static_cast<MidiReceiver*>(mixer), static_cast<MidiReceiver*>(synth),
                            static_cast<MidiReceiver*>(tape), static_cast<MidiReceiver*>(vocoder)})
        if (r)
            r->getMidiChunk(stream);
    for (ControlRateModule* s : sources)
        if (s)
            s->getMidiChunk(stream);
    if (velocitySequencer)
        velocitySequencer->getChunk(stream, ControlRateModule::chunkKind);
    if (chordSequencer)
        chordSequencer->getChunk(stream, ControlRateModule::chunkKind);
    return true;
}

bool SibrantApp::readTotalChunk(Stream_GP& stream, bool keepVolume, bool keepSampleRate, bool keepBands)
{
    if (!checkByteOrderTag(stream))
        return false;
    const bool complete = readTotalRecord(stream, keepVolume, keepSampleRate, keepBands);
    // Processing runs again by now, whichever way the read ended.
    if (editor)
        editor->applyViews();
    return complete;
}

bool SibrantApp::readTotalRecord(Stream_GP& stream, bool keepVolume, bool keepSampleRate, bool keepBands)
{
    PresetReadScope scope(*this);

    std::unique_ptr<char[]> header(stream.readShortString());
    const TotalHeader* format = nullptr;
    if (header && !stream.hasFailed())
        for (const TotalHeader& h : totalHeaders)
            if (std::strcmp(header.get(), h.text) == 0) {
                format = &h;
                break;
            }
    if (!format) {
        Message_GP::show("This file was saved using a previous, now unsupported, beta version.",
                         Message_GP::buttonsOk, Message_GP::answerNone);
        return false;
    }
    breakpointChunkHasHeader = format->breakpointChunkHasHeader;
    editorChunkHasFourViewFlags = format->editorChunkHasFourViewFlags;
    legacyModulationsLoaded = false;

    KolmApp* engine = getEngine();
    const float masterVolume = mixer ? mixer->getParameter(masterVolumeParameter) : 0.0f;
    const int32_t bandCount = vocoder ? vocoder->getBandCount() : 32;
    releaseSynthKeys();

    // Each part of the record is found only by reading all before it: the
    // first part that is refused or cut short ends the read (what follows
    // could only be misread), with at most that part's own message.
    const bool complete = [&]() -> bool {
        auto good = [&](bool partRead) { return partRead && !stream.hasFailed(); };
        if (format->hasPresetName) {
            std::unique_ptr<char[]> name(stream.readShortString());
            if (!good(name != nullptr))
                return false;
            setPresetName(name.get());
        }

        const std::int32_t fftChoice = stream.readInt16();
        const bool powerOfTwo = stream.readUInt8() != 0;
        const std::int32_t denominator = stream.readInt16();
        const std::int32_t numerator = stream.readInt16();
        const bool synthFeedsB = stream.readUInt8() != 0;
        const bool tapeFeedsA = stream.readUInt8() != 0;
        if (stream.hasFailed())
            return false;
        if (!keepBands && engine && fftChoice >= 0 && fftChoice < engine->getFftChoiceCount())
            engine->selectFftChoice(static_cast<std::uint16_t>(fftChoice), powerOfTwo);
        // Only the ratios the host interface has converters for.
        if (!keepSampleRate && denominator >= 1 && denominator <= 4 && numerator >= 1 && numerator <= 4)
            setInternalSampleRateRatio(true, denominator, numerator);
        setInputBSynth(synthFeedsB);
        setInputATape(tapeFeedsA);

        if (!synth || !good(synth->setChunk(stream, Synthesizer::programChunk) != 0) ||
            !good(synth->setChunk(stream, Synthesizer::chordChunk) != 0))
            return false;
        for (SibrantLiveInput* input : {liveInputA, liveInputB})
            if (!input || !good(input->setChunk(stream, Synthesizer::liveInputChunk) != 0))
                return false;
        if (!mixer || !good(mixer->setChunk(stream, Synthesizer::mixerChunk) != 0))
            return false;
        if (!tape || !good(tape->setChunk(stream, Synthesizer::tapeChunk) != 0))
            return false;
        if (!vocoder || !good(vocoder->setChunk(stream, LumivantVocoder::chunkKind) != 0))
            return false;
        if (keepBands)
            vocoder->setBandCount(bandCount);
        for (ControlRateModule* s : sources)
            if (!s || !good(s->setChunk(stream, ControlRateModule::chunkKind) != 0))
                return false;

        const float tempo = stream.readFloat();
        const bool hostSync = stream.readUInt8() != 0;
        if (stream.hasFailed())
            return false;
        if (engine) {
            // The sync first: an internal tempo is only taken while not synced.
            engine->setHostSync(hostSync);
            engine->setTempo(tempo);
        }

        if (editor) {
            if (!editor->setChunk(stream, SibrantEditor::chunkType))
                return false;
        } else {
            SibrantEditor scratch;
            scratch.setModel(this);
            if (!scratch.setChunk(stream, SibrantEditor::chunkType))
                return false;
        }

        for (MidiReceiver* r : {static_cast<MidiReceiver*>(liveInputA), static_cast<MidiReceiver*>(liveInputB),
                                static_cast<MidiReceiver*>(mixer), static_cast<MidiReceiver*>(synth),
                                static_cast<MidiReceiver*>(tape), static_cast<MidiReceiver*>(vocoder)})
            if (!r || !good(r->setMidiChunk(stream) != 0))
                return false;
        for (ControlRateModule* s : sources)
            if (!s || !good(s->setMidiChunk(stream) != 0))
                return false;
        for (StepSequencerModule* s : {velocitySequencer, chordSequencer})
            if (!s || !good(s->setChunk(stream, ControlRateModule::chunkKind) != 0))
                return false;
        return true;
    }();

    // What was read takes effect: the modulation amounts through the active
    // lists, the earlier modulation format on record.
    if ((vocoder && vocoder->loadedEarlierModsFormat()) ||
        (liveInputA && liveInputA->loadedEarlierModsFormat()) ||
        (liveInputB && liveInputB->loadedEarlierModsFormat()) || (mixer && mixer->loadedEarlierModsFormat()))
        legacyModulationsLoaded = true;
    rebuildModulation();
    if (keepVolume && mixer)
        mixer->setParameter(masterVolumeParameter, masterVolume);
    return complete;
}
