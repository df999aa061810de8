/*
 * Handles the instrument's content on disk and its stored settings: registers the file types,
 * keeps the content folders and the popup lists searched from them, and saves and loads presets,
 * snapshots and morphs. Tables of member pointers tie a stored value to its dialog field and to
 * the setter or rescan that applies it. A changed folder is written to its member first and its
 * list rebuilt from there. Files begin with a byte order tag, and the whole preset is an untagged
 * sequence of parts that writer and reader must keep in the same order. Types must be registered
 * before a save, which refuses a null type handle.
 */
#include "Lumivant APP/SibrantAppFiles.h"

#include "Allocators/TryNew_GP.h"
#include "App/AppModule_UIA.h"
#include "Dialogs/Dialog_UIA.h"
#include "Dialogs/FileDialog_UIA.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Files/FileManager_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppAutomation.h"
#include "Streams/FileStorage_GP.h"
#include "Streams/SafeFileStorage_GP.h"
#include "Streams/Stream_GP.h"
#include "Synth/AudioBuffer.h"
#include "Synth/MidiReceiver.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"
#include "churns/LumivantVocoder.h"
#include "Windows/WindowParams.h"
#include "forms/Sibrant/AboutDialog.h"
#include "forms/Sibrant/FileSearchProgressDialog.h"
#include "forms/Sibrant/LoadSampleProgressDialog.h"
#include "forms/Sibrant/OptionsDialog.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "framework/FilePopupSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One set per loaded library, empty until the start-up registers the types.
FileTypeRegistration_GP registration;
// Set once registerFileTypes has run, even when the registration was refused, and left set by
// releaseFileTypes. It says that registration was attempted, not that the handles are non-null.
bool registered = false;

// These handles are null until registerFileTypes fills them through the tables below, and null
// again after clearHandles. Code that uses one has to cope with null, as saveContentFile does for
// the type.
FileTypeGroupHandle_GP contentGroup;
FileTypeGroupHandle_GP presetGroup;
FileTypeGroupHandle_GP morphGroup;
FileTypeGroupHandle_GP snapshotGroup;
FileTypeGroupHandle_GP midiMapGroup;

FileTypeHandle_GP presetType;
FileTypeHandle_GP morphType;
FileTypeHandle_GP snapshotType;
FileTypeHandle_GP midiMapType;

// Packs four characters into one number with the first in the top byte, so "KRal" gives
// 0x4B52616C. The array reference of length 5 makes a literal of another length a compile error.
// The step through unsigned char stops a character above 0x7F from sign-extending over the bytes
// beside it.
constexpr std::uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Holds the address of the handle, not its value, so that registration can fill the handle and
// clearHandles can reset it through the same row.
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

// Like GroupRow, points at the handle to be filled. The extension has no dot.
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

// Pairs by address because the table is built while the handles are still null; registerFileTypes
// reads the values through these pointers once both are filled.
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

// Works from the registration tables, so a handle added to one of them is cleared here without
// further change. A handle kept outside the tables would be left dangling after a release.
void clearHandles()
{
    for (const GroupRow& row : kGroups)
        *row.handle = FileTypeGroupHandle_GP();
    for (const TypeRow& row : kTypes)
        *row.handle = FileTypeHandle_GP();
}

} // namespace

// The other files see the variables above through const references: they follow each later change,
// registration and release included, but cannot assign to them.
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

// Opens a registration, adds groups, types and memberships, and closes it. The steps depend on
// each other: a membership needs the handles that the two loops before it have filled. A negative
// registration number after the opening call means that it was refused.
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
    // The handles are dereferenced here for the first time, so this loop must stay behind the two
    // that fill them.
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

// Must be the first thing written to a content file. It also fixes the stream to little-endian, so
// the numbers that follow have one layout on every platform, and the readers expect exactly this
// tag before their own data.
void writeByteOrderTag(Stream_GP& stream)
{
    stream.writeBytes(kNativeByteOrderTag, kByteOrderTagLength);
    stream.setByteOrder(Stream_GP::kLittleEndian);
}

// Reads length bytes and compares them with both forms of the tag; the one that matches decides
// how later numbers on this stream are decoded. Both tags must hold at least length bytes. When
// neither matches, the byte order is left as it was, but the bytes have been consumed, so the
// caller cannot retry from the same position.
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

// May be null, so callers test the result before using it. Without a store the options still work
// for the session; they are just not kept.
Registry_GP* preferences()
{
    return Registry_GP::instance;
}

constexpr const char* isolateVolumeValue = "isolate volume";
constexpr const char* isolateBandsValue = "isolate bands";
constexpr const char* isolateSampleRateValue = "isolate SR";
constexpr const char* pitchBendValue = "pitchbend range";
constexpr const char* presetsRootValue = "presets dir";

// A channel option, the receivers it sets and its field of the dialog.
struct ChannelOption
{
    // One row carries an option both ways: loadOptions and applyOptionValues call apply with the
    // channel, and applyOptionValues takes it from field. A new row here also needs its line in
    // getOptionValues and showOptionsDialog, which name the fields one by one.
    const char* valueName;
    void (SibrantApp::*apply)(int32_t);
    int32_t SibrantApp::OptionValues::*field;
};

// In the order the dialog stores them.
constexpr ChannelOption channelOptions[] = {
    {"vocoder midi chan", &SibrantApp::setVocoderGroupChannel, &SibrantApp::OptionValues::vocoderChannel},
    {"tape midi chan", &SibrantApp::setTapeGroupChannel, &SibrantApp::OptionValues::tapeChannel},
    {"synth midi chan", &SibrantApp::setSynthGroupChannel, &SibrantApp::OptionValues::synthChannel},
    {"control midi chan", &SibrantApp::setControlMidiChannel, &SibrantApp::OptionValues::controlChannel},
};

// An isolate switch, its root field and its field of the dialog.
struct IsolateOption
{
    // The same name is used for reading in loadOptions and writing in applyOptionValues; changing
    // it would lose the user's stored choice.
    const char* valueName;
    bool SibrantApp::*root;
    bool SibrantApp::OptionValues::*field;
};

constexpr IsolateOption isolateOptions[] = {
    {isolateVolumeValue, &SibrantApp::isolateVolume, &SibrantApp::OptionValues::isolateVolume},
    {isolateBandsValue, &SibrantApp::isolateBands, &SibrantApp::OptionValues::isolateBands},
    {isolateSampleRateValue, &SibrantApp::isolateSampleRate, &SibrantApp::OptionValues::isolateSampleRate},
};

