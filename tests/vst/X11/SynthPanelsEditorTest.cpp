// The synthesizer's panels in the real ostrune.so, through the command-line
// host's editor window under the X server, with every view of the editor on
// and the synthesizer on input B: each panel shows and redraws its control
// within two ticks of a host change, and in assignment mode a drag on a
// synth knob sent through the server sets the selected source's amount and
// leaves the parameter and the host alone.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "../EditorWindowDriver.h"
#include "../PluginTestSupport.h"
#include "Control Rate Modules/ControlRateModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantSynthesizer.h"
#include "controls/QDDepthKnob.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "forms/Sibrant/SynthEditorForm.h"

using namespace e2e;

namespace {

using E = SibrantEditor;

class SynthPanelsEditor : public EditorWindowTest
{
protected:
    // Every view on, the synthesizer on input B as the oscillator synth or
    // the wave synth.
    ::testing::AssertionResult openSynth(bool waveSynth)
    {
        return openWith(chunkWithEveryEditorView(), [waveSynth](SibrantApp& a) {
            a.setInputBSynth(true);
            a.setWaveSynthMode(waveSynth);
        });
    }

    struct HostCase
    {
        const char* name;
        E::Panel panel;
        std::uint32_t control;
        std::int32_t hostParameter;
        std::int32_t local; // the synthesizer's parameter
    };
    // Each case's panel shows, and the host's change of its parameter (to
    // the other end of its range) redraws its control within two ticks.
    template <std::size_t N>
    void expectHostChangesRedraw(const HostCase (&cases)[N])
    {
        for (const HostCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(expectShown(c.panel));
            const Rect r = window->controlRect(c.panel, c.control);
            ASSERT_LT(r.left, r.right);
            const float to = app().synth->getParameter(c.local) > 0.5f ? 0.0f : 1.0f;
            EXPECT_TRUE(hostChangeRedraws(r, c.hostParameter, to));
            EXPECT_FLOAT_EQ(app().synth->getParameter(c.local), to);
        }
    }
};

TEST_F(SynthPanelsEditor, TheOscillatorSynthAndMorphPanelsFollowTheHost)
{
    ASSERT_TRUE(openSynth(false));
    window->keepScreenshot("editor-synth-panels");
    EXPECT_FALSE(window->forms().getPanel(E::waveSynthPanel)->isActive());
    const HostCase cases[] = {
        {"osc synth: resonance", E::oscSynthPanel, 121, 81, 32},
        {"osc synth: chorus feedback", E::oscSynthPanel, 55, 96, 47},
        {"morph: tune", E::morphPanel, 129, 53, 1},
    };
    expectHostChangesRedraw(cases);
}

TEST_F(SynthPanelsEditor, TheWaveSynthPanelFollowsTheHost)
{
    ASSERT_TRUE(openSynth(true));
    window->keepScreenshot("editor-wave-synth-panels");
    EXPECT_FALSE(window->forms().getPanel(E::oscSynthPanel)->isActive());
    const HostCase cases[] = {
        {"wave synth: sample transposition", E::waveSynthPanel, 24, 99, 51},
        {"wave synth: chorus feedback", E::waveSynthPanel, 58, 96, 47},
    };
    expectHostChangesRedraw(cases);
}

// The knob of the filter cutoff dragged up in assignment mode: LFO 1's
// amount of the cutoff grows, the cutoff stays and the host hears nothing.
TEST_F(SynthPanelsEditor, AssignmentModeOnASynthKnobSetsTheSourcesAmount)
{
    ASSERT_TRUE(openSynth(false));
    constexpr std::uint32_t cutoffKnob = 5;
    constexpr std::int32_t cutoff = 31;
    SibrantApp& a = app();
    ControlRateModule* lfo = a.sources[0];
    a.setAssignMode(true, lfo);
    window->idleOnce();
    const float before = a.synth->getParameter(cutoff);
    ASSERT_FLOAT_EQ(a.synth->getModulationAmount(cutoff, lfo), 0.0f);
    const Rect r = window->controlRect(E::oscSynthPanel, cutoffKnob);
    ASSERT_LT(r.left, r.right);
    host->clearAutomationNotices();
    operate(r, true);
    const float amount = a.synth->getModulationAmount(cutoff, lfo);
    EXPECT_GT(amount, 0.0f);
    EXPECT_EQ(a.synth->getParameter(cutoff), before);
    EXPECT_TRUE(host->automationNotices().empty());
    // The knob shows the amount as its modulation range, on the screen too.
    auto* knob = dynamic_cast<SynthEditorForm*>(window->forms().getPanel(E::oscSynthPanel))->getKnob(cutoff);
    ASSERT_NE(knob, nullptr);
    EXPECT_FLOAT_EQ(knob->getPositiveDepth(), amount);
    window->idleOnce();
    window->idleOnce();
    EXPECT_TRUE(window->windowShows(r));
    a.setAssignMode(false, nullptr);
}

} // namespace
