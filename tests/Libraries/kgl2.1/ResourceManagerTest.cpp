/*
 * Exercises the object that owns a picture manager and a font manager and opens and closes them as
 * a pair. After open either both managers exist or neither does, and a further open on an open set
 * changes nothing. On close the fonts must go while the picture manager still exists, because they
 * give their pictures back to it. The last test uses the real class with the resources built into
 * the library.
 */
#include "ResourceManager_KGL.h"

#include "FontManager_KGL.h"
#include "Font_KGL.h"
#include "PictureManager_KGL.h"
#include "support/ResourceDoubles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace resdoubles;

namespace
{

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        res.put("PM", 1, pictureMap({{10, Props{}}}));
        res.put("FM", 1, fontMap({1}));
        // One character measures 10 in the close test, which is this width divided by 256.
        res.put("PICTURE", 10, tga(2560, 1, 24));
        res.put("FNT", 1, fontRecord(0, 10, 0, 0));
    }

    ResourceSet res;
};

TEST_F(ResourceManagerTest, OpensBothMapsOnce)
{
    TestResourceManager rm(res);
    ASSERT_TRUE(rm.open(1, 1));
    EXPECT_TRUE(rm.isOpen());
    ASSERT_NE(rm.getPictureManager(), nullptr);
    ASSERT_NE(rm.getFontManager(), nullptr);
    EXPECT_EQ(rm.getFontManager()->getPictureManager(), rm.getPictureManager());
    EXPECT_EQ(rm.getPictureManager()->getHolderCount(), 1u);
    const int opens = res.opens;
    // The set holds no PM 2 or FM 2, so the true answer shows that an open set does not look at
    // the ids.
    EXPECT_TRUE(rm.open(2, 2));
    EXPECT_EQ(rm.pictureManagersMade, 1);
    EXPECT_EQ(res.opens, opens);
    rm.close();
}

TEST_F(ResourceManagerTest, FailuresLeaveTheSetClosed)
{
    struct Case
    {
        const char* name;
        std::uint32_t pictureMap, fontMap;
        bool opens;
    };
    res.put("PM", 2, pictureMap({}, 2));
    const Case cases[] = {
        {"no picture map", 9, 1, false},
        {"no font map", 1, 9, false},
        {"older picture map", 2, 1, true},
        {"no maps asked for", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestResourceManager rm(res);
        // In the case "no font map" picture map 1 is good, yet no picture manager may be left
        // behind. An older picture map is no failure, since it loads as an empty one.
        EXPECT_EQ(rm.open(c.pictureMap, c.fontMap), c.opens);
        EXPECT_EQ(rm.isOpen(), c.opens);
        EXPECT_EQ(rm.getPictureManager() != nullptr, c.opens);
        EXPECT_EQ(rm.getFontManager() != nullptr, c.opens);
        // Runs after failed opens as well, so close must accept a set that never opened.
        rm.close();
        EXPECT_FALSE(rm.isOpen());
    }
}

TEST_F(ResourceManagerTest, CloseWithFontsInUseHandsTheirPicturesBackFirst)
{
    TestResourceManager rm(res);
    ASSERT_TRUE(rm.open(1, 1));
    Font_KGL* f = rm.getFontManager()->get(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->textWidth("x", -1), 10);
    rm.close(); // the sanitizer build catches a picture manager used after deletion
    EXPECT_EQ(rm.getPictureManager(), nullptr);
    EXPECT_EQ(rm.getFontManager(), nullptr);
    rm.close();
    // And it opens again.
    EXPECT_TRUE(rm.open(1, 1));
    rm.close();
}

TEST(ResourceManagerModuleTest, ModuleResourcesComeFromTheCompiledTable)
{
    ResourceManager_KGL rm;
    std::unique_ptr<Stream_GP> s(rm.openResource(1, "TEST"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getByteOrder(), Stream_GP::kLittleEndian);
    EXPECT_EQ(rm.openResource(2, "TEST"), nullptr);
    // The low 16 bits of 0x10001 are 1, an id that exists, so this fails if the id is cut to 16
    // bits.
    EXPECT_EQ(rm.openResource(0x10001u, "TEST"), nullptr);
    // The library's own picture and font maps.
    EXPECT_TRUE(rm.open(1, 1));
    EXPECT_TRUE(rm.isOpen());
    EXPECT_NE(rm.getPictureManager(), nullptr);
    EXPECT_NE(rm.getFontManager(), nullptr);
    rm.close();
    EXPECT_FALSE(rm.isOpen());
}

} // namespace