// A stored channel outside 0..15 and 16 (all) would make its receivers
// deaf to every message: it counts as not stored.
bool isValidChannel(std::int32_t channel)
{
    return channel >= 0 && channel <= MidiReceiver::omniChannel;
}

// Processing suspended through the container for one scope.
class ProcessingSuspension
{
public:
    // Remembers the state it replaced instead of simply switching processing on again at the end.
    // Scopes can therefore nest: an inner one gets false back and restores false, and processing
    // resumes when the outermost ends. With a null container it does nothing.
    explicit ProcessingSuspension(KolmProductImpl* container) : container_(container)
    {
        if (container_)
            previous_ = container_->setProcessingEnabled(false);
    }
    ~ProcessingSuspension()
    {
        if (container_)
            container_->setProcessingEnabled(previous_);
    }
    // A copy would restore the state a second time, and the first of the two destructors would
    // switch processing on while the other scope still needs it off.
    ProcessingSuspension(const ProcessingSuspension&) = delete;
    ProcessingSuspension& operator=(const ProcessingSuspension&) = delete;

private:
    KolmProductImpl* container_;
    bool previous_ = false;
};

} // namespace

void SibrantApp::setVocoderGroupChannel(int32_t channel)
{
    // The core hands it on to its compressor.
    if (vocoder)
        vocoder->setMidiChannel(channel);
}

// One setting covers the tape, live input A and the effects of slot A, so that they answer to the
// same channel. setSynthGroupChannel does the same for the B side. Parts that do not exist yet are
// skipped and do not get the channel later by themselves.
void SibrantApp::setTapeGroupChannel(int32_t channel)
{
    if (tape)
        tape->setChannel(channel);
    if (liveInputA)
        liveInputA->setChannel(channel);
    if (vocoder)
        vocoder->setFxMidiChannelA(channel);
}

void SibrantApp::setSynthGroupChannel(int32_t channel)
{
    if (synth)
        synth->setChannel(channel);
    if (liveInputB)
        liveInputB->setChannel(channel);
    if (vocoder)
        vocoder->setFxMidiChannelB(channel);
}

// Call it after the synthesizer, tape, inputs and vocoder exist: a value whose receiver is missing
// is dropped without a trace. Folders are not read here but in initContentFolders.
void SibrantApp::loadOptions()
{
    Registry_GP* store = preferences();
    // Missing values leave the receivers and the synthesizer as they were
    // made (all channels, a range of 3 semitones).
    for (const ChannelOption& option : channelOptions) {
        std::int32_t channel = MidiReceiver::omniChannel;
        // The setter runs just when a value was found and is valid. A stored 5 is applied and 16
        // means all channels, while a stored 17 or -1 is passed over and the receiver keeps its
        // present channel.
        if (store && store->getInt(option.valueName, MidiReceiver::omniChannel, &channel) && isValidChannel(channel))
            (this->*option.apply)(channel);
    }
    float range = 3.0f;
    if (store && store->getFloat(pitchBendValue, 3.0f, &range) && std::isfinite(range) && synth)
        synth->setPitchBendRange(range);
    // The switches are always set: true unless stored otherwise.
    for (const IsolateOption& option : isolateOptions) {
        // Preset to true so that the switch has a definite value when there is no store to ask.
        bool on = true;
        if (store)
            store->getBool(option.valueName, true, &on);
        this->*option.root = on;
    }
}

// Takes the values from the live objects, not from the store, so the dialog shows what is in
// effect. For a missing part it falls back to the same defaults as loadOptions: all channels and 3
// semitones.
SibrantApp::OptionValues SibrantApp::getOptionValues() const
{
    OptionValues values;
    values.presetFolder = presetFolder;
    values.morphFolder = morphFolder;
    values.snapshotFolder = snapshotFolder;
    values.sampleFolder = sampleFolder;
    values.tapedeckFolder = tapedeckFolder;
    values.vocoderChannel = vocoder ? vocoder->getChannel() : MidiReceiver::omniChannel;
    values.tapeChannel = tape ? tape->getChannel() : MidiReceiver::omniChannel;
    values.synthChannel = synth ? synth->getChannel() : MidiReceiver::omniChannel;
    values.controlChannel = controlMidiChannel;
    values.pitchBendRange = synth ? synth->getPitchBendRange() : 3.0f;
    for (const IsolateOption& option : isolateOptions)
        values.*option.field = this->*option.root;
    return values;
}

// Works on a copy. After a cancelled dialog the copy goes to applyOptionValues unconfirmed, and
// nothing changes.
void SibrantApp::runOptionsDialog()
{
    OptionValues values = getOptionValues();
    values.confirmed = showOptionsDialog(values);
    applyOptionValues(values);
}

// The values go in as the dialog's initial state and are overwritten after OK alone, so on a false
// return the caller still has what it passed. Without a window to sit on, the dialog is not shown
// and the answer is the same as for Cancel.
bool SibrantApp::showOptionsDialog(OptionValues& values)
{
    WindowBase_UIA* window = getDialogWindow();
    if (!window)
        return false;
    OptionsDialog dialog(window, resources);
    dialog.setPresetFolder(values.presetFolder);
    dialog.setMorphFolder(values.morphFolder);
    dialog.setSnapshotFolder(values.snapshotFolder);
    dialog.setSampleFolder(values.sampleFolder);
    dialog.setTapedeckFolder(values.tapedeckFolder);
    // The order here must match the indices used to read the channels back below: vocoder,
    // tapedeck, synthesizer, control. Swapping two entries would exchange those channels each time
    // the user presses OK.
    dialog.midiChannels = {values.vocoderChannel, values.tapeChannel, values.synthChannel, values.controlChannel};
    dialog.pitchbendRange = values.pitchBendRange;
    dialog.isolateMasterVolume = values.isolateVolume;
    dialog.isolateAnalysisBands = values.isolateBands;
    dialog.isolateSamplingRate = values.isolateSampleRate;
    dialog.run();
    // Only OK confirms: neither Cancel (0) nor a dialog closed otherwise
    // (-1, the close box or Escape) changes anything.
    if (dialog.getResult() != 1)
        return false;
    values.presetFolder = dialog.getFolder(OptionsDialog::presetFolder);
    values.morphFolder = dialog.getFolder(OptionsDialog::morphFolder);
    values.snapshotFolder = dialog.getFolder(OptionsDialog::snapshotFolder);
    values.sampleFolder = dialog.getFolder(OptionsDialog::sampleFolder);
    values.tapedeckFolder = dialog.getFolder(OptionsDialog::tapedeckFolder);
    values.vocoderChannel = dialog.midiChannels[OptionsDialog::vocoderChannel];
    values.tapeChannel = dialog.midiChannels[OptionsDialog::tapedeckChannel];
    values.synthChannel = dialog.midiChannels[OptionsDialog::synthChannel];
    values.controlChannel = dialog.midiChannels[OptionsDialog::controlChannel];
    values.pitchBendRange = dialog.pitchbendRange;
    values.isolateVolume = dialog.isolateMasterVolume;
    values.isolateBands = dialog.isolateAnalysisBands;
    values.isolateSampleRate = dialog.isolateSamplingRate;
    return true;
}

