// The library's own resources, as the build generated them: every form reads
// and writes back unchanged, every picture of the map loads with the map's
// properties, the twelve fonts attach, and every id the editor names exists.

#include "Control_KGL.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Font_KGL.h"
#include "FontManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "PictureManager_KGL.h"
#include "ResourceManager_KGL.h"
#include "Streams/ResourceTable_GP.h"
#include "support/ControlTestDoubles.h"
#include "support/FormTestDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using formtest::Bytes;

// Ids of one resource type present in the table.
std::vector<std::uint32_t> idsOf(const char* type)
{
    std::vector<std::uint32_t> ids;
    for (int id = 0; id <= 0xFFFF; ++id)
        if (ResourceTable_GP::find(type, id))
            ids.push_back(static_cast<std::uint32_t>(id));
    return ids;
}

Bytes bytesOf(const char* type, std::uint32_t id)
{
    const ResourceEntry_GP* e = ResourceTable_GP::find(type, static_cast<int>(id));
    return e ? Bytes(e->data, e->data + e->size) : Bytes{};
}

Control_KGL* makePlainControl()
{
    return new Control_KGL;
}

class LibraryResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControlRegistry::clear();
        // The test form is made of plain controls, the dialogs' forms of the
        // toolkit's own.
        ControlRegistry::add("Control", makePlainControl);
        SelectorControl_KGL::registerType();
        SwitchControl_KGL::registerType();
        LabelControl_KGL::registerType();
        ButtonMenu_KGL::registerType();
        LevelMonitorControl_KGL::registerType();
        ValueEditControl_KGL::registerType();
        TextEditControl_KGL::registerType();
        ScopeControl_KGL::registerType();
        ASSERT_TRUE(set.open(1, 1));
    }
    void TearDown() override
    {
        set.close();
        ControlRegistry::clear();
    }

    kgltest::RegionPoolScope pool;
    ResourceManager_KGL set;
};

TEST_F(LibraryResourcesTest, EveryFormReadsBackAndWritesTheSameBytes)
{
    const std::vector<std::uint32_t> forms = idsOf("FRM");
    ASSERT_FALSE(forms.empty());
    for (std::uint32_t id : forms) {
        SCOPED_TRACE(id);
        const Bytes stored = bytesOf("FRM", id);
        Form_KGL f;
        ASSERT_TRUE(formtest::readForm(f, stored));
        bool ok = false;
        EXPECT_EQ(formtest::writeForm(f, &ok), stored);
        EXPECT_TRUE(ok);
    }
}

// Forms by id with the size they take once their resources are attached.
TEST_F(LibraryResourcesTest, FormsTheEditorNamesHaveTheirSizes)
{
    struct Case
    {
        std::int32_t id;
        std::int32_t width, height;
        std::size_t controls;
    };
    const Case cases[] = {
        {5, 729, 7, 0},    // spacer
        {6, 729, 7, 0},    // closing strip
        {8, 570, 182, 30}, // options dialog
        {17, 264, 51, 4},  // progress dialog
        {18, 482, 362, 6}, // about pages
        {20, 482, 362, 6}, {22, 482, 362, 9}, {24, 482, 362, 7}, {25, 482, 362, 7},
        {900, 729, 96, 4}, // the toolkit's test form
        {11, 729, 146, 61}, // the header
        {16, 729, 64, 4},   // the info panel (the editor makes it taller)
        // The signal path's panels: their placeholders, captions, rail and caps.
        {2, 729, 96, 9},   // output
        {19, 729, 64, 17}, // mix
        {4, 729, 64, 9},   // group patch
        {13, 729, 64, 11}, // inputs
        {27, 729, 64, 18}, // effects
        {7, 729, 64, 12},  // file player
        {23, 729, 64, 23}, // analog FX
        // The synthesizer's and the modulation panels.
        {9, 729, 64, 25},   // morph
        {15, 729, 211, 46}, // osc synth
        {3, 729, 211, 44},  // wave synth
        {10, 729, 61, 28},  // keyboard
        {12, 729, 64, 31},  // LFO
        {21, 729, 64, 17},  // sequencer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Form_KGL f;
        f.setResourceManager(&set);
        ASSERT_TRUE(f.create(c.id));
        Point size;
        f.getSize(size);
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.height);
        EXPECT_EQ(f.getControlCount(), c.controls);
        if (f.getBackground().getMode() >= PanelItem_KGL::modePicture) {
            EXPECT_NE(f.getBackground().getPicture(), nullptr) << "its background picture is in the library";
        }
    }
}

