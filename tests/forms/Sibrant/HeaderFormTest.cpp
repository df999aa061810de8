// The header panel of a real instance made in this process with the
// library's artwork: the bound controls it makes from FRM 11, what its tick
// shows, what its controls do to the instrument and the editor, and the
// store-by-name dialogue. No window: the controls are driven through their
// own setters, which notify the panel as a click would.
#include "forms/Sibrant/HeaderForm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Controls/LabelControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Controls/LevelMonitorControl_KGL.h"
#include "Events/Events_UIA.h"
#include "Files/FileName_GP.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "EditorForms.h"
#include "MessageCapture.h"
#include "ResourceManager_KGL.h"
#include "ScriptedFileDialog.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "TemporaryHome.h"
#include "TestInstance.h"
#include "churns/LumivantVocoder.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDLabel.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSpinningControl.h"
#include "controls/QDSwitch.h"
#include "controls/QDTextEdit.h"
#include "controls/QDValueEdit.h"
#include "forms/Sibrant/SibrantEditor.h"

namespace {

using H = HeaderForm;
using testsupport::MessageCapture;
using testsupport::TemporaryHome;
using testsupport::TestInstance;

// Runs a whole instance per test and reaches the header through its editor. The helpers imitate
// the user: they set a control's state and then send the panel the notification that goes with it.
// Results are read back from the instrument, the editor or the controls.
class HeaderFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.open(1, 1));
        TestInstance::Host host;
        // The instance is given a pointer to the fixture's resource manager, which therefore has
        // to be open before the instance is made and stay open until it is gone.
        host.resources = &resources;
        instance = std::make_unique<TestInstance>(host);
        ASSERT_TRUE(instance->ok());
        instance->start();
        // The editor is reached through the app, and the fixture does not delete it. The pointer
        // must not be used once the instance has been reset.
        editor = instance->app().editor;
        ASSERT_NE(editor, nullptr);
        editor->applyViews();
    }
    void TearDown() override
    {
        // The instance goes first because it was made with a pointer to these resources; closing
        // them earlier would take the artwork from under a live editor.
        instance.reset();
        resources.close();
    }

    SibrantApp& app() { return instance->app(); }
    HeaderForm& header() { return editor->getHeader(); }
    // Gives null both for an id the header lacks and for a control of another class, so one null
    // check covers the two.
    template <class C>
    C* control(std::uint32_t id)
    {
        return dynamic_cast<C*>(header().getControl(id));
    }
    // Calls the header's timer handling directly, so a test counts ticks exactly and none arrives
    // in between.
    void tick()
    {
        TimerEvent t{};
        header().handleMessage(EventNumber_UIA::timer, &t);
    }
    // What a click on a switch does: its state changes and the panel hears.
    void press(std::uint32_t id, std::uint32_t state)
    {
        // The caller passes the state the switch has after the click; nothing is toggled here. A
        // failed ASSERT leaves this helper but not the test that called it.
        auto* s = control<SwitchControl_KGL>(id);
        ASSERT_NE(s, nullptr) << id;
        s->setValue(state);
        SwitchNotification n{1000, nullptr, state};
        header().onControlEvent(id, 100001, &n);
    }
    // Picks a menu item by its zero-based index, given both to the button as its value and to the
    // panel in the notification.
    void choose(std::uint32_t menu, std::uint32_t item)
    {
        auto* m = control<ButtonMenu_KGL>(menu);
        ASSERT_NE(m, nullptr) << menu;
        m->setValue(static_cast<std::int32_t>(item));
        SwitchNotification n{0, nullptr, item};
        header().onControlEvent(menu, 100001, &n);
    }
    // A name typed into the preset name edit: the edit commits it.
    void typeName(const char* text)
    {
        auto* edit = control<QDTextEdit>(H::presetNameEdit);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        TextEditNotification n{0, nullptr, text};
        header().onControlEvent(H::presetNameEdit, 100001, &n);
    }
    std::string labelText(std::uint32_t id)
    {
        auto* l = control<LabelControl_KGL>(id);
        return l ? l->getText() : "<none>";
    }

    testsupport::EditorFormsScope forms;
    ResourceManager_KGL resources;
    std::unique_ptr<TestInstance> instance;
    SibrantEditor* editor = nullptr;
};

} // namespace