namespace {

// The five content folders, where each is stored, and its field in the dialog.
struct ContentFolder
{
    // The folder member is the value in use, valueName its key in the store, and subFolder its
    // default place under the presets root. The rescan function rebuilds the lists that are filled
    // from this folder.
    FileName_GP SibrantApp::*folder;
    const char* subFolder;
    const char* valueName;
    FileName_GP SibrantApp::OptionValues::*field;
    void (SibrantApp::*rescan)();
};

// In the order of the dialog: preset, morph, snapshot, samples, file player.
constexpr ContentFolder contentFolders[] = {
    {&SibrantApp::presetFolder, "presets", "kra files", &SibrantApp::OptionValues::presetFolder,
     &SibrantApp::scanPresetFiles},
    {&SibrantApp::morphFolder, "morphs", "krm files", &SibrantApp::OptionValues::morphFolder,
     &SibrantApp::scanMorphFiles},
    {&SibrantApp::snapshotFolder, "snapshots", "krs files", &SibrantApp::OptionValues::snapshotFolder,
     &SibrantApp::scanSnapshotFiles},
    {&SibrantApp::sampleFolder, "samples", "samples", &SibrantApp::OptionValues::sampleFolder,
     &SibrantApp::scanSampleFiles},
    // The file player's files sit with the samples unless chosen apart.
    {&SibrantApp::tapedeckFolder, "samples", "tapedeck files", &SibrantApp::OptionValues::tapedeckFolder,
     &SibrantApp::scanTapedeckFiles},
};

} // namespace

// Puts a confirmed set of options into effect and stores it in one go: switches, channels and
// pitch bend range first, then the folders, whose rescans can take long.
void SibrantApp::applyOptionValues(const OptionValues& values)
{
    if (!values.confirmed)
        return;
    Registry_GP* store = preferences();
    for (const IsolateOption& option : isolateOptions) {
        this->*option.root = values.*option.field;
        if (store)
            store->setBool(option.valueName, values.*option.field);
    }
    for (const ChannelOption& option : channelOptions) {
        const std::int32_t channel = values.*option.field;
        // A channel out of range is neither applied nor stored, and the remaining options are
        // still handled.
        if (!isValidChannel(channel))
            continue;
        (this->*option.apply)(channel);
        if (store)
            store->setInt(option.valueName, channel);
    }
    if (std::isfinite(values.pitchBendRange)) {
        if (synth)
            synth->setPitchBendRange(values.pitchBendRange);
        if (store)
            store->setFloat(pitchBendValue, values.pitchBendRange);
    }

    bool changed = false;
    {
        // A single suspension spans the whole loop, so several changed folders stop processing
        // once and not once per rescan. It also covers the update of the editor's views.
        ProcessingSuspension suspended(container);
        for (const ContentFolder& c : contentFolders) {
            const FileName_GP& chosen = values.*c.field;
            // Compares full paths so that an unchanged folder costs no search. If the user changed
            // just the morph folder, scanMorphFiles alone runs, though that fills two lists.
            if (chosen.getFullPath() == (this->*c.folder).getFullPath())
                continue;
            // Assign before the rescan: rescanList takes the folder from this member, and in the
            // other order it would search the old place.
            this->*c.folder = chosen;
            if (store)
                store->setString(c.valueName, chosen.getFullPath());
            (this->*c.rescan)();
            changed = true;
        }
        if (changed && editor)
            editor->applyViews();
    }
}

// ===========================================================================
// Content folders and file lists

namespace {

// A stored folder text names a folder even without its closing '/'.
bool readFolder(const char* valueName, FileName_GP& folder)
{
    // Tells a value that is not stored from one stored as empty. The first answers false and
    // leaves the folder as it was, so a default set before survives; the second answers true with
    // the folder cleared.
    std::string text;
    if (!preferences() || !preferences()->getString(valueName, "", &text))
        return false;
    folder.clear();
    if (!text.empty())
        folder.setFolder(text);
    return true;
}

// The six lists: the folder each searches, its filter (null: the built-in
// audio-file group), whether it keeps one morph kind and which, the first
// number of its menu ids, and the title of its progress dialog.
struct FileList
{
    // The row holds pointers to the app's members, so one routine, rescanList, can serve the six
    // lists. The two morph rows name the same folder and differ in samplerMorphs.
    std::unique_ptr<FilePopupSelector> SibrantApp::*list;
    FileName_GP SibrantApp::*folder;
    // Points at the handle itself, so the table can be built before the types are registered; the
    // value is read when a list is rescanned.
    const FileTypeGroupHandle_GP* group;
    bool checkMorphKind;
    bool samplerMorphs;
    // The starts lie 4000 apart, presets from 4000 and snapshots from 8000, so menu ids of two
    // lists do not meet as long as one list uses no more than 4000 of them.
    std::int32_t firstMenuId;
    const char* title;
};

// The values index fileLists, so both must keep the same order. Nothing checks this: with two rows
// exchanged, a rescan of one kind would quietly rebuild the other's list.
enum FileListIndex { presetListIndex, snapshotListIndex, synthMorphListIndex, samplerMorphListIndex,
                     tapedeckListIndex, sampleListIndex };

const FileList fileLists[] = {
    {&SibrantApp::presetList, &SibrantApp::presetFolder, &presetFileGroup, false, false, 4000,
     "Searching for Presets"},
    {&SibrantApp::snapshotList, &SibrantApp::snapshotFolder, &snapshotFileGroup, false, false, 8000,
     "Searching for Snapshots"},
    {&SibrantApp::synthMorphList, &SibrantApp::morphFolder, &morphFileGroup, true, false, 12000,
     "Searching for Synth Morphs"},
    {&SibrantApp::samplerMorphList, &SibrantApp::morphFolder, &morphFileGroup, true, true, 16000,
     "Searching for Sampler Morphs"},
    {&SibrantApp::tapedeckList, &SibrantApp::tapedeckFolder, nullptr, false, false, 20000,
     "Searching for Tapedeck Files"},
    {&SibrantApp::sampleList, &SibrantApp::sampleFolder, nullptr, false, false, 24000, "Searching for Samples"},
};

} // namespace

