/*
 * Hands out cursor handles as addresses in a constant table, with one flag, switched by load and
 * unload, deciding whether get answers them or null.
 */
#include "Windows/CursorManager_UIA.h"

namespace {

// The handles point into this table; a handle's record names its kind.
constexpr Cursor_UIA records[CursorManager_UIA::kindCount] = {
    {CursorManager_UIA::arrow},    {CursorManager_UIA::cross},    {CursorManager_UIA::hand},
    {CursorManager_UIA::text},     {CursorManager_UIA::no},       {CursorManager_UIA::sizeAll},
    {CursorManager_UIA::sizeNESW}, {CursorManager_UIA::sizeNS},   {CursorManager_UIA::sizeNWSE},
    {CursorManager_UIA::sizeWE},   {CursorManager_UIA::upArrow},  {CursorManager_UIA::wait},
};

bool loaded = false;

} // namespace

bool CursorManager_UIA::load()
{
    loaded = true;
    return true;
}

void CursorManager_UIA::unload()
{
    loaded = false;
}

bool CursorManager_UIA::isLoaded()
{
    return loaded;
}

HCURSOR CursorManager_UIA::get(Kind kind)
{
    if (!loaded || kind >= kindCount)
        return nullptr;
    // The kind is the index, so the rows of records must keep the order of the Kind enum; two
    // swapped rows would give the wrong cursors.
    return &records[kind];
}
