#pragma once

#include "Dialogs/FileDialogBackend_UIA.h"
#include "Files/FileName_GP.h"
#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeHandle_GP.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class WindowBase_UIA;

// The dialogs to open a file, save a file or choose a folder, with the
// filter list built from the foundation library's file types and groups.
// Each use makes one object, offers its file type groups, sets the starting
// path, runs the dialog and reads the result.
//
// Paths are whole std::strings however long: the chooser and the result
// never cut them. Saving over an existing file always asks first (through
// Message_GP, No being the default), whichever backend showed the dialog.
class FileDialog_UIA
{
public:
    // One line of the filter list: a group line has its group and the
    // group's first type, a type line only its type, the all-files line the
    // all-files group and no type. singular chooses the singular name for
    // the label (save dialogs) over the plural one.
    struct FilterLine
    {
        std::optional<FileTypeGroupHandle_GP> group;
        FileTypeHandle_GP type; // null: none
        bool singular = false;
    };

    FileDialog_UIA();
    ~FileDialog_UIA();
    FileDialog_UIA(const FileDialog_UIA&) = delete;
    FileDialog_UIA& operator=(const FileDialog_UIA&) = delete;

    // Empties everything, the preferred group and type and allFiles too.
    void reset();

    // A folder makes the dialog start there; a file also proposes that file.
    void setInitialPath(const FileName_GP& path);
    // Appends a group to the ones offered.
    void addFileType(FileTypeGroupHandle_GP group);
    // The line selected when the dialog opens: the one of this group, or of
    // this type. After a confirmed save the preferred type is that of the
    // line the user ended on.
    void setPreferredGroup(std::optional<FileTypeGroupHandle_GP> group) { preferredGroup = group; }
    void setPreferredType(FileTypeHandle_GP type) { preferredType = type; }
    FileTypeHandle_GP getPreferredType() const { return preferredType; }
    // The dialog's title; unset, the dialog shows its own.
    void setTitle(const char* text);

    // Mode 0 open, 1 save, 2 choose a folder; any other mode answers false
    // and shows nothing. The result is cleared first; true when the user
    // confirmed, with the result set. owner is the window the dialog belongs
    // to (may be null).
    bool run(std::int32_t mode, WindowBase_UIA* owner);
    const FileName_GP& getFileName() const { return result; }

    // Builds the filter lines for an open (save = false) or save dialog
    // from the groups offered; answers the index of the line selected at
    // the start, -1 for none. The lines, the filter text and the default
    // extension are kept (getFilterLines, getFilterText,
    // getDefaultExtension).
    std::int32_t buildFilterLines(bool save);
    const std::vector<FilterLine>& getFilterLines() const { return filterEntries; }
    const std::string& getFilterText() const { return filterText; }
    const std::string& getDefaultExtension() const { return defaultExtension; }
    bool getAllFiles() const { return allFiles != 0; }
    // The label and pattern of a line.
    static FileDialogRequest_UIA::Filter describe(const FilterLine& line);

    // What a save on a line makes of a chosen path: the line's type's first
    // extension is added when the name has none or ends in a dot; a path
    // with its own extension, or a line without a type, stays as it is.
    static std::string completeSaveName(const std::string& path, const FilterLine* line);

private:
    bool runFile(bool save, WindowBase_UIA* owner);
    bool runFolder(WindowBase_UIA* owner);
    const FilterLine* lineAt(std::uint32_t filterIndex) const;

    FileName_GP result;
    FileName_GP initialPath;
    std::vector<FileTypeGroupHandle_GP> fileTypes;
    std::vector<FilterLine> filterEntries;
    std::optional<FileTypeGroupHandle_GP> preferredGroup;
    FileTypeHandle_GP preferredType;
    std::uint8_t allFiles = 0;
    std::optional<std::string> title;
    std::string filterText;
    std::string defaultExtension;
};
