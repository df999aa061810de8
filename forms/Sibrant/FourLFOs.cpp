/*
 * Ties four rows of controls to four LFO modules that the panel does not own, with the lfos table
 * joining a row's control ids, automation index and MIDI receiver. A user's change enters at
 * onControlEvent, is matched to a row by control id and goes into that row's module. Values come
 * back in two ways: refreshAll re-reads whole rows, and the timer tick feeds the output bars and
 * lets the base re-read the rate knobs that onParameterChanged marked. Modules are null until
 * setModules and controls are null until create, so both are checked before use.
 */
#include "forms/Sibrant/FourLFOs.h"

#include <cstdio>

#include "Control Rate Modules/LFOModule.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSwitch.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// A help-line name with the LFO's number 1..4.
struct NumberedName
{
    // The format must hold exactly one %d: row 0 with "Assign LFO%d" gives "Assign LFO1". A name
    // longer than the buffer is cut and still terminated.
    NumberedName(const char* format, int lfo) { std::snprintf(text, sizeof text, format, lfo + 1); }
    char text[QDSibrantControl::nameCapacity];
};

// A switch that was not made reads as off, and a non-zero state of any size becomes exactly 1.0.
float switchParameter(const QDSwitch* control)
{
    return control && control->getValue() != 0 ? 1.0f : 0.0f;
}

// The way back from switchParameter, with the threshold at one half: 0.5 itself still shows off.
std::uint32_t switchState(float value)
{
    return value > 0.5f ? 1u : 0u;
}

} // namespace

FourLFOs::FourLFOs() = default;

FourLFOs::~FourLFOs() = default;

// The MIDI methods hand on lfoOfControl's result, which can be -1, so this lookup has to accept
// numbers outside 0..3.
LFOModule* FourLFOs::getModule(int lfo) const
{
    return PanelTables::at(modules_, lfo);
}

LFOWaveDisplay* FourLFOs::getOutputBar(int lfo) const
{
    return PanelTables::at(waveDisplays, lfo);
}

QDButtonMenu* FourLFOs::getWaveformMenu(int lfo) const
{
    return PanelTables::at(waveMenus, lfo);
}

QDSwitch* FourLFOs::getOnSwitch(int lfo) const
{
    return PanelTables::at(onSwitches, lfo);
}

QDSwitch* FourLFOs::getSyncSwitch(int lfo) const
{
    return PanelTables::at(syncSwitches, lfo);
}

QDSwitch* FourLFOs::getAssignSwitch(int lfo) const
{
    return PanelTables::at(assignSwitches, lfo);
}

QDSwitch* FourLFOs::getRetriggerSwitch(int lfo) const
{
    return PanelTables::at(retriggerSwitches, lfo);
}

QDSelectorKnob* FourLFOs::getRateKnob(int lfo) const
{
    return PanelTables::at(rateKnobs, lfo);
}

// Searches the rateAutomation column of the table: 113 is found in row 2, the third LFO.
int FourLFOs::lfoOfAutomation(std::int32_t automation)
{
    return PanelTables::rowOf(lfos, &LfoControls::rateAutomation, automation);
}

// The cast gives null for a null control and for one that is not a QDSibrantControl, and both end
// as -1. The LFO 2 rate knob carries 109 and yields 1.
int FourLFOs::lfoOfControl(Control_KGL* control)
{
    const auto* bound = dynamic_cast<const QDSibrantControl*>(control);
    return bound ? lfoOfAutomation(bound->getAutomationIndex()) : -1;
}

