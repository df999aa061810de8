// The keyboard and chord panel as the editor builds it from the library's
// own form, on a real instrument that plays, without a window: the keys
// play the synthesizer or edit the chord memory selected, the chord
// memories, the empty chord, the trigger and the chord sequencer's editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Control Rate Modules/StepSequencerModule.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "EditorInstance.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "SignalMeasures.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDKeyboard.h"
#include "controls/QDSequencer.h"
#include "controls/QDSwitch.h"
#include "forms/Generic/KeyboardForm.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

constexpr std::uint32_t leftButton = 1;
constexpr std::uint32_t rightButton = 2;
constexpr std::uint32_t press = 1;
constexpr std::uint32_t release = 2;

class KeyboardPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editorInstance.ok());
        app().setInputBSynth(true);
        // The synthesizer alone at the output.
        app().setVocoderMode(0);
        SibrantEditor& e = editorInstance.editor();
        e.setCollapsed(false);
        e.setKeyboardPanelVisible(true);
        ASSERT_TRUE(panel().isActive());
    }

    void TearDown() override { editorInstance.editor().hideOverlay(); }

    SibrantApp& app() { return editorInstance.app(); }
    Synthesizer& synth() { return *app().synth; }
    KeyboardForm& panel()
    {
        return dynamic_cast<KeyboardForm&>(*editorInstance.editor().getPanel(SibrantEditor::keyboardPanel));
    }
    // The keyboard of octave 2..6.
    QDKeyboard& keyboard(int octave) { return *panel().getKeyboard(octave - KeyboardForm::firstOctave); }

    void tick()
    {
        TimerEvent event{};
        panel().handleMessage(EventNumber_UIA::timer, &event);
    }
    // What the chords' operations queued is done, as at the next block.
    void nextBlock() { synth().applyKeyboardChanges(); }

    // A mouse button on a control at a point relative to it.
    void mouse(Control_KGL& control, std::uint32_t button, std::uint32_t action, std::int32_t x, std::int32_t y)
    {
        MouseEvent e{};
        e.x = control.getRect().left + x;
        e.y = control.getRect().top + y;
        e.button = button;
        e.action = action;
        control.handleMessage(EventNumber_UIA::mouseButton, &e);
    }
    // A press on key 0..11 of a keyboard, in the middle of its upper area.
    void pressKey(int octave, int key)
    {
        const QDKeyboard::KeyArea& area = QDKeyboard::keyArea(key);
        mouse(keyboard(octave), leftButton, press, (area.upper.left + area.upper.right) / 2, 10);
    }
    void releaseKeys(int octave) { mouse(keyboard(octave), leftButton, release, 1, 1); }
    // A switch as a press of that button notifies it (mode 0), the state
    // flipped first when it toggles.
    void click(std::uint32_t id, std::uint32_t button = leftButton)
    {
        auto* control = dynamic_cast<SwitchControl_KGL*>(panel().getControl(id));
        ASSERT_NE(control, nullptr) << id;
        if (control->getToggle())
            control->setState(control->getValue() == 0 ? 1u : 0u);
        const Rect r = control->getRect();
        MouseEvent e{};
        e.x = (r.left + r.right) / 2;
        e.y = (r.top + r.bottom) / 2;
        e.button = button;
        e.action = press;
        SwitchNotification n{EventNumber_UIA::mouseButton, &e, control->getValue()};
        panel().onControlEvent(id, ControlMessage_KGL::changed, &n);
    }
    void selectMemory(int memory) { click(KeyboardForm::chordButtonIds[memory]); }
    std::vector<std::uint32_t> chordButtonStates()
    {
        std::vector<std::uint32_t> out;
        for (int m = 0; m < KeyboardForm::chordMemoryCount; ++m)
            out.push_back(panel().getChordButton(m)->getValue());
        return out;
    }

    std::vector<float> renderFrames(int frames)
    {
        std::vector<float> left, right;
        editorInstance.instance.render(frames, 128, left, right);
        return left;
    }

    testsupport::EditorInstance editorInstance;
};

