// The instrument root as the factory builds it: the set-up's units, sources
// and wiring, the modes, MIDI learn and the assignment mode.
#include <gtest/gtest.h>

#include "SignalMeasures.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Kolm/KolmApp.h"
#include "Kolm/KolmProductImpl.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantSynthesizer.h"
#include "Synth/SibrantTape.h"
#include "TestInstance.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTPlug.h"

using testsupport::TestInstance;

namespace {

using testsupport::rms;

} // namespace

TEST(SibrantAppSetUp, BuildsTheEngineUnitsAndSourcesWithTheirNamesAndIds)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    KolmApp* engine = app.getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getGeneratorCount(), 2);
    EXPECT_EQ(engine->getInputCount(), 2);
    EXPECT_EQ(engine->getMixerCount(), 1);
    EXPECT_EQ(engine->getSourceCount(), 10);
    EXPECT_EQ(engine->core, app.vocoder);
    EXPECT_EQ(engine->getWindowType(), 0);

    // inputIndex is compared from row 6 on; the zeros in the rows before it are fillers.
    struct Expected
    {
        const char* name;
        int sourceId;
        int inputIndex;
    };
    // Row order is not id order. The sequencers sit in rows 4 and 5 with ids 19 and 20, while the
    // analysers in rows 6 to 9 have ids 15 to 18. Code that turns an id into a row cannot just
    // subtract 11.
    const Expected expected[10] = {
        {"LFO        1", 11, 0},   {"LFO        2", 12, 0},   {"LFO        3", 13, 0},
        {"LFO        4", 14, 0},   {"Seq        1", 19, 0},   {"Seq        2", 20, 0},
        {"Env Fol      A", 15, 0}, {"Env Fol      B", 16, 1}, {"Voiced/Un  A", 17, 0},
        {"Voiced/Un  B", 18, 1},
    };
    for (int i = 0; i < 10; ++i) {
        ControlRateModule* s = app.sources[i];
        ASSERT_NE(s, nullptr) << i;
        EXPECT_STREQ(s->getName(), expected[i].name) << i;
        EXPECT_EQ(s->sourceId, expected[i].sourceId) << i;
        EXPECT_EQ(s->getRowIndex(), i);
        // The analysers listen to one input each, 0 for A and 1 for B: two envelope followers,
        // then two voiced/unvoiced detectors.
        if (i >= 6) {
            EXPECT_EQ(s->inputIndex, expected[i].inputIndex) << i;
        }
        EXPECT_EQ(s->owner, &app);
        EXPECT_EQ(s->editor, app.editor);
        // The comparison above would also pass with both editors null.
        EXPECT_NE(s->editor, nullptr);
    }
    // The units know root, container and editor; the outputs they feed.
    EXPECT_EQ(app.synth->owner, &app);
    EXPECT_EQ(app.synth->editor, app.editor);
    EXPECT_EQ(app.synth->container, static_cast<KolmProduct*>(app.container));
    // Output 0 leads to input A and 1 to input B: the synthesizer shares B with live input B, the
    // tape shares A with live input A.
    EXPECT_EQ(app.synth->outputIndex, 1);
    EXPECT_EQ(app.liveInputA->outputIndex, 0);
    EXPECT_EQ(app.liveInputB->outputIndex, 1);
    EXPECT_EQ(app.tape->outputIndex, 0);
    EXPECT_EQ(app.synth->getVoiceCount(), 8);
    // Parameter 0 works as an off switch: 1 while the unit does not feed its input, 0 once it
    // does. The mode tests flip it.
    EXPECT_EQ(app.synth->getParameter(0), 1.0f) << "the synthesizer does not feed B at first";
    EXPECT_EQ(app.tape->getParameter(0), 1.0f);
    EXPECT_EQ(app.vocoder->getEditor(), app.editor);

    // The arpeggiator's sequencers: unregistered, velocity steps at 1.
    ASSERT_NE(app.velocitySequencer, nullptr);
    ASSERT_NE(app.chordSequencer, nullptr);
    EXPECT_EQ(app.synth->velocitySequencer, app.velocitySequencer);
    EXPECT_EQ(app.synth->chordSequencer, app.chordSequencer);
    // -1 marks a module outside the source table, which is why the engine counts 10 sources and
    // not 12.
    EXPECT_EQ(app.velocitySequencer->getRowIndex(), -1);
    // Both ends are included, so parameters 5 to 36 cover 32 steps.
    for (int step = 5; step <= 36; ++step)
        EXPECT_EQ(app.velocitySequencer->getParameter(step), 1.0f) << step;
}

