/*
 * Builds and runs the panel for one channel's effect, dynamics and delay, sending each control
 * either to the core's effect slot or to the live input. A row in the class's tables is also the
 * index into the matching control array, so ids and local indices are first turned into slots.
 * User changes go from onControlEvent to the unit and then to the knob's text and automation,
 * while refreshAll and refreshKnob carry values the other way. The channel has to be set before
 * create, which picks names and automation indices by it.
 */
#include "forms/Sibrant/SibrantInputForm_A.h"

#include <cstring>

#include "Controls/LabelControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDSwitch.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// These index both switches and switchControls, so they must match the table's rows: delaySwitch
// is row 2, control 35.
enum SwitchSlot
{
    fxSwitch = 0,
    dynamicsSwitch = 1,
    delaySwitch = 2,
    syncSwitch = 3
};

// The knobs are made in three groups (table slots): the effect's three,
// then delay mix, time and feedback, and after the switches more and gate.
constexpr int effectKnobs[] = {0, 1, 2};
constexpr int delayKnobs[] = {5, 6, 7};
// Slot 4 (control 17) is made before slot 3 (control 16), the reverse of the table.
constexpr int dynamicsKnobs[] = {4, 3};
// The switches are made in the order effect, delay, sync, dynamics.
constexpr int switchOrder[] = {fxSwitch, delaySwitch, syncSwitch, dynamicsSwitch};

// The name an effect gives a parameter it does not use.
constexpr const char* unusedParameter = "none";

} // namespace

SibrantInputForm_A::SibrantInputForm_A() = default;

SibrantInputForm_A::~SibrantInputForm_A() = default;

void SibrantInputForm_A::setChannel(std::int32_t value)
{
    // The channel indexes two-entry name and automation arrays, so another value would read past
    // their end.
    if (value == 0 || value == 1)
        channel = value;
}

QDDepthKnob* SibrantInputForm_A::getKnob(int slot) const
{
    // Callers pass lookup results unchecked and test only the pointer, relying on null for a slot
    // without a knob.
    return PanelTables::at(knobControls, slot);
}

QDSwitch* SibrantInputForm_A::getSwitch(int slot) const
{
    return PanelTables::at(switchControls, slot);
}

int SibrantInputForm_A::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

int SibrantInputForm_A::slotOfLocal(std::int32_t local)
{
    // Locals have gaps and cannot serve as slots: local 16, for example, sits in slot 5.
    return PanelTables::rowOf(knobs, &Knob::local, local);
}

int SibrantInputForm_A::switchOfId(std::uint32_t id)
{
    return PanelTables::rowOf(switches, &Switch::id, id);
}

bool SibrantInputForm_A::create(std::int32_t)
{
    // Marks and pointers from an earlier build are dropped first, so a failed build leaves none of
    // them behind.
    for (const Knob& k : knobs)
        parameterMarks.bind(k.local, 0, nullptr);
    fxMenu = nullptr;
    switchControls.fill(nullptr);
    fxCaptions.fill(nullptr);
    knobControls.fill(nullptr);
    if (!build(formId))
        return false;

    const auto makeKnob = [this](int slot) {
        QDDepthKnob* knob = QDDepthKnob::create(this, knobs[slot].id);
        // A missing knob leaves its slot null and its local unbound while the rest of the panel is
        // still built, hence the pointer tests elsewhere.
        if (!knob)
            return;
        knob->setLocalIndex(knobs[slot].local);
        knob->setAutomationIndex(knobs[slot].automation[channel]);
        // The effect's parameters are named by whichever effect is in.
        knob->setNameFollowsParameter(isEffectLocal(knobs[slot].local));
        knobControls[slot] = knob;
        parameterMarks.bind(knobs[slot].local, 0, knob);
    };
    for (int slot : effectKnobs)
        makeKnob(slot);
    // The cast gives null for a missing control or one of another type; updateCaptions then skips
    // its text.
    for (int k = 0; k < fxKnobCount; ++k)
        fxCaptions[k] = dynamic_cast<LabelControl_KGL*>(getControl(fxCaptionIds[k]));
    for (int slot : delayKnobs)
        makeKnob(slot);
    // Stored by table slot, so the order of creation does not affect later lookups.
    for (int s : switchOrder)
        switchControls[s] = QDSwitch::create(this, switches[s].id, switches[s].name[channel], switches[s].help);
    for (int slot : dynamicsKnobs)
        makeKnob(slot);

    fxMenu = QDButtonMenu::create(this, fxMenuId, fxMenuName[channel], fxMenuHelp);
    if (fxMenu) {
        ModulationChurn::fillChurnNameList(&fxMenu->getMenu());
        // The list is filled before an entry is selected; refreshAll later shows the core's actual
        // type.
        fxMenu->setValue(0);
    }
    for (int k = 0; k < knobCount; ++k)
        if (knobControls[k])
            knobControls[k]->setDefaultValue(knobs[k].defaultValue);
    return true;
}

