// The LFO, step sequencer and keyboard panels as the editor builds them from
// the library's own forms, on a real instrument, without a window: every
// bound control is bound as the panels' tables say, and the panels follow
// the engine on their ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "EditorInstance.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "PanelEvents.h"
#include "Screenshot.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDKeyboard.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSequencer.h"
#include "controls/QDSwitch.h"
#include "forms/Generic/KeyboardForm.h"
#include "forms/Sibrant/FourLFOs.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "forms/Sibrant/TwoSequencers.h"

namespace {

using E = SibrantEditor;

enum class Unit
{
    lfo1,
    lfo2,
    lfo3,
    lfo4,
    seq1,
    seq2,
    synth,
    chordSequencer,
};

// What a control is and does.
enum class Kind
{
    knob,        // writes the unit's local, tells the host, learns MIDI
    toggle,      // writes the unit's local as 0 or 1
    assign,      // makes its module the source of the assignment
    menu,        // writes the unit's local as item index x value
    radio,       // one of the trigger buttons: writes the local as value
    chord,       // selects chord memory value (12: no chord)
    edit,        // shows the chord sequencer's editor
    keyboard,    // one octave of keys; value is the octave
    stepEditor,  // the unit's steps; value is the display mode
};

// One bound control: its panel and id, what it edits, the parameter, the
// host's automation index (-1 none), the MIDI receiver of its learn (-1
// none), a value the kind explains, and its help-line texts (a null name:
// the automation model's).
struct Binding
{
    E::Panel panel;
    std::uint32_t id;
    Kind kind;
    Unit unit;
    std::int32_t local;
    std::int32_t automation;
    std::int32_t receiver;
    float value;
    const char* name;
    const char* help;
};

constexpr const char* noHelp = "no help available";

const Binding bindings[] = {
    // LFO panel: LFO n is modulation source n - 1, receiver 10 + n.
    {E::lfoPanel, 14, Kind::toggle, Unit::lfo1, 0, -1, -1, 0, "Activate LFO1", noHelp},
    {E::lfoPanel, 30, Kind::toggle, Unit::lfo2, 0, -1, -1, 0, "Activate LFO2", noHelp},
    {E::lfoPanel, 43, Kind::toggle, Unit::lfo3, 0, -1, -1, 0, "Activate LFO3", noHelp},
    {E::lfoPanel, 12, Kind::toggle, Unit::lfo4, 0, -1, -1, 0, "Activate LFO4", noHelp},
    {E::lfoPanel, 18, Kind::toggle, Unit::lfo1, 1, -1, -1, 0, "Ext Sync LFO1", "sync lfo to ext tempo"},
    {E::lfoPanel, 37, Kind::toggle, Unit::lfo2, 1, -1, -1, 0, "Ext Sync LFO2", "sync lfo to ext tempo"},
    {E::lfoPanel, 50, Kind::toggle, Unit::lfo3, 1, -1, -1, 0, "Ext Sync LFO3", "sync lfo to ext tempo"},
    {E::lfoPanel, 5, Kind::toggle, Unit::lfo4, 1, -1, -1, 0, "Ext Sync LFO4", "sync lfo to ext tempo"},
    {E::lfoPanel, 17, Kind::knob, Unit::lfo1, 2, 105, 11, 0, nullptr, nullptr},
    {E::lfoPanel, 35, Kind::knob, Unit::lfo2, 2, 109, 12, 0, nullptr, nullptr},
    {E::lfoPanel, 48, Kind::knob, Unit::lfo3, 2, 113, 13, 0, nullptr, nullptr},
    {E::lfoPanel, 6, Kind::knob, Unit::lfo4, 2, 117, 14, 0, nullptr, nullptr},
    {E::lfoPanel, 23, Kind::menu, Unit::lfo1, 3, -1, -1, 0.2f, "Waveform LFO1", "Select Item by Clicking"},
    {E::lfoPanel, 34, Kind::menu, Unit::lfo2, 3, -1, -1, 0.2f, "Waveform LFO2", "Select Item by Clicking"},
    {E::lfoPanel, 47, Kind::menu, Unit::lfo3, 3, -1, -1, 0.2f, "Waveform LFO3", "Select Item by Clicking"},
    {E::lfoPanel, 22, Kind::menu, Unit::lfo4, 3, -1, -1, 0.2f, "Waveform LFO4", "Select Item by Clicking"},
    {E::lfoPanel, 16, Kind::toggle, Unit::lfo1, 4, -1, -1, 0, "MIDI Retrigger LFO1", "set Channel in options"},
    {E::lfoPanel, 33, Kind::toggle, Unit::lfo2, 4, -1, -1, 0, "MIDI Retrigger LFO2", "set Channel in options"},
    {E::lfoPanel, 46, Kind::toggle, Unit::lfo3, 4, -1, -1, 0, "MIDI Retrigger LFO3", "set Channel in options"},
    {E::lfoPanel, 8, Kind::toggle, Unit::lfo4, 4, -1, -1, 0, "MIDI Retrigger LFO4", "set Channel in options"},
    {E::lfoPanel, 15, Kind::assign, Unit::lfo1, -1, -1, -1, 0, "Assign LFO1", "toggle assignment mode"},
    {E::lfoPanel, 32, Kind::assign, Unit::lfo2, -1, -1, -1, 0, "Assign LFO2", "toggle assignment mode"},
    {E::lfoPanel, 45, Kind::assign, Unit::lfo3, -1, -1, -1, 0, "Assign LFO3", "toggle assignment mode"},
    {E::lfoPanel, 9, Kind::assign, Unit::lfo4, -1, -1, -1, 0, "Assign LFO4", "toggle assignment mode"},
    // Sequencer panel: sequencer n is modulation source 3 + n, receiver 18 + n.
    {E::sequencerPanel, 1, Kind::stepEditor, Unit::seq1, -1, -1, -1, 0, "Step Sequencer 1", "Bi-Polar 32 step sequencer"},
    {E::sequencerPanel, 3, Kind::stepEditor, Unit::seq2, -1, -1, -1, 0, "Step Sequencer 2", "Bi-Polar 32 step sequencer"},
    {E::sequencerPanel, 14, Kind::toggle, Unit::seq1, 0, -1, -1, 0, "Activate Seq1", noHelp},
    {E::sequencerPanel, 47, Kind::toggle, Unit::seq2, 0, -1, -1, 0, "Activate Seq2", noHelp},
    {E::sequencerPanel, 18, Kind::toggle, Unit::seq1, 1, -1, -1, 0, "Ext Sync Seq1", "sync seq to ext tempo"},
    {E::sequencerPanel, 50, Kind::toggle, Unit::seq2, 1, -1, -1, 0, "Ext Sync Seq2", "sync seq to ext tempo"},
    {E::sequencerPanel, 16, Kind::toggle, Unit::seq1, 3, -1, -1, 0, "MIDI Retrigger Seq1", "set Channel in options"},
    {E::sequencerPanel, 48, Kind::toggle, Unit::seq2, 3, -1, -1, 0, "MIDI Retrigger Seq2", "set Channel in options"},
    {E::sequencerPanel, 15, Kind::assign, Unit::seq1, -1, -1, -1, 0, "Assign Seq1", "toggle assignment mode"},
    {E::sequencerPanel, 46, Kind::assign, Unit::seq2, -1, -1, -1, 0, "Assign Seq2", "toggle assignment mode"},
    {E::sequencerPanel, 20, Kind::knob, Unit::seq1, 2, 121, 19, 0, nullptr, nullptr},
    {E::sequencerPanel, 32, Kind::knob, Unit::seq2, 2, 125, 20, 0, nullptr, nullptr},
    {E::sequencerPanel, 35, Kind::knob, Unit::seq1, 4, 122, 19, 0, nullptr, nullptr},
    {E::sequencerPanel, 38, Kind::knob, Unit::seq2, 4, 126, 20, 0, nullptr, nullptr},
    // Keyboard and chord panel: the synthesizer; no automation, no learn.
    {E::keyboardPanel, 1, Kind::keyboard, Unit::synth, -1, -1, -1, 2, "octave 2", "keyboard controller"},
    {E::keyboardPanel, 2, Kind::keyboard, Unit::synth, -1, -1, -1, 3, "octave 3", "keyboard controller"},
    {E::keyboardPanel, 3, Kind::keyboard, Unit::synth, -1, -1, -1, 4, "octave 4", "keyboard controller"},
    {E::keyboardPanel, 4, Kind::keyboard, Unit::synth, -1, -1, -1, 5, "octave 5", "keyboard controller"},
    {E::keyboardPanel, 5, Kind::keyboard, Unit::synth, -1, -1, -1, 6, "octave 6", "keyboard controller"},
    {E::keyboardPanel, 12, Kind::chord, Unit::synth, -1, -1, -1, 0, "Chord Memory 1", "right click = clear"},
    {E::keyboardPanel, 13, Kind::chord, Unit::synth, -1, -1, -1, 1, "Chord Memory 2", "right click = clear"},
    {E::keyboardPanel, 14, Kind::chord, Unit::synth, -1, -1, -1, 2, "Chord Memory 3", "right click = clear"},
    {E::keyboardPanel, 15, Kind::chord, Unit::synth, -1, -1, -1, 3, "Chord Memory 4", "right click = clear"},
    {E::keyboardPanel, 16, Kind::chord, Unit::synth, -1, -1, -1, 4, "Chord Memory 5", "right click = clear"},
    {E::keyboardPanel, 17, Kind::chord, Unit::synth, -1, -1, -1, 5, "Chord Memory 6", "right click = clear"},
    {E::keyboardPanel, 18, Kind::chord, Unit::synth, -1, -1, -1, 6, "Chord Memory 7", "right click = clear"},
    {E::keyboardPanel, 19, Kind::chord, Unit::synth, -1, -1, -1, 7, "Chord Memory 8", "right click = clear"},
    {E::keyboardPanel, 23, Kind::chord, Unit::synth, -1, -1, -1, 8, "Chord Memory 9", "right click = clear"},
    {E::keyboardPanel, 22, Kind::chord, Unit::synth, -1, -1, -1, 9, "Chord Memory 10", "right click = clear"},
    {E::keyboardPanel, 21, Kind::chord, Unit::synth, -1, -1, -1, 10, "Chord Memory 11", "right click = clear"},
    {E::keyboardPanel, 20, Kind::chord, Unit::synth, -1, -1, -1, 11, "Chord Memory 12", "right click = clear"},
    {E::keyboardPanel, 28, Kind::chord, Unit::synth, -1, -1, -1, 12, "Trigger and Release", "the 'empty' chord"},
    {E::keyboardPanel, 29, Kind::chord, Unit::synth, -1, -1, -1, 12, "Trigger and Release", "the 'empty' chord"},
    {E::keyboardPanel, 30, Kind::chord, Unit::synth, -1, -1, -1, 12, "Trigger and Release", "the 'empty' chord"},
    {E::keyboardPanel, 24, Kind::radio, Unit::synth, 8, -1, -1, 0.0f, "Manual Trigger", "yellow area = hold off"},
    {E::keyboardPanel, 25, Kind::radio, Unit::synth, 8, -1, -1, 0.5f, "Midi Trigger Chord", "MidiTrigger chords(options)"},
    {E::keyboardPanel, 26, Kind::radio, Unit::synth, 8, -1, -1, 1.0f, "Sequencer Trigger", "Trigger by sequencer"},
    {E::keyboardPanel, 27, Kind::edit, Unit::synth, -1, -1, -1, 0, "Edit Sequence", "show step sequencer editor"},
    {E::keyboardPanel, 109, Kind::menu, Unit::synth, 9, -1, -1, 0.2f, "Beats Per Step", "Select Item by Clicking"},
    {E::keyboardPanel, 9, Kind::stepEditor, Unit::chordSequencer, -1, -1, -1, 2, "Chord Sequencer",
     "right-click for num steps"},
};

// The receivers of the modulation panels' learn, by id.
constexpr std::int32_t learnReceivers[] = {11, 12, 13, 14, 19, 20};

class ModulationPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editorInstance.ok());
        ASSERT_TRUE(app().setUpFinished.load());
        app().setInputBSynth(true);
        E& e = editor();
        e.setCollapsed(false);
        e.setKeyboardPanelVisible(true);
        e.setLfoPanelVisible(true);
        e.setSequencerPanelVisible(true);
        for (SibrantForm* form : forms())
            ASSERT_TRUE(form->isActive()) << form->getFormId();
    }

    void TearDown() override { editor().hideOverlay(); }

    SibrantApp& app() { return editorInstance.app(); }
    E& editor() { return editorInstance.editor(); }
    testsupport::TestInstance& instance() { return editorInstance.instance; }
    FourLFOs& lfoPanel() { return dynamic_cast<FourLFOs&>(*editor().getPanel(E::lfoPanel)); }
    TwoSequencers& sequencerPanel() { return dynamic_cast<TwoSequencers&>(*editor().getPanel(E::sequencerPanel)); }
    KeyboardForm& keyboardPanel() { return dynamic_cast<KeyboardForm&>(*editor().getPanel(E::keyboardPanel)); }
    std::vector<SibrantForm*> forms() { return {&lfoPanel(), &sequencerPanel(), &keyboardPanel()}; }
    LFOModule& lfo(int n) { return *dynamic_cast<LFOModule*>(app().sources[n]); }
    StepSequencerModule& sequencer(int n) { return *dynamic_cast<StepSequencerModule*>(app().sources[4 + n]); }

    // The object a control edits (null for the synthesizer, which is no
    // modulation source).
    ControlRateModule* moduleOf(Unit unit)
    {
        switch (unit) {
        case Unit::lfo1: case Unit::lfo2: case Unit::lfo3: case Unit::lfo4:
            return &lfo(static_cast<int>(unit) - static_cast<int>(Unit::lfo1));
        case Unit::seq1: return &sequencer(0);
        case Unit::seq2: return &sequencer(1);
        case Unit::chordSequencer: return app().chordSequencer;
        case Unit::synth: return nullptr;
        }
        return nullptr;
    }
    float valueOf(Unit unit, std::int32_t local)
    {
        if (unit == Unit::synth)
            return app().synth->getParameter(local);
        return moduleOf(unit)->getParameter(local);
    }
    MidiReceiver* receiver(std::int32_t id) { return id >= 11 && id <= 14 ? app().sources[id - 11] : app().sources[id - 15]; }
    std::vector<std::int32_t> armedReceivers()
    {
        std::vector<std::int32_t> out;
        for (std::int32_t id : learnReceivers)
            if (receiver(id)->isLearnArmed())
                out.push_back(id);
        return out;
    }

    void tick(SibrantForm& form) { testsupport::tickPanel(form); }
    void tickAll()
    {
        for (SibrantForm* form : forms())
            tick(*form);
    }
    void turn(SibrantForm& form, std::uint32_t id, float value) { testsupport::turnKnob(form, id, value); }
    void flip(SibrantForm& form, std::uint32_t id, std::uint32_t state) { testsupport::clickSwitch(form, id, state); }
    void choose(SibrantForm& form, std::uint32_t id, std::uint32_t item) { testsupport::chooseItem(form, id, item); }
    // A mouse button message straight to a control, at a point of its form.
    bool mouse(Control_KGL& control, std::uint32_t button, std::uint32_t action, std::int32_t x, std::int32_t y)
    {
        MouseEvent e{};
        e.x = x;
        e.y = y;
        e.button = button;
        e.action = action;
        return control.handleMessage(EventNumber_UIA::mouseButton, &e);
    }
    // What the chords' operations queued is done, as at the next block.
    void nextBlock() { app().synth->applyKeyboardChanges(); }

    testsupport::EditorInstance editorInstance;
};