TEST(SibrantAppModes, InputSourcesSwitchTheUnitsAndTheAnalysersPhase)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Input B owns the analysers in rows 7 and 9. Their phase goes to 0 while the synthesizer
    // feeds B and back to 1 with the live input; row 6 belongs to A and must stay at 1.
    app.setInputBSynth(true);
    EXPECT_EQ(app.synth->getParameter(0), 0.0f);
    EXPECT_EQ(app.sources[7]->processPhase.load(), 0);
    EXPECT_EQ(app.sources[9]->processPhase.load(), 0);
    EXPECT_EQ(app.sources[6]->processPhase.load(), 1);
    EXPECT_TRUE(app.editor->getViewFlag(SibrantEditor::morphPanelView));
    app.setInputBSynth(false);
    EXPECT_EQ(app.synth->getParameter(0), 1.0f);
    EXPECT_EQ(app.sources[7]->processPhase.load(), 1);

    // The same switch on the other side: the tape feeds A, so rows 6 and 8 move to phase 0.
    app.setInputATape(true);
    EXPECT_EQ(app.tape->getParameter(0), 0.0f);
    EXPECT_EQ(app.sources[6]->processPhase.load(), 0);
    EXPECT_EQ(app.sources[8]->processPhase.load(), 0);
    EXPECT_TRUE(app.editor->getViewFlag(SibrantEditor::filePlayerView));
    EXPECT_TRUE(app.feedsInputAFromFilePlayer());
}

TEST(SibrantAppModes, VocoderModeFourReachesOnlyTheMixer)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    // Mode 3 is set first to give the vocoder a known value, which it has to keep when mode 4
    // arrives.
    app.setVocoderMode(3);
    EXPECT_EQ(app.vocoder->getMode(), 3);
    EXPECT_TRUE(app.isMixMode());
    EXPECT_TRUE(app.editor->getViewFlag(SibrantEditor::mixPanelView));
    app.setVocoderMode(4);
    EXPECT_EQ(app.vocoder->getMode(), 3);
    EXPECT_EQ(app.mixer->getMode(), 4);
    // The mix panel was shown for mode 3 and goes away again with mode 4.
    EXPECT_FALSE(app.editor->getViewFlag(SibrantEditor::mixPanelView));
}

TEST(SibrantAppMidiLearn, ArmsOnlyTheReceiverOfTheId)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    struct Case
    {
        int id;
        MidiReceiver* armed;
    };
    // Ids 9 and 10 both mean the synthesizer. From 11 up the ids are the sources' own sourceId
    // values, so 15 arms row 6 and 19 arms row 4.
    const Case cases[] = {
        {0, app.mixer},      {1, app.vocoder},   {2, app.liveInputA},  {3, app.liveInputB},
        {4, app.vocoder->getFx(0)}, {5, app.vocoder->getFx(1)}, {6, app.vocoder->getCompressor()},
        {8, app.tape},       {9, app.synth},     {10, app.synth},      {11, app.sources[0]},
        {14, app.sources[3]}, {15, app.sources[6]}, {16, app.sources[7]}, {17, app.sources[8]},
        {18, app.sources[9]}, {19, app.sources[4]}, {20, app.sources[5]},
    };
    MidiReceiver* all[19];
    const int n = app.getReceivers(all, 19);
    // Nine units (mixer, vocoder, two live inputs, two effects, compressor, tape, synth) and ten
    // sources. Fatal, since a smaller count would leave array entries unset.
    ASSERT_EQ(n, 19);
    for (const Case& c : cases) {
        app.startMidiLearn(5, c.id);
        // The learn target goes to all receivers, but the armed flag to a single one; arming a new
        // id therefore has to disarm the previous receiver.
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(all[i]->getLearnTarget(), 5) << "id " << c.id;
            EXPECT_EQ(all[i]->isLearnArmed(), all[i] == c.armed) << "id " << c.id << " receiver " << i;
        }
    }
    // 7, negative and too large ids change nothing.
    app.startMidiLearn(9, 0);
    // 21 is one past the last id. The mixer was armed with target 9 just before, so any effect of
    // the rejected calls would show as a target of 3 or a different armed receiver.
    for (int id : {7, -1, 21, 1000}) {
        app.startMidiLearn(3, id);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(all[i]->getLearnTarget(), 9) << id;
            EXPECT_EQ(all[i]->isLearnArmed(), all[i] == app.mixer) << id;
        }
    }
}

