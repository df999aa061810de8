#pragma once

#include <cstdint>

// The one look of the instrument. Every panel follows these rules, so that
// the editor reads as one instrument from the header to the last panel.
//
// Ground and grid
//   - Every panel stands on the slate tile (picture 109): a plain panel has
//     it as its framed background, a panel with burned-in captions gets a
//     picture of its own made from the same tile ("background panel <id>"
//     in its form description), so the texture runs on unbroken.
//   - The grid is 4 pixels; controls of a row share their top edge and a
//     pitch of 40 pixels for knobs (32 + 8), 4 pixels between switches.
//   - x 0..11 is the side rail's: the rail (picture 133, a label on layer 1,
//     x 1..9, tiled down the panel's whole height) runs through every panel
//     of a group; a cap (a bolt, picture 134, 8 x 8, layer 2, on the rail at
//     the panel's bottom edge, or its top edge for an upper cap) ends it on
//     the last panel of a group and starts it on the first. The header's
//     connector (picture 135) leads the rail down to the panels below. Content starts at x 12
//     and ends at x 717 (12 pixels from the right edge).
//   - A 64-pixel panel has three bands: the section titles (y 2..14), the
//     controls (y 16..48) and the captions (y 49..61).
//
// Sections and type (DejaVu Sans, rendered at the size it is shown)
//   - A section is a recessed frame (section line: 6 pixels between
//     sections); its title sits inside at the top left, 6 pixels in and 2
//     down, in capitals, bold 11 px light (font 4).
//   - A caption sits centred under its control (knobs, menus, value
//     fields) or left of it in a row, never over it, in regular 10 px muted
//     light (font 6). Switch texts are on the face, bold 9 px (font 12).
//   - Values are mono 11 px cyan (font 7); the help line's name bold 11 px
//     light, its help text regular 11 px light (font 3).
//
// Colours and what they mean (colour never carries a meaning alone)
//   - slate (panel, panelLight, panelDark): the ground, raised edges, wells.
//   - cyan (line): values. The lit arc of a knob from its origin (from the
//     centre for bipolar knobs), an on switch (a lit bar on a teal face, and
//     its border lights: shape and colour change together), a meter's body.
//   - amber: modulation. The modulation range on the knobs' outer ring and
//     the depth bars of sliders.
//   - orange and red: warnings and peaks only (a meter's top, clipping).
//
// Knobs
//   - 40 pixels (picture 112 unipolar, 116 bipolar) for a panel's main
//     controls, 32 pixels (113, 117) for the rest; 128 frames. From the
//     outside in: the modulation ring (dark until the range strips 155/1
//     and 153/3 light it), the value track with the lit arc, the cap with
//     a light pointer from the middle to its rim. Knobs drag vertically
//     with sensitivity 0.25: the whole range over four knob heights.
//
// Meters
//   - A meter's scale stands beside it ("dbscale" in a description): the
//     numbers 0, 24, 48 and 72 (dB below full scale, font 2, 9 px),
//     right-aligned against the meter at the levels the meters show them
//     (92 dB over the meter's height).
namespace theme {

inline constexpr std::uint32_t panel = 0xFF3B4A52;       // panel texture base
inline constexpr std::uint32_t panelLight = 0xFF52656E;  // raised edges
inline constexpr std::uint32_t panelDark = 0xFF1E282D;   // wells, tracks, dividers
inline constexpr std::uint32_t display = 0xFF305A68;     // displays and meters
inline constexpr std::uint32_t menu = 0xFF8EA6B4;        // pop-up menus
inline constexpr std::uint32_t line = 0xFF85E1E1;        // cyan: values, on, lit arcs
inline constexpr std::uint32_t teal = 0xFF5B9E9B;        // switched-on faces
inline constexpr std::uint32_t amber = 0xFFFBB728;       // modulation ranges
inline constexpr std::uint32_t orange = 0xFFFB7410;      // overload
inline constexpr std::uint32_t red = 0xFFE0412A;         // clip
inline constexpr std::uint32_t textLight = 0xFFE8EEF0;
inline constexpr std::uint32_t textMuted = 0xFFA9BBC3;   // captions
inline constexpr std::uint32_t textDark = 0xFF1A2328;
inline constexpr std::uint32_t knobTop = 0xFF7A939E;
inline constexpr std::uint32_t knobBottom = 0xFF364650;
inline constexpr std::uint32_t pointer = 0xFFF4F7F8;
inline constexpr std::uint32_t clear = 0x00000000;

// The fonts the rules name (ids of the library's picture fonts).
inline constexpr std::uint32_t titleFont = 4;
inline constexpr std::uint32_t captionFont = 6;
inline constexpr std::uint32_t valueFont = 7;
inline constexpr std::uint32_t scaleFont = 2;
inline constexpr std::uint32_t switchFont = 12;

// The side rail and the content area.
inline constexpr int railLeft = 1;
inline constexpr int railWidth = 8;
inline constexpr int contentLeft = 12;
inline constexpr int contentRight = 717;

} // namespace theme
