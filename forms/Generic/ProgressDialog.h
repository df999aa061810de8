#pragma once

#include "Form_KGL.h"
#include "forms/Generic/ThreadedDialogBase.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

class EventTimerSubscription_UIA;
class ResourceManager_KGL;
class WindowBase_UIA;

// The small modal dialog of a long job: a status line (what is being done),
// an info line (the file at hand), a progress bar (hidden until a range is
// set) and a turning spinner, on the progress form. The job itself is the
// derived dialog's run.
//
// The two text lines may be set from the worker: the texts are handed over
// under a lock and shown on the GUI thread's next tick (every 40 ms while
// the dialog runs, and when its window appears), so that the worker never
// touches a control. Bar and spinner are set on the GUI thread only, from
// the dialog's 1000 ms ticks.
class ProgressDialog : public ThreadedDialogBase
{
public:
    static constexpr std::int32_t formId = 17;
    enum ControlId : std::uint32_t
    {
        barId = 1,
        statusId = 2,
        infoId = 3,
        spinnerId = 56,
    };
    static constexpr std::int32_t spinnerFrames = 33;

    // The form made from its resource and shown, the bar hidden, the info
    // line empty. parent is the window the dialog belongs to (may be null).
    ProgressDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources, FormManager_KGL* manager, bool owned);
    ~ProgressDialog() override;

    // GUI thread: the bar's full value (the bar shows from then on, empty),
    // and the share of it reached (0..1; outside that range it is held to it).
    void setProgressRange(std::uint32_t range);
    void setProgress(float fraction);
    // Any thread: the lines show the texts on the GUI thread's next tick.
    void setStatusText(std::string text);
    void setInfoText(std::string text);
    // GUI thread: the spinner's next frame (after the last the first).
    void advanceSpinner();

    // Shows the texts handed over; then the base's handling.
    bool handleMessage(std::uint32_t message, void* data) override;

    Form_KGL& getForm() { return form; }
    WindowBase_UIA* getParentWindow() const { return parentWindow; }
    std::int32_t getLevel() const { return level; }
    std::uint32_t getRange() const { return range; }
    std::int32_t getSpinnerFrame() const { return spinnerFrame; }

private:
    // The texts handed over and not yet shown.
    void showPendingTexts();

    Form_KGL form;
    std::int32_t level = 0;
    std::uint32_t range = 0;
    std::int32_t spinnerFrame = 0;
    WindowBase_UIA* parentWindow = nullptr;
    EventTimerSubscription_UIA* textTick = nullptr;

    std::mutex pendingLock; // guards the two texts below
    std::optional<std::string> pendingStatus;
    std::optional<std::string> pendingInfo;
};
