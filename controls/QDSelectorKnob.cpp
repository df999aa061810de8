/*
 * Adds help texts, an Alt-click reset and a MIDI menu to the toolkit's selector. handleMessage
 * picks out the messages for these and passes the ones it has not answered on to the selector,
 * which does the dragging.
 */
#include "controls/QDSelectorKnob.h"

#include "Controls/LabelControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "forms/Sibrant/SibrantForm.h"

#include <cstdio>

QDSelectorKnob* QDSelectorKnob::create(SibrantForm* form, std::uint32_t id)
{
    return createKnob<QDSelectorKnob>(form, id);
}

QDSelectorKnob::QDSelectorKnob() = default;

QDSelectorKnob::~QDSelectorKnob() = default;

void QDSelectorKnob::attachOwner(ControlOwner_KGL* form)
{
    SelectorControl_KGL::attachOwner(form);
    setRotaryWrap(false);
}

bool QDSelectorKnob::handleMessage(std::uint32_t message, void* data)
{
    switch (message) {
    case ControlMessage_KGL::pointerEnter:
        showInfo(data);
        // Entering is answered here alone, while leaving also goes on to the selector.
        return true;
    case EventNumber_UIA::mouseMove:
        updateMidiInfo(data);
        break;
    case ControlMessage_KGL::pointerLeave:
        clearInfo();
        break;
    case EventNumber_UIA::mouseButton: {
        const auto* event = static_cast<const MouseEvent*>(data);
        if (!event)
            break;
        if (event->action == MouseAction_UIA::release) {
            // Releases of other buttons, and a right release on a knob that is not learnable, go
            // on to the selector.
            if (event->button != MouseButton_UIA::right || !learnable)
                break;
            // The press started a drag; it ends here, or the knob would
            // follow the pointer once the menu has gone.
            if (hasCapture())
                releaseCapture();
            if (SibrantForm* panel = getOwnerForm())
                panel->openMidiMenu(event->x, event->y, this);
            return true;
        }
        // Returning here keeps the press from the selector, so an Alt-click starts no drag.
        if (event->modifiers & Modifier_UIA::alt)
            return resetTo(defaultValue, event);
        updateMidiInfo(data);
        break;
    }
    default:
        break;
    }
    return SelectorControl_KGL::handleMessage(message, data);
}

bool QDSelectorKnob::resetTo(float value, const MouseEvent* event)
{
    setValue(value);
    // The record is filled after setValue and reads step and value back from the knob, so
    // listeners get what was stored rather than the argument.
    SelectorNotification record{EventNumber_UIA::mouseButton, event, getStepIndex(), getValue()};
    notify(ControlMessage_KGL::changed, &record, false);
    return true;
}

void QDSelectorKnob::showMidiAssignment(LabelControl_KGL* label)
{
    if (!label)
        return;
    SibrantForm* panel = getOwnerForm();
    // 16 shows as OMNI and -1, also used without a panel, as OFF; other states count channels from
    // 0, so 9 shows as 10.
    const std::int32_t receiver = panel ? panel->getMidiReceiverState() : -1;
    char channel[16];
    if (receiver == 16)
        std::snprintf(channel, sizeof channel, "OMNI");
    else if (receiver == -1)
        std::snprintf(channel, sizeof channel, "OFF");
    else
        std::snprintf(channel, sizeof channel, "%d", receiver + 1);

    char text[64];
    if (!learnable) {
        // A knob that cannot be learned shows controller 1 without asking the panel.
        std::snprintf(text, sizeof text, "MIDI CC = 1  CHAN = %s  ", channel);
    } else {
        const std::int32_t controller = panel ? panel->findMidiAssignment(localIndex, this) : -1;
        if (controller == -1)
            std::snprintf(text, sizeof text, "NO MIDI ASSIGNED ");
        else
            std::snprintf(text, sizeof text, "MIDI CC = %d  CHAN = %s  ", controller, channel);
    }
    label->setText(text);
}

void QDSelectorKnob::showValueText(const char* text)
{
    if (!valueDisplay)
        return;
    const char* shown = text ? text : "";
    // An unchanged text is not set again. Without a display nothing is remembered, so the text
    // still goes out once there is one.
    if (lastValueText == shown)
        return;
    valueDisplay->setText(shown);
    lastValueText = shown;
}
