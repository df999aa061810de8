/*
 * Drives the editor through X events and checks what its window shows. open() must succeed first,
 * because it finds the editor's child window that every event is sent to. Each input step is
 * followed by an idle call, which lets the editor handle it before the next one. Checks capture
 * the window and compare it with the editor's offscreen picture, pixel by pixel. EditorWindowTest
 * loads the plug-in and builds the driver on top of it.
 */
#include "EditorWindowDriver.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Control_KGL.h"
#include "GDI/Picture_UIA.h"
#include "PluginTestSupport.h"
#include "Screenshot.h"
#include "Lumivant APP/SibrantApp.h"
#include "forms/Sibrant/SibrantForm.h"

namespace e2e {

EditorWindowDriver::EditorWindowDriver(VstHost& host) : plugin(host), editor(std::make_unique<EditorHost>(host)) {}

// The driver holds only a reference to the plug-in host, which must therefore outlive it;
// EditorWindowTest declares window after host, so window is destroyed first.
EditorWindowDriver::~EditorWindowDriver()
{
    editor->close();
}

bool EditorWindowDriver::open(std::string& error)
{
    if (!editor->open(error))
        return false;
    // A fixed number of idles rather than a wait for a condition.
    for (int i = 0; i < 4; ++i)
        idleOnce();
    ours = ourWindow();
    if (ours == None) {
        error = "the editor made no window in the host's";
        return false;
    }
    return true;
}

SibrantEditor& EditorWindowDriver::forms()
{
    return *rootOf(plugin).editor;
}

void EditorWindowDriver::idleOnce()
{
    editor->idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(EditorHost::idlePeriodMs));
}

// Finds the single child of the host's window. No child, or more than one, gives None, which
// open() reports as a failure.
Window EditorWindowDriver::ourWindow()
{
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    // Waits until the server has handled this connection's earlier requests, so the query sees
    // their result.
    XSync(editor->getDisplay(), False);
    Window w = None;
    if (XQueryTree(editor->getDisplay(), editor->getWindow(), &root, &parent, &children, &count) && children) {
        if (count == 1)
            w = children[0];
        // Xlib allocated the list, so it is freed whatever the count was.
        XFree(children);
    }
    return w;
}

Rect EditorWindowDriver::panelRect(int panel)
{
    const Form_KGL* form = forms().getPanel(panel);
    for (std::uint32_t i = 0; i < forms().getFormCount(); ++i)
        if (forms().getEntry(i)->form == form)
            return forms().getEntry(i)->rect;
    // A panel whose form is not among the manager's entries has an empty rectangle.
    return Rect{};
}

Rect EditorWindowDriver::controlRect(int panel, std::uint32_t id)
{
    const Rect at = panelRect(panel);
    const Control_KGL* control = forms().getPanel(panel) ? forms().getPanel(panel)->getControl(id) : nullptr;
    if (!control)
        return Rect{};
    // The control's rectangle is relative to its form. Moving all four edges by the panel's corner
    // keeps its size: a control top of 20 in a panel at 100 becomes 120.
    Rect r = control->getRect();
    r.left += at.left;
    r.right += at.left;
    r.top += at.top;
    r.bottom += at.top;
    return r;
}

void EditorWindowDriver::send(XEvent e)
{
    // The window and display are filled in here for both event kinds, through the leading fields
    // that X events share.
    e.xany.window = ours;
    e.xany.display = editor->getDisplay();
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(editor->getDisplay(), ours, False, 0, &e);
    XFlush(editor->getDisplay());
}

XEvent EditorWindowDriver::buttonEvent(int type, int x, int y, unsigned int button, unsigned int state)
{
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    // Press and release both advance the clock by 1000 ms, a motion by 10. From 1000, a click has
    // its motion at 1010, press at 2010 and release at 3010; the next press comes at 4020.
    e.xbutton.time = serverTime += 1000;
    e.xbutton.state = state;
    e.xbutton.root = DefaultRootWindow(editor->getDisplay());
    e.xbutton.same_screen = True;
    return e;
}

XEvent EditorWindowDriver::motion(int x, int y, unsigned int state)
{
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.time = serverTime += 10;
    e.xmotion.state = state;
    e.xmotion.root = DefaultRootWindow(editor->getDisplay());
    e.xmotion.same_screen = True;
    return e;
}

namespace {

unsigned int maskOf(unsigned int button)
{
    // A button other than 2 or 3 counts as button 1.
    return button == Button3 ? Button3Mask : (button == Button2 ? Button2Mask : Button1Mask);
}

} // namespace

