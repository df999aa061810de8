/*
 * Pins down the application's timer service: subscriptions sit in a list ordered by falling
 * priority, and a tick walks that list, takes 40 ms off the remaining times and sends a timer
 * event to the targets that are due. Most tests call tick() directly, so no real time has to pass;
 * the pump tests swap the driver's clock instead. A probe records its events and can run a
 * callback inside the delivery, which is how changes to the list during a walk are made. Other
 * tests cover when the timer itself starts and stops, and subscribing through an event target.
 */
#include "App/Application_UIA.h"
#include "Events/EventTimerSubscription_UIA.h"
#include "Events/Events_UIA.h"
#include "X11/App/Application_UIA_X11.h"
#include "../support/UiaTestDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Records its timer events (and their order across probes, in a shared log).
class TimerProbe : public EventTarget_UIA
{
public:
    explicit TimerProbe(std::string name = "", std::vector<std::string>* log = nullptr)
        : name(std::move(name))
        , log(log)
    {
    }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        if (message != EventNumber_UIA::timer)
            return EventTarget_UIA::handleMessage(message, data);
        // Copied, so the callback works on values that stay good even if it cancels subscriptions
        // or pumps another tick.
        const TimerEvent event = *static_cast<TimerEvent*>(data);
        events.push_back(event);
        if (log)
            log->push_back(name);
        // Runs after the event is recorded, so a callback that throws or pumps ticks of its own
        // still finds this event logged ahead of any nested one.
        if (onTick)
            onTick(event);
        return true;
    }

    std::string name;
    std::vector<std::string>* log;
    std::vector<TimerEvent> events;
    std::function<void(const TimerEvent&)> onTick;
};

} // namespace

TEST(Timers, HigherPrioritiesFireFirstAndEqualOnesKeepTheirOrder)
{
    struct Case
    {
        std::vector<std::int32_t> priorities;
        std::vector<std::string> order; // probes are named by subscription index
    };
    // For {5, 10, 5, -1, 10} the two tens come first in the order they subscribed (1, 4), then the
    // fives (0, 2), and the -1 last (3).
    const Case cases[] = {
        {{0, -10, 0}, {"0", "2", "1"}},
        {{-10, 0, -10, 0}, {"1", "3", "0", "2"}},
        {{5, 10, 5, -1, 10}, {"1", "4", "0", "2", "3"}},
        {{3, 2, 1}, {"0", "1", "2"}},
        {{1, 2, 3}, {"2", "1", "0"}},
    };
    for (const Case& c : cases)
    {
        Application_UIA application;
        std::vector<std::string> log;
        std::vector<std::unique_ptr<TimerProbe>> probes;
        for (std::size_t i = 0; i < c.priorities.size(); ++i)
        {
            probes.push_back(std::make_unique<TimerProbe>(std::to_string(i), &log));
            // The application is given the probe's plain address, so the probes live behind
            // unique_ptr: growth of the vector must not move them.
            application.subscribeTimer(probes.back().get(), 0, c.priorities[i]);
        }
        application.tick();
        EXPECT_EQ(log, c.order) << "case starting with priority " << c.priorities[0];
    }
}

