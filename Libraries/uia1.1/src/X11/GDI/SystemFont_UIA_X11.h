#pragma once

#include <X11/Xlib.h>

class GlyphSet_UIA;

// The library's default font on this platform: the X server's fixed font
// (every server has it built in), its Latin-1 glyphs read back once as
// bitmaps so that menus and dialogs draw their text into pictures like
// everything else.
class SystemFont_UIA_X11
{
public:
    SystemFont_UIA_X11() = delete;

    // The glyphs, read from display on the first call; an empty set (no text
    // drawn, every width 0) when the server has no usable font.
    static const GlyphSet_UIA& get(Display* display);
};
