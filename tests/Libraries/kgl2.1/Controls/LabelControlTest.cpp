/*
 * Checks the label and the shade area, both alone and on a test form: their defaults, when a text
 * change asks for a redraw, where pixels land, and which records they accept. The drawing tests
 * add a control to a harness, paint everything and sample single pixels, some right beside an
 * expected edge. The stream test builds records by hand, reads them and compares what is written
 * back byte for byte.
 */
#include "Controls/LabelControl_KGL.h"
#include "Controls/ShadeAreaControl_KGL.h"

#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

using ctltest::frameColour;
using ctltest::glyphColour;
using ctltest::Harness;
using ctltest::Record;
using ctltest::rgb;

namespace {

constexpr std::uint32_t labelPicture = 30; // 3 frames of 50 x 12

TEST(LabelTest, ALabelSitsOnTheBottomLayerWithAGreyBackground)
{
    LabelControl_KGL label;
    EXPECT_EQ(label.getLayer(), 0u);
    EXPECT_EQ(label.getBackgroundMode(), PanelItem_KGL::modeColour);
    EXPECT_EQ(label.getBackgroundColour(), 0xFFB0B0B0u);
    ShadeAreaControl_KGL shade;
    EXPECT_EQ(shade.getLayer(), 4u);
    EXPECT_EQ(shade.getColour(), 0xFF800000u);
}

TEST(LabelTest, SetTextAnswersWhetherItChangedAndRedrawsOnlyThen)
{
    Harness h;
    auto* label = h.add(new LabelControl_KGL, 1, {10, 10, 60, 22});
    label->setFontId(ctltest::fontId);
    EXPECT_TRUE(label->setText("Gain"));
    // Empties the pending redraw parts, so that a later non-zero answer comes from the calls after
    // this line.
    label->takeInvalidParts();
    EXPECT_FALSE(label->setText("Gain"));
    EXPECT_EQ(label->getInvalidParts(), 0u);
    EXPECT_FALSE(label->setTextString("Gain"));
    EXPECT_TRUE(label->setTextString("Pan"));
    EXPECT_NE(label->getInvalidParts(), 0u);

    // Centred in the rect: "Pan" is 12 wide in 48 (margins 1): 18 pixels in.
    label->setTextAlignH(1);
    h.paintAll();
    // 11 is the rect's left edge 10 plus the margin 1, and (48 - 12) / 2 gives the 18. The next
    // glyph starts 4 further on, and the pixel just before still has the background, which pins
    // the start exactly.
    EXPECT_EQ(h.pixel(11 + 18, 11), rgb(glyphColour('P')));
    EXPECT_EQ(h.pixel(11 + 18 + 4, 11), rgb(glyphColour('a')));
    EXPECT_EQ(h.pixel(11 + 17, 11), rgb(0xFFB0B0B0u));
}

TEST(LabelTest, APictureLabelTakesTheSizeOfOneFrameWhenAttached)
{
    Harness h({{labelPicture, 50, 12, 3}});
    auto* label = new LabelControl_KGL;
    label->setBackgroundMode(PanelItem_KGL::modePicture);
    label->setBackgroundPicture(labelPicture);
    label->setRect({5, 6, 7, 8}); // detached: only stored
    EXPECT_EQ(label->getWidth(), 2);
    // Attaching replaces the given size of 2 x 2 by that of one frame. The pixel sampled at 30, 10
    // lies outside the rect passed in here.
    h.add(label, 1, {5, 6, 7, 8});
    EXPECT_EQ(label->getWidth(), 50);
    EXPECT_EQ(label->getHeight(), 12);
    h.paintAll();
    EXPECT_EQ(h.pixel(30, 10), rgb(frameColour(0)));
}

TEST(LabelTest, ShadeAreaFillsItsRect)
{
    Harness h;
    auto* shade = h.add(new ShadeAreaControl_KGL, 1, {20, 20, 30, 25});
    shade->setColour(0xFF00FF00u);
    h.paintAll();
    EXPECT_EQ(h.pixel(20, 20), 0x00FF00u);
    // Right and bottom are exclusive: 29, 24 is the last filled pixel, and 30, 24 and 29, 25
    // belong to the form.
    EXPECT_EQ(h.pixel(29, 24), 0x00FF00u);
    EXPECT_EQ(h.pixel(30, 24), rgb(ctltest::formColour));
    EXPECT_EQ(h.pixel(29, 25), rgb(ctltest::formColour));
}

TEST(LabelStream, RoundTripsAndBadRecords)
{
    kgltest::RegionPoolScope pool;
    Record good;
    good.base({1, 2, 3, 4}, 0).u32(1).textPanel(1, 0xFF445566u, 0, "Release");
    LabelControl_KGL label;
    ASSERT_TRUE(ctltest::readRecord(label, good.b));
    EXPECT_EQ(label.getText(), "Release");
    EXPECT_EQ(label.getBackgroundColour(), 0xFF445566u);
    EXPECT_EQ(ctltest::writeRecord(label), good.b);
    // Any label version is read the same way.
    Record odd = good;
    // The base data fills bytes 0 to 28, so this is the low byte of the version and turns it from
    // 1 into 7.
    odd.b[29] = 7;
    LabelControl_KGL other;
    EXPECT_TRUE(ctltest::readRecord(other, odd.b));
    EXPECT_EQ(other.getText(), "Release");
    ctltest::expectEveryCutFails<LabelControl_KGL>(good.b);

    Record shade;
    shade.base({0, 0, 9, 9}, 4).u32(1).u32(0xFF010203u);
    ShadeAreaControl_KGL s;
    ASSERT_TRUE(ctltest::readRecord(s, shade.b));
    EXPECT_EQ(s.getColour(), 0xFF010203u);
    EXPECT_EQ(ctltest::writeRecord(s), shade.b);
    for (std::uint8_t version : {0, 2, 9}) {
        Record bad = shade;
        bad.b[29] = version;
        ShadeAreaControl_KGL t;
        EXPECT_FALSE(ctltest::readRecord(t, bad.b)) << int(version);
        // A refused record must leave the constructor's colour in place, not the 0xFF010203 it
        // carried.
        EXPECT_EQ(t.getColour(), 0xFF800000u);
    }
    ctltest::expectEveryCutFails<ShadeAreaControl_KGL>(shade.b);
}

} // namespace
