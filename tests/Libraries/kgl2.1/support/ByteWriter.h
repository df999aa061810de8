#pragma once

// Lays out stream data byte by byte, independently of the stream class:
// little-endian unless bigEndian is set. The tests' builders derive from it
// (Derived is the builder itself, so that calls chain) and add records of
// their own.

#include "Events/Geometry_UIA.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kgltest {

template <class Derived>
struct ByteWriter
{
    bool bigEndian = false;
    std::vector<std::uint8_t> b;

    Derived& u8(std::uint8_t v)
    {
        b.push_back(v);
        return self();
    }
    Derived& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
        return self();
    }
    Derived& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Derived& f32(float v)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // A u32 length and the bytes.
    Derived& str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return self();
    }
    // A one-byte length and the bytes.
    Derived& shortStr(const std::string& s)
    {
        u8(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return self();
    }
    // The control base data of version 6.
    Derived& base(const Rect& r, std::uint32_t layer = 3)
    {
        return u32(6).i32(r.left).i32(r.top).i32(r.right).i32(r.bottom).u8(1).u32(0).u32(layer);
    }
    // A panel item: mode, colour, picture id.
    Derived& panel(std::uint32_t mode, std::uint32_t colour, std::uint32_t picture)
    {
        return u32(1).u32(mode).u32(colour).u32(1).u32(picture);
    }
    // A text item: font id, alignments, text.
    Derived& text(std::uint32_t font, std::uint32_t alignH, std::uint32_t alignV, const std::string& s)
    {
        return u32(1).u32(1).u32(font).u32(alignH).u32(alignV).str(s);
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }
};

} // namespace kgltest
