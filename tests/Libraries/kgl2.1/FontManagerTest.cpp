/*
 * Checks how fonts borrow pictures from a picture manager and give them back. The font manager
 * loads a font record and attaches the pictures it names, which raises their reference counts;
 * releasing the font, changing its kind or replacing a picture id lowers them again. The tests
 * read these counts from the picture manager after each step. The last test covers the stored map
 * of font ids.
 */
#include "FontManager_KGL.h"

#include "Font_KGL.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "support/ResourceDoubles.h"

#include <gtest/gtest.h>

using namespace resdoubles;

namespace
{

class FontManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        res.put("PICTURE", 10, tga(2560, 2, 24)); // 256 glyphs of 10 columns
        res.put("PICTURE", 11, tga(512, 3, 24));  // 256 glyphs of 2 columns
        res.put("PICTURE", 12, tga(2, 5, 32));
        // The arguments are the kind, then the glyph, alternative glyph and caret picture ids; 0
        // means no picture.
        res.put("FNT", 1, fontRecord(0, 10, 0, 0));
        res.put("FNT", 2, fontRecord(0, 10, 11, 12));
        res.put("FNT", 3, fontRecord(1, 10, 11, 12));
        res.put("FNT", 4, fontRecord(0, 77, 0, 0)); // its glyph picture is missing
        res.put("FM", 1, fontMap({1, 2, 3}));
        ASSERT_TRUE(pm.load(0));
        ASSERT_TRUE(fm.load(1));
    }

    std::uint32_t pictureRefs(std::uint32_t id) const
    {
        // A picture without a holder and one without references both count as 0.
        const PictureHolder* h = pm.findHolder(id);
        return h ? h->refCount : 0;
    }

    // The order matters: each manager refers to the members above it, and the font manager is
    // destroyed first, while the picture manager still exists.
    ResourceSet res;
    TestPictureManager pm{res};
    TestFontManager fm{res, &pm};
};

TEST_F(FontManagerTest, FontTakesItsPicturesFromThePictureManager)
{
    Font_KGL* f = fm.get(2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getManager(), &pm);
    // Two glyphs of 10 columns; the alternative picture has 2 columns per glyph and gives 4.
    EXPECT_EQ(f->textWidth("ab", -1), 20);
    EXPECT_EQ(f->height(), 2);
    ASSERT_NE(f->getAltGlyphs(), nullptr);
    EXPECT_EQ(f->getAltGlyphs()->textWidth("ab", -1), 4);
    EXPECT_EQ(pictureRefs(10), 1u);
    EXPECT_EQ(pictureRefs(11), 1u);
    EXPECT_EQ(pictureRefs(12), 1u);

    // A second font over the same picture shares it.
    Font_KGL* g = fm.get(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(pictureRefs(10), 2u);

    // The last release of a font hands its pictures back.
    EXPECT_EQ(fm.get(2), f);
    // Font 2 was fetched twice, so the first release returns false and the second one frees it.
    EXPECT_FALSE(fm.release(2));
    EXPECT_TRUE(fm.release(2));
    EXPECT_EQ(pictureRefs(10), 1u);
    EXPECT_EQ(pictureRefs(11), 0u);
    // The holder stays in the manager; just its picture object is gone.
    EXPECT_EQ(pm.findHolder(11)->object, nullptr);
    EXPECT_TRUE(fm.release(1));
    EXPECT_EQ(pm.findHolder(10)->object, nullptr);
}

TEST_F(FontManagerTest, FontsThatCannotBeHad)
{
    res.put("FNT", 5, Bytes(39, 0)); // one byte short
    EXPECT_EQ(fm.get(5), nullptr);
    EXPECT_EQ(fm.get(66), nullptr); // no resource

    // Without a picture manager a font that needs a glyph picture cannot be attached, so none is
    // returned.
    TestFontManager orphan(res, nullptr);
    ASSERT_TRUE(orphan.load(0));
    EXPECT_EQ(orphan.get(1), nullptr);
}

TEST_F(FontManagerTest, MissingGlyphPictureGivesAFontThatDrawsNothing)
{
    Font_KGL* f = fm.get(4);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getGlyphs(), nullptr);
    EXPECT_EQ(f->textWidth("ab", -1), 0);
    EXPECT_EQ(pictureRefs(77), 0u); // the failed attach gave its reference back
}