// Sets the folders up from the store, the general value before the particular ones. A stored root
// first gives the five content folders their defaults, then a folder stored on its own replaces
// its default. With a stored root and a stored morph folder, presets come from the root and morphs
// from the chosen place. The lists are dropped and not refilled here; a scan has to follow.
void SibrantApp::initContentFolders()
{
    releaseFileLists();
    for (FileName_GP* f : {&presetsRootFolder, &presetFolder, &snapshotFolder, &morphFolder, &sampleFolder,
                           &tapedeckFolder, &midiMapFolder, &lastAudioFile, &currentPresetFile})
        f->clear();
    if (readFolder(presetsRootValue, presetsRootFolder))
        makeDefaultContentFolders();
    readFolder("kra files", presetFolder);
    readFolder("krs files", snapshotFolder);
    readFolder("krm files", morphFolder);
    readFolder("samples", sampleFolder);
    readFolder("tapedeck files", tapedeckFolder);
    // The MIDI map folder is not in the contentFolders table: it gets no default from the root,
    // and storeContentFolders does not write it.
    readFolder("midi map files", midiMapFolder);
}

void SibrantApp::makeDefaultContentFolders()
{
    // The sub-folder is appended without a separator, which relies on getFolder ending in one:
    // "/a/" and "presets" give "/a/presets". An empty base leaves the five folders cleared, since
    // a bare "presets" would name a place that depends on the current directory.
    const std::string base = presetsRootFolder.getFolder();
    for (const ContentFolder& c : contentFolders) {
        FileName_GP& folder = this->*c.folder;
        folder.clear();
        if (!base.empty())
            folder.setFolder(base + c.subFolder);
    }
}

// Writes the five folders under the keys that initContentFolders reads, so those stored values
// take precedence over the root's defaults at the next start.
void SibrantApp::storeContentFolders()
{
    if (Registry_GP* store = preferences())
        for (const ContentFolder& c : contentFolders)
            store->setString(c.valueName, (this->*c.folder).getFullPath());
}

void SibrantApp::choosePresetsDirectory()
{
    FileName_GP chosen;
    if (runFileDialog(2, nullptr, presetsRootFolder, &chosen))
        setPresetsRootFolder(chosen);
}

// Replaces the root and everything derived from it. The five content folders are reset to the
// sub-folders of the new root, including those the user had chosen apart in the options, and the
// stored values are overwritten too.
void SibrantApp::setPresetsRootFolder(const FileName_GP& folder)
{
    presetsRootFolder.clear();
    // Just the folder part is taken, so a file name in the argument is dropped. An empty folder
    // leaves the root cleared, and that is stored as well.
    if (!folder.getFolder().empty())
        presetsRootFolder.setFolder(folder.getFolder());
    if (Registry_GP* store = preferences())
        store->setString(presetsRootValue, presetsRootFolder.getFullPath());
    makeDefaultContentFolders();
    storeContentFolders();
    {
        // The inner block ends the suspension before the preset panels are refreshed.
        ProcessingSuspension suspended(container);
        scanAllContentFolders();
    }
    if (editor)
        editor->refreshPresetPanels();
}

// Fills the list either behind a modal progress dialog or directly in this call. In both cases the
// scan is over when it returns, so callers need not wait for anything.
void SibrantApp::runScan(FilePopupSelector& list, const char* title)
{
    WindowBase_UIA* window = showProgressDialogs ? getDialogWindow() : nullptr;
    // One job behind a dialog at a time: a scan asked for while another
    // one's dialog runs (a call reaching us through its loop) runs here.
    if (!window || listInScan || sampleInLoad) {
        list.scan();
        return;
    }
    FileSearchProgressDialog dialog(window, this, &list);
    WindowParams p;
    p.setTitle(title);
    // Set before the modal loop starts, because calls arriving through that loop must already find
    // the list marked: readyList then hides it and rescanList leaves it alone. The mark is taken
    // back as soon as the dialog ends.
    listInScan = &list;
    dialog.runModal(p, window);
    listInScan = nullptr;
}

// The access for code that wants to use a list: null when the list does not exist or is being
// filled at the moment. The callers treat both cases alike and simply offer nothing.
FilePopupSelector* SibrantApp::readyList(const std::unique_ptr<FilePopupSelector>& list) const
{
    return list.get() != listInScan ? list.get() : nullptr;
}

// Rebuilds one list from its row in fileLists; index must be a FileListIndex. It makes a new
// selector instead of refilling the old one, so pointers to the old one are invalid afterwards.
void SibrantApp::rescanList(int index)
{
    const FileList& kind = fileLists[index];
    std::unique_ptr<FilePopupSelector>& list = this->*kind.list;
    // The list the worker is filling, or the one whose menu is showing (a
    // call reaching us through a modal loop), stays as it is.
    if (list && (list.get() == listInScan || list->isBusy()))
        return;
    // The old list goes first; the new one is in place before it is filled.
    list.reset();
    // A failed allocation leaves the member null. That is a valid state, which the users of the
    // lists test for.
    list.reset(tryNew_GP<FilePopupSelector>(this, kind.firstMenuId));
    if (!list)
        return;
    FileTypeGroupHandle_GP audio;
    FileTypeManager_GP::getBuiltInGroup(&audio, FileTypeManager_GP::kAudioGroup);
    // Rows without a group of their own, the samples and the tapedeck files, are filtered by the
    // built-in audio group.
    list->setSource(kind.group ? kind.group : &audio, this->*kind.folder, kind.checkMorphKind,
                    kind.samplerMorphs);
    runScan(*list, kind.title);
}

void SibrantApp::scanAllContentFolders()
{
    scanPresetFiles();
    scanSnapshotFiles();
    scanMorphFiles();
    scanSampleFiles();
    scanTapedeckFiles();
    if (editor)
        editor->applyViews();
}

