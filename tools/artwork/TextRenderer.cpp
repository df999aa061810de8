/*
 * Renders Latin-1 text onto a canvas through FreeType. The constructor opens one face at one size
 * and takes the line metrics from it; glyph() then loads and renders a single code point on each
 * call, and draw() and width() both walk a text byte by byte through it, so they agree on the
 * advance. Nothing is cached between calls.
 */
#include "TextRenderer.h"

#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace artwork {

struct TextRenderer::Library
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // Also runs when the TextRenderer constructor throws, since the member exists by then; the
    // null checks cover handles not yet opened. The face goes first because it belongs to the
    // library.
    ~Library()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

TextRenderer::TextRenderer(const std::string& fontFile, int pixelSize)
    : library(std::make_unique<Library>())
{
    if (FT_Init_FreeType(&library->library) != 0)
        throw std::runtime_error("FreeType could not be started");
    if (FT_New_Face(library->library, fontFile.c_str(), 0, &library->face) != 0)
        throw std::runtime_error("cannot read the font " + fontFile);
    if (FT_Set_Pixel_Sizes(library->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        throw std::runtime_error("the font " + fontFile + " has no size " + std::to_string(pixelSize));
    const FT_Size_Metrics& m = library->face->size->metrics;
    // 26.6 fixed point, rounded outward so that no glyph is cut.
    ascent = static_cast<int>((m.ascender + 63) >> 6);
    // FreeType's descender is negative below the baseline, so it is negated first: -150 (2.34
    // pixels) gives (150 + 63) >> 6 = 3.
    descent = static_cast<int>((-m.descender + 63) >> 6);
}

// Defined here because unique_ptr needs the complete Library to delete it.
TextRenderer::~TextRenderer() = default;

TextRenderer::Glyph TextRenderer::glyph(std::uint32_t codePoint) const
{
    Glyph g;
    FT_Face face = library->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Index 0 is FreeType's answer for a character the font lacks; the empty glyph returned then
    // has advance 0 and takes no room in a text.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return g;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_GlyphSlot slot = face->glyph;
    // Rounded to the nearest pixel: 480 (7.5 pixels) gives 512 >> 6 = 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    g.coverage.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows));
    // The slot's rows are pitch bytes apart, which can be more than the width, so they are packed
    // pixel by pixel.
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage[static_cast<std::size_t>(y * g.width + x)] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return g;
}

int TextRenderer::draw(Canvas& canvas, int x, int baseline, std::uint32_t colour, const std::string& text) const
{
    int pen = x;
    // Unsigned, so that a byte such as 0xE9 is code point 233 and not a negative number.
    for (unsigned char c : text) {
        const Glyph g = glyph(c);
        for (int y = 0; y < g.rows; ++y)
            for (int gx = 0; gx < g.width; ++gx) {
                const std::uint8_t cover = g.coverage[static_cast<std::size_t>(y * g.width + gx)];
                if (cover)
                    canvas.blend(pen + g.left + gx, baseline - g.top + y, colour, cover / 255.0);
            }
        pen += g.advance;
    }
    return pen - x;
}

int TextRenderer::width(const std::string& text) const
{
    int w = 0;
    for (unsigned char c : text)
        w += glyph(c).advance;
    return w;
}

} // namespace artwork
