/*
 * These tests run real dialogs on an X11 display and watch them through a second view, the host's
 * own connection. A modal run blocks its caller, so the actions are queued on a driver beforehand
 * and carried out from ticks inside the dialog's loop; one of them has to end the dialog before
 * run can return. Checks on the live window therefore sit inside the queued steps, and checks on
 * results follow the run. The recording dialog keeps the order of its events and the close
 * decisions made by the base class.
 */
#include <gtest/gtest.h>

#include "../support/ModalDriver.h"
#include "../support/UiaTestDoubles.h"
#include "../support/X11TestHost.h"

#include "Dialogs/Dialog_UIA.h"
#include "Dialogs/DialogPlatform_UIA.h"
#include "Events/Keys_UIA.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowParams.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using uiatest::ModalDriver;
using uiatest::RecordingWindow;

// A dialog that records its events; a hook may act on them first.
class RecordingDialog : public Dialog_UIA
{
public:
    // Reports the deletion through a flag that outlives the dialog, for the test in which the
    // dialog deletes itself.
    ~RecordingDialog() override
    {
        if (deleted)
            *deleted = true;
    }

    // The event is recorded first, then the hook may swallow it by answering true. The allow value
    // is read only after the base class has run, because it is the base's decision that the tests
    // want to see.
    bool handleMessage(std::uint32_t message, void* data) override
    {
        messages.push_back(message);
        if (onEvent && onEvent(message, data))
            return true;
        const bool answer = Dialog_UIA::handleMessage(message, data);
        if ((message == EventNumber_UIA::closeRequest || message == EventNumber_UIA::dialogCancelled) && data)
            allows.push_back(static_cast<AllowEvent*>(data)->allow);
        return answer;
    }

    std::vector<std::uint32_t> messages;
    std::vector<std::uint8_t> allows;
    std::function<bool(std::uint32_t, void*)> onEvent;
    bool* deleted = nullptr;
};

class DialogX11 : public uiatest::ModalX11TestHost
{
protected:
    // Without a position, left and top are not set here, and right and bottom serve as width and
    // height. A null owner leaves the parent flag off as well.
    WindowParams sized(std::int32_t width, std::int32_t height, WindowBase_UIA* owner)
    {
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::clientSize;
        p.right = width;
        p.bottom = height;
        if (owner)
        {
            p.flags |= WindowParams::parentGiven;
            p.parent = owner;
        }
        p.setTitle("Test Dialog");
        return p;
    }

    void closeBox(Window w) { sender.closeBox(w); }

    // Xlib hands out 32-bit format properties as an array of long-sized items, which is why the
    // data can be read as Atom values. At most 16 are asked for, a missing property gives an empty
    // list, and the buffer belongs to the caller, who must free it with XFree.
    std::vector<Atom> atoms(Window w, const char* property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> out;
        if (XGetWindowProperty(host, w, XInternAtom(host, property, False), 0, 16, False, XA_ATOM, &type, &format,
                               &count, &after, &data)
                == Success
            && data)
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(reinterpret_cast<Atom*>(data)[i]);
        if (data)
            XFree(data);
        return out;
    }