// The binding table of the header: every control the panel looks up, of
// the class it must be, with its name and help text.
TEST_F(HeaderFormTest, EveryControlIsBoundWithItsClassNameAndHelp)
{
    // Names the class a row expects; the switch further down turns it into the matching cast.
    enum Kind
    {
        textEdit,
        label,
        valueEdit,
        knob,
        logo,
        switchControl,
        menu
    };
    struct Row
    {
        std::uint32_t id;
        Kind kind;
        const char* name;
        const char* help;
    };
    const Row rows[] = {
        {57, textEdit, "preset name", "edit preset name"},
        {17, label, "Latency of Ostrune", "doesn't include soundcard"},
        {5, label, "CPU load", "estimated CPU usage"},
        {10, valueEdit, "tempo", "tempo display"},
        {18, knob, "Master Volume", "Stereo Output Level"},
        {56, logo, "Kolm", "Kolm"},
        {13, switchControl, "Low Latency Mode", "Lo Latency needs More CPU "},
        {20, switchControl, "External Sync", "Get Tempo from Ext Host"},
        {14, switchControl, "Group Vocoding Mode", "Group Analysis Bands"},
        {15, switchControl, "Mute Input A", "Mute Input A"},
        {21, switchControl, "Solo Input A", "Solo A and Mute others    "},
        {23, switchControl, "Mute Input B", "Mute Input B"},
        {24, switchControl, "Solo Input B", "Solo B and Mute others "},
        {8, switchControl, "Import Preset", "Load from Non-Default Dir "},
        {11, switchControl, "Export Preset", "Save in Non-Default Dir   "},
        {26, switchControl, "Save Preset", "Save in Default Directory "},
        {19, switchControl, "Set Presets Directory", "Set Default Directory     "},
        {9, switchControl, "A x B-Vocoder", "Use Phase(A) + SpekEnv(B)"},
        {22, switchControl, "B x A-Vocoder", "Use SpekEnv(A) + Phase(B)"},
        {3, switchControl, "Vocoder Bypass", "Use only synth "},
        {16, switchControl, "Mix Mode", "Use only synth "},
        {54, switchControl, "Options Dialog", "Click to Open System Prefs"},
        {53, switchControl, "About Ostrune", "opens the about window"},
        {59, switchControl, "Presets Selector", "Popup Menu for Presets"},
        {6, menu, "FFT Analysis Bands", "Sets Frequency Resolution"},
        {4, menu, "Internal Sampling Rate", "can differ from external SR"},
        {109, menu, "Select Input A", "Live-In or Fileplayer  "},
        {110, menu, "Select Input B", "Live-In or Synth or Sampler"},
        {12, switchControl, "View Info Panel", "...type in your notes..."},
        {25, switchControl, "View Edit Panels", "show/hide all Editors"},
        {31, switchControl, "View Output", "spectral analysis output"},
        {33, switchControl, "View Group Patchbay", "change group patching"},
        {32, switchControl, "View Mix Panel", "for mixing and panning"},
        {35, switchControl, "View Input A", "spectral analysis input A"},
        {36, switchControl, "View Effects A", "dynamics+delay+lumivantFX"},
        {37, switchControl, "View Fileplayer", "(ctrl)-click to adjust "},
        {39, switchControl, "View Input B", "spectral analysis input B"},
        {40, switchControl, "View Effects B", "dynamics+delay+lumivantFX"},
        {42, switchControl, "View Synth Panel", "show/hide all SynthPanels"},
        {46, switchControl, "View Morph Panel", "SynthPresets+arpeggiator"},
        {43, switchControl, "View Synth Editor", "edit all synth params"},
        {44, switchControl, "View Keyboard Panel", "MiniKeyboard+chord memory"},
        {49, switchControl, "View LFO Panel", "4 * Low Frequency Osc"},
        {48, switchControl, "View Analog FX Panel", "Env-Fol+Voiced-Unvoiced "},
        {50, switchControl, "View Seqeuencer Panel", "2 * Step Sequencer"},
    };
    // The total includes the plain labels and level monitors that are checked after the table, so
    // it is larger than the number of rows.
    EXPECT_EQ(header().getControlCount(), 61u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        Control_KGL* c = header().getControl(r.id);
        ASSERT_NE(c, nullptr);
        // Each cast goes to the exact bound class and is then held as the common base, through
        // which name, help and owner are read. A control of another class leaves this null.
        QDSibrantControl* bound = nullptr;
        switch (r.kind) {
        case textEdit: bound = dynamic_cast<QDTextEdit*>(c); break;
        case label: bound = dynamic_cast<QDLabel*>(c); break;
        case valueEdit: bound = dynamic_cast<QDValueEdit*>(c); break;
        case knob: bound = dynamic_cast<QDSelectorKnob*>(c); break;
        case logo: bound = dynamic_cast<QDSpinningControl*>(c); break;
        case switchControl: bound = dynamic_cast<QDSwitch*>(c); break;
        case menu: bound = dynamic_cast<QDButtonMenu*>(c); break;
        }
        // Must be an ASSERT, since the lines below dereference the pointer. The trace above adds
        // the id of the failing row.
        ASSERT_NE(bound, nullptr) << "of its bound class";
        EXPECT_STREQ(bound->getName(), r.name);
        EXPECT_STREQ(bound->getHelp(), r.help);
        EXPECT_EQ(bound->getOwnerForm(), &header());
        EXPECT_EQ(bound->getAutomationIndex(), -1);
    }
    // The help line is the header's labels 34, 47, 29 and 30.
    EXPECT_EQ(header().getNameLabel(), header().getControl(34));
    // Identity is compared, not text: the header must hand out the very controls of its form.
    EXPECT_EQ(header().getValueLabel(), header().getControl(47));
    EXPECT_EQ(header().getHelpLabel(), header().getControl(29));
    EXPECT_EQ(header().getMidiLabel(), header().getControl(30));
    // The master volume offers no MIDI menu and writes no MIDI line.
    auto* volume = control<QDSelectorKnob>(H::masterVolumeKnob);
    EXPECT_FALSE(volume->isLearnable());
    EXPECT_EQ(volume->getMidiLabel(), nullptr);
    // The plain controls it reads and shows.
    for (std::uint32_t id : {51u, 52u})
        EXPECT_NE(control<LevelMonitorControl_KGL>(id), nullptr) << id;
    for (std::uint32_t id : {7u, 45u, 55u})
        EXPECT_NE(control<LabelControl_KGL>(id), nullptr) << id;
    // Building left the help line empty.
    for (std::uint32_t id : {34u, 47u, 29u, 30u})
        EXPECT_EQ(labelText(id), "") << id;
}

