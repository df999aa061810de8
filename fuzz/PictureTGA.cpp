// TGA pictures (Picture_UIA::loadTGA) as the picture manager reads its
// picture resources: 16, 24 and 32 bits, top-down or bottom-up.
#include "FuzzReader.h"
#include "GDI/Picture_UIA.h"

namespace {

struct PictureTGA
{
    struct Object
    {
        Picture_UIA picture;
    };
    // Every depth is held as 32-bit pixels, top-down; the writer below
    // writes that form, which then comes back as it is.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int variant) {
            const auto v = static_cast<std::uint32_t>(variant);
            if (v == 0)
                return;
            o.picture.allocate(3 * v, 2 + v, true);
            std::uint32_t* p = o.picture.getPixels();
            for (std::uint32_t i = 0; i < 3 * v * (2 + v); ++i)
                p[i] = (v == 1 ? 0xFF000000u : (i * 0x11u) << 24) | i * 0x010203u;
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.picture.loadTGA(s, 0, true); }
    // The picture has no TGA writer: an uncompressed 32-bit image with alpha,
    // stored top-down.
    static void write(Object& o, Stream_GP& s)
    {
        const Picture_UIA& p = o.picture;
        for (std::uint32_t byte : {0u, 0u, 2u})
            s.writeUInt8(static_cast<std::uint8_t>(byte));
        for (int i = 0; i < 2; ++i)
            s.writeUInt16(0);
        s.writeUInt8(0);
        s.writeUInt16(0);
        s.writeUInt16(0);
        s.writeUInt16(static_cast<std::uint16_t>(p.getWidth()));
        s.writeUInt16(static_cast<std::uint16_t>(p.getHeight()));
        s.writeUInt8(32);
        s.writeUInt8(0x28);
        const std::uint32_t* pixels = p.getPixels();
        for (std::uint32_t i = 0; pixels && i < p.getWidth() * p.getHeight(); ++i)
            s.writeUInt32(pixels[i]);
    }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(PictureTGA)
