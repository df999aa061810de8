/*
 * Builds and queries menus whose items live in MenuStore_UIA, while the object itself works
 * through the handle in menu. The insert methods fill a MenuItem_UIA, pass it to the store and
 * then let insertAnswer work out the result. The getters fetch an item by index and fall back to a
 * fixed answer when there is none.
 */
#include "Menus/HMenu_UIA.h"

#include "Events/Keys_UIA.h"

#include <cstring>

namespace {

// The item text is built in a buffer of this size, which a label below
// 1000 characters with its shortcut text (at most 95) always fits.
constexpr std::size_t itemTextCapacity = 1100;

} // namespace

HMenu_UIA::~HMenu_UIA() = default;

std::int32_t HMenu_UIA::insertAnswer(std::int32_t position) const
{
    // Called after the insert, so for -1 the count already includes the new item: appending to
    // three items answers 4.
    return position == -1 ? getItemCount() : position;
}

std::int32_t HMenu_UIA::insertItem(std::int32_t position, const char* label, std::uint32_t commandId,
                                   std::uint32_t flags, std::uint32_t shortcutKey)
{
    const char* text = label ? label : "";
    const std::size_t length = std::strlen(text);
    // The longest accepted label, 999 characters, plus 95 of shortcut text and the terminator
    // takes 1095 of the 1100 bytes.
    if (length >= maxLabelLength)
        return 0;
    char buffer[itemTextCapacity];
    std::memcpy(buffer, text, length + 1);
    // The shortcut text starts on the label's terminator. A failure here leaves the menu
    // unchanged, as nothing has been inserted yet.
    if (!Keys_UIA::appendShortcutText(buffer + length, shortcutKey))
        return 0;

    MenuItem_UIA item;
    item.text = buffer;
    item.commandId = commandId;
    if (flags & disabledFlag)
        item.state |= MenuItem_UIA::disabled;
    if (flags & checkedFlag)
        item.state |= MenuItem_UIA::checked;
    item.data = shortcutKey;
    MenuStore_UIA::insert(menu, position, item);
    return insertAnswer(position);
}

std::int32_t HMenu_UIA::insertSubMenu(std::int32_t position, const char* label, const HMenu_UIA& subMenu)
{
    // The item refers to the submenu by handle, so a handle the store does not know adds nothing.
    if (MenuStore_UIA::exists(subMenu.menu))
    {
        MenuItem_UIA item;
        item.text = label ? label : "";
        item.subMenu = subMenu.menu;
        MenuStore_UIA::insert(menu, position, item);
    }
    return insertAnswer(position);
}

std::int32_t HMenu_UIA::insertSeparator(std::int32_t position)
{
    MenuItem_UIA item;
    item.separator = true;
    MenuStore_UIA::insert(menu, position, item);
    return insertAnswer(position);
}

HMenu_UIA HMenu_UIA::getSubMenu(std::int32_t index) const
{
    MenuItem_UIA item;
    if (!MenuStore_UIA::item(menu, index, &item))
        return HMenu_UIA();
    return HMenu_UIA(item.subMenu);
}

std::int32_t HMenu_UIA::getItemKind(std::int32_t index) const
{
    MenuItem_UIA item;
    // A missing item also answers commandItem, so only an index below getItemCount gives a
    // meaningful kind.
    if (!MenuStore_UIA::item(menu, index, &item))
        return commandItem;
    if (item.subMenu)
        return subMenuItem;
    return item.separator ? separatorItem : commandItem;
}

std::int32_t HMenu_UIA::getItemCount() const
{
    return MenuStore_UIA::count(menu);
}

std::uint32_t HMenu_UIA::getItemId(std::int32_t index) const
{
    MenuItem_UIA item;
    if (!MenuStore_UIA::item(menu, index, &item) || item.subMenu)
        return noItemId;
    return item.commandId;
}

void HMenu_UIA::destroyMenu()
{
    MenuStore_UIA::destroy(menu);
    menu = 0;
}
