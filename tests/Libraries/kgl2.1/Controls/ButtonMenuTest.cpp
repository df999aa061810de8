/*
 * Drives a menu button through mouse, keys and painted pixels in a test harness, then checks its
 * stream record. A press first tells the listeners that the menu is about to open, then opens it
 * over the button on the overlay, and the release hands the capture to the menu. Choosing a row
 * closes the menu, sets the button's value and caption and reports the change, while setValue sets
 * both silently. The button listens to its own menu while it is attached to a form, and attaching
 * it twice must not make it listen twice.
 */
#include "Controls/ButtonMenu_KGL.h"

#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ctltest::glyphColour;
using ctltest::Harness;
using ctltest::Listener;
using ctltest::Record;
using ctltest::rgb;

namespace {

constexpr std::uint32_t changed = ControlMessage_KGL::changed;
constexpr std::uint32_t opening = 100101;
// The tests aim at row n with y = 44 + n * rowHeight and a pixel or two more.
constexpr std::int32_t rowHeight = 8;

class ButtonMenuTest : public ::testing::Test
{
protected:
    // Declared before the harness and so destroyed after it, because the button inside keeps
    // pointers to both listeners.
    Listener heard;
    Listener second;
    std::vector<SwitchNotification> values;
    std::vector<ButtonMenuOpening> openings;
    Harness h{{}, {200, 150}, 30}; // the button's form starts 30 pixels down
    ButtonMenu_KGL* button = nullptr;

    void SetUp() override
    {
        button = h.add(new ButtonMenu_KGL, 12, {40, 10, 100, 20});
        button->setFontId(ctltest::fontId);
        button->setItems("Sine,Square,-,Saw");
        heard.keep(changed, values);
        heard.keep(opening, openings);
        button->addListener(&heard);
        button->addListener(&second);
    }

    PopupMenu_KGL& menu() { return button->getMenu(); }
};

TEST(ButtonMenuItems, ListsSplitAtCommasWithDashesAsSeparators)
{
    kgltest::RegionPoolScope pool;
    struct Case
    {
        const char* list;
        std::vector<std::string> rows; // "-" for a separator
        std::vector<std::int32_t> ids; // -1 for a separator
        const char* back;
    };
    // Separators take no id, so in "a,-,b" the last row has id 1. Reading back is not always
    // exact: "," holds one empty row, which joins to an empty list, and "a," comes back as "a".
    const Case cases[] = {
        {"a,-,b", {"a", "-", "b"}, {0, -1, 1}, "a,-,b"},
        {"", {}, {}, ""},
        {"a,", {"a"}, {0}, "a"}, // a trailing comma adds nothing
        {"a,,b", {"a", "", "b"}, {0, 1, 2}, "a,,b"},
        {",", {""}, {0}, ""},
        {"-,-", {"-", "-"}, {-1, -1}, "-,-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ButtonMenu_KGL b;
        b.setItems(c.list);
        const PopupMenu_KGL& m = b.getMenu();
        ASSERT_EQ(m.getItemCount(), static_cast<std::int32_t>(c.rows.size()));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const PopupMenuItem* item = m.getItem(static_cast<std::int32_t>(i));
            EXPECT_EQ(item->isSeparator != 0, c.rows[i] == "-");
            if (!item->isSeparator) {
                EXPECT_EQ(item->text, c.rows[i]);
            }
            EXPECT_EQ(item->id, c.ids[i]);
        }
        EXPECT_EQ(b.getItems(), c.back);
    }
    // One answer shared by every menu button: the next call overwrites it.
    ButtonMenu_KGL one;
    ButtonMenu_KGL two;
    one.setItems("x");
    two.setItems("y,z");
    const std::string& first = one.getItems();
    const std::string& other = two.getItems();
    EXPECT_EQ(&first, &other);
    // first was fetched while its button held x, yet it now reads y,z, so a caller that needs both
    // lists has to copy the string.
    EXPECT_EQ(first, "y,z");
}

TEST_F(ButtonMenuTest, APressAsksTheListenersThenOpensTheMenuOverTheButton)
{
    heard.answer = true; // the first listener that answers stops the round
    heard.action = [this](std::uint32_t message, void*) {
        if (message == opening)
            menu().addItem("Noise", nullptr, 3); // refilled at the last moment
    };
    h.press(45, 30 + 15);
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].source, 1000u);
    EXPECT_EQ(openings[0].menu, &menu());
    // An answer of true only ends the round; the menu opens all the same.
    EXPECT_EQ(second.count(opening), 0);
    ASSERT_TRUE(menu().isOpen());
    EXPECT_TRUE(menu().isOnOverlay());
    EXPECT_EQ(menu().getItemCount(), 5);
    // At the button's top-left, in window coordinates.
    EXPECT_EQ(menu().getRect().left, 40);
    EXPECT_EQ(menu().getRect().top, 40);
    // Opened without capture: the release hands it to the menu.
    EXPECT_NE(h.manager().getCaptureForm(), &h.manager().getOverlay());
    h.release(45, 45);
    EXPECT_EQ(h.manager().getCaptureForm(), &h.manager().getOverlay());
    EXPECT_TRUE(values.empty()); // the switch part never reports
}

