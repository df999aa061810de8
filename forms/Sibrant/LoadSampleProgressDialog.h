#pragma once

#include "forms/Generic/ProgressDialog.h"

#include <atomic>
#include <cstdint>

class AudioBuffer;
class FileName_GP;
class SibrantApp;

// The progress dialog of a sample load: the worker reads the file into the
// sample (and, when the sample asks for it, analyses it) while the dialog
// shows what it does and how far it is. The caller reads the load's result
// after runModal.
class LoadSampleProgressDialog : public ProgressDialog
{
public:
    // On the app's resources; the bar's range is 1000, the status line empty.
    LoadSampleProgressDialog(WindowBase_UIA* parent, SibrantApp* app, AudioBuffer* sample, const FileName_GP* file);
    ~LoadSampleProgressDialog() override;

    // Each 1000 ms tick of the load: the info line says once that the
    // analysis runs, the bar shows the sample's progress, the spinner turns.
    bool handleMessage(std::uint32_t message, void* data) override;

    // AudioBuffer's load result (0 before the job).
    std::int32_t getLoadResult() const { return loadResult; }
    bool isLoading() const { return loading.load(std::memory_order_relaxed); }

protected:
    void run() override;

private:
    SibrantApp* app = nullptr;
    AudioBuffer* sample = nullptr;
    const FileName_GP* file = nullptr;
    std::atomic<bool> loading{false};
    bool analysingShown = false;
    // Written by the worker, read after it has been joined.
    std::int32_t loadResult = 0;
};