TEST(Timers, PeriodsAgainstTheFortyMillisecondTick)
{
    // Each tick takes 40 ms off; an expiry more than 20 ms late only reloads.
    struct Case
    {
        std::uint32_t period;
        std::uint32_t reported; // periodMs in the timer event
        int firstTick;          // 1-based, 0 = never fires
        int firesIn100Ticks;
    };
    // An expiry reloads the full period and carries no remainder over: 21 goes to -19, fires and
    // starts again at 21, hence 100 events. 1020 has 20 left after 25 ticks and reaches -20 on the
    // 26th, just within the limit, so it fires at ticks 26, 52 and 78. 1019 gets to -21 there and
    // is only reloaded, each time anew, so it never fires.
    const Case cases[] = {
        {0, 40, 1, 100},   // the tick itself
        {40, 40, 1, 100},
        {21, 21, 1, 100},  // 19 ms late: still on time
        {1, 1, 0, 0},      // 39 ms late at every expiry
        {50, 50, 0, 0},    // remainder 10: reloaded without firing
        {59, 59, 0, 0},    // remainder 19
        {60, 60, 2, 50},   // remainder 20: exactly half a tick late fires
        {79, 79, 2, 50},
        {80, 80, 2, 50},
        {1000, 1000, 25, 4},
        {1019, 1019, 0, 0},
        {1020, 1020, 26, 3},
    };
    for (const Case& c : cases)
    {
        Application_UIA application;
        TimerProbe probe;
        EventTimerSubscription_UIA* subscription = application.subscribeTimer(&probe, c.period, 0);
        ASSERT_NE(subscription, nullptr);
        EXPECT_EQ(subscription->getPeriodMs(), c.reported) << "period " << c.period;
        int first = 0;
        for (int tick = 1; tick <= 100; ++tick)
        {
            application.tick();
            // Keeps the first tick that left an event; later ticks find the list non-empty as well
            // and must not overwrite it.
            if (!first && !probe.events.empty())
                first = tick;
        }
        EXPECT_EQ(first, c.firstTick) << "period " << c.period;
        EXPECT_EQ(static_cast<int>(probe.events.size()), c.firesIn100Ticks) << "period " << c.period;
        for (const TimerEvent& event : probe.events)
        {
            EXPECT_EQ(event.subscription, subscription);
            EXPECT_EQ(event.periodMs, c.reported);
        }
    }
}

TEST(Timers, UnsubscribingItselfInsideItsTickLetsTheNextOneFire)
{
    Application_UIA application;
    std::vector<std::string> log;
    TimerProbe first("first", &log), second("second", &log);
    EventTimerSubscription_UIA* own = application.subscribeTimer(&first, 0, 0);
    application.subscribeTimer(&second, 0, 0);
    first.onTick = [&](const TimerEvent& event) {
        EXPECT_EQ(event.subscription, own);
        // The walk still has to go on from this entry to reach the second probe, so cancelling
        // inside its own delivery must not unlink it at once.
        application.unsubscribeTimer(&first, own);
        // Still linked while its own event is being delivered.
        EXPECT_EQ(application.getTimerCount(), 2u);
    };
    application.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // The entry is dropped once its delivery is over, so the count is down to one when tick()
    // returns, and the next tick reaches only the second probe.
    EXPECT_EQ(application.getTimerCount(), 1u);
    application.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "second"}));
}

TEST(Timers, ChangesToOtherSubscriptionsDuringATick)
{
    Application_UIA application;
    std::vector<std::string> log;
    TimerProbe a("a", &log), b("b", &log), c("c", &log), late("late", &log), early("early", &log);
    application.subscribeTimer(&a, 0, 0);
    EventTimerSubscription_UIA* bSubscription = application.subscribeTimer(&b, 0, 0);
    application.subscribeTimer(&c, 0, 0);
    bool once = true;
    a.onTick = [&](const TimerEvent&) {
        // The list is changed in the first tick only; the second tick then shows the settled
        // order.
        if (!once)
            return;
        once = false;
        // The next one in line goes before its turn; one added behind the
        // current position is reached in this tick, one added ahead is not.
        application.unsubscribeTimer(&b, bSubscription);
        application.subscribeTimer(&late, 0, -5);
        application.subscribeTimer(&early, 0, 5);
    };
    application.tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "late"}));
    log.clear();
    application.tick();
    // Now sorted by priority alone: early with 5, then a and c with 0, then late with -5.
    EXPECT_EQ(log, (std::vector<std::string>{"early", "a", "c", "late"}));
}

TEST(Timers, ForeignAndNullUnsubscribesAreIgnored)
{
    Application_UIA application;
    TimerProbe owner, stranger;
    EventTimerSubscription_UIA* subscription = application.subscribeTimer(&owner, 0, 0);
    application.unsubscribeTimer(&stranger, subscription);
    application.unsubscribeTimer(&owner, nullptr);
    Application_UIA other;
    // An unsubscribe takes effect only with the right target and on the application that holds the
    // subscription. The tick after these three calls shows that it survived them all.
    other.unsubscribeTimer(&owner, subscription);
    application.tick();
    EXPECT_EQ(owner.events.size(), 1u);
    EXPECT_EQ(application.getTimerCount(), 1u);
}