bool FourLFOs::create(std::int32_t)
{
    // A notification that comes while the panel is rebuilt finds no knob
    // to mark until the new one is there.
    for (int n = 0; n < lfoCount; ++n)
        parameterMarks.bind(rateParameter, n, nullptr);
    // The old pointers go before build runs, so a failed build leaves nulls that refreshAll and
    // the tick skip.
    waveDisplays.fill(nullptr);
    waveMenus.fill(nullptr);
    onSwitches.fill(nullptr);
    syncSwitches.fill(nullptr);
    assignSwitches.fill(nullptr);
    retriggerSwitches.fill(nullptr);
    rateKnobs.fill(nullptr);
    if (!build(formId))
        return false;

    for (int n = 0; n < lfoCount; ++n) {
        // A form without this label gets no bar for the LFO; the entry stays null and the tick
        // passes over it.
        const Control_KGL* placeholder = getControl(lfos[n].barPlaceholderId);
        if (!placeholder)
            continue;
        auto* bar = new LFOWaveDisplay();
        bar->setRect(placeholder->getRect());
        bar->setBipolar(true);
        bar->setId(lfos[n].barId);
        addControl(bar);
        waveDisplays[n] = bar;
    }
    // The NumberedName temporary lives only until the create call has returned, so its text
    // pointer must not be kept beyond that.
    for (int n = 0; n < lfoCount; ++n)
        waveMenus[n] = QDButtonMenu::create(this, lfos[n].waveformId, NumberedName(waveformName, n).text, waveformHelp);
    for (int n = 0; n < lfoCount; ++n)
        onSwitches[n] = QDSwitch::create(this, lfos[n].onId, NumberedName(onName, n).text, onHelp);
    for (int n = 0; n < lfoCount; ++n)
        assignSwitches[n] = QDSwitch::create(this, lfos[n].assignId, NumberedName(assignName, n).text, assignHelp);
    for (int n = 0; n < lfoCount; ++n)
        retriggerSwitches[n] =
            QDSwitch::create(this, lfos[n].retriggerId, NumberedName(retriggerName, n).text, retriggerHelp);
    for (int n = 0; n < lfoCount; ++n)
        syncSwitches[n] = QDSwitch::create(this, lfos[n].syncId, NumberedName(syncName, n).text, syncHelp);
    // The four rate knobs share local index 2. What tells their LFOs apart later is the automation
    // index set in the next loop.
    for (int n = 0; n < lfoCount; ++n) {
        rateKnobs[n] = QDSelectorKnob::create(this, lfos[n].rateId);
        if (rateKnobs[n])
            rateKnobs[n]->setLocalIndex(rateParameter);
    }
    for (int n = 0; n < lfoCount; ++n)
        if (rateKnobs[n]) {
            rateKnobs[n]->setAutomationIndex(lfos[n].rateAutomation);
            parameterMarks.bind(rateParameter, n, rateKnobs[n]);
        }
    for (QDButtonMenu* menu : waveMenus)
        if (menu)
            LFOModule::fillWaveformMenu(&menu->getMenu());
    return true;
}

// Compares the id with the four switch ids of one row after another and stops at the first match.
// Id 37, for example, is row 1's sync switch and sets parameter 1 of the second module. A match
// returns true even when the row has no module, so the click counts as handled.
bool FourLFOs::handleSwitch(std::uint32_t controlId)
{
    for (int n = 0; n < lfoCount; ++n) {
        LFOModule* module = modules_[n];
        const LfoControls& c = lfos[n];
        if (controlId == c.onId) {
            if (module)
                module->setParameter(onParameter, switchParameter(onSwitches[n]));
        } else if (controlId == c.syncId) {
            if (module)
                module->setParameter(syncParameter, switchParameter(syncSwitches[n]));
        } else if (controlId == c.retriggerId) {
            if (module)
                module->setParameter(retriggerParameter, switchParameter(retriggerSwitches[n]));
        } else if (controlId == c.assignId) {
            // Assignment is an editing mode of the module and not one of its parameters; a missing
            // switch turns it off.
            if (module)
                module->setModulationEditMode(assignSwitches[n] && assignSwitches[n]->getValue() != 0);
        } else {
            // The only way on to the next row; the branches above fall through to the return.
            continue;
        }
        return true;
    }
    return false;
}

// The base sees the event first, and only a changed message goes further: first to the switches,
// then to the waveform menus and rate knobs.
bool FourLFOs::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    if (handleSwitch(controlId))
        return true;
    for (int n = 0; n < lfoCount; ++n) {
        LFOModule* module = modules_[n];
        if (controlId == lfos[n].waveformId) {
            if (module && data) {
                // The notification carries the item's index: item 3 becomes about 0.6.
                const auto item = static_cast<const SwitchNotification*>(data)->value;
                // The float product, as the module's own scale expects it.
                module->setParameter(waveformParameter, static_cast<float>(item) * waveformStep);
            }
            return true;
        }
        if (controlId == lfos[n].rateId) {
            QDSelectorKnob* knob = rateKnobs[n];
            if (!module || !knob)
                return true;
            const float v = knob->getValue();
            // The write has to come before the text is read, or the knob would show the text of
            // the previous rate.
            module->setParameter(rateParameter, v);
            char text[64] = {};
            module->getParameterText(rateParameter, text);
            knob->showValueText(text);
            knob->automate(v);
            return true;
        }
    }
    return false;
}

