#include "Threading/Thread_GP.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

static_assert(sizeof(pthread_t) <= sizeof(Thread_GP::Handle));

namespace {

Thread_GP::Handle toHandle(pthread_t thread)
{
    Thread_GP::Handle handle = 0;
    std::memcpy(&handle, &thread, sizeof thread);
    return handle;
}

pthread_t toPthread(Thread_GP::Handle handle)
{
    pthread_t thread;
    std::memcpy(&thread, &handle, sizeof thread);
    return thread;
}

} // namespace

// The start gate: pthreads cannot create a thread suspended, so the new
// thread first publishes its kernel id and then waits here until its starter
// has stored id, handle and priority in the object. Both sides hold a
// reference, so neither touches a gate the other has already dropped.
struct ThreadStart_GP
{
    std::mutex mutex;
    std::condition_variable changed;
    Thread_GP* thread = nullptr;
    uint32_t threadId = 0;
    bool idPublished = false;
    bool released = false;

    static void* entry(void* arg)
    {
        Thread_GP* thread;
        {
            std::unique_ptr<std::shared_ptr<ThreadStart_GP>> own(static_cast<std::shared_ptr<ThreadStart_GP>*>(arg));
            ThreadStart_GP& gate = **own;
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.threadId = static_cast<uint32_t>(gettid());
            gate.idPublished = true;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&] { return gate.released; });
            thread = gate.thread;
        }
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(Thread_GP::threadMain(thread)));
    }
};

bool Thread_GP::start(ThreadPriority_GP priority, uint32_t stackSize)
{
    if (hasHandle_)
        return false;
    stackSize_ = stackSize;
    priority_ = priority;

    auto gate = std::shared_ptr<ThreadStart_GP>(new (std::nothrow) ThreadStart_GP());
    if (!gate)
        return false;
    gate->thread = this;
    auto* arg = new (std::nothrow) std::shared_ptr<ThreadStart_GP>(gate);
    if (!arg)
        return false;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        std::size_t bytes = std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN);
        bytes = (bytes + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, bytes);
    }
    pthread_t native;
    const int failed = pthread_create(&native, &attr, &ThreadStart_GP::entry, arg);
    pthread_attr_destroy(&attr);
    if (failed) {
        delete arg;
        return false;
    }

    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->changed.wait(lock, [&] { return gate->idPublished; });
    threadId_ = gate->threadId;
    handle_ = toHandle(native);
    hasHandle_ = true;
    joinable_ = true;
    applyPriority();
    // From here on the object belongs to the new thread as well (and to it
    // alone when it deletes itself): nothing below touches `this`.
    gate->released = true;
    gate->changed.notify_all();
    return true;
}

void Thread_GP::applyPriority()
{
    // Best effort: ordinary users may lower a thread's priority but rarely
    // raise it; a refusal leaves the thread at the priority it inherited.
    // Nice values move relative to the inherited one, as the classic
    // priorities are relative to the process.
    const int32_t value = priority_.value();
    const pthread_t native = toPthread(handle_);
    const id_t tid = static_cast<id_t>(threadId_);
    auto shiftNice = [tid](int delta) {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, tid);
        if (errno == 0)
            setpriority(PRIO_PROCESS, tid, std::clamp(current + delta, -20, 19));
    };
    if (value >= ThreadPriority_GP::timeCritical) {
        sched_param param{};
        const int lowest = sched_get_priority_min(SCHED_FIFO);
        param.sched_priority = lowest + (sched_get_priority_max(SCHED_FIFO) - lowest) / 2;
        if (pthread_setschedparam(native, SCHED_FIFO, &param) != 0)
            shiftNice(-10);
    } else if (value <= ThreadPriority_GP::idle) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(native, SCHED_IDLE, &param);
    } else if (value > 0) {
        shiftNice(-5);
    } else if (value < 0) {
        shiftNice(5);
    }
}

void Thread_GP::join()
{
    if (!hasHandle_ || !joinable_)
        return;
    const pthread_t native = toPthread(handle_);
    if (pthread_equal(native, pthread_self()))
        return;
    pthread_join(native, nullptr);
    joinable_ = false;
}

void Thread_GP::closeHandle()
{
    if (hasHandle_ && joinable_)
        pthread_detach(toPthread(handle_));
    joinable_ = false;
    hasHandle_ = false;
    handle_ = 0;
    threadId_ = 0;
}

void Thread_GP::adoptCurrentThread()
{
    threadId_ = getCurrentThreadId();
    handle_ = toHandle(pthread_self());
    hasHandle_ = true;
    joinable_ = false;
}

uint32_t Thread_GP::getCurrentThreadId()
{
    return static_cast<uint32_t>(gettid());
}
