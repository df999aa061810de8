#include "Files/FileManager_GP.h"

#include <sys/stat.h>

bool FileManager_GP::entryExists_(const char* path)
{
    // lstat: the entry itself counts, as a directory listing would show it.
    struct stat info;
    return ::lstat(path, &info) == 0;
}

bool FileManager_GP::isFolder_(const char* path)
{
    // stat follows a link: a link to a folder opens like the folder.
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