TEST(Timers, TheTimerRunsExactlyWhileSubscriptionsExist)
{
    Application_UIA application;
    TimerProbe probe;
    EXPECT_EQ(application.getTimerId(), 0u);
    EventTimerSubscription_UIA* one = application.subscribeTimer(&probe, 0, 0);
    const std::uint32_t firstId = application.getTimerId();
    EXPECT_NE(firstId, 0u);
    EventTimerSubscription_UIA* two = application.subscribeTimer(&probe, 1000, 0);
    EXPECT_EQ(application.getTimerId(), firstId); // a running timer goes on
    application.unsubscribeTimer(&probe, one);
    EXPECT_EQ(application.getTimerId(), firstId);
    // Removing the last subscription stops the timer, and an id of 0 means that none is running.
    application.unsubscribeTimer(&probe, two);
    EXPECT_EQ(application.getTimerId(), 0u);

    application.subscribeTimer(&probe, 0, 0);
    const std::uint32_t secondId = application.getTimerId();
    EXPECT_NE(secondId, 0u);
    // The restarted timer has a different id, which lets onTimer() tell a late call for the
    // stopped timer from one for the current timer.
    EXPECT_NE(secondId, firstId);
    // The procedure of the killed timer does nothing.
    application.onTimer(firstId);
    EXPECT_TRUE(probe.events.empty());
    application.onTimer(secondId);
    EXPECT_EQ(probe.events.size(), 1u);
}

TEST(Timers, ExitStopsTheTimerButKeepsTheSubscriptions)
{
    Application_UIA application;
    TimerProbe probe;
    application.subscribeTimer(&probe, 0, 0);
    // Puts one entry in, so that the empty table after exit() shows it was cleared.
    application.getShortcuts()[0x20000000u | 'S'] = 7;
    application.exit(true);
    EXPECT_TRUE(application.getShortcuts().empty());
    EXPECT_EQ(application.getTimerId(), 0u);
    EXPECT_EQ(application.getTimerCount(), 1u);
    // With the timer stopped even a direct tick() delivers nothing, although the subscription is
    // still listed.
    application.tick();
    EXPECT_TRUE(probe.events.empty());
    // A subscription into the non-empty list does not start it again.
    application.subscribeTimer(&probe, 0, 0);
    EXPECT_EQ(application.getTimerId(), 0u);
}

TEST(Timers, AnAllocationFailureInATickHandlerIsReportedAndTheWalkGoesOn)
{
    uiatest::CapturedMessages messages;
    Application_UIA application;
    TimerProbe failing, next;
    // The higher priority puts the failing probe in front, so the walk has to get past the failure
    // to reach the other one.
    EventTimerSubscription_UIA* failingSubscription = application.subscribeTimer(&failing, 0, 1);
    application.subscribeTimer(&next, 0, 0);
    failing.onTick = [](const TimerEvent&) { throw std::bad_alloc(); };
    application.tick();
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Out of memory:\nCannot process GUI event!\n"}));
    EXPECT_EQ(next.events.size(), 1u);
    // The failed delivery left it free to go.
    application.unsubscribeTimer(&failing, failingSubscription);
    // An entry still marked as being delivered would stay linked, as it does when a probe cancels
    // itself inside its own event. A count of one shows that the exception did not leave that mark
    // behind.
    EXPECT_EQ(application.getTimerCount(), 1u);
}

TEST(Timers, ATickPumpedFromInsideAHandler)
{
    // A modal loop run from a timer handler pumps ticks of its own.
    Application_UIA application;
    std::vector<std::string> log;
    TimerProbe modal("modal", &log), other("other", &log);
    EventTimerSubscription_UIA* modalSubscription = application.subscribeTimer(&modal, 0, 1);
    application.subscribeTimer(&other, 0, 0);
    int depth = 0;
    modal.onTick = [&](const TimerEvent&) {
        // Only the outermost event pumps; the nested one finds depth at 1 and returns, which ends
        // the recursion.
        if (depth++ == 0)
        {
            application.tick();
            application.unsubscribeTimer(&modal, modalSubscription);
            application.tick(); // cancelled: no further events for it
        }
    };
    application.tick();
    // The outer tick logs modal, whose handler pumps a tick that logs modal and other. After the
    // cancellation the second nested tick logs other alone, and then the outer walk goes on and
    // logs the last other.
    EXPECT_EQ(log, (std::vector<std::string>{"modal", "modal", "other", "other", "other"}));
    // The cancelled entry is unlinked only after its outermost delivery has returned; the nested
    // ticks had to leave it in place for the outer walk.
    EXPECT_EQ(application.getTimerCount(), 1u);
}

