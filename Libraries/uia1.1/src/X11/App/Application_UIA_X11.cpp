/*
 * Runs a single tick timer that advances only when pump is called. start sets the due time, and
 * pump moves it on and calls the application's onTimer; a timer id of 0 means stopped.
 */
#include "X11/App/Application_UIA_X11.h"

#include "App/Application_UIA.h"

#include <chrono>

Application_UIA_X11::Application_UIA_X11(Application_UIA* application)
    : application(application)
    , clock(&Application_UIA_X11::monotonicMs)
{
}

Application_UIA_X11::~Application_UIA_X11() = default;

std::uint64_t Application_UIA_X11::monotonicMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t Application_UIA_X11::start(std::uint32_t period)
{
    // A period of 0 becomes 1, because pump divides by it.
    periodMs = period ? period : 1;
    // When the counter wraps, 0 is skipped, since it marks a stopped timer.
    if (++lastId == 0)
        lastId = 1;
    timerId = lastId;
    dueMs = clock() + periodMs;
    return timerId;
}

void Application_UIA_X11::stop()
{
    timerId = 0;
}

bool Application_UIA_X11::pump()
{
    if (timerId == 0)
        return false;
    // With period 100, due time 1000 and now 1250, the schedule moves by (250 / 100 + 1) * 100 =
    // 300 to 1300, and one tick is delivered.
    const std::uint64_t now = clock();
    if (now < dueMs)
        return false;
    // Move the schedule past now before the tick: the tick may stop or
    // restart the timer, and a restart sets a schedule of its own.
    dueMs += ((now - dueMs) / periodMs + 1) * periodMs;
    if (application)
        application->onTimer(timerId);
    return true;
}

void Application_UIA_X11::setClock(Clock replacement)
{
    clock = replacement ? std::move(replacement) : Clock(&Application_UIA_X11::monotonicMs);
    if (timerId)
        dueMs = clock() + periodMs;
}
