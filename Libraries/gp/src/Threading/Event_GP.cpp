/*
 * Implements the event as a flag guarded by a mutex, with a condition variable to wake waiters.
 * The flag remembers a signal sent while nobody waits, so the next wait returns at once; several
 * signals before a wait count as one.
 */
#include "Threading/Event_GP.h"

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

struct Event_GP::Body
{
    explicit Body(bool manual) : manualReset(manual) {}

    std::mutex mutex;
    std::condition_variable changed;
    const bool manualReset;
    bool signalled = false;
};

Event_GP::Event_GP() = default;

// Defined here because destroying the unique_ptr needs the complete Body.
Event_GP::~Event_GP() = default;

bool Event_GP::create(bool manualReset)
{
    if (body_)
        return false;
    body_.reset(new (std::nothrow) Body(manualReset));
    return body_ != nullptr;
}

void Event_GP::close()
{
    body_.reset();
}

void Event_GP::signal()
{
    assert(body_);
    std::lock_guard<std::mutex> lock(body_->mutex);
    body_->signalled = true;
    if (body_->manualReset)
        body_->changed.notify_all();
    else
        body_->changed.notify_one();
}

void Event_GP::reset()
{
    assert(body_);
    std::lock_guard<std::mutex> lock(body_->mutex);
    body_->signalled = false;
}

void Event_GP::wait()
{
    assert(body_);
    std::unique_lock<std::mutex> lock(body_->mutex);
    // Testing the flag also sends spurious wake-ups back to waiting.
    body_->changed.wait(lock, [this] { return body_->signalled; });
    if (!body_->manualReset)
        body_->signalled = false;
}

bool Event_GP::wait(uint32_t timeoutMs)
{
    assert(body_);
    std::unique_lock<std::mutex> lock(body_->mutex);
    if (!body_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return body_->signalled; }))
        return false;
    // Cleared under the lock still held from the wait, so one signal cannot release two waiters.
    if (!body_->manualReset)
        body_->signalled = false;
    return true;
}
