#pragma once

class FileName_GP;

// Answers whether a file or a folder is on the disk. Paths use '/'; the drive
// part of a name is empty on this platform.
class FileManager_GP
{
public:
    FileManager_GP() = delete;

    // True when the path names an entry of its folder (a file, a folder or a
    // link, even one that points nowhere). An empty path is never found.
    static bool exists(const char* path);
    // The same for the name's full path text.
    static bool exists(const FileName_GP& name);

    // True when the folder text (one trailing '/' allowed) names a folder.
    // An empty text is never a folder; "/" is.
    static bool folderExists(const char* folder);
    // True when the name's folder (its drive and directory) is a folder; a
    // name with an empty path never is.
    static bool folderExists(const FileName_GP& name);

private:
    // The operating-system side (FileManager_GP_POSIX.cpp).
    static bool entryExists_(const char* path);
    static bool isFolder_(const char* path);
};