// Runs two full windows of 32 ticks and keeps its own sum beside the panel's. The label may change
// on ticks 32 and 64 and must hold its text on all the others.
TEST_F(HeaderFormTest, TheCpuLabelShowsTheTruncatedMeanOfEvery32Ticks)
{
    std::vector<float> left, right;
    int sum = 0;
    std::string before = labelText(H::cpuLabel);
    for (int t = 1; t <= 64; ++t) {
        // A block now and then moves the measured load.
        if (t % 5 == 0)
            instance->render(128, 128, left, right);
        // Read after any rendering and just before the tick, so that the test and the panel add up
        // the same load.
        sum += app().getCpuLoad();
        tick();
        if (t % 32 != 0) {
            EXPECT_EQ(labelText(H::cpuLabel), before) << "tick " << t;
            continue;
        }
        char expected[16];
        // Integer division drops the fraction: a sum of 79 over 32 ticks is 2.47 and shows as
        // "2%".
        std::snprintf(expected, sizeof expected, "%d%%", sum / 32);
        EXPECT_EQ(labelText(H::cpuLabel), expected) << "tick " << t;
        before = expected;
        // The sum starts again from zero because the windows do not overlap; a running mean would
        // fail on the second one.
        sum = 0;
    }
}

TEST_F(HeaderFormTest, TheLatencyAndTheTempoShowWhatTheEngineHas)
{
    KolmApp* engine = app().getEngine();
    ASSERT_NE(engine, nullptr);
    tick();
    char text[32];
    // The latency in samples divided by the rate gives seconds, and times 1000 milliseconds. For
    // example, 512 samples at 44100 Hz show as "11.6 ms". The cast keeps the division in floating
    // point.
    std::snprintf(text, sizeof text, "%2.1f ms",
                  static_cast<double>(engine->getLatency()) / engine->getSampleRate() * 1000.0);
    EXPECT_EQ(labelText(H::latencyLabel), text);

    auto* tempo = control<QDValueEdit>(H::tempoEdit);
    ASSERT_NE(tempo, nullptr);
    // A tempo typed in: above 0 it is taken, 0 or below is ignored.
    tempo->setValue(140.0f, true, 0, nullptr, true);
    EXPECT_DOUBLE_EQ(engine->getTempo(), 140.0);
    EXPECT_FLOAT_EQ(tempo->getValue(), 140.0f);
    for (float refused : {0.0f, -20.0f}) {
        tempo->setValue(refused, true, 0, nullptr, true);
        // A refused value must leave the engine alone and also vanish from the edit, so the two
        // are checked together for zero and for a negative tempo.
        EXPECT_DOUBLE_EQ(engine->getTempo(), 140.0) << refused;
        EXPECT_FLOAT_EQ(tempo->getValue(), 140.0f) << "the edit shows the tempo in use";
    }
    // A tempo set elsewhere shows on the next tick.
    engine->setTempo(98.5);
    // Nobody tells the edit about a tempo set directly on the engine; the tick is what picks it
    // up.
    tick();
    EXPECT_FLOAT_EQ(tempo->getValue(), 98.5f);
}

