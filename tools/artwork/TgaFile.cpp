/*
 * Packs a picture's 32-bit pixels into the bytes of a TGA image: a fixed header, then the pixels
 * in memory order, with nothing compressed.
 */
#include "TgaFile.h"

#include "GDI/Picture_UIA.h"

#include <stdexcept>

namespace artwork {

std::vector<std::uint8_t> encodeTga(const Picture_UIA& picture)
{
    const std::uint32_t w = picture.getWidth();
    const std::uint32_t h = picture.getHeight();
    // The header has 16 bits for each side; a larger size would be cut to its low bits.
    if (w > 0xFFFF || h > 0xFFFF)
        throw std::runtime_error("a TGA image is at most 65535 pixels on a side");
    constexpr std::uint8_t trueColour = 2;
    constexpr std::uint8_t topLeftWithAlpha = 0x28;
    std::vector<std::uint8_t> out = {0, 0, trueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                                     static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                                     32, topLeftWithAlpha};
    // Computed in size_t, as 65535 x 65535 x 4 bytes does not fit in 32 bits.
    out.reserve(out.size() + static_cast<std::size_t>(w) * h * 4);
    const std::uint32_t* p = picture.getPixels();
    // The pixel 0x80FF0000, for example, goes out as 00 00 FF 80.
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(p[i] >> shift));
    return out;
}

} // namespace artwork
