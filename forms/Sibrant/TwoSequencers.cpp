/*
 * Builds and runs the panel of two step sequencers from static tables that tie each control id to
 * a sequencer and a parameter. A switch or knob the user moves writes straight into that
 * sequencer's module. Changes from the engine come back either as marks, which the timer tick
 * turns into refreshParameter calls, or all at once through refreshAll. The control arrays run
 * parallel to the tables, so one slot number finds both the row and its control.
 */
#include "forms/Sibrant/TwoSequencers.h"

#include "Control Rate Modules/StepSequencerModule.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSequencer.h"
#include "controls/QDSwitch.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

TwoSequencers::TwoSequencers() = default;

TwoSequencers::~TwoSequencers() = default;

// Call this before create, which hands the pointers to the step editors; nothing here passes them
// on later.
void TwoSequencers::setModules(StepSequencerModule* first, StepSequencerModule* second)
{
    modules_ = {first, second};
}

StepSequencerModule* TwoSequencers::getModule(int sequencer) const
{
    return PanelTables::at(modules_, sequencer);
}

QDSequencer* TwoSequencers::getStepEditor(int sequencer) const
{
    return PanelTables::at(stepEditors, sequencer);
}

QDSelectorKnob* TwoSequencers::getRateKnob(int sequencer) const
{
    // The slot comes from the table, not from arithmetic: for sequencer 1 the rate knob is slot 1
    // and the steps knob slot 3.
    return PanelTables::at(knobControls, knobSlotOf(rateParameter, sequencer));
}

QDSelectorKnob* TwoSequencers::getStepsKnob(int sequencer) const
{
    return PanelTables::at(knobControls, knobSlotOf(stepsParameter, sequencer));
}

QDSwitch* TwoSequencers::getSwitch(int sequencer, SwitchRole role) const
{
    // Searched because the two sequencers list their roles in different orders: the on switch is
    // entry 3 for the first and entry 4 for the second.
    for (std::size_t i = 0; i < switchControls.size(); ++i)
        if (switches[i].sequencer == sequencer && switches[i].role == role)
            return switchControls[i];
    return nullptr;
}

int TwoSequencers::knobSlotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &KnobControls::id, id);
}

// Finds the slot of a parameter and sequencer pair. Switch parameters have no knob and give -1,
// which refreshKnob passes over.
int TwoSequencers::knobSlotOf(std::int32_t local, int sequencer)
{
    for (int k = 0; k < knobCount; ++k)
        if (knobs[k].local == local && knobs[k].sequencer == sequencer)
            return k;
    return -1;
}

int TwoSequencers::sequencerOfControl(Control_KGL* control)
{
    // Both sequencers use the same local indices, so the automation index tells them apart: 126 is
    // slot 3, hence sequencer 1, counted from 0. A null control or one of another type gives -1.
    const auto* bound = dynamic_cast<const QDSibrantControl*>(control);
    const int slot = bound ? PanelTables::rowOf(knobs, &KnobControls::automation, bound->getAutomationIndex()) : -1;
    return slot < 0 ? -1 : knobs[slot].sequencer;
}

bool TwoSequencers::create(std::int32_t)
{
    // A notification that comes while the panel is rebuilt finds no knob
    // to mark until the new one is there.
    for (const KnobControls& k : knobs)
        parameterMarks.bind(k.local, k.sequencer, nullptr);
    // Cleared before the build, so that a build that fails leaves null pointers and not ones to
    // controls of the former form.
    stepEditors.fill(nullptr);
    knobControls.fill(nullptr);
    switchControls.fill(nullptr);
    // The argument has no name, so formId is the class's own constant here.
    if (!build(formId))
        return false;

    for (int s = 0; s < sequencerCount; ++s)
        stepEditors[s] =
            QDSequencer::create(this, sequencers[s].editorId, modules_[s], sequencers[s].editorName, editorHelp);
    for (std::size_t i = 0; i < switchControls.size(); ++i)
        switchControls[i] = QDSwitch::create(this, switches[i].id, switches[i].name, switches[i].help);
    for (int k = 0; k < knobCount; ++k) {
        knobControls[k] = QDSelectorKnob::create(this, knobs[k].id);
        if (knobControls[k])
            knobControls[k]->setLocalIndex(knobs[k].local);
    }
    // Binding comes last, when a knob already has its local index, because from then on a
    // notification can mark it. A knob that could not be made stays unbound, and create still
    // answers true.
    for (int k = 0; k < knobCount; ++k)
        if (knobControls[k]) {
            knobControls[k]->setAutomationIndex(knobs[k].automation);
            parameterMarks.bind(knobs[k].local, knobs[k].sequencer, knobControls[k]);
        }
    return true;
}

void TwoSequencers::applySwitch(const SwitchControls& s)
{
    // Either may be null, when no module was set or the switch was not made; nothing is written
    // then.
    StepSequencerModule* module = getModule(s.sequencer);
    const QDSwitch* control = getSwitch(s.sequencer, s.role);
    if (!module || !control)
        return;
    const bool on = control->getValue() != 0;
    switch (s.role) {
    case onRole:
        module->setParameter(onParameter, on ? 1.0f : 0.0f);
        break;
    case syncRole:
        module->setParameter(syncParameter, on ? 1.0f : 0.0f);
        break;
    case retriggerRole:
        module->setParameter(retriggerParameter, on ? 1.0f : 0.0f);
        break;
    case assignRole:
        // Assignment is a mode of the module and not one of its parameters, so it goes through its
        // own call.
        module->setModulationEditMode(on);
        break;
    case switchRoleCount:
        break;
    }
}

