/*
 * Runs UIA windows against a live X11 test display and compares the messages, paints and server
 * state they produce with what X11 events should cause. Two connections take part: `host` plays
 * the embedding application, which creates parents, reads pixels, and sets focus or grabs, while
 * ours() is the connection whose queue the code under test pumps. The usual path is to create a
 * RecordingWindow, pump so that the events of its creation are used up, clear the record, send
 * hand-made events, pump again and compare. Skipping the first pump and clear would mix creation
 * messages into the counts.
 */
#include <gtest/gtest.h>

#include "../support/UiaTestDoubles.h"
#include "../support/X11TestHost.h"

#include "Events/Keys_UIA.h"
#include "X11/App/ErrorTrap_UIA_X11.h"
#include "X11/Windows/WindowImplX11_UIA.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

namespace {

using uiatest::RecordingWindow;
using uiatest::SeenEvent;

// Adds nothing to the shared fixture; it gives these tests a gtest suite of their own.
class WindowX11 : public uiatest::X11TestHost
{
};

TEST_F(WindowX11, APaintShowsThePictureInThePaintRectangleOnly)
{
    RecordingWindow window(120, 80);
    // The child sits at 30,40 in its parent, yet pixels and rectangles below are in the child's
    // own coordinates, so an offset wrongly added to the drawing would show up as shifted pixels.
    ASSERT_TRUE(createChild(window, 120, 80, 30, 40));
    // Nothing may be recorded ahead of the creation message, so the first entry is checked rather
    // than a mere presence.
    EXPECT_EQ(window.messages().front(), EventNumber_UIA::windowCreated);
    pump();
    ASSERT_FALSE(window.paints.empty()) << "the map's Expose gives a paint";
    const Window child = window.getHWND();
    std::vector<std::uint32_t> shown = readPixels(child, 120, 80);
    ASSERT_EQ(shown.size(), 120u * 80u);
    // Only the low 24 bits are compared, so the top byte of the picture's pixels plays no part
    // here.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(shown[static_cast<std::size_t>(y * 120 + x)], uiatest::patternPixel(x, y) & 0xFFFFFF)
                << x << "," << y;

    // A new picture, but only one rectangle invalid: only that reaches the screen.
    uiatest::drawPattern(window.picture, 99);
    // Drops the record of the first paint, so the count of 1 further down belongs to the
    // invalidation alone.
    window.paints.clear();
    window.invalidateRect(Rect{10, 20, 50, 60});
    Rect pendingRect;
    EXPECT_TRUE(window.getUpdateRect(&pendingRect));
    EXPECT_EQ(pendingRect.left, 10);
    EXPECT_EQ(pendingRect.bottom, 60);
    pump();
    ASSERT_EQ(window.paints.size(), 1u);
    // Painting uses up the pending rectangle; a window that still reported one would be painted
    // again on a later pump.
    EXPECT_FALSE(window.getUpdateRect(&pendingRect));
    shown = readPixels(child, 120, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // Right and bottom are exclusive: of the rectangle 10,20,50,60, pixel 49,59 shows the
            // new pattern (99) and pixel 50,59 still the old one (0).
            const bool inside = x >= 10 && x < 50 && y >= 20 && y < 60;
            ASSERT_EQ(shown[static_cast<std::size_t>(y * 120 + x)],
                      uiatest::patternPixel(x, y, inside ? 99 : 0) & 0xFFFFFF)
                << x << "," << y;
        }
}

TEST_F(WindowX11, OnADepth32ParentThePictureIsConvertedAndOpaque)
{
    XVisualInfo info{};
    if (!XMatchVisualInfo(host, DefaultScreen(host), 32, TrueColor, &info))
        GTEST_SKIP() << "the test display has no 32-bit visual";
    // X refuses with BadMatch a window whose depth differs from its parent's if it inherits
    // colormap or border, so both are given here explicitly.
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(host, DefaultRootWindow(host), info.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    const Window deep = XCreateWindow(host, parent, 0, 0, 80, 60, 0, 32, InputOutput, info.visual,
                                      CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(host, deep);
    // The parent is made on the host's connection; the sync makes sure the server knows it before
    // another connection refers to it.
    XSync(host, False);
    {
        // This scope ends the child and its holder before their parent is destroyed below. Within
        // it the holder is declared first, so it outlives the window that points to it.
        AttachedWindow_UIA holder;
        ASSERT_TRUE(holder.attach(deep));
        // Clearing the top byte of the first 80 * 30 pixels gives rows 0 to 29 an alpha of 0 and
        // leaves rows 30 to 59 as drawn.
        RecordingWindow window(80, 60);
        // Half of the picture is translucent, as blends leave it.
        for (std::uint32_t i = 0; i < 80 * 30; ++i)
            window.picture.getPixels()[i] &= 0x00FFFFFF;
        WindowParams p;
        // No size is given, so the child covers its 80 by 60 parent, which matches the picture.
        p.flags = WindowParams::parentGiven;
        p.parent = &holder;
        ASSERT_TRUE(window.create(p));
        pump();
        ASSERT_FALSE(window.paints.empty());
        XImage* image = XGetImage(host, window.getHWND(), 0, 0, 80, 60, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth, 32);
        // A sparse grid is enough: rows 0 to 28 fall in the half with cleared alpha, rows 35 to 56
        // in the untouched one.
        for (int y = 0; y < 60; y += 7)
            for (int x = 0; x < 80; x += 3)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                ASSERT_EQ(pixel & 0xFFFFFF, uiatest::patternPixel(x, y) & 0xFFFFFF) << x << "," << y;
                // On a 32-bit visual a compositor reads the top byte as alpha, so the picture's
                // own alpha must not reach the window, or the host's content could shine through.
                ASSERT_EQ((pixel >> 24) & 0xFF, 0xFFu) << "opaque at " << x << "," << y;
            }
        XDestroyImage(image);
    }
    XDestroyWindow(host, deep);
    XFreeColormap(host, attributes.colormap);
}

TEST_F(WindowX11, ExposeStormsAndInvalidationsBecomeOnePaint)
{
    RecordingWindow window(100, 100);
    ASSERT_TRUE(createChild(window, 100, 100));
    pump();
    window.paints.clear();
    for (int i = 0; i < 500; ++i)
    {
        // The zeroed event leaves xexpose.count at 0, so each of the 500 looks like the last of
        // its series and would by itself be reason enough to paint.
        XEvent e{};
        e.xexpose.type = Expose;
        e.xexpose.x = i % 50;
        e.xexpose.y = 10;
        e.xexpose.width = 5;
        e.xexpose.height = 5;
        send(window.getHWND(), e);
    }
    window.invalidateRect(Rect{80, 80, 200, 200}); // cut to the window
    pump();
    ASSERT_EQ(window.paints.size(), 1u);
    // The one paint covers the box around everything pending. The exposes span x 0 to 54 and y 10
    // to 15, the invalidation is cut to 80,80,100,100, and together they give 0,10,100,100.
    const Rect r = window.paints[0];
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 100);
}

TEST_F(WindowX11, ButtonsBecomeMouseEventsWithTheirRecords)
{
    RecordingWindow window(200, 100);
    ASSERT_TRUE(createChild(window, 200, 100));
    pump();
    window.events.clear();
    const Window w = window.getHWND();
    send(w, button(ButtonPress, Button1, 10, 20, 1000, ShiftMask));
    // The state of an X button event is that from before the event, so a release still carries its
    // own button's mask. The expected modifiers show that this bit is filtered out.
    send(w, button(ButtonRelease, Button1, 10, 20, 1010, ShiftMask | Button1Mask));
    send(w, button(ButtonPress, Button3, 30, 40, 5000, ControlMask));
    send(w, button(ButtonRelease, Button3, 30, 40, 5001));
    send(w, button(ButtonPress, Button2, 50, 60, 9000, Mod1Mask));
    send(w, button(ButtonPress, Button4, 5, 6, 12000));
    // A wheel step arrives as press and release of button 4 or 5. Only the press may count,
    // otherwise each notch would scroll twice.
    send(w, button(ButtonRelease, Button4, 5, 6, 12001));
    send(w, button(ButtonPress, Button5, 7, 8, 13000));
    send(w, button(ButtonPress, 6, 7, 8, 13100)); // horizontal wheel: nothing
    pump();

    struct Want
    {
        std::uint32_t message;
        std::int32_t x, y;
        std::uint32_t modifiers, button, action;
        std::int32_t delta;
    };
    // Nine events are sent and seven expected, as the wheel's release and button 6 give none. X
    // button 3 becomes 2 and X button 2 becomes 4, so the values are bits and do not follow X's
    // numbering. Button 4 gives a delta of +120, button 5 one of -120.
    const Want wants[] = {
        {1000, 10, 20, Modifier_UIA::shift, 1, 1, 0}, {1000, 10, 20, Modifier_UIA::shift, 1, 2, 0},
        {1000, 30, 40, Modifier_UIA::ctrl, 2, 1, 0},  {1000, 30, 40, 0, 2, 2, 0},
        {1000, 50, 60, Modifier_UIA::alt, 4, 1, 0},   {1002, 5, 6, 0, 0, 0, 120},
        {1002, 7, 8, 0, 0, 0, -120},
    };
    std::vector<SeenEvent> mouse;
    for (const SeenEvent& e : window.events)
        if (e.message >= 1000 && e.message <= 1002)
            mouse.push_back(e);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(mouse.size(), std::size(wants));
    for (std::size_t i = 0; i < mouse.size(); ++i)
    {
        EXPECT_EQ(mouse[i].message, wants[i].message) << i;
        EXPECT_EQ(mouse[i].mouse.x, wants[i].x) << i;
        EXPECT_EQ(mouse[i].mouse.y, wants[i].y) << i;
        EXPECT_EQ(mouse[i].mouse.modifiers, wants[i].modifiers) << i;
        EXPECT_EQ(mouse[i].mouse.button, wants[i].button) << i;
        EXPECT_EQ(mouse[i].mouse.action, wants[i].action) << i;
        EXPECT_EQ(mouse[i].mouse.delta, wants[i].delta) << i;
    }
}

// Each case sends two clicks and looks at the action of the second press: 3 for a double click, 1
// for a plain press. The times are those written into the events, so the result doesn't depend on
// how fast the test runs.
TEST_F(WindowX11, DoubleClicksComeFromServerTimesDistanceAndButton)
{
    struct Case
    {
        const char* what;
        unsigned int secondButton;
        int secondX;
        Time secondTime;
        std::uint32_t wantAction;
    };
    // Time counts from press to press: the first is at 1000, so 1500 is still a double click and
    // 1501 is not. The distance limit is inclusive as well: from x 10, 14 is near enough and 15 is
    // too far.
    const Case cases[] = {
        {"quick, same place", Button1, 10, 1400, 3},
        {"at the limit of time", Button1, 10, 1000 + 500, 3},
        {"too late", Button1, 10, 1000 + 501, 1},
        {"within 4 pixels", Button1, 14, 1100, 3},
        {"too far", Button1, 15, 1100, 1},
        {"another button", Button3, 10, 1100, 1},
        {"right twice", Button3, 10, 1100, 3},
    };
    for (const Case& c : cases)
    {
        RecordingWindow window(100, 100);
        ASSERT_TRUE(createChild(window, 100, 100));
        pump();
        window.events.clear();
        const Window w = window.getHWND();
        // The case's text picks the first button, so rewording "right twice" in the table without
        // changing it here would turn that case into a left click followed by a right one.
        const unsigned int firstButton = std::string(c.what) == "right twice" ? Button3 : Button1;
        send(w, button(ButtonPress, firstButton, 10, 20, 1000));
        send(w, button(ButtonRelease, firstButton, 10, 20, 1050));
        send(w, button(ButtonPress, c.secondButton, c.secondX, 20, c.secondTime));
        send(w, button(ButtonRelease, c.secondButton, c.secondX, 20, c.secondTime + 50));
        pump();
        const std::vector<SeenEvent> buttons = window.of(EventNumber_UIA::mouseButton);
        // Press, release, press, release: index 2 is the second press. A double click replaces the
        // press and comes without an extra message.
        ASSERT_EQ(buttons.size(), 4u) << c.what;
        EXPECT_EQ(buttons[2].mouse.action, c.wantAction) << c.what;
        EXPECT_EQ(buttons[3].mouse.action, MouseAction_UIA::release) << c.what;
    }

    // A third quick press starts counting again.
    RecordingWindow window(100, 100);
    ASSERT_TRUE(createChild(window, 100, 100));
    pump();
    // Each press is 100 ms after the last, well within the limit. The second completes a pair and
    // uses it up, so the actions run 1, 3, 1 and not 1, 3, 3.
    for (Time t : {Time(2000), Time(2100), Time(2200)})
        send(window.getHWND(), button(ButtonPress, Button1, 5, 5, t));
    pump();
    const std::vector<SeenEvent> presses = window.of(EventNumber_UIA::mouseButton);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].mouse.action, 1u);
    EXPECT_EQ(presses[1].mouse.action, 3u);
    EXPECT_EQ(presses[2].mouse.action, 1u);
}

