#pragma once

#include <cstdint>
#include <vector>

class Picture_UIA;

namespace artwork {

// The picture as an uncompressed 32-bit true-colour TGA with a top-left
// origin and eight alpha bits: the 18-byte header, then the pixels row by
// row from the top, each as its little-endian 0xAARRGGBB word (blue, green,
// red, alpha). That is the form the picture class reads back.
std::vector<std::uint8_t> encodeTga(const Picture_UIA& picture);

} // namespace artwork
