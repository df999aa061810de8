// The synthesizer's panels (oscillator synth, wave synth, morph and
// arpeggiator) built from the library's own forms on a real instrument, in a
// form manager without a window: every bound control is bound as the tables
// say, the knobs and switches write what they should, the assignment mode
// edits amounts only, the morph's key points light and store as they should,
// morphs are stored by name safely, and the panels follow the engine on
// their ticks, also through NaN, empty lists and a rebuild under automation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Common/Region_GP.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "Events/Events_UIA.h"
#include "EditorForms.h"
#include "FormManager_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "ResourceManager_KGL.h"
#include "PanelEvents.h"
#include "Screenshot.h"
#include "Synth/MidiReceiver.h"
#include "Synth/SibrantSynthesizer.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"
#include "TemporaryHome.h"
#include "TestInstance.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDFadeButton.h"
#include "controls/QDScope.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSequencer.h"
#include "controls/QDTextEdit.h"
#include "controls/QDWave.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "forms/Sibrant/SibrantSampForm.h"
#include "forms/Sibrant/SibrantSynthControlForm.h"
#include "forms/Sibrant/SibrantSynthForm.h"

namespace fs = std::filesystem;

namespace {

enum class Panel
{
    osc,
    wave,
    morph
};

const char* panelName(Panel p)
{
    static const char* const names[] = {"osc synth", "wave synth", "morph"};
    return names[static_cast<int>(p)];
}

// One knob: the panel, its control id, the synthesizer parameter (local
// index) it edits and the host automation index it reports.
struct KnobBinding
{
    Panel panel;
    std::uint32_t id;
    std::int32_t local;
    std::int32_t automation;
};

// The oscillator synth panel's knobs.
const KnobBinding oscKnobs[] = {
    {Panel::osc, 27, 2, 59},   {Panel::osc, 106, 10, 58}, {Panel::osc, 37, 11, 60},  {Panel::osc, 2, 12, 61},
    {Panel::osc, 25, 13, 62},  {Panel::osc, 8, 14, 63},   {Panel::osc, 9, 15, 64},   {Panel::osc, 6, 16, 65},
    {Panel::osc, 38, 17, 66},  {Panel::osc, 20, 18, 67},  {Panel::osc, 26, 19, 68},  {Panel::osc, 7, 20, 69},
    {Panel::osc, 4, 21, 70},   {Panel::osc, 10, 22, 71},  {Panel::osc, 11, 23, 72},  {Panel::osc, 28, 24, 73},
    {Panel::osc, 13, 25, 74},  {Panel::osc, 149, 26, 75}, {Panel::osc, 148, 27, 76}, {Panel::osc, 12, 28, 77},
    {Panel::osc, 3, 29, 78},   {Panel::osc, 118, 30, 79}, {Panel::osc, 5, 31, 80},   {Panel::osc, 121, 32, 81},
    {Panel::osc, 18, 33, 82},  {Panel::osc, 87, 34, 83},  {Panel::osc, 125, 35, 84}, {Panel::osc, 115, 36, 85},
    {Panel::osc, 88, 37, 86},  {Panel::osc, 89, 38, 87},  {Panel::osc, 97, 39, 88},  {Panel::osc, 94, 40, 89},
    {Panel::osc, 99, 41, 90},  {Panel::osc, 104, 42, 91}, {Panel::osc, 21, 43, 92},  {Panel::osc, 129, 44, 93},
    {Panel::osc, 46, 45, 94},  {Panel::osc, 45, 46, 95},  {Panel::osc, 55, 47, 96},  {Panel::osc, 19, 48, 97},
};

// The wave synth panel's knobs: locals 39 and 40 on controls 94 and 97,
// chorus feedback on control 58.
const KnobBinding waveKnobs[] = {
    {Panel::wave, 36, 2, 59},   {Panel::wave, 106, 10, 58}, {Panel::wave, 28, 24, 73},  {Panel::wave, 13, 25, 74},
    {Panel::wave, 149, 26, 75}, {Panel::wave, 148, 27, 76}, {Panel::wave, 12, 28, 77},  {Panel::wave, 3, 29, 78},
    {Panel::wave, 118, 30, 79}, {Panel::wave, 5, 31, 80},   {Panel::wave, 121, 32, 81}, {Panel::wave, 20, 33, 82},
    {Panel::wave, 87, 34, 83},  {Panel::wave, 125, 35, 84}, {Panel::wave, 115, 36, 85}, {Panel::wave, 88, 37, 86},
    {Panel::wave, 89, 38, 87},  {Panel::wave, 94, 39, 88},  {Panel::wave, 97, 40, 89},  {Panel::wave, 21, 43, 92},
    {Panel::wave, 129, 44, 93}, {Panel::wave, 46, 45, 94},  {Panel::wave, 45, 46, 95},  {Panel::wave, 58, 47, 96},
    {Panel::wave, 19, 48, 97},  {Panel::wave, 11, 49, 98},  {Panel::wave, 24, 51, 99},  {Panel::wave, 23, 52, 100},
    {Panel::wave, 17, 54, 101}, {Panel::wave, 22, 55, 102},
};

// The morph panel's tune knob.
const KnobBinding morphKnobs[] = {{Panel::morph, 129, 1, 53}};

// The synthesizer's MIDI receiver.
constexpr std::int32_t synthReceiver = 9;

// The boxes shown while it lives, with the answer each would give by
// default; each box answers its default button.
struct Boxes
{
    std::vector<Message_GP::Box> shown;
    Message_GP::ScopedHandler handler{[this](const Message_GP::Box& box) {
        shown.push_back(box);
        return box.defaultAnswer();
    }};
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& b : shown)
            out.push_back(b.text);
        return out;
    }
};

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::size_t filesIn(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The three panels, each built from its form on the test's instrument (with
// a home and content folders of its own), in one form manager without a
// window.
class SynthPanels : public ::testing::Test
{
protected:
    // The content folders in the home, named in the preferences before the
    // instance reads them.
    static std::string makeContent(const testsupport::TemporaryHome& home)
    {
        const std::string root = home.folder("Content");
        for (const char* sub : {"presets", "morphs", "snapshots", "samples"})
            home.folder(std::string("Content/") + sub);
        Registry_GP::instance->setString("presets dir", root);
        return root;
    }

    void SetUp() override
    {
        ASSERT_TRUE(instance.ok());
        ASSERT_TRUE(resources.open(1, 1));
        SibrantApp& a = app();
        ASSERT_TRUE(a.setUpFinished.load());
        osc.setUnit(a.synth);
        wave.setUnit(a.synth);
        morph.setSynth(a.synth);
        morph.setSynthEditor(&osc);
        for (SibrantForm* form : forms()) {
            form->setModel(&a);
            form->setResourceManager(&resources);
            ASSERT_TRUE(form->create(0));
            manager.appendForm(form, true);
        }
        manager.contentChanged(forms().back());
        for (SibrantForm* form : forms())
            form->refreshAll();
    }

    void TearDown() override
    {
        manager.hideOverlay();
        for (SibrantForm* form : forms())
            manager.removeForm(form);
        resources.close();
    }

    SibrantApp& app() { return instance.app(); }
    SibrantSynthesizer& synth() { return *app().synth; }
    std::string morphs() const { return content + "morphs/"; }

    std::vector<SibrantForm*> forms() { return {&osc, &wave, &morph}; }
    SibrantForm& panelOf(Panel p) { return *forms()[static_cast<std::size_t>(p)]; }

    static void tick(SibrantForm& form)
    {
        TimerEvent event{};
        form.handleMessage(EventNumber_UIA::timer, &event);
    }

    bool turn(SibrantForm& form, std::uint32_t id, float value) { return testsupport::turnKnob(form, id, value); }
    bool flip(SibrantForm& form, std::uint32_t id, std::uint32_t state, std::uint32_t modifiers = 0)
    {
        return testsupport::clickSwitch(form, id, state, modifiers);
    }
    void choose(SibrantForm& form, std::uint32_t id, std::uint32_t item) { testsupport::chooseItem(form, id, item); }
    // A key-point button's selector reports a press (or another action).
    void keyPoint(int n, std::uint32_t action)
    {
        MouseEvent event;
        event.button = MouseButton_UIA::left;
        event.action = action;
        SelectorNotification record;
        record.source = EventNumber_UIA::mouseButton;
        record.event = &event;
        morph.onControlEvent(SibrantSynthControlForm::keyPointIds[n - 1], ControlMessage_KGL::changed, &record);
    }
    std::vector<std::uint32_t> keyPointSteps()
    {
        std::vector<std::uint32_t> out;
        for (int n = 1; n <= SibrantSynthControlForm::keyPointCount; ++n)
            out.push_back(static_cast<std::uint32_t>(morph.getKeyPointButton(n)->getStepIndex()));
        return out;
    }
    std::uint32_t switchState(SibrantForm& form, std::uint32_t id)
    {
        auto* s = dynamic_cast<SwitchControl_KGL*>(form.getControl(id));
        return s ? s->getValue() : 0xFFFFu;
    }
    // The receivers whose MIDI learn is armed.
    std::vector<MidiReceiver*> armedReceivers()
    {
        MidiReceiver* all[32] = {};
        const int n = app().getReceivers(all, 32);
        std::vector<MidiReceiver*> out;
        for (int i = 0; i < n; ++i)
            if (all[i] && all[i]->isLearnArmed())
                out.push_back(all[i]);
        return out;
    }

    testsupport::EditorFormsScope editorForms;
    testsupport::TemporaryHome home;
    std::string content = makeContent(home);
    testsupport::TestInstance instance;
    ResourceManager_KGL resources;
    FormManager_KGL manager;
    SibrantSynthForm osc;
    SibrantSampForm wave;
    SibrantSynthControlForm morph;
};

// ---------------------------------------------------------------------------
// Bindings

TEST_F(SynthPanels, EveryKnobIsBoundAsTheTablesSay)
{
    std::vector<KnobBinding> all(std::begin(oscKnobs), std::end(oscKnobs));
    all.insert(all.end(), std::begin(waveKnobs), std::end(waveKnobs));
    all.insert(all.end(), std::begin(morphKnobs), std::end(morphKnobs));
    for (const KnobBinding& b : all) {
        SCOPED_TRACE(std::string(panelName(b.panel)) + " control " + std::to_string(b.id));
        SibrantForm& form = panelOf(b.panel);
        auto* bound = dynamic_cast<QDSelectorKnob*>(form.getControl(b.id));
        ASSERT_NE(bound, nullptr) << "not a bound knob";
        // Every knob of the synth editors shows its modulation range.
        EXPECT_EQ(dynamic_cast<QDDepthKnob*>(bound) != nullptr, b.panel != Panel::morph);
        EXPECT_EQ(bound->getLocalIndex(), b.local);
        EXPECT_EQ(bound->getAutomationIndex(), b.automation);
        EXPECT_TRUE(bound->isLearnable());

        // A value on the semitone grid, which no parameter holds yet.
        const float v = synth().getParameter(b.local) > 0.5f ? 0.125f : 0.875f;
        instance.automations.clear();
        EXPECT_TRUE(turn(form, b.id, v));
        EXPECT_FLOAT_EQ(synth().getParameter(b.local), v) << "the synthesizer's parameter";
        ASSERT_EQ(instance.automations.size(), 1u);
        EXPECT_EQ(instance.automations[0].index, b.automation);
        EXPECT_FLOAT_EQ(instance.automations[0].value, v);

        form.startMidiLearn(b.local, form.getControl(b.id));
        EXPECT_EQ(armedReceivers(), std::vector<MidiReceiver*>{app().synth}) << "receiver " << synthReceiver;
        EXPECT_EQ(synth().getLearnTarget(), b.local);
        form.startMidiLearn(-1, form.getControl(b.id));
        EXPECT_EQ(synth().getLearnTarget(), -1);
        EXPECT_EQ(form.getMidiReceiverState(), synth().getChannel());
    }
    // Only the panels' own knobs are bound: the synth editors have none for
    // the keyboard's and the morph panel's parameters.
    for (std::int32_t local : {0, 1, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(osc.getKnob(local), nullptr) << local;
    for (std::int32_t local : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 41, 42, 50, 53, 56})
        EXPECT_EQ(wave.getKnob(local), nullptr) << local;
}

TEST_F(SynthPanels, TheMorphSliderReportsThePlaceholderIndexAndLearnsNothing)
{
    QDSelectorKnob* slider = morph.getMorphSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getAutomationIndex(), 52);
    EXPECT_FALSE(slider->isLearnable());
    EXPECT_STREQ(slider->getName(), "Morph Slider");
    EXPECT_STREQ(slider->getHelp(), "morphs between 5 snapshots");
    instance.automations.clear();
    turn(morph, SibrantSynthControlForm::morphSliderId, 40.0f / 127.0f);
    EXPECT_EQ(synth().getCurrentProgram(), 40);
    ASSERT_EQ(instance.automations.size(), 1u);
    EXPECT_EQ(instance.automations[0].index, 52);
    EXPECT_EQ(keyPointSteps(), (std::vector<std::uint32_t>{0, 11, 4, 0, 0}));
    morph.startMidiLearn(slider->getLocalIndex(), slider);
    EXPECT_TRUE(armedReceivers().empty());
}

// The switches and menus: each writes its synthesizer parameter with the
// value of its table and tells the host nothing.
TEST_F(SynthPanels, EverySwitchAndMenuWritesItsParameterAndTellsTheHostNothing)
{
    struct Case
    {
        Panel panel;
        std::uint32_t id;
        bool menu;
        std::uint32_t state;
        std::int32_t local;
        float value;
    };
    const Case cases[] = {
        {Panel::wave, 30, false, 1, 53, 0.0f},        {Panel::wave, 26, false, 1, 53, 0.33333334f},
        {Panel::wave, 25, false, 1, 53, 0.6666667f},  {Panel::wave, 29, false, 1, 53, 1.0f},
        {Panel::wave, 40, false, 1, 50, 1.0f},        {Panel::wave, 40, false, 0, 50, 0.0f},
        {Panel::wave, 41, false, 1, 56, 1.0f},        {Panel::wave, 41, false, 0, 56, 0.0f},
        {Panel::morph, 27, false, 1, 3, 1.0f},        {Panel::morph, 27, false, 0, 3, 0.0f},
        {Panel::morph, 112, true, 3, 4, 0.3f},        {Panel::morph, 112, true, 10, 4, 1.0f},
        {Panel::morph, 111, true, 2, 5, 0.5f},        {Panel::morph, 111, true, 4, 5, 1.0f},
        {Panel::morph, 110, true, 3, 6, 0.6f},        {Panel::morph, 110, true, 5, 6, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(panelName(c.panel)) + " control " + std::to_string(c.id) + " state " +
                     std::to_string(c.state));
        SibrantForm& form = panelOf(c.panel);
        EXPECT_NE(dynamic_cast<QDSibrantControl*>(form.getControl(c.id)), nullptr);
        instance.automations.clear();
        if (c.menu)
            choose(form, c.id, c.state);
        else
            EXPECT_TRUE(flip(form, c.id, c.state));
        EXPECT_EQ(synth().getParameter(c.local), c.value);
        EXPECT_TRUE(instance.automations.empty());
    }
    // The loop-mode switches are one group: the one clicked last is on.
    for (std::uint32_t id : {25u, 26u, 29u, 30u})
        EXPECT_EQ(switchState(wave, id), id == 29 ? 1u : 0u) << id;
    // A style change applies the rate again.
    choose(morph, 112, 7);
    choose(morph, 110, 2);
    EXPECT_EQ(synth().getArpRate(), 7);
}

// ---------------------------------------------------------------------------
// The Parts' examples

// Parameter 53 in thirds: the float nearest 1/3 times 3.0 lies slightly above
// 1.0 and shows forwards.
TEST_F(SynthPanels, TheLoopModeSwitchFollowsTheParameterInThirds)
{
    struct Case
    {
        float value;
        std::uint32_t on;
    };
    const Case cases[] = {{0.0f, 30}, {0.33333334f, 26}, {0.6666667f, 25}, {1.0f, 29}, {0.3333333f, 30},
                          {0.6666666f, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SibrantSampForm::loopModeSwitchOf(c.value), c.on);
        synth().setParameter(SibrantSampForm::loopModeLocal, c.value);
        wave.refreshAll();
        for (std::uint32_t id : {25u, 26u, 29u, 30u})
            EXPECT_EQ(switchState(wave, id), id == c.on ? 1u : 0u) << id;
    }
    EXPECT_GT(static_cast<double>(0.33333334f) * 3.0, 1.0);
    EXPECT_EQ(SibrantSampForm::loopModeSwitchOf(std::numeric_limits<float>::quiet_NaN()), 30u);
}

// In assignment mode a knob at 0.75 gives the selected source the amount 0.5
// and leaves the parameter and the host alone; without a selected source the
// knob changes nothing and is not handled.
TEST_F(SynthPanels, AssignmentModeSetsTheSelectedSourcesAmountOnly)
{
    struct Case
    {
        Panel panel;
        std::uint32_t id;
        std::int32_t local;
        int source;
    };
    const Case cases[] = {{Panel::osc, 5, 31, 0},  {Panel::osc, 37, 11, 3}, {Panel::osc, 55, 47, 4},
                          {Panel::wave, 58, 47, 1}, {Panel::wave, 97, 40, 2}, {Panel::wave, 24, 51, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(panelName(c.panel)) + " control " + std::to_string(c.id));
        SynthEditorForm& form = c.panel == Panel::osc ? static_cast<SynthEditorForm&>(osc) : wave;
        ControlRateModule* source = app().sources[c.source];
        const float before = synth().getParameter(c.local);
        app().setAssignMode(true, source);
        form.setAssignSource(source);
        app().lockedKeyPoints.store(false);
        instance.automations.clear();
        EXPECT_TRUE(turn(form, c.id, 0.75f));
        EXPECT_FLOAT_EQ(synth().getModulationAmount(c.local, source), 0.5f);
        EXPECT_EQ(synth().getParameter(c.local), before);
        EXPECT_TRUE(instance.automations.empty());
        EXPECT_FALSE(app().lockedKeyPoints.load()) << "an assignment is no hand edit of the sound";
        EXPECT_FLOAT_EQ(form.getKnob(c.local)->getPositiveDepth(), 0.5f);

        // No source selected: nothing changes and the event is not handled.
        form.setAssignSource(nullptr);
        EXPECT_FALSE(turn(form, c.id, 0.25f));
        EXPECT_FLOAT_EQ(synth().getModulationAmount(c.local, source), 0.5f);
        EXPECT_EQ(synth().getParameter(c.local), before);
        EXPECT_TRUE(instance.automations.empty());
        app().setAssignMode(false, nullptr);
        form.setAssignSource(nullptr);
    }
}

TEST_F(SynthPanels, TheMorphPositionLightsTheKeyPointsItLiesBetween)
{
    struct Case
    {
        std::int32_t position;
        std::vector<std::uint32_t> steps;
    };
    const Case cases[] = {
        {40, {0, 11, 4, 0, 0}},  {32, {0, 16, 0, 0, 0}},  {127, {0, 0, 0, 0, 16}}, {0, {16, 0, 0, 0, 0}},
        {1, {15, 0, 0, 0, 0}},   {2, {14, 1, 0, 0, 0}},   {63, {0, 0, 15, 0, 0}},  {96, {0, 0, 0, 16, 0}},
        {126, {0, 0, 0, 0, 15}}, {120, {0, 0, 0, 3, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // From the engine, on the tick.
        synth().modWheel(c.position);
        tick(morph);
        EXPECT_EQ(keyPointSteps(), c.steps);
        EXPECT_EQ(morph.getShownMorphPosition(), c.position);
        EXPECT_FLOAT_EQ(morph.getMorphSlider()->getPosition(), static_cast<float>(c.position) * (1.0f / 127.0f));
        // Straight from the panel.
        morph.selectKeyPoint(0);
        morph.showMorphPosition(c.position);
        EXPECT_EQ(keyPointSteps(), c.steps);
    }
    morph.selectKeyPoint(6);
    EXPECT_EQ(keyPointSteps(), (std::vector<std::uint32_t>(5, 0)));
}

TEST_F(SynthPanels, WhileTheSliderIsDraggedTheEngineDoesNotMoveIt)
{
    QDSelectorKnob* slider = morph.getMorphSlider();
    synth().modWheel(10);
    tick(morph);
    morph.setCaptureControl(slider);
    turn(morph, SibrantSynthControlForm::morphSliderId, 64.0f / 127.0f);
    EXPECT_EQ(synth().getCurrentProgram(), 64);
    const float dragged = slider->getPosition();
    synth().modWheel(100);
    tick(morph);
    EXPECT_FLOAT_EQ(slider->getPosition(), dragged);
    EXPECT_EQ(keyPointSteps(), (std::vector<std::uint32_t>{0, 0, 16, 0, 0}));
    morph.releaseCapture();
    synth().modWheel(20);
    tick(morph);
    EXPECT_FLOAT_EQ(slider->getPosition(), 20.0f / 127.0f);
}

TEST_F(SynthPanels, AnArmedKeyPointStoresTheSoundAndInterpolatesBothSides)
{
    constexpr int cutoff = 31;
    const float keyValue = synth().getProgramValue(32, cutoff);
    synth().modWheel(5);
    synth().setParameter(cutoff, 0.9f);
    app().lockedKeyPoints.store(true);
    EXPECT_TRUE(flip(morph, SibrantSynthControlForm::storeKeyPointId, 1));
    EXPECT_TRUE(morph.isStoreArmed());
    keyPoint(3, MouseAction_UIA::press);
    EXPECT_FLOAT_EQ(synth().getProgramValue(64, cutoff), 0.9f);
    for (int p : {40, 48, 63})
        EXPECT_NEAR(synth().getProgramValue(p, cutoff), keyValue + (0.9f - keyValue) * (p - 32) / 32.0f, 1e-5f) << p;
    for (int p : {65, 80, 95})
        EXPECT_NEAR(synth().getProgramValue(p, cutoff), 0.9f + (keyValue - 0.9f) * (p - 64) / 32.0f, 1e-5f) << p;
    EXPECT_FLOAT_EQ(synth().getProgramValue(32, cutoff), keyValue);
    EXPECT_FALSE(morph.isStoreArmed());
    EXPECT_EQ(switchState(morph, SibrantSynthControlForm::storeKeyPointId), 0u);
    EXPECT_EQ(synth().getCurrentProgram(), 5) << "the morph stays where it was";
    EXPECT_FALSE(app().lockedKeyPoints.load());
    EXPECT_EQ(keyPointSteps(), (std::vector<std::uint32_t>{0, 0, 16, 0, 0}));
    // The knobs' reset values are the stored sound.
    EXPECT_FLOAT_EQ(osc.getKnob(cutoff)->getDefaultValue(), 0.9f);

    // The release of the same click presses nothing again.
    keyPoint(3, MouseAction_UIA::release);
    EXPECT_EQ(synth().getCurrentProgram(), 5);
    // Not armed, a press jumps to the key point.
    keyPoint(3, MouseAction_UIA::press);
    EXPECT_EQ(synth().getCurrentProgram(), 64);
    keyPoint(5, MouseAction_UIA::doubleClick);
    EXPECT_EQ(synth().getCurrentProgram(), 127);
}

// Ctrl with the press on "Store Key Point" exports a snapshot (here no
// dialog can ask for a name) and leaves the armed state as it was.
TEST_F(SynthPanels, CtrlOnStoreKeyPointKeepsTheArmedState)
{
    for (bool armed : {false, true}) {
        SCOPED_TRACE(armed);
        flip(morph, SibrantSynthControlForm::storeKeyPointId, armed ? 1 : 0);
        ASSERT_EQ(morph.isStoreArmed(), armed);
        const std::size_t before = filesIn(content + "snapshots/");
        EXPECT_TRUE(flip(morph, SibrantSynthControlForm::storeKeyPointId, armed ? 0 : 1, Modifier_UIA::ctrl));
        EXPECT_EQ(morph.isStoreArmed(), armed);
        EXPECT_EQ(switchState(morph, SibrantSynthControlForm::storeKeyPointId), armed ? 1u : 0u);
        EXPECT_EQ(filesIn(content + "snapshots/"), before);
    }
}

// ---------------------------------------------------------------------------
// Morph files

TEST_F(SynthPanels, AMorphIsStoredOnlyUnderAPlainNameAndNeverOverwrittenUnasked)
{
    const auto refused = [](const std::string& name) {
        return "the name " + name +
               " cannot be a file name. please give your morph a name without / or \\ and other than . or ..";
    };
    struct Case
    {
        std::string name;
        std::string message;
    };
    const std::string del = std::string("del") + char(0x7F);
    const Case cases[] = {
        {"", "before storing you must give your morph a name."},
        {".", refused(".")},
        {"..", refused("..")},
        {"a/b", refused("a/b")},
        {"../escape", refused("../escape")},
        {"back\\slash", refused("back\\slash")},
        {"tab\tname", refused("tab\tname")},
        {"line\nbreak", refused("line\nbreak")},
        {del, refused(del)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        Boxes boxes;
        synth().setMorphName(c.name.c_str());
        EXPECT_TRUE(flip(morph, SibrantSynthControlForm::storeMorphId, 0));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(filesIn(morphs()), 0u);
    }

    // A new name is stored without a word.
    {
        Boxes boxes;
        synth().setMorphName("Pad");
        flip(morph, SibrantSynthControlForm::storeMorphId, 0);
        EXPECT_TRUE(boxes.shown.empty());
        ASSERT_TRUE(fs::exists(morphs() + "Pad.krm")) << app().morphFolder.getFullPath();
    }
    // The same name again: asked, No by default, and the file stays.
    const auto first = readFile(morphs() + "Pad.krm");
    synth().setParameter(31, synth().getParameter(31) > 0.5f ? 0.1f : 0.9f);
    synth().storeProgram(0);
    {
        Boxes boxes;
        flip(morph, SibrantSynthControlForm::storeMorphId, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "the file Pad was not saved because a file already exists with that name. "
                                       "would you like to overwrite it?");
        EXPECT_EQ(boxes.shown[0].buttons, Message_GP::buttonsYesNo);
        EXPECT_EQ(boxes.shown[0].defaultAnswer(), Message_GP::answerNo);
        EXPECT_EQ(readFile(morphs() + "Pad.krm"), first);
    }
    // Yes overwrites.
    {
        Message_GP::ScopedHandler yes([](const Message_GP::Box&) { return Message_GP::answerYes; });
        flip(morph, SibrantSynthControlForm::storeMorphId, 0);
        EXPECT_NE(readFile(morphs() + "Pad.krm"), first);
    }
    // Without a morphs folder.
    {
        Boxes boxes;
        app().morphFolder.clear();
        synth().setMorphName("Elsewhere");
        flip(morph, SibrantSynthControlForm::storeMorphId, 0);
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{"please select a morphs directory in the options dialog "
                                                          "and press store again"});
    }
}

// The name the panel takes is bounded by the morph name's field: a name
// typed longer than it is cut, never read past its end.
TEST_F(SynthPanels, ALongTypedNameIsCutToTheMorphNamesField)
{
    QDTextEdit* edit = morph.getMorphNameEdit();
    ASSERT_NE(edit, nullptr);
    const std::string typed(300, 'n');
    edit->setTextString(typed);
    TextEditNotification n;
    morph.onControlEvent(SibrantSynthControlForm::morphNameId, ControlMessage_KGL::changed, &n);
    char name[SibrantSynthesizer::morphNameCapacity + 8] = {};
    synth().getMorphName(name);
    EXPECT_EQ(std::string(name), typed.substr(0, SibrantSynthesizer::morphNameCapacity - 1));
    Boxes boxes;
    flip(morph, SibrantSynthControlForm::storeMorphId, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(fs::exists(morphs() + typed.substr(0, SibrantSynthesizer::morphNameCapacity - 1) + ".krm"));
}

// Next and previous with empty morph lists answer false and change nothing;
// a file of an unknown kind in the list does not load.
TEST_F(SynthPanels, EmptyListsAndMorphsOfAnUnknownKindChangeNothing)
{
    synth().setMorphName("kept");
    morph.refreshAll();
    Boxes boxes;
    app().scanMorphFiles();
    for (std::uint32_t id : {SibrantSynthControlForm::nextMorphId, SibrantSynthControlForm::previousMorphId,
                             SibrantSynthControlForm::morphListId}) {
        SCOPED_TRACE(id);
        FileName_GP file;
        EXPECT_FALSE(app().loadNextMorph(&file));
        EXPECT_TRUE(flip(morph, id, 0));
        EXPECT_EQ(morph.getMorphNameEdit()->getText(), "kept");
    }
    // A file with the morph extension that holds no program.
    std::ofstream(morphs() + "Broken.krm", std::ios::binary) << "not a morph at all";
    app().scanMorphFiles();
    for (std::uint32_t id : {SibrantSynthControlForm::nextMorphId, SibrantSynthControlForm::previousMorphId}) {
        EXPECT_TRUE(flip(morph, id, 0));
        EXPECT_EQ(morph.getMorphNameEdit()->getText(), "kept");
    }
    tick(morph);
    EXPECT_EQ(morph.getMorphNameEdit()->getText(), "kept");
}

// ---------------------------------------------------------------------------
// Notifications and ticks

TEST_F(SynthPanels, NotificationsMarkOnlyTheirKnobsAndTheTickShowsThem)
{
    // Parameters without a knob here: the tick changes nothing (the master
    // tune, which the filter's curve follows, is only announced).
    manager.redraw(manager.getOffscreen(), true);
    for (std::int32_t index : {0, 1, 3, 4, 5, 6, 7, 8, 9, 49, 56, -1, 57, 200}) {
        if (index != 1)
            synth().setParameter(index, synth().getParameter(index) > 0.5f ? 0.1f : 0.9f);
        osc.onParameterChanged(index, 0, false);
    }
    tick(osc);
    Region_GP region;
    osc.getUpdateRegion(region);
    EXPECT_TRUE(region.bounds.isEmpty()) << region.bounds.left << "," << region.bounds.top << " " << region.bounds.right
                                         << "," << region.bounds.bottom;
    EXPECT_FALSE(osc.getParameterMarks().isPanelDirty());
    synth().setParameter(31, 0.25f);
    QDDepthKnob* cutoff = osc.getKnob(31);
    cutoff->setLearning(true);
    osc.onParameterChanged(31, 0, true);
    EXPECT_TRUE(osc.getParameterMarks().isDirty(31, 0));
    EXPECT_TRUE(cutoff->isLearning()) << "ended on the tick";
    tick(osc);
    EXPECT_FLOAT_EQ(cutoff->getPosition(), 0.25f);
    EXPECT_FALSE(cutoff->isLearning());
    EXPECT_FALSE(osc.getParameterMarks().isDirty(31, 0));

    // The morph panel: the tune marks its knob, the arpeggiator's
    // parameters ask for one whole re-read.
    synth().setParameter(1, 0.75f);
    morph.onParameterChanged(1, 0, false);
    EXPECT_FALSE(morph.isRefreshPending());
    tick(morph);
    EXPECT_FLOAT_EQ(morph.getTuneKnob()->getPosition(), 0.75f);
    app().setParameterByIndex(55, 0.5f); // arpeggiator speed through the host
    morph.onParameterChanged(4, 0, false);
    morph.onParameterChanged(4, 0, false);
    EXPECT_TRUE(morph.isRefreshPending());
    tick(morph);
    EXPECT_FALSE(morph.isRefreshPending());
    EXPECT_EQ(dynamic_cast<ButtonMenu_KGL*>(morph.getControl(SibrantSynthControlForm::speedMenuId))->getValue(), 5u);
}

// The editor sends each synthesizer notification to the panel that shows it
// at the time of the call: the wave synth panel in wave synth view, else the
// oscillator synth panel; tune and arpeggiator to the morph panel.
TEST_F(SynthPanels, TheEditorRoutesTheSynthesizersChangesToThePanelInUse)
{
    ResourceManager_KGL* before = app().resources;
    app().resources = &resources;
    {
        SibrantEditor editor;
        editor.setModel(&app());
        editor.open();
        auto* editorOsc = dynamic_cast<SynthEditorForm*>(editor.getPanel(SibrantEditor::oscSynthPanel));
        auto* editorWave = dynamic_cast<SynthEditorForm*>(editor.getPanel(SibrantEditor::waveSynthPanel));
        ASSERT_NE(editorOsc, nullptr);
        ASSERT_NE(editorWave, nullptr);
        EXPECT_EQ(editorOsc->getUnit(), app().synth);
        EXPECT_EQ(editorWave->getUnit(), app().synth);
        for (int source : {9, 10}) {
            editor.setWaveSynthView(true, false);
            editor.notifyParameterChanged(source, 2, false);
            editor.notifyParameterChanged(source, 49, false);
            editor.setWaveSynthView(false, false);
            editor.notifyParameterChanged(source, 12, false);
        }
        EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::waveSynthPanel)->isDirty(2, 0));
        EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::waveSynthPanel)->isDirty(49, 0));
        EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::waveSynthPanel)->isDirty(12, 0));
        EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::oscSynthPanel)->isDirty(12, 0));
        EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::oscSynthPanel)->isDirty(2, 0));
        editor.notifyParameterChanged(9, 1, false);
        EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::morphPanel)->isDirty(1, 0));
        editor.notifyParameterChanged(9, 6, false);
        EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::morphPanel)->isRefreshPending());
        editor.removeAllForms();
    }
    app().resources = before;
}

