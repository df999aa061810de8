/*
 * Runs a plug-in's editor inside an X11 window that the host owns, and reads its picture back as
 * pixels. open makes the window, installs a size handler and hands the window's id to the plug-in;
 * idle must then be called repeatedly to drive the editor and pick up size changes from the
 * server. close undoes these steps in the opposite order. window can be None while opened is still
 * true, after destroyWindow. The VstHost is held by reference and used by the destructor, so it
 * must outlive this object.
 */
#include "EditorHost.h"

#include "PngFile.h"
#include "VstHost.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <thread>

EditorHost::EditorHost(VstHost& h)
    : host(h)
{
}

EditorHost::~EditorHost()
{
    close();
}

bool EditorHost::open(std::string& error)
{
    if (opened)
        return true;
    AEffect* effect = host.effect();
    if (!effect || !(effect->flags & effFlags::hasEditor)) {
        error = "the plug-in has no editor";
        return false;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    width = 400;
    height = 300;
    ERect* rect = nullptr;
    // A rectangle counts only if both sides are positive: left 10 and right 410 give a width of
    // 400.
    if (host.dispatch(effOpcode::editGetRect, 0, 0, &rect) && rect && rect->right > rect->left &&
        rect->bottom > rect->top) {
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    }
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    XStoreName(display, window, "vsthost editor");
    XSelectInput(display, window, StructureNotifyMask);
    // With Composite the window is drawn into a picture of its own, so a
    // screenshot shows the editor even where other windows cover it.
    int compositeEvent = 0, compositeError = 0;
    if (XCompositeQueryExtension(display, &compositeEvent, &compositeError))
        XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
    // The window must exist on the server before another connection (the
    // plug-in's) is given its id.
    XSync(display, False);
    // Set before editOpen because a plug-in may ask for another size while it opens; VstHost also
    // answers "sizeWindow" in canDo with 1 only while a handler is set.
    host.setSizeWindowHandler([this](int32_t w, int32_t h) { return resize(w, h); });
    // Linux hosts pass the window's X id in ptr (some their Display in
    // value, which a plug-in must not use).
    if (!host.dispatch(effOpcode::editOpen, 0, reinterpret_cast<VstIntPtr>(display),
                       reinterpret_cast<void*>(window))) {
        error = "the plug-in's editor did not open";
        // The handler captures this, so it is dropped on failure; display and window become empty
        // again so that open can be retried.
        host.setSizeWindowHandler(nullptr);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        display = nullptr;
        window = None;
        return false;
    }
    opened = true;
    XMapWindow(display, window);
    XSync(display, False);
    return true;
}

void EditorHost::idle()
{
    if (!opened)
        return;
    XSync(display, False);
    host.dispatch(effOpcode::editIdle);
    // XNextEvent blocks on an empty queue, so XPending is asked before each call.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == window) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
        }
    }
}

void EditorHost::run(double seconds)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::duration<double>(seconds > 0 ? seconds : 0);
    // The body runs before the time is tested, so zero or negative seconds still give two idle
    // calls, one here and one after the loop.
    do {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(idlePeriodMs));
    } while (clock::now() < end);
    idle();
}

void EditorHost::close()
{
    if (display) {
        // The plug-in lets go of its editor before the parent window is destroyed. After
        // destroyWindow opened is still true, so editClose is sent even though no window is left.
        if (opened)
            host.dispatch(effOpcode::editClose);
        host.setSizeWindowHandler(nullptr);
        if (window != None)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    display = nullptr;
    window = None;
    opened = false;
}

void EditorHost::destroyWindow()
{
    if (!display || window == None)
        return;
    XDestroyWindow(display, window);
    XSync(display, False);
    window = None;
}

bool EditorHost::resize(int w, int h)
{
    // X rejects a zero size and carries sizes in 16 bits, so a request outside 1 to 32767 is
    // refused before it reaches the server.
    if (!display || window == None || w <= 0 || h <= 0 || w > 32767 || h > 32767)
        return false;
    XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display, False);
    width = w;
    height = h;
    return true;
}

bool EditorHost::capture(std::vector<uint32_t>& pixels, int& w, int& h)
{
    if (!display || window == None)
        return false;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    w = attributes.width;
    h = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (!image)
        return false;
    // Each channel from its mask, so any TrueColor visual reads right.
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
        // An empty mask has no lowest set bit, so the search below would find no end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const unsigned long top = mask >> shift;
        // Scales the field to 0..255: mask 0xF800 gives shift 11 and top 31, so a field of 31
        // becomes 255 and one of 16 becomes 4080 / 31 = 131.
        return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
    };
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 | channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

bool EditorHost::saveScreenshot(const std::string& path, std::string& error)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!capture(pixels, w, h)) {
        error = "cannot read the editor's window";
        return false;
    }
    return PngFile::write(path, w, h, pixels, error);
}
