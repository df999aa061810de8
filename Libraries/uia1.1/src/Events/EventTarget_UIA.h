#pragma once

#include <cstdint>

class EventTimerSubscription_UIA;

// Root of everything that receives events: windows, dialogs, the application
// object, KGL forms and controls, the editor's panels. An event is a message
// number and a pointer to its payload record (Events/Events_UIA.h); a target
// answers true when it consumed the event.
class EventTarget_UIA
{
public:
    EventTarget_UIA() = default;
    virtual ~EventTarget_UIA();

    // Passes the event to handleMessage and answers what it answers.
    virtual bool send(std::uint32_t message, void* data);

    // Not consumed. Derived handlers pass the numbers they do not handle on
    // to their base class.
    virtual bool handleMessage(std::uint32_t message, void* data);

    // Asks the application object for a timer event (2) every periodMs
    // milliseconds; 0 means every tick of the application's timer (40 ms).
    // Higher priorities fire first within a tick; equal priorities keep the
    // order of subscription. The new subscription is stored in *out (when out
    // is given); without an application object nothing is subscribed and
    // *out becomes null.
    void subscribeTimer(EventTimerSubscription_UIA** out, std::uint32_t periodMs, std::int32_t priority);

    // Cancels a subscription of this target. A null subscription, or one that
    // belongs to another target, is ignored. Safe from inside the timer
    // handler, also for the subscription being delivered.
    void unsubscribeTimer(EventTimerSubscription_UIA* subscription);
};
