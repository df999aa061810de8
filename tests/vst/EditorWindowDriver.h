#pragma once

// The real ostrune.so's editor in the command-line host's window under the
// X server, driven as a person does: pointer events sent through the server
// into our window, the host's idle calls, and what the window shows read
// back and compared with the editor's own picture.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorHost.h"
#include "Events/Geometry_UIA.h"
#include "PluginTestSupport.h"
#include "VstHost.h"
#include "forms/Sibrant/SibrantEditor.h"

class SibrantApp;

namespace e2e {

class EditorWindowDriver
{
public:
    explicit EditorWindowDriver(VstHost& host);
    ~EditorWindowDriver();
    EditorWindowDriver(const EditorWindowDriver&) = delete;
    EditorWindowDriver& operator=(const EditorWindowDriver&) = delete;

    // Opens the editor in the host's window and idles until it shows.
    bool open(std::string& error);
    EditorHost& host() { return *editor; }
    SibrantEditor& forms();

    // One idle call of the host, then the host's idle period.
    void idleOnce();
    // Where a panel stands in the window, and a control of it (empty for
    // none).
    Rect panelRect(int panel);
    Rect controlRect(int panel, std::uint32_t id);

    // Button 1 to 3 pressed and released at a point of the window, with an
    // idle after each; press and release alone for a held button.
    void click(int x, int y, unsigned int button = Button1);
    void press(int x, int y, unsigned int button = Button1);
    void release(int x, int y, unsigned int button = Button1);
    // The pointer onto the middle of r, a press, a drag of dy pixels in four
    // steps and the release.
    void drag(const Rect& r, int dy);

    // The window's pixels inside r are the editor's picture there; shown
    // gets them.
    ::testing::AssertionResult windowShows(const Rect& r, std::vector<std::uint32_t>* shown = nullptr);
    // What r shows is read, change runs (a host's parameter change, say),
    // and the control's pixels change (and show the picture) within two of
    // the editor's ticks (40 ms each): four idles of the host.
    template <class Change>
    ::testing::AssertionResult redrawsWithinTwoTicks(const Rect& r, Change&& change)
    {
        std::vector<std::uint32_t> before;
        if (!windowShows(r, &before))
            return ::testing::AssertionFailure() << "the window did not show the control before";
        std::forward<Change>(change)();
        return changesWithinTwoTicks(r, before);
    }
    // What the whole window shows, for a person to look at (OSTRUNE_SHOTS);
    // false when the window cannot be read.
    bool keepScreenshot(const std::string& name);

private:
    ::testing::AssertionResult changesWithinTwoTicks(const Rect& r, const std::vector<std::uint32_t>& before);
    Window ourWindow();
    void send(XEvent e);
    XEvent buttonEvent(int type, int x, int y, unsigned int button, unsigned int state);
    XEvent motion(int x, int y, unsigned int state);

    VstHost& plugin;
    std::unique_ptr<EditorHost> editor;
    Window ours = None;
    // Far apart, so that no two clicks make a double click.
    Time serverTime = 1000;
};

// The plug-in loaded with the given host options (skipped without an X
// display), and its editor opened in the host's window by openWith.
class EditorWindowTest : public ::testing::Test
{
protected:
    explicit EditorWindowTest(VstHost::Options options = {}) : hostOptions(options) {}

    void SetUp() override;

    // Gives the plug-in the chunk, lets prepare (on this thread, the GUI's)
    // change the instrument further, then opens the editor and lets it
    // tick a few times.
    template <class Prepare>
    ::testing::AssertionResult openWith(const Bytes& chunk, Prepare&& prepare)
    {
        if (host->setChunk(chunk, false) <= 0)
            return ::testing::AssertionFailure() << "the chunk was refused";
        std::forward<Prepare>(prepare)(app());
        return openEditor();
    }
    ::testing::AssertionResult openWith(const Bytes& chunk)
    {
        return openWith(chunk, [](SibrantApp&) {});
    }

    SibrantApp& app() { return rootOf(*host); }

    // The panel shows in the stack, at its height and the editor's width,
    // as drawn.
    void expectShown(SibrantEditor::Panel panel);
    // A knob is dragged 24 pixels up, a switch clicked.
    void operate(const Rect& r, bool knob);
    // The host changes a parameter; the window shows the control redrawn
    // (other pixels than before, and the editor's picture) within two ticks.
    ::testing::AssertionResult hostChangeRedraws(const Rect& r, std::int32_t parameter, float value);

    std::unique_ptr<VstHost> host;
    std::unique_ptr<EditorWindowDriver> window;

private:
    ::testing::AssertionResult openEditor();

    VstHost::Options hostOptions;
};

} // namespace e2e
