#include "Files/FileManager_GP.h"

#include "Files/FileName_GP.h"

#include <string>

bool FileManager_GP::exists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    return entryExists_(path);
}

bool FileManager_GP::exists(const FileName_GP& name)
{
    return exists(name.getFullPath().c_str());
}

bool FileManager_GP::folderExists(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0')
        return false;
    std::string text(folder);
    // One trailing separator is dropped, as the folder part of a name always
    // carries one; the root keeps its only character.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return isFolder_(text.c_str());
}

bool FileManager_GP::folderExists(const FileName_GP& name)
{
    if (name.getPath().empty())
        return false;
    return folderExists(name.getFolder().c_str());
}
