/*
 * Runs a progress window with a bar, a spinner and two lines of text. The text setters only store
 * their text under a lock; showPendingTexts takes it out on the text tick, or when the window is
 * created, and puts it into the labels. Bar and spinner calls change their controls directly on
 * the calling thread. setProgressRange belongs before setProgress, as it reveals the bar and sets
 * the range that shares are scaled by.
 */
#include "forms/Generic/ProgressDialog.h"

#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Events/Events_UIA.h"
#include "FormManager_KGL.h"
#include "forms/Generic/FittedText.h"

#include <algorithm>
#include <cmath>

namespace {

// The texts are shown on every tick of the application's timer, after the
// windows' own work.
constexpr std::int32_t textTickPriority = 0;

} // namespace

ProgressDialog::ProgressDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources, FormManager_KGL* manager,
                               bool owned)
    : ThreadedDialogBase(nullptr, manager, owned), parentWindow(parent)
{
    setResources(resources);
    // Set before the manager creates the form, so the resources are in place when it is built.
    form.setResourceManager(resources);
    if (FormManager_KGL* m = getFormManager())
        m->createAndAppendForm(&form, formId, true);
    // Hidden until setProgressRange is called; a job without a known length shows no bar.
    form.setControlVisible(barId, false);
    if (auto* info = dynamic_cast<LabelControl_KGL*>(form.getControl(infoId)))
        info->setText("");
    // Subscribed last, when the form and its labels are already set up for the first tick.
    subscribeTimer(&textTick, 0, textTickPriority);
}

ProgressDialog::~ProgressDialog()
{
    // The tick is stopped before the form goes. The form is a member, so the manager has to drop
    // it before this object's memory is gone.
    unsubscribeTimer(textTick);
    if (FormManager_KGL* m = getFormManager())
        m->removeForm(&form);
}

void ProgressDialog::setProgressRange(std::uint32_t newRange)
{
    range = newRange;
    level = 0;
    form.setControlVisible(barId, true);
    if (auto* bar = dynamic_cast<LevelMonitorControl_KGL*>(form.getControl(barId))) {
        bar->setRange(newRange);
        bar->setLevel(0);
    }
}

void ProgressDialog::setProgress(float fraction)
{
    // A share read from a job may be anything: NaN counts as nothing done.
    const float share = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    // The product is cut, not rounded: range 200 at 0.375 gives 75, range 10 at 0.99 gives 9.
    // Double keeps large ranges exact where a float would lose their low digits.
    level = static_cast<std::int32_t>(static_cast<double>(range) * share);
    if (auto* bar = dynamic_cast<LevelMonitorControl_KGL*>(form.getControl(barId)))
        bar->setLevel(static_cast<std::uint32_t>(level));
}

void ProgressDialog::setStatusText(std::string text)
{
    std::lock_guard<std::mutex> hold(pendingLock);
    // Replaces a text that has not been shown yet, so of several texts between two ticks only the
    // last appears.
    pendingStatus = std::move(text);
}

void ProgressDialog::setInfoText(std::string text)
{
    std::lock_guard<std::mutex> hold(pendingLock);
    pendingInfo = std::move(text);
}

void ProgressDialog::advanceSpinner()
{
    // Counts from 0 to spinnerFrames - 1 and then starts again at 0.
    spinnerFrame = spinnerFrame + 1 < spinnerFrames ? spinnerFrame + 1 : 0;
    if (auto* spinner = dynamic_cast<SelectorControl_KGL*>(form.getControl(spinnerId)))
        spinner->setStepIndex(static_cast<std::uint32_t>(spinnerFrame));
}

void ProgressDialog::showPendingTexts()
{
    std::optional<std::string> status;
    std::optional<std::string> info;
    {
        std::lock_guard<std::mutex> hold(pendingLock);
        // Swapping with an empty optional takes the text and marks it as shown in one step. An
        // empty optional leaves the line as it is, while an empty string blanks it.
        status.swap(pendingStatus);
        info.swap(pendingInfo);
    }
    // The controls are touched outside the lock: the worker never waits for
    // a redraw.
    if (status)
        if (auto* line = dynamic_cast<LabelControl_KGL*>(form.getControl(statusId)))
            showFittedText(*line, *status);
    if (info)
        if (auto* line = dynamic_cast<LabelControl_KGL*>(form.getControl(infoId)))
            showFittedText(*line, *info);
}

bool ProgressDialog::handleMessage(std::uint32_t message, void* data)
{
    // Texts set before the window existed appear as soon as it is created, without waiting for a
    // tick.
    if (message == EventNumber_UIA::timer || message == EventNumber_UIA::windowCreated)
        showPendingTexts();
    // The text tick is this class's own: the base hears only its own timer.
    if (message == EventNumber_UIA::timer && data && static_cast<TimerEvent*>(data)->subscription == textTick)
        return true;
    return ThreadedDialogBase::handleMessage(message, data);
}
