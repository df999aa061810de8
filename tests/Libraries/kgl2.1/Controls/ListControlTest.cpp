/*
 * Exercises the list control, from cell storage and text fitting to mouse input, sorting, in-place
 * editing, drag and drop, and its stored records. The TEST_F cases share a fixture: a list is
 * attached to a recording owner, a listener copies the notifications it gets, and simulated input
 * is followed by checks on message numbers, the list's state or glyphs read back from a drawn
 * picture. The coordinates they use rest on the layout numbers in the fixture's comment. The
 * stream tests build older record versions by hand and check which fields keep their defaults.
 */
#include "Controls/ListControl_KGL.h"

#include "../support/ControlEvents.h"
#include "../support/ControlTestDoubles.h"
#include "../support/GlyphFontDoubles.h"
#include "Controls/TextEditControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Font_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/DragDropManager_UIA.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace kgltest;

namespace {

constexpr std::uint32_t ctrl = Modifier_UIA::ctrl;
constexpr std::uint32_t shift = Modifier_UIA::shift;

// A list that counts the rows it draws.
class CountingList : public ListControl_KGL
{
public:
    // Counts and then passes the call on unchanged, so drawing stays as it is. The counter keeps
    // adding up over several draws; a test that wants one draw's count sets it to zero first.
    void drawRow(Picture_UIA* picture, std::int32_t x, std::int32_t y, std::int32_t row, const Rect& clip) override
    {
        ++rowsDrawn;
        ListControl_KGL::drawRow(picture, x, y, row, clip);
    }
    int rowsDrawn = 0;
};

// A list 200 x 100 with font 1 (glyphs 6 x 8) for header and rows: lines
// are 8 + 1 + 1 + 2 = 12 high; the header takes y 3..15, row r starts at
// 15 + 12 r with its text one pixel in. Column 0 is 50 wide at x 3, column 1
// 40 wide at x 56.
struct ListFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the list goes before the
    // listener, the owner, the resources and the pool.
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    CopyingListener<ListNotification> listener{false};
    CountingList list;
    Picture_UIA picture;

    void SetUp() override
    {
        // The owner has its font and picture managers before attachOwner, because the list already
        // carries font ids by then.
        owner.fonts = &res.fonts;
        owner.pictures = &res.pictures;
        list.setRect({0, 0, 200, 100});
        list.setId(4);
        list.setHeaderFontId(glyphfont::plainFont);
        list.setRowFontId(glyphfont::plainFont);
        list.setColumnWidth(0, 50);
        list.setColumnWidth(1, 40);
        list.attachOwner(&owner);
        // Added after the set-up calls, so that none of them appears among the messages heard.
        list.addListener(&listener);
        ASSERT_TRUE(picture.allocate(200, 100, true));
    }
    // Detaches while the owner and the resources still exist.
    void TearDown() override { list.detachOwner(); }

    // Column 1 gets the row's index at insertion, which lets a test follow a row after sorting. No
    // sort keys are given, so these rows are compared by text.
    void addRows(const std::vector<std::string>& texts)
    {
        for (const std::string& t : texts) {
            const std::int32_t r = list.addRow();
            list.setCell(r, 0, t.c_str(), nullptr);
            list.setCell(r, 1, std::to_string(r).c_str(), nullptr);
        }
    }
    // The y of a row's text: row 1 begins at 15 + 12 = 27 and its text at 28. This holds while the
    // list is not scrolled.
    static std::int32_t rowY(int r) { return 15 + 12 * r + 1; }
    // Blackens the picture first, so glyphs from an earlier draw cannot be read again.
    void render()
    {
        picture.fillRect(0, 0, 200, 100, 0xFF000000u);
        list.draw(&picture);
    }
    // Reads from x 3 to 53, so the text of column 0 comes back without that of column 1.
    std::string rowText(int r) { return glyphfont::textOnRow(picture, rowY(r), 3, 53); }
    std::vector<std::uint32_t> messages() const { return listener.messages(); }
    const ListNotification& record(std::size_t i) const { return listener.heard.at(i).record; }
    // Gives the rows in the order they were reported, for one message number.
    std::vector<std::int32_t> rowsOf(std::uint32_t message) const
    {
        std::vector<std::int32_t> out;
        for (const auto& h : listener.heard)
            if (h.message == message)
                out.push_back(h.record.row);
        return out;
    }
};

TEST(ListControlBasicsTest, NewListHasLineHeightTwelveAndContentZeroByTwelve)
{
    RegionPoolScope pool;
    ListControl_KGL list;
    EXPECT_EQ(list.getLineHeight(), 12);
    std::int32_t w = -1, h = -1;
    list.getContentSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(list.getSelectionMode(), 1);
    EXPECT_TRUE(list.getCanFocus());
    // There are 24 columns, hidden at first with width -1.
    for (int c = 0; c < 24; ++c)
        EXPECT_EQ(list.getColumn(c)->width, -1);
    EXPECT_EQ(list.getColumn(24), nullptr);
    EXPECT_FALSE(list.setCell(0, 0, "x", nullptr));
    list.addRow();
    EXPECT_FALSE(list.setCell(0, 24, "x", nullptr));
    EXPECT_FALSE(list.setCell(1, 0, "x", nullptr));
    EXPECT_FALSE(list.setCell(-1, 0, "x", nullptr));
    // A hidden column still takes a cell, so storing depends on valid indexes and not on the
    // width.
    EXPECT_TRUE(list.setCell(0, 23, "x", "k"));
}

