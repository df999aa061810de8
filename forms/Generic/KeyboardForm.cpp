/*
 * Turns key, button and menu events into calls on the synthesizer and draws the synthesizer's
 * chord state back into the controls. The synthesizer holds the chords; after a selection or a
 * clear, refreshAll reads the state again instead of trusting what the buttons show. The timer
 * tick compares the chord last shown with the current one and so picks up changes made elsewhere.
 * Control pointers are tested before use, since a keyboard that finds no place in the form stays
 * null.
 */
#include "forms/Generic/KeyboardForm.h"

#include <cstdio>

#include "Control Rate Modules/StepSequencerModule.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "Synth/Synthesizer.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDKeyboard.h"
#include "controls/QDPlaceholder.h"
#include "controls/QDSequencer.h"
#include "controls/QDSwitch.h"

namespace {

constexpr const char* clearItem = "clear";
constexpr std::uint32_t rightButton = 2;
constexpr std::uint32_t releaseAction = 2;
constexpr int keysPerOctave = 12;

} // namespace

KeyboardForm::KeyboardForm() = default;

KeyboardForm::~KeyboardForm()
{
    deleteClearMenu();
}

// The form owns this menu through a plain pointer. The destructor and a repeated create both come
// here, and setting the pointer to null makes a second call do nothing.
void KeyboardForm::deleteClearMenu()
{
    if (!clearMenu)
        return;
    clearMenu->removeAllItems();
    delete clearMenu;
    clearMenu = nullptr;
}

QDKeyboard* KeyboardForm::getKeyboard(int index) const
{
    return index >= 0 && index < keyboardCount ? keyboards[index] : nullptr;
}

QDSwitch* KeyboardForm::getChordButton(int memory) const
{
    return memory >= 0 && memory < chordMemoryCount ? chordButtons[memory] : nullptr;
}

QDSwitch* KeyboardForm::getEmptyChordButton(int index) const
{
    return index >= 0 && index < static_cast<int>(emptyChordButtons.size()) ? emptyChordButtons[index] : nullptr;
}

QDSwitch* KeyboardForm::getTriggerButton(int index) const
{
    return index >= 0 && index < static_cast<int>(triggerButtons.size()) ? triggerButtons[index] : nullptr;
}

// The button ids do not follow the order of the memories throughout: id 19 gives memory 7, but id
// 23 gives 8 and id 20 gives 11. Ids 28 to 30 all give 12.
int KeyboardForm::memoryOfButton(std::uint32_t id)
{
    for (int m = 0; m < chordMemoryCount; ++m)
        if (chordButtonIds[m] == id)
            return m;
    for (std::uint32_t empty : emptyChordIds)
        if (empty == id)
            return noChord;
    return -1;
}

bool KeyboardForm::create(std::int32_t)
{
    // Cleared before the base builds anything, so after a failed build the getters answer null and
    // not the controls of an earlier build.
    keyboards.fill(nullptr);
    chordButtons.fill(nullptr);
    emptyChordButtons.fill(nullptr);
    triggerButtons.fill(nullptr);
    editSequenceButton = nullptr;
    stepLengthMenu = nullptr;
    chordEditor = nullptr;
    deleteClearMenu();
    // This panel has no MIDI learn: none of the base's context menus.
    if (!Form_KGL::create(formId))
        return false;

    for (int k = 0; k < keyboardCount; ++k) {
        const auto id = firstKeyboardId + static_cast<std::uint32_t>(k);
        auto* keyboard = new QDKeyboard();
        keyboard->addListener(this);
        // Id 1 plays octave 2 and id 5 octave 6. This must stay in step with firstOctave, from
        // which showChordKeys works out the keyboard's index.
        keyboard->setOctave(id + 1);
        // A keyboard that did not get its place still belongs to this code and is deleted; its
        // slot stays null and the loop goes on with the next one.
        if (!QDPlaceholder::takePlace(*this, id, keyboard)) {
            delete keyboard;
            continue;
        }
        char name[QDSibrantControl::nameCapacity];
        std::snprintf(name, sizeof name, keyboardName, static_cast<int>(id + 1));
        keyboard->setHelpLineLabels(nameLabel, valueLabel, midiLabel, helpLabel);
        keyboard->setTexts(name, keyboardHelp);
        keyboards[k] = keyboard;
    }
    for (int m = 0; m < chordMemoryCount; ++m) {
        char name[QDSibrantControl::nameCapacity];
        std::snprintf(name, sizeof name, chordButtonName, m + 1);
        chordButtons[m] = QDSwitch::create(this, chordButtonIds[m], name, chordButtonHelp);
    }
    for (std::size_t i = 0; i < emptyChordButtons.size(); ++i)
        emptyChordButtons[i] = QDSwitch::create(this, emptyChordIds[i], emptyChordName, emptyChordHelp);
    for (std::size_t i = 0; i < triggerButtons.size(); ++i)
        triggerButtons[i] = QDSwitch::create(this, triggers[i].id, triggers[i].name, triggers[i].help);
    editSequenceButton = QDSwitch::create(this, editSequenceId, editSequenceName, editSequenceHelp);
    stepLengthMenu = QDButtonMenu::create(this, stepLengthId, stepLengthName, stepLengthHelp);
    if (stepLengthMenu)
        Synthesizer::fillChordStepLengthMenu(&stepLengthMenu->getMenu());

    clearMenu = new PopupMenu_KGL();
    clearMenu->setId(clearMenuId);
    clearMenu->removeAllItems();
    clearMenu->addItem(clearItem, nullptr, 0);
    clearMenu->addListener(this);

    // Without a model the editor is given no module, so refreshAll and the tick ask getModule
    // before they use it.
    chordEditor = QDSequencer::create(this, chordEditorId, model ? model->chordSequencer : nullptr, chordEditorName,
                                      chordEditorHelp);
    if (chordEditor) {
        chordEditor->setDisplayMode(QDSequencer::chordMode);
        setControlVisible(chordEditorId, false);
    }
    return true;
}

