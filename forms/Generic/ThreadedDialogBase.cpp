#include "forms/Generic/ThreadedDialogBase.h"

#include "Events/Events_UIA.h"
#include "Threading/Thread_GP.h"
#include "Threading/ThreadPriority_GP.h"

#include <cstdio>
#include <new>

// The thread of one runModal: the dialog's job and the mark that it ended.
class ThreadedDialogBase::Worker : public Thread_GP
{
public:
    explicit Worker(ThreadedDialogBase& dialog) : dialog(dialog) {}

protected:
    void run() override { dialog.runJob(); }

private:
    ThreadedDialogBase& dialog;
};

ThreadedDialogBase::ThreadedDialogBase(ManagerContainer_KGL* parentLink, FormManager_KGL* manager, bool owned)
    : Dialog_KGL(parentLink, manager, owned)
{
    // Only the end of the job closes the dialog.
    setPermissions(0);
}

ThreadedDialogBase::~ThreadedDialogBase()
{
    unsubscribeTimer(progressTimer);
}

std::int32_t ThreadedDialogBase::runModal(const WindowParams& p, WindowBase_UIA* parent)
{
    done.store(false, std::memory_order_relaxed);
    setResult(-1);
    subscribeTimer(&progressTimer, progressTimerPeriodMs, progressTimerPriority);
    Worker worker(*this);
    if (!startWorker(worker)) {
        // No thread to be had: the job runs here, and there is nothing left
        // to show.
        unsubscribeTimer(progressTimer);
        progressTimer = nullptr;
        runJob();
        done.store(false, std::memory_order_relaxed);
        setResult(1);
        return 1;
    }
    Dialog_KGL::run(p, parent);
    worker.join();
    worker.closeHandle();
    unsubscribeTimer(progressTimer);
    progressTimer = nullptr;
    done.store(false, std::memory_order_relaxed);
    return getResult();
}

void ThreadedDialogBase::runJob()
{
    // The end is marked however the job ends, so that the dialog never waits
    // for a job that died; no exception leaves a thread (it would end the
    // host).
    try {
        run();
    } catch (const std::bad_alloc&) {
        std::fputs("Ostrune: out of memory in a background job\n", stderr);
    } catch (...) {
        std::fputs("Ostrune: a background job failed\n", stderr);
    }
    workDone();
}

bool ThreadedDialogBase::startWorker(Thread_GP& worker)
{
    return worker.start(ThreadPriority_GP(0), 0);
}

void ThreadedDialogBase::workDone()
{
    done.store(true, std::memory_order_relaxed);
}

bool ThreadedDialogBase::isProgressTick(std::uint32_t message, const void* data) const
{
    return message == EventNumber_UIA::timer && data && progressTimer &&
           static_cast<const TimerEvent*>(data)->subscription == progressTimer;
}

bool ThreadedDialogBase::handleMessage(std::uint32_t message, void* data)
{
    if (isProgressTick(message, data) && done.load(std::memory_order_relaxed)) {
        done.store(false, std::memory_order_relaxed);
        setResult(1);
        close();
    }
    return Dialog_KGL::handleMessage(message, data);
}
