#pragma once

#include "Menus/MenuStore_UIA.h"

#include <cstdint>

// A menu of the window system, held by its handle. This base never destroys
// the menu it wraps: a sub-menu obtained with getSubMenu is such a
// non-owning wrapper, and wrappers may be copied freely. HPopupMenu_UIA is
// the owning kind.
//
// Items are commands (a label, a command number, a state and an optional
// keyboard shortcut whose text follows the label after a tab), sub-menus and
// separators.
class HMenu_UIA
{
public:
    enum ItemKind : std::int32_t {
        commandItem = 0,
        subMenuItem = 1,
        separatorItem = 2
    };
    // Flags of insertItem.
    enum ItemFlag : std::uint32_t {
        disabledFlag = 1,
        checkedFlag = 2
    };
    // Labels of this many characters or more are refused.
    static constexpr std::size_t maxLabelLength = 1000;
    // What getItemId answers for items without a command.
    static constexpr std::uint32_t noItemId = 0xFFFFFFFF;

    HMenu_UIA() = default;
    explicit HMenu_UIA(HMENU menu)
        : menu(menu)
    {
    }
    HMenu_UIA(const HMenu_UIA&) = default;
    HMenu_UIA& operator=(const HMenu_UIA&) = default;
    // Leaves the menu alone.
    virtual ~HMenu_UIA();

    // Inserts a command item before position (-1 appends). Its text is the
    // label followed by the shortcut text of shortcutKey (a tab, the
    // modifiers and the key name; nothing for key 0); flags 1 disable it, 2
    // check it; the shortcut key is kept as the item's data. A label of 1000
    // characters or more, or a shortcut key that has no text, inserts
    // nothing and answers 0. Otherwise answers position, or for -1 the number
    // of items after the insertion.
    std::int32_t insertItem(std::int32_t position, const char* label, std::uint32_t commandId, std::uint32_t flags,
                            std::uint32_t shortcutKey);
    // Inserts an item that opens subMenu; answers as insertItem. A sub-menu
    // handle that names no menu inserts nothing.
    std::int32_t insertSubMenu(std::int32_t position, const char* label, const HMenu_UIA& subMenu);
    // Inserts a separator line; answers as insertItem.
    std::int32_t insertSeparator(std::int32_t position);

    // The sub-menu the item at index opens, as a non-owning wrapper (of 0
    // when that item opens none).
    HMenu_UIA getSubMenu(std::int32_t index) const;
    // 0 command, 1 sub-menu, 2 separator; 0 for an index without an item.
    std::int32_t getItemKind(std::int32_t index) const;
    std::int32_t getItemCount() const;
    // The command number of the item at index; 0xFFFFFFFF for a sub-menu or
    // an index without an item.
    std::uint32_t getItemId(std::int32_t index) const;
    // Destroys the menu (and its sub-menus); the handle becomes 0.
    void destroyMenu();

    HMENU getHandle() const { return menu; }

protected:
    std::int32_t insertAnswer(std::int32_t position) const;

    HMENU menu = 0;
};
