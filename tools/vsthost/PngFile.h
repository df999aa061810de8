#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Screenshots as PNG files: 8-bit RGB, no interlace, rows unfiltered.
namespace PngFile {

// pixels: width x height values 0xRRGGBB, rows top-down. False (with a
// message in error) when the file cannot be written.
bool write(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
           std::string& error);

// Reads back what write writes (8-bit RGB or RGBA, filter 0 on every row);
// false for anything else, a damaged file or a short one.
bool read(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels, std::string& error);

} // namespace PngFile
