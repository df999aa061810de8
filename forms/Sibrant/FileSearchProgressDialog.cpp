/*
 * Runs the selector's folder scan as the dialog's job and shows how far it has come. run works on
 * the worker thread; handleMessage polls the selector on the GUI thread's 1000 ms ticks, and the
 * scanning flag tells it when there is a scan to report.
 */
#include "forms/Sibrant/FileSearchProgressDialog.h"

#include "Files/FileName_GP.h"
#include "Lumivant APP/SibrantApp.h"
#include "framework/FilePopupSelector.h"

FileSearchProgressDialog::FileSearchProgressDialog(WindowBase_UIA* parent, SibrantApp* owner,
                                                   FilePopupSelector* list)
    : ProgressDialog(parent, owner ? owner->resources : nullptr, nullptr, true), app(owner), selector(list)
{
    setProgressRange(1000);
}

FileSearchProgressDialog::~FileSearchProgressDialog() = default;

void FileSearchProgressDialog::run()
{
    // With no list there is no job: returning at once lets the dialog close at its next 1000 ms
    // tick.
    if (!selector)
        return;
    setStatusText(selector->getRoot().getFullPath());
    scanning.store(true, std::memory_order_relaxed);
    selector->scan();
    scanning.store(false, std::memory_order_relaxed);
}

bool FileSearchProgressDialog::handleMessage(std::uint32_t message, void* data)
{
    if (isProgressTick(message, data) && scanning.load(std::memory_order_relaxed) && selector) {
        advanceSpinner();
        // A copy the worker is not rewriting.
        const FileName_GP last(selector->getLastFoundName());
        if (last.getKind() == FileName_GP::kKindFile)
            setInfoText(last.getName());
        setProgress(selector->getProgress());
    }
    return ProgressDialog::handleMessage(message, data);
}
