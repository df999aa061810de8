/*
 * Runs the panel of one live input channel, with its volume, bandwidth and offset knobs and a band
 * display. Volume belongs to the live input, bandwidth and offset to the vocoder, and matrixOf and
 * receiverOf choose between the two by the knob's local index. User moves arrive in onControlEvent
 * and are written to the engine; engine changes come back through refreshParameter and
 * refreshKnob. The display and knobs exist only after a successful create, so the other methods
 * test for null before using them.
 */
#include "forms/Sibrant/LiveInputForm.h"

#include <memory>

#include "Controls/LabelControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "churns/LumivantVocoder.h"
#include "controls/LumivantBandMapEditor.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDPlaceholder.h"
#include "forms/Sibrant/BusyScope.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// Row numbers shared by the knobs table and knobControls; create and onControlEvent pick rows by
// these names, so the table's order must match them.
enum KnobSlot
{
    volumeSlot = 0,
    bandwidthSlot = 1,
    offsetSlot = 2
};

// The side piece each channel keeps (A the left one, 5; B the right one, 6)
// and the one it deletes.
constexpr std::uint32_t sidePieceDeleted[2] = {6, 5};
constexpr const char* channelBTitle = " INPUT B ";

// The defaults an Alt-click restores (the volume's is the live input's value
// when the panel is built).
constexpr float bandwidthDefault = 0.5f;
constexpr float offsetDefault = 0.0f;

} // namespace

LiveInputForm::LiveInputForm() = default;

LiveInputForm::~LiveInputForm() = default;

void LiveInputForm::setChannel(std::int32_t value)
{
    // The value indexes two-entry arrays such as sidePieceDeleted, so anything but 0 or 1 is
    // ignored and the old channel stays.
    if (value != 0 && value != 1)
        return;
    channel.store(value, std::memory_order_relaxed);
    // Only the display follows at once; the title, the side piece and the indexes stored in the
    // knobs are chosen in create.
    if (bandDisplay)
        bandDisplay->setChannel(value);
}

LumivantVocoder* LiveInputForm::vocoder() const
{
    return model ? model->vocoder : nullptr;
}

QDDepthKnob* LiveInputForm::getKnob(int slot) const
{
    return PanelTables::at(knobControls, slot);
}

int LiveInputForm::slotOfId(std::uint32_t id)
{
    return PanelTables::rowOf(knobs, &Knob::id, id);
}

// Finds the row by the local index the current channel gives it; -1 means that no knob of this
// panel shows the parameter.
int LiveInputForm::slotOfLocal(std::int32_t local) const
{
    for (int k = 0; k < knobCount; ++k)
        if (localOf(k) == local)
            return k;
    return -1;
}

bool LiveInputForm::create(std::int32_t)
{
    for (int k = 0; k < knobCount; ++k)
        parameterMarks.bind(localOf(k), 0, nullptr);
    // Nulled before build, so that when it fails the other methods find null and not controls of
    // an earlier build.
    bandDisplay = nullptr;
    knobControls.fill(nullptr);
    if (!build(formId))
        return false;
    // Read once, so the display, the knob indexes, the side piece and the title all follow the
    // same channel.
    const int ch = getChannel();

    auto display = std::make_unique<LumivantBandMapEditor>();
    display->setVocoder(vocoder());
    display->setChannel(ch);
    display->setTrailOn(true);
    display->setHelpLineLabels(getNameLabel(), getValueLabel(), nullptr, getHelpLabel());
    display->addListener(this);
    // The display is released to the form only when it got the placeholder's place; otherwise the
    // unique_ptr destroys it and bandDisplay stays null.
    if (QDPlaceholder::takePlace(*this, displayId, display.get()))
        bandDisplay = display.release();

    for (int k = 0; k < knobCount; ++k) {
        QDDepthKnob* knob = QDDepthKnob::create(this, knobs[k].id);
        // A knob that cannot be made leaves its entry null, and the panel still opens with the
        // others.
        if (!knob)
            continue;
        knob->setLocalIndex(knobs[k].local[ch]);
        knob->setAutomationIndex(knobs[k].automation[ch]);
        knobControls[k] = knob;
        parameterMarks.bind(knobs[k].local[ch], 0, knob);
    }

    deleteControl(sidePieceDeleted[ch]);
    if (ch == 1)
        if (auto* title = dynamic_cast<LabelControl_KGL*>(getControl(titleId)))
            title->setText(channelBTitle);

    // The volume's default is whatever the live input holds at this moment, so building the panel
    // again can change it; 0.5 stands in when there is no live input.
    if (QDDepthKnob* knob = knobControls[volumeSlot])
        knob->setDefaultValue(liveInput ? ModulatedKnob::shownValue(liveInput->getParameter(knobs[volumeSlot].local[ch]))
                                        : 0.5f);
    if (QDDepthKnob* knob = knobControls[bandwidthSlot])
        knob->setDefaultValue(bandwidthDefault);
    if (QDDepthKnob* knob = knobControls[offsetSlot])
        knob->setDefaultValue(offsetDefault);
    return true;
}

