/*
 * Swaps a placeholder for a switch and, while it is visible, updates the help line before the
 * toolkit handles each message.
 */
#include "controls/QDSwitch.h"

#include "controls/QDPlaceholder.h"

QDSwitch* QDSwitch::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    return QDPlaceholder::replaceNamed<QDSwitch, SwitchControl_KGL>(form, id, name, help);
}

QDSwitch::QDSwitch() = default;

QDSwitch::~QDSwitch() = default;

bool QDSwitch::handleMessage(std::uint32_t message, void* data)
{
    if (isVisible())
        followPointer(message, data);
    // The base alone decides the result.
    return SwitchControl_KGL::handleMessage(message, data);
}

void QDSwitch::showInfo(void*)
{
    showName();
    showHelp();
}

void QDSwitch::updateMidiInfo(void*) {}