bool TwoSequencers::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    for (const SwitchControls& s : switches)
        if (s.id == controlId) {
            // The event counts as handled even when applySwitch finds no module to write to.
            applySwitch(s);
            return true;
        }
    const int slot = knobSlotOfId(controlId);
    if (slot < 0)
        return false;
    const KnobControls& k = knobs[slot];
    QDSelectorKnob* knob = knobControls[slot];
    StepSequencerModule* module = getModule(k.sequencer);
    // The id is one of this panel's knobs, so the event is used up although there is nothing to
    // write.
    if (!knob || !module)
        return true;
    const float v = knob->getValue();
    // Turning knob 38 gives slot 3: parameter 4 of sequencer 1 is written, the text is read back
    // from the module, the bars are redone and the host is told last.
    module->setParameter(k.local, v);
    char text[64] = {};
    module->getParameterText(k.local, text);
    knob->showValueText(text);
    // The bars change at once with the user's own turn.
    if (k.local == stepsParameter)
        showStepCount(k.sequencer);
    knob->automate(v);
    return true;
}

void TwoSequencers::showStepCount(int sequencer)
{
    const StepSequencerModule* module = getModule(sequencer);
    // The count is read back from the module and not taken from the knob, so the bars show what
    // the module really uses.
    if (QDSequencer* editor = getStepEditor(sequencer); editor && module)
        editor->setStepCount(static_cast<std::uint32_t>(module->getStepCount()));
}

void TwoSequencers::refreshKnob(int slot)
{
    if (slot < 0)
        return;
    const StepSequencerModule* module = getModule(knobs[slot].sequencer);
    if (QDSelectorKnob* knob = knobControls[slot]; knob && module)
        knob->setValue(ModulatedKnob::shownValue(module->getParameter(knobs[slot].local)));
}

void TwoSequencers::refreshAll()
{
    if (!isAttached())
        return;
    const ControlRateModule* assigned = model ? model->assignSource : nullptr;
    for (int s = 0; s < sequencerCount; ++s) {
        const StepSequencerModule* module = modules_[s];
        // Without a module there is nothing to read, so that sequencer's controls keep what they
        // show.
        if (!module)
            continue;
        // On only at 1.0: the value truncated, as the module keeps it.
        if (QDSwitch* on = getSwitch(s, onRole))
            on->setState(static_cast<std::uint32_t>(ModulatedKnob::shownValue(module->getParameter(onParameter))));
        refreshKnob(knobSlotOf(stepsParameter, s));
        showStepCount(s);
        refreshKnob(knobSlotOf(rateParameter, s));
        // Unlike the on switch, sync and retrigger are compared with a half: 0.6 shows as on,
        // exactly 0.5 as off.
        if (QDSwitch* sync = getSwitch(s, syncRole))
            sync->setState(module->getParameter(syncParameter) > 0.5f ? 1u : 0u);
        if (QDSwitch* retrigger = getSwitch(s, retriggerRole))
            retrigger->setState(module->getParameter(retriggerParameter) > 0.5f ? 1u : 0u);
        // Lit for the sequencer that is the instrument's assignment source; with no source, or
        // another module as the source, it goes off.
        if (QDSwitch* assign = getSwitch(s, assignRole))
            assign->setState(assigned && assigned == module ? 1u : 0u);
    }
}

void TwoSequencers::setTopEdgeVisible(bool visible)
{
    setControlVisible(upperCapId, visible);
}

void TwoSequencers::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void TwoSequencers::refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, a step) re-reads
    // nothing. The bars follow the number of steps here, on the GUI
    // thread's tick, and not in the notification, which may come from the
    // audio thread.
    if (!control)
        return;
    // subIndex is the sequencer here, matching the second argument of bind in create.
    if (index == stepsParameter)
        showStepCount(subIndex);
    refreshKnob(knobSlotOf(index, subIndex));
}

bool TwoSequencers::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // Before start-up the tick goes round SibrantForm, and so round its taking of the marks,
    // straight to the form.
    if (!isStartedUp())
        return Form_KGL::handleMessage(message, data);
    // The base takes the marks (the knobs, in the table's order) and passes
    // the message on to the form.
    const bool answer = SibrantForm::handleMessage(message, data);
    for (int s = 0; s < sequencerCount; ++s) {
        const StepSequencerModule* module = modules_[s];
        // The module moves on by itself, so the step last drawn is compared with the current one:
        // drawn 5 and current 6 repaints the editor, 6 and 6 does not. This runs after the base so
        // that a new step count is already in place.
        if (QDSequencer* editor = stepEditors[s]; editor && module && editor->getDrawnStep() != module->getCurrentStep())
            editor->invalidate(0);
    }
    return answer;
}

void TwoSequencers::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    if (!control)
        return;
    // The sequencer picks the receiver: the knob with automation index 125 belongs to sequencer 1
    // and learns on receiver 20. A control that is no knob of this panel just has its help line
    // renewed.
    const int sequencer = sequencerOfControl(control);
    if (sequencer >= 0)
        PanelHooks::startMidiLearn(model, localIndex, sequencers[sequencer].receiverId, control);
    else
        PanelHooks::refreshHelpLine(control);
}

void TwoSequencers::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    if (control)
        PanelHooks::clearMidiAssignment(getModule(sequencerOfControl(control)), localIndex, control);
}

std::int32_t TwoSequencers::findMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    // The local index alone is ambiguous, as 2 is the rate of either sequencer, so the control
    // decides which module is asked. For a foreign control the index passed to getModule is -1.
    return PanelHooks::findMidiAssignment(getModule(sequencerOfControl(control)), localIndex);
}

std::int32_t TwoSequencers::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(modules_[0]);
}