// Every control of the three panels: what it edits and how, what it tells
// the host, the receiver its MIDI learn arms and its help-line texts.
TEST_F(ModulationPanels, EveryControlIsBoundAsTheTablesSay)
{
    for (const Binding& b : bindings) {
        SibrantForm& form = *editor().getPanel(b.panel);
        SCOPED_TRACE("form " + std::to_string(form.getFormId()) + " control " + std::to_string(b.id));
        auto* bound = dynamic_cast<QDSibrantControl*>(form.getControl(b.id));
        ASSERT_NE(bound, nullptr) << "not a bound control";
        EXPECT_EQ(bound->getAutomationIndex(), b.automation);
        if (b.name) {
            EXPECT_STREQ(bound->getName(), b.name);
            EXPECT_STREQ(bound->getHelp(), b.help);
        } else {
            char name[64] = {};
            app().getParameterLongName(b.automation, name, 64);
            EXPECT_STREQ(bound->getName(), name);
        }
        instance().automations.clear();
        switch (b.kind) {
        case Kind::knob: {
            EXPECT_EQ(bound->getLocalIndex(), b.local);
            const float v = valueOf(b.unit, b.local) > 0.5f ? 0.125f : 0.875f;
            turn(form, b.id, v);
            EXPECT_FLOAT_EQ(valueOf(b.unit, b.local), v);
            ASSERT_EQ(instance().automations.size(), 1u);
            EXPECT_EQ(instance().automations[0].index, b.automation);
            EXPECT_FLOAT_EQ(instance().automations[0].value, v);
            form.startMidiLearn(b.local, form.getControl(b.id));
            EXPECT_EQ(armedReceivers(), std::vector<std::int32_t>{b.receiver});
            EXPECT_EQ(receiver(b.receiver)->getLearnTarget(), b.local);
            // Ending the learn leaves no receiver a target.
            form.startMidiLearn(-1, form.getControl(b.id));
            EXPECT_EQ(receiver(b.receiver)->getLearnTarget(), -1);
            break;
        }
        case Kind::toggle:
            for (std::uint32_t state : {1u, 0u, 1u}) {
                flip(form, b.id, state);
                EXPECT_EQ(valueOf(b.unit, b.local), static_cast<float>(state));
            }
            break;
        case Kind::assign:
            flip(form, b.id, 1);
            EXPECT_TRUE(app().assignMode);
            EXPECT_EQ(app().assignSource, moduleOf(b.unit));
            flip(form, b.id, 0);
            EXPECT_FALSE(app().assignMode);
            EXPECT_EQ(app().assignSource, nullptr);
            break;
        case Kind::menu:
            for (std::uint32_t item : {1u, 4u, 0u}) {
                choose(form, b.id, item);
                EXPECT_EQ(valueOf(b.unit, b.local), static_cast<float>(item) * b.value);
            }
            break;
        case Kind::radio:
            flip(form, b.id, 1);
            EXPECT_EQ(valueOf(b.unit, b.local), b.value);
            break;
        case Kind::chord:
            flip(form, b.id, 1);
            nextBlock();
            EXPECT_EQ(app().synth->getCurrentChord(), static_cast<int>(b.value));
            break;
        case Kind::edit:
            flip(form, b.id, 1);
            EXPECT_TRUE(keyboardPanel().isEditingSequence());
            flip(form, b.id, 0);
            EXPECT_FALSE(keyboardPanel().isEditingSequence());
            break;
        case Kind::keyboard: {
            auto* keyboard = dynamic_cast<QDKeyboard*>(form.getControl(b.id));
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->getOctave(), static_cast<std::uint32_t>(b.value));
            break;
        }
        case Kind::stepEditor: {
            auto* editor = dynamic_cast<QDSequencer*>(form.getControl(b.id));
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->getModule(), moduleOf(b.unit));
            EXPECT_EQ(editor->getDisplayMode(), static_cast<std::uint32_t>(b.value));
            EXPECT_EQ(editor->getStepCount(), static_cast<std::uint32_t>(editor->getModule()->getStepCount()));
            break;
        }
        }
        if (b.kind != Kind::knob) {
            EXPECT_TRUE(instance().automations.empty()) << "only the knobs tell the host";
        }
    }
}

