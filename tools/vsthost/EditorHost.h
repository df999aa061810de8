#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

class VstHost;

// The host's side of a plug-in editor, as Linux hosts do it: a top-level
// window of the host's own X connection, the editor opened into it with the
// window's id, effEditIdle called every 20 ms, the editor's size requests
// (audioMasterSizeWindow) answered by resizing the window, and the editor
// closed again. It also reads what the window shows.
class EditorHost
{
public:
    static constexpr int idlePeriodMs = 20;

    explicit EditorHost(VstHost& host);
    // Closes the editor when it is open.
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // Opens the display, makes the window at the size effEditGetRect gives
    // (400 x 300 without one), calls effEditOpen and shows the window.
    // False (with a message) when there is no display or the plug-in has no
    // editor or does not open it.
    bool open(std::string& error);
    // One effEditIdle, then the host's own events.
    void idle();
    // idle every idlePeriodMs for seconds.
    void run(double seconds);
    // effEditClose, then the window goes. Nothing when not open.
    void close();
    // The window goes while the editor is still open, as some hosts do it;
    // close then only closes the editor.
    void destroyWindow();

    // What the window shows now, 0xRRGGBB per pixel.
    bool capture(std::vector<uint32_t>& pixels, int& width, int& height);
    bool saveScreenshot(const std::string& path, std::string& error);

    // Answers audioMasterSizeWindow.
    bool resize(int width, int height);

    bool isOpen() const { return opened; }
    Display* getDisplay() const { return display; }
    Window getWindow() const { return window; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

private:
    VstHost& host;
    Display* display = nullptr;
    Window window = None;
    int width = 0;
    int height = 0;
    bool opened = false;
};
