#include "Dialogs/FileDialogBackend_UIA.h"

namespace {

// The backend installed in place of the default, or null.
FileDialogBackend_UIA* installed = nullptr;

} // namespace

FileDialogBackend_UIA::~FileDialogBackend_UIA()
{
    if (installed == this)
        installed = nullptr;
}

FileDialogBackend_UIA& FileDialogBackend_UIA::get()
{
    return installed ? *installed : getDefault();
}

FileDialogBackend_UIA* FileDialogBackend_UIA::set(FileDialogBackend_UIA* backend)
{
    FileDialogBackend_UIA* previous = installed;
    installed = backend;
    return previous;
}
