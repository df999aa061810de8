/*
 * These tests check menu objects against the store that holds the menus behind them. Menus are
 * created, filled and nested through the wrapper classes, and the results are read back both from
 * the wrappers and straight from MenuStore_UIA by handle. A wrapper carries only a handle into
 * that shared store, so several tests compare the store's menu count before and after to see what
 * was destroyed. The fixture prepares the key tables first, since shortcut labels are among the
 * expected texts.
 */
#include <gtest/gtest.h>

#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Menus/HMenuBar_UIA.h"
#include "Menus/HMenu_UIA.h"
#include "Menus/HPopupMenu_UIA.h"
#include "Menus/MenuStore_UIA.h"

#include <string>

namespace {

class Menus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Keys_UIA::buildTables();
        Keys_UIA::fillKeyNames();
    }
};

std::string itemText(const HMenu_UIA& menu, std::int32_t index)
{
    MenuItem_UIA item;
    return MenuStore_UIA::item(menu.getHandle(), index, &item) ? item.text : std::string("<none>");
}

TEST_F(Menus, InsertItemAnswersAndTexts)
{
    // The two lengths sit on either side of the limit: 999 characters are stored whole, while 1000
    // are refused, not shortened.
    const std::string longest(999, 'x');
    const std::string tooLong(1000, 'x');
    struct Case
    {
        const char* what;
        std::int32_t position;
        std::string label;
        std::uint32_t shortcut;
        std::int32_t answer;   // on a menu that holds two items already
        const char* text;      // null: nothing inserted
    };
    // An append answers the new item count, here 3. A given position is answered as it came, so 7
    // is answered with 7 although the item lands at index 2. A refusal answers 0. The shortcut
    // text follows the label after a tab, with the modifiers in front of the key; f1 + 3 stands
    // for F4.
    const Case cases[] = {
        {"append without shortcut", -1, "Open", 0, 3, "Open"},
        {"by position", 1, "Open", 0, 1, "Open"},
        {"past the end appends", 7, "Open", 0, 7, "Open"},
        {"Ctrl+Shift+S", -1, "Save", 'S' | Modifier_UIA::ctrl | Modifier_UIA::shift, 3, "Save\tCtrl+Shift+S"},
        {"Alt+F4", -1, "Quit", (Keys_UIA::f1 + 3) | Modifier_UIA::alt, 3, "Quit\tAlt+F4"},
        {"keypad key has no text", -1, "Pad", 'A' | keypadBit_UIA, 0, nullptr},
        {"Num Lock has no text", -1, "Num", Keys_UIA::numLock, 0, nullptr},
        {"999 characters fit", -1, longest, 0, 3, longest.c_str()},
        {"1000 characters are refused", -1, tooLong, 0, 0, nullptr},
        {"1000 characters with a position too", 0, tooLong, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        HPopupMenu_UIA menu;
        menu.create();
        menu.insertItem(-1, "first", 1, 0, 0);
        menu.insertItem(-1, "second", 2, 0, 0);
        EXPECT_EQ(menu.insertItem(c.position, c.label.c_str(), 42, 0, c.shortcut), c.answer) << c.what;
        // A refused insertion must leave the two starting items alone, so the count is checked as
        // well as the answer.
        if (!c.text)
        {
            EXPECT_EQ(menu.getItemCount(), 2) << c.what;
            continue;
        }
        ASSERT_EQ(menu.getItemCount(), 3) << c.what;
        // Turns the requested position into the real index: -1 and 7 both mean index 2, behind the
        // two starting items, while 1 stays 1.
        const std::int32_t at = (c.position < 0 || c.position > 2) ? 2 : c.position;
        EXPECT_EQ(itemText(menu, at), c.text) << c.what;
        EXPECT_EQ(menu.getItemId(at), 42u) << c.what;
        MenuItem_UIA item;
        MenuStore_UIA::item(menu.getHandle(), at, &item);
        EXPECT_EQ(item.data, c.shortcut) << c.what << ": the shortcut key is the item's data";
    }
}

TEST_F(Menus, TheFirstItemOfAnEmptyMenuAnswersOneAndHasNoTab)
{
    HPopupMenu_UIA menu;
    menu.create();
    EXPECT_EQ(menu.insertItem(-1, "Short", 5, 0, 0), 1);
    EXPECT_EQ(itemText(menu, 0), "Short");
    EXPECT_EQ(menu.getItemId(0), 5u);
    EXPECT_EQ(menu.getItemKind(0), HMenu_UIA::commandItem);
}

TEST_F(Menus, FlagsKindsAndIds)
{
    HPopupMenu_UIA menu;
    menu.create();
    HPopupMenu_UIA sub;
    sub.create();
    sub.insertItem(-1, "inner", 9, 0, 0);
    menu.insertItem(-1, "both", 3, HMenu_UIA::disabledFlag | HMenu_UIA::checkedFlag, 0);
    menu.insertSeparator(-1);
    EXPECT_EQ(menu.insertSubMenu(-1, "More", sub), 3);
    menu.insertItem(-1, "plain", 4, 0, 0);

    MenuItem_UIA item;
    ASSERT_TRUE(MenuStore_UIA::item(menu.getHandle(), 0, &item));
    EXPECT_EQ(item.state, MenuItem_UIA::disabled | MenuItem_UIA::checked);

    // The kinds follow the order of insertion: command 0, separator 2, sub-menu 1, command 0.
    const std::int32_t kinds[] = {0, 2, 1, 0};
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(menu.getItemKind(i), kinds[i]) << i;
    // An index past the end gives the same kind as a real command, so the kind alone does not
    // prove that an item exists. The id does not settle it either: a sub-menu item answers
    // noItemId just like index 17.
    EXPECT_EQ(menu.getItemKind(17), HMenu_UIA::commandItem);
    EXPECT_EQ(menu.getItemId(2), HMenu_UIA::noItemId);
    EXPECT_EQ(menu.getItemId(17), HMenu_UIA::noItemId);
    EXPECT_EQ(menu.getSubMenu(2).getHandle(), sub.getHandle());
    EXPECT_EQ(menu.getSubMenu(0).getHandle(), 0u);
    EXPECT_EQ(menu.getSubMenu(2).getItemId(0), 9u);
}

TEST_F(Menus, DestroyingTakesSubMenusAndStaleHandlesNameNothing)
{
    // Counts are compared with this starting value because the store is shared and may already
    // hold menus.
    const std::size_t before = MenuStore_UIA::getMenuCount();
    HMENU subHandle = 0;
    {
        HPopupMenu_UIA menu;
        menu.create();
        // The sub-menu's own object destroys it too: the second destruction
        // finds nothing and does no harm.
        HPopupMenu_UIA sub;
        subHandle = sub.create();
        HPopupMenu_UIA deeper;
        deeper.create();
        deeper.insertItem(-1, "leaf", 1, 0, 0);
        sub.insertSubMenu(-1, "deeper", deeper);
        // Menus that hold each other.
        deeper.insertSubMenu(-1, "back up", sub);
        // The sub-menu hangs in the menu twice and also forms a loop with the deeper one.
        // Destroying the top menu must still end, and must remove three menus, not more.
        menu.insertSubMenu(-1, "sub", sub);
        menu.insertSubMenu(-1, "sub again", sub);
        EXPECT_EQ(MenuStore_UIA::getMenuCount(), before + 3);
        menu.destroyMenu();
        EXPECT_EQ(MenuStore_UIA::getMenuCount(), before);
        EXPECT_EQ(menu.getHandle(), 0u);
        EXPECT_EQ(sub.getItemCount(), 0);
        EXPECT_EQ(sub.insertItem(-1, "late", 1, 0, 0), 0) << "counted on a menu that is gone";
        EXPECT_EQ(sub.getItemId(0), HMenu_UIA::noItemId);
    }
    EXPECT_FALSE(MenuStore_UIA::exists(subHandle));
    EXPECT_EQ(MenuStore_UIA::getMenuCount(), before);

    // A handle that names no menu cannot become a sub-menu.
    HPopupMenu_UIA menu;
    menu.create();
    // The wrapper is built from the old handle value, which the store no longer knows, so the
    // insertion answers 0 and adds no item.
    EXPECT_EQ(menu.insertSubMenu(-1, "gone", HMenu_UIA(subHandle)), 0);
    EXPECT_EQ(menu.getItemCount(), 0);
}

TEST_F(Menus, CreatingAgainReplacesTheOldMenu)
{
    const std::size_t before = MenuStore_UIA::getMenuCount();
    HPopupMenu_UIA menu;
    const HMENU first = menu.create();
    menu.insertItem(-1, "a", 1, 0, 0);
    menu.setTrackFirstSubMenu(true);
    // The second create destroys the first menu and starts afresh: new handle, no items, tracking
    // flag off. The store therefore grows by one menu in total, not two.
    const HMENU second = menu.create();
    EXPECT_NE(first, second);
    EXPECT_FALSE(MenuStore_UIA::exists(first));
    EXPECT_FALSE(menu.getTrackFirstSubMenu());
    EXPECT_EQ(menu.getItemCount(), 0);
    EXPECT_EQ(MenuStore_UIA::getMenuCount(), before + 1);
}

TEST_F(Menus, TheBaseWrapperAndTheMenuBarNeverDestroy)
{
    HPopupMenu_UIA owner;
    owner.create();
    {
        // Both wrappers go out of scope at the end of this block. The owner's menu must survive
        // that, together with the item added through the view.
        HMenu_UIA view(owner.getHandle());
        HMenuBar_UIA bar;
        view.insertItem(-1, "through a view", 1, 0, 0);
    }
    EXPECT_TRUE(MenuStore_UIA::exists(owner.getHandle()));
    EXPECT_EQ(owner.getItemCount(), 1);
}

} // namespace