TEST_F(WindowX11, OnlyTheNewestOfARunOfMotionsIsDelivered)
{
    RecordingWindow window(100, 100);
    ASSERT_TRUE(createChild(window, 100, 100));
    pump();
    window.events.clear();
    const Window w = window.getHWND();
    send(w, motion(1, 1, 10));
    send(w, motion(2, 2, 11));
    send(w, motion(3, 3, 12, ShiftMask));
    // A press ends the run of motions. The move to 3,3 has to be delivered before it and the moves
    // after it must not be merged backwards, or the press would seem to happen at the wrong place.
    send(w, button(ButtonPress, Button1, 3, 3, 13));
    send(w, motion(4, 4, 14));
    send(w, motion(5, 6, 15));
    pump();
    const std::vector<SeenEvent> moves = window.of(EventNumber_UIA::mouseMove);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].mouse.x, 3);
    EXPECT_EQ(moves[0].mouse.modifiers, Modifier_UIA::shift);
    EXPECT_EQ(moves[1].mouse.x, 5);
    EXPECT_EQ(moves[1].mouse.y, 6);
    EXPECT_EQ(window.messages(),
              (std::vector<std::uint32_t>{EventNumber_UIA::mouseMove, EventNumber_UIA::mouseButton,
                                          EventNumber_UIA::mouseMove}));
}

