// The signal-path panels as the editor builds them from the library's own
// forms, on a real instrument, without a window: every bound control is
// bound as the panels' tables say (unit, parameter, host automation index,
// MIDI receiver), and the panels follow the engine on their ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Controls/ButtonMenu_KGL.h"
#include "EditorForms.h"
#include "Controls/LabelControl_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Events/Events_UIA.h"
#include "FormManager_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"
#include "ResourceManager_KGL.h"
#include "PanelEvents.h"
#include "Screenshot.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "Files/FileName_GP.h"
#include "TestInstance.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/LumivantBandMapEditor.h"
#include "controls/LumivantBreakPointEditor.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSwitch.h"
#include "controls/QDWave.h"
#include "forms/Sibrant/AnalysisForm.h"
#include "forms/Sibrant/GroupForm.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "forms/Sibrant/LiveInputForm.h"
#include "forms/Sibrant/SibrantInputForm_A.h"
#include "forms/Sibrant/SibrantOutputForm.h"
#include "forms/Sibrant/SibrantStrip.h"
#include "forms/Sibrant/SibrantTapeForm.h"

namespace {

// What a control edits, named the way the panels' tables name it.
enum class Unit
{
    mixer,
    liveInputA,
    liveInputB,
    core,        // the vocoder core's group values
    effectA,     // effect slot A
    effectB,
    compressor,
    envelopeA,
    envelopeB,
    detectorA,
    detectorB,
    tape,
    fxEnabledA,  // the core's enable flag of effect slot A
    fxEnabledB,
    compressorOn,
    gainTrimOn,
};

enum class Panel
{
    mix,
    inputA,
    inputB,
    effectsA,
    effectsB,
    group,
    output,
    analysis,
    tape
};

// One bound control: the panel, its id, what it edits, the parameter within
// that, the host automation index (-1: none) and the receiver its MIDI learn
// arms (-1: it has none).
struct Binding
{
    Panel panel;
    std::uint32_t id;
    Unit unit;
    std::int32_t local;
    std::int32_t automation;
    std::int32_t receiver;
};

// Knobs (selectors), as the panels' tables give them.
const std::vector<Binding> knobBindings = {
    // mix panel: the mixer, receiver 0
    {Panel::mix, 6, Unit::mixer, 12, 11, 0},
    {Panel::mix, 11, Unit::mixer, 16, 15, 0},
    {Panel::mix, 21, Unit::mixer, 13, 14, 0},
    {Panel::mix, 43, Unit::mixer, 17, 18, 0},
    {Panel::mix, 23, Unit::mixer, 10, 12, 0},
    {Panel::mix, 44, Unit::mixer, 14, 16, 0},
    {Panel::mix, 28, Unit::mixer, 11, 13, 0},
    {Panel::mix, 45, Unit::mixer, 15, 17, 0},
    // input panels: volume on the live input, the group values in the core
    {Panel::inputA, 1, Unit::liveInputA, 10, 19, 2},
    {Panel::inputA, 30, Unit::core, 3, 3, 1},
    {Panel::inputA, 32, Unit::core, 2, 4, 1},
    {Panel::inputB, 1, Unit::liveInputB, 10, 34, 3},
    {Panel::inputB, 30, Unit::core, 5, 5, 1},
    {Panel::inputB, 32, Unit::core, 4, 6, 1},
    // effects panels: the slot's effect, then the live input
    {Panel::effectsA, 18, Unit::effectA, 0, 31, 4},
    {Panel::effectsA, 19, Unit::effectA, 1, 32, 4},
    {Panel::effectsA, 22, Unit::effectA, 2, 33, 4},
    {Panel::effectsA, 16, Unit::liveInputA, 13, 22, 2},
    {Panel::effectsA, 17, Unit::liveInputA, 14, 23, 2},
    {Panel::effectsA, 30, Unit::liveInputA, 16, 25, 2},
    {Panel::effectsA, 29, Unit::liveInputA, 17, 26, 2},
    {Panel::effectsA, 28, Unit::liveInputA, 18, 28, 2},
    {Panel::effectsB, 18, Unit::effectB, 0, 46, 5},
    {Panel::effectsB, 19, Unit::effectB, 1, 47, 5},
    {Panel::effectsB, 22, Unit::effectB, 2, 48, 5},
    {Panel::effectsB, 16, Unit::liveInputB, 13, 37, 3},
    {Panel::effectsB, 17, Unit::liveInputB, 14, 38, 3},
    {Panel::effectsB, 30, Unit::liveInputB, 16, 40, 3},
    {Panel::effectsB, 29, Unit::liveInputB, 17, 41, 3},
    {Panel::effectsB, 28, Unit::liveInputB, 18, 43, 3},
    // group patch panel: the core, receiver 1
    {Panel::group, 15, Unit::core, 0, 1, 1},
    {Panel::group, 16, Unit::core, 1, 2, 1},
    // output panel: the compressor, receiver 6
    {Panel::output, 1, Unit::compressor, 2, 7, 6},
    {Panel::output, 17, Unit::compressor, 0, 8, 6},
    {Panel::output, 4, Unit::compressor, 1, 9, 6},
    {Panel::output, 7, Unit::compressor, 3, 10, 6},
    // analog FX panel: the four modules, receivers 15 to 18
    {Panel::analysis, 2, Unit::envelopeA, 2, 129, 15},
    {Panel::analysis, 4, Unit::envelopeB, 2, 132, 16},
    {Panel::analysis, 3, Unit::envelopeA, 1, 128, 15},
    {Panel::analysis, 5, Unit::envelopeB, 1, 131, 16},
    {Panel::analysis, 6, Unit::detectorA, 1, 134, 17},
    {Panel::analysis, 9, Unit::detectorB, 1, 137, 18},
    {Panel::analysis, 7, Unit::detectorA, 2, 135, 17},
    {Panel::analysis, 8, Unit::detectorB, 2, 138, 18},
};

// Switches: none carries an automation index or a MIDI receiver.
const std::vector<Binding> switchBindings = {
    {Panel::effectsA, 23, Unit::fxEnabledA, 0, -1, -1},
    {Panel::effectsA, 24, Unit::liveInputA, 12, -1, -1},
    {Panel::effectsA, 35, Unit::liveInputA, 15, -1, -1},
    {Panel::effectsA, 15, Unit::liveInputA, 19, -1, -1},
    {Panel::effectsB, 23, Unit::fxEnabledB, 0, -1, -1},
    {Panel::effectsB, 24, Unit::liveInputB, 12, -1, -1},
    {Panel::effectsB, 35, Unit::liveInputB, 15, -1, -1},
    {Panel::effectsB, 15, Unit::liveInputB, 19, -1, -1},
    {Panel::output, 14, Unit::compressorOn, 0, -1, -1},
    {Panel::output, 15, Unit::gainTrimOn, 0, -1, -1},
    {Panel::analysis, 12, Unit::envelopeA, 0, -1, -1},
    {Panel::analysis, 14, Unit::envelopeB, 0, -1, -1},
    {Panel::analysis, 16, Unit::detectorA, 0, -1, -1},
    {Panel::analysis, 18, Unit::detectorB, 0, -1, -1},
    {Panel::tape, 5, Unit::tape, 13, -1, -1},
    {Panel::tape, 2, Unit::tape, 14, -1, -1},
    {Panel::tape, 26, Unit::tape, 12, -1, -1},
    {Panel::tape, 27, Unit::tape, 16, -1, -1},
};

const char* panelName(Panel p)
{
    static const char* const names[] = {"mix", "input A", "input B", "effects A", "effects B",
                                        "group", "output", "analysis", "tape"};
    return names[static_cast<int>(p)];
}

// The library's own artwork, open while the test lives.
struct LibraryResources
{
    LibraryResources() { opened = set.open(1, 1); }
    ~LibraryResources() { set.close(); }
    ResourceManager_KGL set;
    bool opened = false;
};

testsupport::TestInstance::Host withArtwork(ResourceManager_KGL& resources)
{
    testsupport::TestInstance::Host host;
    host.resources = &resources;
    // The one host in which the instrument has its two audio inputs.
    host.product = "Logic";
    return host;
}

// An instrument made as the factory makes it, with its editor built from
// the library's forms (no window): the seven panels of the signal path are
// the editor's own, shown in its full view.
class SignalPathPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.opened);
        ASSERT_TRUE(instance.ok());
        ASSERT_TRUE(app().setUpFinished.load());
        SibrantEditor& e = editor();
        ASSERT_TRUE(e.isOpen());
        e.setCollapsed(false);
        e.setMixPanelVisible(true);
        e.setGroupPatchbayVisible(true);
        e.setEffectsPanelVisible(0, true);
        e.setEffectsPanelVisible(1, true);
        e.setFileplayerVisible(true);
        e.setAnalogFxPanelVisible(true);
        for (SibrantForm* form : forms())
            ASSERT_TRUE(form->isActive()) << form->getFormId();
    }

    void TearDown() override { editor().hideOverlay(); }

    SibrantEditor& editor() { return *app().editor; }
    template <class Panel>
    Panel& panel(SibrantEditor::Panel which)
    {
        return dynamic_cast<Panel&>(*editor().getPanel(which));
    }
    SibrantStrip& mix() { return panel<SibrantStrip>(SibrantEditor::mixPanel); }
    LiveInputForm& inputA() { return panel<LiveInputForm>(SibrantEditor::inputAPanel); }
    LiveInputForm& inputB() { return panel<LiveInputForm>(SibrantEditor::inputBPanel); }
    SibrantInputForm_A& effectsA() { return panel<SibrantInputForm_A>(SibrantEditor::effectsAPanel); }
    SibrantInputForm_A& effectsB() { return panel<SibrantInputForm_A>(SibrantEditor::effectsBPanel); }
    GroupForm& group() { return panel<GroupForm>(SibrantEditor::groupPatchPanel); }
    SibrantOutputForm& output() { return panel<SibrantOutputForm>(SibrantEditor::outputPanel); }
    AnalysisForm& analysis() { return panel<AnalysisForm>(SibrantEditor::analogFxPanel); }
    SibrantTapeForm& tape() { return panel<SibrantTapeForm>(SibrantEditor::filePlayerPanel); }

    SibrantApp& app() { return instance.app(); }
    EnvelopeFollowerModule* envelope(int i) { return static_cast<EnvelopeFollowerModule*>(app().sources[6 + i]); }
    VoxDetectorModule* detector(int i) { return static_cast<VoxDetectorModule*>(app().sources[8 + i]); }

    std::vector<SibrantForm*> forms()
    {
        return {&mix(), &inputA(), &inputB(), &effectsA(), &effectsB(), &group(), &output(), &analysis(), &tape()};
    }
    SibrantForm& panelOf(Panel p) { return *forms()[static_cast<std::size_t>(p)]; }

    void tick(SibrantForm& form) { testsupport::tickPanel(form); }
    void tickAll()
    {
        for (SibrantForm* form : forms())
            tick(*form);
    }

    // A knob moved by the user: its value and the panel's notification.
    void turn(SibrantForm& form, std::uint32_t id, float value) { testsupport::turnKnob(form, id, value); }
    void flip(SibrantForm& form, std::uint32_t id, std::uint32_t state) { testsupport::clickSwitch(form, id, state); }
    void choose(SibrantForm& form, std::uint32_t id, std::uint32_t item) { testsupport::chooseItem(form, id, item); }

    // The engine value a control edits.
    float valueOf(Unit unit, std::int32_t local)
    {
        SibrantApp& a = app();
        switch (unit) {
        case Unit::mixer: return a.mixer->getParameter(local);
        case Unit::liveInputA: return a.liveInputA->getParameter(local);
        case Unit::liveInputB: return a.liveInputB->getParameter(local);
        case Unit::core: return a.vocoder->getParameter(local);
        case Unit::effectA: return a.vocoder->getFxParameter(0, local);
        case Unit::effectB: return a.vocoder->getFxParameter(1, local);
        case Unit::compressor: return a.vocoder->getCompressor()->getParameter(0, static_cast<std::uint16_t>(local));
        case Unit::envelopeA: return envelope(0)->getParameter(local);
        case Unit::envelopeB: return envelope(1)->getParameter(local);
        case Unit::detectorA: return detector(0)->getParameter(local);
        case Unit::detectorB: return detector(1)->getParameter(local);
        case Unit::tape: return a.tape->getParameter(local);
        case Unit::fxEnabledA: return a.vocoder->isFxEnabled(0) ? 1.0f : 0.0f;
        case Unit::fxEnabledB: return a.vocoder->isFxEnabled(1) ? 1.0f : 0.0f;
        case Unit::compressorOn: return a.vocoder->isCompressorOn() ? 1.0f : 0.0f;
        case Unit::gainTrimOn: return a.vocoder->isGainTrimOn() ? 1.0f : 0.0f;
        }
        return std::numeric_limits<float>::quiet_NaN();
    }

    // What every knob and switch of a form shows.
    static std::vector<float> controlStates(SibrantForm& form)
    {
        std::vector<float> out;
        for (std::size_t i = 0; i < form.getControlCount(); ++i) {
            if (auto* knob = dynamic_cast<SelectorControl_KGL*>(form.getControlAt(i)))
                out.push_back(knob->getValue());
            else if (auto* control = dynamic_cast<SwitchControl_KGL*>(form.getControlAt(i)))
                out.push_back(static_cast<float>(control->getValue()));
        }
        return out;
    }

    // The parameter a knob of the binding tables edits, by its panel and id.
    float valueOfControlParameter(SibrantForm& form, std::uint32_t id)
    {
        for (const Binding& b : knobBindings)
            if (&panelOf(b.panel) == &form && b.id == id)
                return valueOf(b.unit, b.local);
        ADD_FAILURE() << "no binding of control " << id;
        return 0.0f;
    }

    // The receivers by their learn ids.
    MidiReceiver* receiver(std::int32_t id)
    {
        SibrantApp& a = app();
        switch (id) {
        case 0: return a.mixer;
        case 1: return a.vocoder;
        case 2: return a.liveInputA;
        case 3: return a.liveInputB;
        case 4: return a.vocoder->getFx(0);
        case 5: return a.vocoder->getFx(1);
        case 6: return a.vocoder->getCompressor();
        case 15: case 16: case 17: case 18: return a.sources[id - 9];
        default: return nullptr;
        }
    }
    std::vector<std::int32_t> armedReceivers()
    {
        std::vector<std::int32_t> out;
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 15, 16, 17, 18})
            if (MidiReceiver* r = receiver(id); r && r->isLearnArmed())
                out.push_back(id);
        return out;
    }

    testsupport::EditorFormsScope editorForms;
    LibraryResources resources;
    testsupport::TestInstance instance{withArtwork(resources.set)};
};

