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
    // The font has no writer of its own: the record as the form tools lay it out.
    static void write(Object& o, Stream_GP& s)
    {
        const Font_KGL& f = o.font;
        const std::uint32_t words[Font_KGL::recordBytes / 4] = {
            1, f.getKind(), 1, f.getGlyphPictureId(), 1, f.getAltGlyphPictureId(), 1, f.getCaretPictureId(),
            f.getBackgroundColour(), f.getCaretColour()};
        for (std::uint32_t w : words)
            s.writeUInt32(w);
    }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(FontRecord)