TEST(ListControlBasicsTest, TextFittingEndsInATildeDownToTheTildeAlone)
{
    glyphfont::Resources res;
    // This get is matched by the release at the end of the test.
    const Font_KGL* font = res.fonts.get(glyphfont::plainFont);
    ASSERT_NE(font, nullptr);
    // Glyphs are 6 wide, the tilde too. "abcdef" needs 36, so in 30 four glyphs and the tilde
    // remain. In 11 not even "a~" at 12 fits, which leaves the tilde, and that comes back even for
    // width 0. An empty text stays empty instead of becoming a tilde.
    const struct
    {
        const char* text;
        std::int32_t width;
        const char* fitted;
    } cases[] = {
        {"abcde", 30, "abcde"}, {"abcdef", 30, "abcd~"}, {"abcdefgh", 31, "abcd~"}, {"abcdefgh", 12, "a~"},
        {"abcdefgh", 11, "~"},  {"abcdefgh", 0, "~"},    {"ab", 6, "~"},          {"", 0, ""},
        {"a", 5, "~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListControl_KGL::fitText(c.text, font, c.width), c.fitted) << c.text << " in " << c.width;
    // Longer texts are cut to the fitting buffer first; a zero byte ends a text.
    const std::string huge(5000, 'q');
    // The width of 1048576 would hold the full 30000 pixels, so the length of 1023 comes from the
    // buffer alone. In 60 pixels the same text ends as nine glyphs and a tilde.
    EXPECT_EQ(ListControl_KGL::fitText(huge.c_str(), font, 1 << 20).size(), 1023u);
    EXPECT_EQ(ListControl_KGL::fitText(huge.c_str(), font, 60), std::string(9, 'q') + "~");
    EXPECT_EQ(ListControl_KGL::fitText(nullptr, font, 10), "");
    res.fonts.release(glyphfont::plainFont);
}

TEST_F(ListFixture, HeaderAndCellsAreDrawnInTheirColumnsTitlesFitted)
{
    list.setColumnTitle(0, "Name");
    list.setColumnTitle(1, "Longer title");
    addRows({"first", "second row text"});
    render();
    EXPECT_EQ(glyphfont::textOnRow(picture, 4, 3, 53), "Name");
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, 4, 3, 53).at(0).x, 4);
    // 40 pixels hold 5 glyphs and the tilde.
    EXPECT_EQ(glyphfont::textOnRow(picture, 4, 56, 96), "Longe~");
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, 4, 56, 96).at(0).x, 57);
    EXPECT_EQ(rowText(0), "first");
    // Eight glyphs fit in 50 pixels: seven of the text, the space included, and the tilde.
    EXPECT_EQ(rowText(1), "second ~");
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(1), 56, 96), "1");
    EXPECT_EQ(list.rowsDrawn, 2);
}

TEST_F(ListFixture, HeaderClickSortsDescendingThenAscendingAndKeepsEqualRowsInOrder)
{
    addRows({"b", "c", "a", "b"});
    // y 8 is inside the header, which spans 3 to 15, and x 20 is inside column 0.
    EXPECT_TRUE(sendPress(list, 20, 8));
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100111}));
    EXPECT_TRUE(record(0).onHeader);
    EXPECT_EQ(record(0).column, 0);
    EXPECT_EQ(record(1).row, -1);
    EXPECT_EQ(record(1).column, 0);
    EXPECT_EQ(record(1).onHeader, 1);
    EXPECT_EQ(record(1).sourceMessage, 1000u);
    EXPECT_EQ(list.getColumn(0)->sortDirection, -1);
    render();
    EXPECT_EQ(rowText(0) + rowText(1) + rowText(2) + rowText(3), "cbba");
    // The two "b" rows kept their order (rows 0 and 3 before).
    EXPECT_EQ(list.getRow(1)->cellTexts[1], "0");
    EXPECT_EQ(list.getRow(2)->cellTexts[1], "3");
    sendRelease(list, 20, 8);
    sendPress(list, 20, 8);
    EXPECT_EQ(list.getColumn(0)->sortDirection, 1);
    render();
    EXPECT_EQ(rowText(0) + rowText(1) + rowText(2) + rowText(3), "abbc");
    // Simply reversing the descending order, c, b from 0, b from 3, a, would put "3" here. Finding
    // "0" shows that equal rows keep their order in the ascending sort too.
    EXPECT_EQ(list.getRow(1)->cellTexts[1], "0");
}

