/*
 * Builds the mixer's panel of eight modulation knobs and eight level meters and keeps them in step
 * with the mixer. A knob movement goes through onControlEvent to the mixer, as a parameter value
 * or, in assign mode, as a modulation depth; changes made elsewhere come back through
 * refreshParameter to the knob bound to them. The meters stand apart from this: each timer tick
 * polls their levels. Static tables tie control ids, mixer parameters and array slots together.
 * The mixer may be null, and a knob or meter that could not be made stays null, so the code that
 * moves them checks first.
 */
#include "forms/Sibrant/SibrantStrip.h"

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantMixer.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/QDDepthKnob.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// The knobs are made in this order (table slots: B pan, A pan, A x B pan,
// B x A pan, then the levels likewise).
constexpr int creationOrder[SibrantStrip::knobCount] = {1, 0, 2, 3, 5, 4, 6, 7};

} // namespace

SibrantStrip::SibrantStrip() = default;

SibrantStrip::~SibrantStrip() = default;

// Id 21 gives slot 5, the level of B, whose mixer parameter is 13.
int SibrantStrip::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

// Parameter 14 gives slot 2, the pan of A x B.
int SibrantStrip::slotOfLocal(std::int32_t local)
{
    return PanelTables::rowOf(knobs, &Knob::local, local);
}

QDDepthKnob* SibrantStrip::getKnob(int slot) const
{
    return PanelTables::at(knobControls, slot);
}

LFOWaveDisplay* SibrantStrip::getMeter(int index) const
{
    return PanelTables::at(meterControls, index);
}

bool SibrantStrip::create(std::int32_t)
{
    // Bindings and pointers from an earlier build go first, so that a failed build leaves no old
    // knob or meter within reach of a mark or a tick.
    for (const Knob& k : knobs)
        parameterMarks.bind(k.local, 0, nullptr);
    knobControls.fill(nullptr);
    meterControls.fill(nullptr);
    if (!build(formId))
        return false;
    for (int m = 0; m < meterCount; ++m) {
        const Control_KGL* placeholder = getControl(meters[m].placeholderId);
        // Without its placeholder a meter is not made; its slot stays null and moveMeters passes
        // over it.
        if (!placeholder)
            continue;
        auto* meter = new LFOWaveDisplay();
        meter->setRect(placeholder->getRect());
        meter->setBipolar(false);
        meter->setId(meters[m].id);
        addControl(meter);
        meterControls[m] = meter;
    }
    for (LFOWaveDisplay* meter : meterControls)
        if (meter)
            meter->setDecibelMode(true);
    for (int slot : creationOrder) {
        QDDepthKnob* knob = QDDepthKnob::create(this, knobs[slot].id);
        if (!knob)
            continue;
        knob->setLocalIndex(knobs[slot].local);
        knob->setAutomationIndex(knobs[slot].automation);
        knobControls[slot] = knob;
    }
    // Bound last, once the knob pointers are known; a knob that was not made binds null, which
    // refreshParameter ignores.
    for (int k = 0; k < knobCount; ++k)
        parameterMarks.bind(knobs[k].local, 0, knobControls[k]);
    return true;
}

bool SibrantStrip::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    const int slot = slotOfId(controlId);
    QDDepthKnob* knob = getKnob(slot);
    // A change from a control outside the knob table ends here and counts as handled.
    if (!knob || !mixer)
        return true;
    ControlRateModule* source = getAssignSource();
    // In assign mode with a source chosen, the movement goes to the modulation assignment, and the
    // code below that writes and automates the parameter is not reached.
    if (isAssignMode() && source) {
        ModulatedKnob::assign(*knob, *mixer, knobs[slot].local, *source);
        return true;
    }
    const float v = knob->getValue();
    mixer->setParameter(knobs[slot].local, v);
    char text[64] = {};
    // Read after the value is set, so that the text describes what the mixer now holds.
    mixer->getParameterDisplay(knobs[slot].local, text);
    knob->showValueText(text);
    knob->setCentre(v);
    knob->automate(v);
    return true;
}

void SibrantStrip::refreshKnob(int slot)
{
    QDDepthKnob* knob = getKnob(slot);
    if (!knob || !mixer)
        return;
    const std::int32_t local = knobs[slot].local;
    // The assign source is passed only in assign mode, so switching the mode needs the full
    // re-read in onAssignModeChanged.
    ModulatedKnob::show(*knob, *mixer, local, mixer->getParameter(local),
                        isAssignMode() ? getAssignSource() : nullptr);
}

void SibrantStrip::refreshAll()
{
    if (!isActive())
        return;
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
}

void SibrantStrip::onAssignModeChanged()
{
    refreshAll();
}

void SibrantStrip::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOfLocal(index));
}

void SibrantStrip::moveMeters()
{
    if (!mixer)
        return;
    // Left and right of A, B, A x B and B x A, in the meters' order.
    float levels[meterCount] = {};
    // Each call fills one left and right pair; levels[i] belongs to row i of the meter table, so
    // index 4 is A x B left, id 9880.
    mixer->getChannelPeaksA(&levels[0], &levels[1]);
    mixer->getChannelPeaksB(&levels[2], &levels[3]);
    mixer->getChannelPeaksAxB(&levels[4], &levels[5]);
    mixer->getChannelPeaksBxA(&levels[6], &levels[7]);
    for (int i = 0; i < meterCount; ++i)
        if (LFOWaveDisplay* meter = meterControls[static_cast<std::size_t>(i)])
            meter->setValue(levels[i]);
}

bool SibrantStrip::handleMessage(std::uint32_t message, void* data)
{
    // The meters move on every tick, also before the instrument has set up.
    if (message == EventNumber_UIA::timer)
        moveMeters();
    return SibrantForm::handleMessage(message, data);
}

void SibrantStrip::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // Learning goes through the model with the receiver's id, while the other MIDI calls address
    // the mixer itself.
    PanelHooks::startMidiLearn(model, localIndex, midiReceiverId, control);
}

void SibrantStrip::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(mixer, localIndex, control);
}

std::int32_t SibrantStrip::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(mixer, localIndex);
}

std::int32_t SibrantStrip::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(mixer);
}

void SibrantStrip::getModulationAmounts(std::int32_t localIndex, float* amounts)
{
    PanelHooks::getModulationAmounts(mixer, localIndex, amounts);
}

void SibrantStrip::clearModulation(std::int32_t localIndex)
{
    PanelHooks::clearModulation(mixer, localIndex);
}
