#pragma once

#include <cstdint>

// The event vocabulary of the window library: an event is a message number
// and a pointer to the payload record that goes with it. A target answers
// whether it consumed the event. Key, character and command events that a
// window does not consume go on to the application object; mouse, paint and
// window notifications do not.

class Control_UIA;
class DeviceContext_UIA;
class EventTimerSubscription_UIA;
class HMenu_UIA;

namespace EventNumber_UIA {

inline constexpr std::uint32_t controlNotification = 1; // ControlNotification_UIA
inline constexpr std::uint32_t timer = 2;               // TimerEvent, to the subscriber only

inline constexpr std::uint32_t mouseButton = 1000; // MouseEvent (button, action)
inline constexpr std::uint32_t mouseMove = 1001;   // MouseEvent
inline constexpr std::uint32_t mouseWheel = 1002;  // MouseEvent (delta)

inline constexpr std::uint32_t keyDown = 1100;   // KeyEvent
inline constexpr std::uint32_t keyUp = 1101;     // KeyEvent (firstPress unused)
inline constexpr std::uint32_t character = 1102; // CharacterEvent

inline constexpr std::uint32_t command = 1200;        // CommandEvent
inline constexpr std::uint32_t updateMenuItem = 1201; // MenuItemEvent
inline constexpr std::uint32_t menuOpening = 1202;    // MenuOpenEvent

// In-window drag and drop (records of the drag manager).
inline constexpr std::uint32_t dragOver = 1300;
inline constexpr std::uint32_t dragDrop = 1301;
inline constexpr std::uint32_t dragBeforeDrop = 1302;
inline constexpr std::uint32_t dragLeave = 1303;
inline constexpr std::uint32_t dragEnd = 1304;

// To the application object only.
inline constexpr std::uint32_t applicationActivated = 10000;   // no payload
inline constexpr std::uint32_t applicationDeactivated = 10001; // no payload
inline constexpr std::uint32_t quitQuery = 10002;              // AllowEvent

// Window and dialog notifications; none of them bubbles.
inline constexpr std::uint32_t windowCreated = 1000000;
inline constexpr std::uint32_t windowDestroyed = 1000001;
inline constexpr std::uint32_t paint = 1000002;       // PaintEvent
inline constexpr std::uint32_t sizeChanged = 1000003; // not sent while minimised
inline constexpr std::uint32_t broughtToTop = 1000004;
inline constexpr std::uint32_t windowActivated = 1000005;
inline constexpr std::uint32_t windowDeactivated = 1000006;
inline constexpr std::uint32_t captureLost = 1000007;
inline constexpr std::uint32_t focusLost = 1000008;
inline constexpr std::uint32_t closeRequest = 1000009; // AllowEvent
inline constexpr std::uint32_t dialogCancelled = 1000010;

} // namespace EventNumber_UIA

// Modifier bits of every MouseEvent and KeyEvent, from the keyboard state at
// the time the input is handled.
namespace Modifier_UIA {
inline constexpr std::uint32_t shift = 0x10000000;
inline constexpr std::uint32_t ctrl = 0x20000000;
inline constexpr std::uint32_t alt = 0x40000000;
} // namespace Modifier_UIA

// Mouse buttons, also as a bit set when the current button state is asked.
namespace MouseButton_UIA {
inline constexpr std::uint32_t left = 1;
inline constexpr std::uint32_t right = 2;
inline constexpr std::uint32_t middle = 4;
} // namespace MouseButton_UIA

namespace MouseAction_UIA {
inline constexpr std::uint32_t press = 1;
inline constexpr std::uint32_t release = 2;
inline constexpr std::uint32_t doubleClick = 3;
} // namespace MouseAction_UIA

// The bit a key code carries when the key is on the keypad.
inline constexpr std::uint32_t keypadBit_UIA = 0x800000;

// Payload of 1: sent by a bound uia control to its dialog.
struct ControlNotification_UIA
{
    Control_UIA* control = nullptr;
    std::uint32_t code = 0;
    std::uint32_t param = 0;
};

// Payload of 2.
struct TimerEvent
{
    EventTimerSubscription_UIA* subscription = nullptr;
    std::uint32_t periodMs = 0;
};

// Payload of 1000, 1001 and 1002 (and of KGL's enter and leave events).
// Coordinates are client pixels of the window that received the input;
// button and action are set for 1000 only, delta for 1002 only (120 per
// notch, positive away from the user).
struct MouseEvent
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t button = 0;
    std::uint32_t action = 0;
    std::int32_t delta = 0;
};

// Payload of 1100 and 1101. key: the library key code with the keypad bit
// and the modifier bits; scanKey: the key code found from the hardware scan
// code, without modifiers; firstPress: 1 for the first key-down, 0 for the
// auto-repeats.
struct KeyEvent
{
    std::uint32_t key = 0;
    std::uint32_t scanKey = 0;
    std::uint8_t firstPress = 0;
};

// Payload of 1102: the low byte of the system's character code.
struct CharacterEvent
{
    std::uint8_t character = 0;
};

// Payload of 1200.
struct CommandEvent
{
    std::uint32_t commandId = 0;
};

// Payload of 1201: one menu item is about to be shown.
struct MenuItemEvent
{
    std::uint32_t commandId = 0;
    HMenu_UIA* menu = nullptr;
};

// Payload of 1202: a menu is about to open.
struct MenuOpenEvent
{
    std::int32_t marker = -1;
    HMenu_UIA* menu = nullptr;
};

// Payload of 10002 and 1000009: preset to 1; a handler clears it to refuse.
struct AllowEvent
{
    std::uint8_t allow = 1;
};

// Payload of 1000002.
struct PaintEvent
{
    DeviceContext_UIA* dc = nullptr;
};

// The id of the control that sent a uia control notification (0 for a
// record without a control).
std::uint32_t getControlId(const ControlNotification_UIA* notification);

// Wheel delta of one notch; controls divide the delta by it.
std::uint32_t getWheelStep();
