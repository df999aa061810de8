// The keyboard, LFO and sequencer panels in the real ostrune.so, through the
// command-line host's editor window under the X server: a click on a key
// plays a note that the rendered output holds, an LFO's assign switch and a
// drag on a knob of another panel make the LFO move that parameter in the
// rendered output, a host parameter change redraws its control within two
// ticks, and a right press on a step editor opens no menu.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../EditorWindowDriver.h"
#include "../PluginTestSupport.h"
#include "AudioEffect.h"
#include "Control Rate Modules/LFOModule.h"
#include "Lumivant APP/SibrantApp.h"
#include "Menus/PopupMenu_KGL.h"
#include "Synth/SibrantMixer.h"
#include "controls/QDKeyboard.h"
#include "controls/QDSequencer.h"
#include "forms/Generic/KeyboardForm.h"
#include "forms/Sibrant/FourLFOs.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "forms/Sibrant/TwoSequencers.h"

using namespace e2e;

namespace {

using E = SibrantEditor;

constexpr double rate = 44100.0;
constexpr int block = 128;

class ModulationPanelsEditor : public EditorWindowTest
{
protected:
    ModulationPanelsEditor() : EditorWindowTest(options(rate, block, "Logic")) {}

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(openWith(chunkWithModulationViews()));
        for (E::Panel p : {E::mixPanel, E::keyboardPanel, E::lfoPanel, E::sequencerPanel})
            ASSERT_TRUE(window->forms().getPanel(p)->isActive()) << p;
    }

    Point middleOf(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    void clickControl(E::Panel panel, std::uint32_t id, unsigned int button = Button1)
    {
        const Point p = middleOf(window->controlRect(panel, id));
        window->click(p.x, p.y, button);
    }
};

// A press on the C of the octave-4 keyboard plays note 48 for as long as it
// is held: the rendered output holds the pitch and the level of the same
// note played from MIDI; after the release it fades.
TEST_F(ModulationPanelsEditor, AClickOnAKeyPlaysANoteTheOutputHolds)
{
    window->keepScreenshot("modulation-panels-editor");
    EXPECT_LT(rms(render(*host, 4096, block).left), 1e-5) << "silent before";
    // The note from MIDI, for comparison.
    const Stereo fromMidi = render(*host, 32768, block, {note(0, 0x90, 48, 112)});
    render(*host, 2 * 44100, block, {note(0, 0x80, 48, 0)});
    ASSERT_LT(rms(render(*host, 4096, block).left), 1e-4);
    const double midiLevel = rms(fromMidi.left, 8192);
    const double midiPitch = pitchOf(fromMidi.left, 8192, 8192, rate);
    ASSERT_GT(midiLevel, 1e-3);

    const Rect keys = window->controlRect(E::keyboardPanel, 3);
    ASSERT_LT(keys.left, keys.right);
    const Rect& c = QDKeyboard::keyArea(0).upper;
    const int x = keys.left + (c.left + c.right) / 2;
    const int y = keys.top + 10;
    window->press(x, y);
    auto* keyboard = dynamic_cast<QDKeyboard*>(window->forms().getPanel(E::keyboardPanel)->getControl(3));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getKeyState(0), QDKeyboard::pressVelocity);
    EXPECT_TRUE(window->windowShows(keys)) << "the key shows pressed";
    const Stereo held = render(*host, 32768, block);
    EXPECT_NEAR(rms(held.left, 8192), midiLevel, 0.1 * midiLevel) << "the note sounds";
    EXPECT_NEAR(pitchOf(held.left, 8192, 8192, rate), midiPitch, 0.01 * midiPitch) << "note 48";
    const Stereo still = render(*host, 16384, block);
    EXPECT_GT(rms(still.left), 0.5 * midiLevel) << "held while the button is";

    window->release(x, y);
    EXPECT_EQ(keyboard->getKeyState(0), 0u);
    render(*host, 2 * 44100, block);
    EXPECT_LT(rms(render(*host, 8192, block).left), 0.05 * midiLevel) << "released";
}

