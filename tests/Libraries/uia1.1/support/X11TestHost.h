#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "Events/Events_UIA.h"
#include "GDI/DeviceContext_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Windows/AttachedWindow_UIA.h"
#include "Windows/ChildWindow_UIA.h"
#include "Windows/WindowParams.h"
#include "X11/App/Display_UIA_X11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace uiatest {

// One event as a window's owner saw it.
struct SeenEvent
{
    std::uint32_t message = 0;
    MouseEvent mouse;
    KeyEvent key;
    std::uint8_t character = 0;
};

// The picture a test owner shows: every pixel different, so a misplaced
// copy cannot pass.
inline std::uint32_t patternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed = 0)
{
    return 0xFF000000u | ((static_cast<std::uint32_t>(x) * 3u + seed) & 0xFFu) << 16
           | ((static_cast<std::uint32_t>(y) * 5u + seed) & 0xFFu) << 8
           | ((static_cast<std::uint32_t>(x + y) + 7u * seed) & 0xFFu);
}

inline void drawPattern(Picture_UIA& picture, std::uint32_t seed)
{
    for (std::uint32_t y = 0; y < picture.getHeight(); ++y)
        for (std::uint32_t x = 0; x < picture.getWidth(); ++x)
            picture.getPixels()[y * picture.getWidth() + x] =
                patternPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), seed);
}

// A child window that records its events and shows its picture on paint.
class RecordingWindow : public ChildWindow_UIA
{
public:
    RecordingWindow(std::uint32_t width, std::uint32_t height)
    {
        picture.allocate(width, height, true);
        drawPattern(picture, 0);
    }
    ~RecordingWindow() override { destroy(); }

    bool handleMessage(std::uint32_t message, void* data) override
    {
        SeenEvent seen;
        seen.message = message;
        if (message >= EventNumber_UIA::mouseButton && message <= EventNumber_UIA::mouseWheel && data)
            seen.mouse = *static_cast<MouseEvent*>(data);
        if ((message == EventNumber_UIA::keyDown || message == EventNumber_UIA::keyUp) && data)
            seen.key = *static_cast<KeyEvent*>(data);
        if (message == EventNumber_UIA::character && data)
            seen.character = static_cast<CharacterEvent*>(data)->character;
        if (message == EventNumber_UIA::paint && data)
        {
            auto* paint = static_cast<PaintEvent*>(data);
            paints.push_back(paint->dc->getPaint()->rcPaint);
            if (paintPicture)
                paint->dc->drawPicture(picture);
        }
        if (message == EventNumber_UIA::closeRequest && data)
            static_cast<AllowEvent*>(data)->allow = allowClose ? 1 : 0;
        events.push_back(seen);
        if (onEvent)
            onEvent(message, data);
        return consume;
    }

    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const SeenEvent& e : events)
            out.push_back(e.message);
        return out;
    }
    // Events of one number, in order.
    std::vector<SeenEvent> of(std::uint32_t message) const
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : events)
            if (e.message == message)
                out.push_back(e);
        return out;
    }

    Picture_UIA picture;
    std::vector<SeenEvent> events;
    std::vector<Rect> paints;
    bool paintPicture = true;
    bool consume = true;
    bool allowClose = true;
    std::function<void(std::uint32_t, void*)> onEvent;
};

// Plays the host: its own connection and a mapped top-level window that
// holds our windows, events sent to our windows the way a server or a host
// would, and pixels read back.
class X11TestHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        // An X server resets when its last client leaves, and refuses
        // connections while it does: one connection stays open for the whole
        // test program.
        static Display* keepAlive = XOpenDisplay(nullptr);
        (void)keepAlive;
        host = XOpenDisplay(nullptr);
        ASSERT_NE(host, nullptr) << "cannot open the X display";
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 400, 300, 0, 0, 0x102030);
        XSelectInput(host, parent, StructureNotifyMask);
        // Drawn into a picture of its own, the window's contents read back
        // right even where windows of tests running beside this one cover it.
        int event = 0, error = 0;
        if (XCompositeQueryExtension(host, &event, &error))
            XCompositeRedirectWindow(host, parent, CompositeRedirectAutomatic);
        XMapWindow(host, parent);
        waitForMap(parent);
        ASSERT_TRUE(attached.attach(parent));
    }

    void TearDown() override
    {
        attached.detach();
        if (host)
        {
            if (parent != None)
                XDestroyWindow(host, parent);
            XCloseDisplay(host);
        }
        // Every window of a test is gone at its end, and with it our connection.
        EXPECT_EQ(Display_UIA_X11::get(), nullptr);
    }

    void waitForMap(Window w)
    {
        XEvent event;
        do
            XWindowEvent(host, w, StructureNotifyMask, &event);
        while (event.type != MapNotify);
    }

    // A child of the host's window of the given size.
    bool createChild(RecordingWindow& window, std::int32_t width, std::int32_t height, std::int32_t x = 0,
                     std::int32_t y = 0)
    {
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::positionGiven | WindowParams::parentGiven;
        p.left = x;
        p.top = y;
        p.right = x + width;
        p.bottom = y + height;
        p.parent = &attached;
        return window.create(p);
    }

    Display* ours() const { return Display_UIA_X11::get() ? Display_UIA_X11::get()->getDisplay() : nullptr; }

    // Everything both connections sent has reached the server, and every
    // event for us is in our queue; then one round of our connection.
    void pump()
    {
        XSync(host, False);
        if (Display* d = ours())
            XSync(d, False);
        if (Display_UIA_X11* d = Display_UIA_X11::get())
            d->pump();
        XSync(host, False);
    }

    void send(Window to, XEvent event)
    {
        event.xany.window = to;
        event.xany.display = host;
        XSendEvent(host, to, False, 0, &event);
    }

    XEvent button(int type, unsigned int number, int x, int y, Time time, unsigned int state = 0)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.button = number;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.time = time;
        e.xbutton.state = state;
        e.xbutton.root = DefaultRootWindow(host);
        e.xbutton.same_screen = True;
        return e;
    }

    XEvent motion(int x, int y, Time time, unsigned int state = 0)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.time = time;
        e.xmotion.state = state;
        e.xmotion.root = DefaultRootWindow(host);
        e.xmotion.same_screen = True;
        return e;
    }

    XEvent key(int type, unsigned int keycode, unsigned int state, Time time)
    {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.keycode = keycode;
        e.xkey.state = state;
        e.xkey.time = time;
        e.xkey.root = DefaultRootWindow(host);
        e.xkey.same_screen = True;
        return e;
    }

    // The window's pixels as 0xRRGGBB, read through the host's connection.
    std::vector<std::uint32_t> readPixels(Window w, int width, int height)
    {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(host, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.reserve(static_cast<std::size_t>(width * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }

    Display* host = nullptr;
    Window parent = None;
    AttachedWindow_UIA attached;
};

} // namespace uiatest