TEST_F(ButtonMenuTest, ChoosingARowSetsTheStateCaptionAndReportsIt)
{
    h.press(45, 45);
    h.release(45, 45);
    // Rows from y 44 (40 + inset): 0 Sine, 1 Square, 2 separator, 3 Saw.
    h.move(50, 44 + 3 * rowHeight + 2);
    EXPECT_EQ(menu().getHighlightIndex(), 3);
    h.press(50, 44 + 3 * rowHeight + 2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].source, 0u);
    EXPECT_EQ(values[0].event, nullptr);
    // The value is the row index with the separator counted, not the item id, which setItems makes
    // 2 for Saw.
    EXPECT_EQ(values[0].value, 3u);
    EXPECT_EQ(button->getValue(), 3u);
    EXPECT_EQ(button->getText(), "Saw");
    EXPECT_FALSE(menu().isOpen());
    EXPECT_EQ(h.manager().getCaptureForm(), nullptr);
    h.paintChanges();
    // The caption, drawn inside the margins of the button (41, 41).
    EXPECT_EQ(h.pixel(41, 41), rgb(glyphColour('S')));
    EXPECT_EQ(h.pixel(45, 41), rgb(glyphColour('a')));
}

TEST_F(ButtonMenuTest, PressDragReleaseChoosesToo)
{
    h.press(45, 45);
    // 44 + 8 + 1 = 53 lies in row 1. Other tests release at the press point, over row 0 but
    // without a move, and the menu stays open; here the release after a move chooses.
    h.move(50, 44 + rowHeight + 1); // passed on while the menu is open
    EXPECT_FALSE(button->isPressActive());
    EXPECT_EQ(menu().getHighlightIndex(), 1);
    h.release(50, 44 + rowHeight + 1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, 1u);
    EXPECT_EQ(button->getText(), "Square");
}

TEST_F(ButtonMenuTest, EscapeClosesWithoutAnyReport)
{
    Listener ofMenu;
    menu().addListener(&ofMenu);
    h.press(45, 45);
    h.release(45, 45);
    heard.messages.clear();
    EXPECT_TRUE(h.key(Keys_UIA::escape));
    EXPECT_FALSE(menu().isOpen());
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr);
    EXPECT_TRUE(heard.messages.empty());
    EXPECT_TRUE(ofMenu.messages.empty());
    EXPECT_EQ(h.manager().getCaptureForm(), nullptr);
    // ofMenu ends with this test while the menu lives on in the fixture, so it has to be taken
    // out.
    menu().removeListener(&ofMenu);
    // Not open: Escape is not the button's.
    EXPECT_FALSE(h.key(Keys_UIA::escape));
}

TEST_F(ButtonMenuTest, APressOutsideClosesWithoutAChoice)
{
    h.press(45, 45);
    h.release(45, 45);
    h.press(190, 140);
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(menu().isOpen());
    EXPECT_EQ(button->getText(), "");
    EXPECT_EQ(h.manager().getCaptureForm(), nullptr);
}