void SibrantApp::scanPresetFiles()
{
    rescanList(presetListIndex);
}

void SibrantApp::scanSnapshotFiles()
{
    rescanList(snapshotListIndex);
}

void SibrantApp::scanMorphFiles()
{
    // Searches the morph folder twice, once for each kind, so that each list holds the morphs of
    // its own mode. currentMorphList later picks between them.
    rescanList(synthMorphListIndex);
    rescanList(samplerMorphListIndex);
}

void SibrantApp::scanSampleFiles()
{
    rescanList(sampleListIndex);
}

void SibrantApp::scanTapedeckFiles()
{
    rescanList(tapedeckListIndex);
}

void SibrantApp::releaseFileLists()
{
    for (const FileList& kind : fileLists)
        (this->*kind.list).reset();
}

// Answers the code of AudioBuffer's load, or loadCannotOpen when an argument is null or this very
// sample is already loading. As in runScan, a load requested while another job's dialog is open
// runs directly in this call.
int32_t SibrantApp::loadSample(const FileName_GP* file, AudioBuffer* sample)
{
    if (!file || !sample)
        return AudioBuffer::loadCannotOpen;
    // The sample the worker is loading cannot be loaded twice at once.
    if (sample == sampleInLoad)
        return AudioBuffer::loadCannotOpen;
    // Held until the return on both paths, so processing also stays suspended for as long as the
    // modal dialog is open.
    ProcessingSuspension suspended(container);
    WindowBase_UIA* window = showProgressDialogs ? getDialogWindow() : nullptr;
    if (!window || listInScan || sampleInLoad)
        return sample->load(*file);
    LoadSampleProgressDialog dialog(window, this, sample, file);
    WindowParams p;
    p.setTitle("Load Sample");
    // Guards this sample against a second load that arrives through the dialog's loop, and makes
    // other scans and loads run without a dialog of their own in the meantime.
    sampleInLoad = sample;
    dialog.runModal(p, window);
    sampleInLoad = nullptr;
    return dialog.getLoadResult();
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
    // snprintf cuts the text to 1023 characters and the terminator, however long the file name is.
    char text[1024];
    std::snprintf(text, sizeof text, "ERROR: Ostrune\n   %s:\n   %s", leaf.c_str(), what);
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}

// The dialog starts at the audio file chosen last, whether that was for the file player or a
// sample. Before the first choice it starts in the folder that fits filePlayer. On Cancel neither
// the caller's name nor the remembered one changes.
bool SibrantApp::chooseAudioFile(FileName_GP* file, bool filePlayer)
{
    if (!file)
        return false;
    FileTypeGroupHandle_GP audio;
    FileTypeManager_GP::getBuiltInGroup(&audio, FileTypeManager_GP::kAudioGroup);
    const FileName_GP& start = lastAudioFile.getKind() != FileName_GP::kKindNone ? lastAudioFile
                               : filePlayer                                       ? tapedeckFolder
                                                                                  : sampleFolder;
    FileName_GP chosen;
    if (!runFileDialog(0, &audio, start, &chosen))
        return false;
    *file = chosen;
    lastAudioFile = chosen;
    return true;
}

// The sample list is asked before the tapedeck list, so a name present in both resolves to the
// sample folder's file. findTapeFile asks in the opposite order. A list being scanned is skipped,
// which can make a file count as not found.
bool SibrantApp::findSampleFile(const FileName_GP& wanted, FileName_GP* found)
{
    for (FilePopupSelector* list : {readyList(sampleList), readyList(tapedeckList)})
        if (list && list->findByName(wanted, found))
            return true;
    return false;
}

bool SibrantApp::findTapeFile(const FileName_GP& wanted, FileName_GP* found)
{
    for (FilePopupSelector* list : {readyList(tapedeckList), readyList(sampleList)})
        if (list && list->findByName(wanted, found))
            return true;
    return false;
}

// Merely reports the user's choice, as the sample and tape file popups do; loading is left to the
// caller. The preset and morph popups further down also load what was picked.
bool SibrantApp::popupSnapshotList(FileName_GP* file, const Point* at)
{
    FilePopupSelector* list = readyList(snapshotList);
    return list && list->popup(file, at);
}

bool SibrantApp::popupSampleList(FileName_GP* file, const Point* at)
{
    FilePopupSelector* list = readyList(sampleList);
    return list && list->popup(file, at);
}

bool SibrantApp::popupTapeFileList(FileName_GP* file, const Point* at)
{
    FilePopupSelector* list = readyList(tapedeckList);
    return list && list->popup(file, at);
}

// The common end of the file dialogs: mode 0 opens, 1 saves and 2 chooses a directory. The result
// is written on success alone, and a missing window counts as Cancel. Without a group, no file
// type filter is set.
bool SibrantApp::runFileDialog(int mode, const FileTypeGroupHandle_GP* group, const FileName_GP& start,
                               FileName_GP* result)
{
    WindowBase_UIA* window = getDialogWindow();
    if (!window || !result)
        return false;
    FileDialog_UIA dialog;
    if (group) {
        dialog.addFileType(*group);
        dialog.setPreferredGroup(*group);
    }
    dialog.setInitialPath(start);
    if (!dialog.run(mode, window))
        return false;
    *result = dialog.getFileName();
    return true;
}

bool SibrantApp::chooseFileToOpen(FileName_GP* result, const FileTypeGroupHandle_GP& group)
{
    FileName_GP chosen;
    if (!result || !runFileDialog(0, &group, presetsRootFolder, &chosen))
        return false;
    *result = chosen;
    return true;
}

// The file serves as both the starting place and the result. The choice goes into a local first,
// so a cancelled dialog leaves the caller's name intact.
bool SibrantApp::chooseFileToSave(FileName_GP* file, const FileTypeGroupHandle_GP& group)
{
    FileName_GP chosen;
    if (!file || !runFileDialog(1, &group, *file, &chosen))
        return false;
    *file = chosen;
    return true;
}

void SibrantApp::runAboutDialog()
{
    WindowBase_UIA* window = getDialogWindow();
    if (!window)
        return;
    AboutDialog dialog(window, resources);
    dialog.setApp(this);
    dialog.run();
}

// The one place that decides whether a dialog may appear. On null, the file and options dialogs
// answer as if cancelled, while scans and sample loads do their work without a progress window.
WindowBase_UIA* SibrantApp::getDialogWindow() const
{
    // Off the GUI thread (a host that loads a project on a thread of its
    // own) nothing may show: the jobs run where they are asked for.
    return editorOpen.load() && Dialog_UIA::isGuiThread() ? dialogParent : nullptr;
}

