/*
 * Exercises a manager that hands out pictures by id from a set of test resources. A property map
 * gives each id it lists a holder with that picture's look; get loads the image on first use and
 * counts the user, and release drops the image when the count reaches zero while the holder stays.
 * An id outside the map gets its holder from the first get, and its alpha from the image. The
 * later tests write maps back, read damaged ones and check which holders survive.
 */
#include "PictureManager_KGL.h"

#include "GDI/Picture_UIA.h"
#include "support/ResourceDoubles.h"

#include <gtest/gtest.h>

using namespace resdoubles;

namespace
{

// Picture 5 has an alpha channel while map 1 says it does not blend, so the alpha a test sees
// tells which source won. Picture 6 has no alpha channel and is not in map 1.
class PictureManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        res.put("PICTURE", 5, tga(4, 2, 32, 0x80)); // blends by its pixels
        res.put("PICTURE", 6, tga(3, 3, 24));
        Props p;
        p.alpha = false;
        p.frames = 2;
        p.layout = 2;
        p.tiles = 3;
        // The four borders all differ, so two of them read in the wrong order would fail
        // expectProps.
        p.top = 1;
        p.bottom = 2;
        p.left = 3;
        p.right = 4;
        mapped = p;
        res.put("PM", 1, pictureMap({{5, p}}));
    }

    ResourceSet res;
    Props mapped;
    // Built on res, so it is declared after it and destroyed before it.
    TestPictureManager pm{res};
};

// Takes the properties that pictures and holders share, so one check serves a loaded picture and a
// bare map entry alike.
void expectProps(const PictureProperties_UIA& pic, const Props& p)
{
    EXPECT_EQ(pic.getAlpha(), p.alpha);
    EXPECT_EQ(pic.getFrameLayout(), p.layout);
    EXPECT_EQ(pic.getFrameCount(), p.frames);
    EXPECT_EQ(pic.getTileFlags(), p.tiles);
    EXPECT_EQ(pic.getTopBorder(), p.top);
    EXPECT_EQ(pic.getBottomBorder(), p.bottom);
    EXPECT_EQ(pic.getLeftBorder(), p.left);
    EXPECT_EQ(pic.getRightBorder(), p.right);
}

TEST_F(PictureManagerTest, LoadAnswersWhetherTheMapWasThere)
{
    // No PM 2 is in the set, so load fails. Id 0 asks for no map and succeeds with no holders, and
    // load(1) then still works on a manager that is already loaded.
    EXPECT_FALSE(pm.load(2));
    EXPECT_FALSE(pm.isLoaded());
    EXPECT_TRUE(pm.load(0));
    EXPECT_TRUE(pm.isLoaded());
    EXPECT_EQ(pm.getHolderCount(), 0u);
    EXPECT_TRUE(pm.load(1));
    EXPECT_EQ(pm.getHolderCount(), 1u);
    ASSERT_NE(pm.findHolder(5), nullptr);
    EXPECT_FALSE(pm.findHolder(5)->isPending());
}

TEST_F(PictureManagerTest, MapPropertiesWinOverTheImage)
{
    ASSERT_TRUE(pm.load(1));
    Picture_UIA* pic = pm.get(5);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->getWidth(), 4u);
    // The image has alpha, the map says it does not blend.
    expectProps(*pic, mapped);
}

TEST_F(PictureManagerTest, UnmappedPictureTakesAlphaFromTheImage)
{
    ASSERT_TRUE(pm.load(0));
    Picture_UIA* withAlpha = pm.get(5);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_TRUE(withAlpha->getAlpha());
    PictureHolder* h = pm.findHolder(5);
    ASSERT_NE(h, nullptr);
    // Loading the image settles the holder's look, so it stops being pending although no map lists
    // it.
    EXPECT_FALSE(h->isPending());
    EXPECT_TRUE(h->getAlpha());

    Picture_UIA* plain = pm.get(6);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getAlpha());

    // Loaded again after its last release, with the look taken the first time.
    EXPECT_TRUE(pm.release(5));
    Picture_UIA* again = pm.get(5);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->getAlpha());
}

