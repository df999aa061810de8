#pragma once

#include "Events/Geometry_UIA.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

class Picture_UIA;

// A window of our connection as a device context draws on it: the window,
// its graphics context and how its visual stores a pixel.
//
// A picture's pixels (0xAARRGGBB in native byte order) go to the server as
// they are when the visual is TrueColor with the masks ff0000 / ff00 / ff,
// depth 24 and 32 bits per pixel; Xlib swaps the bytes when the server's
// image byte order differs. Any other TrueColor visual gets a converted copy
// of the area: depth 32 among them, whose fourth byte the server would take
// as transparency (our pictures leave alpha 0 where they blend). Visuals
// that are not TrueColor show nothing.
struct DrawingTarget_UIA_X11
{
    DrawingTarget_UIA_X11(Display* display, Drawable drawable, Visual* visual, int depth);
    ~DrawingTarget_UIA_X11();
    DrawingTarget_UIA_X11(const DrawingTarget_UIA_X11&) = delete;
    DrawingTarget_UIA_X11& operator=(const DrawingTarget_UIA_X11&) = delete;

    // Copies area (inside the picture) to the same place of the drawable.
    void putPicture(const Picture_UIA& picture, const Rect& area);
    bool isDirect() const { return direct; }
    bool canShow() const { return trueColour; }

    Display* display;
    Drawable drawable;
    Visual* visual;
    int depth;
    GC gc = nullptr;

private:
    void putConverted(const Picture_UIA& picture, const Rect& area);

    bool trueColour = false;
    bool direct = false;
    int bitsPerPixel = 32;
    std::vector<char> converted; // reused between paints
};