bool SibrantInputForm_A::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    // Without a core every change is left unhandled, those of dynamics and delay included; the
    // code below can then use vocoder without a test.
    if (message != ControlMessage_KGL::changed || !vocoder)
        return false;

    if (controlId == fxMenuId) {
        // Only the menu reads its value from data; switches and knobs are asked directly.
        const auto* choice = static_cast<const SwitchNotification*>(data);
        if (model && model->vocoder && choice)
            model->vocoder->setFxType(static_cast<std::int32_t>(choice->value), channel);
        // refreshAll does this too, but returns early on an inactive panel, so the captions are
        // updated here in either case.
        updateCaptions();
        refreshAll();
        return true;
    }

    if (const int s = switchOfId(controlId); s >= 0) {
        const QDSwitch* control = switchControls[s];
        const bool on = control && control->getValue() != 0;
        // Only the effect switch has -1 here; the others write 1 or 0 to live input parameter 12,
        // 15 or 19.
        if (switches[s].liveInputLocal < 0)
            vocoder->setFxEnabled(channel, on);
        else if (liveInput)
            liveInput->setParameter(switches[s].liveInputLocal, on ? 1.0f : 0.0f);
        return true;
    }

    const int slot = slotOfId(controlId);
    QDDepthKnob* knob = getKnob(slot);
    if (!knob)
        return true;
    const std::int32_t local = knobs[slot].local;
    const bool effect = isEffectLocal(local);

    // In assign mode a knob movement makes a modulation assignment and returns before the value is
    // written. Without a chosen source the movement is swallowed.
    if (isAssignMode()) {
        if (ControlRateModule* source = getAssignSource()) {
            if (effect)
                vocoder->useFx(channel, [&](ModulationChurn& fx) { ModulatedKnob::assign(*knob, fx, local, *source); });
            else if (liveInput)
                ModulatedKnob::assign(*knob, *liveInput, local, *source);
        }
        return true;
    }

    const float v = knob->getValue();
    char text[64] = {};
    if (effect) {
        // Held against a replacement of the effect on another thread (the
        // host's automation of the type): the value goes to the effect in.
        vocoder->useFx(channel, [&](ModulationChurn& fx) {
            // Value and text are handled in one useFx call, so the text comes from the same effect
            // that took the value.
            const auto k = static_cast<std::uint16_t>(local);
            fx.setParameter(0, k, v);
            fx.getParameterDisplay(0, k, text);
        });
    } else if (liveInput) {
        liveInput->setParameter(local, v);
        liveInput->getParameterDisplay(local, text);
    }
    // The unit already holds the value when it is shown and automated. Without a live input the
    // text stays empty, but the knob still centres and automates.
    knob->showValueText(text);
    knob->setCentre(v);
    knob->automate(v);
    return true;
}

void SibrantInputForm_A::updateCaptions()
{
    if (!vocoder)
        return;
    // Effect parameters 0 to 2 are also the first three knob rows and the caption slots, so k
    // serves for all of them.
    for (int k = 0; k < fxKnobCount; ++k) {
        char name[ModulationChurn::textCapacity] = {};
        vocoder->getFxParameterName(channel, k, name);
        const bool used = std::strcmp(name, unusedParameter) != 0;
        setControlVisible(fxCaptionIds[k], used);
        setControlVisible(knobs[k].id, used);
        if (used && fxCaptions[k])
            fxCaptions[k]->setText(name);
    }
}