// With no chord selected a key sounds while it is held: the synthesizer
// plays the key's note, and stops after the release; the keyboards stay
// momentary.
TEST_F(KeyboardPanel, WithNoChordAKeySoundsWhileItIsHeld)
{
    editorInstance.instance.start();
    ASSERT_EQ(synth().getCurrentChord(), KeyboardForm::noChord);
    const double silence = testsupport::rms(renderFrames(8192));
    EXPECT_LT(silence, 1e-4);

    pressKey(4, 0); // note 48
    EXPECT_EQ(keyboard(4).getKeyState(0), QDKeyboard::pressVelocity);
    EXPECT_EQ(keyboard(4).getHeldKey(), 0);
    const std::vector<float> held = renderFrames(16384);
    EXPECT_GT(testsupport::rms(held, 8192), 0.01) << "the note sounds";
    EXPECT_EQ(synth().getChordVelocity(0, 48), 0) << "no chord memory is edited";

    releaseKeys(4);
    EXPECT_EQ(keyboard(4).getKeyState(0), 0u);
    renderFrames(44100);
    EXPECT_LT(testsupport::rms(renderFrames(8192)), 1e-3) << "and stops after the release";
    tick();
    for (int octave = 2; octave <= 6; ++octave)
        EXPECT_TRUE(keyboard(octave).isMomentary()) << octave;
}

// After chord memory 3 (control 14) is chosen the keyboards toggle its keys
// and show the notes it holds between MIDI keys 24 and 83; it keeps the
// others, which no keyboard shows.
TEST_F(KeyboardPanel, AChordMemoryShowsItsNotesBetweenKeys24And83)
{
    struct Note
    {
        int key;
        int velocity;
        int keyboard; // the octave that shows it, 0 for none
    };
    const Note notes[] = {{23, 90, 0}, {24, 100, 2}, {37, 64, 3}, {60, 127, 5}, {83, 1, 6}, {84, 110, 0}};
    synth().selectChord(2);
    nextBlock();
    for (const Note& n : notes)
        synth().setChordKey(n.key, n.velocity);
    synth().selectChord(KeyboardForm::noChord);
    nextBlock();
    panel().refreshAll();
    ASSERT_TRUE(keyboard(2).isMomentary());

    click(14);
    nextBlock();
    tick();
    EXPECT_EQ(panel().getShownChord(), 2);
    EXPECT_EQ(panel().getChordButton(2)->getValue(), 1u);
    EXPECT_EQ(panel().getEmptyChordButton(0)->getValue(), 0u);
    for (int octave = 2; octave <= 6; ++octave) {
        EXPECT_FALSE(keyboard(octave).isMomentary()) << octave;
        for (int k = 0; k < 12; ++k) {
            std::uint32_t expected = 0;
            for (const Note& n : notes)
                if (n.keyboard == octave && n.key % 12 == k)
                    expected = static_cast<std::uint32_t>(n.velocity);
            EXPECT_EQ(keyboard(octave).getKeyState(k), expected) << "octave " << octave << " key " << k;
        }
    }
    EXPECT_EQ(synth().getChordVelocity(2, 23), 90) << "kept, not shown";
    EXPECT_EQ(synth().getChordVelocity(2, 84), 110);

    // A press toggles the key in the memory: C of octave 4 on, E of octave 6 off... and on.
    pressKey(4, 0);
    pressKey(2, 0);
    nextBlock();
    EXPECT_EQ(synth().getChordVelocity(2, 48), static_cast<int>(QDKeyboard::pressVelocity));
    EXPECT_EQ(synth().getChordVelocity(2, 24), 0);
    // The empty chord makes the keyboards play again.
    click(29);
    nextBlock();
    tick();
    EXPECT_EQ(synth().getCurrentChord(), KeyboardForm::noChord);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(panel().getEmptyChordButton(static_cast<int>(i))->getValue(), 1u);
    EXPECT_EQ(chordButtonStates(), std::vector<std::uint32_t>(12, 0u));
    EXPECT_TRUE(keyboard(4).isMomentary());
    EXPECT_EQ(keyboard(4).getKeyState(0), 0u);
}

