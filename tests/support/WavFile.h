/*
 * Builds a complete WAV file in memory, header first and then the samples, and writes it in one
 * go.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A mono 16-bit WAV file of a short sine at 44.1 kHz; its folders are made.
inline void writeTestWav(const std::string& path, int frames = 4410)
{
    std::vector<unsigned char> b;
    // The shifts put the lowest byte first, as RIFF requires, whatever the machine's byte order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(t[i]));
    };
    text("RIFF");
    // The size after this field: 36 header bytes plus 2 per sample, 8856 for 4410 frames.
    u32(36 + 2 * static_cast<std::uint32_t>(frames));
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    // Bytes per second: 44100 frames of 2 bytes.
    u32(88200);
    u16(2);
    u16(16);
    text("data");
    u32(2 * static_cast<std::uint32_t>(frames));
    // A step of 0.0627 radians takes about 100 samples per cycle, roughly 440 Hz.
    for (int i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.0627))));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace testsupport
