/*
 * Turns a server font into glyph bitmaps held in our own memory, so text can be drawn without
 * asking the server again. The first call with a display tries the font names in order; for each
 * font that loads, readGlyphs measures the characters, has the server draw them into an off-screen
 * strip and copies the pixels into the set. The first font that leaves the set non-empty ends the
 * search, and the set is then kept for the life of the process.
 */
#include "X11/GDI/SystemFont_UIA_X11.h"

#include "GDI/GlyphSet_UIA.h"
#include "X11/App/ErrorTrap_UIA_X11.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace {

// The fixed font in the size menus and dialogs are laid out for, then any
// fixed font: the server's "fixed" alias always exists.
const char* const fontNames[] = {
    "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
    "6x13",
    "fixed",
};

constexpr unsigned firstCode = 0x20;
constexpr unsigned lastCode = 0xFF;

const XCharStruct* charOf(const XFontStruct* font, unsigned code)
{
    if (font->min_byte1 != 0 || font->max_byte1 != 0)
        return nullptr; // a two-byte font: not what we asked for
    // The range must be checked before the lookup: per_char starts at the font's first character,
    // so a smaller code would wrap the unsigned index.
    if (code < font->min_char_or_byte2 || code > font->max_char_or_byte2)
        return nullptr;
    // A null per_char means that all characters share the metrics in max_bounds.
    const XCharStruct* c = font->per_char ? &font->per_char[code - font->min_char_or_byte2] : &font->max_bounds;
    // A character the font does not have has all metrics 0.
    if (c->width == 0 && c->lbearing == 0 && c->rbearing == 0 && c->ascent == 0 && c->descent == 0)
        return nullptr;
    return c;
}

// Draws every glyph once into a one-bit strip and reads the strip back.
void readGlyphs(Display* display, XFontStruct* font, GlyphSet_UIA& set)
{
    const int ascent = font->ascent;
    const int height = font->ascent + font->descent;
    if (height <= 0 || height > 256)
        return;
    set.setMetrics(font->ascent, font->descent);

    struct Cell
    {
        const XCharStruct* metrics = nullptr;
        int x = 0;
        int width = 0;
    };
    // Indexed by the character code itself, so the entries below firstCode stay unused. A cell
    // with null metrics marks a character the font lacks.
    Cell cells[lastCode + 1];
    int stripWidth = 0;
    for (unsigned code = firstCode; code <= lastCode; ++code)
    {
        const XCharStruct* c = charOf(font, code);
        if (!c)
            continue;
        cells[code].metrics = c;
        cells[code].x = stripWidth;
        // This is the width of the inked part, not the advance. A blank such as the space may have
        // 0 here and still counts as present, because its metrics are set.
        cells[code].width = std::max(0, c->rbearing - c->lbearing);
        stripWidth += cells[code].width + 1;
    }
    // No character found leaves the width at 0, and the set then gets no glyphs. The upper limit
    // is the largest coordinate the X protocol's signed 16 bits can hold.
    if (stripWidth <= 0 || stripWidth > 32767)
        return;

    const Window root = DefaultRootWindow(display);
    const Pixmap strip = XCreatePixmap(display, root, static_cast<unsigned>(stripWidth),
                                       static_cast<unsigned>(height), 1);
    XGCValues values;
    values.font = font->fid;
    values.foreground = 0;
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, strip, GCFont | GCForeground | GCGraphicsExposures, &values);
    // A new pixmap has undefined contents, so it is cleared with foreground 0 before the glyphs
    // are drawn with 1.
    XFillRectangle(display, strip, gc, 0, 0, static_cast<unsigned>(stripWidth), static_cast<unsigned>(height));
    XSetForeground(display, gc, 1);
    for (unsigned code = firstCode; code <= lastCode; ++code)
    {
        if (!cells[code].metrics)
            continue;
        const char character = static_cast<char>(code);
        // Subtracting lbearing puts the leftmost ink at the start of the cell: with x 10, lbearing
        // 1 and rbearing 6 the origin is 9 and the ink fills columns 10 to 14. The baseline at
        // ascent makes row 0 the top of the font.
        XDrawString(display, strip, gc, cells[code].x - cells[code].metrics->lbearing, ascent, &character, 1);
    }
    XImage* image = XGetImage(display, strip, 0, 0, static_cast<unsigned>(stripWidth), static_cast<unsigned>(height),
                              1, ZPixmap);
    // The pixels are already on our side, so both server resources go before the null check and
    // the early return leaves none behind.
    XFreeGC(display, gc);
    XFreePixmap(display, strip);
    if (!image)
        return;

    GlyphSet_UIA::Glyph fallback;
    for (unsigned code = firstCode; code <= lastCode; ++code)
    {
        const Cell& cell = cells[code];
        if (!cell.metrics)
            continue;
        GlyphSet_UIA::Glyph glyph;
        glyph.advance = cell.metrics->width;
        glyph.left = cell.metrics->lbearing;
        glyph.width = cell.width;
        glyph.rows.assign(static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < cell.width; ++x)
                glyph.rows[static_cast<std::size_t>(y * cell.width + x)] =
                    XGetPixel(image, cell.x + x, y) ? 1 : 0;
        // Copied before the move below empties glyph. If the font has no question mark, fallback
        // stays a default glyph.
        if (code == '?')
            fallback = glyph;
        set.setGlyph(static_cast<std::uint8_t>(code), std::move(glyph));
    }
    XDestroyImage(image);
    // Characters the font lacks are drawn as its question mark.
    for (unsigned code = firstCode; code <= lastCode; ++code)
        if (!cells[code].metrics)
            set.setGlyph(static_cast<std::uint8_t>(code), fallback);
}

} // namespace

const GlyphSet_UIA& SystemFont_UIA_X11::get(Display* display)
{
    // Read once for the process: the glyphs do not depend on the connection
    // they were read through.
    static std::unique_ptr<GlyphSet_UIA> glyphs;
    if (glyphs)
        return *glyphs;
    static const GlyphSet_UIA none;
    // Nothing is stored here, so a later call that brings a display can still load the font.
    if (!display)
        return none;
    auto set = std::make_unique<GlyphSet_UIA>();
    {
        ErrorTrap_UIA_X11 trap(display);
        for (const char* name : fontNames)
        {
            XFontStruct* font = XLoadQueryFont(display, name);
            if (!font)
                continue;
            readGlyphs(display, font, *set);
            XFreeFont(display, font);
            if (!set->isEmpty())
                break;
        }
    }
    glyphs = std::move(set);
    return *glyphs;
}
