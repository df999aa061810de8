/*
 * Keeps the program's file types and type groups in one registry and finds a file's type by its
 * extension. Types and groups can be added only between beginRegistration and endRegistration,
 * after init. A registration records how long both lists were when it opened, and unregister cuts
 * them back to those lengths, so registrations must be undone newest first. init registers the
 * built-in types and groups through the same calls, and exit empties everything so that init can
 * run again.
 */
#include "Files/FileTypeManager_GP.h"

#include "Common/CString_GP.h"
#include "Files/FileManager_GP.h"
#include "Files/FileName_GP.h"
#include "Files/FileTypeGroup_GP.h"
#include "Files/FileType_GP.h"

#include <memory>
#include <vector>

namespace {

// Zero cannot mark "none open", because the first registration opens on empty lists and records a
// count of 0.
constexpr std::uint32_t kNone = UINT32_MAX;

struct TypeRow {
    const char* name;
    const char* plural;
    // Extensions are held without a dot; detectType strips the dot before it compares.
    const char* extension;
    const char* secondExtension;
};

// Indexed by FileTypeManager_GP::BuiltInType.
constexpr TypeRow kBuiltInTypes[FileTypeManager_GP::kBuiltInTypeCount] = {
    {"Unknown", "All Files", "*", nullptr},
    {"Directory", "Directories", "*", nullptr},
    {"Volume", "Volumes", "*", nullptr},
    {"WAV File", "WAV Files", "wav", nullptr},
    {"AIFF File", "AIFF Files", "aif", "aiff"},
    {"SD2 File", "SD2 Files", "sd2", nullptr},
    {"MIDI File", "MIDI Files", "mid", nullptr},
    {"Executable File", "Executable Files", "exe", "com"},
    {"Dynamic Link Library", "Dynamic Link Libraries", "dll", nullptr},
    {"GIF File", "GIF Files", "gif", nullptr},
    {"Bitmap File", "Bitmap Files", "bmp", nullptr},
    {"Picture File", "Picture Files", "pic", nullptr},
};

struct GroupRow {
    const char* name;
    const char* plural;
    int members[2]; // built-in type indices, -1 for none
};

// Groups 1 to 4; group 0 is the own group of the "Unknown" type.
constexpr GroupRow kBuiltInGroups[] = {
    {"Audio File", "Audio Files", {FileTypeManager_GP::kWav, FileTypeManager_GP::kAiff}},
    {"Sample File", "Sample Files", {-1, -1}},
    {"Bitmap File", "Bitmap Files", {-1, -1}},
    {"Midi Sequence", "Midi Sequences", {FileTypeManager_GP::kMidi, -1}},
};

// The two lists own the objects, and the built-in arrays only point into them. The objects sit
// behind unique_ptr, so their addresses, which handles and groups keep, stay the same when a list
// grows.
struct Registry {
    std::vector<std::unique_ptr<FileType_GP>> types;
    std::vector<std::unique_ptr<FileTypeGroup_GP>> groups;
    bool initialised = false;
    // Counts recorded by the open registration; kNone when none is open.
    std::uint32_t openTypeCount = kNone;
    std::uint32_t openGroupCount = kNone;
    std::int32_t nextNumber = 0;
    FileType_GP* builtInTypes[FileTypeManager_GP::kBuiltInTypeCount] = {};
    FileTypeGroup_GP* builtInGroups[FileTypeManager_GP::kBuiltInGroupCount] = {};
    FileTypeRegistration_GP builtIns;
};

// Built on first use, so a handle made during static initialisation already finds a registry; its
// built-in entries are simply still null.
Registry& registry()
{
    static Registry r;
    return r;
}

// The number must be the last one handed out and both counts must match the open ones. The check
// for a negative number matters while nextNumber is 0, when nextNumber - 1 is -1.
bool isLatestOpen(const Registry& r, const FileTypeRegistration_GP& g)
{
    return r.openTypeCount != kNone && g.number >= 0 && g.number == r.nextNumber - 1 &&
           g.typeCount == r.openTypeCount && g.groupCount == r.openGroupCount;
}

} // namespace

