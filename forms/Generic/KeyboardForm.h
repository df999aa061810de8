#pragma once

#include <array>
#include <cstdint>

#include "forms/Sibrant/SibrantForm.h"

class PopupMenu_KGL;
class QDButtonMenu;
class QDKeyboard;
class QDSequencer;
class QDSwitch;
class Synthesizer;

// The keyboard and chord panel: five one-octave keyboards (octaves 2 to 6)
// that play the synthesizer or edit the notes of the chord memory selected,
// the twelve chord memories laid out like the keys of an octave, the empty
// chord ("no chord"), what triggers chord changes (manual, MIDI, the chord
// sequencer), the chord sequencer's step length, and the chord sequencer's
// editor, which takes the place of the chord memories while it is shown.
//
// With no chord selected the keyboards are momentary: a key sounds while it
// is held. With a chord memory selected they toggle its keys and show its
// notes (those between MIDI keys 24 and 83; the memory keeps the others).
//
// It has no MIDI learn and no automatable parameter; the chord changes made
// by MIDI or the chord sequencer show on its tick.
class KeyboardForm : public SibrantForm
{
public:
    static constexpr std::int32_t formId = 10;
    static constexpr int keyboardCount = 5;
    static constexpr int firstOctave = 2;
    static constexpr int chordMemoryCount = 12;
    // The empty chord: the synthesizer's chord count.
    static constexpr std::int32_t noChord = 12;
    static constexpr std::uint32_t lowerCapId = 8;
    static constexpr std::uint32_t clearMenuId = 3787;
    static constexpr std::uint32_t editSequenceId = 27;
    static constexpr std::uint32_t stepLengthId = 109;
    static constexpr std::uint32_t chordEditorId = 9;
    // The synthesizer's parameters of the chord trigger and the chord
    // sequencer's step length (item index times this).
    static constexpr std::int32_t triggerParameter = 8;
    static constexpr std::int32_t stepLengthParameter = 9;
    static constexpr float stepLengthStep = 0.2f;

    // The keyboards stand in the places of the labels 1..5; octave = id + 1.
    static constexpr std::uint32_t firstKeyboardId = 1;
    static constexpr const char* keyboardName = "octave %d";
    static constexpr const char* keyboardHelp = "keyboard controller";
    // The chord memories 1..12 by their buttons.
    static constexpr std::uint32_t chordButtonIds[chordMemoryCount] = {12, 13, 14, 15, 16, 17,
                                                                       18, 19, 23, 22, 21, 20};
    static constexpr const char* chordButtonName = "Chord Memory %d";
    static constexpr const char* chordButtonHelp = "right click = clear";
    static constexpr std::uint32_t emptyChordIds[3] = {28, 29, 30};
    static constexpr const char* emptyChordName = "Trigger and Release";
    static constexpr const char* emptyChordHelp = "the 'empty' chord";

    // The three trigger buttons, a radio group, with their parameter value.
    struct TriggerButton
    {
        std::uint32_t id;
        const char* name;
        const char* help;
        float value;
    };
    static constexpr TriggerButton triggers[3] = {
        {24, "Manual Trigger", "yellow area = hold off", 0.0f},
        {25, "Midi Trigger Chord", "MidiTrigger chords(options)", 0.5f},
        {26, "Sequencer Trigger", "Trigger by sequencer", 1.0f},
    };
    static constexpr const char* editSequenceName = "Edit Sequence";
    static constexpr const char* editSequenceHelp = "show step sequencer editor";
    static constexpr const char* stepLengthName = "Beats Per Step";
    static constexpr const char* stepLengthHelp = "Select Item by Clicking";
    static constexpr const char* chordEditorName = "Chord Sequencer";
    static constexpr const char* chordEditorHelp = "right-click for num steps";

    KeyboardForm();
    // Empties and deletes the clear menu.
    ~KeyboardForm() override;

    // The timer tick, once the instrument is set up: a chord changed by MIDI
    // or the chord sequencer is shown, and the chord sequencer's play marker
    // moves.
    bool handleMessage(std::uint32_t message, void* data) override;
    // Builds from form 10 whatever id is given, without the panel base's
    // context menus; the synthesizer and the instrument must be set.
    bool create(std::int32_t formId) override;
    void refreshAll() override;

    // Keys, chord memories (a right press opens the clear menu), the empty
    // chord, the trigger, the step length, the sequence editor's switch.
    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    void setSynthesizer(Synthesizer* unit) { synth = unit; }
    Synthesizer* getSynthesizer() const { return synth; }
    void setBottomEdgeVisible(bool visible);

    // Chord buttons 0..11 on exactly for chord; the empty chord's buttons
    // for 12. Nothing while the sequence editor is shown.
    void showChordSelection(std::int32_t chord);
    // The chord memories or the chord sequencer's editor in their place.
    void showSequenceEditor(bool editing);

    QDKeyboard* getKeyboard(int index) const;
    QDSwitch* getChordButton(int memory) const;
    QDSwitch* getEmptyChordButton(int index) const;
    QDSwitch* getTriggerButton(int index) const;
    QDSwitch* getEditSequenceButton() const { return editSequenceButton; }
    QDButtonMenu* getStepLengthMenu() const { return stepLengthMenu; }
    QDSequencer* getChordEditor() const { return chordEditor; }
    PopupMenu_KGL* getClearMenu() const { return clearMenu; }
    std::int32_t getShownChord() const { return shownChord; }
    std::int32_t getPendingClear() const { return pendingClear; }
    bool isEditingSequence() const { return editingSequence; }

private:
    // The chord memory 0..11 of a button, 12 for the empty chord's, -1 for
    // another control.
    static int memoryOfButton(std::uint32_t id);
    void chordButtonEvent(int memory, const void* event);
    void showChordKeys(std::int32_t chord);
    void showTrigger(int mode);
    void deleteClearMenu();

    Synthesizer* synth = nullptr;
    std::int32_t shownChord = -1;
    std::int32_t pendingClear = -1;
    bool editingSequence = false;
    PopupMenu_KGL* clearMenu = nullptr;
    std::array<QDSwitch*, 3> emptyChordButtons{};
    std::array<QDSwitch*, chordMemoryCount> chordButtons{};
    std::array<QDSwitch*, 3> triggerButtons{};
    QDSwitch* editSequenceButton = nullptr;
    QDButtonMenu* stepLengthMenu = nullptr;
    QDSequencer* chordEditor = nullptr;
    std::array<QDKeyboard*, keyboardCount> keyboards{};
};