TEST_F(HeaderFormTest, TheMidiDotIsLitOnTheNextTwoTicksAndDarkOnTheThird)
{
    Control_KGL* dot = header().getControl(H::midiDotLabel);
    ASSERT_NE(dot, nullptr);
    tick();
    EXPECT_FALSE(dot->isVisible()) << "the first tick puts it out";
    // One flash is requested after the dot is known to be dark, so the ticks that follow can be
    // counted from here.
    app().flashMidiIndicator();
    // The fourth entry makes sure the dot stays dark and does not come back after the third tick.
    const bool expected[] = {true, true, false, false};
    for (bool lit : expected) {
        tick();
        EXPECT_EQ(dot->isVisible(), lit);
    }
}

// Both menus are checked in two directions: a choice must reach the engine or its container, and
// the selected item must reflect what is in force there.
TEST_F(HeaderFormTest, TheMenusListTheRatesAndTheResolutionsOfTheEngine)
{
    auto* rate = control<ButtonMenu_KGL>(H::sampleRateMenu);
    ASSERT_NE(rate, nullptr);
    const PopupMenu_KGL& rates = rate->getMenu();
    ASSERT_EQ(rates.getItemCount(), 4);
    const char* texts[] = {"44k", "33k", "22k", "11k"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rates.getItem(i)->text, texts[i]) << i;
    EXPECT_EQ(rates.getSelectedIndex(), 0) << "the host's own rate";
    choose(H::sampleRateMenu, 2);
    std::int32_t denominator = 0, numerator = 0;
    // The denominator comes first in this call. Item 2 is half the host's rate, 44k becoming 22k.
    app().container->getSampleRateRatio(&denominator, &numerator);
    // Comparing products accepts the ratio in whatever form it is kept, 1 to 2 as well as 2 to 4.
    EXPECT_EQ(numerator * 2, denominator);
    // The refresh makes the menu take its selection from the instrument, so the checks below do
    // not merely see the value that choose() put there.
    header().refreshAll();
    EXPECT_EQ(rates.getSelectedIndex(), 2);
    EXPECT_EQ(rate->getText(), "22k");

    auto* bands = control<ButtonMenu_KGL>(H::fftMenu);
    ASSERT_NE(bands, nullptr);
    const PopupMenu_KGL& choices = bands->getMenu();
    KolmApp* engine = app().getEngine();
    ASSERT_EQ(choices.getItemCount(), 4);
    EXPECT_EQ(choices.getItem(0)->text, "1024");
    EXPECT_EQ(choices.getItem(1)->text, " 512");
    // The initial selection is compared with the engine's own index, so the test does not fix
    // which resolution an instance starts with.
    EXPECT_EQ(choices.getSelectedIndex(), engine->getFftChoiceIndex());
    choose(H::fftMenu, 2);
    EXPECT_EQ(engine->getFftChoiceIndex(), 2);
    // Low latency keeps the resolution.
    press(H::lowLatencySwitch, 1);
    // The low latency switch changes the kind of FFT to a power-of-two one, while the chosen index
    // must still be 2.
    EXPECT_TRUE(engine->isPowerOfTwoFft());
    EXPECT_EQ(engine->getFftChoiceIndex(), 2);
}

