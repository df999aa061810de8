#pragma once

#include "Dialogs/FileDialogBackend_UIA.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A file dialog backend that answers as scripted, installed for its own
// lifetime. It records every request it gets.
class ScriptedFileDialog : public FileDialogBackend_UIA
{
public:
    ScriptedFileDialog()
        : previous(FileDialogBackend_UIA::set(this))
    {
    }
    ~ScriptedFileDialog() override { FileDialogBackend_UIA::set(previous); }

    bool runFileDialog(const FileDialogRequest_UIA& request, FileDialogAnswer_UIA& answer) override
    {
        requests.push_back(request);
        if (onFile)
            return onFile(request, answer);
        answer.path = path;
        answer.filterIndex = useFilterIndex ? filterIndex : request.filterIndex;
        answer.overwriteConfirmed = overwriteConfirmed;
        return confirm;
    }

    bool runFolderDialog(const FileDialogRequest_UIA& request, std::string& folder) override
    {
        requests.push_back(request);
        folder = path;
        return confirm;
    }

    // The scripted answer.
    bool confirm = true;
    std::string path;
    bool useFilterIndex = false; // otherwise the line the dialog opened on
    std::uint32_t filterIndex = 0;
    std::string overwriteConfirmed;
    std::function<bool(const FileDialogRequest_UIA&, FileDialogAnswer_UIA&)> onFile;

    std::vector<FileDialogRequest_UIA> requests;

private:
    FileDialogBackend_UIA* previous;
};

} // namespace testsupport
