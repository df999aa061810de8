/*
 * Runs the panel for the core's output compressor and drawn equaliser. Knob and switch changes go
 * through onControlEvent to the core, and refreshAll reads the core's state back into the
 * controls. The equaliser works through the breakpoint editor, which create puts in a
 * placeholder's position and connects to the gain trim stage. The core should therefore be set
 * before create, as setVocoder does not pass a later one to the editor. The busy flag keeps the
 * timer tick away from the editor while its FFT size or sample rate changes.
 */
#include "forms/Sibrant/SibrantOutputForm.h"

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "churns/Compressor.h"
#include "churns/GainTrim.h"
#include "churns/LumivantVocoder.h"
#include "controls/LumivantBreakPointEditor.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSwitch.h"
#include "forms/Sibrant/BusyScope.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// Both compressor channels get every value the knobs set.
constexpr std::uint16_t compressorChannels = 2;

} // namespace

SibrantOutputForm::SibrantOutputForm() = default;

SibrantOutputForm::~SibrantOutputForm() = default;

int SibrantOutputForm::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

int SibrantOutputForm::slotOfLocal(std::int32_t local)
{
    // Locals are not in slot order: local 0 is slot 1, and local 2 is slot 0.
    return PanelTables::rowOf(knobs, &Knob::local, local);
}

QDSelectorKnob* SibrantOutputForm::getKnob(int slot) const
{
    return PanelTables::at(knobControls, slot);
}

Compressor* SibrantOutputForm::compressor() const
{
    // Fetched from the core on each use, so the panel keeps no compressor pointer that could go
    // stale.
    return vocoder ? vocoder->getCompressor() : nullptr;
}

void SibrantOutputForm::setCurves(BreakPointCurves* edited)
{
    // Kept even without an editor, because create passes them on when it makes one.
    curves = edited;
    if (eqEditor)
        eqEditor->setCurves(edited);
}

void SibrantOutputForm::curvesReplaced()
{
    if (eqEditor)
        eqEditor->curvesReplaced();
}

bool SibrantOutputForm::create(std::int32_t)
{
    // Unbinds the knobs of an earlier build before build runs, so no mark leads to an old control.
    for (const Knob& k : knobs)
        parameterMarks.bind(k.local, 0, nullptr);
    eqEditor = nullptr;
    knobControls.fill(nullptr);
    eqSwitch = compressorSwitch = nullptr;
    if (!build(formId))
        return false;

    if (const Control_KGL* placeholder = getControl(placeholderId)) {
        // The rectangle is copied because the placeholder is deleted on the next line, and the
        // editor takes over its position.
        const Rect area = placeholder->getRect();
        deleteControl(placeholderId);
        auto* editor = new LumivantBreakPointEditor();
        editor->setGainStage(vocoder ? vocoder->getGainTrim() : nullptr);
        editor->setCurves(curves);
        editor->setTrailOn(true);
        editor->setRect(area);
        // The editor gets its own id, 1960, instead of the placeholder's 3.
        editor->setId(eqEditorId);
        editor->setHelpLineLabels(getNameLabel(), getValueLabel(), getMidiLabel(), getHelpLabel());
        addControl(editor);
        editor->addListener(this);
        eqEditor = editor;
    }
    for (int k = 0; k < knobCount; ++k)
        knobControls[k] = QDSelectorKnob::create(this, knobs[k].id);
    // Knobs that could not be made are skipped, and their locals stay unbound.
    for (int k = 0; k < knobCount; ++k)
        if (QDSelectorKnob* knob = knobControls[k]) {
            knob->setLocalIndex(knobs[k].local);
            knob->setAutomationIndex(knobs[k].automation);
            parameterMarks.bind(knobs[k].local, 0, knob);
        }
    compressorSwitch = QDSwitch::create(this, compressorSwitchId, "Kolm Compressor Enable", "Compressor is before EQ");
    eqSwitch = QDSwitch::create(this, eqSwitchId, "EQ Enable", "ctrl-click to set Points");
    // The defaults are the compressor's values at the time of building, read from channel 0.
    // Without a core the knobs keep the default they were created with.
    if (const Compressor* stage = compressor())
        for (int k = 0; k < knobCount; ++k)
            if (QDSelectorKnob* knob = knobControls[k])
                knob->setDefaultValue(ModulatedKnob::shownValue(
                    stage->getParameter(0, static_cast<std::uint16_t>(knobs[k].local))));
    return true;
}

