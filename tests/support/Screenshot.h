#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Keeps what a window showed for a person to look at: with OSTRUNE_SHOTS
// naming a folder, the pixels (0xRRGGBB, rows top-down) go there as a PPM
// file of that name. Without it nothing is written.
inline void keepScreenshot(const std::string& name, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const char* folder = std::getenv("OSTRUNE_SHOTS");
    if (!folder || !*folder || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (std::uint32_t p : pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

} // namespace testsupport
