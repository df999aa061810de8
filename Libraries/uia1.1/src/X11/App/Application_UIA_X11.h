#pragma once

#include <cstdint>
#include <functional>

class Application_UIA;

// The application's tick timer on this platform. There is no system timer
// thread: whoever pumps the GUI thread (the editor's idle call, a modal loop)
// calls pump(), which hands the application at most one tick per call once a
// period is due. Like a system timer whose messages are not collected in
// time, ticks that fall due between two pumps are dropped, not queued, and the
// schedule keeps its phase.
class Application_UIA_X11
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<std::uint64_t()>;

    explicit Application_UIA_X11(Application_UIA* application);
    ~Application_UIA_X11();
    Application_UIA_X11(const Application_UIA_X11&) = delete;
    Application_UIA_X11& operator=(const Application_UIA_X11&) = delete;

    // Starts a timer with this period (a running one is replaced) and answers
    // its id, never 0; the first tick falls due one period from now.
    std::uint32_t start(std::uint32_t periodMs);
    // Stops the timer; its id becomes 0.
    void stop();
    // Id of the running timer, 0 when none runs.
    std::uint32_t getTimerId() const { return timerId; }

    // Delivers one tick to the application when the timer runs and a tick is
    // due; answers whether it did.
    bool pump();

    // Replaces the clock (tests); an empty clock puts the monotonic one back.
    // A running timer's next tick falls due one period after the new clock's now.
    void setClock(Clock replacement);

    static std::uint64_t monotonicMs();

private:
    Application_UIA* application;
    Clock clock;
    std::uint32_t timerId = 0;
    std::uint32_t lastId = 0; // ids are handed out in turn so a stale id never matches
    std::uint32_t periodMs = 1;
    std::uint64_t dueMs = 0;
};
