/*
 * Keeps menus as vectors of items in one process-wide map keyed by handle, and works on them under
 * a single mutex. create adds an empty entry, insert grows it, and destroy removes it together
 * with the sub-menus reachable from it. Lookups hand out copies and never a reference into the
 * map, so what a caller holds stays valid while another thread changes or destroys the menu.
 */
#include "Menus/MenuStore_UIA.h"

#include <mutex>
#include <unordered_map>

namespace {

// The window system's menus: what the system keeps behind its menu handles.
struct Store
{
    std::mutex lock;
    std::unordered_map<HMENU, std::vector<MenuItem_UIA>> menus;
    // Raised before use, so the first handle is 1 and 0 stays free to mean no menu.
    HMENU lastHandle = 0;
};

Store& store()
{
    // Built on the first call; the language guards this initialisation, so the first callers may
    // be on different threads.
    static Store instance;
    return instance;
}

} // namespace

HMENU MenuStore_UIA::create()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const HMENU handle = ++s.lastHandle;
    s.menus.emplace(handle, std::vector<MenuItem_UIA>{});
    return handle;
}

bool MenuStore_UIA::destroy(HMENU menu)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.menus.find(menu) == s.menus.end())
        return false;
    // Without recursion: a deep chain of sub-menus cannot run out of stack,
    // and a menu met twice is gone the second time.
    std::vector<HMENU> pending{menu};
    // If menu 1 holds 2 twice and 2 holds 1, erasing 1 leaves 2 and 2 pending. The first 2 taken
    // is erased and pushes 1; that 1 and the other 2 are then not found, and the loop ends.
    while (!pending.empty())
    {
        const HMENU next = pending.back();
        pending.pop_back();
        const auto it = s.menus.find(next);
        if (it == s.menus.end())
            continue;
        for (const MenuItem_UIA& item : it->second)
            if (item.subMenu)
                pending.push_back(item.subMenu);
        // Comes after the loop over the items, which live in the entry erased here.
        s.menus.erase(it);
    }
    return true;
}

bool MenuStore_UIA::exists(HMENU menu)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.menus.find(menu) != s.menus.end();
}

// Does not check that item.subMenu names a menu or that it leads back to this one; destroy copes
// with both.
bool MenuStore_UIA::insert(HMENU menu, std::int32_t position, const MenuItem_UIA& item)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.menus.find(menu);
    if (it == s.menus.end())
        return false;
    std::vector<MenuItem_UIA>& list = it->second;
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        list.push_back(item);
    else
        list.insert(list.begin() + position, item);
    return true;
}

std::int32_t MenuStore_UIA::count(HMENU menu)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.menus.find(menu);
    return it == s.menus.end() ? 0 : static_cast<std::int32_t>(it->second.size());
}

bool MenuStore_UIA::item(HMENU menu, std::int32_t index, MenuItem_UIA* out)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.menus.find(menu);
    if (it == s.menus.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
        return false;
    // A null out turns the call into a plain test for the item.
    if (out)
        *out = it->second[static_cast<std::size_t>(index)];
    return true;
}

std::vector<MenuItem_UIA> MenuStore_UIA::items(HMENU menu)
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.menus.find(menu);
    // The copy is complete before guard releases the lock.
    return it == s.menus.end() ? std::vector<MenuItem_UIA>{} : it->second;
}

std::size_t MenuStore_UIA::getMenuCount()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.menus.size();
}
