#include "Lumivant APP/SibrantAppFiles.h"

#include "Files/FileTypeManager_GP.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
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
