/*
 * Gives panels null-tolerant versions of their MIDI-learn and modulation calls, each passed on to
 * the app, receiver or matrix it is handed. The two that change MIDI state refresh the control's
 * help line last, so it is redrawn from the new state.
 */
#include "forms/Sibrant/PanelHooks.h"

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Control_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/MidiReceiver.h"
#include "controls/QDSibrantControl.h"

namespace PanelHooks {

void refreshHelpLine(Control_KGL* control)
{
    // The cast also yields null for a null control, so both that and an unbound control are
    // skipped.
    if (auto* bound = dynamic_cast<QDSibrantControl*>(control))
        bound->showInfo(nullptr);
}

void startMidiLearn(SibrantApp* model, std::int32_t localIndex, std::int32_t receiverId, Control_KGL* control)
{
    if (model)
        model->startMidiLearn(localIndex, receiverId);
    refreshHelpLine(control);
}

void clearMidiAssignment(MidiReceiver* receiver, std::int32_t localIndex, Control_KGL* control)
{
    if (receiver)
        receiver->clearParameterControllers(localIndex);
    refreshHelpLine(control);
}

std::int32_t findMidiAssignment(const MidiReceiver* receiver, std::int32_t localIndex)
{
    return receiver ? receiver->getControllerForParameter(localIndex) : -1;
}

std::int32_t getMidiReceiverState(const MidiReceiver* receiver)
{
    return receiver ? receiver->getChannel() : -1;
}

void getModulationAmounts(const ControlRateMatrix* matrix, std::int32_t localIndex, float* amounts)
{
    // Without a matrix the amounts are left unwritten, so the caller should fill the array
    // beforehand.
    if (matrix)
        matrix->getModulationAmounts(localIndex, amounts);
}

void clearModulation(ControlRateMatrix* matrix, std::int32_t localIndex)
{
    if (matrix)
        matrix->clearTargetColumn(localIndex);
}

} // namespace PanelHooks