bool KeyboardForm::onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data)
{
    // The menu button and the clear menu send 100101 too (opening,
    // closing): only the keyboards' count.
    if (message == QDKeyboard::keyMessage) {
        // Accepts ids 1 to 5 only; the same message from another control is left unhandled.
        if (controlId < firstKeyboardId || controlId >= firstKeyboardId + keyboardCount)
            return false;
        // A key without data or synthesizer changes nothing but still counts as handled.
        if (const auto* key = static_cast<const KeyboardNotification*>(data); key && synth)
            synth->setChordKey(key->note, static_cast<int>(key->velocity));
        return true;
    }
    // Past this point synth is set; chordButtonEvent relies on that and does not test it again.
    if (message != ControlMessage_KGL::changed || !synth)
        return false;

    if (controlId == clearMenuId) {
        // A value of -1 means that no right press is waiting. It is reset after the clear, so a
        // later choice cannot clear the same memory again without a new right press.
        if (pendingClear >= 0) {
            synth->clearChord(pendingClear);
            pendingClear = -1;
            refreshAll();
        }
        return false;
    }
    if (controlId == editSequenceId) {
        // The flag must change before refreshAll, which reads it to decide whether the buttons or
        // the sequence editor are visible.
        editingSequence = editSequenceButton && editSequenceButton->getValue() != 0;
        refreshAll();
        return false;
    }
    for (std::size_t i = 0; i < triggerButtons.size(); ++i)
        if (controlId == triggers[i].id) {
            // All three are set, not just the one pressed, so pressing the lit button leaves it on
            // and exactly one is lit.
            for (std::size_t j = 0; j < triggerButtons.size(); ++j)
                if (triggerButtons[j])
                    triggerButtons[j]->setState(i == j ? 1u : 0u);
            synth->setParameter(triggerParameter, triggers[i].value);
            return false;
        }
    if (controlId == stepLengthId) {
        if (data) {
            const auto item = static_cast<const SwitchNotification*>(data)->value;
            // The parameter takes a fraction, not an index: item 3 becomes 3 * 0.2 = 0.6.
            synth->setParameter(stepLengthParameter, static_cast<float>(item) * stepLengthStep);
        }
        return false;
    }
    if (const int memory = memoryOfButton(controlId); memory >= 0) {
        chordButtonEvent(memory, data ? static_cast<const SwitchNotification*>(data)->event : nullptr);
        return false;
    }
    return false;
}

void KeyboardForm::chordButtonEvent(int memory, const void* event)
{
    // Null when the notification carries no mouse event; the button then simply selects its
    // memory.
    const auto* mouse = static_cast<const MouseEvent*>(event);
    if (mouse && mouse->button == rightButton && mouse->action != releaseAction) {
        // The choice of the menu clears this memory.
        pendingClear = memory;
        if (clearMenu) {
            clearMenu->removeAllItems();
            clearMenu->addItem(clearItem, nullptr, 0);
            clearMenu->open(mouse->x, mouse->y, this, true, true);
        }
        return;
    }
    showChordSelection(memory);
    // Has to come before refreshAll, which reads the current chord back from the synthesizer and
    // would otherwise draw the previous one.
    synth->selectChord(memory);
    refreshAll();
}