// A right press on "Chord Memory 5" opens the clear menu, whose choice
// empties memory 4 (0-based); a left press on the same button selects it.
TEST_F(KeyboardPanel, ARightPressOffersToClearTheMemory)
{
    synth().selectChord(4);
    nextBlock();
    synth().setChordKey(60, 100);
    synth().selectChord(KeyboardForm::noChord);
    nextBlock();
    click(16, rightButton);
    EXPECT_EQ(panel().getPendingClear(), 4);
    PopupMenu_KGL& menu = *panel().getClearMenu();
    EXPECT_TRUE(menu.isOpen());
    ASSERT_EQ(menu.getItemCount(), 1);
    EXPECT_EQ(menu.getItem(0)->text, "clear");
    EXPECT_EQ(synth().getCurrentChord(), KeyboardForm::noChord) << "nothing is selected";
    PopupMenuNotification chosen{};
    chosen.itemIndex = 0;
    panel().onControlEvent(KeyboardForm::clearMenuId, ControlMessage_KGL::changed, &chosen);
    nextBlock();
    EXPECT_EQ(synth().getChordVelocity(4, 60), 0);
    EXPECT_EQ(panel().getPendingClear(), -1);
    // Chosen again without a right press, the menu clears nothing.
    synth().selectChord(4);
    nextBlock();
    synth().setChordKey(62, 100);
    nextBlock();
    panel().onControlEvent(KeyboardForm::clearMenuId, ControlMessage_KGL::changed, &chosen);
    nextBlock();
    EXPECT_EQ(synth().getChordVelocity(4, 62), 100);

    click(16);
    nextBlock();
    EXPECT_EQ(synth().getCurrentChord(), 4);
}