// Choosing waveform item k sets the LFO's parameter 3 to the float product
// k x 0.2 (the fourth item: 0.6, as near as the product comes), which the
// module reads back as waveform k.
TEST_F(ModulationPanels, AWaveformItemSetsItsIndexTimesAFifth)
{
    struct Case
    {
        std::uint32_t item;
        float parameter;
    };
    const Case cases[] = {{0, 0.0f}, {1, 0.2f}, {2, 0.4f}, {3, 0.6f}, {4, 0.8f}, {5, 1.0f}};
    for (int n = 0; n < FourLFOs::lfoCount; ++n)
        for (const Case& c : cases) {
            SCOPED_TRACE("LFO " + std::to_string(n + 1) + " item " + std::to_string(c.item));
            choose(lfoPanel(), FourLFOs::lfos[n].waveformId, c.item);
            const float v = lfo(n).getParameter(FourLFOs::waveformParameter);
            EXPECT_EQ(v, static_cast<float>(c.item) * 0.2f);
            EXPECT_FLOAT_EQ(v, c.parameter);
            EXPECT_EQ(lfo(n).getWaveform(), static_cast<int>(c.item));
            // The menu's items are the module's, and they fit.
            const QDButtonMenu& menu = *lfoPanel().getWaveformMenu(n);
            EXPECT_EQ(menu.getMenu().getItemCount(), 6);
            lfoPanel().refreshAll();
            EXPECT_EQ(menu.getValue(), c.item);
        }
}