void SibrantInputForm_A::refreshKnob(int slot)
{
    QDDepthKnob* knob = getKnob(slot);
    if (!knob)
        return;
    const std::int32_t local = knobs[slot].local;
    // A null source means that no assignment is being edited.
    ControlRateModule* source = isAssignMode() ? getAssignSource() : nullptr;
    if (isEffectLocal(local)) {
        if (vocoder)
            vocoder->useFx(channel, [&](ModulationChurn& fx) {
                // Reading the parameter inside the callback keeps value and modulation from the
                // same effect.
                ModulatedKnob::show(*knob, fx, local, fx.getParameter(0, static_cast<std::uint16_t>(local)), source);
            });
    } else if (liveInput) {
        ModulatedKnob::show(*knob, *liveInput, local, liveInput->getParameter(local), source);
    }
}

void SibrantInputForm_A::refreshAll()
{
    if (!isActive())
        return;
    if (vocoder) {
        if (fxMenu)
            fxMenu->setValue(vocoder->getFxType(channel));
        updateCaptions();
    }
    for (int s = 0; s < switchCount; ++s) {
        QDSwitch* control = switchControls[s];
        if (!control)
            continue;
        float state = 0.0f;
        if (switches[s].liveInputLocal < 0)
            state = vocoder && vocoder->isFxEnabled(channel) ? 1.0f : 0.0f;
        else if (liveInput)
            state = ModulatedKnob::shownValue(liveInput->getParameter(switches[s].liveInputLocal));
        // The cast truncates, so 1.0 sets state 1 and any fraction below it sets 0.
        control->setState(static_cast<std::uint32_t>(state));
    }
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
}

void SibrantInputForm_A::onAssignModeChanged()
{
    // The source that refreshKnob passes on depends on the mode, so every knob has to be shown
    // again.
    refreshAll();
}

void SibrantInputForm_A::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void SibrantInputForm_A::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOfLocal(index));
}

bool SibrantInputForm_A::handleMessage(std::uint32_t message, void* data)
{
    // Before start-up the tick bypasses SibrantForm, whose handler re-reads the marked knobs.
    if (message == EventNumber_UIA::timer && !isStartedUp())
        return Form_KGL::handleMessage(message, data);
    return SibrantForm::handleMessage(message, data);
}

void SibrantInputForm_A::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // Local 1 on channel B gives receiver 4 + 1 = 5; local 13 on channel A gives 2 + 0 = 2.
    PanelHooks::startMidiLearn(model, localIndex, (isEffectLocal(localIndex) ? 4 : 2) + channel, control);
}

void SibrantInputForm_A::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    if (!isEffectLocal(localIndex)) {
        PanelHooks::clearMidiAssignment(liveInput, localIndex, control);
        return;
    }
    if (vocoder)
        vocoder->useFx(channel, [&](ModulationChurn& fx) { fx.clearParameterControllers(localIndex); });
    // Comes after the controllers are cleared, so the line can reflect the new state.
    PanelHooks::refreshHelpLine(control);
}

std::int32_t SibrantInputForm_A::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    if (!isEffectLocal(localIndex))
        return PanelHooks::findMidiAssignment(liveInput, localIndex);
    // Stays -1 when there is no core to ask.
    std::int32_t controller = -1;
    if (vocoder)
        vocoder->useFx(channel, [&](ModulationChurn& fx) { controller = fx.getControllerForParameter(localIndex); });
    return controller;
}

std::int32_t SibrantInputForm_A::getMidiReceiverState()
{
    // Only the live input is asked, whichever knob is concerned.
    return PanelHooks::getMidiReceiverState(liveInput);
}

void SibrantInputForm_A::getModulationAmounts(std::int32_t localIndex, float* amounts)
{
    // For an effect parameter without a core, amounts is left as the caller filled it.
    if (!isEffectLocal(localIndex))
        PanelHooks::getModulationAmounts(liveInput, localIndex, amounts);
    else if (vocoder)
        vocoder->useFx(channel, [&](ModulationChurn& fx) { fx.getModulationAmounts(localIndex, amounts); });
}

void SibrantInputForm_A::clearModulation(std::int32_t localIndex)
{
    if (!isEffectLocal(localIndex))
        PanelHooks::clearModulation(liveInput, localIndex);
    else if (vocoder)
        vocoder->useFx(channel, [&](ModulationChurn& fx) { fx.clearTargetColumn(localIndex); });
}
