#pragma once

#include <cstdint>

class Application_UIA;
class EventTarget_UIA;

// One timer subscription: made, ordered, fired and deleted by the application
// object; the subscriber only holds the pointer to cancel it and to recognise
// it in its timer events.
class EventTimerSubscription_UIA
{
public:
    EventTimerSubscription_UIA(const EventTimerSubscription_UIA&) = delete;
    EventTimerSubscription_UIA& operator=(const EventTimerSubscription_UIA&) = delete;

    std::uint32_t getPeriodMs() const { return periodMs; }
    std::int32_t getRemainingMs() const { return remainingMs; }
    std::int32_t getPriority() const { return priority; }
    EventTarget_UIA* getTarget() const { return target; }

private:
    friend class Application_UIA;

    EventTimerSubscription_UIA(std::uint32_t periodMs, std::int32_t priority, EventTarget_UIA* target)
        : periodMs(periodMs)
        , remainingMs(static_cast<std::int32_t>(periodMs))
        , priority(priority)
        , target(target)
    {
    }
    ~EventTimerSubscription_UIA() = default;

    EventTimerSubscription_UIA* prev = nullptr;
    EventTimerSubscription_UIA* next = nullptr;
    std::uint32_t periodMs;
    std::int32_t remainingMs;
    std::int32_t priority;
    EventTarget_UIA* target;
    std::uint32_t busy = 0;    // firings of this subscription in progress
    std::uint8_t removed = 0;  // cancelled while busy: taken out after its firing
};