TEST_F(ListFixture, SortKeysWinWhenBothRowsHaveOneBytesCompareUnsigned)
{
    // Column 1 holds the keys' order; texts would order the other way.
    list.addRow();
    list.setCell(0, 0, "a", "3");
    list.addRow();
    list.setCell(1, 0, "b", "1");
    list.addRow();
    list.setCell(2, 0, "c", "2");
    // Ascending by key gives 1, 2, 3 and so b, c, a. Called directly, the first sort runs
    // ascending, while a first click on the header sorts descending.
    list.sortByColumn(0);
    EXPECT_EQ(list.getRow(0)->cellTexts[0], "b");
    EXPECT_EQ(list.getRow(1)->cellTexts[0], "c");
    EXPECT_EQ(list.getRow(2)->cellTexts[0], "a");
    // Without a key a row is compared by its text.
    ListControl_KGL texts;
    texts.setColumnWidth(0, 10);
    // Byte E9 is 233 when unsigned and sorts after 'z' at 122; as a signed char it would be
    // negative and come first. Upper case A, 65, precedes a, 97.
    for (const char* t : {"\xE9t\xE9", "zebra", "Apple", "apple"}) {
        const std::int32_t r = texts.addRow();
        texts.setCell(r, 0, t, nullptr);
    }
    texts.sortByColumn(0);
    EXPECT_EQ(texts.getRow(0)->cellTexts[0], "Apple");
    EXPECT_EQ(texts.getRow(1)->cellTexts[0], "apple");
    EXPECT_EQ(texts.getRow(2)->cellTexts[0], "zebra");
    EXPECT_EQ(texts.getRow(3)->cellTexts[0], "\xE9t\xE9");
}

TEST_F(ListFixture, DraggingABorderResizesDownToTheMinimumOnEveryMove)
{
    list.setColumnMinWidth(0, 12);
    // Column 0's right edge is at 53: the border zone is 52..56.
    sendMove(list, 54, 8);
    EXPECT_EQ(list.getCursorKind(), ListControl_KGL::cursorBorder);
    EXPECT_EQ(owner.calls.back().what, "cursor");
    EXPECT_EQ(owner.calls.back().a, CursorManager_UIA::sizeWE);
    sendMove(list, 30, 8);
    EXPECT_EQ(list.getCursorKind(), ListControl_KGL::cursorHeader);
    sendMove(list, 30, 50);
    EXPECT_EQ(owner.calls.back().what, "resetCursor");
    listener.heard.clear();
    EXPECT_TRUE(sendPress(list, 54, 8));
    EXPECT_EQ(list.getResizeColumn(), 0);
    // With the capture the list goes on getting moves when the pointer is outside it, as with x
    // -500 below.
    EXPECT_EQ(owner.capture, &list);
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
    sendMove(list, 64, 8);
    // The border follows the distance from the press: 64 - 54 adds 10 to the width of 50.
    EXPECT_EQ(list.getColumn(0)->width, 60);
    sendMove(list, -500, 8);
    EXPECT_EQ(list.getColumn(0)->width, 12);
    sendMove(list, -600, 80);
    EXPECT_EQ(list.getColumn(0)->width, 12);
    // Three moves give three resize messages, the last one although the width stayed at the
    // minimum of 12.
    EXPECT_EQ(rowsOf(100110).size(), 3u);
    EXPECT_EQ(listener.heard.back().record.column, 0);
    // The release ends the resize without a 100101.
    EXPECT_TRUE(sendRelease(list, -600, 80));
    EXPECT_EQ(list.getResizeColumn(), -1);
    EXPECT_EQ(owner.capture, nullptr);
    // One press and three resize messages; the release added none.
    EXPECT_EQ(messages().size(), 4u);
}

TEST_F(ListFixture, SingleModeSelectsOneRowAndIgnoresShiftAndCtrl)
{
    addRows({"a", "b", "c"});
    sendPress(list, 10, rowY(0));
    sendRelease(list, 10, rowY(0));
    listener.heard.clear();
    sendPress(list, 10, rowY(1), ctrl | shift);
    // The old row is reported as deselected before the new one as selected. The held ctrl and
    // shift make no difference, since this mode allows one row.
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106, 100105}));
    EXPECT_EQ(record(1).row, 0);
    EXPECT_EQ(record(2).row, 1);
    EXPECT_EQ(record(2).sourceMessage, 0u);
    EXPECT_FALSE(list.getRow(0)->selected);
    EXPECT_TRUE(list.getRow(1)->selected);
    // A click on the selected row reports it clicked.
    sendRelease(list, 10, rowY(1));
    listener.heard.clear();
    // x 60 falls into column 1, which starts at 56, so the record names that column.
    sendPress(list, 60, rowY(1));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100107}));
    EXPECT_EQ(record(1).row, 1);
    EXPECT_EQ(record(1).column, 1);
}

