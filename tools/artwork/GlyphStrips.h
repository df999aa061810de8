#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Picture_UIA;

namespace artwork {

// One of the library's twelve picture fonts: a DejaVu face at a pixel size
// in one colour, and for some a second glyph strip in another colour for the
// highlighted look.
struct FontSpec
{
    std::uint32_t id = 0;
    const char* file = "";
    int pixelSize = 0;
    std::uint32_t colour = 0;
    std::uint32_t altColour = 0; // 0: no second strip
    const char* use = "";
};

const std::vector<FontSpec>& fontSpecs();

// Picture ids of a font's strips (the second one 0 without it).
std::uint32_t glyphPictureId(const FontSpec& font);
std::uint32_t altGlyphPictureId(const FontSpec& font);

// The Unicode character a byte stands for: Windows-1252, as the texts of
// the instrument are stored; 0 for bytes without one (controls).
std::uint32_t codePointOf(std::uint8_t byte);

// A strip of 256 glyphs side by side, byte 0 first, under a marker row that
// holds exactly 256 marks: one on the first column of every glyph. Glyphs
// are the colour with the anti-aliasing as alpha; a byte without a character
// is a blank one pixel wide.
std::unique_ptr<Picture_UIA> renderGlyphStrip(const std::string& fontFile, int pixelSize, std::uint32_t colour);

} // namespace artwork
