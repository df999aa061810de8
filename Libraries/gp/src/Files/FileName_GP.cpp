#include "Files/FileName_GP.h"

#include "Common/CString_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr char kSeparator = '/';
constexpr std::uint32_t kStoredVersion = 1;
constexpr std::int32_t kStoredPlatform = 1;

// "X:" at the start of a text written on Windows.
bool startsWithDriveLetter(const std::string& text)
{
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
           text[1] == ':';
}

// A stored leaf part holding the separator would name another file or a
// folder; NUL would cut any part where the system opens it.
bool holdsSeparatorOrNul(const std::string& part)
{
    return part.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
}

bool holdsNul(const std::string& part)
{
    return part.find('\0') != std::string::npos;
}

} // namespace

FileName_GP::FileName_GP(const std::string& text)
    : path(text)
{
    split(true);
}

FileName_GP::FileName_GP(const char* text)
    : path(text ? text : "")
{
    split(true);
}

std::string FileName_GP::getFullPath() const
{
    return drive + directory + name + extension;
}

std::string FileName_GP::getFolder() const
{
    return drive + directory;
}

void FileName_GP::normalize(std::string& text, std::uint32_t textKind)
{
    // A volume is a folder here (its mount point), so it ends in a slash
    // like a directory.
    if ((textKind == kKindDirectory || textKind == kKindVolume) && !text.empty() &&
        text.back() != kSeparator)
        text.push_back(kSeparator);
}

bool FileName_GP::split(bool lenient)
{
    drive.clear();
    directory.clear();
    name.clear();
    extension.clear();
    if (path.empty()) {
        kind = kKindNone;
        return true;
    }

    // A leading "//" is the root, not a server share.
    const std::size_t slashes = path.find_first_not_of(kSeparator);
    const std::size_t run = slashes == std::string::npos ? path.size() : slashes;
    if (run > 1)
        path.erase(0, run - 1);

    normalize(path, kind);

    const std::size_t lastSeparator = path.rfind(kSeparator);
    std::string leaf;
    if (lastSeparator == std::string::npos) {
        leaf = path;
    } else {
        directory = path.substr(0, lastSeparator + 1);
        leaf = path.substr(lastSeparator + 1);
    }
    const std::size_t dot = leaf.rfind('.');
    if (dot == std::string::npos) {
        name = leaf;
    } else {
        name = leaf.substr(0, dot);
        extension = leaf.substr(dot);
    }
    // A leaf that begins with its only dot (".ini") is a name, not an
    // extension.
    if (name.empty() && !extension.empty()) {
        name.swap(extension);
    }

    // A kind already set is kept, even when it no longer matches the parts.
    if (kind == kKindNone) {
        if (!name.empty())
            kind = kKindFile;
        else if (!directory.empty())
            kind = kKindDirectory;
        else if (!drive.empty())
            kind = kKindVolume;
    }
    if (kind == kKindDirectory)
        FileTypeManager_GP::getBuiltInType(&type, FileTypeManager_GP::kDirectory);
    else if (kind == kKindVolume)
        FileTypeManager_GP::getBuiltInType(&type, FileTypeManager_GP::kVolume);

    return lenient || isValid();
}

bool FileName_GP::isValid() const
{
    if ((kind == kKindFile || kind == kKindDirectory) && directory.empty())
        return false;
    if (kind == kKindFile && name.empty())
        return false;
    if (kind != kKindFile && !extension.empty())
        return false;
    return fitsPlatformLimits();
}

bool FileName_GP::fitsPlatformLimits() const
{
    return name.size() + extension.size() <= maxLeafLength() &&
           drive.size() + directory.size() + name.size() + extension.size() <= maxPathLength();
}

void FileName_GP::rebuild(const std::string& text)
{
    path = text;
    split(true);
}

void FileName_GP::setPath(const std::string& text)
{
    rebuild(text);
}

void FileName_GP::setDrive(const std::string&)
{
    std::string text = directory + name + extension;
    if (kind == kKindNone)
        kind = kKindVolume;
    if (text.empty() && kind == kKindVolume)
        text.push_back(kSeparator);
    rebuild(text);
}

void FileName_GP::setFolder(const std::string& folder)
{
    std::string text = folder;
    normalize(text, kKindDirectory);
    if (kind == kKindNone)
        kind = kKindDirectory;
    rebuild(text + name + extension);
}

void FileName_GP::setDirectory(const std::string& dir)
{
    std::string text = dir;
    normalize(text, kKindDirectory);
    if (kind == kKindNone || kind == kKindVolume)
        kind = kKindDirectory;
    rebuild(drive + text + name + extension);
}

