#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class WindowBase_UIA;

// One question for a file dialog, as FileDialog_UIA puts it to whatever
// shows the dialog.
struct FileDialogRequest_UIA
{
    enum Mode : std::int32_t {
        open = 0,
        save = 1,
        chooseFolder = 2
    };
    // The option bits the system's dialogs take, with their classic numbers.
    enum Flag : std::uint32_t {
        overwritePrompt = 0x2,
        hideReadOnly = 0x4,
        pathMustExist = 0x800,
        fileMustExist = 0x1000,
        longNames = 0x200000
    };
    struct Filter
    {
        std::string label;   // "Audio Files (*.wav;*.aif)"
        std::string pattern; // "*.wav;*.aif"; empty for a line without extensions
    };

    std::int32_t mode = open;
    std::uint32_t flags = 0;
    WindowBase_UIA* owner = nullptr;
    std::optional<std::string> title; // none: the dialog's own title
    // The file proposed (its full path) and the folder the dialog starts
    // in; either may be empty.
    std::string initialFile;
    std::string initialFolder;
    std::vector<Filter> filters;
    // The whole filter list as the system dialogs take it: every label and
    // pattern followed by a NUL, one more NUL at the end.
    std::string filterText;
    std::uint32_t filterIndex = 0; // the line selected at the start, from 1; 0 for none
    std::string defaultExtension;  // without dot; may be empty

    // Save only: the path the dialog's result becomes when the user ends on
    // this filter line (from 1) with this path (the line's extension added
    // to a name without one), and the question whether to replace an
    // existing file (true: replace). A dialog asks before it closes on an
    // existing file, and stays open when the answer is no.
    std::function<std::string(const std::string& path, std::uint32_t filterIndex)> completeSaveName;
    std::function<bool(const std::string& path)> confirmOverwrite;
};

struct FileDialogAnswer_UIA
{
    std::string path;
    std::uint32_t filterIndex = 0; // the line the user ended on, from 1; 0 for none
    // The path the overwrite question was answered yes for, if one was.
    std::string overwriteConfirmed;
};

// What shows the file dialogs. The default is the window library's own
// chooser (X11/Dialogs); tests install a scripted one. Every answer goes
// through the same checks in FileDialog_UIA, whatever backend gave it.
class FileDialogBackend_UIA
{
public:
    FileDialogBackend_UIA() = default;
    virtual ~FileDialogBackend_UIA();
    FileDialogBackend_UIA(const FileDialogBackend_UIA&) = delete;
    FileDialogBackend_UIA& operator=(const FileDialogBackend_UIA&) = delete;

    // Open and save: true when the user confirmed a path.
    virtual bool runFileDialog(const FileDialogRequest_UIA& request, FileDialogAnswer_UIA& answer) = 0;
    // Choose a folder: true when the user confirmed one.
    virtual bool runFolderDialog(const FileDialogRequest_UIA& request, std::string& folder) = 0;

    // The backend in use.
    static FileDialogBackend_UIA& get();
    // Installs a backend (not owned) and answers the one it replaces (null
    // for the default); null puts the default back.
    static FileDialogBackend_UIA* set(FileDialogBackend_UIA* backend);
    // The window library's own chooser.
    static FileDialogBackend_UIA& getDefault();
};