TEST_F(FontManagerTest, OtherKindLoadsNoPictures)
{
    Font_KGL* f = fm.get(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->height(), 0);
    // The record names three pictures, but kind 1 asks for none, so no holder is ever made.
    EXPECT_EQ(pm.getHolderCount(), 0u);
    // Switching to a picture font attaches again, and back releases.
    f->setKind(0);
    EXPECT_EQ(f->textWidth("a", -1), 10);
    EXPECT_EQ(pictureRefs(10), 1u);
    f->setKind(3);
    EXPECT_EQ(f->getGlyphs(), nullptr);
    EXPECT_EQ(pictureRefs(10), 0u);
}

TEST_F(FontManagerTest, NewPictureIdReplacesTheReference)
{
    Font_KGL* f = fm.get(1);
    ASSERT_NE(f, nullptr);
    f->setGlyphPictureId(11);
    EXPECT_EQ(pictureRefs(10), 0u);
    EXPECT_EQ(pictureRefs(11), 1u);
    EXPECT_EQ(f->textWidth("a", -1), 2);
    f->setCaretPictureId(12);
    EXPECT_EQ(pictureRefs(12), 1u);
    f->setCaretPictureId(0);
    EXPECT_EQ(pictureRefs(12), 0u);
    // An id with nothing behind it fails the attach and keeps no reference.
    f->setAltGlyphPictureId(78);
    // The failed alternative picture takes the main glyphs along: the reference to 11 is given
    // back as well.
    EXPECT_EQ(f->getGlyphs(), nullptr);
    EXPECT_EQ(pictureRefs(11), 0u);
    EXPECT_EQ(pictureRefs(78), 0u);
}

TEST_F(FontManagerTest, CaretWithoutAManagerFails)
{
    Font_KGL f;
    MemoryStream_GP s;
    const Bytes rec = fontRecord(0, 0, 0, 12);
    s.open(Storage_GP::kModeRead, rec.data(), static_cast<std::uint32_t>(rec.size()));
    ASSERT_TRUE(f.read(s));
    // The record names only a caret picture. The failed attach does no lasting harm, as the same
    // font attaches once it has a manager.
    EXPECT_FALSE(f.attach(nullptr));
    EXPECT_TRUE(f.attach(&pm));
    EXPECT_EQ(pictureRefs(12), 1u);
    f.release();
    EXPECT_EQ(pictureRefs(12), 0u);
}

TEST_F(FontManagerTest, MapRoundTripAndBadMaps)
{
    const Bytes map = fontMap({1, 2, 3});
    EXPECT_EQ(writeMap(fm), map);
    TestFontManager back(res, &pm);
    ASSERT_TRUE(readMap(back, writeMap(fm)));
    EXPECT_EQ(back.getHolderCount(), 3u);
    // The record word is ignored when read and written 0.
    Builder odd;
    odd.u32(3).i32(1).u32(4).u32(0xDEADBEEFu);
    ASSERT_TRUE(readMap(back, odd.b));
    // Reading replaced the three earlier fonts with the single id 4.
    EXPECT_EQ(writeMap(back), fontMap({4}));

    struct Case
    {
        const char* name;
        Bytes data;
        std::size_t holders;
    };
    const Case cases[] = {
        {"cut in a record word", Bytes(map.begin(), map.end() - 3), 0},
        {"count past the end", Builder{}.u32(3).i32(9).u32(1).u32(0).b, 0},
        {"older version", fontMap({1}, 1), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestFontManager m(res, &pm);
        // Loading three fonts first tells the outcomes apart: damaged data empties the map, an
        // older version leaves it as it was, and readMap returns true for both.
        ASSERT_TRUE(m.load(1));
        EXPECT_TRUE(readMap(m, c.data));
        EXPECT_EQ(m.getHolderCount(), c.holders);
    }
}

} // namespace