void EditorWindowDriver::press(int x, int y, unsigned int button)
{
    // The pointer moves there first, so the editor has seen it at that point before the button
    // goes down.
    send(motion(x, y, 0));
    idleOnce();
    send(buttonEvent(ButtonPress, x, y, button, 0));
    idleOnce();
}

void EditorWindowDriver::release(int x, int y, unsigned int button)
{
    // X reports the button state from just before an event, so a release still carries its own
    // button's mask while the press carries none.
    send(buttonEvent(ButtonRelease, x, y, button, maskOf(button)));
    idleOnce();
}

void EditorWindowDriver::click(int x, int y, unsigned int button)
{
    press(x, y, button);
    release(x, y, button);
}

void EditorWindowDriver::drag(const Rect& r, int dy)
{
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    press(x, y);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the last step land exactly on dy: for 10 the offsets
        // are 2, 5, 7 and 10, for -24 they are -6, -12, -18 and -24.
        send(motion(x, y + dy * step / 4, Button1Mask));
        idleOnce();
    }
    release(x, y + dy);
}

::testing::AssertionResult EditorWindowDriver::windowShows(const Rect& r, std::vector<std::uint32_t>* shown)
{
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!editor->capture(pixels, w, h))
        return ::testing::AssertionFailure() << "cannot read the window";
    const Picture_UIA& picture = *forms().getOffscreen();
    const int pw = static_cast<int>(picture.getWidth());
    // Right and bottom are exclusive and must lie within both images. The two can differ in width,
    // which is why each is indexed with its own row length below.
    if (r.right > w || r.bottom > h || r.right > pw || r.bottom > static_cast<int>(picture.getHeight()))
        return ::testing::AssertionFailure() << "outside the window (" << w << " x " << h << ")";
    if (shown)
        shown->clear();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y * w + x)];
            // Stored before the comparison, so after a mismatch the list ends at the differing
            // pixel; it is complete only on success.
            if (shown)
                shown->push_back(p);
            // The top byte of the picture's pixels is masked off, leaving the 24 colour bits to
            // compare.
            if (p != (picture.getPixels()[y * pw + x] & 0xFFFFFFu))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult EditorWindowDriver::changesWithinTwoTicks(const Rect& r,
                                                                   const std::vector<std::uint32_t>& before)
{
    std::vector<std::uint32_t> now;
    for (int i = 0; i < 4; ++i) {
        idleOnce();
        // Both conditions must hold in the same idle: the window matches the picture, and the
        // pixels differ from before. A mismatch just leads to the next try.
        if (windowShows(r, &now) && now != before)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no redraw of the control within two ticks";
}

bool EditorWindowDriver::keepScreenshot(const std::string& name)
{
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!editor->capture(pixels, w, h))
        return false;
    // The namespace is needed: the bare name would find this member function instead.
    testsupport::keepScreenshot(name, w, h, pixels);
    return true;
}

void EditorWindowTest::SetUp()
{
    // Skipping in SetUp also keeps the test body from running, so it never meets an unset host.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (scripts/test starts one)";
    // The server resets when its last client leaves: keep one.
    static Display* keepAlive = XOpenDisplay(nullptr);
    ASSERT_NE(keepAlive, nullptr);
    host = loadPlugin(hostOptions);
    ASSERT_TRUE(host);
}

::testing::AssertionResult EditorWindowTest::openEditor()
{
    window = std::make_unique<EditorWindowDriver>(*host);
    std::string error;
    if (!window->open(error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

void EditorWindowTest::expectShown(SibrantEditor::Panel panel)
{
    SibrantForm* form = window->forms().getPanel(panel);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isActive());
    const Rect at = window->panelRect(panel);
    Point size;
    form->getSize(size);
    EXPECT_EQ(at.bottom - at.top, size.y);
    EXPECT_EQ(at.right - at.left, 729);
    EXPECT_TRUE(window->windowShows(at));
}

void EditorWindowTest::operate(const Rect& r, bool knob)
{
    // Window y grows downwards, so the negative distance moves the pointer up.
    if (knob)
        window->drag(r, -24);
    else
        window->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

::testing::AssertionResult EditorWindowTest::hostChangeRedraws(const Rect& r, std::int32_t parameter, float value)
{
    AEffect* effect = host->effect();
    // The change runs between the two readings of the window, straight through the effect record
    // as a host would make it.
    return window->redrawsWithinTwoTicks(r, [&] { effect->setParameter(effect, parameter, value); });
}

} // namespace e2e