bool FileTypeManager_GP::init()
{
    Registry& r = registry();
    if (r.initialised)
        return true;
    // Set before the work, because registerType and registerGroup do nothing while it is false.
    r.initialised = true;

    beginRegistration(&r.builtIns);
    for (int i = 0; i < kBuiltInTypeCount; ++i) {
        const TypeRow& row = kBuiltInTypes[i];
        FileTypeHandle_GP type;
        registerType(&type, row.name, row.plural, row.extension, nullptr);
        if (row.secondExtension)
            addExtension(type, row.secondExtension);
        r.builtInTypes[i] = type.get();
    }
    // "Unknown" got its own group when it was registered, and that one serves as group 0, so none
    // is registered for it here.
    r.builtInGroups[kAllFilesGroup] =
        r.builtInTypes[kUnknown] ? r.builtInTypes[kUnknown]->getOwnGroup() : nullptr;
    for (int i = 0; i < kBuiltInGroupCount - 1; ++i) {
        const GroupRow& row = kBuiltInGroups[i];
        FileTypeGroupHandle_GP group;
        registerGroup(&group, row.name, row.plural);
        for (int member : row.members)
            if (member >= 0)
                addTypeToGroup(FileTypeHandle_GP(r.builtInTypes[member]), group);
        // Table row 0, "Audio File", lands in slot 1, since slot 0 is already taken.
        r.builtInGroups[i + 1] = group.get();
    }
    endRegistration(r.builtIns);
    return true;
}

// The unregister call takes effect only if the built-ins are the newest registration and none is
// open; otherwise the clearing below removes them. Handles and groups are plain pointers, so those
// kept by callers must not be used afterwards.
void FileTypeManager_GP::exit()
{
    Registry& r = registry();
    if (!r.initialised)
        return;
    unregister(r.builtIns);
    // Whatever the program left registered goes too: the lists own it.
    r.groups.clear();
    r.groups.shrink_to_fit();
    r.types.clear();
    r.types.shrink_to_fit();
    r.initialised = false;
    r.openTypeCount = r.openGroupCount = kNone;
    r.nextNumber = 0;
    for (auto& t : r.builtInTypes)
        t = nullptr;
    for (auto& g : r.builtInGroups)
        g = nullptr;
    r.builtIns = FileTypeRegistration_GP();
}

// Registrations do not nest: while one is open, a second call hands out a default-constructed
// registration and leaves the open one alone.
void FileTypeManager_GP::beginRegistration(FileTypeRegistration_GP* out)
{
    Registry& r = registry();
    FileTypeRegistration_GP g;
    if (r.openTypeCount == kNone) {
        r.openTypeCount = static_cast<std::uint32_t>(r.types.size());
        r.openGroupCount = static_cast<std::uint32_t>(r.groups.size());
        g.number = r.nextNumber++;
        g.typeCount = r.openTypeCount;
        g.groupCount = r.openGroupCount;
    }
    if (out)
        *out = g;
}

void FileTypeManager_GP::endRegistration(FileTypeRegistration_GP registration)
{
    Registry& r = registry();
    if (!isLatestOpen(r, registration))
        return;
    r.openTypeCount = r.openGroupCount = kNone;
}

// Ignored while a registration is open or when the number is not the newest. With registrations 0
// and 1 present, 0 cannot go until 1 has gone. If the recorded counts are 12 types and 16 groups
// and the lists now hold 13 and 17, the last entry of each is deleted.
void FileTypeManager_GP::unregister(FileTypeRegistration_GP registration)
{
    Registry& r = registry();
    if (r.openTypeCount != kNone || registration.number < 0 ||
        registration.number != r.nextNumber - 1)
        return;
    if (registration.groupCount < r.groups.size())
        r.groups.resize(registration.groupCount);
    if (registration.typeCount < r.types.size()) {
        // An older group may have been given one of the types that go now
        // (a content type added to a built-in group): it must not keep a
        // pointer to it.
        for (auto& group : r.groups)
            for (std::size_t i = registration.typeCount; i < r.types.size(); ++i)
                group->removeType(r.types[i].get());
        // Only now may the types be deleted: the loop above still needed their addresses to find
        // them in the remaining groups.
        r.types.resize(registration.typeCount);
    }
    // The number is free again, which makes the registration before this one the newest.
    r.nextNumber = registration.number;
}

bool FileTypeManager_GP::isRegistering()
{
    return registry().openTypeCount != kNone;
}

// Each type brings a group of its own, so one call lengthens both lists by one. Without init,
// without an open registration or when either object cannot be allocated, nothing is added and out
// receives a null handle. The last parameter is not used.
void FileTypeManager_GP::registerType(FileTypeHandle_GP* out, const char* name,
                                      const char* pluralName, const char* extension,
                                      const std::uint32_t*)
{
    Registry& r = registry();
    FileTypeHandle_GP result;
    if (r.initialised && r.openTypeCount != kNone) {
        auto group = std::unique_ptr<FileTypeGroup_GP>(
            new (std::nothrow) FileTypeGroup_GP(name, pluralName));
        auto type = group ? std::unique_ptr<FileType_GP>(new (std::nothrow) FileType_GP(
                                name, pluralName, extension, group.get()))
                          : nullptr;
        if (type) {
            // The raw pointers are taken before the moves, which leave the local owners empty.
            group->addType(type.get());
            result = FileTypeHandle_GP(type.get());
            r.groups.push_back(std::move(group));
            r.types.push_back(std::move(type));
        }
    }
    if (out)
        *out = result;
}

