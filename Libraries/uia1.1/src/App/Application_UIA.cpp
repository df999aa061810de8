/*
 * Handles the program's main object: messages, quitting and timers. All timers share one driver,
 * which starts with the first subscription and stops when the last is removed. Each driver tick
 * enters through onTimer, which walks a list sorted by priority and lets fire_ count each
 * subscription down and send its event. Handlers may subscribe, cancel or pump further ticks, so a
 * subscription being delivered is only marked as removed and freed once its delivery is over.
 */
#include "App/Application_UIA.h"

#include "App/AppModule_UIA.h"
#include "App/OutOfMemoryReport_UIA.h"
#include "Events/EventTimerSubscription_UIA.h"
#include "Events/Events_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "X11/App/Application_UIA_X11.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

const char* const guiEventFailure = "Cannot process GUI event!";

// Counts one delivery of a subscription in progress, also when the handler
// throws, so that a cancelled subscription is still freed afterwards.
class BusyScope
{
public:
    explicit BusyScope(std::uint32_t& busy)
        : busy(busy)
    {
        ++busy;
    }
    ~BusyScope() { --busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::uint32_t& busy;
};

} // namespace

Application_UIA::Application_UIA()
    : timerDriver(std::make_unique<Application_UIA_X11>(this))
{
}

Application_UIA::~Application_UIA()
{
    // The driver goes first, so that no tick can reach the list while it is being freed.
    timerDriver.reset();
    EventTimerSubscription_UIA* subscription = firstTimer;
    while (subscription)
    {
        // Read before the delete, which takes the link with it.
        EventTimerSubscription_UIA* next = subscription->next;
        delete subscription;
        subscription = next;
    }
    firstTimer = lastTimer = nullptr;
}

bool Application_UIA::send(std::uint32_t message, void* data)
{
    try
    {
        // Passed to dispatch by address, so an override can change which window it works with; the
        // base dispatch ignores it.
        WindowBase_UIA* window = mainWindow;
        return dispatch(message, data, &window);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory_UIA(guiEventFailure);
        return false;
    }
}

bool Application_UIA::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::command && data
        && static_cast<const CommandEvent*>(data)->commandId == quitCommand)
    {
        AllowEvent query;
        // Permission is the default: the quit goes ahead unless a handler of the query changes
        // allow to something other than 1. The command counts as handled even when the quit is
        // refused.
        query.allow = 1;
        handleMessage(EventNumber_UIA::quitQuery, &query);
        if (query.allow == 1)
        {
            if (mainWindow)
                mainWindow->destroy();
            quit = 1;
        }
        return true;
    }
    return EventTarget_UIA::handleMessage(message, data);
}

bool Application_UIA::init()
{
    return true;
}

void Application_UIA::exit(bool)
{
    shortcuts.clear();
    // Only the driver stops; the subscriptions stay in the list until they are cancelled or the
    // destructor frees them.
    if (firstTimer)
        timerDriver->stop();
}

bool Application_UIA::dispatch(std::uint32_t message, void* data, WindowBase_UIA**)
{
    return handleMessage(message, data);
}

Application_UIA* Application_UIA::getInstance()
{
    AppModule_UIA* module = AppModule_UIA::getInstance();
    return module ? module->getMainObject() : nullptr;
}

void Application_UIA::setName(const char* text)
{
    if (text)
        name = text;
}

// Keeps the list sorted from high to low priority, with equal ones in order of subscription: a new
// 3 among 5, 3, 1 lands between 3 and 1. The application owns the returned subscription, which is
// given back through unsubscribeTimer.
EventTimerSubscription_UIA* Application_UIA::subscribeTimer(EventTarget_UIA* target, std::uint32_t periodMs,
                                                            std::int32_t priority)
{
    if (!target)
        return nullptr;
    // Taken before linking, since firstTimer is not null afterwards.
    const bool wasEmpty = firstTimer == nullptr;

    // A period of 0 means one tick. The upper limit keeps the later cast to a signed remaining
    // time from turning negative.
    std::uint32_t period = periodMs ? periodMs : tickMs;
    // The remaining time is a signed count; no period in the system comes near this.
    constexpr auto longest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (period > longest)
        period = longest;

    auto* subscription = new EventTimerSubscription_UIA(period, priority, target);

    EventTimerSubscription_UIA* before = firstTimer;
    while (before && before->priority >= priority)
        before = before->next;
    if (before)
    {
        subscription->next = before;
        subscription->prev = before->prev;
        if (before->prev)
            before->prev->next = subscription;
        else
            firstTimer = subscription;
        before->prev = subscription;
    }
    else
    {
        subscription->prev = lastTimer;
        if (lastTimer)
            lastTimer->next = subscription;
        else
            firstTimer = subscription;
        lastTimer = subscription;
    }

    if (wasEmpty)
        timerDriver->start(tickMs);
    return subscription;
}

