#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace artwork {

class Canvas;

// One face of a TrueType font at one pixel size, rendered by FreeType with
// grey-level anti-aliasing and the font's own hinting.
class TextRenderer
{
public:
    struct Glyph
    {
        int advance = 0;       // pixels to the next glyph
        int left = 0;          // bitmap's left edge from the pen position
        int top = 0;           // bitmap's top row above the baseline
        int width = 0;
        int rows = 0;
        std::vector<std::uint8_t> coverage; // rows x width, 0..255
    };

    // Throws std::runtime_error when the file cannot be read as a font.
    TextRenderer(const std::string& fontFile, int pixelSize);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Ascender and descender of the size, in whole pixels (descender >= 0).
    int ascender() const { return ascent; }
    int descender() const { return descent; }
    // The glyph of a Unicode code point (a missing one has no bitmap).
    Glyph glyph(std::uint32_t codePoint) const;
    // Draws text (Latin-1 bytes) with its baseline at y; answers the width.
    int draw(Canvas& canvas, int x, int baseline, std::uint32_t colour, const std::string& text) const;
    int width(const std::string& text) const;

private:
    struct Library;
    std::unique_ptr<Library> library;
    int ascent = 0;
    int descent = 0;
};

} // namespace artwork