TEST_F(WindowX11, ConfigureNotifyFollowsTheSizeTheHostGives)
{
    RecordingWindow window(64, 48);
    ASSERT_TRUE(createChild(window, 64, 48));
    pump();
    struct Case
    {
        int width, height;
    };
    // Each size differs from the one before, so exactly one sizeChanged is due per round. The last
    // round returns to 64 by 48, the size the server's window has had all along.
    for (const Case& c : {Case{0, 0}, Case{30000, 30000}, Case{64, 48}})
    {
        window.events.clear();
        XEvent e{};
        e.xconfigure.type = ConfigureNotify;
        e.xconfigure.event = window.getHWND();
        e.xconfigure.window = window.getHWND();
        e.xconfigure.width = c.width;
        e.xconfigure.height = c.height;
        send(window.getHWND(), e);
        // Leaves an invalid area pending while the size changes, so the pump also has to get
        // through an empty window and one far larger than the picture.
        window.invalidateAll();
        pump();
        EXPECT_EQ(window.of(EventNumber_UIA::sizeChanged).size(), 1u) << c.width;
        Size size;
        window.getSize(&size, true);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
    // The real size: the window resized by the host, seen through the server.
    XResizeWindow(host, window.getHWND(), 90, 70);
    // The events sent above never touched the server's window, so this resize is a true change and
    // its ConfigureNotify comes from the server itself.
    pump();
    Size size;
    window.getSize(&size, true);
    EXPECT_EQ(size.width, 90);
    EXPECT_EQ(size.height, 70);
    // A paint area larger than the picture copies the picture only.
    window.invalidateAll();
    // Clearing after invalidateAll loses nothing, because the paint comes with the pump and not
    // with the invalidation.
    window.paints.clear();
    pump();
    ASSERT_EQ(window.paints.size(), 1u);
    // The paint rectangle follows the window, 90 wide, though the picture is still 64 wide.
    EXPECT_EQ(window.paints[0].right, 90);
}

TEST_F(WindowX11, TheHostDestroyingTheParentEndsTheWindowQuietly)
{
    struct Case
    {
        const char* what;
        bool pumpFirst; // the DestroyNotify is seen before the close, or only in it
    };
    for (const Case& c : {Case{"seen in a pump", true}, Case{"seen at close", false}})
    {
        Window hostParent = XCreateSimpleWindow(host, parent, 0, 0, 100, 100, 0, 0, 0);
        XMapWindow(host, hostParent);
        // The parent must exist on the server before our connection attaches to it.
        XSync(host, False);
        AttachedWindow_UIA holder;
        ASSERT_TRUE(holder.attach(hostParent));
        RecordingWindow window(50, 50);
        WindowParams p;
        p.flags = WindowParams::parentGiven;
        p.parent = &holder;
        ASSERT_TRUE(window.create(p)) << c.what;
        Size size;
        window.getSize(&size, true);
        EXPECT_EQ(size.width, 100) << "a child window without a size covers its parent";
        pump();
        // The counter runs on across the process, so the test compares against its value from
        // before the parent's end and not against 0.
        const unsigned long errorsBefore = ErrorTrap_UIA_X11::getUntrappedErrorCount();
        // Destroying a window in X destroys its children too. From here on, any request that names
        // our child would be answered with BadWindow.
        XDestroyWindow(host, hostParent);
        XSync(host, False);
        if (c.pumpFirst)
            pump();
        window.destroy(); // the editor closes after the host destroyed its window
        // Calls on a window that has already ended must pass without an X error or a new
        // implementation.
        window.invalidateAll();
        window.setCapture();
        EXPECT_EQ(window.getImplementation(), nullptr) << c.what;
        // One message whichever way the end is noticed: neither the DestroyNotify followed by
        // destroy(), nor destroy() by itself, may report it twice or leave it out.
        EXPECT_EQ(window.of(EventNumber_UIA::windowDestroyed).size(), 1u) << c.what;
        EXPECT_EQ(ErrorTrap_UIA_X11::getUntrappedErrorCount(), errorsBefore) << c.what;
        holder.detach();
    }
}

TEST_F(WindowX11, EventsOfWindowsWeNoLongerOwnAreDropped)
{
    Window gone = None;
    {
        RecordingWindow window(40, 40);
        ASSERT_TRUE(createChild(window, 40, 40));
        gone = window.getHWND();
        pump();
    }
    RecordingWindow other(40, 40);
    ASSERT_TRUE(createChild(other, 40, 40));
    pump();
    other.events.clear();
    // The event is put straight into our connection's queue, because sending it through the server
    // to a destroyed window would fail with BadWindow. Window and display are therefore filled in
    // by hand.
    XEvent e = button(ButtonPress, Button1, 1, 1, 10);
    e.xany.window = gone;
    e.xany.display = ours();
    XPutBackEvent(ours(), &e);
    Display_UIA_X11::get()->pump();
    // A second live window shows that the stale event isn't handed to some other window either.
    EXPECT_TRUE(other.events.empty());
}

TEST_F(WindowX11, AWindowDestroyedInsideItsOwnEventIsDeletedAfterIt)
{
    bool deleted = false;
    struct Ending : RecordingWindow
    {
        Ending(bool* deleted)
            : RecordingWindow(30, 30)
            , deleted(deleted)
        {
            // Ties the object's life to its window, which is why the test creates it with new and
            // never deletes it.
            setDeleteWithWindow(true);
        }
        ~Ending() override { *deleted = true; }
        // Points at the test's own variable, which outlives the object and can be read after its
        // destructor has run.
        bool* deleted;
    };
    auto* window = new Ending(&deleted);
    ASSERT_TRUE(createChild(*window, 30, 30));
    pump();
    bool implAliveInHandler = false;
    window->onEvent = [&](std::uint32_t message, void*) {
        if (message != EventNumber_UIA::mouseButton)
            return;
        // Fetched before destroy(), since afterwards the window may no longer hand out its
        // implementation.
        WindowImpl_UIA* impl = window->getImplementation();
        window->destroy();
        // Still in the handler: the implementation waits, the owner too.
        implAliveInHandler = impl && impl->getNesting() == 1 && !deleted;
    };
    // The handler destroys the window while the implementation is still on the call stack. Freeing
    // either object at once would make the return path run on freed memory, so both have to wait
    // until the nesting is back to 0.
    send(window->getHWND(), button(ButtonPress, Button1, 1, 1, 10));
    pump();
    // Only the test's own flags are read after the pump; the window pointer is dangling by now.
    EXPECT_TRUE(implAliveInHandler);
    EXPECT_TRUE(deleted);
}

TEST_F(WindowX11, TheCloseBoxOfATopLevelWindowAsksFirst)
{
    for (bool allow : {false, true})
    {
        RecordingWindow window(60, 40);
        window.allowClose = allow;
        WindowParams p;
        // A size but no parent makes this a top-level window, the kind a window manager gives a
        // close box.
        p.flags = WindowParams::sizeGiven;
        p.right = 60;
        p.bottom = 40;
        p.setTitle("Ostrune test");
        ASSERT_TRUE(window.create(p));
        auto* impl = static_cast<WindowImplX11_UIA*>(window.getImplementation());
        EXPECT_TRUE(impl->isTopLevel());
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.message_type = XInternAtom(host, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        // A window manager asks for closing with a WM_PROTOCOLS message whose first long is the
        // WM_DELETE_WINDOW atom; format 32 is what makes data.l the valid view of the data.
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(host, "WM_DELETE_WINDOW", False));
        send(window.getHWND(), e);
        pump();
        EXPECT_EQ(window.of(EventNumber_UIA::closeRequest).size(), 1u);
        // The request is reported in both rounds, but only a window that allows it loses its
        // implementation, so impl must not be used from here on.
        EXPECT_EQ(window.getImplementation() == nullptr, allow);
        EXPECT_EQ(window.of(EventNumber_UIA::windowDestroyed).size(), allow ? 1u : 0u);
    }
}

TEST_F(WindowX11, CaptureGrabsThePointerAndItsLossIsReported)
{
    RecordingWindow window(60, 40);
    ASSERT_TRUE(createChild(window, 60, 40));
    pump();
    auto* impl = static_cast<WindowImplX11_UIA*>(window.getImplementation());
    window.setCapture();
    // The flag alone would not prove a grab on the server. The host's own attempt does: it is
    // answered with AlreadyGrabbed for as long as ours stands.
    EXPECT_TRUE(impl->hasCapture());
    // Another client's grab takes it away.
    EXPECT_EQ(XGrabPointer(host, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime),
              AlreadyGrabbed);
    EXPECT_TRUE(window.releaseCapture());
    EXPECT_FALSE(impl->hasCapture());
    pump();
    EXPECT_TRUE(window.of(EventNumber_UIA::captureLost).empty()) << "our own release is no loss";
    window.setCapture();
    XEvent e{};
    e.xcrossing.type = LeaveNotify;
    // A crossing event with mode NotifyUngrab tells that a grab has ended. Arriving while the
    // window believes it has the capture, it must clear that state and be reported once.
    e.xcrossing.mode = NotifyUngrab;
    send(window.getHWND(), e);
    pump();
    EXPECT_EQ(window.of(EventNumber_UIA::captureLost).size(), 1u);
    EXPECT_FALSE(impl->hasCapture());
    // The event above was made up, so the server may still hold the grab from the second
    // setCapture; it is ended here to keep the pointer free for later tests.
    XUngrabPointer(ours(), CurrentTime);
}

TEST_F(WindowX11, TheKeyboardFocusIsTakenOnlyWhenAskedAndGivenBack)
{
    RecordingWindow window(60, 40);
    ASSERT_TRUE(createChild(window, 60, 40));
    pump();
    // Gives the focus a known owner first, so that the release below has a definite window to
    // return it to.
    XSetInputFocus(host, parent, RevertToParent, CurrentTime);
    XSync(host, False);
    window.setFocus();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, window.getHWND());
    EXPECT_TRUE(window.releaseFocus());
    XGetInputFocus(host, &focus, &revert);
    EXPECT_EQ(focus, parent);

    window.setFocus();
    XSetInputFocus(host, parent, RevertToParent, CurrentTime); // the host takes it back
    pump();
    // The record was not cleared after releaseFocus, so the count of 1 also shows that giving the
    // focus back ourselves is not reported as a loss.
    EXPECT_EQ(window.of(EventNumber_UIA::focusLost).size(), 1u);
    auto* impl = static_cast<WindowImplX11_UIA*>(window.getImplementation());
    EXPECT_FALSE(impl->holdsKeyboardFocus());
}

