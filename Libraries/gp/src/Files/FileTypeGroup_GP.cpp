/*
 * Keeps a group's plain type pointers in the order added; null names become empty text, and
 * removal takes out doubles too.
 */
#include "Files/FileTypeGroup_GP.h"

#include <algorithm>

FileTypeGroup_GP::FileTypeGroup_GP(const char* name_, const char* pluralName_)
    : name(name_ ? name_ : "")
    , pluralName(pluralName_ ? pluralName_ : "")
{
}

void FileTypeGroup_GP::addType(FileType_GP* type)
{
    types.push_back(type);
}

void FileTypeGroup_GP::removeType(const FileType_GP* type)
{
    std::erase(types, type);
}