// A host change of any parameter of an LFO marks that LFO's rate knob (and
// nothing else); the knob shows the rate on the next tick, not in the call.
TEST_F(ModulationPanels, HostChangesOfAnLfoMarkItsRateKnobOnly)
{
    AEffect* effect = instance().effect();
    for (int n = 0; n < FourLFOs::lfoCount; ++n)
        for (int k = 0; k < 4; ++k) {
            const std::int32_t index = 103 + 4 * n + k;
            SCOPED_TRACE("automation index " + std::to_string(index));
            tickAll();
            QDSelectorKnob& knob = *lfoPanel().getRateKnob(n);
            const float before = knob.getValue();
            const std::uint32_t onBefore = lfoPanel().getOnSwitch(n)->getValue();
            const float v = lfo(n).getParameter(k) > 0.5f ? 0.25f : 0.75f;
            effect->setParameter(effect, index, v);
            EXPECT_FLOAT_EQ(lfo(n).getParameter(k), v);
            const ParameterDirtyTable& marks = lfoPanel().getParameterMarks();
            for (int other = 0; other < FourLFOs::lfoCount; ++other)
                EXPECT_EQ(marks.isDirty(FourLFOs::rateParameter, other), other == n) << other;
            for (int p = 0; p < ParameterDirtyTable::indexCount; ++p) {
                if (p != FourLFOs::rateParameter) {
                    EXPECT_FALSE(marks.isDirty(p, n)) << p;
                }
            }
            EXPECT_FLOAT_EQ(knob.getValue(), before) << "nothing is drawn in the call";
            tick(lfoPanel());
            EXPECT_FLOAT_EQ(knob.getValue(), lfo(n).getParameter(FourLFOs::rateParameter));
            if (k == FourLFOs::rateParameter) {
                EXPECT_FLOAT_EQ(knob.getValue(), v);
            }
            EXPECT_EQ(lfoPanel().getOnSwitch(n)->getValue(), onBefore) << "the switches wait for a refresh";
        }
}

