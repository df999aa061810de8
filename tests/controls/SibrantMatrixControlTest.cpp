// The group patch bay: its boxes, the re-patching by drag, the switch of a
// patch by double click (on the flag the engine reads) and its lines.
#include <gtest/gtest.h>

#include "../Libraries/kgl2.1/support/ControlHarness.h"
#include "DisplayTestSupport.h"
#include "FontManager_KGL.h"
#include "Font_KGL.h"
#include "ResourceManager_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "churns/LumivantVocoder.h"
#include "controls/SibrantMatrixControl.h"

#include <memory>
#include <vector>

using displaytest::over;
using displaytest::rgb;

namespace {

struct Bay
{
    explicit Bay(std::int32_t groups = 4)
    {
        core->setBandCount(groups);
        bay = h.add(new SibrantMatrixControl, 5, {0, 0, 400, 60});
        bay->setVocoder(core.get());
    }
    std::vector<std::int32_t> targets() const
    {
        const std::int32_t* t = core->getPatchTargets();
        return std::vector<std::int32_t>(t, t + core->getBandCount());
    }
    // A drag from the middle of A box `from` to the middle of B box `to`
    // (or to a point of its own).
    void drag(std::int32_t from, std::int32_t toX, std::int32_t toY)
    {
        const Rect& a = bay->getSourceBoxes()[static_cast<std::size_t>(from)];
        h.press((a.left + a.right) / 2, 5);
        h.move(toX, toY);
        h.release(toX, toY);
    }
    std::int32_t middleOfB(std::int32_t box) const
    {
        const Rect& b = bay->getTargetBoxes()[static_cast<std::size_t>(box)];
        return (b.left + b.right) / 2;
    }
    // The patch line of column i, half way down.
    std::uint32_t lineAt(std::int32_t i)
    {
        const Rect& a = bay->getSourceBoxes()[static_cast<std::size_t>(i)];
        h.paintAll();
        return h.pixel(a.left + bay->getBoxWidth() / 2, 30);
    }

    std::unique_ptr<LumivantVocoder> core = std::make_unique<LumivantVocoder>(nullptr, nullptr, 256, 2, 44100.0, 2);
    ctltest::Harness h{{}, {420, 80}};
    SibrantMatrixControl* bay = nullptr;
};

constexpr std::uint32_t background = rgb(SibrantMatrixControl::backgroundColour);

} // namespace

TEST(SibrantMatrixControl, FourGroupsInFourHundredPixelsHaveAPitchOfOneHundred)
{
    Bay b;
    ASSERT_EQ(b.bay->getGroupCount(), 4u);
    EXPECT_EQ(b.bay->getBoxWidth(), 96);
    const Rect& a = b.bay->getSourceBoxes()[1];
    EXPECT_EQ(a.left, 102);
    EXPECT_EQ(a.right, 198);
    EXPECT_EQ(a.top, 1);
    EXPECT_EQ(a.bottom, 9);
    const Rect& t = b.bay->getTargetBoxes()[1];
    EXPECT_EQ(t.left, 102);
    EXPECT_EQ(t.top, 51);
    EXPECT_EQ(t.bottom, 59);
    EXPECT_EQ(b.bay->findSourceBox(102, 1), 1);
    EXPECT_EQ(b.bay->findSourceBox(198, 1), -1);
    EXPECT_EQ(b.bay->findSourceBox(150, 9), -1);
    EXPECT_EQ(b.bay->findTargetBox(197, 58), 1);
    // A band-count change lays the columns out again.
    b.core->setBandCount(8);
    b.bay->setGroupCount(8);
    EXPECT_EQ(b.bay->getSourceBoxes().size(), 8u);
    EXPECT_EQ(b.bay->getSourceBoxes()[1].left, 52);
}