TEST_F(PictureManagerTest, SharedPictureLivesUntilTheLastRelease)
{
    ASSERT_TRUE(pm.load(1));
    Picture_UIA* a = pm.get(5);
    Picture_UIA* b = pm.get(5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Two gets share one object with a count of 2. The first release brings it to 1 and answers
    // false; the second brings it to 0, answers true and drops the object.
    EXPECT_EQ(pm.findHolder(5)->refCount, 2u);
    EXPECT_FALSE(pm.release(5));
    EXPECT_EQ(pm.findHolder(5)->object, a);
    EXPECT_TRUE(pm.release(5));
    EXPECT_EQ(pm.findHolder(5)->object, nullptr);
    // An extra release changes nothing.
    EXPECT_TRUE(pm.release(5));
    EXPECT_EQ(pm.findHolder(5)->refCount, 0u);

    // The holder outlived its picture, so the reload takes the mapped look again.
    Picture_UIA* c = pm.get(5);
    ASSERT_NE(c, nullptr);
    expectProps(*c, mapped);
    EXPECT_TRUE(pm.release(5));
}

TEST_F(PictureManagerTest, MissingPictureIsNullButCounted)
{
    ASSERT_TRUE(pm.load(1));
    // A get that gives null still counts, so two gets need two releases before the answer is true.
    // The holder stays pending because neither a map nor an image gave it a look.
    EXPECT_EQ(pm.get(99), nullptr);
    EXPECT_EQ(pm.get(99), nullptr);
    ASSERT_NE(pm.findHolder(99), nullptr);
    EXPECT_TRUE(pm.findHolder(99)->isPending());
    EXPECT_FALSE(pm.release(99));
    EXPECT_TRUE(pm.release(99));
    // A picture that fails to read is null as well.
    res.put("PICTURE", 7, Bytes{0, 0, 2, 0});
    // Four bytes are fewer than the 18 of a TGA header.
    EXPECT_EQ(pm.get(7), nullptr);
}

TEST_F(PictureManagerTest, ReleaseOfAnUnknownIdChangesNothing)
{
    ASSERT_TRUE(pm.load(1));
    // True means that nobody uses the picture, not that something was freed. No holder may be made
    // along the way.
    EXPECT_TRUE(pm.release(42));
    EXPECT_EQ(pm.findHolder(42), nullptr);
    EXPECT_EQ(pm.getHolderCount(), 1u);
}

TEST_F(PictureManagerTest, HolderPropertiesReachTheLoadedPicture)
{
    ASSERT_TRUE(pm.load(1));
    Picture_UIA* pic = pm.get(5);
    ASSERT_NE(pic, nullptr);
    PictureHolder* h = pm.findHolder(5);
    // The setters run after the load and are checked on the picture, so the holder must pass each
    // change on. Tile flags start at 3, both directions; clearing the vertical one leaves
    // tileHorizontal.
    h->setAlpha(true);
    h->setFrameCount(7);
    h->setTiledVertically(false);
    h->setRightBorder(9);
    EXPECT_TRUE(pic->getAlpha());
    EXPECT_EQ(pic->getFrameCount(), 7u);
    EXPECT_EQ(pic->getTileFlags(), PictureProperties_UIA::tileHorizontal);
    EXPECT_EQ(pic->getRightBorder(), 9);

    EXPECT_TRUE(pm.release(5));
}

TEST_F(PictureManagerTest, MapReadReachesAPictureLoadedBeforeIt)
{
    // Not loaded yet, so reading the map keeps the holder made by get.
    Picture_UIA* pic = pm.get(5);
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(pic->getAlpha());
    // Alpha goes from the image's true to the map's false on the same object, so pointers handed
    // out earlier stay good.
    ASSERT_TRUE(readMap(pm, pictureMap({{5, mapped}})));
    EXPECT_EQ(pm.findHolder(5)->object, pic);
    expectProps(*pic, mapped);
}

TEST_F(PictureManagerTest, MapRoundTripInBothByteOrders)
{
    Props a, b;
    a.alpha = true;
    a.frames = 3;
    // -2 must keep its sign, and 70000 below does not fit in 16 bits.
    a.top = -2;
    b.layout = 2;
    b.tiles = 1;
    b.right = 70000;
    const Bytes map = pictureMap({{3, a}, {200, b}});
    ASSERT_TRUE(readMap(pm, map));
    EXPECT_EQ(writeMap(pm), map);
    // Version and count take 8 bytes. A record takes 37: id 4, record version 4, alpha 1, frame
    // count, layout and tile flags 12, borders 16.
    EXPECT_EQ(map.size(), 8u + 2 * 37u);

    for (std::uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian})
    {
        SCOPED_TRACE(order);
        const Bytes written = writeMap(pm, order);
        TestPictureManager back(res);
        ASSERT_TRUE(readMap(back, written, order));
        ASSERT_EQ(back.getHolderCount(), 2u);
        expectProps(*back.findHolder(3), a);
        expectProps(*back.findHolder(200), b);
    }
}