// Three things are kept apart here: whether a switch is offered at all, whether its group is on,
// and its own view flag. An offered switch shows as on when both its flag and its groups are on.
TEST_F(HeaderFormTest, TheViewSwitchesAreOfferedByModeAndEnabledByGroup)
{
    auto* effectsB = control<SwitchControl_KGL>(H::effectsBViewSwitch);
    auto* morph = control<SwitchControl_KGL>(H::morphViewSwitch);
    ASSERT_NE(effectsB, nullptr);
    ASSERT_NE(morph, nullptr);
    // The synth's switches show only with the synthesizer on input B.
    EXPECT_FALSE(morph->isVisible());
    // Item 1 of this menu puts the synthesizer on input B. The refresh afterwards is what makes
    // the header offer the switches that belong to it.
    choose(H::inputBMenu, 1);
    EXPECT_TRUE(app().inputBIsSynth.load());
    header().refreshAll();
    EXPECT_TRUE(morph->isVisible());
    EXPECT_TRUE(header().getControl(H::synthDecorationLabel)->isVisible());
    EXPECT_TRUE(editor->getViewFlag(SibrantEditor::morphPanelView)) << "the synthesizer brings the morph panel";
    // Turned on before the group is switched off, so that there is a remembered flag to find again
    // later.
    press(H::effectsBViewSwitch, 1);
    EXPECT_TRUE(editor->getViewFlag(SibrantEditor::effectsBView));

    // Input B off: its switches are disabled and show off; the flags stay.
    press(H::inputBViewSwitch, 0);
    // The switch of input B drives a group flag, separate from the view flags of the panels inside
    // the group.
    EXPECT_FALSE(editor->getGroupFlag(SibrantEditor::inputBGroup));
    header().refreshAll();
    for (std::uint32_t id : {H::effectsBViewSwitch, H::synthViewSwitch, H::morphViewSwitch, H::synthEditorViewSwitch,
                             H::keyboardViewSwitch}) {
        auto* s = control<SwitchControl_KGL>(id);
        EXPECT_FALSE(s->isEnabled()) << id;
        EXPECT_EQ(s->getValue(), 0u) << id;
    }
    // The switches read 0 while the flags behind them are still set. Had the flags been cleared
    // with the group, the panels could not come back as they were.
    EXPECT_TRUE(editor->getViewFlag(SibrantEditor::effectsBView));
    EXPECT_TRUE(editor->getViewFlag(SibrantEditor::morphPanelView));
    press(H::inputBViewSwitch, 1);
    header().refreshAll();
    EXPECT_TRUE(effectsB->isEnabled());
    // Turning the group on again restores both values with no further click, which shows that they
    // come from the kept flags.
    EXPECT_EQ(effectsB->getValue(), 1u);
    EXPECT_EQ(morph->getValue(), 1u);
    // The synth group alone takes the morph, editor and keyboard switches.
    press(H::synthViewSwitch, 0);
    header().refreshAll();
    EXPECT_FALSE(morph->isEnabled());
    // Effects B belongs to input B and not to the synth group, so it has to remain enabled.
    EXPECT_TRUE(effectsB->isEnabled());
}