void openUrlInBrowser(const std::string& address, bool complete)
{
    // The text reaches the browser as one argument, never through a shell.
    const std::string url = complete ? address : "https://" + address;
    AppModule_UIA* module = AppModule_UIA::getInstance();
    if (!module || !module->shellOpen(url.c_str()))
        Message_GP::show("Problems when starting the Internet browser.", Message_GP::buttonsOk,
                         Message_GP::answerNone);
}

// ===========================================================================
// The whole-instrument preset

namespace {

// The header the writer uses. It must also stand in totalHeaders, or the reader would refuse the
// presets just written. A change of the record's layout needs a new header and a new row there.
constexpr const char* totalHeader = "BWKRtotalV2.4";

// The headers the reader takes, with what each says of the record: whether
// the preset name follows the header, and the two layout switches of the
// editor's chunk. Records of the older versions are read with the current
// layout otherwise.
struct TotalHeader
{
    // Compared as a whole with strcmp, so a header that differs in one character is unsupported.
    const char* text;
    bool hasPresetName;
    bool breakpointChunkHasHeader;
    bool editorChunkHasFourViewFlags;
};

// Example: a record headed "BWKRtotalV2.2" has no preset name, has the breakpoint header and lacks
// the four view flags. Reading it leaves the present preset name as it is.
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
    // The mark goes up before processing stops and comes down after it has been restored, so it
    // covers the whole suspension. The destructor undoes both in reverse order, which matters
    // because readTotalRecord returns from several places.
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

// Copies the full array and not just the text, so the caller's buffer must hold presetNameCapacity
// bytes even for a short name.
void SibrantApp::getPresetName(char* name) const
{
    if (name)
        std::memcpy(name, presetName, presetNameCapacity);
}

// Writes the whole instrument as one run of parts without lengths or markers between them.
// readTotalRecord depends on this exact order and on the width of each number. The result is true
// in every case; whether the bytes reached the file shows in the storage's commit in
// saveContentFile.
bool SibrantApp::writeTotalChunk(Stream_GP& stream)
{
    KolmApp* engine = getEngine();
    writeByteOrderTag(stream);
    stream.writeShortString(totalHeader);
    stream.writeShortString(presetName);
    stream.writeUInt16(static_cast<std::uint16_t>(engine ? engine->getFftChoiceIndex() : 1));
    stream.writeBool(engine && engine->isPowerOfTwoFft());
    // Without a host interface the ratio is written as 1 to 1. The first number is what the reader
    // calls the denominator and the second the numerator, so their order must not change.
    std::int32_t q = 1, p = 1;
    if (container && container->getInterface())
        container->getSampleRateRatio(&q, &p);
    stream.writeUInt16(static_cast<std::uint16_t>(q));
    stream.writeUInt16(static_cast<std::uint16_t>(p));
    // Input B's flag comes before input A's, and the reader takes them in that order. Both are
    // single booleans, so an exchange would go unnoticed and swap the routing.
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
    // The MIDI parts have their own order, live inputs, mixer, synthesizer, tape, vocoder, which
    // differs from that of the chunks above. The reader repeats this same list.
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

// A stream without a valid tag is refused before anything in the instrument is touched. After that
// the views are updated even if the record was refused or cut short, since the parts read up to
// then are already in effect.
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

// Reads the parts in the order writeTotalChunk wrote them and applies them as they come. There is
// no rollback: after a false result the earlier parts are new and the later ones unchanged. The
// three keep flags protect the current master volume, sample rate ratio and band count from the
// record.
bool SibrantApp::readTotalRecord(Stream_GP& stream, bool keepVolume, bool keepSampleRate, bool keepBands)
{
    // Lives until the function returns, so rebuilding the modulation and restoring the volume at
    // the end also happen with processing suspended.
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
    // Set before any part is read, because these members tell the chunk readers which layout to
    // expect.
    breakpointChunkHasHeader = format->breakpointChunkHasHeader;
    editorChunkHasFourViewFlags = format->editorChunkHasFourViewFlags;
    legacyModulationsLoaded = false;

    KolmApp* engine = getEngine();
    // The volume and the band count are taken now because the mixer's and the vocoder's chunks
    // will overwrite them.
    const float masterVolume = mixer ? mixer->getParameter(masterVolumeParameter) : 0.0f;
    const int32_t bandCount = vocoder ? vocoder->getBandCount() : 32;
    releaseSynthKeys();

    // Each part of the record is found only by reading all before it: the
    // first part that is refused or cut short ends the read (what follows
    // could only be misread), with at most that part's own message.
    const bool complete = [&]() -> bool {
        // A part counts as read when it was accepted and the stream is still intact. The argument
        // is evaluated first, so hasFailed sees the state after the part was read.
        auto good = [&](bool partRead) { return partRead && !stream.hasFailed(); };
        if (format->hasPresetName) {
            std::unique_ptr<char[]> name(stream.readShortString());
            if (!good(name != nullptr))
                return false;
            setPresetName(name.get());
        }

        // The six settings are read into locals and checked together, so a record that ends among
        // them changes none of these. The values are consumed even when a keep flag discards them,
        // since the next part begins right behind.
        const std::int32_t fftChoice = stream.readInt16();
        const bool powerOfTwo = stream.readUInt8() != 0;
        const std::int32_t denominator = stream.readInt16();
        const std::int32_t numerator = stream.readInt16();
        const bool synthFeedsB = stream.readUInt8() != 0;
        const bool tapeFeedsA = stream.readUInt8() != 0;
        if (stream.hasFailed())
            return false;
        // The index comes from the file, so it is checked against the choices this engine has:
        // with 5 choices, 0 to 4 are taken. Anything else leaves the current choice standing and
        // the read goes on.
        if (!keepBands && engine && fftChoice >= 0 && fftChoice < engine->getFftChoiceCount())
            engine->selectFftChoice(static_cast<std::uint16_t>(fftChoice), powerOfTwo);
        // Only the ratios the host interface has converters for.
        if (!keepSampleRate && denominator >= 1 && denominator <= 4 && numerator >= 1 && numerator <= 4)
            setInternalSampleRateRatio(true, denominator, numerator);
        setInputBSynth(synthFeedsB);
        setInputATape(tapeFeedsA);

        // The short-circuit keeps the order: the chord chunk is tried after the program chunk was
        // read well. A missing synthesizer ends the read, since nobody could step over its bytes.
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
        // Must follow the vocoder's chunk, which would otherwise replace the restored count. The
        // FFT choice was held back above under the same flag.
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
            // Without an editor, a temporary one takes the chunk, so that the stream moves on to
            // the MIDI and sequencer parts behind it.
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
    // Runs after a failed read too, because the parts taken before the failure have already
    // changed the modulation settings.
    rebuildModulation();
    // Comes last, so nothing taken from the record can override the volume the user wants to keep.
    if (keepVolume && mixer)
        mixer->setParameter(masterVolumeParameter, masterVolume);
    return complete;
}

// ===========================================================================
// Preset, snapshot and morph files

namespace {

// The synthesizer's chord mode and chord step: a morph leaves them alone.
constexpr int chordModeParameter = 8;
constexpr int chordStepParameter = 9;

// "The file %s could not be found." with the file's name.
void showNotFound(const FileName_GP& file)
{
    char text[512];
    std::snprintf(text, sizeof text, "The file %s could not be found.", file.getName().c_str());
    Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
}

} // namespace

// Accepts a name which is a single path component: "Pad 1" and "a.b" pass, while "../x" fails for
// its slash. The cast to unsigned keeps the bytes of non-ASCII letters, from 0x80 up, from being
// taken as negative and so as control characters.
bool SibrantApp::isPlainFileName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return false;
    return true;
}

// The shared save: a given file is used as it is, and null asks the user, starting in startFolder.
// The caller supplies the contents through write, which gets a stream at the very start of the new
// file and must write the byte order tag itself.
template <typename Writer>
bool SibrantApp::saveContentFile(FileName_GP* file, const FileName_GP& startFolder,
                                 const FileTypeGroupHandle_GP& group, const FileTypeHandle_GP& type,
                                 FileName_GP* savedAs, Writer write)
{
    FileName_GP chosen = startFolder;
    // Refers to the caller's object when there is one, so the caller sees the type and extension
    // that were applied to it.
    FileName_GP& name = file ? *file : chosen;
    if (!file && !chooseFileToSave(&chosen, group))
        return false;
    // Without the registered type the file could not be named for it.
    if (type.isNull())
        return false;
    name.setFileType(type);
    name.applyTypeExtension(false);
    SafeFileStorage_GP storage;
    if (!storage.open(name))
        return false;
    Stream_GP stream(&storage);
    write(stream);
    // The old file is replaced only by a new one written whole.
    if (!storage.commit())
        return false;
    if (savedAs)
        *savedAs = name;
    return true;
}

// The list is scanned again so that the new preset appears in it. If the save fails, the current
// preset file stays the previous one.
bool SibrantApp::savePresetFile(FileName_GP* file)
{
    FileName_GP saved;
    const bool ok = saveContentFile(file, presetFolder, presetFileGroup, presetFileType, &saved,
                                    [&](Stream_GP& stream) { writeTotalChunk(stream); });
    if (!ok)
        return false;
    scanPresetFiles();
    currentPresetFile = saved;
    return true;
}

bool SibrantApp::saveSnapshotFile(FileName_GP* file)
{
    // Tested before the dialog, so the user is not asked for a name when there is nothing to save.
    if (!synth)
        return false;
    const bool ok = saveContentFile(file, snapshotFolder, snapshotFileGroup, snapshotFileType, nullptr, [&](Stream_GP& stream) {
        writeByteOrderTag(stream);
        synth->getChunk(stream, Synthesizer::snapshotChunk);
    });
    if (ok)
        scanSnapshotFiles();
    return ok;
}

bool SibrantApp::saveMorphFile(FileName_GP* file)
{
    if (!synth)
        return false;
    // The morph lists are rescanned by the store by name.
    return saveContentFile(file, morphFolder, morphFileGroup, morphFileType, nullptr, [&](Stream_GP& stream) {
        writeByteOrderTag(stream);
        synth->getChunk(stream, Synthesizer::programChunk);
    });
}

// The shared open: a given file is taken without asking, and null brings up the dialog. On success
// the storage is left open for the caller, who reads from it and closes it. The user gets a
// message when the file cannot be opened, but none after a cancelled dialog.
bool SibrantApp::openContentFile(FileName_GP* file, const FileTypeGroupHandle_GP& group, FileStorage_GP& storage,
                                 FileName_GP* opened)
{
    FileName_GP chosen;
    if (!file && !chooseFileToOpen(&chosen, group))
        return false;
    const FileName_GP& name = file ? *file : chosen;
    if (name.getKind() == FileName_GP::kKindNone)
        return false;
    if (!storage.open(name, Storage_GP::kModeRead)) {
        showNotFound(name);
        return false;
    }
    *opened = name;
    return true;
}

// The result tells whether a file was opened, not whether its record was complete. The isolate
// switches from the options become the three keep flags of the read.
bool SibrantApp::loadPresetFile(FileName_GP* file)
{
    FileStorage_GP storage;
    FileName_GP name;
    if (!openContentFile(file, presetFileGroup, storage, &name))
        return false;
    Stream_GP stream(&storage);
    // A record refused on the way has shown its own message; the file is
    // the current preset file all the same.
    readTotalChunk(stream, isolateVolume, isolateSampleRate, isolateBands);
    storage.close();
    currentPresetFile = name;
    return true;
}

bool SibrantApp::loadSnapshotFile(FileName_GP* file)
{
    FileStorage_GP storage;
    FileName_GP name;
    if (!synth || !openContentFile(file, snapshotFileGroup, storage, &name))
        return false;
    Stream_GP stream(&storage);
    if (!checkByteOrderTag(stream))
        return false;
    // The synthesizer keeps what it has for a chunk it refuses (a wrong
    // header shows its own message, one cut short changes nothing).
    const bool taken = synth->setChunk(stream, Synthesizer::snapshotChunk) != 0;
    storage.close();
    if (taken)
        requestSynthFormRefresh();
    return taken;
}

// Loads a program into the synthesizer but keeps what belongs to the instrument: chord mode, chord
// step and whether the synthesizer sounds. These are put back after the chunk, within the same
// suspension, so processing does not run with the values from the file.
bool SibrantApp::loadMorphFile(FileName_GP* file)
{
    FileStorage_GP storage;
    FileName_GP name;
    if (!synth || !openContentFile(file, morphFileGroup, storage, &name))
        return false;
    Stream_GP stream(&storage);
    if (!checkByteOrderTag(stream))
        return false;

    // Read before the chunk, which overwrites both parameters.
    const float chordMode = synth->getParameter(chordModeParameter);
    const float chordStep = synth->getParameter(chordStepParameter);
    bool taken = false;
    {
        // The program chunk rewrites the whole morph bank the audio thread
        // reads its programs from.
        ProcessingSuspension suspended(container);
        taken = synth->setChunk(stream, Synthesizer::programChunk) != 0;
        if (taken) {
            synth->setParameter(chordModeParameter, chordMode);
            synth->setParameter(chordStepParameter, chordStep);
            // Whether the synthesizer plays is the instrument's routing, not
            // the morph's: a morph saved while it fed nothing must not
            // silence it now.
            synth->setUnitOff(!inputBIsSynth.load());
            // The file's name, not the one stored inside, names the morph.
            synth->setMorphName(name.getName().c_str());
        }
    }
    storage.close();
    if (!taken)
        return false;
    requestSynthFormRefresh();
    if (editor)
        if (ParameterDirtyTable* morph = editor->getDirtyTable(SibrantEditor::morphPanel))
            morph->requestRefresh();
    return true;
}

// Turns a name typed by the user into a file in the given folder. The name is tested before and
// the result after building, since setting the name and the type may change the path. The output
// is written on success alone.
bool SibrantApp::fileInFolder(const FileName_GP& folder, const char* name, const FileTypeHandle_GP& type,
                              FileName_GP* file)
{
    if (!isPlainFileName(name))
        return false;
    FileName_GP built;
    built.setFolder(folder.getFolder());
    built.setFileName(name);
    built.setFileType(type);
    built.applyTypeExtension(false);
    // Whatever the name held, the file lies directly in the folder.
    if (built.getFolder() != folder.getFolder() || built.getKind() != FileName_GP::kKindFile)
        return false;
    *file = built;
    return true;
}

// Three outcomes: saved, failed, or name exists, upon which the caller can ask and call again with
// overwrite true. That second call skips the lookups. An unset preset folder counts as failed and
// does not open a dialog.
int32_t SibrantApp::storePresetByName(const char* name, bool overwrite)
{
    FileName_GP file;
    if (presetFolder.getKind() == FileName_GP::kKindNone || !fileInFolder(presetFolder, name, presetFileType, &file))
        return storeFailed;
    // A file of that name listed, or already there under the name it would
    // be saved as: the user is asked first.
    if (!overwrite && ((presetList && (presetList->containsName(name) || presetList->containsName(file.getName().c_str()))) ||
                       FileManager_GP::exists(file)))
        return storeNameExists;
    return savePresetFile(&file) ? storeSaved : storeFailed;
}

int32_t SibrantApp::storeMorphByName(const char* name, bool overwrite)
{
    FileName_GP file;
    if (morphFolder.getKind() == FileName_GP::kKindNone || !fileInFolder(morphFolder, name, morphFileType, &file))
        return storeFailed;
    if (!overwrite) {
        // Both lists are searched whatever the current mode, because the two kinds share one
        // folder and a sampler morph can already own the file name of a synth morph.
        for (FilePopupSelector* list : {synthMorphList.get(), samplerMorphList.get()})
            if (list && (list->containsName(name) || list->containsName(file.getName().c_str())))
                return storeNameExists;
        if (FileManager_GP::exists(file))
            return storeNameExists;
    }
    if (!saveMorphFile(&file))
        return storeFailed;
    // saveMorphFile leaves the lists alone, so the new morph would not show up in the menus
    // without this.
    scanMorphFiles();
    return storeSaved;
}

// Stepping through morphs stays within the kind that fits the current mode. Null while that list
// is being scanned.
FilePopupSelector* SibrantApp::currentMorphList() const
{
    return readyList(isWaveSynthMode() ? samplerMorphList : synthMorphList);
}

// selectNext writes the neighbouring file into the caller's name, and that file is loaded at once.
// False means that there was no list, no next entry or a morph the synthesizer refused.
bool SibrantApp::loadNextMorph(FileName_GP* file)
{
    FilePopupSelector* list = currentMorphList();
    if (!file || !list || !list->selectNext(file))
        return false;
    return loadMorphFile(file);
}

bool SibrantApp::loadPreviousMorph(FileName_GP* file)
{
    FilePopupSelector* list = currentMorphList();
    if (!file || !list || !list->selectPrevious(file))
        return false;
    return loadMorphFile(file);
}

bool SibrantApp::popupPresetList(FileName_GP* file, const Point* at)
{
    // The test for a null file matters beyond the popup: loadPresetFile takes null as a request to
    // show the open dialog.
    FilePopupSelector* list = readyList(presetList);
    if (!file || !list || !list->popup(file, at))
        return false;
    return loadPresetFile(file);
}

bool SibrantApp::popupMorphList(FileName_GP* file, const Point* at)
{
    return isWaveSynthMode() ? popupSamplerMorphList(file, at) : popupSynthMorphList(file, at);
}

bool SibrantApp::popupSynthMorphList(FileName_GP* file, const Point* at)
{
    FilePopupSelector* list = readyList(synthMorphList);
    if (!file || !list || !list->popup(file, at))
        return false;
    return loadMorphFile(file);
}

bool SibrantApp::popupSamplerMorphList(FileName_GP* file, const Point* at)
{
    FilePopupSelector* list = readyList(samplerMorphList);
    if (!file || !list || !list->popup(file, at))
        return false;
    return loadMorphFile(file);
}

// Finds out what kind of morph a file holds without loading it, by reading the tag and then
// peeking into the program chunk that saveMorphFile puts behind it. A folder, a file that will not
// open or a wrong tag gives -1.
int32_t SibrantApp::readMorphKind(const FileName_GP* file) const
{
    if (!file || file->getKind() != FileName_GP::kKindFile)
        return -1;
    FileStorage_GP storage;
    if (!storage.open(*file, Storage_GP::kModeRead))
        return -1;
    Stream_GP stream(&storage);
    if (!checkByteOrderTag(stream))
        return -1;
    return SibrantSynthesizer::peekProgramType(stream);
}

bool SibrantApp::isLegacySamplerMorph(const FileName_GP* file) const
{
    // The oldest morphs come from the time when every morph was a sampler's.
    return file != nullptr;
}