TEST_F(PictureManagerTest, MapWrittenInIdOrder)
{
    Props p;
    Builder m;
    m.u32(3).i32(3);
    // Entries come in as 9, 2, 5 and must go out as 2, 5, 9.
    addPictureEntry(m, 9, p);
    addPictureEntry(m, 2, p);
    addPictureEntry(m, 5, p);
    ASSERT_TRUE(readMap(pm, m.b));
    EXPECT_EQ(writeMap(pm), pictureMap({{2, p}, {5, p}, {9, p}}));
}

// Damage is not reported: readMap answers true and the manager counts as loaded, so the number of
// holders is what tells the cases apart.
TEST_F(PictureManagerTest, BadMapsAreAcceptedEmpty)
{
    Props p;
    const Bytes good = pictureMap({{1, p}, {2, p}});
    Builder tooMany;
    tooMany.u32(3).i32(5);
    addPictureEntry(tooMany, 1, p);
    TestPictureManager big(res);
    ASSERT_TRUE(readMap(big, good));
    const Bytes swapped = writeMap(big, Stream_GP::kBigEndian);
    Builder wrongVersionRecord; // the record's own version is not looked at
    wrongVersionRecord.u32(3).i32(1).u32(4).u32(99).u8(1).u32(1).u32(0).u32(0).i32(0).i32(0).i32(0).i32(0);

    struct Case
    {
        const char* name;
        Bytes data;
        std::size_t holders;
    };
    const Case cases[] = {
        // No readable version: nothing is read and the map before stays.
        {"empty", {}, 2},
        {"cut in the version", Bytes(good.begin(), good.begin() + 2), 2},
        {"cut in the count", Bytes(good.begin(), good.begin() + 6), 0},
        {"cut in an id", Bytes(good.begin(), good.begin() + 8 + 37 + 2), 0},
        {"cut in a record", Bytes(good.begin(), good.end() - 1), 0},
        {"count past the end", tooMany.b, 0},
        {"negative count", Builder{}.u32(3).i32(-4).b, 0},
        {"swapped byte order", swapped, 0},
        {"record version ignored", wrongVersionRecord.b, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPictureManager m(res);
        // Each case starts from two holders, so 2 means the old map stayed, 0 that it was dropped
        // and 1 that it was replaced. Whole records ahead of the damage are dropped too: "cut in
        // an id" holds all of record 1 and still ends at 0.
        ASSERT_TRUE(readMap(m, good));
        EXPECT_TRUE(readMap(m, c.data));
        EXPECT_TRUE(m.isLoaded());
        EXPECT_EQ(m.getHolderCount(), c.holders);
    }
}

TEST_F(PictureManagerTest, DamagedMapKeepsPicturesInUse)
{
    // Not loaded yet: the picture got before the map survives a damaged map.
    Picture_UIA* pic = pm.get(5);
    ASSERT_NE(pic, nullptr);
    Bytes map = pictureMap({{5, mapped}, {6, mapped}});
    // Cuts off the last border of record 6. Entry 6 is not kept, but holder 5 is in use and must
    // stay.
    map.resize(map.size() - 4);
    EXPECT_TRUE(readMap(pm, map));
    EXPECT_EQ(pm.getHolderCount(), 1u);
    ASSERT_NE(pm.findHolder(5), nullptr);
    EXPECT_EQ(pm.findHolder(5)->object, pic);
    EXPECT_EQ(pic->getWidth(), 4u);
    EXPECT_TRUE(pm.release(5));
}

TEST_F(PictureManagerTest, OlderMapVersionReadsNothingMore)
{
    EXPECT_TRUE(readMap(pm, pictureMap({{1, Props{}}}, 2)));
    EXPECT_TRUE(pm.isLoaded());
    EXPECT_EQ(pm.getHolderCount(), 0u);
    res.put("PM", 3, pictureMap({{1, Props{}}}, 2));
    TestPictureManager other(res);
    EXPECT_TRUE(other.load(3));
}

TEST_F(PictureManagerTest, ClearOnlyWhenLoaded)
{
    ASSERT_NE(pm.get(5), nullptr);
    ASSERT_EQ(pm.getHolderCount(), 1u);
    pm.clear(); // not loaded: keeps the holder
    EXPECT_EQ(pm.getHolderCount(), 1u);
    ASSERT_TRUE(pm.load(1));
    // Once loaded, clear removes the holder even though the get above was never released.
    pm.clear();
    EXPECT_EQ(pm.getHolderCount(), 0u);
    EXPECT_FALSE(pm.isLoaded());
}

} // namespace