// Shared by refreshAll and the tick's refreshParameter, so both show the rate through the same
// shownValue conversion.
void FourLFOs::refreshRateKnob(int lfo)
{
    const LFOModule* module = getModule(lfo);
    if (QDSelectorKnob* knob = getRateKnob(lfo); knob && module)
        knob->setValue(ModulatedKnob::shownValue(module->getParameter(rateParameter)));
}

void FourLFOs::refreshAll()
{
    if (!isAttached())
        return;
    // The assignment source belongs to the instrument, not to an LFO. A row's assign switch is lit
    // when its own module is that source, and without a source they are off.
    const ControlRateModule* assigned = model ? model->assignSource : nullptr;
    for (int n = 0; n < lfoCount; ++n) {
        const LFOModule* module = modules_[n];
        if (!module)
            continue;
        if (onSwitches[n])
            onSwitches[n]->setState(switchState(module->getParameter(onParameter)));
        refreshRateKnob(n);
        if (syncSwitches[n])
            syncSwitches[n]->setState(switchState(module->getParameter(syncParameter)));
        if (assignSwitches[n])
            assignSwitches[n]->setState(assigned && assigned == module ? 1u : 0u);
        if (retriggerSwitches[n])
            retriggerSwitches[n]->setState(switchState(module->getParameter(retriggerParameter)));
        if (waveMenus[n])
            waveMenus[n]->setValue(module->getWaveform());
    }
}

void FourLFOs::setTopEdgeVisible(bool visible)
{
    setControlVisible(upperCapId, visible);
}

void FourLFOs::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

// The index is replaced by rateParameter because create binds marks under that index alone. A
// waveform change of the third LFO arrives as (3, 2) and goes on as (2, 2).
void FourLFOs::onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag)
{
    // Whichever of the LFO's parameters changed, its rate knob is re-read;
    // an index that is none of them is no change of the LFO.
    if (index >= 0 && index < LFOModule::parameterCount && subIndex >= 0 && subIndex < lfoCount)
        SibrantForm::onParameterChanged(rateParameter, subIndex, flag);
}

void FourLFOs::refreshParameter(std::int32_t, std::int32_t subIndex, QDSibrantControl*)
{
    refreshRateKnob(subIndex);
}

bool FourLFOs::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // Before start-up a tick goes straight to Form_KGL and bypasses the SibrantForm step, so no
    // marked knob is re-read yet.
    if (!isStartedUp())
        return Form_KGL::handleMessage(message, data);
    for (int n = 0; n < lfoCount; ++n)
        if (modules_[n] && waveDisplays[n])
            waveDisplays[n]->setValue(modules_[n]->getLastValue());
    return SibrantForm::handleMessage(message, data);
}

// The LFO picks the MIDI receiver and localIndex the parameter within it: a knob of the third LFO
// learns on receiver 13. A control outside the table only gets its help line refreshed.
void FourLFOs::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    if (!control)
        return;
    const int lfo = lfoOfControl(control);
    if (lfo >= 0)
        PanelHooks::startMidiLearn(model, localIndex, lfos[lfo].receiverId, control);
    else
        PanelHooks::refreshHelpLine(control);
}

void FourLFOs::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    if (control)
        PanelHooks::clearMidiAssignment(getModule(lfoOfControl(control)), localIndex, control);
}

// No null check is needed here, since lfoOfControl turns a null control into -1.
std::int32_t FourLFOs::findMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    return PanelHooks::findMidiAssignment(getModule(lfoOfControl(control)), localIndex);
}

// The first LFO's module answers for the whole panel.
std::int32_t FourLFOs::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(modules_[0]);
}
