#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A menu of the window system as the library holds it: a handle naming a
// list of items. The handles are numbers handed out in turn and never used
// again, so a stale handle (a menu destroyed through one wrapper while
// another still holds it) names nothing instead of freed memory, and every
// operation on it fails harmlessly.
//
// Menus are built on any thread (the file lists are scanned on a worker
// while a progress dialog runs) and shown on the GUI thread, so the store is
// guarded by one lock; every operation takes it for its own duration only,
// and what is shown is a copy of the items taken when a menu level opens.
using HMENU = std::uint64_t;

struct MenuItem_UIA
{
    enum State : std::uint32_t {
        disabled = 1,
        checked = 2
    };

    std::string text;            // the label, a tab and the shortcut text when there is one
    std::uint32_t commandId = 0; // 0 for sub-menus and separators
    std::uint32_t state = 0;     // State bits
    bool separator = false;
    HMENU subMenu = 0;           // the sub-menu an item opens, 0 for others
    std::uint32_t data = 0;      // the item's own word (the shortcut key of a command)
};

class MenuStore_UIA
{
public:
    MenuStore_UIA() = delete;

    // A new, empty menu; never 0.
    static HMENU create();
    // Destroys the menu and, as the window system does, every sub-menu it
    // holds, however deep (each only once, also when it is held twice or the
    // menus hold each other). False for a handle that names no menu.
    static bool destroy(HMENU menu);
    static bool exists(HMENU menu);

    // Inserts before the item at position; -1 or a position past the end
    // appends. False for a handle that names no menu.
    static bool insert(HMENU menu, std::int32_t position, const MenuItem_UIA& item);
    // The number of items, 0 for a handle that names no menu.
    static std::int32_t count(HMENU menu);
    // A copy of one item; false when there is none at index.
    static bool item(HMENU menu, std::int32_t index, MenuItem_UIA* out);
    // A copy of every item (empty for a handle that names no menu).
    static std::vector<MenuItem_UIA> items(HMENU menu);

    // Menus alive (tests).
    static std::size_t getMenuCount();
};
