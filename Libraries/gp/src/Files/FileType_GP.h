#pragma once

#include <string>
#include <vector>

class FileTypeGroup_GP;

// One file type of the registry: a singular and a plural display name and
// its extensions without dot, the first being the default for saving. Every
// type has a group of its own that holds only itself.
class FileType_GP
{
public:
    FileType_GP(const char* name, const char* pluralName, const char* extension,
                FileTypeGroup_GP* ownGroup);

    const std::string& getName() const { return name; }
    const std::string& getPluralName() const { return pluralName; }
    const std::vector<std::string>& getExtensions() const { return extensions; }
    // The first extension, without dot.
    const char* getDefaultExtension() const;
    FileTypeGroup_GP* getOwnGroup() const { return ownGroup; }

    // Appends a copy of the text to the extension list.
    void addExtension(const char* extension);

private:
    std::string name;
    std::string pluralName;
    std::vector<std::string> extensions;
    FileTypeGroup_GP* ownGroup;
};
