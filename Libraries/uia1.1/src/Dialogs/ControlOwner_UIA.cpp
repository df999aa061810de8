/*
 * Supplies the defaults for an owner without items: notifications and events come back unhandled,
 * there is no window handle, and lookups go through a map of plain pointers that releaseControls
 * empties without deleting the controls.
 */
#include "Dialogs/ControlOwner_UIA.h"

ControlOwner_UIA::~ControlOwner_UIA() = default;

bool ControlOwner_UIA::isItemBased() const
{
    return false;
}

bool ControlOwner_UIA::onControlNotification(Control_UIA*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return false;
}

bool ControlOwner_UIA::send(std::uint32_t, void*)
{
    return false;
}

void ControlOwner_UIA::releaseControls()
{
    controlsById.clear();
    controls.clear();
}

HWND ControlOwner_UIA::getHWND() const
{
    return 0;
}

Control_UIA* ControlOwner_UIA::getControl(std::int32_t id) const
{
    const auto it = controlsById.find(id);
    return it == controlsById.end() ? nullptr : it->second;
}
