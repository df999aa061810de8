#include "PictureFont_KGL.h"

#include "GDI/Picture_UIA.h"

#include <algorithm>

PictureFont_KGL::PictureFont_KGL() = default;

PictureFont_KGL::~PictureFont_KGL() = default;

bool PictureFont_KGL::build(Picture_UIA* source)
{
    picture = source;
    offset.fill(0);
    width.fill(0);
    fixedWidth = 1;
    if (!picture)
        return true;

    const std::int32_t pictureWidth = static_cast<std::int32_t>(picture->getWidth());
    const std::uint32_t* row = picture->getPixels();
    std::int32_t markers = 0;
    if (row && picture->getHeight() > 0)
        markers = static_cast<std::int32_t>(std::count_if(row, row + pictureWidth, [](std::uint32_t p) { return p != 0; }));

    if (markers == glyphCount)
    {
        fixedWidth = 0;
        // Glyph 0 starts at column 0 whether or not a marker stands there;
        // every later glyph starts at the next marker after its predecessor.
        std::int32_t start = 0;
        for (int g = 0; g < glyphCount; ++g)
        {
            std::int32_t next = start + 1;
            while (next < pictureWidth && row[next] == 0)
                ++next;
            next = std::min(next, pictureWidth);
            offset[g] = start;
            width[g] = next - start;
            start = next;
        }
        return true;
    }

    // Signed division on purpose: it truncates toward zero like the glyph
    // sheets were measured with.
    const std::int32_t w = pictureWidth / glyphCount;
    for (int g = 0; g < glyphCount; ++g)
    {
        offset[g] = g * w;
        width[g] = w;
    }
    return true;
}

std::int32_t PictureFont_KGL::height() const
{
    if (!picture)
        return 0;
    return static_cast<std::int32_t>(picture->getHeight()) - firstGlyphRow();
}

std::int32_t PictureFont_KGL::textWidth(const char* text, std::int32_t maxChars) const
{
    if (!text)
        return 0;
    std::int32_t sum = 0;
    for (std::int32_t i = 0; text[i] != 0 && (maxChars < 0 || i < maxChars); ++i)
        sum += width[static_cast<std::uint8_t>(text[i])];
    return sum;
}

std::int32_t PictureFont_KGL::indexAt(const char* text, std::int32_t x) const
{
    if (x < 1 || !text)
        return 0;
    std::int32_t left = 0;
    std::int32_t i = 0;
    for (; text[i] != 0; ++i)
    {
        const std::int32_t right = left + width[static_cast<std::uint8_t>(text[i])];
        if (right > x)
            return (right - x < x - left) ? i + 1 : i;
        left = right;
    }
    return i;
}

void PictureFont_KGL::draw(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                           std::int32_t offsetY, std::int32_t clipWidth, std::int32_t clipHeight, const char* text,
                           bool repeat) const
{
    if (!picture || !text || text[0] == 0)
        return;

    const std::int32_t glyphHeight = height();
    std::int32_t sourceRow = firstGlyphRow();
    std::int32_t destY = y;
    std::int32_t rows = 0;
    if (offsetY >= 0)
    {
        // Moved down inside the clip box: what falls below the box is cut,
        // the whole glyph shows when the box is tall enough (a text centred
        // in a label taller than the font keeps its descenders).
        destY = y + offsetY;
        rows = std::min(glyphHeight, clipHeight - offsetY);
    }
    else
    {
        sourceRow -= offsetY;
        rows = glyphHeight + offsetY;
    }
    rows = std::min(rows, clipHeight);
    if (rows <= 0)
        return;

    std::int32_t p = offsetX;
    const char* c = text;
    // With repeat a pass that adds no width (all glyphs empty) would never
    // reach the clip width, so tiling stops there.
    std::int32_t passStart = p;
    while (p < clipWidth)
    {
        if (*c == 0)
        {
            if (!repeat || p == passStart)
                break;
            c = text;
            passStart = p;
        }
        const std::uint8_t g = static_cast<std::uint8_t>(*c++);
        const std::int32_t w = width[g];
        if (p >= 0)
        {
            const std::int32_t n = std::min(w, clipWidth - p);
            if (n > 0)
                target.drawPicture(x + p, destY, n, rows, *picture, offset[g], sourceRow);
        }
        else if (p + w > 0)
        {
            // The visible tail of a glyph scrolled in from the left, still
            // kept inside the clip box.
            const std::int32_t n = std::min(p + w, clipWidth);
            target.drawPicture(x, destY, n, rows, *picture, offset[g] - p, sourceRow);
        }
        p += w;
    }
}
