#pragma once

#include <string>
#include <vector>

class FileType_GP;

// A named set of file types; the open and save dialogs build their filters
// from groups. The types are not owned.
class FileTypeGroup_GP
{
public:
    FileTypeGroup_GP(const char* name, const char* pluralName);

    const std::string& getName() const { return name; }
    const std::string& getPluralName() const { return pluralName; }
    const std::vector<FileType_GP*>& getTypes() const { return types; }

    // Appends without looking for doubles.
    void addType(FileType_GP* type);
    // Drops every entry of the type (it is being deleted).
    void removeType(const FileType_GP* type);

private:
    std::string name;
    std::string pluralName;
    std::vector<FileType_GP*> types;
};
