#pragma once

#include "forms/Generic/ProgressDialog.h"

#include <atomic>

class FilePopupSelector;
class SibrantApp;

// The progress dialog of a content-folder scan: the worker rebuilds one file
// list while the dialog shows the folder searched, the file found last and
// the share of the folder's sub-folders done.
class FileSearchProgressDialog : public ProgressDialog
{
public:
    // On the app's resources; the bar's range is 1000.
    FileSearchProgressDialog(WindowBase_UIA* parent, SibrantApp* app, FilePopupSelector* selector);
    ~FileSearchProgressDialog() override;

    // Each 1000 ms tick of the scan: the spinner turns, the info line names
    // the file found last, the bar shows the progress.
    bool handleMessage(std::uint32_t message, void* data) override;

    bool isScanning() const { return scanning.load(std::memory_order_relaxed); }

protected:
    // The status line names the folder; then the scan.
    void run() override;

private:
    SibrantApp* app = nullptr;
    FilePopupSelector* selector = nullptr;
    std::atomic<bool> scanning{false};
};
