#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Picture_UIA;

// The glyphs of the library's default font as bitmaps, for the text of
// menus and dialogs that the window library draws itself into pictures
// (everything else draws with KGL's picture fonts). One glyph per Latin-1
// character; the platform fills the set from the system's font.
//
// Texts are UTF-8. A character beyond Latin-1 shows as '?'; a byte that is
// not part of a valid UTF-8 sequence (a file name in an older encoding)
// shows as the Latin-1 character of that byte, so such names stay readable
// and distinct; control characters show as '?'.
class GlyphSet_UIA
{
public:
    struct Glyph
    {
        std::int32_t advance = 0; // pen movement
        std::int32_t left = 0;    // bitmap column 0 relative to the pen
        std::int32_t width = 0;   // bitmap size; rows run from the line's top
        std::vector<std::uint8_t> rows; // height x width, 1 = ink
    };

    GlyphSet_UIA() = default;

    // Sets the line metrics; every glyph's bitmap is width x (ascent +
    // descent), row 0 at the top of the line.
    void setMetrics(std::int32_t ascent, std::int32_t descent);
    void setGlyph(std::uint8_t code, Glyph glyph);

    std::int32_t getAscent() const { return ascent; }
    std::int32_t getDescent() const { return descent; }
    std::int32_t getHeight() const { return ascent + descent; }
    bool isEmpty() const { return empty; }

    // The characters of a text, each as the glyph code it is drawn with.
    static std::vector<std::uint8_t> decode(std::string_view text);
    // Where the character after (before) the one at byte `at` begins, as
    // decode counts characters (a byte outside a valid sequence is one); at
    // the end (start) of the text, the end (start).
    static std::size_t nextCharacter(std::string_view text, std::size_t at);
    static std::size_t previousCharacter(std::string_view text, std::size_t at);

    std::int32_t advanceOf(std::uint8_t code) const { return glyphs[code].advance; }
    std::int32_t measure(std::string_view text) const;
    std::int32_t measureCodes(const std::vector<std::uint8_t>& codes) const;
    // The text cut at a character boundary so that it and "..." fit
    // maxWidth (the text unchanged when it fits).
    std::vector<std::uint8_t> fit(std::string_view text, std::int32_t maxWidth) const;

    // Draws the text with the top of its line at (x, y), in the picture's
    // coordinates (its origin and clip apply). Answers the width drawn.
    std::int32_t draw(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::string_view text,
                      std::uint32_t colour) const;
    std::int32_t drawCodes(Picture_UIA& picture, std::int32_t x, std::int32_t y,
                           const std::vector<std::uint8_t>& codes, std::uint32_t colour) const;
    // The text cut to maxWidth with "..." (see fit).
    std::int32_t drawFitted(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::string_view text,
                            std::int32_t maxWidth, std::uint32_t colour) const;

private:
    std::array<Glyph, 256> glyphs;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    bool empty = true;
};
