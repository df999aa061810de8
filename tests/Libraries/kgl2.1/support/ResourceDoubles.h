/*
 * Feeds the managers from memory, so tests need no resource files. A test puts bytes, often made
 * by the builders here, into a ResourceSet; the test managers override openResource to ask that
 * set, which opens a new read stream over the stored bytes. The managers hold the set by
 * reference, so it has to outlive them. readMap and writeMap bypass the set and pass bytes
 * straight to a manager's read or take them from its write.
 */
#pragma once

// In-memory resources for the picture, font and resource managers, and
// builders for the map, font and TGA data they read.

#include "ByteWriter.h"
#include "FontManager_KGL.h"
#include "PictureManager_KGL.h"
#include "ResourceManager_KGL.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace resdoubles
{

using Bytes = std::vector<std::uint8_t>;

// Little-endian writer for test data.
struct Builder : kgltest::ByteWriter<Builder>
{
};

struct Props
{
    bool alpha = false;
    std::uint32_t layout = 1, frames = 0, tiles = 0;
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;
};

inline void addPictureEntry(Builder& m, std::uint32_t id, const Props& p)
{
    // An entry takes 37 bytes: id, a fixed 1, one alpha byte, three unsigned words and four signed
    // ones. The margins go out as top, bottom, left, right.
    m.u32(id).u32(1).u8(p.alpha ? 1 : 0).u32(p.layout).u32(p.frames).u32(p.tiles).i32(p.top).i32(p.bottom).i32(
        p.left).i32(p.right);
}

inline Bytes pictureMap(const std::vector<std::pair<std::uint32_t, Props>>& entries, std::uint32_t version = 3)
{
    Builder m;
    // Entries follow in the order given, repeated ids included. The version changes just the first
    // word, not the entry layout; two entries make 8 + 2 * 37 = 82 bytes.
    m.u32(version).i32(static_cast<std::int32_t>(entries.size()));
    for (const auto& [id, p] : entries)
        addPictureEntry(m, id, p);
    return m.b;
}

inline Bytes fontMap(const std::vector<std::uint32_t>& ids, std::uint32_t version = 3)
{
    Builder m;
    m.u32(version).i32(static_cast<std::int32_t>(ids.size()));
    for (std::uint32_t id : ids)
        m.u32(id).u32(0);
    return m.b;
}

inline Bytes fontRecord(std::uint32_t kind, std::uint32_t glyph, std::uint32_t alt, std::uint32_t caret)
{
    Builder f;
    // Ten words, 40 bytes: each of the three ids has a fixed 1 before it, and the last two words
    // are the same for every font.
    f.u32(1).u32(kind).u32(1).u32(glyph).u32(1).u32(alt).u32(1).u32(caret).u32(0xFFFFFFFFu).u32(0xFF000000u);
    return f.b;
}

// An uncompressed top-down TGA of one colour; 32-bit pixels carry alpha.
inline Bytes tga(int w, int h, int bits, std::uint8_t alpha = 0xFF)
{
    // The 18-byte header holds width and height low byte first, so w = 300 is stored as 2C 01. Bit
    // 0x20 of the last byte means top-down rows; 0x28 adds the eight alpha bits of a 32-bit pixel.
    Bytes d = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
               static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(bits),
               static_cast<std::uint8_t>(bits == 32 ? 0x28 : 0x20)};
    for (int i = 0; i < w * h; ++i)
    {
        // TGA stores blue first, so each pixel has red 0x30, green 0x20 and blue 0x10.
        d.insert(d.end(), {0x10, 0x20, 0x30});
        if (bits == 32)
            d.push_back(alpha);
    }
    return d;
}

// Resources by (type, id); the data must outlive the streams handed out.
class ResourceSet
{
public:
    // Replaces what was stored under the same type and id. Like remove, it must not touch an entry
    // that an open stream still reads.
    void put(const std::string& type, std::uint32_t id, Bytes data) { data_[{type, id}] = std::move(data); }
    void remove(const std::string& type, std::uint32_t id) { data_.erase({type, id}); }

    Stream_GP* open(std::uint32_t id, const char* type)
    {
        // Counts misses too, so a test can see whether a manager asked again. A std::string key is
        // built from type, which must not be null.
        ++opens;
        auto it = data_.find({type, id});
        if (it == data_.end())
            return nullptr;
        // Each call gives the caller a stream of its own, starting at the first byte.
        auto* s = new MemoryStream_GP;
        s->open(Storage_GP::kModeRead, it->second.data(), static_cast<std::uint32_t>(it->second.size()));
        return s;
    }

    int opens = 0;

private:
    std::map<std::pair<std::string, std::uint32_t>, Bytes> data_;
};

class TestPictureManager : public PictureManager_KGL
{
public:
    explicit TestPictureManager(ResourceSet& r)
        : res(r)
    {
    }

protected:
    Stream_GP* openResource(std::uint32_t id, const char* type) override { return res.open(id, type); }

private:
    ResourceSet& res;
};

class TestFontManager : public FontManager_KGL
{
public:
    TestFontManager(ResourceSet& r, PictureManager_KGL* pictures)
        : FontManager_KGL(pictures)
        , res(r)
    {
    }

protected:
    Stream_GP* openResource(std::uint32_t id, const char* type) override { return res.open(id, type); }

private:
    ResourceSet& res;
};

class TestResourceManager : public ResourceManager_KGL
{
public:
    explicit TestResourceManager(ResourceSet& r)
        : res(r)
    {
    }

    Stream_GP* openResource(std::uint32_t id, const char* type) override { return res.open(id, type); }
    PictureManager_KGL* createPictureManager() override
    {
        // Lets a test tell whether the picture manager was created once, repeatedly or not at all.
        ++pictureManagersMade;
        return new TestPictureManager(res);
    }
    FontManager_KGL* createFontManager(PictureManager_KGL* pictures) override
    {
        return new TestFontManager(res, pictures);
    }

    int pictureManagersMade = 0;

private:
    ResourceSet& res;
};

// Reads data through a stream in the given byte order.
template <class Manager>
bool readMap(Manager& m, const Bytes& data, std::uint32_t byteOrder = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
    // Applies to the stream alone. The maps built above are little-endian, so another order needs
    // data laid out to match.
    s.setByteOrder(byteOrder);
    return m.read(s);
}

// The bytes a manager writes.
template <class Manager>
Bytes writeMap(Manager& m, std::uint32_t byteOrder = Stream_GP::kLittleEndian)
{
    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 256, 256);
    s.setByteOrder(byteOrder);
    // A failed write gives an empty result, whatever had been written by then.
    if (!m.write(s))
        return {};
    const std::int32_t n = s.getMemoryStorage().tell();
    const auto* p = static_cast<const std::uint8_t*>(s.getMemoryStorage().getBuffer());
    return Bytes(p, p + n);
}

} // namespace resdoubles