void KeyboardForm::showChordSelection(std::int32_t chord)
{
    // The buttons are hidden while the sequence is edited. What is skipped here is made up when
    // editing ends, because the switch clears the flag and then calls refreshAll.
    if (editingSequence)
        return;
    // Chord 4 lights only the fifth memory. Chord 12 matches none of 0 to 11, so the memories go
    // dark and the empty chord's buttons light up.
    for (int m = 0; m < chordMemoryCount; ++m)
        if (chordButtons[m])
            chordButtons[m]->setState(m == chord ? 1u : 0u);
    for (QDSwitch* empty : emptyChordButtons)
        if (empty)
            empty->setState(chord == noChord ? 1u : 0u);
}

void KeyboardForm::showSequenceEditor(bool editing)
{
    for (std::uint32_t id : chordButtonIds)
        setControlVisible(id, !editing);
    for (std::uint32_t id : emptyChordIds)
        setControlVisible(id, !editing);
    setControlVisible(chordEditorId, editing);
}

void KeyboardForm::showChordKeys(std::int32_t chord)
{
    // Catches -1 as well as the empty chord, whose number equals the chord count. The caller,
    // refreshAll, has already made sure that synth is set.
    if (chord < 0 || chord >= synth->getChordCount()) {
        // No chord: the keyboards play what is held.
        for (QDKeyboard* keyboard : keyboards)
            if (keyboard) {
                keyboard->setMomentary(true);
                keyboard->clearKeys();
                keyboard->invalidate(0);
            }
        return;
    }
    const int firstKey = firstOctave * keysPerOctave;
    // Runs over MIDI keys 24 to 83. Key 61 goes to keyboard 61 / 12 - 2 = 3 and to key 61 % 12 = 1
    // on it; the velocity of the key in the chord becomes its state.
    for (int k = firstKey; k < firstKey + keyboardCount * keysPerOctave; ++k)
        if (QDKeyboard* keyboard = keyboards[k / keysPerOctave - firstOctave])
            keyboard->setKeyState(k % keysPerOctave, static_cast<std::uint32_t>(synth->getChordVelocity(chord, k)));
    for (QDKeyboard* keyboard : keyboards)
        if (keyboard) {
            keyboard->setMomentary(false);
            keyboard->invalidate(0);
        }
}

void KeyboardForm::showTrigger(int mode)
{
    // 1 MIDI, 2 the sequencer, anything else manual.
    const std::size_t on = mode == 1 ? 1 : (mode == 2 ? 2 : 0);
    // Each button is set on every call, so the one lit before goes out.
    for (std::size_t i = 0; i < triggerButtons.size(); ++i)
        if (triggerButtons[i])
            triggerButtons[i]->setState(i == on ? 1u : 0u);
}

void KeyboardForm::refreshAll()
{
    // Before the form is attached or without a synthesizer there is nothing to draw, and the calls
    // below use synth without testing it.
    if (!isAttached() || !synth)
        return;
    // Read once and used for both the buttons and the keys, so the two agree even if the chord
    // changes meanwhile; the tick then sees the difference and refreshes again.
    shownChord = synth->getCurrentChord();
    showChordSelection(shownChord);
    showChordKeys(shownChord);
    showTrigger(synth->getChordMode());
    if (stepLengthMenu)
        stepLengthMenu->setValue(synth->getChordStepLengthIndex());
    showSequenceEditor(editingSequence);
    if (chordEditor && chordEditor->getModule())
        chordEditor->setStepCount(static_cast<std::uint32_t>(chordEditor->getModule()->getStepCount()));
}

void KeyboardForm::setBottomEdgeVisible(bool visible)
{
    setControlVisible(lowerCapId, visible);
}

bool KeyboardForm::handleMessage(std::uint32_t message, void* data)
{
    if (message == EventNumber_UIA::timer && synth && isStartedUp()) {
        if (shownChord != synth->getCurrentChord())
            refreshAll();
        const StepSequencerModule* chordSequencer = chordEditor ? chordEditor->getModule() : nullptr;
        // Redraws only when the step drawn last differs from the one playing, so a standing
        // sequencer costs no repaint on each tick.
        if (editingSequence && chordSequencer && chordEditor->getDrawnChordStep() != chordSequencer->getChordPosition())
            chordEditor->invalidate(0);
    }
    // The tick is passed on as well, so the base class still gets its timer messages.
    return SibrantForm::handleMessage(message, data);
}