// A re-read asked for before the instrument is set up is dropped by the
// tick, which still does the marked knobs and the curves.
TEST_F(SynthPanels, ARefreshAskedForBeforeTheSetUpIsDropped)
{
    app().setUpFinished.store(false);
    const float poles = synth().getParameter(30) > 0.5f ? 0.2f : 0.8f;
    synth().setParameter(31, 0.3f);
    synth().setParameter(30, poles);
    osc.onParameterChanged(31, 0, false);
    osc.requestRefresh();
    tick(osc);
    EXPECT_FALSE(osc.isRefreshPending());
    EXPECT_FLOAT_EQ(osc.getKnob(31)->getPosition(), 0.3f);
    EXPECT_NE(osc.getKnob(30)->getPosition(), poles) << "no whole re-read";
    app().setUpFinished.store(true);
    osc.requestRefresh();
    tick(osc);
    EXPECT_FLOAT_EQ(osc.getKnob(30)->getPosition(), poles);
}

TEST_F(SynthPanels, ACurveIsRedrawnOnlyWhenItChanges)
{
    // The curves show the sound as the voices last heard it: the synthesizer
    // plays input B.
    app().setInputBSynth(true);
    instance.start();
    std::vector<float> left, right;
    instance.render(4096, 128, left, right);
    Region_GP region;
    for (SibrantForm* form : {static_cast<SibrantForm*>(&osc), static_cast<SibrantForm*>(&wave)}) {
        tick(*form);
        manager.redraw(manager.getOffscreen(), true);
        tick(*form);
        form->getUpdateRegion(region);
        EXPECT_TRUE(region.bounds.isEmpty()) << "an unchanged curve redraws nothing: " << region.bounds.left << ","
                                             << region.bounds.top << " " << region.bounds.right << ","
                                             << region.bounds.bottom;
    }
    turn(osc, 5, synth().getParameter(31) > 0.5f ? 0.1f : 0.9f);
    instance.render(4096, 128, left, right);
    manager.redraw(manager.getOffscreen(), true);
    tick(osc);
    osc.getUpdateRegion(region);
    const Rect filter = osc.getCurveDisplay(SynthEditorForm::Curve::filter)->getRect();
    EXPECT_FALSE(region.bounds.isEmpty()) << "the filter's response moved";
    EXPECT_GE(region.bounds.left, filter.left);
    EXPECT_LE(region.bounds.right, filter.right);
    EXPECT_GE(region.bounds.top, filter.top);
    EXPECT_LE(region.bounds.bottom, filter.bottom);
}