// The LFO panel's assign switch makes LFO 1 the source being assigned; a
// drag on the mix panel's B level knob then sets LFO 1's amount on the
// mixer's B level without changing the level or telling the host; with the
// LFO on, the rendered synthesizer swells and fades with the LFO's cycle
// (2 / rate seconds).
TEST_F(ModulationPanelsEditor, AnLfosAssignmentMovesTheRenderedParameterWithTheLfo)
{
    AEffect* effect = host->effect();
    effect->setParameter(effect, 104, 0.0f); // LFO 1 free running
    effect->setParameter(effect, 106, 0.0f); // sine
    effect->setParameter(effect, 105, 0.6f); // a rate of 0.6^2 x 11.9 + 0.1 = 4.384
    clickControl(E::lfoPanel, FourLFOs::lfos[0].onId);
    ASSERT_EQ(app().sources[0]->getParameter(FourLFOs::onParameter), 1.0f) << "the on switch";

    clickControl(E::lfoPanel, FourLFOs::lfos[0].assignId);
    ASSERT_TRUE(app().assignMode);
    ASSERT_EQ(app().assignSource, app().sources[0]);
    constexpr std::uint32_t bLevelKnob = 21;
    constexpr int bLevel = 13;
    const float level = app().mixer->getParameter(bLevel);
    host->clearAutomationNotices();
    window->drag(window->controlRect(E::mixPanel, bLevelKnob), -48);
    const float amount = app().mixer->getModulationAmount(bLevel, app().sources[0]);
    EXPECT_GT(amount, 0.2f);
    EXPECT_EQ(app().mixer->getParameter(bLevel), level) << "the level stays";
    EXPECT_TRUE(host->automationNotices().empty()) << "the host is not told";
    clickControl(E::lfoPanel, FourLFOs::lfos[0].assignId);
    EXPECT_FALSE(app().assignMode);

    // A held note; its level in 10 ms windows after the attack.
    const double seconds = 2.5;
    const Stereo out = render(*host, static_cast<int64_t>((0.5 + seconds) * rate), block, {note(0, 0x90, 57, 100)});
    const std::size_t window10 = static_cast<std::size_t>(rate / 100);
    std::vector<double> level10;
    for (std::size_t at = static_cast<std::size_t>(0.5 * rate); at + window10 <= out.left.size(); at += window10)
        level10.push_back(rms(out.left, at, at + window10));
    ASSERT_FALSE(level10.empty());
    const auto [low, high] = std::minmax_element(level10.begin(), level10.end());
    EXPECT_GT(*low, 0.0);
    EXPECT_GT(*high, 1.5 * *low) << "the level moves";
    // Crossings of the mean level, counted with a little hysteresis: two a
    // cycle.
    double mean = 0.0;
    for (double v : level10)
        mean += v;
    mean /= static_cast<double>(level10.size());
    int crossings = 0;
    int side = level10[0] > mean ? 1 : -1;
    for (double v : level10) {
        if (side < 0 && v > mean * 1.05) {
            side = 1;
            ++crossings;
        } else if (side > 0 && v < mean * 0.95) {
            side = -1;
            ++crossings;
        }
    }
    const auto* lfo = dynamic_cast<const LFOModule*>(app().sources[0]);
    ASSERT_NE(lfo, nullptr);
    const double cycles = seconds * lfo->getRate() / 2.0;
    EXPECT_NEAR(crossings, 2.0 * cycles, 1.5) << cycles << " cycles";
}

// One host parameter of each panel redraws its control within two of the
// editor's ticks: LFO 1's rate knob, sequencer 1's rate knob, and the bars
// of sequencer 2's step editor for its number of steps.
TEST_F(ModulationPanelsEditor, AHostChangeRedrawsItsControlWithinTwoTicks)
{
    struct Case
    {
        const char* name;
        E::Panel panel;
        std::uint32_t control;
        std::int32_t parameter;
        float value;
    };
    const Case cases[] = {
        {"LFO 1 rate", E::lfoPanel, 17, 105, 0.9f},
        {"Seq 1 rate", E::sequencerPanel, 20, 121, 0.1f},
        {"Seq 2 steps", E::sequencerPanel, 3, 126, 0.1f},
    };
    AEffect* effect = host->effect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = window->controlRect(c.panel, c.control);
        ASSERT_LT(r.left, r.right);
        ASSERT_TRUE(window->windowShows(r));
        EXPECT_TRUE(window->redrawsWithinTwoTicks(r, [&] { effect->setParameter(effect, c.parameter, c.value); }));
    }
    auto* bars = dynamic_cast<QDSequencer*>(window->forms().getPanel(E::sequencerPanel)->getControl(3));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->getStepCount(), 5u);
}

// A right press on a step editor of the sequencer panel opens no menu; the
// window keeps showing the editor's picture.
TEST_F(ModulationPanelsEditor, ARightPressOnAStepEditorOpensNoMenu)
{
    auto* stepEditor = dynamic_cast<QDSequencer*>(window->forms().getPanel(E::sequencerPanel)->getControl(1));
    ASSERT_NE(stepEditor, nullptr);
    const Rect r = window->controlRect(E::sequencerPanel, 1);
    const auto steps = [&] {
        std::vector<float> v;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(QDSequencer::maxSteps); ++i)
            v.push_back(app().sources[4]->getParameter(QDSequencer::firstStepParameter + i));
        return v;
    };
    const std::vector<float> before = steps();
    const Point p = middleOf(r);
    window->click(p.x, p.y, Button3);
    EXPECT_FALSE(stepEditor->getStepMenu()->isOpen());
    EXPECT_EQ(steps(), before) << "no step is drawn";
    EXPECT_TRUE(window->windowShows(window->panelRect(E::sequencerPanel)));
}

} // namespace