// The key code of a symbol on the test display's keyboard.
unsigned int codeOf(Display* d, KeySym sym)
{
    // Gives 0 when no key carries the symbol, which the tests below assert against before they
    // send anything.
    return XKeysymToKeycode(d, sym);
}

TEST_F(WindowX11, KeysGiveDownCharacterAndUpWithRepeatsAsPressesOnly)
{
    Keys_UIA::buildTables();
    RecordingWindow window(60, 40);
    ASSERT_TRUE(createChild(window, 60, 40));
    pump();
    window.events.clear();
    const unsigned int a = codeOf(host, XK_a);
    ASSERT_NE(a, 0u);
    const Window w = window.getHWND();
    send(w, key(KeyPress, a, 0, 100));
    // A second press with no release in between is how a held key looks under detectable
    // auto-repeat. It gives 1100 and 1102 again, but with firstPress 0.
    send(w, key(KeyPress, a, 0, 130)); // held: a repeat
    send(w, key(KeyRelease, a, 0, 160));
    // The release before this ended the hold, so firstPress is 1 again. Shift is added to the key
    // value as a modifier bit (65 becomes 65 | shift), while the character itself turns into 'A'.
    send(w, key(KeyPress, a, ShiftMask, 200));
    pump();
    const std::vector<SeenEvent>& e = window.events;
    ASSERT_EQ(window.messages(), (std::vector<std::uint32_t>{1100, 1102, 1100, 1102, 1101, 1100, 1102}));
    EXPECT_EQ(e[0].key.key, 65u);
    EXPECT_EQ(e[0].key.scanKey, 65u);
    EXPECT_EQ(e[0].key.firstPress, 1);
    EXPECT_EQ(e[1].character, 'a');
    EXPECT_EQ(e[2].key.firstPress, 0);
    EXPECT_EQ(e[4].key.key, 65u);
    EXPECT_EQ(e[5].key.key, 65u | Modifier_UIA::shift);
    EXPECT_EQ(e[5].key.firstPress, 1);
    EXPECT_EQ(e[6].character, 'A');
}

