/*
 * Turns UTF-8 text into one-byte glyph codes, then measures, shortens or draws those codes. Each
 * text entry point goes through decode, so measuring and drawing agree on what a character is.
 * Drawing walks a pen along the line and hands spans of ink to the picture. The metrics must be
 * set before the glyphs, because the line height decides how large each bitmap has to be.
 */
#include "GDI/GlyphSet_UIA.h"

#include "GDI/Picture_UIA.h"

#include <algorithm>

namespace {

constexpr std::uint8_t replacement = '?';
const std::vector<std::uint8_t> ellipsis{'.', '.', '.'};

// The glyph a code point is drawn with.
std::uint8_t codeOf(std::uint32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint > 0xFF)
        return replacement;
    return static_cast<std::uint8_t>(codePoint);
}

// The length of the valid UTF-8 sequence at text[i] and its code point; 0
// when the bytes there are not one.
std::size_t sequenceAt(std::string_view text, std::size_t i, std::uint32_t* codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80)
    {
        *codePoint = b0;
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    // The smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80, so it is
    // refused as over-long.
    std::uint32_t least = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        length = 2;
        value = b0 & 0x1F;
        least = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        length = 3;
        value = b0 & 0x0F;
        least = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        length = 4;
        value = b0 & 0x07;
        least = 0x10000;
    }
    else
        return 0;
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts with 3, then 3 << 6 | 0x29 gives 0xE9.
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    // Over-long forms, surrogates and values past Unicode are not UTF-8.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

// Glyphs already set keep their old bitmaps, while drawCodes reads rows by the current height, so
// changed metrics call for setting the glyphs again.
void GlyphSet_UIA::setMetrics(std::int32_t a, std::int32_t d)
{
    ascent = a < 0 ? 0 : a;
    descent = d < 0 ? 0 : d;
}

void GlyphSet_UIA::setGlyph(std::uint8_t code, Glyph glyph)
{
    const auto expected = static_cast<std::size_t>(glyph.width < 0 ? 0 : glyph.width)
                          * static_cast<std::size_t>(getHeight());
    // A bitmap of the wrong size becomes a blank one of the right size, because drawCodes indexes
    // the rows without checking. The advance is kept, so the text still spaces out.
    if (glyph.rows.size() != expected)
        glyph.rows.assign(expected, 0);
    glyphs[code] = std::move(glyph);
    empty = false;
}

std::vector<std::uint8_t> GlyphSet_UIA::decode(std::string_view text)
{
    std::vector<std::uint8_t> codes;
    // Each code uses up at least one byte, so the byte count is enough room.
    codes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(text, i, &codePoint);
        if (length == 0)
        {
            // Only one byte is consumed, so a broken sequence does not swallow what follows: C3 41
            // gives the codes C3 and 41.
            codes.push_back(codeOf(static_cast<std::uint8_t>(text[i])));
            ++i;
            continue;
        }
        codes.push_back(codeOf(codePoint));
        i += length;
    }
    return codes;
}

std::size_t GlyphSet_UIA::nextCharacter(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    std::uint32_t codePoint = 0;
    const std::size_t length = sequenceAt(text, at, &codePoint);
    return at + (length == 0 ? 1 : length);
}

std::size_t GlyphSet_UIA::previousCharacter(std::string_view text, std::size_t at)
{
    at = std::min(at, text.size());
    if (at == 0)
        return 0;
    // A sequence of two to four bytes that ends here, else the byte before.
    for (std::size_t back = 2; back <= 4 && back <= at; ++back)
    {
        std::uint32_t codePoint = 0;
        // The length must match the distance exactly. In C3 A9 62 from offset 3, three bytes back
        // finds a sequence of length 2, which does not end here, so the answer is 2.
        if (sequenceAt(text, at - back, &codePoint) == back)
            return at - back;
    }
    return at - 1;
}

std::int32_t GlyphSet_UIA::measureCodes(const std::vector<std::uint8_t>& codes) const
{
    std::int32_t width = 0;
    for (std::uint8_t code : codes)
        width += glyphs[code].advance;
    return width;
}

std::int32_t GlyphSet_UIA::measure(std::string_view text) const
{
    return measureCodes(decode(text));
}

std::vector<std::uint8_t> GlyphSet_UIA::fit(std::string_view text, std::int32_t maxWidth) const
{
    std::vector<std::uint8_t> codes = decode(text);
    if (measureCodes(codes) <= maxWidth)
        return codes;
    // With advances of 8 and dots of 4, six characters need 48. For a maxWidth of 40 the room is
    // 28, three characters (24) stay, and the dots bring the result to 36.
    const std::int32_t room = maxWidth - measureCodes(ellipsis);
    std::int32_t width = 0;
    std::size_t kept = 0;
    while (kept < codes.size() && width + glyphs[codes[kept]].advance <= room)
        width += glyphs[codes[kept++]].advance;
    codes.resize(kept);
    // When not even the dots fit, none are added; with advances of 0 or more no character was kept
    // either, so the result is empty.
    if (room >= 0)
        codes.insert(codes.end(), ellipsis.begin(), ellipsis.end());
    return codes;
}

std::int32_t GlyphSet_UIA::drawCodes(Picture_UIA& picture, std::int32_t x, std::int32_t y,
                                     const std::vector<std::uint8_t>& codes, std::uint32_t colour) const
{
    const std::int32_t height = getHeight();
    std::int32_t pen = x;
    for (std::uint8_t code : codes)
    {
        const Glyph& glyph = glyphs[code];
        for (std::int32_t row = 0; row < height; ++row)
        {
            // Runs of ink become line spans: the picture clips them.
            const std::uint8_t* bits = glyph.rows.data() + static_cast<std::size_t>(row) * glyph.width;
            for (std::int32_t column = 0; column < glyph.width;)
            {
                if (!bits[column])
                {
                    ++column;
                    continue;
                }
                // Ink of 0 1 1 0 1 gives a span of 2 at column 1 and a span of 1 at column 4.
                std::int32_t end = column;
                while (end < glyph.width && bits[end])
                    ++end;
                picture.drawHorizontalLine(pen + glyph.left + column, y + row, end - column, colour);
                column = end;
            }
        }
        pen += glyph.advance;
    }
    // The sum of the advances, as measureCodes gives it, even where the picture clipped the ink.
    return pen - x;
}

std::int32_t GlyphSet_UIA::draw(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::string_view text,
                                std::uint32_t colour) const
{
    return drawCodes(picture, x, y, decode(text), colour);
}

std::int32_t GlyphSet_UIA::drawFitted(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::string_view text,
                                      std::int32_t maxWidth, std::uint32_t colour) const
{
    return drawCodes(picture, x, y, fit(text, maxWidth), colour);
}
