#pragma once

#include "Windows/WindowTypes_UIA.h"

#include <cstdint>
#include <map>
#include <vector>

class Control_UIA;

// What a dialog offers the window library's own controls: they are bound to
// the dialog's items by id, report to it (event 1) and are released with
// it. The dialogs of this system have no items (their content is a window of
// KGL forms), so no control is ever registered; the interface is kept for
// dialogs that would have them.
class ControlOwner_UIA
{
public:
    ControlOwner_UIA() = default;
    virtual ~ControlOwner_UIA();
    ControlOwner_UIA(const ControlOwner_UIA&) = delete;
    ControlOwner_UIA& operator=(const ControlOwner_UIA&) = delete;

    virtual bool isItemBased() const;
    // A notification of a bound control; false here (not handled).
    virtual bool onControlNotification(Control_UIA* control, std::uint32_t id, std::uint32_t code,
                                       std::uint32_t param);
    // An event to the owner; not consumed here.
    virtual bool send(std::uint32_t message, void* data);
    // Lets go of every registered control.
    virtual void releaseControls();
    virtual HWND getHWND() const;

    // The control registered under id, or null.
    Control_UIA* getControl(std::int32_t id) const;

private:
    std::map<std::int32_t, Control_UIA*> controlsById;
    std::vector<Control_UIA*> controls;
};
