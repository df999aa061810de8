#pragma once

#include "Events/EventTarget_UIA.h"
#include "Menus/HMenuBar_UIA.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class AppModule_UIA;
class Application_UIA_X11;
class EventTimerSubscription_UIA;
class WindowBase_UIA;

// The application object: the last stop of every event that bubbles, the
// quit protocol, the guard that turns an allocation failure inside event
// handling into one report, and the timer service.
//
// Timers: one application timer ticks every tickMs (40 ms) while any
// subscription exists. Each tick walks the subscriptions in priority order
// and takes tickMs off each one's remaining time; a subscription whose time
// is used up is reloaded and its target gets the timer event (2), unless the
// tick came too late for it (more than half a tick past due), in which case it
// is only reloaded. On this platform the tick is pumped by whoever runs the
// GUI thread (pumpTimer); tests call tick() by hand.
class Application_UIA : public EventTarget_UIA
{
public:
    static constexpr std::uint32_t defaultTickMs = 40;
    // The command (1200) that asks the application to quit.
    static constexpr std::uint32_t quitCommand = 30002;

    Application_UIA();
    // Deletes the timer driver, then every remaining subscription.
    ~Application_UIA() override;
    Application_UIA(const Application_UIA&) = delete;
    Application_UIA& operator=(const Application_UIA&) = delete;

    // The guarded entry: dispatch inside a guard against std::bad_alloc,
    // which is reported as "Cannot process GUI event!" and answered false.
    bool send(std::uint32_t message, void* data) override;
    // The quit protocol; every other message is not consumed.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Called when the application is attached to its module; true here.
    virtual bool init();
    // Clears the shortcut table and stops the timer when subscriptions remain.
    virtual void exit(bool startUpResult);
    // Passes the event to handleMessage; the window argument is not used.
    virtual bool dispatch(std::uint32_t message, void* data, WindowBase_UIA** mainWindow);

    // The main object of the process's application module, or null.
    static Application_UIA* getInstance();

    // Null keeps the name as it is (empty at first).
    void setName(const char* name);
    const char* getName() const { return name.c_str(); }

    // The module this application is attached to, or null.
    AppModule_UIA* getModule() const { return module; }

    // Destroyed when a quit is accepted.
    void setMainWindow(WindowBase_UIA* window) { mainWindow = window; }
    WindowBase_UIA* getMainWindow() const { return mainWindow; }
    // True once a quit was accepted.
    bool hasQuit() const { return quit != 0; }

    // The application's menu bar (no window of this system shows one).
    HMenuBar_UIA& getMenuBar() { return menuBar; }

    // Keyboard shortcuts: key code -> command number, looked up by the window
    // procedure.
    std::map<std::uint32_t, std::int32_t>& getShortcuts() { return shortcuts; }

    // --- timer service ---

    // Subscribes target for a timer event every periodMs (0 = every tick,
    // stored and reported as tickMs). Inserted before the first subscription
    // of lower priority. The first subscription starts the timer. The
    // application owns the result.
    EventTimerSubscription_UIA* subscribeTimer(EventTarget_UIA* target, std::uint32_t periodMs,
                                               std::int32_t priority);
    // Cancels a subscription of target; a subscription that is not this
    // application's, or not target's, is ignored. A subscription being
    // delivered is only marked and taken out after its delivery. The last
    // subscription stops the timer.
    void unsubscribeTimer(EventTarget_UIA* target, EventTimerSubscription_UIA* subscription);

    // The timer procedure: one tick when timerId is the running timer's id.
    void onTimer(std::uint32_t timerId);
    // One tick by hand; nothing while the timer is stopped.
    void tick();
    // Called by whoever pumps the GUI thread: one tick when one is due.
    bool pumpTimer();

    std::uint32_t getTickMs() const { return tickMs; }
    // Id of the running timer, 0 while none runs.
    std::uint32_t getTimerId() const;
    // The platform side of the timer (its clock can be replaced for tests).
    Application_UIA_X11& getTimerDriver() { return *timerDriver; }
    // Subscriptions in the list, those waiting to be taken out included.
    std::size_t getTimerCount() const;

private:
    friend class AppModule_UIA;

    void fire_(EventTimerSubscription_UIA* subscription, std::int32_t elapsedMs);
    void unlink_(EventTimerSubscription_UIA* subscription);
    bool owns_(const EventTimerSubscription_UIA* subscription) const;

    std::unique_ptr<Application_UIA_X11> timerDriver;
    AppModule_UIA* module = nullptr;
    std::string name;
    std::uint32_t tickMs = defaultTickMs;
    WindowBase_UIA* mainWindow = nullptr;
    std::uint8_t quit = 0;
    HMenuBar_UIA menuBar;
    std::map<std::uint32_t, std::int32_t> shortcuts;
    EventTimerSubscription_UIA* firstTimer = nullptr;
    EventTimerSubscription_UIA* lastTimer = nullptr;
};
