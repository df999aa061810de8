// MIDI learn through the root's receivers while the instrument plays, and
// the modulation assignment mode switching every destination's amounts of
// one source.
#include <gtest/gtest.h>

#include <vector>

#include "Control Rate Modules/ControlRateMatrix.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "TestInstance.h"
#include "forms/Sibrant/SibrantEditor.h"

using testsupport::TestInstance;

namespace {

// Targets the audio thread applies for the source in a destination (the test
// is the only reader: nothing is rendering meanwhile).
unsigned activeTargets(ControlRateMatrix* destination, ControlRateModule* source)
{
    ModulationRow* row = destination->getRow(source->getRowIndex());
    if (!row)
        return 0;
    const ModulationRow::ActiveList& list = row->acquireActiveList();
    return list.editAll ? row->getCount() : list.activeCount;
}

} // namespace

// Receivers on another channel keep a learn pending until a controller on
// their own channel comes; the learnt controller then drives the parameter,
// and every other receiver gives that controller up.
TEST(SibrantAppMidiLearn, TheFirstControllerOnTheReceiversChannelLearns)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    app.setControlMidiChannel(5);
    // Controller 30 already drives the mixer's master volume.
    app.startMidiLearn(20, 0);
    instance.start();
    std::vector<float> l, r;
    instance.render(256, 128, l, r, {{10, {0xB0, 30, 1}}});
    ASSERT_EQ(app.mixer->getControllerMapEntry(30), 20);

    // LFO 1 (channel 6 to the user) armed for its rate.
    app.startMidiLearn(2, 11);
    instance.render(256, 128, l, r, {{10, {0xB0, 30, 100}}});
    EXPECT_EQ(app.sources[0]->getLearnTarget(), 2) << "channel 1 does not reach it";
    EXPECT_EQ(app.sources[0]->getControllerMapEntry(30), -1);
    EXPECT_EQ(app.mixer->getControllerMapEntry(30), -1) << "the mixer gave the controller up";

    instance.render(256, 128, l, r, {{10, {0xB5, 30, 100}}});
    EXPECT_EQ(app.sources[0]->getLearnTarget(), -1);
    EXPECT_EQ(app.sources[0]->getControllerMapEntry(30), 2);
    const float rate = app.sources[0]->getParameter(2);
    instance.render(256, 128, l, r, {{10, {0xB5, 30, 127}}});
    EXPECT_EQ(app.sources[0]->getParameter(2), 1.0f);
    EXPECT_NE(rate, 1.0f);
    instance.render(256, 128, l, r, {{10, {0xB0, 30, 0}}});
    EXPECT_EQ(app.sources[0]->getParameter(2), 1.0f) << "another channel moves nothing";
}

TEST(SibrantAppAssignMode, OnEveryTargetOfTheSourceIsActiveOffOnlyItsAmounts)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    ControlRateModule* lfo1 = app.sources[0];
    ControlRateModule* lfo2 = app.sources[1];
    ControlRateMatrix* destinations[6];
    ASSERT_EQ(app.getModulationDestinations(destinations, 6), 6);
    // One amount of LFO 1 on the synthesizer's volume, none elsewhere.
    app.synth->setModulationAmount(10, 0.75f, lfo1);
    app.setAssignMode(false, nullptr);

    const std::vector<unsigned> amounts = {0, 1, 0, 0, 0, 0}; // core, synth, inputs, mixer, player
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(activeTargets(destinations[i], lfo1), amounts[static_cast<size_t>(i)]) << i;

    lfo1->setModulationEditMode(true);
    EXPECT_TRUE(app.assignMode);
    EXPECT_EQ(app.editor->getAssignSource(), lfo1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(activeTargets(destinations[i], lfo1), static_cast<unsigned>(destinations[i]->numTargets())) << i;
        EXPECT_EQ(activeTargets(destinations[i], lfo2), 0u) << "another source keeps its lists";
    }

    lfo1->setModulationEditMode(false);
    EXPECT_FALSE(app.assignMode);
    EXPECT_EQ(app.assignSource, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(activeTargets(destinations[i], lfo1), amounts[static_cast<size_t>(i)]) << i;
    EXPECT_FLOAT_EQ(app.synth->getModulationAmount(10, lfo1), 0.5f);
}