TEST_F(HeaderFormTest, TheModeInputAndMixerSwitchesReachTheInstrument)
{
    press(H::bxaSwitch, 1);
    // The mode is read from the vocoder itself, which shows that the click got past the header's
    // buttons.
    EXPECT_EQ(app().vocoder->getMode(), 2);
    // The four mode switches act as one radio group: after B x A is pressed, it alone may read 1.
    for (std::uint32_t id : {H::bypassSwitch, H::axbSwitch, H::bxaSwitch, H::mixModeSwitch})
        EXPECT_EQ(control<SwitchControl_KGL>(id)->getValue(), id == H::bxaSwitch ? 1u : 0u) << id;
    // A click on the mode already on keeps it on.
    press(H::bxaSwitch, 0);
    // The click had already set the switch to 0, so the panel has to put it back to 1; otherwise
    // no mode would appear chosen.
    EXPECT_EQ(control<SwitchControl_KGL>(H::bxaSwitch)->getValue(), 1u);

    press(H::muteASwitch, 1);
    EXPECT_EQ(app().liveInputA->getParameter(SibrantLiveInput::muteParameter), 1.0f);
    press(H::soloBSwitch, 1);
    // The mixer counts its inputs from zero, so input B is 1.
    EXPECT_TRUE(app().mixer->isSolo(1));
    choose(H::inputAMenu, 1);
    EXPECT_TRUE(app().inputAIsTape.load());
    // Refreshing reads the state back from the instrument. The values pressed above must survive
    // it, which they would not if one of them had stayed in its switch.
    header().refreshAll();
    EXPECT_EQ(control<ButtonMenu_KGL>(H::inputAMenu)->getValue(), 1u);
    EXPECT_EQ(control<SwitchControl_KGL>(H::muteASwitch)->getValue(), 1u);
    EXPECT_EQ(control<SwitchControl_KGL>(H::soloBSwitch)->getValue(), 1u);
    // The view switches drive the editor's views.
    press(H::editPanelsSwitch, 1);
    // The edit panels switch opens the collapsed editor; the view flag of the LFO panel is then
    // tested with the editor open.
    EXPECT_FALSE(editor->isCollapsed());
    press(H::lfoViewSwitch, 1);
    EXPECT_TRUE(editor->getViewFlag(SibrantEditor::lfoPanelView));
}

