#pragma once

#include <cstdint>

class Picture_UIA;

// What text drawing needs of a font: drawing, measuring and hit-testing byte
// strings. The picture font is the one kind there is; items and controls
// hold fonts through this interface.
class GlyphTable_KGL
{
public:
    virtual ~GlyphTable_KGL();

    // Draws text into the clip box (x, y, clipWidth x clipHeight) of target,
    // the text starting offsetX right of x and offsetY below y. With repeat
    // the text tiles until the clip width is full.
    virtual void draw(Picture_UIA& target, std::int32_t x, std::int32_t y, std::int32_t offsetX,
                      std::int32_t offsetY, std::int32_t clipWidth, std::int32_t clipHeight, const char* text,
                      bool repeat) const = 0;
    // Width of the first maxChars bytes of text (a negative count: all).
    virtual std::int32_t textWidth(const char* text, std::int32_t maxChars) const = 0;
    // The character boundary nearest to x.
    virtual std::int32_t indexAt(const char* text, std::int32_t x) const = 0;
    virtual std::int32_t height() const = 0;

protected:
    GlyphTable_KGL() = default;
    GlyphTable_KGL(const GlyphTable_KGL&) = default;
    GlyphTable_KGL& operator=(const GlyphTable_KGL&) = default;
};
