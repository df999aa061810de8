/*
 * Fills event records and sends them straight to one control, with no form manager in between, so
 * coordinates reach the control exactly as given. The mouse senders share mouseEvent, and the
 * press, release and double-click ones go through sendButton. Each record lives on the sender's
 * stack for the length of the call, and the single-event senders return the control's own answer.
 */
#pragma once

// Builders of the mouse, key and character records controls receive, and
// small senders for them.

#include "Control_KGL.h"
#include "Events/Events_UIA.h"

#include <cstdint>
#include <string>

namespace kgltest {

inline MouseEvent mouseEvent(std::int32_t x, std::int32_t y, std::uint32_t button = 0, std::uint32_t action = 0,
                             std::uint32_t modifiers = 0, std::int32_t delta = 0)
{
    MouseEvent e;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    e.button = button;
    e.action = action;
    e.delta = delta;
    return e;
}

// The action comes before the button here, the reverse of mouseEvent's order; both are plain
// integers, so a swap would still compile.
inline bool sendButton(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t action,
                       std::uint32_t modifiers = 0, std::uint32_t button = MouseButton_UIA::left)
{
    MouseEvent e = mouseEvent(x, y, button, action, modifiers);
    return c.send(EventNumber_UIA::mouseButton, &e);
}

inline bool sendPress(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    return sendButton(c, x, y, MouseAction_UIA::press, modifiers);
}

inline bool sendRelease(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    return sendButton(c, x, y, MouseAction_UIA::release, modifiers);
}

inline bool sendDoubleClick(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    return sendButton(c, x, y, MouseAction_UIA::doubleClick, modifiers);
}

inline bool sendMove(Control_KGL& c, std::int32_t x, std::int32_t y, std::uint32_t modifiers = 0)
{
    MouseEvent e = mouseEvent(x, y, 0, 0, modifiers);
    return c.send(EventNumber_UIA::mouseMove, &e);
}

inline bool sendWheel(Control_KGL& c, std::int32_t x, std::int32_t y, std::int32_t delta, std::uint32_t modifiers = 0)
{
    MouseEvent e = mouseEvent(x, y, 0, 0, modifiers, delta);
    return c.send(EventNumber_UIA::mouseWheel, &e);
}

// One record serves all the ticks, and a count of zero or less sends nothing.
inline void sendTicks(Control_KGL& c, int count)
{
    TimerEvent t;
    for (int i = 0; i < count; ++i)
        c.send(EventNumber_UIA::timer, &t);
}

inline bool sendKey(Control_KGL& c, std::uint32_t key, bool firstPress = true)
{
    KeyEvent e;
    e.key = key;
    // The scan key keeps only the low 16 bits, so modifier bits above them stay in key alone.
    e.scanKey = key & 0xFFFF;
    e.firstPress = firstPress ? 1 : 0;
    return c.send(EventNumber_UIA::keyDown, &e);
}

inline bool sendChar(Control_KGL& c, unsigned char ch)
{
    CharacterEvent e;
    e.character = ch;
    return c.send(EventNumber_UIA::character, &e);
}

// Typing as the window layer delivers it: a key-down, then the character.
inline void typeText(Control_KGL& c, const std::string& text)
{
    // Going through unsigned char keeps bytes above 127 positive.
    for (unsigned char ch : text) {
        std::uint32_t key = 0;
        if (ch >= 'a' && ch <= 'z')
            key = static_cast<std::uint32_t>(ch - 'a' + 'A');
        else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
            key = ch;
        else if (ch == ' ')
            key = 19;
        // Letters share the upper-case code and differ by the shift bit: 'a' sends 65, 'A' sends
        // 65 with shift. A character without a code here, such as '.', sends no key-down.
        if (key != 0)
            sendKey(c, (ch >= 'A' && ch <= 'Z') ? key | Modifier_UIA::shift : key);
        // Sent whatever the key-down returned, so a control that handles the key still receives
        // the character.
        sendChar(c, ch);
    }
}

} // namespace kgltest