// The oscillator tunings move in semitones: the knob lands on the value
// written at once.
TEST_F(SynthPanels, TheOscillatorTuningsSnapToSemitones)
{
    for (std::uint32_t id : {25u, 26u}) {
        const std::int32_t local = osc.knobOfId(id)->local;
        for (float v : {0.51f, 0.53f, 0.2f, 0.999f}) {
            SCOPED_TRACE(std::to_string(id) + " at " + std::to_string(v));
            turn(osc, id, v);
            const float stored = synth().getParameter(local);
            EXPECT_NEAR(stored * 48.0f, std::round(v * 48.0f), 1e-4f);
            EXPECT_FLOAT_EQ(osc.getKnob(local)->getPosition(), stored);
        }
    }
    // The wave synth's transposition too, its other knobs not.
    turn(wave, 24, 0.51f);
    EXPECT_FLOAT_EQ(synth().getParameter(51), 0.5f);
    turn(wave, 11, 0.51f);
    EXPECT_FLOAT_EQ(synth().getParameter(49), 0.51f);
}

// NaN from anywhere (the host, a damaged chunk) never reaches a control as
// a position or an item.
TEST_F(SynthPanels, NanValuesShowAsValuesInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::int32_t index = 53; index <= 102; ++index)
        app().setParameterByIndex(index, nan);
    for (std::int32_t local = 0; local < SynthEditorForm::parameterCount; ++local) {
        osc.onParameterChanged(local, 0, false);
        wave.onParameterChanged(local, 0, false);
        morph.onParameterChanged(local, 0, false);
    }
    for (SibrantForm* form : forms()) {
        tick(*form);
        form->refreshAll();
    }
    for (SibrantForm* form : forms())
        for (std::size_t i = 0; i < form->getControlCount(); ++i)
            if (auto* s = dynamic_cast<SelectorControl_KGL*>(form->getControlAt(i))) {
                EXPECT_TRUE(std::isfinite(s->getPosition())) << form->getFormId() << " control " << s->getId();
                EXPECT_GE(s->getPosition(), 0.0f);
                EXPECT_LE(s->getPosition(), 1.0f);
            }
    for (std::uint32_t id : {110u, 111u, 112u})
        EXPECT_LT(dynamic_cast<ButtonMenu_KGL*>(morph.getControl(id))->getValue(), 11u) << id;
}

