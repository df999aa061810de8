/*
 * Default event delivery: send goes through the virtual handleMessage, which consumes nothing
 * here, and timer requests are passed to the application object with this target as the
 * subscriber.
 */
#include "Events/EventTarget_UIA.h"

#include "App/Application_UIA.h"

EventTarget_UIA::~EventTarget_UIA() = default;

bool EventTarget_UIA::send(std::uint32_t message, void* data)
{
    return handleMessage(message, data);
}

bool EventTarget_UIA::handleMessage(std::uint32_t, void*)
{
    return false;
}

void EventTarget_UIA::subscribeTimer(EventTimerSubscription_UIA** out, std::uint32_t periodMs,
                                     std::int32_t priority)
{
    // Stays null without an application object, so the caller's pointer is overwritten in either
    // case.
    EventTimerSubscription_UIA* subscription = nullptr;
    if (Application_UIA* application = Application_UIA::getInstance())
        subscription = application->subscribeTimer(this, periodMs, priority);
    if (out)
        *out = subscription;
}

void EventTarget_UIA::unsubscribeTimer(EventTimerSubscription_UIA* subscription)
{
    if (!subscription)
        return;
    if (Application_UIA* application = Application_UIA::getInstance())
        application->unsubscribeTimer(this, subscription);
}
