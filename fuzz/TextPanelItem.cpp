// The text panel item inside control records (TextPanelItem_KGL::read): a
// background, a text with its font and alignments, and four margins.
#include "Framework/TextPanelItem_KGL.h"
#include "FuzzReader.h"

namespace {

struct TextPanelItem
{
    struct Object
    {
        TextPanelItem_KGL item;
    };
    // Version 1 items are written in version 2 with the margins they kept;
    // the version words of the parts are written as 1, and margins beyond
    // the usable coordinates are kept to them.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;
    // The parts are applied one after the other: a cut in the text keeps the
    // background read before it.
    static constexpr fuzz::OnFailure onFailure = fuzz::OnFailure::usable;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            o.item.setMode(static_cast<std::uint32_t>(v));
            o.item.setColour(0xFF102030u + static_cast<std::uint32_t>(v));
            o.item.setPictureId(static_cast<std::uint32_t>(100 * v), nullptr, false);
            o.item.setFontId(static_cast<std::uint32_t>(v), nullptr, false);
            o.item.setText(v == 2 ? " INPUT A " : "");
            o.item.setHorizontalAlignment(static_cast<std::uint32_t>(v));
            o.item.setMarginLeft(v * 2);
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.item.read(s); }
    static void write(Object& o, Stream_GP& s) { o.item.write(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(TextPanelItem)
