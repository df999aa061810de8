/*
 * Turns pointer enter and leave messages into showInfo and clearInfo calls on the binding; data is
 * used only on enter.
 */
#include "controls/HelpLineRouting.h"

#include "Framework/ControlMessages_KGL.h"
#include "controls/QDSibrantControl.h"

bool routeHelpLine(QDSibrantControl& binding, std::uint32_t message, void* data)
{
    if (message == ControlMessage_KGL::pointerEnter) {
        binding.showInfo(data);
        return true;
    }
    if (message == ControlMessage_KGL::pointerLeave) {
        binding.clearInfo();
        return true;
    }
    return false;
}
