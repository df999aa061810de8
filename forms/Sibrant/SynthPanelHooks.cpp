/*
 * Passes a panel control's modulation and MIDI requests on to the synthesizer unit, or for MIDI
 * learn to the instrument, and has the control renew its help line after a learn or a clear.
 */
#include "forms/Sibrant/SynthPanelHooks.h"

#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "Control_KGL.h"
#include "controls/QDSibrantControl.h"

namespace SynthPanelHooks {

namespace {

// The help line shows what the control's MIDI state is now.
void showInfoOf(Control_KGL* control)
{
    // The cast gives null both for a null control and for one of another type, so either is passed
    // over.
    if (auto* bound = dynamic_cast<QDSibrantControl*>(control))
        bound->showInfo(nullptr);
}

} // namespace

void getModulationAmounts(SibrantSynthesizer* unit, std::int32_t localIndex, float* amounts)
{
    if (unit && amounts)
        unit->getModulationAmounts(localIndex, amounts);
}

void clearModulation(SibrantSynthesizer* unit, std::int32_t localIndex)
{
    if (unit)
        unit->clearTargetColumn(localIndex);
}

void startMidiLearn(SibrantApp* model, std::int32_t localIndex, Control_KGL* control)
{
    if (model)
        model->startMidiLearn(localIndex, receiverId);
    // Comes after the request so that the line can show the new state, and runs without a model
    // too.
    showInfoOf(control);
}

void clearMidiAssignment(SibrantSynthesizer* unit, std::int32_t localIndex, Control_KGL* control)
{
    if (unit)
        unit->clearParameterControllers(localIndex);
    showInfoOf(control);
}

std::int32_t findMidiAssignment(const SibrantSynthesizer* unit, std::int32_t localIndex)
{
    return unit ? unit->getControllerForParameter(localIndex) : -1;
}

std::int32_t getMidiReceiverState(const SibrantSynthesizer* unit)
{
    return unit ? unit->getChannel() : -1;
}

} // namespace SynthPanelHooks