    // XGetGeometry gives a position relative to the parent window, which may be a window manager's
    // frame. The corner is therefore translated to the root window to get screen coordinates; only
    // the size is taken from the geometry.
    Rect screenRect(Window w)
    {
        Window root = None, child = None;
        int x = 0, y = 0, sx = 0, sy = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(host, w, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates(host, w, DefaultRootWindow(host), 0, 0, &sx, &sy, &child);
        return Rect{sx, sy, sx + static_cast<int>(width), sy + static_cast<int>(height)};
    }
};

TEST_F(DialogX11, ModesAreCheckedBeforeAnythingIsMade)
{
    struct Case
    {
        std::uint32_t mode;
        bool runs;
        std::uint32_t stored;
    };
    // Two contradicting choices are refused in either pair of flags. A modeless run that names
    // neither item flag is stored as itemBased, while an explicit notItemBased is kept.
    const Case cases[] = {
        {Dialog_UIA::modal | Dialog_UIA::modeless, false, 0},
        {Dialog_UIA::modal | Dialog_UIA::itemBased | Dialog_UIA::notItemBased, false, 0},
        {Dialog_UIA::modeless, true, Dialog_UIA::modeless | Dialog_UIA::itemBased},
        {Dialog_UIA::modeless | Dialog_UIA::notItemBased, true, Dialog_UIA::modeless | Dialog_UIA::notItemBased},
    };
    for (const Case& c : cases)
    {
        RecordingDialog dialog;
        const WindowParams p = sized(120, 80, &attached);
        EXPECT_EQ(dialog.run(p, c.mode), c.runs) << c.mode;
        if (c.runs)
        {
            EXPECT_EQ(dialog.getMode(), c.stored) << c.mode;
            EXPECT_NE(dialog.getHWND(), 0u) << "a modeless dialog is up when run returns";
            EXPECT_FALSE(dialog.run(p, c.mode)) << "a second run while the window exists";
            // A modeless dialog has no loop of its own to end, so close must take the window down
            // before it returns.
            dialog.close();
            EXPECT_EQ(dialog.getHWND(), 0u);
        }
        else
            EXPECT_EQ(dialog.messages.size(), 0u);
    }
    RecordingDialog fromResource;
    WindowParams p = sized(10, 10, nullptr);
    p.flags |= WindowParams::templateResource;
    EXPECT_FALSE(fromResource.run(p, 0)) << "there are no dialog template resources";
    EXPECT_EQ(fromResource.getImplementation(), nullptr);

    // Only the GUI thread (the one that opened the connection) shows dialogs.
    RecordingDialog elsewhere;
    // Both start as true, so the false values checked later must have been written by the thread.
    // It is joined before they are read.
    bool ran = true;
    bool guiThere = true;
    std::thread other([&] {
        guiThere = Dialog_UIA::isGuiThread();
        ran = elsewhere.run(sized(120, 80, &attached), Dialog_UIA::modal);
    });
    other.join();
    EXPECT_FALSE(guiThere);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(elsewhere.messages.empty());
    EXPECT_TRUE(Dialog_UIA::isGuiThread());
}

TEST_F(DialogX11, AModalDialogIsADialogWindowTransientForTheHostCentredAndSized)
{
    RecordingWindow editor(100, 60);
    ASSERT_TRUE(createChild(editor, 100, 60, 20, 30));
    pump();
    RecordingDialog dialog;
    // The step is queued before run is called, because run does not return until the dialog is
    // closed. The references it captures stay valid, since everything lives in this test body.
    ModalDriver driver(*app.application);
    driver.then([&] {
        const Window w = dialog.getHWND();
        ASSERT_NE(w, 0u);
        XSync(host, False);
        Window transient = None;
        ASSERT_TRUE(XGetTransientForHint(host, w, &transient));
        EXPECT_EQ(transient, parent) << "the host's top-level window, never the editor inside it";
        EXPECT_EQ(atoms(w, "_NET_WM_WINDOW_TYPE"),
                  (std::vector<Atom>{XInternAtom(host, "_NET_WM_WINDOW_TYPE_DIALOG", False)}));
        EXPECT_EQ(atoms(w, "_NET_WM_STATE"), (std::vector<Atom>{XInternAtom(host, "_NET_WM_STATE_MODAL", False)}));
        // The host's window is 400 x 300 at the top left of the screen.
        const Rect r = screenRect(w);
        EXPECT_EQ(r.right - r.left, 300);
        EXPECT_EQ(r.bottom - r.top, 200);
        // Centred over the host: (400 - 300) / 2 = 50 across and (300 - 200) / 2 = 50 down.
        EXPECT_EQ(r.left, 50);
        EXPECT_EQ(r.top, 50);
        // Without a resizable frame its size is fixed.
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(host, w, &hints, &supplied));
        // Equal minimum and maximum sizes are how X11 tells the window manager that a window
        // cannot be resized.
        EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
        EXPECT_EQ(hints.min_width, 300);
        EXPECT_EQ(hints.max_width, 300);
        EXPECT_EQ(hints.min_height, 200);
        EXPECT_EQ(hints.max_height, 200);
        char* name = nullptr;
        ASSERT_TRUE(XFetchName(host, w, &name));
        EXPECT_STREQ(name, "Test Dialog");
        XFree(name);
        // The run below passes mode 0, which is stored as modal and notItemBased. A modeless run
        // without an item flag gets itemBased instead.
        EXPECT_EQ(dialog.getMode(), Dialog_UIA::modal | Dialog_UIA::notItemBased);
        closeBox(w);
    });
    EXPECT_TRUE(dialog.run(sized(300, 200, &editor), 0));
    EXPECT_EQ(dialog.getHWND(), 0u) << "gone when run returns";
    EXPECT_EQ(dialog.messages.front(), EventNumber_UIA::windowCreated);
    EXPECT_EQ(dialog.messages.back(), EventNumber_UIA::windowDestroyed);
    EXPECT_EQ(dialog.getResult(), -1) << "the base never writes the result";
}

