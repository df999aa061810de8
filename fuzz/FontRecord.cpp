// A font's FNT record (Font_KGL::read): kind, three picture references and
// two colours.
#include "Font_KGL.h"
#include "FuzzReader.h"

namespace {

struct FontRecord
{
    struct Object
    {
        Font_KGL font;
    };
    // The record's version words are not kept by the reader; the writer
    // below puts 1 in each.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v > 0) {
                o.font.setGlyphPictureId(100u + std::uint32_t(v));
                o.font.setAltGlyphPictureId(v == 1 ? 0 : 200);
                o.font.setCaretPictureId(300u * std::uint32_t(v));
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.font.read(s); }
    static void write(Object& o, Stream_GP& s) { o.font.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FontRecord)