TEST_F(ListFixture, ShiftClickSelectsTheRangeFromTheAnchor)
{
    list.setSelectionMode(ListControl_KGL::selectMultiple);
    addRows({"0", "1", "2", "3", "4", "5"});
    sendPress(list, 10, rowY(2));
    sendRelease(list, 10, rowY(2));
    EXPECT_EQ(list.getAnchorRow(), 2);
    listener.heard.clear();
    sendPress(list, 10, rowY(5), shift);
    // Row 2 was selected already and is not reported again. The anchor then moves to the clicked
    // row, so a further shift click would start from 5.
    EXPECT_EQ(rowsOf(100105), (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_TRUE(rowsOf(100106).empty());
    EXPECT_EQ(list.getAnchorRow(), 5);
    sendRelease(list, 10, rowY(5), shift);
    // Ctrl toggles one row and makes it the anchor.
    listener.heard.clear();
    // Rows 2, 4 and 5 remain selected after this, and the anchor moves to row 3 even though the
    // click deselected it.
    sendPress(list, 10, rowY(3), ctrl);
    EXPECT_EQ(rowsOf(100106), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(list.getAnchorRow(), 3);
    sendRelease(list, 10, rowY(3), ctrl);
    // A plain release on a selected row keeps that row alone.
    listener.heard.clear();
    sendPress(list, 10, rowY(4));
    sendRelease(list, 10, rowY(4));
    // Row 3 does not appear here because the ctrl click had deselected it earlier.
    EXPECT_EQ(rowsOf(100106), (std::vector<std::int32_t>{2, 5}));
    EXPECT_TRUE(list.getRow(4)->selected);
}

TEST_F(ListFixture, PressBelowTheRowsClearsTheSelectionAndStartsALasso)
{
    list.setSelectionMode(ListControl_KGL::selectMultiple);
    addRows({"0", "1", "2", "3"});
    // The listener is not cleared after these two calls, so the message list below also shows that
    // a false last argument reports nothing.
    list.setRowSelected(0, true, false);
    list.setRowSelected(2, true, false);
    // Four rows end at 15 + 4 * 12 = 63, so y 90 is below them.
    EXPECT_TRUE(sendPress(list, 60, 90));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100106}));
    // Clearing the whole selection is one message with row -1, although two rows were selected.
    EXPECT_EQ(record(1).row, -1);
    EXPECT_EQ(record(1).sourceMessage, 1000u);
    EXPECT_FALSE(list.getRow(0)->selected || list.getRow(2)->selected);
    EXPECT_TRUE(list.isLassoActive());
    EXPECT_EQ(owner.capture, &list);
    // Up into rows 2 and 3, within column 0's width.
    listener.heard.clear();
    // The lasso spans from 60, 90 to 40, 40. Row 2 covers y 39 to 51 and row 3 covers 51 to 63, so
    // both are touched.
    EXPECT_TRUE(sendMove(list, 40, rowY(2)));
    EXPECT_EQ(rowsOf(100105), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(list.getCursorKind(), ListControl_KGL::cursorLasso);
    render();
    // The lasso outline in its colour blended over the picture.
    EXPECT_NE(picture.getPixels()[90 * 200 + 50], 0xFF000000u);
    // Back down: row 2 leaves the lasso.
    listener.heard.clear();
    // The corner is now at y 52, past the end of row 2 at 51.
    sendMove(list, 40, rowY(3));
    EXPECT_EQ(rowsOf(100106), (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(sendRelease(list, 40, rowY(3)));
    EXPECT_FALSE(list.isLassoActive());
    EXPECT_EQ(owner.capture, nullptr);
    // In single mode the same press changes nothing.
    list.setSelectionMode(ListControl_KGL::selectSingle);
    listener.heard.clear();
    sendPress(list, 60, 90);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101}));
    EXPECT_FALSE(list.isLassoActive());
}

TEST_F(ListFixture, ClicksOnARowsIconSelectThatRow)
{
    // A 5-frame icon strip 10 pixels wide: the icons take 1 + 10 pixels of
    // column 0.
    res.set.put("PICTURE", 77, resdoubles::tga(10, 50, 24));
    // The strip is 50 high, so five frames make icons of 10 x 10, which fit the line height of 12.
    resdoubles::Props strip;
    strip.frames = 5;
    ASSERT_TRUE(resdoubles::readMap(res.pictures, resdoubles::pictureMap({{77, strip}})));
    list.setIconPictureIds(77, 0);
    EXPECT_EQ(list.getIconsWidth(), 11);
    EXPECT_EQ(list.getLineHeight(), 12);
    addRows({"a", "b"});
    list.setRowIcons(1, 0, -1);
    std::int32_t column = -1;
    bool onIcon = false;
    // Starts out true, so the false checked below must have been written by hitTest.
    bool onHeader = true;
    EXPECT_EQ(list.hitTest({5, rowY(1)}, &column, &onIcon, &onHeader), 1);
    EXPECT_EQ(column, 0);
    EXPECT_TRUE(onIcon);
    EXPECT_FALSE(onHeader);
    // The gap after column 0 belongs to it; column 1 starts at 56.
    EXPECT_EQ(list.hitTest({54, rowY(1)}, &column, &onIcon, nullptr), 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(list.hitTest({56, rowY(1)}, &column, nullptr, nullptr), 1);
    EXPECT_EQ(column, 1);
    // Column 1 ends at 56 + 40 + 3 = 99 with its gap, so 99 is the first x that hits nothing.
    // Results that are not wanted may be passed as null.
    EXPECT_EQ(list.hitTest({99, rowY(1)}, &column, nullptr, nullptr), -1);
    EXPECT_EQ(column, -1);
    sendPress(list, 5, rowY(1));
    EXPECT_TRUE(list.getRow(1)->selected);
    ASSERT_GE(listener.heard.size(), 1u);
    EXPECT_EQ(record(0).onIcon, 1);
    render();
    // The first cell's text moves right of the icons.
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, rowY(0), 3, 53).at(0).x, 4 + 11);
}

