/*
 * Turns a right press or double click on a key point into a snapshot request to the panel; other
 * messages go through the help line and on to the selector.
 */
#include "controls/QDFadeButton.h"

#include "Events/Events_UIA.h"
#include "controls/QDPlaceholder.h"

QDFadeButton* QDFadeButton::create(SibrantForm* form, std::uint32_t id, const char* name, const char* help)
{
    QDFadeButton* button = QDPlaceholder::replace<QDFadeButton, SelectorControl_KGL>(form, id, false);
    if (button) {
        button->setTexts(name, help);
        // The form must itself implement Panel; otherwise the cast gives null and right presses
        // are consumed without a request.
        button->panel = dynamic_cast<Panel*>(form);
    }
    return button;
}

QDFadeButton::QDFadeButton() = default;

QDFadeButton::~QDFadeButton() = default;

bool QDFadeButton::handleMessage(std::uint32_t message, void* data)
{
    const auto* event = static_cast<const MouseEvent*>(data);
    if (message == EventNumber_UIA::mouseButton && event && event->button == MouseButton_UIA::right &&
        event->action != MouseAction_UIA::release) {
        if (panel)
            panel->loadKeyPointSnapshot(event->x, event->y, getId());
        return true;
    }
    followPointer(message, data);
    return SelectorControl_KGL::handleMessage(message, data);
}