// Automation keeps coming while the panels are made again: the marks find
// no knob until the new ones are bound, and nothing is touched that goes.
TEST_F(SynthPanels, AutomationDuringARebuildIsSurvived)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        int n = 0;
        while (!done.load(std::memory_order_relaxed)) {
            osc.onParameterChanged(n % 57, 0, (n & 1) != 0);
            wave.onParameterChanged(n % 57, 0, (n & 2) != 0);
            morph.onParameterChanged(n % 8, 0, false);
            ++n;
        }
    });
    for (int round = 0; round < 5; ++round)
        for (SibrantForm* form : forms()) {
            manager.removeForm(form);
            ASSERT_TRUE(form->create(0));
            manager.appendForm(form, true);
            tick(*form);
        }
    done.store(true);
    audio.join();
    for (SibrantForm* form : forms())
        tick(*form);
    EXPECT_NE(osc.getKnob(31), nullptr);
    EXPECT_EQ(osc.getParameterMarks().boundControl(31, 0), osc.getKnob(31));
    EXPECT_NE(morph.getVelocityEditor(), nullptr);
}

// ---------------------------------------------------------------------------
// The velocity editor and the rest of the morph panel

TEST_F(SynthPanels, TheVelocityEditorTakesThePlaceOfTheArpeggiatorsMenus)
{
    QDSequencer* editor = morph.getVelocityEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->getModule(), app().velocitySequencer);
    EXPECT_EQ(editor->getDisplayMode(), 1u);
    EXPECT_EQ(editor->getStepCount(), static_cast<std::uint32_t>(app().velocitySequencer->getStepCount()));
    const std::uint32_t menus[] = {110, 111, 112, 40, 41, 42};
    for (std::uint32_t id : menus)
        EXPECT_TRUE(morph.getControl(id)->isVisible()) << id;
    flip(morph, SibrantSynthControlForm::velocitySwitchId, 1);
    EXPECT_TRUE(editor->isVisible());
    for (std::uint32_t id : menus)
        EXPECT_FALSE(morph.getControl(id)->isVisible()) << id;
    flip(morph, SibrantSynthControlForm::velocitySwitchId, 0);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(SynthPanels, TheLockFreezesTheSliderAndEveryKeyPointFreesIt)
{
    flip(morph, SibrantSynthControlForm::lockId, 1);
    EXPECT_TRUE(app().lockedKeyPoints.load());
    tick(morph);
    EXPECT_FALSE(morph.getMorphSlider()->isEnabled());
    keyPoint(2, MouseAction_UIA::press);
    EXPECT_FALSE(app().lockedKeyPoints.load());
    tick(morph);
    EXPECT_TRUE(morph.getMorphSlider()->isEnabled());
    EXPECT_EQ(switchState(morph, SibrantSynthControlForm::lockId), 0u);
    // A hand edit of the sound on a synth editor locks again.
    turn(osc, 5, 0.4f);
    EXPECT_TRUE(app().lockedKeyPoints.load());
    tick(morph);
    EXPECT_FALSE(morph.getMorphSlider()->isEnabled());
}

// What a musician sees: the three panels stacked (OSTRUNE_SHOTS keeps it).
TEST_F(SynthPanels, Preview)
{
    synth().modWheel(40);
    tick(morph);
    for (SibrantForm* form : forms())
        form->refreshAll();
    manager.redraw(manager.getOffscreen(), false);
    const Picture_UIA& p = *manager.getOffscreen();
    std::vector<std::uint32_t> pixels(p.getPixels(), p.getPixels() + p.getWidth() * p.getHeight());
    for (std::uint32_t& v : pixels)
        v &= 0xFFFFFFu;
    testsupport::keepScreenshot("synth-panels", static_cast<int>(p.getWidth()), static_cast<int>(p.getHeight()),
                                pixels);
}

} // namespace
