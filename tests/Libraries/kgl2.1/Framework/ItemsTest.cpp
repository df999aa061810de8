/*
 * Tests the drawable items (picture references, panels, text and text panels) against in-memory
 * resources and a 40 x 12 pixel target. Drawing tests fill the target with one paper colour, draw
 * an item and read pixels back, so a changed pixel shows where the item painted. Reference counts
 * are read from the managers' holders, which stay findable after a release. Stream tests write
 * items to bytes and read them back, also from shortened or unknown data. Items that loaded
 * something through a manager are released before the fixture closes the resource set.
 */
#include "Framework/PanelItem_KGL.h"
#include "Framework/ResourceRef.h"
#include "Framework/TextItem_KGL.h"
#include "Framework/TextPanelItem_KGL.h"

#include "Font_KGL.h"
#include "GDI/Picture_UIA.h"
#include "../support/FormTestDoubles.h"
#include "../support/ResourceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using formtest::Builder;
using formtest::Bytes;

// Reads an item from a stream opened over the caller's bytes and passes on the item's own verdict.
// Bytes left over after the read are not reported.
template <class Item>
bool readItem(Item& item, const Bytes& data)
{
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
    return item.read(s);
}

// Returns the bytes an item writes. The storage position after the write serves as the length, so
// unused buffer space is left out, and the bytes are copied before the local stream goes away.
template <class Item>
Bytes writeItem(Item& item)
{
    MemoryStream_GP s;
    s.create(Storage_GP::kModeReadWrite, 64, 64);
    EXPECT_TRUE(item.write(s));
    const auto* p = static_cast<const std::uint8_t*>(s.getMemoryStorage().getBuffer());
    return Bytes(p, p + s.getMemoryStorage().tell());
}

// A glyph sheet of 256 glyphs of 3 x 4 pixels (fixed width, no marker row),
// a 40 x 100 strip of five frames, and a one-frame 10 x 10 picture, served
// by in-memory managers.
class ItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resdoubles::Props strip;
        strip.frames = 5;
        res.put("PM", 1, resdoubles::pictureMap({{30, {}}, {31, strip}}));
        res.put("FM", 1, resdoubles::fontMap({1}));
        res.put("PICTURE", 30, resdoubles::tga(10, 10, 24));
        res.put("PICTURE", 31, resdoubles::tga(40, 100, 24));
        // The sheet is one row of glyphs: 256 glyphs x 3 pixels = 768 wide, 4 high.
        res.put("PICTURE", 40, resdoubles::tga(768, 4, 24));
        res.put("FNT", 1, resdoubles::fontRecord(0, 40, 0, 0));
        ASSERT_TRUE(set.open(1, 1));
        ASSERT_TRUE(target.allocate(W, H, true));
        std::fill(target.getPixels(), target.getPixels() + W * H, paper);
    }
    void TearDown() override { set.close(); }

    PictureManager_KGL* pictures() { return set.getPictureManager(); }
    FontManager_KGL* fonts() { return set.getFontManager(); }
    // Pixels lie row by row, so (4, 2) is index 2 * 40 + 4 = 84. There is no range check: x must
    // stay in 0..39 and y in 0..11.
    std::uint32_t at(int x, int y) const { return target.getPixels()[y * W + x]; }
    // The columns of row y that hold ink.
    std::vector<int> inkColumns(int y) const
    {
        std::vector<int> out;
        for (int x = 0; x < W; ++x)
            if (at(x, y) != paper)
                out.push_back(x);
        return out;
    }

    static constexpr int W = 40;
    static constexpr int H = 12;
    static constexpr std::uint32_t paper = 0xFF000000u;
    static constexpr std::uint32_t ink = 0xFF302010u; // the colour of every test TGA

    resdoubles::ResourceSet res;
    // Built from res, so it must be declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    resdoubles::TestResourceManager set{res};
    Picture_UIA target;
};