void FileTypeManager_GP::registerGroup(FileTypeGroupHandle_GP* out, const char* name,
                                       const char* pluralName)
{
    Registry& r = registry();
    FileTypeGroupHandle_GP result;
    if (r.initialised && r.openTypeCount != kNone) {
        auto group = std::unique_ptr<FileTypeGroup_GP>(
            new (std::nothrow) FileTypeGroup_GP(name, pluralName));
        if (group) {
            result = FileTypeGroupHandle_GP(group.get());
            r.groups.push_back(std::move(group));
        }
    }
    if (out)
        *out = result;
}

// A null group is ignored here, not taken as group 0. A type may join a group from an older
// registration; unregister takes it out again.
void FileTypeManager_GP::addTypeToGroup(FileTypeHandle_GP type, FileTypeGroupHandle_GP group)
{
    if (!type.isNull() && !group.isNull())
        group.get()->addType(type.get());
}

void FileTypeManager_GP::addExtension(FileTypeHandle_GP type, const char* extension)
{
    if (!type.isNull())
        type->addExtension(extension);
}

// Before init and after exit the "Unknown" slot is null, so the result can still be null and
// callers have to check it.
FileType_GP* FileTypeManager_GP::resolveType(FileType_GP* type)
{
    return type ? type : registry().builtInTypes[kUnknown];
}

FileTypeGroup_GP* FileTypeManager_GP::resolveGroup(FileTypeGroup_GP* group)
{
    return group ? group : registry().builtInGroups[kAllFilesGroup];
}

void FileTypeManager_GP::getBuiltInType(FileTypeHandle_GP* out, int index)
{
    if (!out)
        return;
    *out = FileTypeHandle_GP();
    // The slot is tested first because building a handle from a null pointer would give "Unknown"
    // in place of a null handle.
    if (index >= 0 && index < kBuiltInTypeCount && registry().builtInTypes[index])
        *out = FileTypeHandle_GP(registry().builtInTypes[index]);
}

void FileTypeManager_GP::getBuiltInGroup(FileTypeGroupHandle_GP* out, int index)
{
    if (!out)
        return;
    *out = FileTypeGroupHandle_GP();
    if (index >= 0 && index < kBuiltInGroupCount)
        *out = FileTypeGroupHandle_GP(registry().builtInGroups[index]);
}

const char* FileTypeManager_GP::getDefaultExtension(FileTypeHandle_GP type)
{
    const FileType_GP* resolved = resolveType(type.get());
    // Before init there is no "Unknown" type to ask; its extension is "*".
    return resolved ? resolved->getDefaultExtension() : "*";
}

// Expects the extension without its dot. Two different types listing it give a null handle, while
// no match gives "Unknown", so callers can tell the cases apart. A type that lists the extension
// twice still counts once.
void FileTypeManager_GP::findTypeByExtension(FileTypeHandle_GP* out, const std::string& extension)
{
    if (!out)
        return;
    FileType_GP* found = nullptr;
    for (const auto& type : registry().types) {
        bool matches = false;
        for (const std::string& e : type->getExtensions())
            if (CString_GP::compare(extension, e.c_str()) == 0) {
                matches = true;
                break;
            }
        if (!matches)
            continue;
        if (found) {
            *out = FileTypeHandle_GP(); // ambiguous
            return;
        }
        found = type.get();
    }
    *out = FileTypeHandle_GP(found); // none found resolves to "Unknown"
}

// Works only for a file that has an extension and exists on disk. An ambiguous extension leaves
// the name's type as it was, whereas one that no type lists sets "Unknown". The result tells
// whether the type changed, so false may also mean that the name already had the right type.
bool FileTypeManager_GP::detectType(FileName_GP& name, int)
{
    if (name.getKind() != FileName_GP::kKindFile || name.getExtension().empty())
        return false;
    if (!FileManager_GP::exists(name.getFullPath().c_str()))
        return false;
    const std::string& ext = name.getExtension();
    FileTypeHandle_GP type;
    // For "/a/b.wav" the part is ".wav", and "wav" is looked up.
    findTypeByExtension(&type, ext[0] == '.' ? ext.substr(1) : ext);
    if (type.isNull())
        return false;
    return name.setFileType(type);
}
