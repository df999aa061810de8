/*
 * Connects the panel's switches, knobs and output bars to four control-rate modules. The tables
 * sections and knobs drive the lookups: a control id, a local index with a section, or an
 * automation index is traced there to the module meant. Edits go from onControlEvent to the
 * module; changes made elsewhere come back through refreshParameter and refreshAll, and the timer
 * tick moves the bars. setModules must come before edits can take effect, and create before there
 * are controls to refresh; until then the null pointers make those steps do nothing.
 */
#include "forms/Sibrant/AnalysisForm.h"

#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSwitch.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

constexpr std::int32_t onParameter = 0;

} // namespace

AnalysisForm::AnalysisForm() = default;

AnalysisForm::~AnalysisForm() = default;

void AnalysisForm::setModules(EnvelopeFollowerModule* followerA, EnvelopeFollowerModule* followerB,
                              VoxDetectorModule* detectorA, VoxDetectorModule* detectorB)
{
    envA = followerA;
    envB = followerB;
    voxA = detectorA;
    voxB = detectorB;
}

// Any section outside 0..3, including the -1 of a failed lookup, gives null, so callers can pass a
// lookup's result on untested.
ControlRateModule* AnalysisForm::getModule(int section) const
{
    switch (section) {
    case envelopeA: return envA;
    case envelopeB: return envB;
    case detectorA: return voxA;
    case detectorB: return voxB;
    default: return nullptr;
    }
}

QDSelectorKnob* AnalysisForm::getKnob(int slot) const
{
    return PanelTables::at(knobControls, slot);
}

QDSwitch* AnalysisForm::getOnSwitch(int section) const
{
    return PanelTables::at(onSwitches, section);
}

QDSwitch* AnalysisForm::getAssignSwitch(int section) const
{
    return PanelTables::at(assignSwitches, section);
}

LFOWaveDisplay* AnalysisForm::getOutputBar(int section) const
{
    return PanelTables::at(outputBars, section);
}

int AnalysisForm::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

// A notification carries a local index and a section, not a control id: local 1 in section 2 gives
// slot 4. Local 0 belongs to the on switch and has no knob, so it gives -1.
int AnalysisForm::slotOf(std::int32_t local, int section)
{
    for (int k = 0; k < knobCount; ++k)
        if (knobs[k].section == section && knobs[k].local == local)
            return k;
    return -1;
}

// No two knobs share an automation index, so it alone tells the section: 137 is slot 5, hence
// section 3.
int AnalysisForm::sectionOfAutomation(std::int32_t automation)
{
    const int slot = PanelTables::rowOf(knobs, &Knob::automation, automation);
    return slot < 0 ? -1 : knobs[slot].section;
}

int AnalysisForm::sectionOfControl(Control_KGL* control)
{
    // The cast also takes a null control or one of another class; both end as -1.
    const auto* bound = dynamic_cast<const QDSibrantControl*>(control);
    return bound ? sectionOfAutomation(bound->getAutomationIndex()) : -1;
}

bool AnalysisForm::create(std::int32_t)
{
    // Marks and pointers of an earlier build are dropped first, so that a failed build or a
    // missing control leaves null rather than one of the old controls.
    for (const Knob& k : knobs)
        parameterMarks.bind(k.local, k.section, nullptr);
    outputBars.fill(nullptr);
    onSwitches.fill(nullptr);
    assignSwitches.fill(nullptr);
    knobControls.fill(nullptr);
    if (!build(formId))
        return false;
    for (int s = 0; s < sectionCount; ++s) {
        // The bar takes only the placeholder's rectangle and gets an id of its own, so both can
        // stay on the form.
        const Control_KGL* placeholder = getControl(sections[s].barPlaceholderId);
        if (!placeholder)
            continue;
        auto* bar = new LFOWaveDisplay();
        bar->setBipolar(false);
        bar->setRect(placeholder->getRect());
        bar->setId(sections[s].barId);
        addControl(bar);
        outputBars[s] = bar;
    }
    for (int s = 0; s < sectionCount; ++s)
        onSwitches[s] = QDSwitch::create(this, sections[s].onSwitchId, sections[s].onName, onHelp);
    for (int s = 0; s < sectionCount; ++s)
        assignSwitches[s] = QDSwitch::create(this, sections[s].assignSwitchId, sections[s].assignName, assignHelp);
    for (int k = 0; k < knobCount; ++k) {
        QDSelectorKnob* knob = QDSelectorKnob::create(this, knobs[k].id);
        if (!knob)
            continue;
        knob->setLocalIndex(knobs[k].local);
        knob->setAutomationIndex(knobs[k].automation);
        knobControls[k] = knob;
        parameterMarks.bind(knobs[k].local, knobs[k].section, knob);
    }
    return true;
}