TEST_F(ListFixture, CommittingAnInPlaceEditReplacesTheTextClearsTheKeyAndReportsOnTheNextMessage)
{
    list.setColumnEditable(1, true);
    addRows({"a", "b"});
    // The sort key is set so that the commit has something to clear.
    list.setCell(0, 1, "old", "key");
    TextEditControl_KGL* editor = list.getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getId(), 4u | 0x80000000u);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->getLayer(), list.getLayer() + 1);
    // The first click selects the row and opens no editor; that takes a further click on the
    // selected row.
    sendPress(list, 60, rowY(0));
    sendRelease(list, 60, rowY(0));
    EXPECT_FALSE(editor->isVisible());
    listener.heard.clear();
    // The second click on the selected row's editable cell edits it.
    EXPECT_TRUE(sendPress(list, 60, rowY(0)));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100107}));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(list.getEditRow(), 0);
    EXPECT_EQ(list.getEditColumn(), 1);
    EXPECT_EQ(editor->getText(), "old");
    EXPECT_EQ(editor->getRect().left, 57);
    EXPECT_EQ(editor->getRect().top, 16);
    // The whole text is selected: typing replaces it.
    typeText(*editor, "new");
    sendKey(*editor, Keys_UIA::enter);
    EXPECT_EQ(list.getRow(0)->cellTexts[1], "new");
    // Keys win over texts when both rows have one, so a key kept from "old" would go on sorting
    // the row by its former value.
    EXPECT_EQ(list.getRow(0)->sortKeys[1], "");
    EXPECT_FALSE(editor->isEditing());
    // The list heard nothing of the editor itself; the end comes with the
    // next message the list handles.
    EXPECT_EQ(messages().size(), 2u);
    // The position hits no cell and does not matter. What counts is that the list handles a
    // message, here a move, which is why the record gives 1001 as its source.
    sendMove(list, 150, 80);
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100101, 100107, 100108}));
    EXPECT_EQ(record(2).sourceMessage, 1001u);
    EXPECT_EQ(record(2).row, 0);
    EXPECT_EQ(record(2).column, 1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(list.getEditRow(), -1);
}

TEST_F(ListFixture, APressOnAnotherCellEndsTheEditAndASortKeepsTheEditedRow)
{
    list.setColumnEditable(1, true);
    addRows({"b", "a"});
    list.setRowSelected(0, true, false);
    ASSERT_TRUE(list.beginCellEdit(0, 1));
    // Sorting moves row "b" to the end: the edit follows it.
    list.sortByColumn(0);
    // Ascending order puts "a" first, so the edited row goes from index 0 to 1 and the editor's
    // top from 16 to 28.
    EXPECT_EQ(list.getEditRow(), 1);
    EXPECT_EQ(list.getEditor()->getRect().top, 15 + 12 + 1);
    listener.heard.clear();
    sendPress(list, 10, rowY(0));
    ASSERT_GE(messages().size(), 2u);
    // The end of the edit is reported ahead of the press itself and names the edited row 1, not
    // the pressed row 0.
    EXPECT_EQ(messages()[0], 100108u);
    EXPECT_EQ(record(0).sourceMessage, 1000u);
    EXPECT_EQ(record(0).row, 1);
    EXPECT_FALSE(list.getEditor()->isVisible());
}

TEST_F(ListFixture, DragOverNearTheEdgesScrollsAndMarksTheDropRow)
{
    // Thirty rows need 360 pixels in a list 100 high, which leaves room to scroll.
    std::vector<std::string> many(30, "r");
    addRows(many);
    list.layout();
    list.setAcceptsDrops(true);
    // The listener's answer decides whether the drop is accepted; with false at the end of the
    // test, the same position yields no drop row.
    listener.answer = true;
    list.scrollTo(0, -100);
    DragEvent drag;
    drag.x = 20;
    drag.y = 15 + 5;
    EXPECT_TRUE(list.send(EventNumber_UIA::dragOver, &drag));
    EXPECT_EQ(drag.acceptor, &list);
    // The header ends at 15 and the pointer is at 20, five pixels below, which gives a step of 15
    // pixels a tick. Two ticks take the scroll position from -100 to -70.
    EXPECT_EQ(list.getDropScrollStep(), 15 - 20 + 20);
    EXPECT_GE(list.getDropRow(), 0);
    sendTicks(list, 2);
    EXPECT_EQ(list.getScrollY(), -70);
    // Far enough from both edges for the scrolling to stop.
    drag.y = 50;
    list.send(EventNumber_UIA::dragOver, &drag);
    EXPECT_EQ(list.getDropScrollStep(), 0);
    listener.heard.clear();
    list.send(EventNumber_UIA::dragDrop, &drag);
    ASSERT_EQ(messages(), (std::vector<std::uint32_t>{100104}));
    // The drop row is still set after the drop; dragEnd is what clears it.
    EXPECT_EQ(record(0).row, list.getDropRow());
    list.send(EventNumber_UIA::dragEnd, &drag);
    EXPECT_EQ(list.getDropRow(), -1);
    // Refused: no drop row, no scrolling.
    listener.answer = false;
    drag.y = 20;
    list.send(EventNumber_UIA::dragOver, &drag);
    EXPECT_EQ(list.getDropRow(), -1);
    EXPECT_EQ(list.getDropScrollStep(), 0);
}

