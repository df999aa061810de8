/*
 * Holds the table of picture fonts and draws a font's 256 characters into one picture. Each byte
 * is mapped to a Unicode character, whose glyph is rendered and measured; only with the widths
 * summed can the picture be allocated, and a second pass then marks and paints the cells. Both
 * passes walk the bytes in the same order, so the widths kept by the first place the cells of the
 * second.
 */
#include "GlyphStrips.h"

#include "Canvas.h"
#include "GDI/Picture_UIA.h"
#include "TextRenderer.h"
#include "Theme.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace artwork {

namespace {

constexpr int glyphCount = 256;
constexpr std::uint32_t marker = 0xFFFFFFFFu;

// Fonts 1 to 12. Menus (light background) and text fields use dark ink,
// panels and displays light ink; values are cyan, captions muted light.
const std::vector<FontSpec> specs = {
    {1, "DejaVuSans.ttf", 11, theme::textDark, theme::textLight, "menus, lists and text fields"},
    {2, "DejaVuSans.ttf", 9, theme::textLight, 0, "small numbers"},
    {3, "DejaVuSans.ttf", 11, theme::textLight, 0, "messages on displays"},
    {4, "DejaVuSans-Bold.ttf", 11, theme::textLight, 0, "section titles"},
    {5, "DejaVuSans-Bold.ttf", 11, theme::textDark, 0, "titles on light faces"},
    {6, "DejaVuSans.ttf", 10, theme::textMuted, 0, "captions"},
    {7, "DejaVuSansMono.ttf", 11, theme::line, theme::textDark, "value displays"},
    {8, "DejaVuSansMono.ttf", 11, theme::textDark, 0, "values on light faces"},
    {9, "DejaVuSans-Bold.ttf", 15, theme::textLight, 0, "preset name and large titles"},
    {10, "DejaVuSans.ttf", 10, theme::textDark, 0, "captions on light faces"},
    {11, "DejaVuSans.ttf", 11, theme::amber, 0, "highlighted texts"},
    {12, "DejaVuSans-Bold.ttf", 9, theme::textLight, 0, "small bold captions"},
};

// The C1 range of Windows-1252; 0 where the code page has no character.
constexpr std::array<std::uint32_t, 32> windows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

const std::vector<FontSpec>& fontSpecs()
{
    return specs;
}

std::uint32_t glyphPictureId(const FontSpec& font)
{
    return 200 + font.id;
}

std::uint32_t altGlyphPictureId(const FontSpec& font)
{
    // Font 7 gets 227 here, beside 207 for its first strip. An altColour of 0 doubles as the flag
    // for no second strip, so 0 cannot serve as a colour.
    return font.altColour ? 220 + font.id : 0;
}

std::uint32_t codePointOf(std::uint8_t byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return 0;
    // Byte 0x80 reads entry 0, the euro sign 0x20AC, and 0x99 reads entry 25, 0x2122. From 0xA0 on
    // the byte is its own code point.
    if (byte >= 0x80 && byte < 0xA0)
        return windows1252[byte - 0x80];
    return byte;
}

std::unique_ptr<Picture_UIA> renderGlyphStrip(const std::string& fontFile, int pixelSize, std::uint32_t colour)
{
    const TextRenderer face(fontFile, pixelSize);
    std::vector<TextRenderer::Glyph> glyphs;
    std::vector<int> widths;
    int total = 0;
    for (int b = 0; b < glyphCount; ++b) {
        const std::uint32_t cp = codePointOf(static_cast<std::uint8_t>(b));
        glyphs.push_back(cp ? face.glyph(cp) : TextRenderer::Glyph{});
        // Every glyph needs a column of its own for its mark.
        widths.push_back(std::max(1, glyphs.back().advance));
        total += widths.back();
    }
    const int glyphHeight = face.ascender() + face.descender();
    auto picture = std::make_unique<Picture_UIA>();
    // The width limit is tested first, so an oversized strip throws before any allocation. The one
    // extra row holds the marks.
    if (total > 0xFFFF || !picture->allocate(static_cast<std::uint32_t>(total),
                                             static_cast<std::uint32_t>(glyphHeight + 1), true))
        throw std::runtime_error("the glyph strip of " + fontFile + " does not fit a picture");
    // The marker row must be 0 between the marks, and the cells need a clear ground to blend on.
    std::fill(picture->getPixels(), picture->getPixels() + static_cast<std::size_t>(total) * (glyphHeight + 1), 0u);
    Canvas marks(*picture, 0, 0, total, 1);
    int x = 0;
    for (int b = 0; b < glyphCount; ++b) {
        marks.set(x, 0, marker);
        Canvas cell(*picture, x, 1, widths[static_cast<std::size_t>(b)], glyphHeight);
        const TextRenderer::Glyph& g = glyphs[static_cast<std::size_t>(b)];
        // A glyph that hangs over its cell is moved in, so that no ink is
        // cut (and none lands in a neighbour's cell).
        int left = g.left;
        // In a cell 7 wide, a glyph 6 wide with left 2 would end at 8 and is moved to 1; a
        // negative left becomes 0.
        if (left + g.width > cell.width())
            left = cell.width() - g.width;
        left = std::max(left, 0);
        for (int gy = 0; gy < g.rows; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                const std::uint8_t cover = g.coverage[static_cast<std::size_t>(gy * g.width + gx)];
                // The baseline lies ascender rows below the cell's top: with an ascender of 11 and
                // a glyph top of 8, the ink starts at row 3.
                if (cover)
                    cell.blend(left + gx, face.ascender() - g.top + gy, colour, cover / 255.0);
            }
        x += widths[static_cast<std::size_t>(b)];
    }
    picture->setAlpha(true);
    return picture;
}

} // namespace artwork
