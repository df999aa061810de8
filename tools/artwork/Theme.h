#pragma once

#include <cstdint>

// The one look of the instrument: slate panels, dark teal displays, light
// text, cyan lines and amber for values and modulation. The menu, display
// and bar colours are the ones the editor's code itself uses.
namespace theme {

inline constexpr std::uint32_t panel = 0xFF3B4A52;       // panel texture base
inline constexpr std::uint32_t panelLight = 0xFF52656E;  // raised edges
inline constexpr std::uint32_t panelDark = 0xFF1E282D;   // wells, tracks, dividers
inline constexpr std::uint32_t display = 0xFF305A68;     // displays and meters
inline constexpr std::uint32_t menu = 0xFF8EA6B4;        // pop-up menus
inline constexpr std::uint32_t line = 0xFF85E1E1;        // cyan lines and hairlines
inline constexpr std::uint32_t teal = 0xFF5B9E9B;        // switched-on faces
inline constexpr std::uint32_t amber = 0xFFFBB728;       // values, modulation ranges
inline constexpr std::uint32_t orange = 0xFFFB7410;      // overload
inline constexpr std::uint32_t red = 0xFFE0412A;         // clip
inline constexpr std::uint32_t textLight = 0xFFE8EEF0;
inline constexpr std::uint32_t textDark = 0xFF1A2328;
inline constexpr std::uint32_t knobTop = 0xFF7A939E;
inline constexpr std::uint32_t knobBottom = 0xFF364650;
inline constexpr std::uint32_t pointer = 0xFFF4F7F8;
inline constexpr std::uint32_t clear = 0x00000000;

} // namespace theme