// The sequencer panel's notifications may come from the audio thread: a
// host change of the number of steps only marks; the tick lays the bars out
// with the knob. The user's own turn changes the bars at once.
TEST_F(ModulationPanels, TheNumberOfStepsReachesTheBarsOnTheTick)
{
    AEffect* effect = instance().effect();
    QDSequencer& right = *sequencerPanel().getStepEditor(1);
    QDSequencer& left = *sequencerPanel().getStepEditor(0);
    turn(sequencerPanel(), 38, 0.1f); // 5 steps
    EXPECT_EQ(sequencer(1).getStepCount(), 5);
    EXPECT_EQ(right.getStepCount(), 5u) << "the turn's bars at once";
    EXPECT_EQ(right.getBars().size(), 5u);

    const std::uint32_t leftBars = left.getStepCount();
    effect->setParameter(effect, 126, 1.0f); // Seq 2 steps: 32
    EXPECT_EQ(sequencer(1).getStepCount(), 32);
    EXPECT_EQ(right.getStepCount(), 5u) << "a notification draws nothing";
    EXPECT_TRUE(sequencerPanel().getParameterMarks().isDirty(TwoSequencers::stepsParameter, 1));
    tick(sequencerPanel());
    EXPECT_EQ(right.getStepCount(), 32u);
    EXPECT_EQ(right.getBars().size(), 32u);
    EXPECT_FLOAT_EQ(sequencerPanel().getStepsKnob(1)->getValue(), 1.0f);
    EXPECT_EQ(left.getStepCount(), leftBars) << "the other sequencer keeps its bars";

    // The rate marks its knob only.
    effect->setParameter(effect, 121, 0.3f);
    EXPECT_TRUE(sequencerPanel().getParameterMarks().isDirty(TwoSequencers::rateParameter, 0));
    EXPECT_FALSE(sequencerPanel().getParameterMarks().isDirty(TwoSequencers::stepsParameter, 0));
    tick(sequencerPanel());
    EXPECT_FLOAT_EQ(sequencerPanel().getRateKnob(0)->getValue(), 0.3f);
    // The on, sync and retrigger parameters have no knob to re-read.
    const float rate = sequencerPanel().getRateKnob(0)->getValue();
    for (std::int32_t index : {119, 120, 123, 124})
        effect->setParameter(effect, index, 1.0f);
    tick(sequencerPanel());
    EXPECT_FLOAT_EQ(sequencerPanel().getRateKnob(0)->getValue(), rate);
    EXPECT_EQ(right.getStepCount(), 32u);
    EXPECT_EQ(sequencerPanel().getSwitch(0, TwoSequencers::onRole)->getValue(), 0u) << "the switches wait for a refresh";
}