TEST(Timers, ThePumpDeliversDueTicksAndDropsMissedOnes)
{
    Application_UIA application;
    std::uint64_t now = 1000;
    // The clock has to be in place before the first subscription, because that one starts the
    // timer and fixes the time from which the 40 ms periods count.
    application.getTimerDriver().setClock([&] { return now; });
    TimerProbe probe;
    application.subscribeTimer(&probe, 0, 0); // starts the timer at 1000

    struct Step
    {
        std::uint64_t at;
        bool ticks;
    };
    // Being late does not shift the schedule, which stays on multiples of 40 counted from 1000.
    // The tick at 1290 serves the one due at 1280, so the next is due at 1320 and not at 1330;
    // 1300 therefore gives nothing. After the jump to 1200 the next one is due at 1240.
    const Step steps[] = {
        {1039, false}, {1040, true}, {1041, false}, {1079, false}, {1080, true},
        {1200, true},  // three periods late: one tick, the rest dropped
        {1201, false}, {1239, false}, {1240, true}, {1290, true}, {1300, false}, {1320, true},
    };
    std::size_t expected = 0;
    for (const Step& step : steps)
    {
        now = step.at;
        EXPECT_EQ(application.pumpTimer(), step.ticks) << "at " << step.at;
        // The return value and the number of delivered events must agree at each step, so a late
        // pump cannot catch up with several events unnoticed.
        expected += step.ticks ? 1 : 0;
        EXPECT_EQ(probe.events.size(), expected) << "at " << step.at;
    }
}

TEST(Timers, NothingIsPumpedWithoutSubscriptions)
{
    Application_UIA application;
    std::uint64_t now = 0;
    application.getTimerDriver().setClock([&] { return now; });
    now = 100000;
    // No subscription means no running timer, so even a jump of 100000 ms finds nothing due.
    EXPECT_FALSE(application.pumpTimer());
}

TEST(Timers, SubscribingThroughTheEventTarget)
{
    TimerProbe probe;
    // Any value: it must come back null.
    auto* subscription = reinterpret_cast<EventTimerSubscription_UIA*>(&probe);
    // Without an application object nothing is subscribed.
    ASSERT_EQ(Application_UIA::getInstance(), nullptr);
    probe.subscribeTimer(&subscription, 0, -10);
    EXPECT_EQ(subscription, nullptr);

    uiatest::RunningApplication running;
    // From here on there is an application instance, and the probe's own subscribe and unsubscribe
    // calls reach its timer list.
    ASSERT_EQ(Application_UIA::getInstance(), running.application);
    probe.subscribeTimer(&subscription, 0, -10);
    ASSERT_NE(subscription, nullptr);
    EXPECT_EQ(subscription->getTarget(), &probe);
    EXPECT_EQ(subscription->getPriority(), -10);
    // A period of 0 is stored as the length of one tick, so the getter gives 40 and not the 0
    // passed in.
    EXPECT_EQ(subscription->getPeriodMs(), 40u);
    running.application->tick();
    ASSERT_EQ(probe.events.size(), 1u);
    EXPECT_EQ(probe.events[0].subscription, subscription);

    TimerProbe stranger;
    // A target cancels in its own name, so this call is turned down like a foreign unsubscribe
    // made on the application directly.
    stranger.unsubscribeTimer(subscription);
    EXPECT_EQ(running.application->getTimerCount(), 1u);
    probe.unsubscribeTimer(subscription);
    EXPECT_EQ(running.application->getTimerCount(), 0u);
    EXPECT_EQ(running.application->getTimerId(), 0u);
}