TEST(SibrantAppMidiLearn, SynthParameterToAutomationIndex)
{
    // The mapping is not one offset. Parameters 3 to 6 add 51 (3 gives 54), while the samples from
    // 11 to 49 add 49 (30 gives 79). 2 and 10 break the run with 59 and 58, and the gaps at 50 and
    // 53 shift what follows: 51 gives 99, 54 gives 101. Parameters without automation, and
    // negative ones, give -1.
    const int expected[][2] = {{0, -1},  {1, 53},  {2, 59},  {3, 54},  {4, 55},  {5, 56},  {6, 57},
                               {7, -1},  {8, -1},  {9, -1},  {10, 58}, {11, 60}, {30, 79}, {49, 98},
                               {50, -1}, {51, 99}, {52, 100}, {53, -1}, {54, 101}, {55, 102}, {56, -1},
                               {-3, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(SibrantApp::automationIndexOfSynthParameter(e[0]), e[1]) << e[0];
}

TEST(SibrantAppAssignMode, ASourceSwitchesEveryDestinationForItselfAndBack)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    ControlRateModule* lfo = app.sources[0];
    // Called on the source, not on the root: the source has to pass itself on, so that root and
    // editor both name it as the assigning one.
    lfo->setModulationEditMode(true);
    EXPECT_TRUE(app.assignMode);
    EXPECT_EQ(app.assignSource, lfo);
    EXPECT_EQ(app.editor->getAssignSource(), lfo);
    // Leaving the mode must clear both pointers, or root and editor would go on naming a source
    // that is no longer assigning.
    lfo->setModulationEditMode(false);
    EXPECT_FALSE(app.assignMode);
    EXPECT_EQ(app.assignSource, nullptr);
    EXPECT_EQ(app.editor->getAssignSource(), nullptr);
}

TEST(SibrantAppNotifications, FftSizeChangesRealignTheMixerAndReachTheEditor)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    SibrantApp& app = instance.app();
    KolmApp* engine = app.getEngine();
    // The core follows the engine's FFT size; the latency of the new size
    // is what the mixer delays its dry path by.
    EXPECT_EQ(app.mixer->getLatency(), engine->getLatency()) << "aligned from the set-up on";
    // Checked right after each call, with nothing rendered in between: the vocoder's size and the
    // mixer's delay have to follow within selectFftChoice itself.
    for (int choice : {0, 2, 3}) {
        engine->selectFftChoice(static_cast<uint16_t>(choice), false);
        EXPECT_EQ(app.vocoder->getFftSize(), engine->getFftSize());
        EXPECT_EQ(app.mixer->getLatency(), engine->getLatency()) << choice;
    }
}

TEST(SibrantAppSound, TheSynthesizerOnInputBPlaysANote)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    // Needed for any sound, since the synthesizer does not feed input B after the set-up.
    instance.app().setInputBSynth(true);
    instance.start();
    std::vector<float> l, r;
    // A note-on at frame 0, first MIDI channel, key 69 (the A above middle C), velocity 100. No
    // note-off follows, so the note is held throughout.
    const std::vector<TestInstance::Midi> midi = {{0, {0x90, 69, 100}}};
    instance.render(44100, 128, l, r, midi);
    // The two levels are added, so sound on either channel is enough.
    EXPECT_GT(rms(r, 22050) + rms(l, 22050), 1e-3);
}