// Every knob: the unit and parameter it writes, the automation notice it
// sends and the receiver its MIDI learn arms.
TEST_F(SignalPathPanels, EveryKnobIsBoundAsTheTablesSay)
{
    // The effects' knobs need effects that use three parameters.
    app().vocoder->setFxType(1, 0);
    app().vocoder->setFxType(1, 1);
    for (const Binding& b : knobBindings) {
        SCOPED_TRACE(std::string(panelName(b.panel)) + " control " + std::to_string(b.id));
        SibrantForm& form = panelOf(b.panel);
        auto* bound = dynamic_cast<QDSibrantControl*>(form.getControl(b.id));
        ASSERT_NE(bound, nullptr) << "not a bound control";
        EXPECT_EQ(bound->getLocalIndex(), b.local);
        EXPECT_EQ(bound->getAutomationIndex(), b.automation);

        // A value no parameter holds yet.
        const float before = valueOf(b.unit, b.local);
        const float v = before > 0.5f ? 0.125f : 0.875f;
        instance.automations.clear();
        turn(form, b.id, v);
        EXPECT_FLOAT_EQ(valueOf(b.unit, b.local), v) << "the unit's parameter";
        ASSERT_EQ(instance.automations.size(), 1u);
        EXPECT_EQ(instance.automations[0].index, b.automation);
        EXPECT_FLOAT_EQ(instance.automations[0].value, v);

        form.startMidiLearn(b.local, form.getControl(b.id));
        EXPECT_EQ(armedReceivers(), std::vector<std::int32_t>{b.receiver});
        EXPECT_EQ(receiver(b.receiver)->getLearnTarget(), b.local);
        // Ending the learn leaves no receiver a target.
        form.startMidiLearn(-1, form.getControl(b.id));
        EXPECT_EQ(receiver(b.receiver)->getLearnTarget(), -1);
    }
}

