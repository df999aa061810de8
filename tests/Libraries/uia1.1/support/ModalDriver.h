#pragma once

#include "X11TestHost.h"
#include "UiaTestDoubles.h"

#include "App/Application_UIA.h"
#include "Events/EventTarget_UIA.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "X11/App/Application_UIA_X11.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <functional>

namespace uiatest {

// Plays the user inside a modal loop (a tracked menu, a modal dialog): the
// loop keeps the application's timer ticking, and each tick runs the next
// scripted step, which sends events the loop then handles. The application's
// clock is replaced by one that advances a tick per reading, so a tick falls
// due at every round of the loop; nothing here waits on real time.
class ModalDriver : public EventTarget_UIA
{
public:
    explicit ModalDriver(Application_UIA& application)
        : application(application)
    {
        application.getTimerDriver().setClock([this] { return now += Application_UIA::defaultTickMs; });
        subscribeTimer(&subscription, 0, 100);
    }
    ~ModalDriver() override
    {
        unsubscribeTimer(subscription);
        application.getTimerDriver().setClock({});
    }

    // Steps run one per tick, in order. A step of until runs again on every
    // tick until it answers true (it waits for something, such as a window
    // to appear).
    void until(std::function<bool()> step) { steps.push_back(std::move(step)); }
    void then(std::function<void()> step)
    {
        steps.push_back([step = std::move(step)] {
            step();
            return true;
        });
    }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        if (message != EventNumber_UIA::timer)
            return EventTarget_UIA::handleMessage(message, data);
        ++ticks;
        // Endless loops stop here: a test that hangs is a failure, not a hang.
        if (ticks > tickLimit && onRunaway)
            onRunaway();
        if (steps.empty())
            return true;
        // Taken out while it runs: a step may run a modal loop of its own
        // (a nested dialog), inside which the following steps run.
        std::function<bool()> step = std::move(steps.front());
        steps.pop_front();
        if (!step())
            steps.push_front(std::move(step));
        return true;
    }

    bool done() const { return steps.empty(); }

    std::uint32_t ticks = 0;
    std::uint32_t tickLimit = 5000;
    std::function<void()> onRunaway;

private:
    Application_UIA& application;
    EventTimerSubscription_UIA* subscription = nullptr;
    std::deque<std::function<bool()>> steps;
    std::uint64_t now = 0;
};

// A timer subscription of a test's own (40 ms unless told otherwise) that
// counts its ticks, for its lifetime.
class TickCounter : public EventTarget_UIA
{
public:
    explicit TickCounter(std::uint32_t periodMs = 40) { subscribeTimer(&subscription, periodMs, 0); }
    ~TickCounter() override { unsubscribeTimer(subscription); }

    bool handleMessage(std::uint32_t message, void*) override
    {
        ticks += message == EventNumber_UIA::timer;
        return true;
    }

    int ticks = 0;

private:
    EventTimerSubscription_UIA* subscription = nullptr;
};

// Events as the X server or a host would send them, through the host's
// connection. Each waits for the server, so that the event is with our
// connection before the step that sent it ends: the loop's next round
// handles it, whatever the load of the machine.
struct EventSender
{
    Display* host;

    void key(Window to, KeySym sym, unsigned int state = 0)
    {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = host;
        e.xkey.window = to;
        e.xkey.root = DefaultRootWindow(host);
        e.xkey.keycode = XKeysymToKeycode(host, sym);
        e.xkey.state = state;
        e.xkey.same_screen = True;
        XSendEvent(host, to, False, 0, &e);
        e.xkey.type = KeyRelease;
        XSendEvent(host, to, False, 0, &e);
        XSync(host, False);
    }

    // A pointer event at a screen point (menus read the root coordinates).
    void pointer(Window to, int type, int rootX, int rootY, unsigned int buttonNumber = 0)
    {
        XEvent e{};
        e.xany.type = type;
        e.xany.display = host;
        e.xany.window = to;
        if (type == MotionNotify)
        {
            e.xmotion.root = DefaultRootWindow(host);
            e.xmotion.x_root = rootX;
            e.xmotion.y_root = rootY;
            e.xmotion.same_screen = True;
        }
        else
        {
            e.xbutton.root = DefaultRootWindow(host);
            e.xbutton.x_root = rootX;
            e.xbutton.y_root = rootY;
            e.xbutton.button = buttonNumber;
            e.xbutton.same_screen = True;
        }
        XSendEvent(host, to, False, 0, &e);
        XSync(host, False);
    }

    void click(Window to, int rootX, int rootY, unsigned int buttonNumber = Button1)
    {
        pointer(to, ButtonPress, rootX, rootY, buttonNumber);
        pointer(to, ButtonRelease, rootX, rootY, buttonNumber);
    }

    // The window manager's close box of a top-level window.
    void closeBox(Window to)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = XInternAtom(host, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(host, "WM_DELETE_WINDOW", False));
        XSendEvent(host, to, False, 0, &e);
        XSync(host, False);
    }
};

// The host of the tests of modal loops: the X host, a running application
// (whose timer the loops tick), the library's key and cursor tables, and a
// sender of events.
class ModalX11TestHost : public X11TestHost
{
protected:
    void SetUp() override
    {
        X11TestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Keys_UIA::buildTables();
        Keys_UIA::fillKeyNames();
        CursorManager_UIA::load();
        sender.host = host;
    }

    RunningApplication app;
    EventSender sender{nullptr};
};

} // namespace uiatest
