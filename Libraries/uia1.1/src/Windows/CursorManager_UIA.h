#pragma once

#include "Windows/WindowTypes_UIA.h"

#include <cstdint>

// The system cursors the library and KGL use. Loading fills the table of
// cursor handles; the platform makes the cursors themselves on its
// connection when that opens (no connection is needed to load), so the
// handles are process-wide and never destroyed while the library runs.
class CursorManager_UIA
{
public:
    enum Kind : std::uint32_t {
        arrow, // the default a window returns to
        cross,
        hand, // dragging over an accepting window
        text,
        no, // dragging over a window that does not accept
        sizeAll,
        sizeNESW,
        sizeNS,
        sizeNWSE,
        sizeWE, // list column borders
        upArrow,
        wait, // during a drop
        kindCount
    };

    CursorManager_UIA() = delete;

    // Fills the table; true. A second call does nothing.
    static bool load();
    // Empties the table: every handle is null afterwards.
    static void unload();
    static bool isLoaded();

    // The handle of a kind, null before load or for a kind out of range.
    static HCURSOR get(Kind kind);
    static HCURSOR getArrow() { return get(arrow); }
    static HCURSOR getHand() { return get(hand); }
    static HCURSOR getNo() { return get(no); }
    static HCURSOR getWait() { return get(wait); }
};
