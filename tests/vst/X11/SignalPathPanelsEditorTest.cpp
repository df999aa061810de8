// The signal-path panels in the real ostrune.so, through the command-line
// host's editor window under the X server, with every view of the editor on:
// each panel shows, a mouse drag or click on one of its controls sent
// through the server changes the unit's parameter and reports the right
// automation index to the host (the file player's switches report none),
// and a host parameter change redraws its control within two ticks.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "../EditorWindowDriver.h"
#include "../PluginTestSupport.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Synth/SibrantLiveInput.h"
#include "Synth/SibrantMixer.h"
#include "Synth/SibrantTape.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"
#include "forms/Sibrant/SibrantEditor.h"

using namespace e2e;

namespace {

using E = SibrantEditor;

// One panel: the control clicked (a knob is dragged up, a switch clicked),
// what it edits, the automation index it reports (-1: none) and the host
// parameter whose change redraws it.
struct PanelCase
{
    const char* name;
    E::Panel panel;
    std::uint32_t control;
    bool isKnob;
    std::function<float(SibrantApp&)> value;
    std::int32_t automation;
    std::int32_t hostParameter;
};

const std::vector<PanelCase>& panelCases()
{
    static const std::vector<PanelCase> cases = {
        {"mix: A x B level", E::mixPanel, 23, true, [](SibrantApp& a) { return a.mixer->getParameter(10); }, 12, 12},
        {"input A: volume", E::inputAPanel, 1, true, [](SibrantApp& a) { return a.liveInputA->getParameter(10); },
         19, 19},
        {"input B: group offset", E::inputBPanel, 32, true, [](SibrantApp& a) { return a.vocoder->getParameter(4); },
         6, 6},
        {"effects A: delay time", E::effectsAPanel, 29, true,
         [](SibrantApp& a) { return a.liveInputA->getParameter(17); }, 26, 26},
        {"effects B: delay feedback", E::effectsBPanel, 28, true,
         [](SibrantApp& a) { return a.liveInputB->getParameter(18); }, 43, 43},
        {"group: smoothing", E::groupPatchPanel, 15, true, [](SibrantApp& a) { return a.vocoder->getParameter(0); },
         1, 1},
        {"output: threshold", E::outputPanel, 17, true,
         [](SibrantApp& a) { return a.vocoder->getCompressor()->getParameter(0, 0); }, 8, 8},
        {"analog FX: detector B speed", E::analogFxPanel, 9, true,
         [](SibrantApp& a) { return a.sources[9]->getParameter(1); }, 137, 137},
        {"file player: play", E::filePlayerPanel, 5, false, [](SibrantApp& a) { return a.tape->getParameter(13); },
         -1, 50},
    };
    return cases;
}

class SignalPathPanelsEditor : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openWith(chunkWithEveryEditorView()));
    }
};

TEST_F(SignalPathPanelsEditor, EachPanelShowsTakesItsClickAndFollowsTheHost)
{
    // The whole editor, for a person to look at (OSTRUNE_SHOTS).
    ASSERT_TRUE(window->keepScreenshot("editor-every-view"));
    for (const PanelCase& c : panelCases()) {
        SCOPED_TRACE(c.name);
        // It shows: in the stack, at its height, drawn in the window.
        ASSERT_NO_FATAL_FAILURE(expectShown(c.panel));

        // One click (a drag for a knob) through the server.
        const Rect r = window->controlRect(c.panel, c.control);
        ASSERT_LT(r.left, r.right) << "no control " << c.control;
        const float before = c.value(app());
        host->clearAutomationNotices();
        operate(r, c.isKnob);
        const float after = c.value(app());
        EXPECT_NE(after, before) << "the unit's parameter";
        const auto notices = host->automationNotices();
        if (c.automation < 0) {
            EXPECT_TRUE(notices.empty()) << notices.size() << " notices, the first for " << notices[0].index;
        } else {
            ASSERT_FALSE(notices.empty());
            for (const auto& n : notices)
                EXPECT_EQ(n.index, c.automation);
            EXPECT_FLOAT_EQ(notices.back().value, after);
        }
        EXPECT_TRUE(window->windowShows(r));

        // The host changes it back: the control is redrawn within two ticks
        // of the editor.
        EXPECT_TRUE(hostChangeRedraws(r, c.hostParameter, 0.0f)) << "the control shows the host's value";
        EXPECT_FLOAT_EQ(c.value(app()), 0.0f);
    }
}

// With the editor open and a note playing on the synthesizer of input B,
// input B's display draws the channel's spectrum: the engine takes its
// display snapshots because the window is open.
class SignalPathSpectrumEditor : public EditorWindowTest
{
};

TEST_F(SignalPathSpectrumEditor, AnOpenEditorShowsTheSpectrumOfWhatPlays)
{
    ASSERT_TRUE(openWith(chunkWithEveryEditorView(), [](SibrantApp& a) {
        a.setGroupVocodingMode(false, false); // the input panels show spectra
        a.setInputBSynth(true);
    }));
    const Rect display = window->controlRect(E::inputBPanel, 3);
    ASSERT_LT(display.left, display.right);
    std::vector<std::uint32_t> silent;
    ASSERT_TRUE(window->windowShows(display, &silent));

    render(*host, 8192, 128, {note(0, 0x90, 57, 100)});
    for (int i = 0; i < 4; ++i)
        window->idleOnce();
    std::vector<std::uint32_t> playing;
    ASSERT_TRUE(window->windowShows(display, &playing));
    const auto changed = std::inner_product(silent.begin(), silent.end(), playing.begin(), std::size_t{0},
                                            std::plus<>(), std::not_equal_to<>());
    EXPECT_GT(changed, silent.size() / 50) << "the spectrum's bars show";
    window->keepScreenshot("editor-spectrum-playing");
}

} // namespace
