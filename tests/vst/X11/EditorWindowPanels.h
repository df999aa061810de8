#pragma once

// The editor's panels in the real ostrune.so, through the command-line
// host's editor window under the X server: what the end-to-end panel tests
// share. The plug-in is loaded, given a state, and its editor opened in the
// host's window; mouse events are sent through the server into our window
// and what the window shows is read back and compared with the editor's
// picture.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../PluginTestSupport.h"
#include "Control_KGL.h"
#include "EditorHost.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace e2e {

class EditorWindowPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        // The server resets when its last client leaves: keep one.
        static Display* keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr);
        host = loadPlugin();
        ASSERT_TRUE(host);
    }

    void TearDown() override
    {
        if (editor)
            editor->close();
    }

    // Gives the plug-in the chunk, lets prepare (on this thread, the GUI's)
    // change the instrument further, then opens the editor and lets it
    // tick a few times.
    template <class Prepare>
    ::testing::AssertionResult openWith(const Bytes& chunk, Prepare&& prepare)
    {
        if (host->setChunk(chunk, false) <= 0)
            return ::testing::AssertionFailure() << "the chunk was refused";
        prepare(app());
        editor = std::make_unique<EditorHost>(*host);
        std::string error;
        if (!editor->open(error))
            return ::testing::AssertionFailure() << error;
        for (int i = 0; i < 4; ++i)
            idleOnce();
        ours = ourWindow();
        if (ours == None)
            return ::testing::AssertionFailure() << "no window of ours in the host's window";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult openWith(const Bytes& chunk)
    {
        return openWith(chunk, [](SibrantApp&) {});
    }

    SibrantEditor& forms() { return *rootOf(*host).editor; }
    SibrantApp& app() { return rootOf(*host); }

    // One effEditIdle and the host's wait until the next.
    void idleOnce()
    {
        editor->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(EditorHost::idlePeriodMs));
    }

    Window ourWindow()
    {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        XSync(editor->getDisplay(), False);
        Window w = None;
        if (XQueryTree(editor->getDisplay(), editor->getWindow(), &root, &parent, &children, &count) && children) {
            if (count == 1)
                w = children[0];
            XFree(children);
        }
        return w;
    }

    // Where a panel stands in the window.
    Rect panelRect(SibrantEditor::Panel panel)
    {
        Form_KGL* form = forms().getPanel(panel);
        for (std::uint32_t i = 0; i < forms().getFormCount(); ++i)
            if (forms().getEntry(i)->form == form)
                return forms().getEntry(i)->rect;
        return Rect{};
    }
    // A control's rectangle in window coordinates.
    Rect controlRect(SibrantEditor::Panel panel, std::uint32_t id)
    {
        const Rect at = panelRect(panel);
        const Control_KGL* control = forms().getPanel(panel)->getControl(id);
        if (!control)
            return Rect{};
        Rect r = control->getRect();
        r.left += at.left;
        r.right += at.left;
        r.top += at.top;
        r.bottom += at.top;
        return r;
    }

    void send(XEvent e)
    {
        e.xany.window = ours;
        e.xany.display = editor->getDisplay();
        XSendEvent(editor->getDisplay(), ours, False, 0, &e);
        XFlush(editor->getDisplay());
    }
    XEvent button(int type, int x, int y, unsigned int state)
    {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.button = Button1;
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.time = ++serverTime;
        e.xbutton.state = state;
        e.xbutton.root = DefaultRootWindow(editor->getDisplay());
        e.xbutton.same_screen = True;
        return e;
    }
    XEvent motion(int x, int y, unsigned int state)
    {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.time = ++serverTime;
        e.xmotion.state = state;
        e.xmotion.root = DefaultRootWindow(editor->getDisplay());
        e.xmotion.same_screen = True;
        return e;
    }
    // A knob is dragged 24 pixels up, a switch clicked.
    void operate(const Rect& r, bool knob)
    {
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        send(motion(x, y, 0));
        idleOnce();
        send(button(ButtonPress, x, y, 0));
        idleOnce();
        if (knob) {
            for (int step = 1; step <= 4; ++step) {
                send(motion(x, y - 6 * step, Button1Mask));
                idleOnce();
            }
        }
        send(button(ButtonRelease, x, knob ? y - 24 : y, Button1Mask));
        idleOnce();
    }

    // The window's pixels inside r against the editor's picture there.
    ::testing::AssertionResult windowShows(const Rect& r, std::vector<std::uint32_t>* shown = nullptr)
    {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        if (!editor->capture(pixels, w, h))
            return ::testing::AssertionFailure() << "cannot read the window";
        const Picture_UIA& picture = *forms().getOffscreen();
        const int pw = static_cast<int>(picture.getWidth());
        if (r.right > w || r.bottom > h || r.right > pw || r.bottom > static_cast<int>(picture.getHeight()))
            return ::testing::AssertionFailure() << "outside the window (" << w << " x " << h << ")";
        if (shown)
            shown->clear();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y * w + x)];
                if (shown)
                    shown->push_back(p);
                if (p != (picture.getPixels()[y * pw + x] & 0xFFFFFFu))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
            }
        return ::testing::AssertionSuccess();
    }

    // The host changes a parameter; the window shows the control redrawn
    // (other pixels than before, and the editor's picture) within two
    // ticks of the editor (40 ms each; the host idles every 20 ms).
    ::testing::AssertionResult hostChangeRedraws(const Rect& r, std::int32_t parameter, float value)
    {
        std::vector<std::uint32_t> before;
        if (!windowShows(r, &before))
            return ::testing::AssertionFailure() << "the window did not show the control before";
        AEffect* effect = host->effect();
        effect->setParameter(effect, parameter, value);
        std::vector<std::uint32_t> now;
        for (int i = 0; i < 4; ++i) {
            idleOnce();
            if (windowShows(r, &now) && now != before)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no redraw of the control within two ticks";
    }

    std::unique_ptr<VstHost> host;
    std::unique_ptr<EditorHost> editor;
    Window ours = None;
    Time serverTime = 1000;
};

} // namespace e2e