// Every switch writes its own parameter, tells the host nothing and offers
// no MIDI learn.
TEST_F(SignalPathPanels, EverySwitchWritesItsParameterAndTellsTheHostNothing)
{
    for (const Binding& b : switchBindings) {
        SCOPED_TRACE(std::string(panelName(b.panel)) + " control " + std::to_string(b.id));
        SibrantForm& form = panelOf(b.panel);
        auto* bound = dynamic_cast<QDSibrantControl*>(form.getControl(b.id));
        ASSERT_NE(bound, nullptr) << "not a bound control";
        EXPECT_EQ(bound->getAutomationIndex(), -1);
        instance.automations.clear();
        for (std::uint32_t state : {1u, 0u, 1u}) {
            flip(form, b.id, state);
            EXPECT_FLOAT_EQ(valueOf(b.unit, b.local), static_cast<float>(state));
        }
        EXPECT_TRUE(instance.automations.empty());
    }
}

// A host change reaches the panel that shows it and redraws its knob on the
// next tick; a change of a parameter the panel shows no knob for marks no
// control ("A Mute", "Env Flw B On"; "A Delay On" shows on its switch only
// after the next refreshAll).
TEST_F(SignalPathPanels, HostChangesMarkOnlyTheKnobsThatShowThem)
{
    struct Case
    {
        const char* name;
        std::int32_t automation;
        SibrantEditor::Panel panel;
        std::uint32_t knob; // 0: none shows it
    };
    const Case cases[] = {
        {"Mix B Pan ", 18, SibrantEditor::mixPanel, 43},
        {"A Volume", 19, SibrantEditor::inputAPanel, 1},
        {"A Mute", 20, SibrantEditor::inputAPanel, 0},
        {"B Group Offset", 6, SibrantEditor::inputBPanel, 32},
        {"Group Smooth", 1, SibrantEditor::groupPatchPanel, 15},
        {"A Delay On", 24, SibrantEditor::effectsAPanel, 0},
        {"B Delay Time", 41, SibrantEditor::effectsBPanel, 29},
        {"Comp Threshold", 8, SibrantEditor::outputPanel, 17},
        {"Env Flw B On", 130, SibrantEditor::analogFxPanel, 0},
        {"Env Flw B Rate", 131, SibrantEditor::analogFxPanel, 5},
        {"V/U A Speed", 134, SibrantEditor::analogFxPanel, 6},
    };
    AEffect* effect = instance.effect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SibrantForm& form = *editor().getPanel(c.panel);
        auto* knob = c.knob ? dynamic_cast<SelectorControl_KGL*>(form.getControl(c.knob)) : nullptr;
        ASSERT_TRUE(c.knob == 0 || knob);
        const float before = knob ? knob->getValue() : 0.0f;
        const float v = before > 0.5f ? 0.25f : 0.75f;
        const std::vector<float> shownBefore = controlStates(form);
        effect->setParameter(effect, c.automation, v);
        EXPECT_TRUE(form.getParameterMarks().isPanelDirty()) << "the change reaches the panel";
        if (!knob) {
            // ... and marks no control: the tick redraws nothing.
            tick(form);
            EXPECT_EQ(controlStates(form), shownBefore);
            continue;
        }
        EXPECT_FLOAT_EQ(knob->getValue(), before) << "nothing is drawn in the call";
        tick(form);
        EXPECT_FLOAT_EQ(knob->getValue(), v);
        EXPECT_FALSE(form.getParameterMarks().isPanelDirty());
    }
}

