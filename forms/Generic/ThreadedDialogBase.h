#pragma once

#include "Framework/Dialog_KGL.h"

#include <atomic>
#include <cstdint>

class EventTimerSubscription_UIA;
class Thread_GP;
struct WindowParams;

// A modal dialog made of forms that owns a worker thread: the job (run) goes
// on on the worker while the GUI thread runs the dialog's loop, so that the
// editor keeps painting and the host's audio keeps running. The dialog
// closes itself at the first of its 1000 ms timer messages after the job has
// ended (so a quick job still shows the dialog for up to a second), and
// runModal returns only once the worker has ended, however the loop ended:
// the caller never sees half a job.
//
// The job runs on the worker: it must not touch the toolkit (forms,
// controls, windows). What it has to show it leaves where the GUI thread
// picks it up on its ticks (see ProgressDialog).
//
// Neither Escape nor the close box ends the dialog: only the end of the job
// does (or the window it belongs to going, when the host closes the editor;
// runModal then still waits for the job).
class ThreadedDialogBase : public Dialog_KGL
{
public:
    static constexpr std::uint32_t progressTimerPeriodMs = 1000;
    static constexpr std::int32_t progressTimerPriority = 0;

    ThreadedDialogBase(ManagerContainer_KGL* parentLink, FormManager_KGL* manager, bool owned);
    ~ThreadedDialogBase() override;

    // Subscribes the dialog's 1000 ms timer, starts the worker (normal
    // priority, default stack), runs the dialog modally, waits for the
    // worker without time-out and cancels the timer. Answers the dialog's
    // result: 1 when it closed itself after the job, -1 when its loop ended
    // otherwise or could not run. A worker that cannot be started leaves the
    // job to the calling thread, with no dialog shown (answer 1).
    std::int32_t runModal(const WindowParams& p, WindowBase_UIA* parent);

    // The 1000 ms timer closes the dialog once the job has ended.
    bool handleMessage(std::uint32_t message, void* data) override;

    // Whether the job has ended and the dialog not yet closed for it; any
    // thread.
    bool isDone() const { return done.load(std::memory_order_relaxed); }

protected:
    // The job, on the worker thread.
    virtual void run() = 0;
    // After run, on the worker thread: marks the job as ended.
    virtual void workDone();
    // Whether this message is one of the dialog's own 1000 ms timer
    // messages (the dialog may hold subscriptions of other periods).
    bool isProgressTick(std::uint32_t message, const void* data) const;
    // Starts the worker's thread; false when the system gives none.
    virtual bool startWorker(Thread_GP& worker);

private:
    class Worker;

    // run, then workDone, whatever run does.
    void runJob();

    std::atomic<bool> done{false};
    EventTimerSubscription_UIA* progressTimer = nullptr;
};