TEST_F(DialogX11, TemplateRulesWithBaseUnitsFourByEight)
{
    EXPECT_EQ(getDialogBaseUnits().width, 4);
    EXPECT_EQ(getDialogBaseUnits().height, 8);
    struct Case
    {
        const char* what;
        std::uint32_t flags;
        Rect given;
        Rect want; // on the screen; the host's window lies at (0, 0), the editor at (20, 30) in it
    };
    const std::uint32_t size = WindowParams::sizeGiven;
    const std::uint32_t place = WindowParams::positionGiven;
    const std::uint32_t parentFlag = WindowParams::parentGiven;
    // With base units of 4 by 8, 100 x 100 dialog units come to 100 x 100 pixels, centred at (400
    // - 100) / 2 = 150 and (300 - 100) / 2 = 100. In the last case the offset 10, 20 is added to
    // the editor's place at 20, 30, giving 30, 50; the size 60 x 40 then leads to 90, 90.
    const Case cases[] = {
        {"no size: 100 x 100 units, centred over the host", parentFlag, Rect{}, Rect{150, 100, 250, 200}},
        {"a size", size | parentFlag, Rect{0, 0, 300, 200}, Rect{50, 50, 350, 250}},
        {"a position on the screen", size | place, Rect{500, 400, 620, 480}, Rect{500, 400, 620, 480}},
        {"a position from the parent", size | place | parentFlag, Rect{10, 20, 70, 60}, Rect{30, 50, 90, 90}},
    };
    RecordingWindow editor(100, 60);
    ASSERT_TRUE(createChild(editor, 100, 60, 20, 30));
    pump();
    for (const Case& c : cases)
    {
        RecordingDialog dialog;
        WindowParams p;
        p.flags = c.flags;
        // The parent is set in all cases, but it counts only with parentGiven. The third case
        // shows this: its position stays at 500, 400 and is not moved by the editor's place.
        p.parent = &editor;
        p.left = c.given.left;
        p.top = c.given.top;
        p.right = c.given.right;
        p.bottom = c.given.bottom;
        Rect shown;
        ModalDriver driver(*app.application);
        driver.then([&] {
            XSync(host, False);
            // Measured from inside the loop, because the window no longer exists once run has
            // returned. The Escape key then ends the dialog.
            shown = screenRect(dialog.getHWND());
            sender.key(dialog.getHWND(), XK_Escape);
        });
        EXPECT_TRUE(dialog.run(p, Dialog_UIA::modal)) << c.what;
        EXPECT_EQ(shown.left, c.want.left) << c.what;
        EXPECT_EQ(shown.top, c.want.top) << c.what;
        EXPECT_EQ(shown.right, c.want.right) << c.what;
        EXPECT_EQ(shown.bottom, c.want.bottom) << c.what;
    }
}