void Application_UIA::unsubscribeTimer(EventTarget_UIA* target, EventTimerSubscription_UIA* subscription)
{
    // The address is looked up in the list before anything is read through it, so a pointer that
    // is not in the list is never dereferenced. Only the target that subscribed can cancel.
    if (!subscription || !owns_(subscription) || subscription->target != target)
        return;
    // fire_ and the walk in onTimer still use this subscription, so it is only marked; onTimer
    // calls here again once the handler has returned.
    if (subscription->busy)
    {
        subscription->removed = 1;
        return;
    }
    unlink_(subscription);
    delete subscription;
    if (!firstTimer)
        timerDriver->stop();
}

void Application_UIA::onTimer(std::uint32_t timerId)
{
    // An id of 0 is refused even if the driver reports 0 itself, so tick does nothing in that
    // case.
    if (timerId == 0 || timerId != timerDriver->getTimerId())
        return;
    const auto elapsed = static_cast<std::int32_t>(tickMs);
    EventTimerSubscription_UIA* subscription = firstTimer;
    while (subscription)
    {
        fire_(subscription, elapsed);
        // The next link is read only now: the handler may have cancelled
        // (and so freed) the subscription that followed, or added one after.
        EventTimerSubscription_UIA* next = subscription->next;
        // In a walk nested inside this subscription's own handler, busy is still above 0, so the
        // call only marks it again and the outer walk frees it. Freeing the last subscription also
        // stops the driver.
        if (subscription->removed)
            unsubscribeTimer(subscription->target, subscription);
        subscription = next;
    }
}

void Application_UIA::tick()
{
    onTimer(timerDriver->getTimerId());
}

bool Application_UIA::pumpTimer()
{
    return timerDriver->pump();
}

std::uint32_t Application_UIA::getTimerId() const
{
    return timerDriver->getTimerId();
}

std::size_t Application_UIA::getTimerCount() const
{
    std::size_t count = 0;
    for (const EventTimerSubscription_UIA* s = firstTimer; s; s = s->next)
        ++count;
    return count;
}

void Application_UIA::fire_(EventTimerSubscription_UIA* subscription, std::int32_t elapsedMs)
{
    // A subscription cancelled during an outer delivery of itself (a modal
    // loop pumping ticks from inside its handler) gets no further events.
    if (subscription->removed)
        return;
    // Held until fire_ returns, and released before onTimer checks the removed mark.
    BusyScope busy(subscription->busy);
    subscription->remainingMs -= elapsedMs;
    if (subscription->remainingMs > 0)
        return;
    // At or below 0 the subscription is due, and the negated rest says how late. If a tick were 50
    // ms, a rest of 30 would become -20, and 2 * 20 is not above 50, so the event is sent; a rest
    // of 10 would become -40, and 80 is above 50, so it is skipped.
    const std::int32_t late = -subscription->remainingMs;
    // Reloaded before the handler runs, so a nested tick counts down from a full period. The
    // lateness is not carried over into the next period.
    subscription->remainingMs = static_cast<std::int32_t>(subscription->periodMs);
    // A tick more than half a tick past due only reloads the subscription.
    if (2 * late > elapsedMs)
        return;
    TimerEvent event;
    event.subscription = subscription;
    event.periodMs = subscription->periodMs;
    // The tick is pumped from the host's idle call and the modal loops; an
    // allocation failure in one handler is reported and the walk goes on.
    try
    {
        // The event lives on this stack frame, so its address is valid only during the call.
        subscription->target->send(EventNumber_UIA::timer, &event);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory_UIA(guiEventFailure);
    }
}

void Application_UIA::unlink_(EventTimerSubscription_UIA* subscription)
{
    // A missing neighbour means the subscription was at that end of the list, so firstTimer or
    // lastTimer moves instead. Removing the only one sets both to null, which is what the callers
    // test to stop the driver.
    if (subscription->prev)
        subscription->prev->next = subscription->next;
    else
        firstTimer = subscription->next;
    if (subscription->next)
        subscription->next->prev = subscription->prev;
    else
        lastTimer = subscription->prev;
    subscription->prev = subscription->next = nullptr;
}

bool Application_UIA::owns_(const EventTimerSubscription_UIA* subscription) const
{
    // Compares addresses only, so the pointer asked about may already be freed.
    for (const EventTimerSubscription_UIA* s = firstTimer; s; s = s->next)
        if (s == subscription)
            return true;
    return false;
}
