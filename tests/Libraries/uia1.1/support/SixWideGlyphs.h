#pragma once

#include "GDI/GlyphSet_UIA.h"

namespace uiatest {

// Every glyph 6 wide, 2 + 1 high, its one ink pixel at column 1 of row 0:
// widths and places of text can be worked out by hand.
inline GlyphSet_UIA sixWide()
{
    GlyphSet_UIA set;
    set.setMetrics(2, 1);
    for (int code = 0x20; code <= 0xFF; ++code)
    {
        GlyphSet_UIA::Glyph g;
        g.advance = 6;
        g.left = 0;
        g.width = 2;
        g.rows = {0, 1, 0, 0, 0, 0};
        set.setGlyph(static_cast<std::uint8_t>(code), g);
    }
    return set;
}

} // namespace uiatest