TEST_F(DialogX11, CloseBoxAndEscapeFollowThePermissions)
{
    struct Case
    {
        const char* what;
        std::uint8_t permissions;
        std::vector<KeySym> first;   // keys sent first (0: the close box)
        bool endsAfterFirst;
        std::vector<std::uint8_t> allows;
    };
    // Bit 1 lets the close box end the dialog and bit 2 lets Escape do it. A refused request is
    // recorded as 0 and the accepted one after it as 1, hence the pair in the last two cases.
    const Case cases[] = {
        {"close box with permissions 3", 3, {0}, true, {1}},
        {"Escape with permissions 3", 3, {XK_Escape}, true, {1}},
        {"close box ignored with permissions 2", 2, {0}, false, {0, 1}},
        {"Escape ignored with permissions 1", 1, {XK_Escape}, false, {0, 1}},
    };
    for (const Case& c : cases)
    {
        RecordingDialog dialog;
        dialog.setPermissions(c.permissions);
        ModalDriver driver(*app.application);
        bool stillRunning = false;
        driver.then([&] {
            for (KeySym k : c.first)
                if (k == 0)
                    closeBox(dialog.getHWND());
                else
                    sender.key(dialog.getHWND(), k);
        });
        // An empty step gives the loop another tick to handle what was sent. The last step then
        // runs only if the dialog is still up, which is what stillRunning records.
        driver.then([] {});
        driver.then([&] {
            stillRunning = true;
            // What the permissions leave open ends it.
            if (c.permissions & Dialog_UIA::cancelEnds)
                sender.key(dialog.getHWND(), XK_Escape);
            else
                closeBox(dialog.getHWND());
        });
        EXPECT_TRUE(dialog.run(sized(120, 80, &attached), 0)) << c.what;
        EXPECT_EQ(stillRunning, !c.endsAfterFirst) << c.what;
        EXPECT_EQ(dialog.allows, c.endsAfterFirst ? std::vector<std::uint8_t>{1} : c.allows) << c.what;
    }
}

TEST_F(DialogX11, TimersTickOtherWindowsPaintAndOnlyTheDialogGetsInput)
{
    RecordingWindow editor(100, 60);
    ASSERT_TRUE(createChild(editor, 100, 60));
    pump();
    // Events and paints from the editor's creation are dropped, so whatever is found later arrived
    // while the dialog was running.
    editor.events.clear();
    editor.paints.clear();

    // A 40 ms subscription of its own, besides the driver's.
    uiatest::TickCounter counter;

    RecordingDialog dialog;
    ModalDriver driver(*app.application);
    int ticksInside = 0;
    driver.then([&] {
        // The editor is sent both input and an expose event, and the dialog a key, all in one
        // step. What gets through shows which kinds of event the modal loop holds back.
        send(editor.getHWND(), button(ButtonPress, Button1, 5, 5, 10));
        XEvent expose{};
        expose.xexpose.type = Expose;
        expose.xexpose.width = 20;
        expose.xexpose.height = 20;
        send(editor.getHWND(), expose);
        sender.key(dialog.getHWND(), XK_a);
        XSync(host, False);
    });
    // Five idle steps leave time for the events to be handled and for the separate counter to
    // collect its ticks inside the modal loop.
    for (int i = 0; i < 5; ++i)
        driver.then([] {});
    driver.then([&] {
        ticksInside = counter.ticks;
        // A second run while it runs is refused.
        EXPECT_FALSE(dialog.run(sized(10, 10, nullptr), 0));
        closeBox(dialog.getHWND());
    });
    EXPECT_TRUE(dialog.run(sized(120, 80, &editor), 0));
    EXPECT_GE(ticksInside, 5);
    EXPECT_TRUE(editor.of(EventNumber_UIA::mouseButton).empty()) << "input to other windows is held back";
    EXPECT_FALSE(editor.paints.empty()) << "painting goes on";
    int keys = 0;
    for (std::uint32_t m : dialog.messages)
        keys += m == EventNumber_UIA::keyDown;
    EXPECT_EQ(keys, 1) << "the dialog itself gets its keys";
}

