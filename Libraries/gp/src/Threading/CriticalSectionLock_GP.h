#pragma once

#include <mutex>

#include "Threading/CriticalSection_GP.h"
#include "Threading/CriticalSection_GP_DA.h"

// Holds a lock for its own scope, so that a lock taken by a function is left
// when an exception passes. The try form never waits: check ownsLock().
class CriticalSectionLock_GP
{
public:
    explicit CriticalSectionLock_GP(CriticalSection_GP_DA& lock) : lock_(&lock) { lock_->enter(); }
    explicit CriticalSectionLock_GP(CriticalSection_GP& lock) : lock_(lock.body()) { lock_->enter(); }

    CriticalSectionLock_GP(CriticalSection_GP_DA& lock, std::try_to_lock_t) : lock_(&lock)
    {
        if (!lock_->tryEnter())
            lock_ = nullptr;
    }
    CriticalSectionLock_GP(CriticalSection_GP& lock, std::try_to_lock_t) : lock_(lock.body())
    {
        if (!lock_->tryEnter())
            lock_ = nullptr;
    }

    ~CriticalSectionLock_GP()
    {
        if (lock_)
            lock_->leave();
    }
    CriticalSectionLock_GP(const CriticalSectionLock_GP&) = delete;
    CriticalSectionLock_GP& operator=(const CriticalSectionLock_GP&) = delete;

    bool ownsLock() const { return lock_ != nullptr; }

private:
    CriticalSection_GP_DA* lock_;
};