// The blocks build on each other: first no presets folder, then no name, names that are refused, a
// first save, and last a second save answered with No and with Yes. Each block has its own message
// handler, which ends with it, so no message is counted twice.
TEST_F(HeaderFormTest, StoreByNameTalksWithTheUserAndKeepsTheFilesThatAreThere)
{
    TemporaryHome home;
    const std::string root = home.folder("Content");
    // The presets subfolder is made beforehand, since the preset is expected inside it and not
    // directly in the root.
    home.folder("Content/presets");
    FileName_GP folder;
    folder.setFolder(root);
    const std::string existsText = "the file Pad was not saved because a file already exists with that name. would "
                                   "you like to overwrite it?";
    {
        // No folder yet.
        MessageCapture messages;
        // The name given here is a good one, so the message can come from nothing but the missing
        // folder.
        typeName("Pad");
        press(H::savePresetSwitch, 0);
        EXPECT_EQ(messages.texts, std::vector<std::string>{
                                      "please select a presets directory in the options dialog and press store again"});
    }
    app().setPresetsRootFolder(folder);
    // The root is joined without a separator, so the path from the temporary home has to end in
    // one.
    const std::filesystem::path saved = root + "presets/Pad.kra";
    {
        MessageCapture messages;
        typeName("");
        press(H::savePresetSwitch, 0);
        EXPECT_EQ(messages.texts, std::vector<std::string>{"before storing you must give your preset a name."});
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
    // Names that would leave the folder or name no file are refused.
    for (const char* refused : {"a/b", "../Pad", "back\\slash", ".", "..", "tab\there"}) {
        SCOPED_TRACE(refused);
        MessageCapture messages;
        typeName(refused);
        press(H::savePresetSwitch, 0);
        // An ASSERT, because the next line reads the first message and there may be none.
        ASSERT_EQ(messages.texts.size(), 1u);
        // A fragment is looked for instead of the whole text, so the rest of the wording may
        // change without breaking the test.
        EXPECT_NE(messages.texts[0].find("cannot be a file name"), std::string::npos) << messages.texts[0];
        EXPECT_TRUE(std::filesystem::is_empty(root + "presets/"));
    }
    {
        MessageCapture messages;
        typeName("Pad");
        press(H::savePresetSwitch, 0);
        // A first save under a free name goes through silently; a question here would mean that
        // the name was taken for an existing file.
        EXPECT_TRUE(messages.texts.empty());
        ASSERT_TRUE(std::filesystem::exists(saved));
    }
    // Saved again: the user is asked, and the question's default keeps the
    // file that is there.
    std::filesystem::resize_file(saved, 3);
    {
        MessageCapture messages;
        // No name is typed again: the edit still holds "Pad", so this save meets the file written
        // above.
        press(H::savePresetSwitch, 0);
        EXPECT_EQ(messages.texts, std::vector<std::string>{existsText});
        // The file was cut to 3 bytes beforehand, which marks it. A size still at 3 proves that
        // nothing was written over it.
        EXPECT_EQ(std::filesystem::file_size(saved), 3u);
    }
    {
        // Yes overwrites.
        std::vector<int> defaults;
        // This handler answers every question with Yes and notes the default each one offered. The
        // list is declared before it, since the handler keeps a reference to it.
        Message_GP::ScopedHandler yes([&](const Message_GP::Box& box) {
            defaults.push_back(box.defaultAnswer());
            return static_cast<int>(Message_GP::answerYes);
        });
        press(H::savePresetSwitch, 0);
        // One entry means that the user was asked once, and its value that a careless confirmation
        // would keep the old file.
        EXPECT_EQ(defaults, std::vector<int>{Message_GP::answerNo});
        EXPECT_GT(std::filesystem::file_size(saved), 3u);
    }
}

TEST_F(HeaderFormTest, ImportAndExportGoThroughTheFileDialogs)
{
    TemporaryHome home;
    const std::string folder = home.folder("Elsewhere");
    // Stands in for the system's file dialogs: it records each request and answers with the path
    // and the confirmation set on it.
    testsupport::ScriptedFileDialog dialogs;
    // The dialogs open over the editor's window, which a host has open; the
    // preset list's rescan runs here, without its progress dialog.
    app().editorOpen.store(true);
    app().showProgressDialogs = false;
    app().setPresetName("Glass Choir");
    // The same path serves the export and the import that follows, so the second reads the file
    // the first has written.
    dialogs.path = folder + "Glass Choir.kra";
    press(H::exportSwitch, 0);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].mode, FileDialogRequest_UIA::save);
    ASSERT_TRUE(std::filesystem::exists(folder + "Glass Choir.kra"));
    EXPECT_EQ(control<QDTextEdit>(H::presetNameEdit)->getText(), "Glass Choir");

    // Imported again under another name: the edit shows the loaded preset's.
    app().setPresetName("something else");
    // The refresh puts the other name into the edit first. Without that, "Glass Choir" could still
    // be standing there from the export and the check would prove nothing.
    header().refreshAll();
    press(H::importSwitch, 0);
    // Requests accumulate over the test, so the import is the second one, at index 1.
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].mode, FileDialogRequest_UIA::open);
    EXPECT_EQ(control<QDTextEdit>(H::presetNameEdit)->getText(), "Glass Choir");

    // A cancelled dialog changes nothing.
    dialogs.confirm = false;
    app().setPresetName("kept");
    header().refreshAll();
    press(H::importSwitch, 0);
    EXPECT_EQ(control<QDTextEdit>(H::presetNameEdit)->getText(), "kept");
    // The flag was set by hand with no window behind it, so it is taken back before the instance
    // is torn down.
    app().editorOpen.store(false);
}