bool AnalysisForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    for (int s = 0; s < sectionCount; ++s) {
        if (controlId == sections[s].onSwitchId) {
            if (ControlRateModule* module = getModule(s))
                module->setParameter(onParameter, onSwitches[s] && onSwitches[s]->getValue() ? 1.0f : 0.0f);
            return true;
        }
        if (controlId == sections[s].assignSwitchId) {
            if (ControlRateModule* module = getModule(s))
                module->setModulationEditMode(assignSwitches[s] && assignSwitches[s]->getValue() > 0);
            return true;
        }
    }
    const int slot = slotOfId(controlId);
    if (slot < 0)
        return false;
    QDSelectorKnob* knob = knobControls[slot];
    ControlRateModule* module = getModule(knobs[slot].section);
    if (!knob || !module)
        return true;
    const float v = knob->getValue();
    // The module takes the value before its text is read, so the text shown belongs to the new
    // value. Control 4, for instance, is slot 1 and sets local 2 of envelope B.
    module->setParameter(knobs[slot].local, v);
    char text[64] = {};
    module->getParameterText(knobs[slot].local, text);
    knob->showValueText(text);
    knob->automate(v);
    return true;
}

// slot must be 0..7, because knobs is indexed before the null test; a missing knob or module
// leaves the display as it is.
void AnalysisForm::refreshKnob(int slot)
{
    QDSelectorKnob* knob = getKnob(slot);
    const ControlRateModule* module = getModule(knobs[slot].section);
    if (knob && module)
        knob->setValue(ModulatedKnob::shownValue(module->getParameter(knobs[slot].local)));
}

void AnalysisForm::refreshAll()
{
    if (!isActive())
        return;
    for (int s = 0; s < sectionCount; ++s)
        if (const ControlRateModule* module = getModule(s); module && onSwitches[s])
            onSwitches[s]->setState(
                static_cast<std::uint32_t>(ModulatedKnob::shownValue(module->getParameter(onParameter))));
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
    const ControlRateModule* assigned = model ? model->assignSource : nullptr;
    // Without the test for null, having no assign source would match a section whose module is
    // null and light its switch.
    for (int s = 0; s < sectionCount; ++s)
        if (assignSwitches[s])
            assignSwitches[s]->setState(assigned && assigned == getModule(s) ? 1 : 0);
}

void AnalysisForm::setTopEdgeVisible(bool visible)
{
    setControlVisible(upperCapId, visible);
}

void AnalysisForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void AnalysisForm::refreshParameter(std::int32_t index, std::int32_t subIndex, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOf(index, subIndex));
}

bool AnalysisForm::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // Before start-up the base panel's tick is bypassed too and the message goes straight to
    // Form_KGL; model is read only past this point.
    if (!isStartedUp())
        return Form_KGL::handleMessage(message, data);
    // The bars read the model's source table by sourceIndex, not the pointers given to setModules:
    // section 2 shows sources[8].
    for (int s = 0; s < sectionCount; ++s)
        if (const ControlRateModule* source = model->sources[sections[s].sourceIndex]; source && outputBars[s])
            outputBars[s]->setValue(source->getLastValue());
    return SibrantForm::handleMessage(message, data);
}

void AnalysisForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    if (!control)
        return;
    // A control whose automation index is not in knobs has no receiver id to learn for, so only
    // the help line hook is called.
    const int section = sectionOfControl(control);
    if (section >= 0)
        PanelHooks::startMidiLearn(model, localIndex, sections[section].receiverId, control);
    else
        PanelHooks::refreshHelpLine(control);
}

void AnalysisForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    if (control)
        PanelHooks::clearMidiAssignment(getModule(sectionOfControl(control)), localIndex, control);
}

std::int32_t AnalysisForm::findMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    return PanelHooks::findMidiAssignment(getModule(sectionOfControl(control)), localIndex);
}

std::int32_t AnalysisForm::getMidiReceiverState()
{
    // Envelope A's module answers for the whole panel here.
    return PanelHooks::getMidiReceiverState(envA);
}