// The editor routes each source's notification to its panel, which marks it
// for the knob that shows the parameter (none for a parameter no knob
// shows).
TEST_F(SignalPathPanels, NotificationsMarkTheKnobOfTheirPanel)
{
    struct Case
    {
        int source, index;
        SibrantEditor::Panel panel;
        int subIndex;
        std::uint32_t knob; // 0: the panel shows no knob for it
    };
    using E = SibrantEditor;
    const Case cases[] = {
        {0, 10, E::mixPanel, 0, 23},        {0, 17, E::mixPanel, 0, 43},        {0, 20, E::mixPanel, 0, 0},
        {1, 0, E::groupPatchPanel, 0, 15},  {1, 1, E::groupPatchPanel, 0, 16},  {1, 2, E::inputAPanel, 0, 32},
        {1, 3, E::inputAPanel, 0, 30},      {1, 4, E::inputBPanel, 0, 32},      {1, 5, E::inputBPanel, 0, 30},
        {2, 10, E::inputAPanel, 0, 1},      {2, 11, E::inputAPanel, 0, 0},      {2, 12, E::effectsAPanel, 0, 0},
        {2, 13, E::effectsAPanel, 0, 16},   {2, 18, E::effectsAPanel, 0, 28},   {2, 19, E::effectsAPanel, 0, 0},
        {3, 10, E::inputBPanel, 0, 1},      {3, 14, E::effectsBPanel, 0, 17},   {3, 15, E::effectsBPanel, 0, 0},
        {4, 0, E::effectsAPanel, 0, 18},    {4, 3, E::effectsAPanel, 0, 0},     {5, 2, E::effectsBPanel, 0, 22},
        {6, 3, E::outputPanel, 0, 7},       {7, 1, E::outputPanel, 0, 4},       {15, 2, E::analogFxPanel, 0, 2},
        {15, 0, E::analogFxPanel, 0, 0},    {16, 1, E::analogFxPanel, 1, 5},    {17, 2, E::analogFxPanel, 2, 7},
        {18, 1, E::analogFxPanel, 3, 9},    {18, 0, E::analogFxPanel, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.source) + " index " + std::to_string(c.index));
        for (SibrantForm* form : forms())
            tick(*form);
        editor().notifyParameterChanged(c.source, c.index, false);
        for (SibrantForm* form : forms())
            EXPECT_EQ(form->getParameterMarks().isPanelDirty(), form == editor().getPanel(c.panel)) << form->getFormId();
        const ParameterDirtyTable& marks = editor().getPanel(c.panel)->getParameterMarks();
        EXPECT_TRUE(marks.isDirty(c.index, c.subIndex));
        // The knob the tick re-reads; none for a parameter no knob shows.
        EXPECT_EQ(marks.boundControl(c.index, c.subIndex),
                  c.knob ? dynamic_cast<QDSibrantControl*>(editor().getPanel(c.panel)->getControl(c.knob)) : nullptr);
    }
    // The file player panel re-reads everything on whatever change.
    tick(tape());
    editor().notifyParameterChanged(8, 7, false);
    EXPECT_TRUE(tape().isRefreshPending());
}

