/*
 * Finds a type's own group, resolving a null type to "Unknown" first; before init the group stays
 * null.
 */
#include "Files/FileTypeGroupHandle_GP.h"

#include "Files/FileTypeManager_GP.h"
#include "Files/FileType_GP.h"

FileTypeGroupHandle_GP::FileTypeGroupHandle_GP(FileTypeHandle_GP type)
{
    FileType_GP* resolved = FileTypeManager_GP::resolveType(type.get());
    group = resolved ? resolved->getOwnGroup() : nullptr;
}