// The audio thread changes the number of steps while the GUI thread ticks
// and draws: the bars are only laid out on the GUI thread.
TEST_F(ModulationPanels, StepCountsFromAnotherThreadWhileTheGuiDraws)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int n = 0; !done.load(); ++n) {
            sequencer(n & 1).setParameter(TwoSequencers::stepsParameter, static_cast<float>(n % 31) / 30.0f);
            editor().notifyParameterChanged(19 + (n & 1), TwoSequencers::stepsParameter, (n & 2) != 0);
            editor().notifyParameterChanged(19 + (n & 1), TwoSequencers::rateParameter, false);
        }
    });
    for (int round = 0; round < 200; ++round) {
        tick(sequencerPanel());
        editor().redraw(editor().getOffscreen(), false);
    }
    done.store(true);
    audio.join();
    tick(sequencerPanel());
    for (int s = 0; s < TwoSequencers::sequencerCount; ++s)
        EXPECT_EQ(sequencerPanel().getStepEditor(s)->getStepCount(),
                  static_cast<std::uint32_t>(sequencer(s).getStepCount()));
}

// The on switches show the on parameter truncated: 0.7 is off, 1.0 on; the
// others show values above one half as on.
TEST_F(ModulationPanels, TheSwitchesShowTheModulesStateAfterARefresh)
{
    AEffect* effect = instance().effect();
    struct Case
    {
        std::int32_t automation;
        float value;
        bool sequencerOn; // else LFO 1's on switch
        std::uint32_t shown;
    };
    const Case cases[] = {
        {119, 0.7f, true, 0}, {119, 1.0f, true, 1}, {119, 0.0f, true, 0},
        {103, 0.7f, false, 1}, {103, 0.5f, false, 0}, {103, 1.0f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("automation " + std::to_string(c.automation) + " = " + std::to_string(c.value));
        effect->setParameter(effect, c.automation, c.value);
        lfoPanel().refreshAll();
        sequencerPanel().refreshAll();
        QDSwitch* on = c.sequencerOn ? sequencerPanel().getSwitch(0, TwoSequencers::onRole) : lfoPanel().getOnSwitch(0);
        EXPECT_EQ(on->getValue(), c.shown);
    }
}

// A right press on a step editor of the sequencer panel opens no menu (the
// bipolar mode has none), where the chord sequencer's editor opens its
// step-count menu. Either right press ends a drag.
TEST_F(ModulationPanels, ARightPressOnAStepEditorOfTheSequencerPanelOpensNoMenu)
{
    struct Case
    {
        SibrantForm* form;
        QDSequencer* stepEditor;
        bool opens;
    };
    flip(keyboardPanel(), KeyboardForm::editSequenceId, 1);
    const Case cases[] = {
        {&sequencerPanel(), sequencerPanel().getStepEditor(0), false},
        {&sequencerPanel(), sequencerPanel().getStepEditor(1), false},
        {&keyboardPanel(), keyboardPanel().getChordEditor(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->getFormId());
        ASSERT_NE(c.stepEditor, nullptr);
        ASSERT_TRUE(c.stepEditor->isVisible());
        const Rect r = c.stepEditor->getRect();
        StepSequencerModule& module = *c.stepEditor->getModule();
        const float before = module.getParameter(QDSequencer::firstStepParameter);
        // A left press on the first bar starts a drag; the right press ends it.
        EXPECT_TRUE(mouse(*c.stepEditor, 1, 1, r.left + 1, r.top + 2));
        EXPECT_TRUE(c.stepEditor->isDragging());
        EXPECT_NE(module.getParameter(QDSequencer::firstStepParameter), before);
        EXPECT_TRUE(mouse(*c.stepEditor, 2, 1, r.left + 1, r.bottom - 2));
        EXPECT_FALSE(c.stepEditor->isDragging());
        EXPECT_EQ(c.stepEditor->getStepMenu()->isOpen(), c.opens);
        editor().hideOverlay();
        mouse(*c.stepEditor, 1, 2, r.left + 1, r.top + 2);
    }
}

// MIDI learn follows the knob's automation index to its module; a knob of
// another index arms nothing but still brings the help line up to date.
TEST_F(ModulationPanels, MidiLearnReachesTheModuleOfTheKnob)
{
    // A controller learnt for the steps of sequencer 2 is looked up and
    // cleared there, not in sequencer 1.
    Control_KGL* steps2 = sequencerPanel().getControl(38);
    sequencer(1).setLearn(TwoSequencers::stepsParameter, true);
    sequencer(1).controller(21, 64);
    sequencer(0).setLearn(TwoSequencers::stepsParameter, true);
    sequencer(0).controller(22, 64);
    EXPECT_EQ(sequencerPanel().findMidiAssignment(TwoSequencers::stepsParameter, steps2), 21);
    sequencerPanel().clearMidiAssignment(TwoSequencers::stepsParameter, steps2);
    EXPECT_EQ(sequencer(1).getControllerForParameter(TwoSequencers::stepsParameter), -1);
    EXPECT_EQ(sequencer(0).getControllerForParameter(TwoSequencers::stepsParameter), 22);
    EXPECT_EQ(sequencerPanel().getMidiReceiverState(), sequencer(0).getChannel());

    lfo(2).setLearn(FourLFOs::rateParameter, true);
    lfo(2).controller(30, 1);
    EXPECT_EQ(lfoPanel().findMidiAssignment(FourLFOs::rateParameter, lfoPanel().getControl(48)), 30);
    EXPECT_EQ(lfoPanel().findMidiAssignment(FourLFOs::rateParameter, lfoPanel().getControl(17)), -1);
    lfoPanel().clearMidiAssignment(FourLFOs::rateParameter, lfoPanel().getControl(48));
    EXPECT_EQ(lfo(2).getControllerForParameter(FourLFOs::rateParameter), -1);

    // A knob bound to no LFO's rate.
    QDSelectorKnob& knob = *lfoPanel().getRateKnob(3);
    knob.setAutomationIndex(20);
    editor().getHeader().getNameLabel()->setText("");
    lfoPanel().startMidiLearn(FourLFOs::rateParameter, &knob);
    EXPECT_TRUE(armedReceivers().empty());
    EXPECT_EQ(editor().getHeader().getNameLabel()->getText(), std::string(knob.getName())) << "the help line";
    lfoPanel().startMidiLearn(FourLFOs::rateParameter, nullptr);
    EXPECT_EQ(lfoPanel().findMidiAssignment(FourLFOs::rateParameter, nullptr), -1);
    knob.setAutomationIndex(117);

    // A learnt controller's change ends the knob's learn on the next tick.
    QDSelectorKnob& rate2 = *lfoPanel().getRateKnob(1);
    rate2.setLearning(true);
    editor().notifyParameterChanged(12, FourLFOs::rateParameter, true);
    EXPECT_TRUE(rate2.isLearning());
    tick(lfoPanel());
    EXPECT_FALSE(rate2.isLearning());
}

// The assign switch of an LFO shows on after a refresh exactly while that
// LFO is the source being assigned, whoever made it the source.
TEST_F(ModulationPanels, TheAssignSwitchesFollowTheSource)
{
    app().setAssignMode(true, app().sources[1]);
    for (int n = 0; n < FourLFOs::lfoCount; ++n)
        EXPECT_EQ(lfoPanel().getAssignSwitch(n)->getValue(), n == 1 ? 1u : 0u) << n;
    for (int s = 0; s < TwoSequencers::sequencerCount; ++s)
        EXPECT_EQ(sequencerPanel().getSwitch(s, TwoSequencers::assignRole)->getValue(), 0u) << s;
    // Turning it off ends the assignment.
    flip(lfoPanel(), 32, 0);
    EXPECT_FALSE(app().assignMode);
    EXPECT_EQ(lfoPanel().getAssignSwitch(1)->getValue(), 0u);

    flip(sequencerPanel(), 46, 1);
    EXPECT_EQ(app().assignSource, &sequencer(1));
    EXPECT_EQ(sequencerPanel().getSwitch(1, TwoSequencers::assignRole)->getValue(), 1u);
    flip(lfoPanel(), 15, 1);
    EXPECT_EQ(app().assignSource, &lfo(0));
    EXPECT_EQ(sequencerPanel().getSwitch(1, TwoSequencers::assignRole)->getValue(), 0u) << "one source at a time";
    app().setAssignMode(false, nullptr);
}

// The ticks move the LFOs' bars with their output and the sequencers' play
// markers, once the instrument has set up.
TEST_F(ModulationPanels, TheTicksShowTheModulesOutput)
{
    for (int n = 0; n < FourLFOs::lfoCount; ++n)
        lfo(n).setParameter(FourLFOs::onParameter, 1.0f);
    sequencer(0).setParameter(TwoSequencers::onParameter, 1.0f);
    sequencer(0).setParameter(TwoSequencers::rateParameter, 1.0f);
    instance().start();
    std::vector<float> left, right;
    instance().render(5000, 128, left, right);

    app().setUpFinished.store(false);
    instance().automations.clear();
    instance().effect()->setParameter(instance().effect(), 105, 0.875f);
    tickAll();
    EXPECT_NE(lfoPanel().getRateKnob(0)->getValue(), 0.875f) << "no tick before the set-up";
    app().setUpFinished.store(true);
    tickAll();
    EXPECT_FLOAT_EQ(lfoPanel().getRateKnob(0)->getValue(), 0.875f);
    for (int n = 0; n < FourLFOs::lfoCount; ++n) {
        const LFOWaveDisplay& bar = *lfoPanel().getOutputBar(n);
        EXPECT_TRUE(bar.isBipolar());
        const Rect r = bar.getRect();
        const float half = static_cast<float>(r.right - r.left) * 0.5f - 1.0f;
        EXPECT_EQ(bar.getPosition(), static_cast<std::int32_t>(half + lfo(n).getLastValue() * half)) << n;
    }
    editor().redraw(editor().getOffscreen(), false);
    EXPECT_EQ(sequencerPanel().getStepEditor(0)->getDrawnStep(), sequencer(0).getCurrentStep());
}

// Values that are not numbers, or lie outside 0..1, in the modules leave
// every knob on its track and every switch on or off.
TEST_F(ModulationPanels, DamagedModuleValuesKeepTheControlsInside)
{
    const float damaged[] = {std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.5f,
                             std::numeric_limits<float>::infinity()};
    for (float v : damaged) {
        for (int n = 0; n < FourLFOs::lfoCount; ++n)
            for (int p = 0; p < LFOModule::parameterCount; ++p)
                lfo(n).setParameter(p, v);
        for (int s = 0; s < TwoSequencers::sequencerCount; ++s)
            for (int p = 0; p < StepSequencerModule::parameterCount; ++p)
                sequencer(s).setParameter(p, v);
        for (SibrantForm* form : forms()) {
            form->refreshAll();
            form->onParameterChanged(FourLFOs::rateParameter, 0, false);
            form->onParameterChanged(TwoSequencers::stepsParameter, 1, false);
        }
        tickAll();
        for (SibrantForm* form : forms())
            for (std::size_t i = 0; i < form->getControlCount(); ++i) {
                Control_KGL* c = form->getControlAt(i);
                if (auto* knob = dynamic_cast<SelectorControl_KGL*>(c)) {
                    EXPECT_GE(knob->getValue(), 0.0f) << c->getId();
                    EXPECT_LE(knob->getValue(), 1.0f) << c->getId();
                } else if (auto* sw = dynamic_cast<SwitchControl_KGL*>(c); sw && !dynamic_cast<ButtonMenu_KGL*>(c)) {
                    EXPECT_LE(sw->getValue(), 1u) << c->getId();
                }
            }
        editor().redraw(editor().getOffscreen(), false);
    }
}

// The host automates the modulation panels while the GUI thread builds
// them again.
TEST_F(ModulationPanels, NotificationsWhileThePanelsAreRebuilt)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::rebuildPanelsWhileNotified(forms(), [this](int n) {
        for (int source : {9, 11, 12, 13, 14, 19, 20})
            editor().notifyParameterChanged(source, n % 40, (n & 1) != 0);
    }));
    tickAll();
    editor().redraw(editor().getOffscreen(), false);
}

// The three panels as the editor shows them, for a person to look at
// (OSTRUNE_SHOTS).
TEST_F(ModulationPanels, Preview)
{
    app().synth->selectChord(2);
    nextBlock();
    for (int key : {48, 52, 55, 60})
        app().synth->setChordKey(key, 100);
    nextBlock();
    for (int n = 0; n < FourLFOs::lfoCount; ++n)
        flip(lfoPanel(), FourLFOs::lfos[n].onId, n % 2 == 0 ? 1u : 0u);
    for (SibrantForm* form : forms())
        form->refreshAll();
    editor().redraw(editor().getOffscreen(), false);
    const Picture_UIA& p = *editor().getOffscreen();
    std::vector<std::uint32_t> pixels(p.getPixels(), p.getPixels() + p.getWidth() * p.getHeight());
    testsupport::keepScreenshot("modulation-panels", static_cast<int>(p.getWidth()), static_cast<int>(p.getHeight()),
                                pixels);
}

} // namespace
