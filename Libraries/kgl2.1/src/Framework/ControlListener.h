#pragma once

#include <cstdint>

// What a control (or a popup menu) reports to: the panel or the control that
// embeds it. The sender passes its own id, never a pointer to itself, so a
// listener serving several controls tells them apart by id. The record that
// data points to belongs to the sender's family of notifications.
class ControlListener
{
public:
    virtual ~ControlListener();

    // Answers whether the listener handled the message.
    virtual bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) = 0;
};