void SibrantOutputForm::enableKnobs(bool on)
{
    for (int k = 0; k < knobCount; ++k) {
        setControlEnabled(knobs[k].id, on);
        // Asks for a redraw, so that the knob's look follows its enabled state.
        if (knobControls[k])
            knobControls[k]->invalidate(0);
    }
}

bool SibrantOutputForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed)
        return false;
    // Null without a model as well as without a core; knob changes are then accepted but go no
    // further.
    Compressor* stage = model ? compressor() : nullptr;
    if (controlId == compressorSwitchId) {
        const bool on = compressorSwitch && compressorSwitch->getValue() > 0;
        if (vocoder)
            vocoder->setCompressorOn(on);
        // The knobs are usable only while the compressor is on; refreshAll applies the same rule.
        enableKnobs(on);
        return true;
    }
    if (controlId == eqSwitchId) {
        const bool on = eqSwitch && eqSwitch->getValue() > 0;
        if (vocoder)
            vocoder->setGainTrimOn(on);
        // The editor's flag has the opposite sense to the switch: switch on means curves off is
        // false.
        if (eqEditor)
            eqEditor->setCurvesOff(!on);
        return true;
    }
    const int slot = slotOfId(controlId);
    QDSelectorKnob* knob = getKnob(slot);
    // Not a control of this panel, so the change is reported as unhandled.
    if (!knob)
        return false;
    if (!stage)
        return true;
    const float v = knob->getValue();
    const auto local = static_cast<std::uint16_t>(knobs[slot].local);
    // Writing both channels keeps them equal, which lets the display text, refreshKnob and the
    // defaults read channel 0 alone.
    for (std::uint16_t channel = 0; channel < compressorChannels; ++channel)
        stage->setParameter(channel, local, v);
    char text[64] = {};
    stage->getParameterDisplay(0, local, text);
    // The text is fetched after the write, so it describes the new value.
    knob->showValueText(text);
    knob->automate(v);
    return true;
}

void SibrantOutputForm::refreshKnob(int slot)
{
    QDSelectorKnob* knob = getKnob(slot);
    const Compressor* stage = compressor();
    // An unknown slot or a missing compressor leaves everything as it is.
    if (knob && stage)
        knob->setValue(ModulatedKnob::shownValue(stage->getParameter(0, static_cast<std::uint16_t>(knobs[slot].local))));
}

void SibrantOutputForm::refreshAll()
{
    // Without a core the controls keep what they last showed.
    if (!vocoder)
        return;
    const bool compressorOn = vocoder->isCompressorOn();
    if (compressorSwitch)
        compressorSwitch->setState(compressorOn ? 1 : 0);
    // Called even without a compressor switch, so the knobs still follow the core.
    enableKnobs(compressorOn);
    const bool eqOn = vocoder->isGainTrimOn();
    if (eqSwitch)
        eqSwitch->setState(eqOn ? 1 : 0);
    if (eqEditor)
        eqEditor->setCurvesOff(!eqOn);
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
}

void SibrantOutputForm::setFftSize(std::int32_t size)
{
    if (!eqEditor)
        return;
    // Lives until the function returns, so the busy flag covers the whole call below and a tick
    // meanwhile skips the spectra and knobs.
    const BusyScope scope(busy);
    eqEditor->setFftSize(size);
}

void SibrantOutputForm::setSampleRate(float rate)
{
    if (!eqEditor)
        return;
    // The same guard as for the FFT size, as a tick must not feed spectra to the editor during the
    // change.
    const BusyScope scope(busy);
    eqEditor->setSampleRate(rate);
}

void SibrantOutputForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void SibrantOutputForm::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOfLocal(index));
}

bool SibrantOutputForm::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // Nothing before the instrument is set up, nor while the equaliser
    // follows a new FFT size or sample rate.
    if (isBusy() || !isStartedUp())
        return Form_KGL::handleMessage(message, data);
    // The spectra are handed over before the base handles the tick and its marked knobs.
    if (eqEditor)
        eqEditor->setSpectra(model->getOutputSpectrumDisplay());
    return SibrantForm::handleMessage(message, data);
}

void SibrantOutputForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // There is one receiver for the whole panel, so unlike the input panel the id does not depend
    // on the local index.
    PanelHooks::startMidiLearn(model, localIndex, midiReceiverId, control);
}

void SibrantOutputForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(compressor(), localIndex, control);
}

std::int32_t SibrantOutputForm::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(compressor(), localIndex);
}

std::int32_t SibrantOutputForm::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(compressor());
}