void FileName_GP::setFileName(const std::string& leaf)
{
    if (kind == kKindDirectory || kind == kKindVolume)
        type = FileTypeHandle_GP();
    kind = kKindFile;
    rebuild(drive + directory + leaf);
}

void FileName_GP::setName(const std::string& leafName)
{
    if (kind == kKindDirectory || kind == kKindVolume)
        type = FileTypeHandle_GP();
    kind = kKindFile;
    rebuild(drive + directory + leafName + extension);
}

void FileName_GP::setExtension(const std::string& ext, bool hasDot)
{
    rebuild(drive + directory + name + (hasDot ? "" : ".") + ext);
}

bool FileName_GP::setFileType(FileTypeHandle_GP newType)
{
    const bool changed = !(newType == type);
    type = newType;
    return changed;
}

bool FileName_GP::applyTypeExtension(bool)
{
    const char* wanted = FileTypeManager_GP::getDefaultExtension(type);
    const char* current = extension.c_str();
    if (*current == '.')
        ++current;
    if (CString_GP::compareNoCase(wanted, current) == 0)
        return false;
    setExtension(wanted, false);
    return true;
}

void FileName_GP::clear()
{
    path.clear();
    drive.clear();
    directory.clear();
    name.clear();
    extension.clear();
    type = FileTypeHandle_GP();
    kind = kKindNone;
}

void FileName_GP::write(Stream_GP& stream) const
{
    stream.writeUInt32(kStoredVersion);
    stream.writeUInt8(static_cast<std::uint8_t>(kStoredPlatform));
    stream.writeUInt8(static_cast<std::uint8_t>(kind));
    switch (kind) {
    case kKindFile:
        stream.writeString(drive);
        stream.writeString(directory);
        stream.writeString(name);
        stream.writeString(extension);
        break;
    case kKindDirectory:
        stream.writeString(drive);
        stream.writeString(directory);
        break;
    case kKindVolume:
        stream.writeString(drive);
        break;
    default:
        break;
    }
}

bool FileName_GP::read(Stream_GP& stream)
{
    stream.readUInt32(); // version, not checked
    const std::int32_t platform = stream.readInt8();
    const std::int32_t storedKind = stream.readInt8();
    std::string storedDrive, storedDirectory, storedName, storedExtension;
    switch (storedKind) {
    case kKindFile:
        storedDrive = stream.readString();
        storedDirectory = stream.readString();
        storedName = stream.readString();
        storedExtension = stream.readString();
        break;
    case kKindDirectory:
        storedDrive = stream.readString();
        storedDirectory = stream.readString();
        break;
    case kKindVolume:
        storedDrive = stream.readString();
        break;
    default:
        break;
    }
    const Storage_GP* storage = stream.getStorage();
    if (!storage || storage->getState() == Storage_GP::kStateClosed ||
        storage->getState() == Storage_GP::kStateError)
        return false;

    // Such parts come only from a damaged record.
    if (holdsSeparatorOrNul(storedName) || holdsSeparatorOrNul(storedExtension) || holdsNul(storedDirectory) ||
        holdsNul(storedDrive))
        return false;

    FileName_GP result;
    if (storedKind >= int(kKindFile) && storedKind <= int(kKindVolume)) {
        // Written on Windows: a drive letter or server share, a directory
        // with backslashes, or another platform's byte. Names written here
        // have no drive and may hold backslashes as ordinary characters.
        const bool fromWindows = platform != kStoredPlatform || !storedDrive.empty() ||
                                 (!storedDirectory.empty() && storedDirectory[0] == '\\');
        if (fromWindows) {
            if (platform != kStoredPlatform)
                storedDrive = "C:";
            if (startsWithDriveLetter(storedDrive))
                storedDrive.erase(0, 2);
            // What is left of a server share leads the directory.
            std::string folder = storedDrive + storedDirectory;
            std::replace(folder.begin(), folder.end(), '\\', kSeparator);
            storedDirectory = folder;
            storedDrive.clear();
        }
        // The kind follows from what is present: a stored file without a
        // directory comes back as a volume (the root), one without a name
        // as its folder. The name is built once from all its parts: built
        // part by part, every split in between would take the last dot of
        // "my.take" for an extension and lose a part at every read.
        if (storedDirectory.empty()) {
            result.kind = kKindVolume;
            result.path.assign(1, kSeparator);
        } else {
            normalize(storedDirectory, kKindDirectory);
            if (storedName.empty()) {
                result.kind = kKindDirectory;
                result.path = storedDirectory;
            } else {
                result.kind = kKindFile;
                result.path = storedDirectory + storedName + storedExtension;
            }
        }
        result.split(true);
    }
    *this = result;
    return true;
}
