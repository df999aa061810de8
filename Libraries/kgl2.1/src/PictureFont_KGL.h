#pragma once

#include "GlyphTable_KGL.h"

#include <array>
#include <cstdint>

class Picture_UIA;

// A glyph table over a picture that holds the 256 glyphs side by side, byte
// value 0 first.
//
// When the picture's first row holds exactly 256 non-zero pixels it is a
// marker row: each marker starts a glyph, the glyph runs up to the next
// marker (the last one to the right edge), and the row itself is not part of
// the glyphs. Any other first row makes every glyph picture width / 256
// wide and the whole height glyph height.
class PictureFont_KGL : public GlyphTable_KGL
{
public:
    static constexpr int glyphCount = 256;

    PictureFont_KGL();
    ~PictureFont_KGL() override;
    PictureFont_KGL(const PictureFont_KGL&) = delete;
    PictureFont_KGL& operator=(const PictureFont_KGL&) = delete;

    // Keeps the picture (not owned; it must outlive its use here) and fills
    // the glyph table from it. A null picture leaves an empty table.
    bool build(Picture_UIA* picture);

    void draw(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX, std::int32_t offsetY,
              std::int32_t clipWidth, std::int32_t clipHeight, const char* text, bool repeat) const override;
    std::int32_t textWidth(const char* text, std::int32_t maxChars) const override;
    std::int32_t indexAt(const char* text, std::int32_t x) const override;
    std::int32_t height() const override;

    std::int32_t glyphOffset(std::uint8_t c) const { return offset[c]; }
    std::int32_t glyphWidth(std::uint8_t c) const { return width[c]; }
    bool isFixedWidth() const { return fixedWidth != 0; }
    Picture_UIA* getPicture() const { return picture; }

private:
    std::array<std::int32_t, glyphCount> offset{};
    std::array<std::int32_t, glyphCount> width{};
    Picture_UIA* picture = nullptr;
    std::uint8_t fixedWidth = 1;

    // The first picture row that belongs to the glyphs.
    std::int32_t firstGlyphRow() const { return fixedWidth ? 0 : 1; }
};