TEST_F(ItemsTest, ReferenceCountsEveryGetWithOneRelease)
{
    PictureRef ref(30);
    EXPECT_FALSE(ref.attach(nullptr, true)) << "a non-zero id needs a manager";
    EXPECT_TRUE(ref.attach(pictures(), true));
    EXPECT_TRUE(ref.attach(pictures(), true)) << "attached once only";
    // Two attach calls but a count of 1: the second succeeds without taking another reference, so
    // one release is enough to balance them.
    EXPECT_EQ(pictures()->findHolder(30)->refCount, 1u);
    ASSERT_NE(ref.get(), nullptr);
    // A new id hands the old object back and loads the new one.
    EXPECT_TRUE(ref.setId(31, pictures(), true));
    EXPECT_EQ(pictures()->findHolder(30)->refCount, 0u);
    EXPECT_EQ(pictures()->findHolder(31)->refCount, 1u);
    // A missing picture is counted too and given back all the same.
    EXPECT_TRUE(ref.setId(99, pictures(), true));
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(pictures()->findHolder(99)->refCount, 1u);
    ref.release(pictures());
    EXPECT_EQ(pictures()->findHolder(99)->refCount, 0u);
    // This release comes when nothing is held any more; the calls below then start from an empty
    // reference.
    ref.release(pictures());
    EXPECT_FALSE(ref.setId(0, pictures(), true));
    EXPECT_FALSE(ref.setId(30, nullptr, true)) << "without a manager only the id changes";
    EXPECT_EQ(ref.getId(), 30u);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ItemsTest, PictureBackgroundsTakeTheFrameSize)
{
    struct Case
    {
        const char* what;
        // In tiles, bit 2 means tiled across and bit 1 tiled down.
        std::uint32_t mode, picture, tiles;
        Rect expected;
    };
    // Rects start at (3, 4), and a fixed side becomes start plus frame size. For picture 31 a
    // frame is 100 / 5 = 20 high, so right is 3 + 40 = 43 and bottom is 4 + 20 = 24. A side that
    // is tiled in framed mode keeps its incoming edge, 200 or 100.
    const Case cases[] = {
        {"one frame", PanelItem_KGL::modePicture, 30, 0, {3, 4, 13, 14}},
        {"five stacked frames of 40 x 100", PanelItem_KGL::modePicture, 31, 0, {3, 4, 43, 24}},
        {"picture id 0 leaves the rect", PanelItem_KGL::modePicture, 0, 0, {3, 4, 200, 100}},
        {"colour leaves the rect", PanelItem_KGL::modeColour, 30, 0, {3, 4, 200, 100}},
        {"framed, tiled across: width free", PanelItem_KGL::modeFramedPicture, 30, 2, {3, 4, 200, 14}},
        {"framed, tiled down: height free", PanelItem_KGL::modeFramedPicture, 30, 1, {3, 4, 13, 100}},
        {"framed, not tiled", PanelItem_KGL::modeFramedPicture, 30, 0, {3, 4, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelItem_KGL item;
        item.setMode(c.mode);
        // Must come before the tiling calls, which need the holder of this picture to exist.
        item.setPictureId(c.picture, pictures(), true);
        if (c.picture)
            pictures()->findHolder(c.picture)->setTiledHorizontally((c.tiles & 2) != 0);
        if (c.picture)
            pictures()->findHolder(c.picture)->setTiledVertically((c.tiles & 1) != 0);
        Rect r{3, 4, 200, 100};
        item.adjustRect(r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        item.release(pictures());
        // Tiling is stored in the manager's holder, not in the item, so it would outlast the item
        // and reach later users of the same picture.
        if (c.picture)
            pictures()->findHolder(c.picture)->setTiledHorizontally(false);
        if (c.picture)
            pictures()->findHolder(c.picture)->setTiledVertically(false);
    }
}

TEST_F(ItemsTest, PictureBackgroundDrawsOnlyTheUpdatePartOfItsFrame)
{
    PanelItem_KGL item;
    item.setMode(PanelItem_KGL::modePicture);
    item.setPictureId(30, pictures(), true);
    // Update {12, 2, 30, 6} over an item at (10, 0): only x 12..19 lie on the
    // 10 x 10 frame.
    item.draw(target, {10, 0, 30, 12}, 0, {12, 2, 30, 6});
    // Checks the whole target, so stray pixels fail too. Right and bottom edges are exclusive: the
    // update's rows 2 to 6 paint rows 2 to 5.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(at(x, y), (x >= 12 && x < 20 && y >= 2 && y < 6) ? ink : paper) << x << "," << y;
    item.release(pictures());

    PanelItem_KGL colour;
    colour.setMode(PanelItem_KGL::modeColour);
    // The setter reports whether the value changed, so setting the default on a new item gives
    // false.
    EXPECT_FALSE(colour.setColour(PanelItem_KGL::defaultColour));
    EXPECT_TRUE(colour.setColour(0xFF00FF00u));
    // The update rect ends before column 2 and row 2, so (1, 1) is the last painted pixel and (2,
    // 2) the first untouched one.
    colour.draw(target, {0, 0, 40, 12}, 0, {0, 0, 2, 2});
    EXPECT_EQ(at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(at(2, 2), paper);
}

TEST_F(ItemsTest, TextIsAlignedWithSignedHalvesAndClippedToItsRect)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::uint32_t alignH;
        Rect rect;
        std::vector<int> columns;
    };
    // Glyphs are 3 pixels wide: "abc" is 9 wide.
    const Case cases[] = {
        {"left", "abc", 0, {10, 0, 30, 4}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"centred 9 in 20 starts 5 in", "abc", 1, {10, 0, 30, 4}, {15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"right", "abc", 2, {10, 0, 30, 4}, {21, 22, 23, 24, 25, 26, 27, 28, 29}},
        // 9 wide in 4: (4 - 9) / 2 = -2, so two columns are cut on the left.
        {"wider than the rect, centred", "abc", 1, {10, 0, 14, 4}, {10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(target.getPixels(), target.getPixels() + W * H, paper);
        TextItem_KGL item;
        item.setFontId(1, fonts(), true);
        item.setText(c.text);
        item.setHorizontalAlignment(c.alignH);
        item.draw(target, c.rect, nullptr, false);
        // Row 1 lies within the glyph rows 0 to 3, while row 5 is below the rect's bottom of 4.
        EXPECT_EQ(inkColumns(1), c.columns);
        EXPECT_TRUE(inkColumns(5).empty()) << "the rect's height clips";
        item.release(fonts());
    }
}

TEST_F(ItemsTest, TextDrawsOnlyWithAFontAndATextOrOverride)
{
    TextItem_KGL item;
    item.draw(target, {0, 0, 40, 12}, "x", false);
    EXPECT_TRUE(inkColumns(1).empty()) << "no font";
    item.setFontId(1, fonts(), true);
    item.draw(target, {0, 0, 40, 12}, nullptr, false);
    EXPECT_TRUE(inkColumns(1).empty()) << "no text";
    item.draw(target, {0, 0, 40, 12}, "", false);
    EXPECT_TRUE(inkColumns(1).empty()) << "an empty override is accepted and shows nothing";
    // The glyph is 4 high in a rect of 12, so it starts at row 12 - 4 = 8 and row 1 stays blank.
    item.setVerticalAlignment(TextItem_KGL::alignEnd);
    item.draw(target, {0, 0, 40, 12}, "a", false);
    EXPECT_TRUE(inkColumns(1).empty());
    EXPECT_EQ(inkColumns(8), (std::vector<int>{0, 1, 2})) << "bottom aligned: rows 8 to 11";
    // False means the stored text is still empty: the "a" passed to draw was used for that one
    // call and not kept.
    EXPECT_FALSE(item.setText(""));
    EXPECT_TRUE(item.setText("q"));
    EXPECT_TRUE(item.hasText());
    EXPECT_FALSE(item.setText(std::string("q")));
    item.release(fonts());
}

TEST_F(ItemsTest, TextPanelDrawsTextInsideItsMarginsOrItsBackgroundOnly)
{
    TextPanelItem_KGL item;
    item.setMode(PanelItem_KGL::modeColour);
    item.setColour(0xFF0000FFu);
    ASSERT_TRUE(item.attach(pictures(), fonts(), true));
    item.setFontId(1, fonts(), true);
    item.setText("a");
    item.setMarginLeft(4);
    item.setMarginTop(2);
    // With margins of 4 and 2 the glyph's first pixel falls on (4, 2), and (3, 2) still shows the
    // background.
    item.draw(target, {0, 0, 20, 10}, 0, {0, 0, 20, 10}, nullptr, false);
    EXPECT_EQ(at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(at(4, 2), ink);
    EXPECT_EQ(at(3, 2), 0xFF0000FFu);
    // Glyph height 4, the top margin 2 set above, and a bottom margin left at its default of 1.
    EXPECT_EQ(item.preferredHeight(), 4 + 2 + 1);

    std::fill(target.getPixels(), target.getPixels() + W * H, paper);
    item.setMarginRight(30); // inner width 20 - 4 - 30 < 0
    item.draw(target, {0, 0, 20, 10}, 0, {0, 0, 20, 10}, nullptr, false);
    EXPECT_EQ(at(4, 2), 0xFF0000FFu) << "background only";
    item.release(pictures(), fonts());
    EXPECT_EQ(fonts()->findHolder(1)->refCount, 0u);

    TextPanelItem_KGL bare;
    // Without a font the text height counts as 8, to which the two default margins of 1 are added.
    EXPECT_EQ(bare.preferredHeight(), 8 + 1 + 1);
}

TEST_F(ItemsTest, ItemsRoundTrip)
{
    TextPanelItem_KGL item;
    item.setMode(PanelItem_KGL::modeFramedPicture);
    item.setColour(0x80112233u);
    // A null manager stores the id without loading anything, which is all that writing needs.
    item.setPictureId(31, nullptr, false);
    item.setFontId(7, nullptr, false);
    item.setHorizontalAlignment(2);
    item.setVerticalAlignment(1);
    // The length is passed explicitly because a plain literal would end at the embedded zero: 4 +
    // 1 + 2 = 7 characters.
    item.setText(std::string("gain\0dB", 7));
    item.setMarginLeft(-3);
    item.setMarginRight(4);
    item.setMarginTop(5);
    item.setMarginBottom(6);
    const Bytes data = writeItem(item);
    Builder expected;
    expected.u32(2).panel(3, 0x80112233u, 31).u32(1).u32(1).u32(7).u32(2).u32(1).str(std::string("gain\0dB", 7));
    // The margins come last, in the order left, right, top, bottom, and are signed so that -3
    // survives.
    expected.i32(-3).i32(4).i32(5).i32(6);
    EXPECT_EQ(data, expected.b);
    TextPanelItem_KGL back;
    ASSERT_TRUE(readItem(back, data));
    // Writing the reread item again compares all stored fields at once, including those without a
    // check of their own here.
    EXPECT_EQ(writeItem(back), data);
    EXPECT_EQ(back.getText().size(), 7u);
    EXPECT_EQ(back.getMarginLeft(), -3);
}

TEST_F(ItemsTest, ItemsSurviveBadData)
{
    Builder full;
    // The margins are 9 so that they differ from the default of 1 if a failed read lets them
    // through.
    full.u32(2).panel(2, 0xFF010101u, 31).u32(1).u32(1).u32(7).u32(2).u32(1).str("text").i32(9).i32(9).i32(9).i32(9);
    // Every cut fails and changes nothing, or reads what came whole.
    for (std::size_t n = 0; n < full.b.size(); ++n) {
        SCOPED_TRACE(n);
        TextPanelItem_KGL item;
        EXPECT_FALSE(readItem(item, Bytes(full.b.begin(), full.b.begin() + static_cast<std::ptrdiff_t>(n))));
        // Holds even for cuts after the left margin, for example when only the last of the four is
        // incomplete: margins take effect together or not at all.
        EXPECT_EQ(item.getMarginLeft(), 1);
    }
    // A text length past the end allocates nothing and fails.
    Builder longText;
    longText.u32(1).u32(1).u32(7).u32(0).u32(0).u32(0x7FFFFFFFu).u32(0);
    TextItem_KGL text;
    EXPECT_FALSE(readItem(text, longText.b));
    // The font id 7 comes before the bad length in the data, yet the item keeps 0: fields read
    // before a failure are not applied.
    EXPECT_EQ(text.getFontId(), 0u);
    // Version 1 has no margins; an unknown version reads nothing more.
    Builder v1;
    v1.u32(1).panel(1, 0xFF020202u, 0).u32(1).u32(1).u32(3).u32(0).u32(0).str("v1");
    TextPanelItem_KGL old;
    ASSERT_TRUE(readItem(old, v1.b));
    EXPECT_EQ(old.getText(), "v1");
    // With no margins in the data, the item keeps its default of 1.
    EXPECT_EQ(old.getMarginTop(), 1);
    Builder v5;
    v5.u32(5).panel(1, 0xFF020202u, 0);
    TextPanelItem_KGL unknown;
    // An unknown version counts as success, but the panel data behind it is ignored and the colour
    // stays at its default.
    EXPECT_TRUE(readItem(unknown, v5.b));
    EXPECT_EQ(unknown.getColour(), PanelItem_KGL::defaultColour);
}

} // namespace