TEST_F(ButtonMenuTest, SetValueSelectsWithoutReporting)
{
    button->setValue(1);
    EXPECT_EQ(button->getValue(), 1u);
    EXPECT_EQ(menu().getSelectedIndex(), 1);
    EXPECT_EQ(button->getText(), "Square");
    // While the selection is not shown, setValue changes the value but leaves the caption at
    // Square; switching it on again brings the caption up to date.
    button->setShowSelection(false);
    button->setValue(0);
    EXPECT_EQ(button->getText(), "Square");
    button->setShowSelection(true);
    EXPECT_EQ(button->getText(), "Sine");
    EXPECT_TRUE(values.empty());
    // The menu opens with the selection highlighted.
    h.press(45, 45);
    EXPECT_EQ(menu().getHighlightIndex(), 0);
}

TEST_F(ButtonMenuTest, DetachingAndAttachingAgainListensOnce)
{
    EXPECT_TRUE(button->isListening());
    EXPECT_EQ(menu().getListenerCount(), 1u);
    EXPECT_EQ(menu().getId(), 12u);
    h.press(45, 45); // open while it is taken out
    // Hands the button back alive; taking it out closes the menu and ends the button's listening.
    auto* taken = static_cast<ButtonMenu_KGL*>(h.form.removeControl(12));
    ASSERT_EQ(taken, button);
    EXPECT_FALSE(menu().isOpen());
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr);
    EXPECT_FALSE(button->isListening());
    EXPECT_EQ(menu().getListenerCount(), 0u);
    h.form.addControl(button);
    h.form.addControl(nullptr);
    button->detachOwner();
    button->attachOwner(&h.form);
    // Attaching again without a detach in between must not add a second listener, or one choice
    // would be handled twice.
    button->attachOwner(&h.form);
    EXPECT_EQ(menu().getListenerCount(), 1u);
}

TEST_F(ButtonMenuTest, AnEmptyMenuStillOpens)
{
    button->setItems("");
    h.press(45, 45);
    EXPECT_TRUE(menu().isOpen());
    EXPECT_EQ(menu().getRect().right - menu().getRect().left, 9);
    // Inside the menu, 9 pixels wide from x 40, but above y 44 where rows would start, so there is
    // nothing to choose.
    h.press(46, 41);
    EXPECT_TRUE(values.empty());
}

// --- stream data ---

TEST(ButtonMenuStream, SwitchDataThenTheMenuRecord)
{
    kgltest::RegionPoolScope pool;
    Record switchPart;
    switchPart.base({0, 0, 60, 10}).u32(9).textPanel(1, 0xFF000000u, 0, "");
    switchPart.u32(0).u8(0).u8(0).u8(1).u8(0).u8(1).u32(0).u32(0).u32(1).u8(0);
    Record menuPart;
    menuPart.base({0, 0, 0, 0}, 7).u32(1).u32(2).u8(0).str("low").i32(0).u8(0).str("high").i32(1);
    const auto join = [](Record a, const Record& tail, const Record& b) {
        a.b.insert(a.b.end(), tail.b.begin(), tail.b.end());
        a.b.insert(a.b.end(), b.b.begin(), b.b.end());
        return a;
    };
    // The button's own part sits between the switch and the menu data: its version, then the byte
    // that turns showSelection off.
    Record version2;
    version2.u32(2).u8(0);
    const Record r = join(switchPart, version2, menuPart);
    ButtonMenu_KGL b;
    ASSERT_TRUE(ctltest::readRecord(b, r.b));
    EXPECT_FALSE(b.getShowSelection());
    EXPECT_EQ(b.getItems(), "low,high");
    EXPECT_TRUE(b.getPressedFrames());
    // Writing gives back the same bytes, so reading lost nothing and version 2 is the one written.
    EXPECT_EQ(ctltest::writeRecord(b), r.b);

    // Version 1 carries no showSelection byte.
    Record version1;
    version1.u32(1);
    ButtonMenu_KGL old;
    EXPECT_TRUE(ctltest::readRecord(old, join(switchPart, version1, menuPart).b));
    EXPECT_TRUE(old.getShowSelection());
    EXPECT_EQ(old.getItems(), "low,high");

    ctltest::expectEveryCutFails<ButtonMenu_KGL>(r.b);
}

} // namespace
