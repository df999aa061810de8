/*
 * Fills a popup menu, reads its rows back and refills it. Callers depend on the row index being
 * the choice number, so adding a row must return the next index from 0, and clearing must restart
 * the count and drop the selected and highlighted rows.
 */
#include "Menus/PopupMenu_KGL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a list filler does: clear, then one row per choice, so that the row
// index is the choice number.
void fill(PopupMenu_KGL& menu, int count)
{
    menu.removeAllItems();
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(menu.addItem(("choice " + std::to_string(i)).c_str(), nullptr, 0), i);
}

} // namespace

TEST(PopupMenu, AFilledMenuNumbersItsRowsInOrder)
{
    PopupMenu_KGL menu;
    EXPECT_EQ(menu.getItemCount(), 0);
    EXPECT_EQ(menu.getSelectedIndex(), -1);
    EXPECT_EQ(menu.getHighlightIndex(), -1);
    fill(menu, 16);
    ASSERT_EQ(menu.getItemCount(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const PopupMenuItem* item = menu.getItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, "choice " + std::to_string(i));
        EXPECT_EQ(item->altText, item->text);
        EXPECT_EQ(item->id, 0);
        EXPECT_FALSE(item->isSeparator);
    }
    // Both ends are out of range: with 16 rows the valid indices are 0 to 15, and asking beyond
    // them gives null.
    EXPECT_EQ(menu.getItem(-1), nullptr);
    EXPECT_EQ(menu.getItem(16), nullptr);
}

TEST(PopupMenu, RowsSeparatorsAndAlternativeTexts)
{
    struct Row
    {
        const char* text;
        const char* altText; // null: the text stands in
        int id;
        bool separator;
        const char* wantText;
        const char* wantAlt;
        int wantId;
    };
    // A row with null text is still an ordinary item: it keeps its id 9 and reads as empty text.
    // Only addSeparator sets the separator mark, and its id reads -1.
    const Row rows[] = {
        {"Learn", nullptr, 3, false, "Learn", "Learn", 3},
        {nullptr, nullptr, 0, true, "", "", -1},
        {" 512", "512 bands", -7, false, " 512", "512 bands", -7},
        {nullptr, nullptr, 9, false, "", "", 9},
        {"", "alt", 1, false, "", "alt", 1},
    };
    PopupMenu_KGL menu;
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
    {
        const Row& r = rows[i];
        // A separator takes up an index like an item does, so " 512" after it becomes row 2.
        EXPECT_EQ(r.separator ? menu.addSeparator() : menu.addItem(r.text, r.altText, r.id), i);
    }
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i)
    {
        const PopupMenuItem* item = menu.getItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, rows[i].wantText) << i;
        EXPECT_EQ(item->altText, rows[i].wantAlt) << i;
        EXPECT_EQ(item->id, rows[i].wantId) << i;
        EXPECT_EQ(item->isSeparator != 0, rows[i].separator) << i;
    }
}

TEST(PopupMenu, RefillingClearsTheRowsAndTheIndices)
{
    PopupMenu_KGL menu;
    fill(menu, 5);
    // Rows 3 and 4 exist among five but not among two, so an index surviving the refill would
    // point past the end.
    menu.setSelectedIndex(3);
    menu.setHighlightIndex(4);
    fill(menu, 2); // starts with removeAllItems
    EXPECT_EQ(menu.getItemCount(), 2);
    EXPECT_EQ(menu.getSelectedIndex(), -1);
    EXPECT_EQ(menu.getHighlightIndex(), -1);
    EXPECT_EQ(menu.getItem(1)->text, "choice 1");
    menu.removeAllItems();
    EXPECT_EQ(menu.getItemCount(), 0);
    EXPECT_EQ(menu.addItem("again", nullptr, 0), 0);
}
