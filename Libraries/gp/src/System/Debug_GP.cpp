#include "System/Debug_GP.h"

#include <atomic>
#include <cstdio>

#include "System/Message_GP.h"
#include "Threading/AtomicCounter_GP.h"

namespace {

// Starts at 1; the first fatal error takes it to 0 and reports, a nested one
// finds it below 0 and only ends the process.
constinit AtomicCounter_GP reportGuard(1);
std::atomic<Debug_GP::Hook> preReportHook{nullptr};
std::atomic<Debug_GP::Hook> postReportHook{nullptr};

} // namespace

void Debug_GP::fatalError(const char* file, int line)
{
    if (reportGuard.decrement() >= 0) {
        if (Hook hook = preReportHook.load())
            hook();
        char text[1024];
        std::snprintf(text, sizeof text, "Error %s:%d", file ? file : "", line);
        Message_GP::show(text, Message_GP::buttonsOk, Message_GP::answerNone);
        if (Hook hook = postReportHook.load())
            hook();
    }
    endProcess(1);
}

void Debug_GP::setReportHooks(Hook preReport, Hook postReport)
{
    preReportHook.store(preReport);
    postReportHook.store(postReport);
}