// The trigger buttons are a radio group: each turns the other two off and
// sets parameter 8, which the synthesizer takes as its trigger mode; a
// refresh shows the mode.
TEST_F(KeyboardPanel, TheTriggerButtonsAreARadioGroup)
{
    struct Case
    {
        std::uint32_t id;
        float parameter;
        int mode;
    };
    const Case cases[] = {{26, 1.0f, 2}, {25, 0.5f, 1}, {24, 0.0f, 0}, {26, 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        click(c.id);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(panel().getTriggerButton(i)->getValue(), KeyboardForm::triggers[i].id == c.id ? 1u : 0u) << i;
        EXPECT_EQ(synth().getParameter(KeyboardForm::triggerParameter), c.parameter);
        EXPECT_EQ(synth().getChordMode(), c.mode);
    }
    synth().setParameter(KeyboardForm::triggerParameter, 0.5f);
    panel().refreshAll();
    EXPECT_EQ(panel().getTriggerButton(1)->getValue(), 1u);
    EXPECT_EQ(panel().getTriggerButton(2)->getValue(), 0u);
}

// Step length item k sets parameter 9 to k x 0.2, which the synthesizer
// reads back as step length k; the menu shows it after a refresh.
TEST_F(KeyboardPanel, TheStepLengthMenuSetsItsIndexTimesAFifth)
{
    QDButtonMenu& menu = *panel().getStepLengthMenu();
    ASSERT_EQ(menu.getMenu().getItemCount(), 6);
    EXPECT_EQ(menu.getMenu().getItem(0)->text, "1 beat");
    EXPECT_EQ(menu.getMenu().getItem(5)->text, "8 bars");
    for (std::uint32_t k : {3u, 0u, 5u, 1u, 4u, 2u}) {
        SCOPED_TRACE(k);
        menu.setValue(0);
        SwitchNotification n{0, nullptr, k};
        panel().onControlEvent(KeyboardForm::stepLengthId, ControlMessage_KGL::changed, &n);
        EXPECT_EQ(synth().getParameter(KeyboardForm::stepLengthParameter), static_cast<float>(k) * 0.2f);
        EXPECT_EQ(synth().getChordStepLengthIndex(), static_cast<int>(k));
        panel().refreshAll();
        EXPECT_EQ(menu.getValue(), k);
    }
}

// "Edit Sequence" shows the chord sequencer's editor in the place of the
// chord memories; meanwhile a chord changed by the sequencer leaves the
// buttons' states alone, and they show it when the editor is left.
TEST_F(KeyboardPanel, TheSequenceEditorTakesThePlaceOfTheChordMemories)
{
    QDSequencer& editor = *panel().getChordEditor();
    EXPECT_FALSE(editor.isVisible()) << "hidden at first";
    EXPECT_EQ(editor.getDisplayMode(), QDSequencer::chordMode);
    EXPECT_EQ(editor.getModule(), app().chordSequencer);
    EXPECT_TRUE(panel().getChordButton(0)->isVisible());

    click(KeyboardForm::editSequenceId);
    ASSERT_TRUE(panel().isEditingSequence());
    EXPECT_TRUE(editor.isVisible());
    for (int m = 0; m < KeyboardForm::chordMemoryCount; ++m)
        EXPECT_FALSE(panel().getChordButton(m)->isVisible()) << m;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(panel().getEmptyChordButton(i)->isVisible()) << i;
    const std::vector<std::uint32_t> before = chordButtonStates();

    synth().selectChord(7); // as the chord sequencer does
    nextBlock();
    tick();
    EXPECT_EQ(panel().getShownChord(), 7);
    EXPECT_EQ(chordButtonStates(), before);
    EXPECT_FALSE(keyboard(3).isMomentary()) << "the keyboards show the chord";

    // The editor's steps follow the chord sequencer.
    app().chordSequencer->setParameter(QDSequencer::stepCountParameter, 0.1f);
    panel().refreshAll();
    EXPECT_EQ(editor.getStepCount(), 5u);

    click(KeyboardForm::editSequenceId);
    EXPECT_FALSE(panel().isEditingSequence());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(panel().getChordButton(7)->getValue(), 1u);
    EXPECT_TRUE(panel().getChordButton(7)->isVisible());
}

// The panel ticks: a chord selected by MIDI shows; nothing before the
// instrument has set up.
TEST_F(KeyboardPanel, TheTickShowsAChordChangedElsewhere)
{
    app().setUpFinished.store(false);
    synth().selectChord(5);
    nextBlock();
    tick();
    EXPECT_EQ(panel().getChordButton(5)->getValue(), 0u);
    app().setUpFinished.store(true);
    tick();
    EXPECT_EQ(panel().getChordButton(5)->getValue(), 1u);
    EXPECT_EQ(panel().getShownChord(), 5);
}

// Only the keyboards' 100101 is a key: the step-length menu sends the same
// message before its menu opens, the clear menu when it closes.
TEST_F(KeyboardPanel, OnlyTheKeyboardsMessagesAreKeys)
{
    ButtonMenuOpening opening{};
    opening.menu = &panel().getStepLengthMenu()->getMenu();
    EXPECT_FALSE(panel().onControlEvent(KeyboardForm::stepLengthId, QDKeyboard::keyMessage, &opening));
    EXPECT_FALSE(panel().onControlEvent(KeyboardForm::clearMenuId, QDKeyboard::keyMessage, nullptr));
    KeyboardNotification key{};
    key.note = 50;
    key.velocity = 112;
    synth().selectChord(1);
    nextBlock();
    EXPECT_TRUE(panel().onControlEvent(2, QDKeyboard::keyMessage, &key));
    nextBlock();
    EXPECT_EQ(synth().getChordVelocity(1, 50), 112);
    // A host's notification of the synthesizer's chord parameters changes
    // nothing here.
    panel().refreshAll();
    const std::vector<std::uint32_t> states = chordButtonStates();
    app().editor->notifyParameterChanged(9, 8, true);
    tick();
    EXPECT_EQ(chordButtonStates(), states);
}

} // namespace
