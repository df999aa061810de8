#pragma once

#include <cstdint>

// Message numbers that KGL adds to those of the window library, and the
// records the control base sends with them. Each control family defines the
// record of its own 100001 notification beside its class.
namespace ControlMessage_KGL {

// Sent by a form to the control the pointer enters or leaves, with the
// MouseEvent of the move.
inline constexpr std::uint32_t pointerEnter = 1003;
inline constexpr std::uint32_t pointerLeave = 1004;

// To listeners: the control's value changed (family record). To a control:
// its mouse capture ends (the record is not read).
inline constexpr std::uint32_t changed = 100001;
// To listeners: the focus changed (ControlFocusNotification). To a control:
// end the edit in progress.
inline constexpr std::uint32_t focus = 100002;
// To listeners: a pair of values (ControlPairNotification).
inline constexpr std::uint32_t pair = 100003;

} // namespace ControlMessage_KGL

// Record of 100002 when a control gains or loses the keyboard focus. The two
// leading words are always 0; receivers read focused only.
struct ControlFocusNotification
{
    std::uint32_t source = 0;
    std::uint32_t event = 0;
    std::uint8_t focused = 0;
};

// Record of 100003.
struct ControlPairNotification
{
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};
