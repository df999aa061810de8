#pragma once

#include <string>
#include <vector>

// What the file chooser shows of a folder, and the path rules it goes by.
//
// A folder lists its sub-folders and its files. Links to folders are left
// out (the chooser never follows them, so link loops cannot trap it); links
// to files count as files; anything else (devices, sockets, links that lead
// nowhere or in circles) and names starting with a dot are left out. Names
// are kept as the bytes the file system has, whether they are UTF-8 or not.
class FolderListing_UIA
{
public:
    struct Entry
    {
        std::string name;
        bool folder = false;
    };

    FolderListing_UIA() = delete;

    // Reads a folder (a path ending in '/' or not). False, with *error set to
    // the system's text for why, when it cannot be read.
    static bool read(const std::string& folder, std::vector<Entry>& out, std::string* error);

    // The path is a folder itself, not a link to one.
    static bool isFolder(const std::string& path);
    // The path is a link that leads to a folder.
    static bool isLinkToFolder(const std::string& path);
    // The path is a file (a link to one included) that can be opened.
    static bool isFile(const std::string& path);
    // Anything is there under the path (a link that leads nowhere included).
    static bool exists(const std::string& path);
    // The user's home folder, or "/".
    static std::string home();

    // Folders first, then files, each by name without case (then by the
    // bytes).
    static void sort(std::vector<Entry>& entries);
    // Whether a file name matches one of the ';'-separated patterns ("*" and
    // "?" wildcards, letters compared without case); "*.*" and an empty
    // pattern match every name.
    static bool matches(const std::string& name, const std::string& patterns);

    // A path made absolute against folder (for a relative one) and with "."
    // and ".." and repeated slashes resolved by the text alone; no trailing
    // slash except for the root.
    static std::string resolve(const std::string& folder, const std::string& path);
    // The folder that holds path ("/" for the root and its children).
    static std::string parentOf(const std::string& path);
    // The last component of a path.
    static std::string leafOf(const std::string& path);
    // The path with one trailing slash (folders as the chooser keeps them).
    static std::string asFolder(const std::string& path);
};
