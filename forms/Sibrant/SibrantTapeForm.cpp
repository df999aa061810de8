/*
 * Ties a tape unit to its panel in both directions: control events become parameter writes or file
 * loads on the unit, and refreshAll copies the unit's state back into the switches, the waveform
 * and the labels. A parameter change only requests a refresh, while the timer tick updates the
 * play position directly. create looks up the controls once and keeps pointers that may stay null,
 * so they are tested before use. The tape pointer may be null too, and the event, refresh and
 * timer paths check it first.
 */
#include "forms/Sibrant/SibrantTapeForm.h"

#include <memory>

#include "Controls/LabelControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantTape.h"
#include "controls/QDPlaceholder.h"
#include "controls/QDSwitch.h"
#include "controls/QDWave.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/PanelTables.h"

namespace {

// The switches are made in this order (table slots).
constexpr int creationOrder[] = {
    SibrantTapeForm::loadSwitch,        SibrantTapeForm::playSwitch, SibrantTapeForm::pauseSwitch,
    SibrantTapeForm::midiTriggerSwitch, SibrantTapeForm::loopSwitch, SibrantTapeForm::fileListButton};

} // namespace

SibrantTapeForm::SibrantTapeForm() = default;

SibrantTapeForm::~SibrantTapeForm() = default;

QDSwitch* SibrantTapeForm::getSwitch(int slot) const
{
    return PanelTables::at(switchControls, slot);
}

bool SibrantTapeForm::create(std::int32_t)
{
    // Cleared before build, so that a failed build leaves null pointers and not those of an
    // earlier create.
    wave = nullptr;
    switchControls.fill(nullptr);
    lengthLabel = positionLabel = nullptr;
    if (!build(formId))
        return false;
    // Creation order differs from slot order: the loop switch is slot 3 but is made fifth. Storing
    // by slot keeps every later lookup independent of the order here.
    for (int slot : creationOrder)
        switchControls[slot] = QDSwitch::create(this, switches[slot].id, switches[slot].name, switches[slot].help);
    auto display = std::make_unique<QDWave>();
    display->setSelectable(true);
    display->addListener(this);
    // Ownership is given up only once the display has taken the placeholder's place. Otherwise the
    // unique_ptr deletes it and wave stays null.
    if (QDPlaceholder::takePlace(*this, waveId, display.get()))
        wave = display.release();
    lengthLabel = dynamic_cast<LabelControl_KGL*>(getControl(lengthLabelId));
    positionLabel = dynamic_cast<LabelControl_KGL*>(getControl(positionLabelId));
    return true;
}

float SibrantTapeForm::local(std::int32_t index) const
{
    return tape ? ModulatedKnob::shownValue(tape->getParameter(index)) : 0.0f;
}

// The cast truncates: 1.0 gives state 1, but 0.99 gives state 0.
void SibrantTapeForm::setSwitch(QDSwitch* control, float value)
{
    if (control)
        control->setState(static_cast<std::uint32_t>(value));
}

void SibrantTapeForm::setLabel(std::uint32_t id, const char* text)
{
    if (auto* label = dynamic_cast<LabelControl_KGL*>(getControl(id)))
        label->setText(text);
}

void SibrantTapeForm::reloadDisplay()
{
    if (!wave || !tape)
        return;
    const Rect& r = wave->getRect();
    const std::int32_t height = r.bottom - r.top;
    // The tape fills the display's own column arrays. The test also keeps a negative height from
    // turning into a huge unsigned one.
    if (wave->getColumnCount() > 0 && height > 0)
        tape->getOverview(wave->getColumnTops(), wave->getColumnBottoms(),
                          static_cast<std::uint32_t>(wave->getColumnCount()), static_cast<std::uint32_t>(height));
    wave->setLoop(local(loopStartLocal), local(loopEndLocal));
    wave->setLoopShown(local(loopLocal) > 0.5f);
    wave->invalidate(0);
}

// Needs a non-null tape, which onControlEvent has checked before calling.
void SibrantTapeForm::showLoadedFile(const FileName_GP& named)
{
    reloadDisplay();
    setSwitch(switchControls[loadSwitch], 0.0f);
    char text[SibrantTape::timeTextCapacity] = {};
    tape->getLengthText(text);
    if (lengthLabel)
        lengthLabel->setText(text);
    setLabel(fileNameLabelId, named.getName().c_str());
}

