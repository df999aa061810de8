/*
 * Replaces a null pointer with the built-in "Unknown" type once registered.
 */
#include "Files/FileTypeHandle_GP.h"

#include "Files/FileTypeManager_GP.h"

FileTypeHandle_GP::FileTypeHandle_GP(FileType_GP* type_)
    : type(FileTypeManager_GP::resolveType(type_))
{
}
