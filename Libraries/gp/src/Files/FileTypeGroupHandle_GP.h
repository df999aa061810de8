#pragma once

#include "Files/FileTypeHandle_GP.h"

class FileTypeGroup_GP;

// A file-type group as the dialogs take it, compared by pointer. A null
// handle stands for built-in group 0 wherever a group is looked up.
class FileTypeGroupHandle_GP
{
public:
    FileTypeGroupHandle_GP() = default;
    explicit FileTypeGroupHandle_GP(FileTypeGroup_GP* group_) : group(group_) {}
    // The type's own group (the one holding only that type).
    explicit FileTypeGroupHandle_GP(FileTypeHandle_GP type);

    FileTypeGroup_GP* get() const { return group; }
    bool isNull() const { return group == nullptr; }

    friend bool operator==(const FileTypeGroupHandle_GP& a, const FileTypeGroupHandle_GP& b)
    {
        return a.group == b.group;
    }

private:
    FileTypeGroup_GP* group = nullptr;
};
