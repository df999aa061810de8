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
#include <vector>

#include "EditorHost.h"
#include "Events/Geometry_UIA.h"

class SibrantEditor;
class VstHost;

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
    // Where a panel stands in the window, and a control of it.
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
    // The control's pixels change (and show the picture) within two of the
    // editor's ticks: four idles of the host.
    bool redrawsWithinTwoTicks(const Rect& r);
    // What the whole window shows, for a person to look at (OSTRUNE_SHOTS).
    void keepScreenshot(const std::string& name);

private:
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

} // namespace e2e
