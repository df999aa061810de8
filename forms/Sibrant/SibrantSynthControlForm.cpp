/*
 * Runs the panel for morphing between key point sounds, the tuning and the arpeggiator. User
 * actions arrive in onControlEvent, which sorts them by control id and hands them to the
 * synthesizer or, for files and the key point lock, to the model. Changes from elsewhere only
 * leave a mark or a refresh request, and the timer tick in handleMessage does the actual
 * redrawing. The morph position links the slider and the key point buttons: either one sends it to
 * the synthesizer, and the tick follows it when it changes there. Create must have succeeded
 * before refreshAll does anything.
 */
#include "forms/Sibrant/SibrantSynthControlForm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Control Rate Modules/StepSequencerModule.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSequencer.h"
#include "controls/QDSwitch.h"
#include "controls/QDTextEdit.h"
#include "forms/Sibrant/ModulatedKnob.h"
#include "forms/Sibrant/SynthEditorForm.h"
#include "forms/Sibrant/PanelHooks.h"
#include "forms/Sibrant/StoreByName.h"

namespace {

// The menus' item counts (rates, directions, styles).
constexpr int speedCount = 11;
constexpr int directionCount = 5;
constexpr int styleCount = 6;

// A stored value's item: value x scale truncated, held to the list (a
// damaged value shows the first item).
std::int32_t itemOf(float value, double scale, int count)
{
    // With the direction scale of 4, a stored 0.75 gives item 3 and 1.0 gives item 4, the last of
    // five. Negative, infinite and NaN values fall to item 0 before the cast to an integer.
    const double v = static_cast<double>(value) * scale;
    if (!std::isfinite(v) || v <= 0.0)
        return 0;
    return std::min(static_cast<std::int32_t>(v), count - 1);
}

std::uint32_t stateOf(const void* notification)
{
    // A missing notification reads as 0, the off state.
    const auto* n = static_cast<const SwitchNotification*>(notification);
    return n ? n->value : 0;
}

// A key point acts on the press of its button: the selector under it also
// reports the release, drags and the wheel, which must not press it again.
bool isButtonPress(const void* notification)
{
    const auto* n = static_cast<const SelectorNotification*>(notification);
    // The source is checked before the cast below, since only a mouse button notification carries
    // a MouseEvent here. A double click counts as a press too, so fast repeated clicks are not
    // lost.
    if (!n || n->source != EventNumber_UIA::mouseButton || !n->event)
        return false;
    const auto* event = static_cast<const MouseEvent*>(n->event);
    return event->action == MouseAction_UIA::press || event->action == MouseAction_UIA::doubleClick;
}

} // namespace

SibrantSynthControlForm::SibrantSynthControlForm() = default;

SibrantSynthControlForm::~SibrantSynthControlForm() = default;