bool LiveInputForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    if (message != ControlMessage_KGL::changed || !liveInput)
        return false;
    const int slot = slotOfId(controlId);
    QDDepthKnob* knob = getKnob(slot);
    if (!knob)
        return false;
    const std::int32_t local = localOf(slot);
    LumivantVocoder* core = vocoder();

    // In assign mode a knob move sets the source's modulation of this parameter, and the early
    // return keeps it from reaching the parameter itself, the knob's centre or automation.
    if (isAssignMode()) {
        ControlRateModule* source = getAssignSource();
        if (ControlRateMatrix* matrix = matrixOf(local); source && matrix)
            ModulatedKnob::assign(*knob, *matrix, local, *source);
        return false;
    }

    const float v = knob->getValue();
    const int ch = getChannel();
    switch (slot) {
    case volumeSlot: {
        liveInput->setParameter(local, v);
        char text[64] = {};
        liveInput->getParameterDisplay(local, text);
        knob->showValueText(text);
        break;
    }
    case bandwidthSlot:
        if (core)
            core->setGroupBandwidth(ch, v);
        // Comes after the write to the vocoder, so the markers are refreshed with the new
        // bandwidth already in place.
        if (bandDisplay)
            bandDisplay->refreshMarkers();
        break;
    // Only the offset knob gets here: an unknown id has no knob and has already returned.
    default:
        if (core)
            core->setGroupOffset(ch, v);
        if (bandDisplay)
            bandDisplay->refreshMarkers();
        break;
    }
    knob->setCentre(v);
    knob->automate(v);
    return false;
}

void LiveInputForm::refreshKnob(int slot)
{
    QDDepthKnob* knob = getKnob(slot);
    if (!knob)
        return;
    const std::int32_t local = localOf(slot);
    ControlRateModule* source = isAssignMode() ? getAssignSource() : nullptr;
    const ControlRateMatrix* matrix = matrixOf(local);
    // Also guards the read below: matrixOf returns the vocoder or the live input itself, so a
    // matrix that isn't null means the object the value is read from exists too.
    if (!matrix)
        return;
    const float value = isCoreLocal(local) ? vocoder()->getParameter(local) : liveInput->getParameter(local);
    ModulatedKnob::show(*knob, *matrix, local, value, source);
}

void LiveInputForm::refreshAll()
{
    if (!isActive())
        return;
    for (int k = 0; k < knobCount; ++k)
        refreshKnob(k);
    // The group controls are shown and enabled together, and without a model they are hidden.
    const bool groups = model && model->isGroupVocodingMode();
    for (std::uint32_t id : groupControls) {
        setControlVisible(id, groups);
        setControlEnabled(id, groups);
    }
}

void LiveInputForm::onAssignModeChanged()
{
    refreshAll();
}

void LiveInputForm::setGroupMode(bool on)
{
    if (bandDisplay)
        bandDisplay->setGroupMode(on);
    // Reads the mode from the model again and not from the argument, so the model must already be
    // switched when this is called, or the group controls keep the old state.
    refreshAll();
}

void LiveInputForm::setGroupCount(std::int32_t count)
{
    if (bandDisplay)
        bandDisplay->setGroupCount(count);
}

void LiveInputForm::setFftSize(std::int32_t size)
{
    if (!bandDisplay)
        return;
    // Held while the display changes its size, so that tickAllowed turns away a timer tick
    // arriving meanwhile.
    const BusyScope scope(busy);
    bandDisplay->setFftSize(size);
}

void LiveInputForm::setSampleRate(float rate)
{
    if (!bandDisplay)
        return;
    const BusyScope scope(busy);
    bandDisplay->setSampleRate(rate);
}

void LiveInputForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void LiveInputForm::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl* control)
{
    // A change no knob shows (a switch's parameter, the mute) re-reads
    // nothing; a hidden panel re-reads everything when it is shown.
    if (control && isActive())
        refreshKnob(slotOfLocal(index));
}

bool LiveInputForm::tickAllowed() const
{
    return !isBusy() && isStartedUp();
}

bool LiveInputForm::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // A tick refused here goes to Form_KGL directly, skipping both the display update and
    // SibrantForm's own timer handling.
    if (!tickAllowed())
        return Form_KGL::handleMessage(message, data);
    if (bandDisplay) {
        bandDisplay->setSpectra(model->getInputSpectrumDisplay());
        bandDisplay->readGroupLevels();
    }
    return SibrantForm::handleMessage(message, data);
}

void LiveInputForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // The receiver is passed as a number here, not as an object: 2 for input A, 3 for input B, or
    // coreReceiverId for the vocoder's parameters.
    PanelHooks::startMidiLearn(model, localIndex, isCoreLocal(localIndex) ? coreReceiverId : 2 + getChannel(),
                               control);
}

void LiveInputForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(receiverOf(localIndex), localIndex, control);
}

std::int32_t LiveInputForm::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(receiverOf(localIndex), localIndex);
}

std::int32_t LiveInputForm::getMidiReceiverState()
{
    // Asks the live input alone, whereas the lookups by local index go through receiverOf.
    return PanelHooks::getMidiReceiverState(liveInput);
}

void LiveInputForm::getModulationAmounts(std::int32_t localIndex, float* amounts)
{
    PanelHooks::getModulationAmounts(matrixOf(localIndex), localIndex, amounts);
}

void LiveInputForm::clearModulation(std::int32_t localIndex)
{
    PanelHooks::clearModulation(matrixOf(localIndex), localIndex);
}

// Must choose as matrixOf does, so that a knob's MIDI assignment and its modulation are looked up
// in the same object. The result is null when the model or the live input is not set.
MidiReceiver* LiveInputForm::receiverOf(std::int32_t localIndex) const
{
    if (isCoreLocal(localIndex))
        return vocoder();
    return liveInput;
}

ControlRateMatrix* LiveInputForm::matrixOf(std::int32_t localIndex) const
{
    if (isCoreLocal(localIndex))
        return vocoder();
    return liveInput;
}
