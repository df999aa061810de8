#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A visual of the screen that pictures can be shown with: TrueColor of the
// default depth, else any 24-bit TrueColor one. False when the screen has
// neither.
inline bool findTrueColourVisual(Display* display, int screen, XVisualInfo* out)
{
    Visual* v = DefaultVisual(display, screen);
    if (v->c_class == TrueColor)
    {
        out->visual = v;
        out->depth = DefaultDepth(display, screen);
        return true;
    }
    return XMatchVisualInfo(display, screen, 24, TrueColor, out) != 0;
}
