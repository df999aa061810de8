#pragma once

#include <cstdint>

class Font_KGL;
class Stream_GP;

// One entry of the font manager: the loaded font (owned) and its reference
// count. Its map record is one word, written 0 and ignored when read.
class FontHolder
{
public:
    FontHolder() = default;
    ~FontHolder();
    FontHolder(const FontHolder&) = delete;
    FontHolder& operator=(const FontHolder&) = delete;

    void attach(Font_KGL* loaded);
    void deleteObject();

    bool readRecord(Stream_GP& stream);
    bool writeRecord(Stream_GP& stream);

    Font_KGL* object = nullptr;
    std::uint32_t refCount = 0;
};
