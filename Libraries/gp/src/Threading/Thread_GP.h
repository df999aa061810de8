#pragma once

#include <cstdint>

#include "Threading/ThreadPriority_GP.h"

// Base of every thread of the library: derive, implement run(), start().
//
// start() hands the new thread its identity (id, handle) and priority before
// run() begins, so run() may look at them, and a thread that deletes itself
// never does so while its starter still writes into it.
//
// The destructor neither waits for nor lets go of the thread: owners call
// join() and closeHandle() first. A thread with deleteWhenDone set instead
// lets go of itself and deletes its object when run() returns; its owner
// must not touch the object after start().
class Thread_GP
{
public:
    // Opaque native handle (the pthread on this platform).
    using Handle = std::uintptr_t;

    Thread_GP();
    virtual ~Thread_GP();
    Thread_GP(const Thread_GP&) = delete;
    Thread_GP& operator=(const Thread_GP&) = delete;

    // Starts run() on a new thread. stackSize 0 takes the default; smaller
    // sizes are raised to the platform's minimum. A priority the scheduler
    // refuses is skipped, never a reason to fail. False when a thread exists
    // already (until closeHandle) or when none can be made.
    bool start(ThreadPriority_GP priority, uint32_t stackSize = 0);

    // Waits without time-out for the thread to end; nothing without a
    // thread, after an earlier join, or when called by the thread itself.
    void join();
    // Lets go of the thread (it runs on when not joined) and clears id and
    // handle.
    void closeHandle();

    bool hasThread() const { return hasHandle_; }
    uint32_t getThreadId() const { return threadId_; }
    Handle getHandle() const { return handle_; }
    ThreadPriority_GP getPriority() const { return priority_; }
    uint32_t getStackSize() const { return stackSize_; }

    void setDeleteWhenDone(bool on) { deleteWhenDone_ = on; }
    bool getDeleteWhenDone() const { return deleteWhenDone_; }

    // The calling thread's id (the kernel's thread id here).
    static uint32_t getCurrentThreadId();

    // The thread layer: init registers the main thread (false when the layer
    // is up already); exit deletes it.
    static bool init();
    static void exit();
    static bool isInitialised();

protected:
    virtual void run() = 0;

    // For the main thread's object: an identity that was not made by start()
    // (never joined, never let go of).
    void adoptCurrentThread();

private:
    // Runs on the new thread once its identity is stored.
    static uint32_t threadMain(Thread_GP* thread);
    friend struct ThreadStart_GP;

    // Applies the stored priority to the thread, as far as allowed.
    void applyPriority();

    uint32_t stackSize_ = 0;
    ThreadPriority_GP priority_;
    uint32_t threadId_ = 0;
    Handle handle_ = 0;
    bool hasHandle_ = false;
    bool joinable_ = false;  // made by start() and not yet joined or let go of
    bool deleteWhenDone_ = false;
};
