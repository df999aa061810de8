// The signal-path panels in the real ostrune.so, through the command-line
// host's editor window under the X server, with every view of the editor on:
// each panel shows, a mouse drag or click on one of its controls sent
// through the server changes the unit's parameter and reports the right
// automation index to the host (the file player's switches report none),
// and a host parameter change redraws its control within two ticks.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../PluginTestSupport.h"
#include "AudioEffect.h"
#include "Control_KGL.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "EditorHost.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "Screenshot.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"

using namespace e2e;

namespace {

using E = SibrantEditor;

// One panel: the control clicked (a knob is dragged up, a switch clicked),
// what it edits, the automation index it reports (-1: none) and the host
// parameter whose change redraws it.
struct PanelCase
{
    const char* name;
    E::Panel panel;
    std::uint32_t control;
    bool isKnob;
    std::function<float(SibrantApp&)> value;
    std::int32_t automation;
    std::int32_t hostParameter;
};

const std::vector<PanelCase>& panelCases()
{
    static const std::vector<PanelCase> cases = {
        {"mix: A x B level", E::mixPanel, 23, true, [](SibrantApp& a) { return a.mixer->getParameter(10); }, 12, 12},
        {"input A: volume", E::inputAPanel, 1, true, [](SibrantApp& a) { return a.liveInputA->getParameter(10); },
         19, 19},
        {"input B: group offset", E::inputBPanel, 32, true, [](SibrantApp& a) { return a.vocoder->getParameter(4); },
         6, 6},
        {"effects A: delay time", E::effectsAPanel, 29, true,
         [](SibrantApp& a) { return a.liveInputA->getParameter(17); }, 26, 26},
        {"effects B: delay feedback", E::effectsBPanel, 28, true,
         [](SibrantApp& a) { return a.liveInputB->getParameter(18); }, 43, 43},
        {"group: smoothing", E::groupPatchPanel, 15, true, [](SibrantApp& a) { return a.vocoder->getParameter(0); },
         1, 1},
        {"output: threshold", E::outputPanel, 17, true,
         [](SibrantApp& a) { return a.vocoder->getCompressor()->getParameter(0, 0); }, 8, 8},
        {"analog FX: detector B speed", E::analogFxPanel, 9, true,
         [](SibrantApp& a) { return a.sources[9]->getParameter(1); }, 137, 137},
        {"file player: play", E::filePlayerPanel, 5, false, [](SibrantApp& a) { return a.tape->getParameter(13); },
         -1, 50},
    };
    return cases;
}

class SignalPathPanelsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (scripts/test starts one)";
        static Display* keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr);
        host = loadPlugin();
        ASSERT_TRUE(host);
        ASSERT_GT(host->setChunk(chunkWithEveryEditorView(), false), 0);
        editor = std::make_unique<EditorHost>(*host);
        std::string error;
        ASSERT_TRUE(editor->open(error)) << error;
        for (int i = 0; i < 4; ++i)
            idleOnce();
        ours = ourWindow();
        ASSERT_NE(ours, None);
    }

    void TearDown() override
    {
        if (editor)
            editor->close();
    }

    SibrantEditor& forms() { return *rootOf(*host).editor; }
    SibrantApp& app() { return rootOf(*host); }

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
    Rect panelRect(E::Panel panel)
    {
        Form_KGL* form = forms().getPanel(panel);
        for (std::uint32_t i = 0; i < forms().getFormCount(); ++i)
            if (forms().getEntry(i)->form == form)
                return forms().getEntry(i)->rect;
        return Rect{};
    }
    // A control's rectangle in window coordinates.
    Rect controlRect(E::Panel panel, std::uint32_t id)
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

    std::unique_ptr<VstHost> host;
    std::unique_ptr<EditorHost> editor;
    Window ours = None;
    Time serverTime = 1000;
};

TEST_F(SignalPathPanelsEditor, EachPanelShowsTakesItsClickAndFollowsTheHost)
{
    // The whole editor, for a person to look at (OSTRUNE_SHOTS).
    {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(editor->capture(pixels, w, h));
        testsupport::keepScreenshot("editor-every-view", w, h, pixels);
    }
    AEffect* effect = host->effect();
    for (const PanelCase& c : panelCases()) {
        SCOPED_TRACE(c.name);
        SibrantForm* panel = forms().getPanel(c.panel);
        ASSERT_NE(panel, nullptr);
        // It shows: in the stack, at its height, drawn in the window.
        ASSERT_TRUE(panel->isActive());
        const Rect at = panelRect(c.panel);
        Point size;
        panel->getSize(size);
        EXPECT_EQ(at.bottom - at.top, size.y);
        EXPECT_EQ(at.right - at.left, 729);
        EXPECT_TRUE(windowShows(at));

        // One click (a drag for a knob) through the server.
        const Rect r = controlRect(c.panel, c.control);
        ASSERT_LT(r.left, r.right) << "no control " << c.control;
        const float before = c.value(app());
        host->clearAutomationNotices();
        operate(r, c.isKnob);
        const float after = c.value(app());
        EXPECT_NE(after, before) << "the unit's parameter";
        const auto notices = host->automationNotices();
        if (c.automation < 0) {
            EXPECT_TRUE(notices.empty()) << notices.size() << " notices, the first for " << notices[0].index;
        } else {
            ASSERT_FALSE(notices.empty());
            for (const auto& n : notices)
                EXPECT_EQ(n.index, c.automation);
            EXPECT_FLOAT_EQ(notices.back().value, after);
        }
        EXPECT_TRUE(windowShows(r));

        // The host changes it back: the control is redrawn within two ticks
        // of the editor (40 ms each; the host idles every 20 ms).
        std::vector<std::uint32_t> moved;
        ASSERT_TRUE(windowShows(r, &moved));
        effect->setParameter(effect, c.hostParameter, c.isKnob ? 0.0f : 0.0f);
        bool redrawn = false;
        std::vector<std::uint32_t> now;
        for (int i = 0; i < 4 && !redrawn; ++i) {
            idleOnce();
            redrawn = windowShows(r, &now) && now != moved;
        }
        EXPECT_TRUE(redrawn) << "the control shows the host's value";
        EXPECT_FLOAT_EQ(c.value(app()), 0.0f);
    }
}

} // namespace