// In modulation-assignment mode a depth knob sets the amount of the source
// being assigned (0.75 is +0.5) in the matrix of the object that holds its
// parameter; the parameter and the host are left alone.
TEST_F(SignalPathPanels, AssignmentModeSetsTheSourcesAmountOnly)
{
    SibrantApp& a = app();
    a.vocoder->setFxType(1, 0);
    ControlRateModule* lfo = a.sources[0];
    a.setAssignMode(true, lfo);
    ASSERT_EQ(mix().getAssignSource(), lfo) << "the editor hands the source to the panels";
    struct Case
    {
        const char* name;
        SibrantForm* form;
        std::uint32_t id;
        std::function<ControlRateMatrix*()> matrix;
        std::int32_t target;
    };
    const Case cases[] = {
        {"mix A x B level", &mix(), 23, [&] { return static_cast<ControlRateMatrix*>(a.mixer); }, 10},
        {"input B volume", &inputB(), 1, [&] { return static_cast<ControlRateMatrix*>(a.liveInputB); }, 10},
        {"input A offset", &inputA(), 32, [&] { return static_cast<ControlRateMatrix*>(a.vocoder); }, 2},
        {"group overlap", &group(), 16, [&] { return static_cast<ControlRateMatrix*>(a.vocoder); }, 1},
        {"effects A gate", &effectsA(), 16, [&] { return static_cast<ControlRateMatrix*>(a.liveInputA); }, 13},
        {"effects A parameter 2", &effectsA(), 19, [&] { return static_cast<ControlRateMatrix*>(a.vocoder->getFx(0)); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = valueOfControlParameter(*c.form, c.id);
        instance.automations.clear();
        turn(*c.form, c.id, 0.75f);
        EXPECT_FLOAT_EQ(c.matrix()->getModulationAmount(c.target, lfo), 0.5f);
        EXPECT_FLOAT_EQ(valueOfControlParameter(*c.form, c.id), before) << "the parameter stays";
        EXPECT_TRUE(instance.automations.empty()) << "the host is not told";
        turn(*c.form, c.id, 0.5f);
        EXPECT_FLOAT_EQ(c.matrix()->getModulationAmount(c.target, lfo), 0.0f);
    }
    a.setAssignMode(false, nullptr);
}

// The analysis panel's assign switch makes its module the source being
// assigned; after the editor's refresh only that switch shows on.
TEST_F(SignalPathPanels, TheAnalysisAssignSwitchesFollowTheSource)
{
    flip(analysis(), 24, 1); // "Assign VU A"
    EXPECT_TRUE(app().assignMode);
    EXPECT_EQ(app().assignSource, app().sources[8]);
    for (int s = 0; s < AnalysisForm::sectionCount; ++s)
        EXPECT_EQ(analysis().getAssignSwitch(s)->getValue(), s == AnalysisForm::detectorA ? 1u : 0u) << s;
    flip(analysis(), 24, 0);
    EXPECT_FALSE(app().assignMode);
    for (int s = 0; s < AnalysisForm::sectionCount; ++s)
        EXPECT_EQ(analysis().getAssignSwitch(s)->getValue(), 0u) << s;
}

// A learnt MIDI controller's change also ends that knob's MIDI learn.
TEST_F(SignalPathPanels, AControllersChangeEndsTheKnobsLearn)
{
    auto* knob = dynamic_cast<QDSibrantControl*>(output().getControl(17));
    ASSERT_NE(knob, nullptr);
    knob->setLearning(true);
    editor().notifyParameterChanged(6, 0, true);
    EXPECT_TRUE(knob->isLearning()) << "a notification only marks";
    tick(output());
    EXPECT_FALSE(knob->isLearning());
}

// The panels' ticks do nothing before the instrument has set up, but the
// mix panel's, whose meters move on every tick.
TEST_F(SignalPathPanels, TicksWaitForTheSetUpButTheMixersMeters)
{
    SibrantApp& a = app();
    a.setVocoderMode(3);
    instance.start();
    std::vector<float> left, right;
    const std::vector<float> sine = [] {
        std::vector<float> x(8192);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        return x;
    }();
    instance.render(8192, 128, left, right, {}, &sine, &sine);
    float peakLeft = 0.0f, peakRight = 0.0f;
    a.mixer->getChannelPeaksA(&peakLeft, &peakRight);
    ASSERT_GT(peakLeft, 0.01f) << "input A reaches the mixer";

    a.setUpFinished.store(false);
    AEffect* effect = instance.effect();
    effect->setParameter(effect, 41, 0.125f); // B Delay Time
    effect->setParameter(effect, 131, 0.125f); // Env Flw B Rate
    effect->setParameter(effect, 18, 0.125f); // Mix B Pan
    tickAll();
    EXPECT_NE(effectsB().getKnob(6)->getValue(), 0.125f);
    EXPECT_NE(analysis().getKnob(3)->getValue(), 0.125f);
    EXPECT_FLOAT_EQ(mix().getKnob(1)->getValue(), 0.125f) << "the mix panel ticks before the set-up";
    EXPECT_GT(mix().getMeter(0)->getPosition(), 0) << "its meters move";

    a.setUpFinished.store(true);
    tickAll();
    EXPECT_FLOAT_EQ(effectsB().getKnob(6)->getValue(), 0.125f);
    EXPECT_FLOAT_EQ(analysis().getKnob(3)->getValue(), 0.125f);
}

// A hidden panel does not re-read its controls, but the output panel does.
TEST_F(SignalPathPanels, HiddenPanelsSkipTheirRefreshButTheOutputPanel)
{
    editor().setEffectsPanelVisible(0, false);
    editor().setOutputVisible(false);
    ASSERT_FALSE(effectsA().isActive());
    ASSERT_FALSE(output().isActive());
    app().liveInputA->setParameter(17, 0.125f);
    app().vocoder->getCompressor()->setParameter(0, 0, 0.125f);
    app().vocoder->setCompressorOn(false);
    effectsA().refreshAll();
    output().refreshAll();
    EXPECT_NE(effectsA().getKnob(6)->getValue(), 0.125f);
    EXPECT_FLOAT_EQ(output().getKnob(1)->getValue(), 0.125f);
    EXPECT_EQ(output().getCompressorSwitch()->getValue(), 0u);
    EXPECT_FALSE(output().getKnob(1)->isEnabled()) << "the knobs follow the compressor's switch";
    // Shown again, the effects panel reads what changed meanwhile.
    editor().setEffectsPanelVisible(0, true);
    EXPECT_FLOAT_EQ(effectsA().getKnob(6)->getValue(), 0.125f);
}

// Values the host sends outside 0..1, or not a number, leave every knob on
// its track.
TEST_F(SignalPathPanels, AutomationOutsideTheRangeKeepsTheKnobsInside)
{
    AEffect* effect = instance.effect();
    const std::int32_t automated[] = {11, 18, 19, 34, 3, 6, 1, 2, 7, 8, 9, 10, 31, 37, 43, 128, 138};
    for (float v : {std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.5f, std::numeric_limits<float>::infinity()}) {
        for (std::int32_t index : automated)
            effect->setParameter(effect, index, v);
        tickAll();
        for (SibrantForm* form : forms())
            for (std::size_t i = 0; i < form->getControlCount(); ++i)
                if (auto* knob = dynamic_cast<SelectorControl_KGL*>(form->getControlAt(i))) {
                    EXPECT_TRUE(std::isfinite(knob->getPosition())) << form->getFormId() << "/" << knob->getId();
                    EXPECT_GE(knob->getValue(), 0.0f);
                    EXPECT_LE(knob->getValue(), 1.0f);
                }
        editor().redraw(editor().getOffscreen(), false);
    }
}

// The effects panels: the menu installs the chosen effect through the core,
// and the knobs and captions follow its parameter names; the bypass, whose
// names all read "none", hides all three.
TEST_F(SignalPathPanels, TheEffectsKnobsFollowTheEffectsParameterNames)
{
    for (int type = 0; type < SibrantInputForm_A::effectTypeCount; ++type) {
        SCOPED_TRACE(type);
        choose(effectsB(), SibrantInputForm_A::fxMenuId, static_cast<std::uint32_t>(type));
        EXPECT_EQ(app().vocoder->getFxType(1), type);
        for (int k = 0; k < SibrantInputForm_A::fxKnobCount; ++k) {
            char name[ModulationChurn::textCapacity] = {};
            app().vocoder->getFxParameterName(1, k, name);
            const bool used = std::string(name) != "none";
            auto* caption = dynamic_cast<LabelControl_KGL*>(effectsB().getControl(SibrantInputForm_A::fxCaptionIds[k]));
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->isVisible(), used) << k;
            EXPECT_EQ(effectsB().getKnob(k)->isVisible(), used) << k;
            if (used) {
                EXPECT_EQ(caption->getText(), name);
            }
        }
    }
    choose(effectsB(), SibrantInputForm_A::fxMenuId, 0);
    for (int k = 0; k < SibrantInputForm_A::fxKnobCount; ++k)
        EXPECT_FALSE(effectsB().getKnob(k)->isVisible());
    EXPECT_EQ(app().vocoder->getFxType(0), 0) << "channel A's slot is not touched";
}

// The group patch panel: rotating the patching keeps it a permutation and
// comes back after as many steps as there are groups; a count the menu does
// not list shows "16".
TEST_F(SignalPathPanels, GroupPatchingRotatesAndTheMenuShowsTheCount)
{
    app().setBandCount(4);
    group().refreshAll();
    EXPECT_EQ(group().getGroupCountMenu()->getText(), "4");
    const auto targets = [this] {
        const std::int32_t* t = app().vocoder->getPatchTargets();
        return std::vector<std::int32_t>(t, t + 4);
    };
    ASSERT_EQ(targets(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    flip(group(), GroupForm::shiftRightId, 1);
    EXPECT_EQ(targets(), (std::vector<std::int32_t>{1, 2, 3, 0}));
    const auto* shiftRight = dynamic_cast<SwitchControl_KGL*>(group().getControl(GroupForm::shiftRightId));
    ASSERT_NE(shiftRight, nullptr);
    EXPECT_EQ(shiftRight->getValue(), 0u) << "the button springs back";
    flip(group(), GroupForm::shiftLeftId, 1);
    EXPECT_EQ(targets(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    flip(group(), GroupForm::shiftLeftId, 1);
    EXPECT_EQ(targets(), (std::vector<std::int32_t>{3, 0, 1, 2}));
    flip(group(), GroupForm::resetId, 1);
    EXPECT_EQ(targets(), (std::vector<std::int32_t>{0, 1, 2, 3}));

    choose(group(), GroupForm::groupCountMenuId, 3);
    EXPECT_EQ(app().vocoder->getBandCount(), 20);
    for (std::int32_t count : {0, 7, 12, 33, -4})
        EXPECT_EQ(GroupForm::itemOfCount(count), 2) << count;
    group().getGroupCountMenu()->setValue(GroupForm::itemOfCount(7));
    EXPECT_EQ(group().getGroupCountMenu()->getText(), "16");
}

// The file player panel: MIDI trigger stops playback and hides play and
// pause; a file that does not load shows the loader's message in the
// waveform after the next refresh.
TEST_F(SignalPathPanels, TheFilePlayerShowsAFailedLoadAndFollowsMidiTrigger)
{
    flip(tape(), 5, 1);
    ASSERT_FLOAT_EQ(app().tape->getParameter(13), 1.0f);
    flip(tape(), 27, 1);
    EXPECT_FLOAT_EQ(app().tape->getParameter(13), 0.0f);
    EXPECT_EQ(tape().getSwitch(SibrantTapeForm::playSwitch)->getValue(), 0u);
    EXPECT_FALSE(tape().getSwitch(SibrantTapeForm::playSwitch)->isVisible());
    EXPECT_FALSE(tape().getSwitch(SibrantTapeForm::pauseSwitch)->isVisible());
    flip(tape(), 27, 0);
    EXPECT_TRUE(tape().getSwitch(SibrantTapeForm::playSwitch)->isVisible());

    FileName_GP missing;
    missing.setPath("/nonexistent/folder/voice take 3.wav");
    EXPECT_NE(app().tape->loadFile(missing), 0);
    app().tape->setParameterNotify(12, 1.0f, false); // the host switches the loop on
    EXPECT_TRUE(tape().isRefreshPending());
    tick(tape());
    EXPECT_FALSE(tape().isRefreshPending());
    EXPECT_NE(tape().getWave()->getLoadResult(), 0);
    EXPECT_NE(tape().getWave()->getMessage().find("voice take 3"), std::string::npos) << tape().getWave()->getMessage();
    EXPECT_EQ(tape().getSwitch(SibrantTapeForm::loopSwitch)->getValue(), 1u);
}

// Notifications from another thread while the GUI thread builds the panels
// anew and ticks them: nothing but marks is touched from there.
TEST_F(SignalPathPanels, NotificationsWhileThePanelsAreRebuilt)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::rebuildPanelsWhileNotified(forms(), [this](int n) {
        for (int source : {0, 1, 2, 3, 4, 5, 6, 8, 15, 16, 17, 18})
            editor().notifyParameterChanged(source, n % 20, (n & 1) != 0);
    }));
    tickAll();
    editor().redraw(editor().getOffscreen(), false);
}

// The engine changes its FFT size between the panels' ticks while audio
// runs: the displays follow the new size and keep drawing.
TEST_F(SignalPathPanels, AnFftSizeChangeBetweenTicks)
{
    instance.start();
    std::vector<float> left, right;
    KolmApp& engine = *app().getEngine();
    ASSERT_GT(engine.getFftChoiceCount(), 3);
    for (int choice : {0, 3, 1, engine.getFftChoiceCount() - 1}) {
        // As the header's menu chooses it.
        engine.selectFftChoice(static_cast<std::uint16_t>(choice), engine.isPowerOfTwoFft());
        EXPECT_FALSE(inputA().isBusy());
        EXPECT_FALSE(output().isBusy());
        instance.render(2048, 128, left, right);
        tickAll();
        editor().redraw(editor().getOffscreen(), false);
        EXPECT_EQ(inputA().getBandDisplay()->getFftSize(), engine.getFftSize());
        EXPECT_EQ(output().getEqEditor()->getFftSize(), engine.getFftSize());
    }
}

} // namespace