TEST_F(ListFixture, MoveAfterAPressOnASelectedRowAnnouncesADragWhenEnabled)
{
    addRows({"a"});
    list.setDragEnabled(true);
    sendPress(list, 10, rowY(0));
    EXPECT_TRUE(list.isDragArmed());
    listener.heard.clear();
    // The press selected row 0 and armed the drag; the first move announces it and disarms it
    // again.
    EXPECT_TRUE(sendMove(list, 30, rowY(0)));
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{100102}));
    EXPECT_EQ(record(0).sourceMessage, 1001u);
    EXPECT_FALSE(list.isDragArmed());
}

TEST_F(ListFixture, HundredThousandRowsDrawOnlyWhatIsVisibleAndSortQuickly)
{
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t r = list.addRow();
        // Remainders give 997 different texts, so about 100 rows share one and the sort meets many
        // equal rows.
        list.setCell(r, 0, std::to_string(i % 997).c_str(), nullptr);
    }
    list.layout();
    EXPECT_TRUE(list.isVerticalBarShown());
    render();
    // Below the header 85 pixels remain, room for seven full rows and part of an eighth.
    EXPECT_LE(list.rowsDrawn, 8);
    // Puts row 50000 at the top; the number of rows drawn must not grow with the position.
    list.scrollTo(0, -12 * 50000);
    list.rowsDrawn = 0;
    render();
    EXPECT_LE(list.rowsDrawn, 8);
    sendPress(list, 20, 8);
    // The order is descending by bytes, not by number, so "99" stands before "989".
    for (int i = 1; i < 100000; ++i)
        ASSERT_GE(list.getRow(i - 1)->cellTexts[0], list.getRow(i)->cellTexts[0]);
}

TEST_F(ListFixture, ListenersMayRemoveRowsWhileTheyAreTold)
{
    list.setSelectionMode(ListControl_KGL::selectMultiple);
    addRows({"0", "1", "2", "3", "4", "5"});
    for (int r = 0; r < 6; ++r)
        list.setRowSelected(r, true, false);
    // Removes a row in the middle of the deselection that reports it, so the indexes the list is
    // working through shift under it.
    listener.action = [&](std::uint32_t message, void*) {
        if (message == 100106 && list.getRowCount() > 0)
            list.removeRow(0);
    };
    sendPress(list, 10, rowY(5));
    EXPECT_GE(list.getRowCount(), 0);
    listener.action = [&](std::uint32_t message, void*) {
        // 100101 is sent before the press changes the selection, so the row that was hit is gone
        // by the time the list gets to it.
        if (message == 100101)
            list.removeAllRows();
    };
    sendPress(list, 10, rowY(0), shift);
    sendPress(list, 10, rowY(0));
    EXPECT_EQ(list.getRowCount(), 0);
    // Taken out so that the previous action does not interfere with filling the list again.
    listener.action = nullptr;
    addRows({"a", "b", "c"});
    // Here the last row goes while a shift click is selecting the range up to it.
    listener.action = [&](std::uint32_t message, void*) {
        if (message == 100105)
            list.removeRow(list.getRowCount() - 1);
    };
    sendPress(list, 10, rowY(0));
    sendPress(list, 10, rowY(2), shift);
    render();
}

TEST_F(ListFixture, NoShownColumnsMeansNothingIsHit)
{
    for (int c = 0; c < 24; ++c)
        list.setColumnWidth(c, -1);
    addRows({"a", "b"});
    EXPECT_EQ(list.getColumnsWidth(), 0);
    // Starts at a value other than -1, so the check below shows that hitTest wrote to it.
    std::int32_t column = 7;
    EXPECT_EQ(list.hitTest({10, rowY(0)}, &column, nullptr, nullptr), -1);
    EXPECT_EQ(column, -1);
    sendPress(list, 10, rowY(0));
    sendMove(list, 10, 8);
    render();
    EXPECT_EQ(glyphfont::textOnRow(picture, rowY(0)), "");
    // Sorting by a hidden column and by the indexes just outside 0 to 23 has to be tolerated.
    list.sortByColumn(0);
    list.sortByColumn(-1);
    list.sortByColumn(24);
}

