#pragma once

#include <cstdint>
#include <memory>

// An event threads wait for. A manual-reset event stays signalled until
// reset and releases every waiter; an auto-reset event releases one waiter
// and is reset by that wait. No event exists until create(); the destructor
// closes it (no thread may still wait then).
class Event_GP
{
public:
    Event_GP();
    ~Event_GP();
    Event_GP(const Event_GP&) = delete;
    Event_GP& operator=(const Event_GP&) = delete;

    // Makes the event, not signalled; only when none is held. True when an
    // event was made.
    bool create(bool manualReset);
    void close();
    bool isCreated() const { return body_ != nullptr; }

    // The operations below require a created event.
    void signal();
    void reset();
    // Waits without time-out.
    void wait();
    // Waits at most timeoutMs milliseconds (0 only looks); true when the
    // event was signalled (an auto-reset event is then reset again).
    bool wait(uint32_t timeoutMs);

private:
    struct Body;
    std::unique_ptr<Body> body_;
};