TEST_F(LibraryResourcesTest, EveryMappedPictureLoadsWithTheMapsAlphaFlag)
{
    PictureManager_KGL* pictures = set.getPictureManager();
    const std::vector<std::uint32_t> stored = idsOf("PICTURE");
    std::size_t mapped = 0;
    for (std::uint32_t id : stored) {
        SCOPED_TRACE(id);
        const PictureHolder* holder = pictures->findHolder(id);
        ASSERT_NE(holder, nullptr) << "every picture of the library is in the map";
        EXPECT_FALSE(holder->isPending());
        ++mapped;
        const Picture_UIA* p = pictures->get(id);
        ASSERT_NE(p, nullptr);
        // The map's flag says what the pixels say.
        bool transparent = false;
        for (std::size_t i = 0; i < static_cast<std::size_t>(p->getWidth()) * p->getHeight(); ++i)
            transparent = transparent || (p->getPixels()[i] >> 24) != 0xFF;
        EXPECT_EQ(p->getAlpha(), transparent);
        EXPECT_EQ(p->getFrameCount(), holder->getFrameCount());
        pictures->release(id);
    }
    EXPECT_EQ(mapped, pictures->getHolderCount()) << "and the map names no picture the library lacks";
}

TEST_F(LibraryResourcesTest, PicturesTheEditorNamesExist)
{
    struct Case
    {
        std::uint32_t id;
        std::uint32_t frameWidth, frameHeight, frames;
        const char* what;
    };
    const Case cases[] = {
        {93, 72, 40, 1, "keyboard octave"},
        {1, 40, 40, 128, "depth range, upper end, knobs wider than 35 pixels"},
        {155, 40, 40, 128, "depth range, lower end, knobs wider than 35 pixels"},
        {3, 32, 32, 128, "depth range, upper end, small knobs"},
        {153, 32, 32, 128, "depth range, lower end, small knobs"},
        {109, 64, 64, 1, "panel background tile"},
        {180, 40, 40, 32, "spinning logo: steps 0 to 31"},
        {181, 16, 16, 33, "progress spinner: 33 frames"},
    };
    PictureManager_KGL* pictures = set.getPictureManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture_UIA* p = pictures->get(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getFrameWidth(), c.frameWidth);
        EXPECT_EQ(p->getFrameHeight(), c.frameHeight);
        EXPECT_EQ(std::max(1u, p->getFrameCount()), c.frames);
        pictures->release(c.id);
    }
    // An id the map does not name gets a pending holder and no picture.
    EXPECT_EQ(pictures->get(999), nullptr);
    ASSERT_NE(pictures->findHolder(999), nullptr);
    EXPECT_TRUE(pictures->findHolder(999)->isPending());
    pictures->release(999);
    // The tile fills any size: tiled both ways, without fixed borders.
    const PictureHolder* tile = pictures->findHolder(109);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getTileFlags(), PictureProperties_UIA::tileVertical | PictureProperties_UIA::tileHorizontal);
}

TEST_F(LibraryResourcesTest, FontsOneToTwelveAttachWithMarkerGlyphs)
{
    FontManager_KGL* fonts = set.getFontManager();
    EXPECT_EQ(fonts->getHolderCount(), 12u);
    for (std::uint32_t id = 1; id <= 12; ++id) {
        SCOPED_TRACE(id);
        const Font_KGL* f = fonts->get(id);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->getGlyphs(), nullptr);
        EXPECT_FALSE(f->getGlyphs()->isFixedWidth()) << "the strip has a marker row of 256 marks";
        EXPECT_GE(f->height(), 9);
        EXPECT_GT(f->textWidth("Gain", -1), 12);
        EXPECT_LT(f->textWidth("Gain", -1), 60);
        if (f->getAltGlyphPictureId() != 0) {
            ASSERT_NE(f->getAltGlyphs(), nullptr);
            EXPECT_EQ(f->getAltGlyphs()->textWidth("Gain", -1), f->textWidth("Gain", -1));
        }
        fonts->release(id);
    }
    EXPECT_EQ(fonts->get(13), nullptr);
    fonts->release(13);
}

} // namespace
