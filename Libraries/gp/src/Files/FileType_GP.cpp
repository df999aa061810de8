/*
 * Builds a file type from its names and extensions, storing null texts as empty strings; the
 * constructor's extension is appended first and so stays the default.
 */
#include "Files/FileType_GP.h"

FileType_GP::FileType_GP(const char* name_, const char* pluralName_, const char* extension,
                         FileTypeGroup_GP* ownGroup_)
    : name(name_ ? name_ : "")
    , pluralName(pluralName_ ? pluralName_ : "")
    , ownGroup(ownGroup_)
{
    addExtension(extension);
}

const char* FileType_GP::getDefaultExtension() const
{
    return extensions.empty() ? "" : extensions.front().c_str();
}

void FileType_GP::addExtension(const char* extension)
{
    extensions.emplace_back(extension ? extension : "");
}