TEST(SibrantMatrixControl, DraggingAnAGroupOntoABBoxSwapsTheTargets)
{
    Bay b;
    // A group 3 is patched to B group 3; dragging A group 1 onto B box 3
    // gives A 1 -> B 3 and A 3 -> the old target of A 1.
    b.drag(0, b.middleOfB(2), 55);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{2, 1, 0, 3}));
    EXPECT_FALSE(b.bay->isDragging());
    EXPECT_EQ(b.bay->getDragSource(), -1);
    EXPECT_EQ(b.bay->getDropTarget(), -1);
    // A drop on the box of the source's own target changes nothing.
    b.drag(0, b.middleOfB(2), 55);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{2, 1, 0, 3}));
    // A release outside every B box changes nothing.
    b.drag(1, b.middleOfB(3), 30);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{2, 1, 0, 3}));
    // A right press starts no drag.
    b.h.press(150, 5, MouseButton_UIA::right);
    EXPECT_FALSE(b.bay->isDragging());
    b.h.release(150, 5, MouseButton_UIA::right);
}

TEST(SibrantMatrixControl, TheDraggedBoxesAreHighlighted)
{
    Bay b;
    b.h.press(150, 5);
    b.h.move(b.middleOfB(3), 55);
    EXPECT_EQ(b.bay->getDragSource(), 1);
    EXPECT_EQ(b.bay->getDropTarget(), 3);
    b.h.paintAll();
    const std::uint32_t lit = over(background, SibrantMatrixControl::highlightColour);
    // Inside the boxes, right of where a number would stand.
    EXPECT_EQ(b.h.pixel(190, 5), lit);
    EXPECT_EQ(b.h.pixel(390, 55), lit);
    EXPECT_EQ(b.h.pixel(90, 5), background);
    EXPECT_EQ(b.h.pixel(102, 4), rgb(SibrantMatrixControl::frameColour));
    b.h.release(b.middleOfB(3), 55);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{0, 3, 2, 1}));
}

TEST(SibrantMatrixControl, ADoubleClickSwitchesTheColumnsPatchOnTheFlagTheEngineReads)
{
    Bay b;
    b.drag(1, b.middleOfB(3), 55); // column 1 now takes B group 4
    const std::uint32_t orange = rgb(SibrantMatrixControl::lineColour);
    EXPECT_EQ(b.lineAt(1), orange);
    const Zuordnung& patch = b.core->getZuordnung(b.core->getBandSetting());
    EXPECT_EQ(patch.sourceOf(1, 4), 3);

    b.h.doubleClick(b.middleOfB(1), 55);
    EXPECT_EQ(b.lineAt(1), background);
    // The engine skips carrier group 1 now; group 3 (its old target's
    // holder) still sounds.
    EXPECT_EQ(patch.sourceOf(1, 4), -1);
    EXPECT_EQ(patch.sourceOf(3, 4), 1);
    EXPECT_FALSE(b.core->getPatchEnabled()[1]);
    EXPECT_TRUE(b.core->getPatchEnabled()[3]);

    b.h.doubleClick(b.middleOfB(1), 55);
    EXPECT_EQ(b.lineAt(1), orange);
    EXPECT_EQ(patch.sourceOf(1, 4), 3);
}

TEST(SibrantMatrixControl, EveryFourthLineIsLightGrey)
{
    Bay b(8);
    const std::uint32_t orange = rgb(SibrantMatrixControl::lineColour);
    const std::uint32_t grey = rgb(SibrantMatrixControl::fourthLineColour);
    const std::uint32_t expected[8] = {orange, orange, orange, grey, orange, orange, orange, grey};
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(b.lineAt(i), expected[i]) << i;
    // The line runs from under the A box to above the B box.
    const Rect& a = b.bay->getSourceBoxes()[0];
    const std::int32_t x = a.left + b.bay->getBoxWidth() / 2;
    EXPECT_EQ(b.h.pixel(x, 9), orange);
    EXPECT_EQ(b.h.pixel(x, 50), orange);
    EXPECT_EQ(b.h.pixel(x + 1, 30), background);
}

