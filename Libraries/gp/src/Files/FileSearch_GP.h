#pragma once

#include "Files/FileTypeHandle_GP.h"

#include <string>

class FileName_GP;

// Walks a folder, optionally with all its sub-folders, and hands back one
// name at a time, filtered by file type: "Unknown" (or no type) gives every
// file and folder, "Directory" folders only, any other type the files of
// that type. A folder comes before its contents; entries come in the order
// the file system lists them, which is arbitrary.
//
// The walk goes at most 100 levels deep (the start folder and 99 levels of
// sub-folders): a folder on the deepest level is still returned but not
// entered. Links to folders are returned but never entered, so a link loop
// ends. Only folders and regular files (or links to them) are returned.
//
// One walk belongs to one thread and is not restartable. Nothing touches the
// disk before the first next().
class FileSearch_GP
{
public:
    static constexpr int kMaxLevels = 100;

    FileSearch_GP(FileTypeHandle_GP filter, const FileName_GP& start, bool recursive);
    // Closes every level still open, from the deepest up.
    ~FileSearch_GP();
    FileSearch_GP(const FileSearch_GP&) = delete;
    FileSearch_GP& operator=(const FileSearch_GP&) = delete;

    // The next match in out, or false (and out cleared) when the walk is
    // over; it stays over.
    bool next(FileName_GP& out);
    // True when the entry next() returned last is a link to a folder (it is
    // returned, but not entered). Callers that walk folders themselves leave
    // such entries out, so that their walk ends on link loops too.
    bool lastWasFolderLink() const { return lastFolderLink; }

    // The folder above: one trailing '/' is dropped, then the text is cut
    // just after its last remaining '/' ("/a/b/" gives "/a/"). An empty
    // text, or one without '/', is returned as it is.
    static std::string parentDirectory(const std::string& folder);

private:
    struct Level;
    enum class EntryKind { File, Folder, FolderLink, Other };

    // The operating-system side (FileSearch_GP_POSIX.cpp). open gives null
    // for a folder that cannot be listed; read gives false at its end.
    static Level* openLevel_(const std::string& folder);
    static bool readLevel_(Level* level, std::string* name, EntryKind* kind);
    static void closeLevel_(Level* level);

    bool recursive;
    FileTypeHandle_GP filter;
    bool everything;  // the filter is "Unknown": files and folders
    bool foldersOnly; // the filter is "Directory"
    int depth = 0;
    Level* levels[kMaxLevels] = {};
    bool notStarted[kMaxLevels] = {};
    std::string currentFolder; // ends in '/'
    bool lastFolderLink = false;
};