QDFadeButton* SibrantSynthControlForm::getKeyPointButton(int n) const
{
    // Key points are numbered from 1 while the array starts at 0; a number outside the range gives
    // null.
    return n >= 1 && n <= keyPointCount ? keyPointButtons[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Returns the key point's number from 1, so that 0 can mean "not a key point button" and callers
// can test the result directly.
int SibrantSynthControlForm::keyPointOf(std::uint32_t controlId)
{
    for (int k = 0; k < keyPointCount; ++k)
        if (keyPointIds[k] == controlId)
            return k + 1;
    return 0;
}

// ---- building ----

bool SibrantSynthControlForm::create(std::int32_t)
{
    // Cleared first and set again only at the very end, so refreshAll does nothing while the panel
    // is half built or after a failed build. The binding and the pointers are dropped for the same
    // reason.
    built = false;
    parameterMarks.bind(tuneLocal, 0, nullptr);
    velocityEditor = nullptr;
    tuneKnob = morphSlider = nullptr;
    keyPointButtons.fill(nullptr);
    arpSwitch = lockSwitch = storeKeyPointSwitch = velocitySwitch = nextMorphButton = previousMorphButton = nullptr;
    speedMenu = directionMenu = styleMenu = nullptr;
    morphNameEdit = nullptr;
    if (!build(formId))
        return false;

    // This switch and the morph selector below are not kept in members; their presses are
    // recognised by control id alone.
    QDSwitch::create(this, storeMorphId, "Store Morph Preset", "type in name then store");
    morphSlider = QDSelectorKnob::create(this, morphSliderId);
    if (morphSlider) {
        morphSlider->setAutomationIndex(morphAutomationIndex);
        morphSlider->setLearnable(false);
        // Stored only: building leaves the help line as it was.
        morphSlider->setTexts("Morph Slider", "morphs between 5 snapshots");
    }
    tuneKnob = QDSelectorKnob::create(this, tuneId);
    if (tuneKnob) {
        tuneKnob->setLocalIndex(tuneLocal);
        tuneKnob->setAutomationIndex(tuneAutomationIndex);
        // onParameterChanged marks the tuning only while a control is bound here.
        parameterMarks.bind(tuneLocal, 0, tuneKnob);
    }
    for (int k = 0; k < keyPointCount; ++k) {
        const std::string name = "Store Key Point " + std::to_string(k + 1);
        keyPointButtons[static_cast<std::size_t>(k)] =
            QDFadeButton::create(this, keyPointIds[k], name.c_str(), "right-click loads snapshot");
    }
    arpSwitch = QDSwitch::create(this, arpeggiatorId, "Arpeggiator", "arpeggiate a chord");
    lockSwitch = QDSwitch::create(this, lockId, "Lock Key Points", "security lock");
    storeKeyPointSwitch = QDSwitch::create(this, storeKeyPointId, "Store Key Point", "ctl-click exports snapshot");
    velocitySwitch = QDSwitch::create(this, velocitySwitchId, "Arpegg-Velocity", "opens velocity editor");
    nextMorphButton = QDSwitch::create(this, nextMorphId, "Next Morph", "increments morph file");
    previousMorphButton = QDSwitch::create(this, previousMorphId, "Previous Morph", "decriments morph file");
    QDSwitch::create(this, morphListId, "morph selector", "morphs popup menu");
    speedMenu = QDButtonMenu::create(this, speedMenuId, "Choose Speed", "Arpgeggiator Rate");
    directionMenu = QDButtonMenu::create(this, directionMenuId, "Choose Direction", "Arpgeggiator Direction");
    styleMenu = QDButtonMenu::create(this, styleMenuId, "Choose Style", "Arpgeggiator Articulation");
    if (speedMenu)
        Synthesizer::fillArpRateMenu(&speedMenu->getMenu());
    if (directionMenu)
        Synthesizer::fillArpModeMenu(&directionMenu->getMenu());
    if (styleMenu)
        Synthesizer::fillArpNoteLengthMenu(&styleMenu->getMenu());
    morphNameEdit = QDTextEdit::create(this, morphNameId, "morph name", "edit morph name");
    makeVelocityEditor();
    // The editor starts hidden because it shares the panel with the arpeggiator menus;
    // showVelocityEditor later swaps them.
    setControlVisible(velocityEditorId, false);
    built = true;
    return true;
}

void SibrantSynthControlForm::makeVelocityEditor()
{
    // The editor takes the sequencer the model has at this moment, and a panel built without a
    // model gets an editor with no sequencer.
    velocityEditor = QDSequencer::create(this, velocityEditorId, model ? model->velocitySequencer : nullptr,
                                         "Velocity Sequencer", "right-click for num steps");
    if (!velocityEditor)
        return;
    velocityEditor->setOwner(this);
    velocityEditor->setDisplayMode(QDSequencer::levelMode);
}

// ---- what the editor and the tick call ----

void SibrantSynthControlForm::refreshAll()
{
    if (!built)
        return;
    if (synth) {
        // Text the user is typing is not taken from under the caret.
        if (morphNameEdit && !morphNameEdit->isEditing()) {
            char name[morphNameCapacity] = {};
            synth->getMorphName(name);
            morphNameEdit->setText(name);
        }
        // The knob, here and in refreshParameter, shows the value as ModulatedKnob::shownValue
        // converts it, not the raw parameter.
        if (tuneKnob)
            tuneKnob->setValue(ModulatedKnob::shownValue(synth->getParameter(tuneLocal)));
        // With scale 1 and two items only a value of 1.0 or more shows as on; 0.5 truncates to 0.
        if (arpSwitch)
            arpSwitch->setState(static_cast<std::uint32_t>(itemOf(synth->getParameter(arpeggiatorLocal), 1.0, 2)));
        // The rate is read as a ready item instead of through itemOf. Item 7 is stored as the
        // float nearest 0.7, slightly below it, and truncating ten times that would give 6.
        if (speedMenu)
            speedMenu->setValue(std::clamp(synth->getArpRate(), 0, speedCount - 1));
        if (directionMenu)
            directionMenu->setValue(itemOf(synth->getParameter(directionLocal), 4.0, directionCount));
        // Truncation is exact enough here: the floats nearest 0.2, 0.4, 0.6 and 0.8 all lie
        // slightly above those values, so five times each gives the item that menuChosen stored.
        if (styleMenu)
            styleMenu->setValue(itemOf(synth->getParameter(styleLocal), 5.0, styleCount));
    }
    // The number of steps can change in the sequencer, so the editor takes it again on each full
    // re-read.
    if (velocityEditor && model && model->velocitySequencer)
        velocityEditor->setStepCount(static_cast<std::uint32_t>(model->velocitySequencer->getStepCount()));
    // Also run when nothing was toggled, so that the menus, captions and editor always match the
    // remembered choice.
    showVelocityEditor(velocityEditorShown);
    // The instrument asks for a re-read when the lock changes (it may do so
    // from any thread), so the lock is shown here.
    if (model)
        showKeyPointsLocked(model->lockedKeyPoints.load(std::memory_order_relaxed));
}

void SibrantSynthControlForm::onAssignModeChanged()
{
    refreshAll();
}

void SibrantSynthControlForm::onParameterChanged(std::int32_t index, std::int32_t, bool flag)
{
    // The tuning has a cheap path of its own: it is marked and the tick re-reads one knob. Other
    // parameters request a re-read of the whole panel, as their controls have no binding.
    if (index == tuneLocal) {
        if (parameterMarks.boundControl(tuneLocal, 0))
            parameterMarks.mark(tuneLocal, 0, flag);
        return;
    }
    requestRefresh();
}

void SibrantSynthControlForm::refreshParameter(std::int32_t index, std::int32_t, QDSibrantControl*)
{
    // Only the tuning is marked (onParameterChanged); the tick runs with a
    // unit.
    if (index == tuneLocal && tuneKnob)
        tuneKnob->setValue(ModulatedKnob::shownValue(synth->getParameter(tuneLocal)));
}

bool SibrantSynthControlForm::handleMessage(std::uint32_t message, void* data)
{
    // Redrawing waits until there is a synthesizer and the instrument has started up; the message
    // still goes to the base form at the end in either case.
    if (message == EventNumber_UIA::timer && synth && isStartedUp()) {
        const std::int32_t position = synth->getCurrentProgram();
        if (position != shownMorphPosition) {
            // The slider the user drags is left to the user.
            if (morphSlider && getCaptureControl() != morphSlider) {
                // The inverse of the rounding in morphSliderMoved: position 64 gives about 0.504,
                // which leads back to 64.
                morphSlider->setValue(static_cast<float>(position) * (1.0f / 127.0f));
                showMorphPosition(position);
            }
            // The position counts as shown even during a drag, when morphSliderMoved lights the
            // buttons itself.
            shownMorphPosition = position;
        }
        // The single marked control comes before the full re-read, which covers it again when one
        // was requested.
        if (parameterMarks.takePanelDirty())
            rereadMarkedControls();
        if (parameterMarks.takeRefresh())
            refreshAll();
        // The instrument stores the lock from any thread; its switch follows.
        const bool locked = model->lockedKeyPoints.load(std::memory_order_relaxed);
        // A slider enabled while locked, or disabled while unlocked, is out of step; so is a lock
        // switch whose state differs. Comparing first avoids setting both controls on every tick.
        if ((morphSlider && morphSlider->isEnabled() == locked) || (lockSwitch && (lockSwitch->getValue() != 0) != locked))
            showKeyPointsLocked(locked);
        const StepSequencerModule* module = model->velocitySequencer;
        // The editor is redrawn only when it is visible and the playing step differs from the one
        // last drawn.
        if (velocityEditorShown && velocityEditor && module &&
            velocityEditor->getDrawnVelocityStep() != module->getVelocityPosition())
            velocityEditor->invalidate(0);
    }
    return Form_KGL::handleMessage(message, data);
}

void SibrantSynthControlForm::startMidiLearn(std::int32_t localIndex, Control_KGL* control)
{
    // The slider's index is 0: it learns nothing.
    if (localIndex != 0)
        PanelHooks::startMidiLearn(model, localIndex, SynthEditorForm::synthReceiverId, control);
    else
        PanelHooks::refreshHelpLine(control);
}

void SibrantSynthControlForm::clearMidiAssignment(std::int32_t localIndex, Control_KGL* control)
{
    PanelHooks::clearMidiAssignment(synth, localIndex, control);
}

std::int32_t SibrantSynthControlForm::findMidiAssignment(std::int32_t localIndex, Control_KGL*)
{
    return PanelHooks::findMidiAssignment(synth, localIndex);
}

std::int32_t SibrantSynthControlForm::getMidiReceiverState()
{
    return PanelHooks::getMidiReceiverState(synth);
}

// ---- key points ----

void SibrantSynthControlForm::lightKeyPoint(int index, std::uint32_t step)
{
    // The step is remembered as well as shown, because onControlEvent must restore it after a drag
    // or the wheel has disturbed the button. The index starts at 0 and is not checked, so callers
    // keep it in range.
    keyPointSteps[static_cast<std::size_t>(index)] = step;
    if (QDFadeButton* button = keyPointButtons[static_cast<std::size_t>(index)])
        button->setStepIndex(step);
}

// Takes the number from 1: button n gets the full light and the others go dark.
void SibrantSynthControlForm::selectKeyPoint(int n)
{
    for (int k = 0; k < keyPointCount; ++k)
        lightKeyPoint(k, k + 1 == n ? litStep : 0);
}

void SibrantSynthControlForm::showMorphPosition(std::int32_t position)
{
    // The last position belongs to the last key point and is handled before the division, which
    // would place it by segments of 32.
    if (position == lastMorphPosition) {
        selectKeyPoint(keyPointCount);
        return;
    }
    const int k = position / 32;
    const int r = position % 32;
    selectKeyPoint(k + 1);
    // Position 40 gives k = 1 and r = 8, so key point 2 gets step 11 and key point 3 gets step 4.
    // The two steps always add up to 15. With r = 0, as at position 64, the key point stays fully
    // lit alone.
    if (r > 0 && k >= 0 && k + 1 < keyPointCount) {
        // The two neighbours cross-fade in 16 levels.
        lightKeyPoint(k, static_cast<std::uint32_t>(15 - r / 2));
        lightKeyPoint(k + 1, static_cast<std::uint32_t>(r / 2));
    }
}

void SibrantSynthControlForm::keyPointPressed(int n)
{
    if (!synth || n < 1 || n > keyPointCount)
        return;
    selectKeyPoint(n);
    const std::int32_t p = keyPointPosition(n);
    // An unarmed press only moves the synthesizer to the key point's position, as the slider
    // would.
    if (!storeArmed) {
        synth->modWheel(p);
    } else {
        // The current sound becomes the key point; the steps on both sides
        // follow by interpolation.
        synth->storeProgram(p);
        // Storing comes before both interpolations because p is an end point of each. The first
        // key point has no left side to fill and the last has no right side; the last also looks
        // up its left neighbour instead of subtracting 32.
        if (n > 1)
            synth->interpolatePrograms(n == keyPointCount ? keyPointPosition(n - 1) : p - 32, p);
        if (n < keyPointCount)
            synth->interpolatePrograms(p, keyPointPosition(n + 1));
        if (storeKeyPointSwitch)
            storeKeyPointSwitch->setState(0);
        // Arming lasts for one store, so the next press jumps again unless the switch is pressed
        // anew.
        storeArmed = false;
    }
    // The sound of the key point is what an Alt-click returns the knobs to.
    if (synthEditor)
        synthEditor->takeDefaultValues();
    if (model)
        model->setKeyPointsLocked(false);
}

void SibrantSynthControlForm::loadKeyPointSnapshot(std::int32_t, std::int32_t, std::uint32_t controlId)
{
    const int n = keyPointOf(controlId);
    if (n == 0 || !model)
        return;
    const Point at = screenCornerOf(controlId);
    FileName_GP file;
    // Cancelling the list leaves the sound, the key points and the armed state as they were.
    if (!model->popupSnapshotList(&file, &at))
        return;
    model->loadSnapshotFile(&file);
    // Stored as key point n, then jumped to.
    storeArmed = true;
    keyPointPressed(n);
    // The same call does something else this time: the first one cleared storeArmed, so this one
    // takes the jump branch.
    keyPointPressed(n);
}

void SibrantSynthControlForm::showKeyPointsLocked(bool locked)
{
    // While the key points are locked the morph slider cannot be moved.
    if (morphSlider)
        morphSlider->setEnabled(!locked);
    if (lockSwitch)
        lockSwitch->setState(locked ? 1 : 0);
}

void SibrantSynthControlForm::showVelocityEditor(bool shown)
{
    // Menus and captions are visible exactly when the editor is not, as the flag is inverted for
    // them.
    for (std::uint32_t id : {static_cast<std::uint32_t>(speedMenuId), static_cast<std::uint32_t>(directionMenuId),
                             static_cast<std::uint32_t>(styleMenuId)})
        setControlVisible(id, !shown);
    for (std::uint32_t id : menuCaptionIds)
        setControlVisible(id, !shown);
    setControlVisible(velocityEditorId, shown);
}

// ---- the controls ----

void SibrantSynthControlForm::morphSliderMoved()
{
    if (!morphSlider)
        return;
    const float v = morphSlider->getValue();
    // Adding 0.5 before truncation rounds to the nearest position: 0.5 gives 63.5 + 0.5 = 64, the
    // third key point. The clamp keeps the result within 0 to 127.
    const auto position = static_cast<std::int32_t>(std::clamp(127.0f * v + 0.5f, 0.0f, 127.0f));
    synth->modWheel(position);
    showMorphPosition(position);
    // The host receives the slider's own value, not the rounded position.
    morphSlider->automate(v);
}

void SibrantSynthControlForm::storeKeyPointPressed(const void* notification)
{
    const auto* n = static_cast<const SwitchNotification*>(notification);
    // The event is read as a MouseEvent only when a mouse button caused the notification; other
    // sources leave it null and count as a plain switch change.
    const auto* event = n && n->source == EventNumber_UIA::mouseButton ? static_cast<const MouseEvent*>(n->event)
                                                                        : nullptr;
    if (event && (event->modifiers & Modifier_UIA::ctrl)) {
        // Ctrl exports the sound as a snapshot; the armed state stays.
        if (model)
            model->saveSnapshotFile(nullptr);
        // The click was meant for the export, so the switch is set back to show whether a store is
        // armed.
        if (storeKeyPointSwitch)
            storeKeyPointSwitch->setState(storeArmed ? 1 : 0);
        return;
    }
    storeArmed = stateOf(notification) != 0;
}

void SibrantSynthControlForm::storeMorph()
{
    if (!model)
        return;
    // The name as the synthesizer keeps it: bounded by its field.
    char name[morphNameCapacity] = {};
    synth->getMorphName(name);
    // The callback leaves the decision about overwriting to StoreByName, which passes it on as a
    // flag.
    StoreByName::store(name, "morph", "morphs",
                       [this](const char* n, bool overwrite) { return model->storeMorphByName(n, overwrite); });
}

void SibrantSynthControlForm::popUpMorphs()
{
    if (!model)
        return;
    const Point at = screenCornerOf(morphListId);
    FileName_GP file;
    if (!model->popupMorphList(&file, &at))
        return;
    // refreshAll leaves the name field alone while it is being edited, so the chosen file's name
    // is put there directly.
    if (morphNameEdit)
        morphNameEdit->setTextString(file.getName());
    refreshAll();
}

void SibrantSynthControlForm::tuneMoved()
{
    if (!tuneKnob)
        return;
    const float v = tuneKnob->getValue();
    synth->setParameter(tuneLocal, v);
    char text[64] = {};
    // The text is fetched after the value is set, so it describes the new tuning.
    synth->getParameterDisplay(tuneLocal, text);
    tuneKnob->showValueText(text);
    tuneKnob->automate(v);
}

void SibrantSynthControlForm::menuChosen(std::uint32_t controlId)
{
    // The menus store their item as a fraction of the list: speed item 10 of 0 to 10 becomes 1.0,
    // direction item 3 becomes 0.75. A missing menu counts as item 0.
    const auto itemOfMenu = [](const QDButtonMenu* menu) {
        return menu ? static_cast<double>(menu->getValue()) : 0.0;
    };
    switch (controlId) {
    case speedMenuId:
        synth->setParameter(speedLocal, static_cast<float>(itemOfMenu(speedMenu) * 0.1));
        break;
    case directionMenuId:
        synth->setParameter(directionLocal, static_cast<float>(itemOfMenu(directionMenu) * 0.25));
        break;
    // Only the style menu reaches this branch, since onControlEvent passes on just the three menu
    // ids.
    default:
        synth->setParameter(styleLocal, static_cast<float>(itemOfMenu(styleMenu) * 0.2));
        // The style takes effect with the next rate setting.
        synth->setParameter(speedLocal, synth->getParameter(speedLocal));
        break;
    }
}

bool SibrantSynthControlForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    if (SibrantForm::onControlEvent(controlId, message, data))
        return true;
    // The handlers called below use the synthesizer without checking it, so this test must stay
    // ahead of them.
    if (!synth || message != ControlMessage_KGL::changed)
        return false;
    if (const int n = keyPointOf(controlId)) {
        if (isButtonPress(data))
            keyPointPressed(n);
        else // a drag or the wheel over the button gives it its light back
            lightKeyPoint(n - 1, keyPointSteps[static_cast<std::size_t>(n - 1)]);
        return true;
    }
    switch (controlId) {
    case morphSliderId:
        morphSliderMoved();
        return true;
    case storeKeyPointId:
        storeKeyPointPressed(data);
        return true;
    case lockId:
        if (model)
            model->setKeyPointsLocked(stateOf(data) != 0);
        return true;
    case morphNameId:
        if (morphNameEdit)
            synth->setMorphName(morphNameEdit->getText().c_str());
        return true;
    case storeMorphId:
        storeMorph();
        return true;
    case morphListId:
        popUpMorphs();
        return true;
    case nextMorphId:
    case previousMorphId: {
        FileName_GP file;
        // The panel is re-read only when a morph was loaded; a failure leaves it unchanged, but
        // the press still counts as handled.
        if (model && (controlId == nextMorphId ? model->loadNextMorph(&file) : model->loadPreviousMorph(&file)))
            refreshAll();
        return true;
    }
    case tuneId:
        tuneMoved();
        return true;
    case arpeggiatorId:
        synth->setParameter(arpeggiatorLocal, stateOf(data) != 0 ? 1.0f : 0.0f);
        return true;
    case speedMenuId:
    case directionMenuId:
    case styleMenuId:
        menuChosen(controlId);
        return true;
    case velocitySwitchId:
        // Only the choice is stored here; refreshAll then swaps the menus and the editor.
        velocityEditorShown = stateOf(data) != 0;
        refreshAll();
        return true;
    // Changes from the velocity editor need no further work here and are reported as handled.
    case velocityEditorId:
        return true;
    default:
        return false;
    }
}