TEST(SibrantMatrixControl, AMapThatIsNoPermutationIsNotRepatched)
{
    Bay b;
    std::int32_t* t = b.core->getPatchTargets();
    t[0] = 1; // groups 0 and 1 both take B group 2; nobody takes B group 1
    b.bay->repatch(2, 0);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{1, 1, 2, 3}));
    t[0] = 7; // outside the four groups
    b.bay->repatch(2, 3);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{7, 1, 2, 3}));
    t[0] = 0;
    b.bay->repatch(-1, 2);
    b.bay->repatch(2, 4);
    EXPECT_EQ(b.targets(), (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(SibrantMatrixControl, TheHelpLineNamesTheColumnUnderThePointer)
{
    Bay b;
    b.drag(1, b.middleOfB(3), 55);
    b.h.move(150, 30);
    EXPECT_STREQ(b.bay->getValueText(), "A:  2 -> B:  4");
    b.h.move(399, 30);
    EXPECT_STREQ(b.bay->getValueText(), "A:  4 -> B:  2");
    b.bay->handleMessage(ControlMessage_KGL::pointerEnter, nullptr);
    EXPECT_STREQ(b.bay->getName(), "drag to re-patch");
    EXPECT_STREQ(b.bay->getHelp(), "dbl click to unpatch.");
}

TEST(SibrantMatrixControl, WithTheEditorsNumberFontTheBoxesHoldTheirNumbersWhole)
{
    // The library's own resources: font 2 is taller than the least box.
    kgltest::RegionPoolScope pool;
    ResourceManager_KGL resources;
    ASSERT_TRUE(resources.open(1, 1));
    {
        ctltest::TestLink link;
        link.setResources(&resources);
        Form_KGL form;
        form.setResourceManager(&resources);
        FormManager_KGL& manager = *link.getFormManager();
        manager.addForm(&form, {0, 0, 420, 80}, true);
        form.attachResources();
        auto core = std::make_unique<LumivantVocoder>(nullptr, nullptr, 256, 2, 44100.0, 2);
        core->setBandCount(4);
        auto* bay = ctltest::addTo(form, new SibrantMatrixControl, 5, {0, 0, 400, 60});
        bay->setVocoder(core.get());
        Font_KGL* font = resources.getFontManager()->get(SibrantMatrixControl::numberFontId);
        ASSERT_NE(font, nullptr);
        const std::int32_t boxHeight = font->height() + 1;
        resources.getFontManager()->release(SibrantMatrixControl::numberFontId);
        ASSERT_GT(boxHeight, SibrantMatrixControl::minimumBoxHeight);
        EXPECT_EQ(bay->getBoxHeight(), boxHeight);
        const Rect a = bay->getSourceBoxes()[1];
        const Rect b = bay->getTargetBoxes()[1];
        EXPECT_EQ(a.left, 102);
        EXPECT_EQ(a.right, 198);
        EXPECT_EQ(a.bottom, 1 + boxHeight);
        EXPECT_EQ(b.top, 59 - boxHeight);
        EXPECT_EQ(b.bottom, 59);

        manager.redraw(manager.getOffscreen(), false);
        const Picture_UIA& p = *manager.getOffscreen();
        const auto at = [&](std::int32_t x, std::int32_t y) { return rgb(p.getPixels()[y * p.getWidth() + x]); };
        // Something is written inside each box, nothing below or above it.
        for (const Rect& box : {a, b}) {
            int written = 0;
            for (std::int32_t y = box.top + 1; y < box.bottom - 1; ++y)
                for (std::int32_t x = box.left + 1; x < box.right - 1; ++x)
                    written += at(x, y) != background;
            EXPECT_GT(written, 8);
        }
        for (std::int32_t x = a.left; x < a.right; ++x) {
            if (x == a.left + bay->getBoxWidth() / 2)
                continue; // the patch line
            EXPECT_EQ(at(x, a.bottom), background) << x;
            EXPECT_EQ(at(x, b.top - 1), background) << x;
        }
        manager.removeForm(&form);
        form.removeAllControls();
        form.detachResources();
    }
    resources.close();
}
