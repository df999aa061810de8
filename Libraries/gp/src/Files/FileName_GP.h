#pragma once

#include "Files/FileTypeHandle_GP.h"

#include <cstdint>
#include <string>

class Stream_GP;

// The one representation of a file-system name: the path text and its parts
// (drive, directory, name, extension) side by side, a kind and the file type
// the registry gave it. Every change goes through the path text: a setter
// builds the new text from the parts and splits it again, so text and parts
// always agree.
//
// On this platform the separator is '/', and the drive part is always empty
// (there are no drive letters or server shares; a leading "//" is the root).
// A directory ends in '/'. A path without a trailing slash is a file, even
// if the disk holds a folder of that name. Names are never cut: a leaf
// longer than the file system's limit, or a path longer than the system's,
// fails to open instead (a cut name would silently save elsewhere).
class FileName_GP
{
public:
    static constexpr std::uint32_t kKindNone = 0;
    static constexpr std::uint32_t kKindFile = 1;
    static constexpr std::uint32_t kKindDirectory = 2;
    static constexpr std::uint32_t kKindVolume = 3;

    FileName_GP() = default;
    // The text becomes the path, without type; the kind follows from it.
    FileName_GP(const std::string& text);
    FileName_GP(const char* text);

    const std::string& getPath() const { return path; }
    const std::string& getDrive() const { return drive; }
    const std::string& getDirectory() const { return directory; }
    const std::string& getName() const { return name; }
    const std::string& getExtension() const { return extension; } // with its dot
    FileTypeHandle_GP getFileType() const { return type; }
    std::uint32_t getKind() const { return kind; }

    // drive + directory + name + extension: what files are opened under.
    std::string getFullPath() const;
    // drive + directory.
    std::string getFolder() const;

    // Type and kind are kept (a kind of 0 is derived from the text).
    void setPath(const std::string& text);
    // The drive is always empty here; a Windows drive given is dropped. A
    // name of no kind becomes a volume; a volume with no folder part is the
    // root "/".
    void setDrive(const std::string& drive);
    // Replaces drive and directory; kind 0 becomes directory.
    void setFolder(const std::string& folder);
    // Kind 0 or volume becomes directory.
    void setDirectory(const std::string& directory);
    // The leaf brings its own extension. The name becomes a file; a
    // directory or volume loses its type first.
    void setFileName(const std::string& leaf);
    // The name becomes a file; a directory or volume loses its type first.
    void setName(const std::string& name);
    // hasDot false puts a '.' before ext. The kind is unchanged.
    void setExtension(const std::string& ext, bool hasDot);
    // True when the type differs from the one held before.
    bool setFileType(FileTypeHandle_GP type);
    // Gives the name its type's default extension when it carries another
    // one; true when it changed. The argument has no effect.
    bool applyTypeExtension(bool unused);
    void clear();

    // The stored form: u32 version 1, u8 platform 1, u8 kind, then the long
    // strings drive, directory, name, extension (file), drive, directory
    // (directory) or drive (volume). The type is not stored.
    void write(Stream_GP& stream) const;
    // Reads the stored form, also one written on Windows (its drive letter
    // is dropped and its backslashes become slashes). When the data runs
    // out, or a name or extension holds '/' or any part holds NUL, the name
    // is left as it was and the result is false.
    bool read(Stream_GP& stream);

    // A directory (kind 2, and a volume here, which is a folder too) gets
    // one trailing '/' when it has none.
    static void normalize(std::string& text, std::uint32_t kind);

    // Splits the path into its parts. Lenient: always true. Otherwise false
    // for a name that breaks the rule: a file or directory needs a
    // directory part, a file a name, only a file may have an extension, and
    // the leaf and the path must fit the platform's limits.
    bool split(bool lenient);

    // The leaf fits a folder of the file system and the whole path fits
    // what the system opens.
    bool fitsPlatformLimits() const;

private:
    std::string path;
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
    FileTypeHandle_GP type;
    std::uint32_t kind = kKindNone;

    bool isValid() const;
    void rebuild(const std::string& text);

    // The platform's limits (FileName_GP_POSIX.cpp): the longest leaf a
    // folder can hold and the longest path the system opens.
    static std::size_t maxLeafLength();
    static std::size_t maxPathLength();
};
