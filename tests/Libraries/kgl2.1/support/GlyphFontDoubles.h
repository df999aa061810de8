#pragma once

// Picture fonts whose glyphs can be read back from a picture: every glyph of
// byte c is a solid block whose green byte is c; its first column has red 1
// (red 3 in the alternative glyphs), the other columns red 2 (4). Reading a
// pixel row therefore tells which characters were drawn where, and whether
// with the normal or the alternative glyphs.

#include "GDI/Picture_UIA.h"
#include "ResourceDoubles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glyphfont
{

constexpr int glyphWidth = 6;
constexpr int glyphHeight = 8;

inline std::uint32_t colour(unsigned c, bool firstColumn, bool alternative)
{
    const std::uint32_t red = (alternative ? 3u : 1u) + (firstColumn ? 0u : 1u);
    return 0xFF000000u | (red << 16) | (c << 8) | 0x40u;
}

// An uncompressed top-down 24-bit TGA of the 256 glyphs side by side.
inline resdoubles::Bytes glyphStrip(bool alternative)
{
    const int w = 256 * glyphWidth;
    const int h = glyphHeight;
    resdoubles::Bytes d = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w),
                           static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h),
                           static_cast<std::uint8_t>(h >> 8), 24, 0x20};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(static_cast<unsigned>(x / glyphWidth), x % glyphWidth == 0, alternative);
            d.insert(d.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c >> 16)});
        }
    return d;
}

// Font ids of the resource set below: font 1 has normal glyphs only, font 2
// alternative glyphs too.
constexpr std::uint32_t plainFont = 1;
constexpr std::uint32_t altFont = 2;
constexpr std::uint32_t normalStrip = 500;
constexpr std::uint32_t altStrip = 501;

// Picture and font managers over in-memory resources holding both fonts.
struct Resources
{
    resdoubles::ResourceSet set;
    resdoubles::TestPictureManager pictures{set};
    resdoubles::TestFontManager fonts{set, &pictures};

    Resources()
    {
        set.put("PICTURE", normalStrip, glyphStrip(false));
        set.put("PICTURE", altStrip, glyphStrip(true));
        set.put("FNT", plainFont, resdoubles::fontRecord(0, normalStrip, 0, 0));
        set.put("FNT", altFont, resdoubles::fontRecord(0, normalStrip, altStrip, 0));
    }
};

struct Glyph
{
    char c;
    int x;
    bool alternative;
};

// The glyphs whose first column lies on row y between x0 and x1.
inline std::vector<Glyph> glyphsOnRow(const Picture_UIA& p, int y, int x0 = 0, int x1 = -1)
{
    std::vector<Glyph> out;
    if (x1 < 0)
        x1 = static_cast<int>(p.getWidth());
    for (int x = x0; x < x1 && x < static_cast<int>(p.getWidth()); ++x) {
        const std::uint32_t px = p.getPixels()[y * p.getWidth() + x];
        const std::uint32_t red = (px >> 16) & 0xFF;
        if ((px & 0xFF) == 0x40 && (red == 1 || red == 3))
            out.push_back({static_cast<char>((px >> 8) & 0xFF), x, red == 3});
    }
    return out;
}

// The characters drawn on row y, left to right.
inline std::string textOnRow(const Picture_UIA& p, int y, int x0 = 0, int x1 = -1)
{
    std::string s;
    for (const Glyph& g : glyphsOnRow(p, y, x0, x1))
        s += g.c;
    return s;
}

} // namespace glyphfont