TEST_F(WindowX11, KeypadKeysFollowNumLock)
{
    Keys_UIA::buildTables();
    RecordingWindow window(60, 40);
    ASSERT_TRUE(createChild(window, 60, 40));
    pump();
    // Which modifier bit stands for Num Lock depends on the keyboard mapping, so it is asked for
    // and not assumed.
    const unsigned int numLock = Display_UIA_X11::get()->getNumLockMask();
    ASSERT_NE(numLock, 0u) << "the test display's keyboard has Num Lock";
    struct Case
    {
        const char* what;
        KeySym sym;
        unsigned int state;
        std::uint32_t wantKey; // noKey: no 1100
        std::uint32_t wantScan;
        std::uint8_t wantCharacter; // 0: none
    };
    // Num Lock changes the key but not the scan key: keypad 7 is 151 with character '7' when on,
    // and 22 without a character when off, with scan key 151 both times. Shift reverses Num Lock,
    // so both together give 22 plus the shift bit. Keypad 5 without Num Lock has no meaning and
    // gives no key message at all.
    const Case cases[] = {
        {"keypad 5, Num Lock on", XK_KP_5, numLock, 149 | keypadBit_UIA, 149, '5'},
        {"keypad 5, Num Lock off", XK_KP_5, 0, Keys_UIA::noKey, 0, 0},
        {"keypad 7, Num Lock on", XK_KP_7, numLock, 151 | keypadBit_UIA, 151, '7'},
        {"keypad 7, Num Lock off", XK_KP_7, 0, 22 | keypadBit_UIA, 151, 0},
        {"keypad 0, Num Lock on", XK_KP_0, numLock, 144 | keypadBit_UIA, 144, '0'},
        {"keypad 0, Num Lock off", XK_KP_0, 0, 20 | keypadBit_UIA, 144, 0},
        {"keypad 7, Num Lock on and Shift", XK_KP_7, numLock | ShiftMask,
         22 | keypadBit_UIA | Modifier_UIA::shift, 151, 0},
        {"keypad +, either way", XK_KP_Add, numLock, 157 | keypadBit_UIA, 157, '+'},
    };
    for (const Case& c : cases)
    {
        window.events.clear();
        // The lookup finds a key by any symbol on it, so the digit's symbol leads to the right key
        // for the Num Lock off cases too.
        const unsigned int code = codeOf(host, c.sym);
        ASSERT_NE(code, 0u) << c.what;
        send(window.getHWND(), key(KeyPress, code, c.state, 100));
        send(window.getHWND(), key(KeyRelease, code, c.state, 150));
        pump();
        const std::vector<SeenEvent> downs = window.of(EventNumber_UIA::keyDown);
        if (c.wantKey == Keys_UIA::noKey)
            EXPECT_TRUE(downs.empty()) << c.what;
        else
        {
            ASSERT_EQ(downs.size(), 1u) << c.what;
            EXPECT_EQ(downs[0].key.key, c.wantKey) << c.what;
            EXPECT_EQ(downs[0].key.scanKey, c.wantScan) << c.what;
        }
        const std::vector<SeenEvent> characters = window.of(EventNumber_UIA::character);
        if (c.wantCharacter)
        {
            ASSERT_EQ(characters.size(), 1u) << c.what;
            EXPECT_EQ(characters[0].character, c.wantCharacter) << c.what;
        }
        else
            EXPECT_TRUE(characters.empty()) << c.what;
    }
}

