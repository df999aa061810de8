// The signal-path panels built from the library's own forms, on a real
// instrument, in a form manager without a window: every bound control is
// bound as the panels' tables say (unit, parameter, host automation index,
// MIDI receiver), and the panels follow the engine on their ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Common/Region_GP.h"
#include "Controls/ButtonMenu_KGL.h"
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
#include "Screenshot.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "TestInstance.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "controls/LFOWaveDisplay.h"
#include "controls/QDButtonMenu.h"
#include "controls/QDDepthKnob.h"
#include "controls/QDSelectorKnob.h"
#include "controls/QDSwitch.h"
#include "controls/QDWave.h"
#include "forms/Sibrant/AnalysisForm.h"
#include "forms/Sibrant/GroupForm.h"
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

// The toolkit's region nodes, while the test lives.
struct RegionPool
{
    RegionPool() { Region_GP::initPool(); }
    ~RegionPool() { Region_GP::exitPool(); }
};

// The seven panels of the signal path, each built from its form on the
// test's instrument, all in one form manager without a window.
class SignalPathPanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The forms are read through the toolkit's control types, which the
        // plug-in's start-up registers (once per process).
        static const bool registered = [] {
            SibrantApp::registerControlTypes();
            return true;
        }();
        (void)registered;
        ASSERT_TRUE(instance.ok());
        ASSERT_TRUE(resources.open(1, 1));
        SibrantApp& a = app();
        ASSERT_TRUE(a.setUpFinished.load());
        mix.setMixer(a.mixer);
        inputA.setChannel(0);
        inputA.setLiveInput(a.liveInputA);
        inputB.setChannel(1);
        inputB.setLiveInput(a.liveInputB);
        effectsA.setChannel(0);
        effectsA.setVocoder(a.vocoder);
        effectsA.setLiveInput(a.liveInputA);
        effectsB.setChannel(1);
        effectsB.setVocoder(a.vocoder);
        effectsB.setLiveInput(a.liveInputB);
        group.setVocoder(a.vocoder);
        output.setVocoder(a.vocoder);
        analysis.setModules(envelope(0), envelope(1), detector(0), detector(1));
        tape.setTape(a.tape);
        for (SibrantForm* form : forms()) {
            form->setModel(&a);
            form->setResourceManager(&resources);
            ASSERT_TRUE(form->create(0));
            manager.appendForm(form, true);
        }
        manager.contentChanged(forms().back());
        // What the editor's open hands on to every panel.
        const KolmApp& engine = *a.getEngine();
        for (SibrantForm* form : forms()) {
            form->setSampleRate(engine.getSampleRate());
            form->setFftSize(engine.getFftSize());
            form->refreshAll();
        }
    }

    void TearDown() override
    {
        manager.hideOverlay();
        for (SibrantForm* form : forms())
            manager.removeForm(form);
        resources.close();
    }

    SibrantApp& app() { return instance.app(); }
    EnvelopeFollowerModule* envelope(int i) { return static_cast<EnvelopeFollowerModule*>(app().sources[6 + i]); }
    VoxDetectorModule* detector(int i) { return static_cast<VoxDetectorModule*>(app().sources[8 + i]); }

    std::vector<SibrantForm*> forms()
    {
        return {&mix, &inputA, &inputB, &effectsA, &effectsB, &group, &output, &analysis, &tape};
    }
    SibrantForm& panelOf(Panel p) { return *forms()[static_cast<std::size_t>(p)]; }

    void tick(SibrantForm& form)
    {
        TimerEvent event{};
        form.handleMessage(EventNumber_UIA::timer, &event);
    }
    void tickAll()
    {
        for (SibrantForm* form : forms())
            tick(*form);
    }

    // A knob moved by the user: its value and the panel's notification.
    void turn(SibrantForm& form, std::uint32_t id, float value)
    {
        auto* knob = dynamic_cast<SelectorControl_KGL*>(form.getControl(id));
        ASSERT_NE(knob, nullptr) << id;
        knob->setValue(value);
        SelectorNotification n;
        n.source = EventNumber_UIA::mouseMove;
        n.stepIndex = knob->getStepIndex();
        n.value = knob->getValue();
        form.onControlEvent(id, ControlMessage_KGL::changed, &n);
    }
    void flip(SibrantForm& form, std::uint32_t id, std::uint32_t state)
    {
        auto* control = dynamic_cast<SwitchControl_KGL*>(form.getControl(id));
        ASSERT_NE(control, nullptr) << id;
        control->setState(state);
        SwitchNotification n;
        n.source = EventNumber_UIA::mouseButton;
        n.value = state;
        form.onControlEvent(id, ControlMessage_KGL::changed, &n);
    }
    void choose(SibrantForm& form, std::uint32_t id, std::uint32_t item)
    {
        auto* menu = dynamic_cast<ButtonMenu_KGL*>(form.getControl(id));
        ASSERT_NE(menu, nullptr) << id;
        menu->setValue(static_cast<std::int32_t>(item));
        SwitchNotification n;
        n.value = item;
        form.onControlEvent(id, ControlMessage_KGL::changed, &n);
    }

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

    RegionPool regions;
    testsupport::TestInstance instance;
    ResourceManager_KGL resources;
    FormManager_KGL manager;
    SibrantStrip mix;
    LiveInputForm inputA;
    LiveInputForm inputB;
    SibrantInputForm_A effectsA;
    SibrantInputForm_A effectsB;
    GroupForm group;
    SibrantOutputForm output;
    AnalysisForm analysis;
    SibrantTapeForm tape;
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

TEST_F(SignalPathPanels, Preview)
{
    app().vocoder->setFxType(11, 0);
    app().vocoder->setFxType(14, 1);
    app().setGroupVocodingMode(true, false);
    for (SibrantForm* form : forms())
        form->refreshAll();
    manager.redraw(manager.getOffscreen(), false);
    const Picture_UIA& p = *manager.getOffscreen();
    std::vector<std::uint32_t> pixels(p.getPixels(), p.getPixels() + p.getWidth() * p.getHeight());
    testsupport::keepScreenshot("signal-path-panels", static_cast<int>(p.getWidth()), static_cast<int>(p.getHeight()),
                                pixels);
}

} // namespace
