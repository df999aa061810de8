/*
 * Reads the sender's id from a control notification and supplies the wheel delta per notch.
 */
#include "Events/Events_UIA.h"

#include "Controls/Control_UIA.h"

std::uint32_t getControlId(const ControlNotification_UIA* notification)
{
    if (!notification || !notification->control)
        return 0;
    return static_cast<std::uint32_t>(notification->control->getId());
}

std::uint32_t getWheelStep()
{
    return 120;
}