TEST_F(WindowX11, KeysWithoutSymbolsOrBeyondLatin1GiveNothingBroken)
{
    Keys_UIA::buildTables();
    RecordingWindow window(60, 40);
    ASSERT_TRUE(createChild(window, 60, 40));
    pump();
    // A spare key code of the test display, given the euro sign (beyond
    // Latin-1) for the test.
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(host, &minCode, &maxCode);
    int spare = 0;
    // Searches downwards and stops at the first key code whose symbols are all NoSymbol; a failed
    // lookup counts as used, so it is never picked.
    for (int code = maxCode; code >= minCode && spare == 0; --code)
    {
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(host, static_cast<KeyCode>(code), 1, &perCode);
        bool empty = map != nullptr;
        for (int i = 0; map && i < perCode; ++i)
            empty = empty && map[i] == NoSymbol;
        if (map)
            XFree(map);
        if (empty)
            spare = code;
    }
    ASSERT_NE(spare, 0) << "the test display has an unused key code";
    KeySym euro = XK_EuroSign;
    // This changes the mapping on the server for all its clients, which is why the key code is
    // emptied again below.
    XChangeKeyboardMapping(host, spare, 1, &euro, 1);
    pump(); // the mapping change reaches our connection
    window.events.clear();
    send(window.getHWND(), key(KeyPress, static_cast<unsigned>(spare), 0, 10));
    // Key codes in X start at 8, so 0 can't belong to a key.
    send(window.getHWND(), key(KeyPress, 0, 0, 30)); // no key code at all
    pump();
    EXPECT_TRUE(window.of(EventNumber_UIA::keyDown).empty());
    EXPECT_TRUE(window.of(EventNumber_UIA::character).empty()) << "no character beyond Latin-1 is cut to a byte";
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(host, spare, 1, &none, 1);
    pump();
    window.events.clear();
    send(window.getHWND(), key(KeyPress, static_cast<unsigned>(spare), 0, 40)); // a key without symbols
    pump();
    // Stricter than the check above: a key without symbols may leave no message of any kind.
    EXPECT_TRUE(window.events.empty());
}

TEST_F(WindowX11, TheWorkAreaComesFromTheRootWindow)
{
    const Window root = DefaultRootWindow(host);
    const Atom workArea = XInternAtom(host, "_NET_WORKAREA", False);
    // Without the property the work area has to fall back to the whole screen, so a value left by
    // a window manager is removed first.
    XDeleteProperty(host, root, workArea);
    XSync(host, False);
    Rect r;
    getWorkArea(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, DisplayWidth(host, DefaultScreen(host)));
    EXPECT_EQ(r.bottom, DisplayHeight(host, DefaultScreen(host)));
    // The property holds x, y, width and height, while Rect holds edges: right is 0 + 1200 and
    // bottom is 30 + 900 = 930. Xlib takes 32-bit property data as an array of long, even where
    // long has 64 bits.
    const long area[4] = {0, 30, 1200, 900};
    XChangeProperty(host, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(host, False);
    getWorkArea(&r);
    // Removed as soon as it has been read, so the made-up work area doesn't stay on the display
    // for other tests.
    XDeleteProperty(host, root, workArea);
    XSync(host, False);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 1200);
    EXPECT_EQ(r.bottom, 930);
}

} // namespace
