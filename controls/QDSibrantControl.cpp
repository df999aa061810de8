/*
 * Keeps a control's parameter binding and its descriptive texts, and copies them to the help-line
 * labels. setOwner has to come before setAutomationIndex, which reaches the model through the
 * owner to fetch the parameter's name. Labels are optional, so each is checked before it is
 * written. followPointer drives showInfo and clearInfo, and showMidiAssignment is the hook through
 * which a derived class fills the MIDI label.
 */
#include "controls/QDSibrantControl.h"

#include "Controls/LabelControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Lumivant APP/SibrantAppAutomation.h"
#include "forms/Sibrant/SibrantForm.h"

#include <cstring>

namespace {

// Texts that were never set read "Kolm".
constexpr const char* unsetText = "Kolm";
// What a factory gives a control made without texts.
constexpr const char* noName = "????";
constexpr const char* noHelp = "no help available";

} // namespace

QDSibrantControl::QDSibrantControl()
{
    // The text arrays have no initialisers in the class, so they must be filled before a getter or
    // label reads them.
    copyBounded(name, unsetText, nameCapacity);
    copyBounded(valueText, unsetText, valueTextCapacity);
    copyBounded(help, unsetText, helpCapacity);
}

QDSibrantControl::~QDSibrantControl() = default;

void QDSibrantControl::setOwner(SibrantForm* form)
{
    owner = form;
    SibrantApp* model = form ? form->getModel() : nullptr;
    // Looked up only here, so a container the model receives later is not noticed until setOwner
    // runs again.
    product = model ? model->container : nullptr;
}

void QDSibrantControl::setAutomationIndex(std::int32_t index)
{
    automationIndex = index;
    SibrantApp* model = owner ? owner->getModel() : nullptr;
    if (model)
        model->getParameterLongName(index, name, nameCapacity - 1);
    // The help text needs no model, so it is fetched even without an owner; the name then keeps
    // its former text.
    SibrantApp::getParameterHelp(index, help, helpCapacity - 1);
}

void QDSibrantControl::setName(const char* text)
{
    copyBounded(name, text, nameCapacity);
    if (nameLabel)
        nameLabel->setText(name);
}

void QDSibrantControl::setHelp(const char* text)
{
    copyBounded(help, text, helpCapacity);
    if (helpLabel)
        helpLabel->setText(help);
}

void QDSibrantControl::setTexts(const char* nameText, const char* helpText)
{
    copyBounded(name, nameText ? nameText : noName, nameCapacity);
    copyBounded(help, helpText ? helpText : noHelp, helpCapacity);
}

void QDSibrantControl::setValueText(const char* text)
{
    copyBounded(valueText, text, valueTextCapacity);
    if (valueLabel)
        valueLabel->setText(valueText);
}

void QDSibrantControl::automate(float value)
{
    // The index starts at -1, so a control that was never bound sends nothing.
    if (automationIndex >= 0 && product)
        product->automate(automationIndex, value);
}

void QDSibrantControl::showName()
{
    if (!nameLabel)
        return;
    // Fetched again on each showing, so a name that changes with the parameter's meaning is
    // current.
    if (nameFollowsParameter) {
        SibrantApp* model = owner ? owner->getModel() : nullptr;
        if (model)
            model->getParameterLongName(automationIndex, name, nameCapacity);
    }
    // An empty name leaves the label's present text standing.
    if (name[0] != 0)
        nameLabel->setText(name);
}

void QDSibrantControl::showHelp()
{
    if (helpLabel && help[0] != 0)
        helpLabel->setText(help);
}

void QDSibrantControl::showInfo(void*)
{
    if (valueLabel && automationIndex >= 0) {
        SibrantApp* model = owner ? owner->getModel() : nullptr;
        if (model) {
            // Goes straight to the label; the stored valueText keeps what setValueText last gave
            // it.
            char text[64] = {};
            model->getParameterDisplayText(automationIndex, text, sizeof text);
            valueLabel->setText(text);
        }
    }
    showName();
    showHelp();
    if (midiLabel)
        showMidiAssignment(midiLabel);
}

void QDSibrantControl::updateMidiInfo(void*)
{
    if (midiLabel)
        showMidiAssignment(midiLabel);
}

void QDSibrantControl::clearInfo()
{
    for (LabelControl_KGL* label : {nameLabel, helpLabel, valueLabel, midiLabel})
        if (label)
            label->setText("");
}

void QDSibrantControl::showMidiAssignment(LabelControl_KGL*) {}

void QDSibrantControl::setHelpLineLabels(LabelControl_KGL* nameLine, LabelControl_KGL* valueLine,
                                         LabelControl_KGL* midiLine, LabelControl_KGL* helpLine)
{
    nameLabel = nameLine;
    valueLabel = valueLine;
    midiLabel = midiLine;
    helpLabel = helpLine;
}

void QDSibrantControl::followPointer(std::uint32_t message, void* event)
{
    switch (message) {
    case EventNumber_UIA::mouseMove:
    // Moves refill the line as well, so a value that changes under the pointer is shown at the
    // next move.
    case ControlMessage_KGL::pointerEnter:
        showInfo(event);
        break;
    case ControlMessage_KGL::pointerLeave:
        clearInfo();
        break;
    default:
        break;
    }
}