TEST_F(DialogX11, TheDialogTakesTheFocusUnlessItsCreationHandlerDidAndGivesItBack)
{
    for (bool handlerPlacesFocus : {false, true})
    {
        // The focus starts at a known window, so that "given back" has a definite meaning. The
        // sync makes sure the server has carried out the request before the dialog is created.
        XSetInputFocus(host, parent, RevertToParent, CurrentTime);
        XSync(host, False);
        RecordingDialog dialog;
        Window dialogWindow = None;
        dialog.onEvent = [&](std::uint32_t message, void* data) {
            if (message == EventNumber_UIA::windowCreated)
            {
                dialogWindow = dialog.getHWND();
                // Writing focusItem tells the dialog that the handler has dealt with the focus.
                // The handler moves nothing itself, so the focus must still be at the host's
                // window later. It then returns false, and the base class handles the event as
                // usual.
                if (handlerPlacesFocus)
                    static_cast<DialogInitEvent*>(data)->focusItem = -2;
            }
            return false;
        };
        Window focusInside = None;
        ModalDriver driver(*app.application);
        // One tick passes before the focus is read, so the dialog has time to take it.
        driver.then([] {});
        driver.then([&] {
            int revert = 0;
            XGetInputFocus(host, &focusInside, &revert);
            closeBox(dialog.getHWND());
        });
        EXPECT_TRUE(dialog.run(sized(120, 80, &attached), 0));
        if (handlerPlacesFocus)
            EXPECT_EQ(focusInside, parent) << "left where the handler put it";
        else
            EXPECT_EQ(focusInside, dialogWindow);
        Window focusAfter = None;
        int revert = 0;
        XGetInputFocus(host, &focusAfter, &revert);
        EXPECT_EQ(focusAfter, parent) << "back where it was";
    }
}

TEST_F(DialogX11, ADialogEndsWhenTheHostsWindowOrItsParentGoes)
{
    // The order matters: the second pass destroys the host's window, which the first pass still
    // needs as the editor's parent.
    for (bool hostWindow : {false, true})
    {
        RecordingWindow editor(100, 60);
        ASSERT_TRUE(createChild(editor, 100, 60));
        pump();
        RecordingDialog dialog;
        ModalDriver driver(*app.application);
        // A fallback for a dialog that does not end by itself: closing it lets run return, so the
        // test can fail instead of hanging. The tick limit below checks that the end came early.
        driver.onRunaway = [&] { closeBox(dialog.getHWND()); };
        driver.then([&] {
            if (hostWindow)
            {
                XDestroyWindow(host, parent);
                // The handle is cleared because the window it named is gone.
                parent = None;
            }
            else
                editor.destroy();
            XSync(host, False);
        });
        EXPECT_TRUE(dialog.run(sized(120, 80, &editor), 0)) << hostWindow;
        EXPECT_LT(driver.ticks, 100u) << hostWindow;
        EXPECT_EQ(dialog.getHWND(), 0u);
    }
}

TEST_F(DialogX11, DialogsNestAndAModalDialogAskingToBeDeletedIsDeletedLast)
{
    bool deleted = false;
    // Made with new because it deletes itself together with its window. After run the test must
    // not touch or delete it; the flag, which lives outside it, is the only thing left to check.
    auto* outer = new RecordingDialog;
    outer->deleted = &deleted;
    outer->setDeleteWithWindow(true);
    RecordingDialog inner;
    bool innerRan = false;
    ModalDriver driver(*app.application);
    driver.then([&] {
        // The inner dialog's loop runs inside this tick; the driver keeps
        // ticking there.
        innerRan = inner.run(sized(60, 40, outer), 0);
    });
    // This step runs inside the inner loop, while the first step is still waiting for inner.run to
    // return. Only after that can the next step close the outer dialog, so the two end from the
    // inside out.
    driver.then([&] { closeBox(inner.getHWND()); });
    driver.then([&] { closeBox(outer->getHWND()); });
    // Creating a dialog from the creation handler of another is refused.
    RecordingDialog during;
    bool duringRan = true;
    // The hook fires while the outer window is being created. Returning false leaves the outer
    // dialog's own creation undisturbed, although the second dialog is refused.
    outer->onEvent = [&](std::uint32_t message, void*) {
        if (message == EventNumber_UIA::windowCreated)
            duringRan = during.run(sized(10, 10, nullptr), Dialog_UIA::modeless);
        return false;
    };
    EXPECT_TRUE(outer->run(sized(120, 80, &attached), 0));
    EXPECT_TRUE(innerRan);
    EXPECT_FALSE(duringRan);
    EXPECT_TRUE(deleted);
}

} // namespace