TEST(ListControlStreamTest, RoundTripOlderVersionsAndBadData)
{
    RegionPoolScope pool;
    ListControl_KGL original;
    original.setRect({0, 0, 120, 80});
    original.setSelectionMode(2);
    original.setGridLines(true);
    original.setSortOnHeaderClick(false);
    original.setHighlightUnderText(true);
    original.setIconPictureIds(5, 6);
    original.setRowFontId(9);
    MemoryStream_GP out;
    out.create(Storage_GP::kModeReadWrite, 64, 64);
    ASSERT_TRUE(original.write(out));
    const auto* bytes = static_cast<const std::uint8_t*>(out.getMemoryStorage().getBuffer());
    // Takes the bytes up to the write position; the buffer behind them may be larger.
    const std::vector<std::uint8_t> data(bytes, bytes + out.getMemoryStorage().tell());
    {
        ListControl_KGL copy;
        MemoryStream_GP in;
        in.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
        ASSERT_TRUE(copy.read(in));
        EXPECT_EQ(copy.getSelectionMode(), 2);
        EXPECT_TRUE(copy.getGridLines());
        EXPECT_FALSE(copy.getSortOnHeaderClick());
        EXPECT_TRUE(copy.getHighlightUnderText());
        EXPECT_EQ(copy.getIconPictureId(), 5u);
        EXPECT_EQ(copy.getIconPictureId2(), 6u);
        EXPECT_EQ(copy.getRowStyle().getFontId(), 9u);
        // And every cut of the record fails and keeps the list as it was.
        for (std::size_t cut = 29; cut < data.size(); ++cut) {
            ListControl_KGL t;
            MemoryStream_GP s;
            s.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(cut));
            EXPECT_FALSE(t.read(s)) << cut;
            EXPECT_EQ(t.getSelectionMode(), 1) << cut;
            EXPECT_TRUE(t.getSortOnHeaderClick()) << cut;
        }
    }

    // Records of the older versions, after the base data.
    const auto base = [] {
        resdoubles::Builder b;
        // Version, rect and three further fields: 4 + 16 + 1 + 4 + 4 = 29 bytes.
        b.u32(6).i32(0).i32(0).i32(50).i32(50).u8(1).u32(0).u32(3);
        return b;
    };
    const auto panelItem = [](resdoubles::Builder& b, std::uint32_t fontId) {
        b.u32(2).u32(1).u32(1).u32(0xFFB0B0B0u).u32(1).u32(0);               // background
        b.u32(1).u32(1).u32(fontId).u32(1).u32(0).u32(0);                     // text
        b.i32(1).i32(1).i32(1).i32(1);                                        // margins
    };
    const auto textItem = [](resdoubles::Builder& b, std::uint32_t fontId) {
        b.u32(1).u32(1).u32(fontId).u32(2).u32(1).u32(3).u8('x').u8('y').u8('z');
    };
    // One hand-built record and the values the list should have after reading it. A field that the
    // version lacks keeps its default, such as column gap 3 and icon gap 1.
    struct Case
    {
        const char* what;
        resdoubles::Builder b;
        bool ok;
        std::int32_t mode, gap, padding, iconGap;
        std::uint32_t rowFont, lasso, icon;
        bool sortClick;
    };
    std::vector<Case> cases;
    {
        // Nothing follows the version, so the expected values are the list's defaults.
        Case c{"version 1", base(), true, 1, 3, 2, 1, 0, 0xC0000000u, 0, true};
        c.b.u32(1);
        cases.push_back(std::move(c));
    }
    {
        // Adds two styles; the second, a text item with font 8, supplies the row font.
        Case c{"version 2", base(), true, 1, 3, 2, 1, 8, 0xC0000000u, 0, true};
        c.b.u32(2);
        panelItem(c.b, 1);
        textItem(c.b, 8);
        cases.push_back(std::move(c));
    }
    {
        // Adds mode, column gap and row padding, read as 2, 7 and 5.
        Case c{"version 4", base(), true, 2, 7, 5, 1, 8, 0xC0000000u, 0, true};
        c.b.u32(4);
        panelItem(c.b, 1);
        textItem(c.b, 8);
        c.b.i32(2).i32(7).i32(5);
        cases.push_back(std::move(c));
    }
    {
        // A longer block follows the three numbers. The value 0xDEAD is passed over, and the one
        // after it becomes the lasso colour.
        Case c{"version 5", base(), true, 0, 7, 5, 1, 8, 0x11111111u, 0, true};
        c.b.u32(5);
        panelItem(c.b, 1);
        textItem(c.b, 8);
        c.b.i32(0).i32(7).i32(5).u32(1).u32(2).u32(3).u32(4).u32(0xDEAD).u32(0x11111111u).u8(1).u32(5);
        cases.push_back(std::move(c));
    }
    {
        // The row style is now a full panel item, so font 9 comes from the second one.
        Case c{"version 6", base(), true, 2, 7, 5, 1, 9, 0x22222222u, 0, true};
        c.b.u32(6);
        panelItem(c.b, 1);
        panelItem(c.b, 9);
        c.b.i32(2).i32(7).i32(5).u32(1).u32(2).u32(3).u32(4).u32(0xDEAD).u32(0x22222222u).u8(0).u32(5);
        cases.push_back(std::move(c));
    }
    {
        // The icon gap 4 sits right after the padding, and two picture ids close the record; the
        // first, 12, is the one checked.
        Case c{"version 7", base(), true, 2, 7, 5, 4, 9, 0x33333333u, 12, true};
        c.b.u32(7);
        panelItem(c.b, 1);
        panelItem(c.b, 9);
        c.b.i32(2).i32(7).i32(5).i32(4).u32(1).u32(2).u32(3).u32(4).u32(0xDEAD).u32(0x33333333u).u8(0).u32(5);
        c.b.u32(12).u32(13);
        cases.push_back(std::move(c));
    }
    {
        // The 0xDEAD value is gone, so the lasso colour comes one place earlier, and a final zero
        // byte switches sorting on a header click off.
        Case c{"version 8", base(), true, 2, 7, 5, 4, 9, 0x44444444u, 12, false};
        c.b.u32(8);
        panelItem(c.b, 1);
        panelItem(c.b, 9);
        c.b.i32(2).i32(7).i32(5).i32(4).u32(1).u32(2).u32(3).u32(4).u32(0x44444444u).u8(0).u32(5);
        c.b.u32(12).u32(13).u8(0);
        cases.push_back(std::move(c));
    }
    // Such a record is refused, and the expected values are the same defaults as for version 1.
    for (std::uint32_t bad : {0u, 10u, 0xFFFFFFFFu}) {
        Case c{"bad version", base(), false, 1, 3, 2, 1, 0, 0xC0000000u, 0, true};
        c.b.u32(bad);
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        ListControl_KGL t;
        MemoryStream_GP s;
        s.open(Storage_GP::kModeRead, c.b.b.data(), static_cast<std::uint32_t>(c.b.b.size()));
        EXPECT_EQ(t.read(s), c.ok) << c.what;
        EXPECT_EQ(t.getSelectionMode(), c.mode) << c.what;
        EXPECT_EQ(t.getColumnGap(), c.gap) << c.what;
        EXPECT_EQ(t.getRowPadding(), c.padding) << c.what;
        EXPECT_EQ(t.getIconGap(), c.iconGap) << c.what;
        EXPECT_EQ(t.getRowStyle().getFontId(), c.rowFont) << c.what;
        EXPECT_EQ(t.getLassoColour(), c.lasso) << c.what;
        EXPECT_EQ(t.getIconPictureId(), c.icon) << c.what;
        EXPECT_EQ(t.getSortOnHeaderClick(), c.sortClick) << c.what;
        // The text items carry "xyz", but the list does not keep it as the row style's text.
        EXPECT_TRUE(t.getRowStyle().getText().empty()) << c.what;
    }
}