bool SibrantTapeForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void*)
{
    if (message != ControlMessage_KGL::changed || !tape)
        return false;
    // A switch that was not created reads as off.
    const auto on = [this](int slot) {
        const QDSwitch* control = switchControls[slot];
        return control && control->getValue() != 0 ? 1.0f : 0.0f;
    };
    switch (controlId) {
    case switches[midiTriggerSwitch].id: // playback follows MIDI from now on
        tape->setParameter(midiTriggerLocal, on(midiTriggerSwitch));
        // Playback is stopped before refreshAll, which reads the play parameter back. The switch
        // is also cleared directly, since refreshAll does nothing while the form is inactive.
        tape->setParameter(playLocal, 0.0f);
        setSwitch(switchControls[playSwitch], 0.0f);
        refreshAll();
        break;
    case switches[playSwitch].id:
        tape->setParameter(playLocal, on(playSwitch));
        break;
    case switches[pauseSwitch].id:
        tape->setParameter(pauseLocal, on(pauseSwitch));
        break;
    case switches[loopSwitch].id:
        tape->setParameter(loopLocal, on(loopSwitch));
        if (wave)
            wave->setLoopShown(on(loopSwitch) > 0.5f);
        break;
    case switches[loadSwitch].id:
        tape->chooseFile();
        showLoadedFile(tape->getFile());
        refreshAll();
        break;
    case fileListId: {
        if (!getControl(fileListId) || !model)
            break;
        const Point corner = screenCornerOf(fileListId);
        FileName_GP chosen;
        // When the popup returns false, the tape and the display stay as they were.
        if (!model->popupTapeFileList(&chosen, &corner))
            break;
        tape->loadFile(chosen);
        showLoadedFile(chosen);
        break;
    }
    case waveId:
        if (wave) {
            float start = 0.0f;
            float end = 1.0f;
            wave->getSelection(start, end);
            tape->setParameter(loopStartLocal, start);
            tape->setParameter(loopEndLocal, end);
            // The loop is read back from the tape, so the display shows the values the tape holds.
            // A selection of 0.25 to 0.5 goes out through parameters 10 and 11 and returns the
            // same way.
            wave->setLoop(local(loopStartLocal), local(loopEndLocal));
        }
        break;
    default:
        break;
    }
    return true;
}

void SibrantTapeForm::refreshAll()
{
    if (!isActive() || !tape)
        return;
    if (wave)
        wave->setLoadResult(tape->getLoadError(),
                            tape->getLoadError() == AudioBuffer::loadOk ? tape->getFile() : tape->getMissingFile());
    setSwitch(switchControls[loopSwitch], local(loopLocal));
    setSwitch(switchControls[midiTriggerSwitch], local(midiTriggerLocal));
    // With MIDI trigger on, playback follows MIDI and the two switches go.
    const bool manual = local(midiTriggerLocal) < 0.5f;
    // Both switches are hidden and disabled together. A trigger value of exactly 0.5 already
    // counts as on, so manual is false there.
    for (int slot : {pauseSwitch, playSwitch}) {
        setControlVisible(switches[slot].id, manual);
        setControlEnabled(switches[slot].id, manual);
    }
    setSwitch(switchControls[playSwitch], local(playLocal));
    setSwitch(switchControls[pauseSwitch], local(pauseLocal));
    reloadDisplay();
    // One buffer serves three texts in turn, so each must reach its label before the next call
    // overwrites it.
    char text[SibrantTape::fileNameCapacity] = {};
    tape->getLengthText(text);
    if (lengthLabel)
        lengthLabel->setText(text);
    tape->getPositionText(text);
    if (positionLabel)
        positionLabel->setText(text);
    tape->getFileName(text);
    setLabel(fileNameLabelId, text);
}

void SibrantTapeForm::onAssignModeChanged()
{
    refreshAll();
}

void SibrantTapeForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

void SibrantTapeForm::onParameterChanged(std::int32_t index, std::int32_t subIndex, bool flag)
{
    SibrantForm::onParameterChanged(index, subIndex, flag);
    requestRefresh();
}

bool SibrantTapeForm::handleMessage(std::uint32_t message, void* data)
{
    if (message != EventNumber_UIA::timer)
        return SibrantForm::handleMessage(message, data);
    // Without a tape or before startup, the tick bypasses SibrantForm and goes straight to
    // Form_KGL, so a pending refresh is not carried out on this path.
    if (!tape || !isStartedUp())
        return Form_KGL::handleMessage(message, data);
    if (wave)
        wave->setPlayPosition(tape->getPlayPosition());
    char text[SibrantTape::timeTextCapacity] = {};
    tape->getPositionText(text);
    if (positionLabel)
        positionLabel->setText(text);
    return SibrantForm::handleMessage(message, data);
}
