#include "Files/FileSearch_GP.h"

#include "Allocators/TryNew_GP.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

struct FileSearch_GP::Level
{
    DIR* dir = nullptr;
};

FileSearch_GP::Level* FileSearch_GP::openLevel_(const std::string& folder)
{
    if (folder.empty())
        return nullptr;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return nullptr;
    Level* level = tryNew_GP<Level>();
    if (level == nullptr) {
        ::closedir(dir);
        return nullptr;
    }
    level->dir = dir;
    return level;
}

bool FileSearch_GP::readLevel_(Level* level, std::string* name, EntryKind* kind)
{
    const dirent* entry = ::readdir(level->dir);
    if (entry == nullptr)
        return false;
    *name = entry->d_name;
    unsigned char type = entry->d_type;
    struct stat info;
    // Some file systems do not say what an entry is.
    if (type == DT_UNKNOWN) {
        if (::fstatat(::dirfd(level->dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            type = DT_UNKNOWN;
        else if (S_ISLNK(info.st_mode))
            type = DT_LNK;
        else if (S_ISDIR(info.st_mode))
            type = DT_DIR;
        else if (S_ISREG(info.st_mode))
            type = DT_REG;
    }
    switch (type) {
    case DT_DIR:
        *kind = EntryKind::Folder;
        break;
    case DT_REG:
        *kind = EntryKind::File;
        break;
    case DT_LNK:
        // A link counts as what it points to; a link to a folder is never
        // entered, and one that points nowhere is left out.
        if (::fstatat(::dirfd(level->dir), entry->d_name, &info, 0) != 0)
            *kind = EntryKind::Other;
        else if (S_ISDIR(info.st_mode))
            *kind = EntryKind::FolderLink;
        else if (S_ISREG(info.st_mode))
            *kind = EntryKind::File;
        else
            *kind = EntryKind::Other;
        break;
    default:
        // Pipes, sockets and devices: opening one could block or worse.
        *kind = EntryKind::Other;
        break;
    }
    return true;
}

void FileSearch_GP::closeLevel_(Level* level)
{
    if (level == nullptr)
        return;
    ::closedir(level->dir);
    delete level;
}