TEST(ListControlRegistryTest, RegistersUnderItsName)
{
    // The registry is shared by the whole process, so it is cleared at both ends of the test.
    ControlRegistry::clear();
    ListControl_KGL::registerType();
    std::unique_ptr<Control_KGL> c(ControlRegistry::createControl("List"));
    ASSERT_NE(dynamic_cast<ListControl_KGL*>(c.get()), nullptr);
    EXPECT_EQ(c->getTypeName(), "List");
    ControlRegistry::clear();
}

TEST(ListControlHostileTest, DamagedPaddingAndGapsStayDefined)
{
    RegionPoolScope pool;
    resdoubles::Builder b;
    b.u32(6).i32(0).i32(0).i32(100).i32(100).u8(1).u32(0).u32(3);
    b.u32(4);
    b.u32(2).u32(1).u32(1).u32(0xFFB0B0B0u).u32(1).u32(0).u32(1).u32(1).u32(0).u32(0).u32(0).u32(0);
    b.i32(0).i32(0).i32(0).i32(0);
    b.u32(1).u32(1).u32(0).u32(0).u32(0).u32(0);
    // Mode, gap and padding of a version 4 record. The smallest 32-bit value is written as a
    // difference because 2147483648 is too large for an int before the minus is applied.
    b.i32(77).i32(-2147483647 - 1).i32(-2147483647 - 1);
    ListControl_KGL t;
    MemoryStream_GP s;
    s.open(Storage_GP::kModeRead, b.b.data(), static_cast<std::uint32_t>(b.b.size()));
    ASSERT_TRUE(t.read(s));
    // The record is accepted despite the padding, and the line height ends at 1 instead of zero or
    // below.
    EXPECT_EQ(t.getLineHeight(), 1);
    // Two such widths do not add up in 32 signed bits, so summing the columns is put to the test
    // along with the extreme gap.
    t.setColumnWidth(0, 2147483647);
    t.setColumnWidth(1, 2147483647);
    t.addRow();
    t.addRow();
    Picture_UIA p;
    ASSERT_TRUE(p.allocate(100, 100, true));
    t.draw(&p);
    sendPress(t, 50, 50);
    sendMove(t, 50, 50);
    sendWheel(t, 50, 50, -120);
    t.sortByColumn(0);
    // Draws once more with the grid lines on, after the mouse input and the sort.
    t.setGridLines(true);
    t.draw(&p);
}

} // namespace
