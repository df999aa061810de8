#pragma once

#include <cstdint>

// Handles of system objects as the window library passes them around.
//
// HWND is the system window: an X window id on this platform (0 = none).
// HCURSOR names one of the library's cursors (CursorManager_UIA); the
// platform turns it into a cursor of its own connection, so a handle stays
// valid when the connection is closed and opened again.

using HWND = unsigned long;

struct Cursor_UIA
{
    std::uint32_t kind; // CursorManager_UIA::Kind
};
using HCURSOR = const Cursor_UIA*;

// Style bits of a window to create (the system's classic numbers, so that the
// creating code reads as everywhere else).
namespace WindowStyle_UIA {
inline constexpr std::uint32_t popup = 0x80000000;   // a top-level window without decoration
inline constexpr std::uint32_t child = 0x40000000;   // inside its parent window
inline constexpr std::uint32_t visible = 0x10000000; // shown right after creation
inline constexpr std::uint32_t tabStop = 0x00010000;
} // namespace WindowStyle_UIA

namespace WindowExStyle_UIA {
inline constexpr std::uint32_t controlParent = 0x00010000;
} // namespace WindowExStyle_UIA
