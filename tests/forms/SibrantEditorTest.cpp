/*
 * Tests an editor that is not opened, through two kinds of state it holds. Parameter notifications
 * enter with a source and an index, are routed to a panel, and leave marks in that panel's
 * ParameterDirtyTable, which a GUI tick later takes. View and group flags are set by the setters
 * and read back by number; one of them, the wave synth view, also steers the routing, so the order
 * of setter and notification matters. The routing tests compare marks as text built by two small
 * helpers, and one test runs the notifying and the taking side on separate threads.
 */
#include "forms/Sibrant/SibrantEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using E = SibrantEditor;

// Every cell marked in the editor's panels, as "panel/index/subIndex".
std::vector<std::string> marks(const SibrantEditor& editor)
{
    // Reads with isDirty rather than takeDirty, so the tables can still be examined after a call.
    std::vector<std::string> out;
    for (int p = 0; p < E::panelCount; ++p)
    {
        const ParameterDirtyTable* t = editor.getDirtyTable(p);
        // The sub-index is the outer loop, so index 5 of sub-index 0 is listed before index 2 of
        // sub-index 1, although the text puts the index first.
        for (int s = 0; s < ParameterDirtyTable::subIndexCount; ++s)
            for (int i = 0; i < ParameterDirtyTable::indexCount; ++i)
                if (t->isDirty(i, s))
                    out.push_back(std::to_string(p) + "/" + std::to_string(i) + "/" + std::to_string(s));
    }
    return out;
}

// Must build the same text as marks(), because the routing test compares the two as strings.
std::string cell(int panel, int index, int sub)
{
    return std::to_string(panel) + "/" + std::to_string(index) + "/" + std::to_string(sub);
}

// One notification and where its mark is expected. With panel -1 the subIndex is not read.
struct RouteCase
{
    int source, index;
    int panel; // -1: ignored
    int subIndex;
};

// Rows sit on both ends of a range where the routing changes: for sources 2 and 3, indices 10 and
// 11 go to the input panel, 12 to 19 to the effects panel, and 20 nowhere. Where several sources
// share a panel, the sub-index is the distance from the first of them: source 13 is LFO sub-index
// 13 - 11 = 2, source 16 is analog FX sub-index 16 - 15 = 1. The rows for sources 9 and 10 expect
// the osc synth panel because a new editor has the wave synth view off.
const RouteCase routes[] = {
    {0, 0, E::mixPanel, 0},
    {0, 20, E::mixPanel, 0},
    {1, 0, E::groupPatchPanel, 0},
    {1, 1, E::groupPatchPanel, 0},
    {1, 2, E::inputAPanel, 0},
    {1, 3, E::inputAPanel, 0},
    {1, 4, E::inputBPanel, 0},
    {1, 5, E::inputBPanel, 0},
    {1, 6, -1, 0},
    {2, 5, -1, 0}, // a live input parameter shown nowhere
    {2, 9, -1, 0},
    {2, 10, E::inputAPanel, 0},
    {2, 11, E::inputAPanel, 0},
    {2, 12, E::effectsAPanel, 0},
    {2, 19, E::effectsAPanel, 0},
    {2, 20, -1, 0},
    {3, 0, -1, 0},
    {3, 10, E::inputBPanel, 0},
    {3, 11, E::inputBPanel, 0},
    {3, 12, E::effectsBPanel, 0},
    {3, 19, E::effectsBPanel, 0},
    {3, 20, -1, 0},
    {4, 0, E::effectsAPanel, 0},
    {4, 3, E::effectsAPanel, 0},
    {5, 2, E::effectsBPanel, 0},
    {6, 1, E::outputPanel, 0},
    {7, 3, E::outputPanel, 0},
    {8, 7, E::filePlayerPanel, 0},
    {9, 0, E::oscSynthPanel, 0},
    {9, 1, E::morphPanel, 0},
    {9, 2, E::oscSynthPanel, 0},
    {9, 3, E::morphPanel, 0},
    {9, 4, E::morphPanel, 0},
    {9, 5, E::morphPanel, 0},
    {9, 6, E::morphPanel, 0},
    {9, 7, E::keyboardPanel, 0},
    {9, 8, E::keyboardPanel, 0},
    {9, 9, E::keyboardPanel, 0},
    {9, 10, E::oscSynthPanel, 0},
    {9, 56, E::oscSynthPanel, 0},
    {10, 1, E::morphPanel, 0},
    {10, 2, E::oscSynthPanel, 0},
    {10, 8, E::keyboardPanel, 0},
    {10, 30, E::oscSynthPanel, 0},
    {11, 0, E::lfoPanel, 0},
    {12, 4, E::lfoPanel, 1},
    {13, 2, E::lfoPanel, 2},
    {14, 1, E::lfoPanel, 3},
    {15, 0, E::analogFxPanel, 0},
    {16, 2, E::analogFxPanel, 1},
    {17, 1, E::analogFxPanel, 2},
    {18, 0, E::analogFxPanel, 3},
    {19, 36, E::sequencerPanel, 0},
    {20, 5, E::sequencerPanel, 1},
    {21, 0, -1, 0},
    {22, 3, -1, 0},
    {-1, 0, -1, 0},
    {-100, 2, -1, 0},
    {0, -1, -1, 0}, // negative indices are shown nowhere
    {9, -2, -1, 0},
    {11, 128, -1, 0}, // past every panel's parameters
};

TEST(SibrantEditorNotify, RoutesEachSourceToThePanelThatShowsIt)
{
    for (const auto& r : routes)
    {
        // The morph panel marks only what its controls show; its routing is
        // tested with its form (tests/forms/Sibrant/SynthPanelsTest.cpp).
        if (r.panel == E::morphPanel)
            continue;
        // A new editor for each row, since marks stay until taken and an earlier row's mark would
        // break the count of one below.
        SibrantEditor editor;
        editor.notifyParameterChanged(r.source, r.index, false);
        const auto got = marks(editor);
        if (r.panel < 0)
        {
            // The streamed message is evaluated only when the expectation fails, that is when got
            // has an element, so got[0] is valid there.
            EXPECT_TRUE(got.empty()) << "source " << r.source << " index " << r.index << ": " << got[0];
            // The panel flag is separate from the cell marks, so an ignored notification has to
            // leave both unset.
            for (int p = 0; p < E::panelCount; ++p)
                EXPECT_FALSE(editor.getDirtyTable(p)->isPanelDirty());
            continue;
        }
        // The LFO panel marks the LFO's rate knob whatever its parameter.
        const int index = r.panel == E::lfoPanel ? FourLFOs::rateParameter : r.index;
        // ASSERT rather than EXPECT, because got[0] on the next line needs an element. A failure
        // here ends the whole test, so later rows do not run.
        ASSERT_EQ(got.size(), 1u) << "source " << r.source << " index " << r.index;
        // For the row {16, 2} this expects index 2, sub-index 1 of the analog FX panel; for {12,
        // 4} it expects the rate parameter, not 4, at sub-index 1 of the LFO panel.
        EXPECT_EQ(got[0], cell(r.panel, index, r.subIndex)) << "source " << r.source << " index " << r.index;
        EXPECT_TRUE(editor.getDirtyTable(r.panel)->isPanelDirty());
        EXPECT_FALSE(editor.getDirtyTable(r.panel)->isLearnEnded(index, r.subIndex));
    }
}

// The wave synth flag is read when the notification arrives, so marks already made stay in the
// panel they went to when the view changes afterwards.
TEST(SibrantEditorNotify, SynthEditorPanelIsChosenAtTheTimeOfTheCall)
{
    SibrantEditor editor;
    for (int source : {9, 10})
    {
        editor.setWaveSynthView(true, false);
        editor.notifyParameterChanged(source, 2, false);
        editor.notifyParameterChanged(source, 12, false);
        editor.setWaveSynthView(false, true);
        // Sent with the wave synth view off, so index 0 belongs to the osc synth panel, while 2
        // and 12 above went to the wave synth panel.
        editor.notifyParameterChanged(source, 0, false);
    }
    EXPECT_TRUE(editor.getDirtyTable(E::waveSynthPanel)->isDirty(2, 0));
    EXPECT_TRUE(editor.getDirtyTable(E::waveSynthPanel)->isDirty(12, 0));
    EXPECT_FALSE(editor.getDirtyTable(E::waveSynthPanel)->isDirty(0, 0));
    EXPECT_TRUE(editor.getDirtyTable(E::oscSynthPanel)->isDirty(0, 0));
    EXPECT_FALSE(editor.getDirtyTable(E::oscSynthPanel)->isDirty(2, 0));

    editor.setWaveSynthView(true, false);
    // The refresh request follows the same flag, which has just been turned on again.
    editor.requestSynthFormRefresh();
    EXPECT_TRUE(editor.getDirtyTable(E::waveSynthPanel)->isRefreshPending());
    EXPECT_FALSE(editor.getDirtyTable(E::oscSynthPanel)->isRefreshPending());
}

TEST(SibrantEditorNotify, ControllerFlagEndsTheControlsLearnAndTicksTakeTheMarks)
{
    SibrantEditor editor;
    // Sources 4 and 5 reach the two effects panels at the same index, so the two tables differ
    // just in the controller flag, the last argument.
    editor.notifyParameterChanged(4, 2, true);
    editor.notifyParameterChanged(5, 2, false);
    ParameterDirtyTable* a = editor.getDirtyTable(E::effectsAPanel);
    ParameterDirtyTable* b = editor.getDirtyTable(E::effectsBPanel);
    EXPECT_TRUE(a->isLearnEnded(2, 0));
    EXPECT_FALSE(b->isLearnEnded(2, 0));

    // A tick takes each mark once.
    EXPECT_TRUE(a->takePanelDirty());
    EXPECT_FALSE(a->takePanelDirty());
    // The panel flag, the cell mark and the learn-ended mark are taken independently: the cell is
    // still dirty after the panel flag is gone, and learn-ended outlasts the cell mark.
    EXPECT_TRUE(a->takeDirty(2, 0));
    EXPECT_FALSE(a->takeDirty(2, 0));
    EXPECT_TRUE(a->takeLearnEnded(2, 0));
    EXPECT_FALSE(a->isLearnEnded(2, 0));
    EXPECT_TRUE(b->isDirty(2, 0));
    // Panel A's one cell was taken above, so clearing B leaves no marks in the editor.
    b->clear();
    EXPECT_TRUE(marks(editor).empty());
    // Both ends just outside the valid range give null, so a caller looping over panels has to
    // stay below panelCount.
    EXPECT_EQ(editor.getDirtyTable(E::panelCount), nullptr);
    EXPECT_EQ(editor.getDirtyTable(-1), nullptr);
}

TEST(SibrantEditorNotify, FloodFromOneThreadWhileAnotherTakesTheMarks)
{
    SibrantEditor editor;
    std::atomic<bool> done{false};
    const int rounds = 20000;

    std::thread audio([&] {
        // Makes 20000 * 23 calls, including the ignored sources -1 and 21. As 24 is even, odd
        // indices come with the controller flag set and even ones without: n = 25 gives index 1
        // and true.
        for (int n = 0; n < rounds; ++n)
            for (int source = -1; source <= 21; ++source)
                editor.notifyParameterChanged(source, n % 24, (n & 1) != 0);
        // Set after the last notification, so once the loop below sees it no more marks are
        // coming.
        done.store(true);
    });
    // The GUI tick: take marks while they arrive.
    long taken = 0;
    while (!done.load())
        for (int p = 0; p < E::panelCount; ++p)
        {
            ParameterDirtyTable* t = editor.getDirtyTable(p);
            // The panel flag is taken before the cells, so a mark arriving during the sweep can
            // raise it again for the next one. Taken afterwards, that signal would be lost.
            if (t->takePanelDirty())
                for (int s = 0; s < ParameterDirtyTable::subIndexCount; ++s)
                    for (int i = 0; i < 24; ++i)
                    {
                        taken += t->takeDirty(i, s);
                        t->takeLearnEnded(i, s);
                    }
        }
    // Join before counting what is left, and before the editor and the flag that the thread holds
    // by reference go out of scope.
    audio.join();
    // Notifications for a cell that is already marked merge, so the total depends on timing and
    // just its being above zero can be checked. Marks the loop had not reached when it ended are
    // counted by marks().
    EXPECT_GT(taken + static_cast<long>(marks(editor).size()), 0);

    // A mark made after the last take is still there for the next tick.
    editor.notifyParameterChanged(19, 3, true);
    EXPECT_TRUE(editor.getDirtyTable(E::sequencerPanel)->isDirty(3, 0));
    EXPECT_TRUE(editor.getDirtyTable(E::sequencerPanel)->isLearnEnded(3, 0));
}

// ---------------------------------------------------------------- view flags

TEST(SibrantEditorViews, DefaultsAreTheCollapsedViewWithTheInfoPanel)
{
    SibrantEditor editor;
    EXPECT_FALSE(editor.isOpen());
    EXPECT_TRUE(editor.isCollapsed());
    EXPECT_EQ(editor.getModel(), nullptr);
    for (int f = 0; f < E::viewFlagCount; ++f)
        EXPECT_EQ(editor.getViewFlag(f), f == E::infoPanelView) << f;
    for (int g = 0; g < E::groupFlagCount; ++g)
        EXPECT_TRUE(editor.getGroupFlag(g)) << g;
    EXPECT_FALSE(editor.getViewFlag(-1));
    EXPECT_FALSE(editor.getViewFlag(E::viewFlagCount));
    // Group flags start out true, so false here shows that the number was rejected.
    EXPECT_FALSE(editor.getGroupFlag(E::groupFlagCount));
}

TEST(SibrantEditorViews, EachSetterStoresItsOwnFlag)
{
    using Setter = void (*)(SibrantEditor&, bool);
    // The group field tells whether flag counts among the group flags or the view flags; the two
    // are numbered separately.
    struct Case
    {
        const char* name;
        Setter set;
        bool group;
        int flag;
    };
    const Case cases[] = {
        {"group patch bay", [](E& e, bool v) { e.setGroupPatchbayVisible(v); }, false, E::groupPatchbayView},
        {"mix", [](E& e, bool v) { e.setMixPanelVisible(v); }, false, E::mixPanelView},
        {"effects A", [](E& e, bool v) { e.setEffectsPanelVisible(0, v); }, false, E::effectsAView},
        {"effects B", [](E& e, bool v) { e.setEffectsPanelVisible(1, v); }, false, E::effectsBView},
        {"synth editor", [](E& e, bool v) { e.setSynthEditorVisible(v); }, false, E::synthEditorView},
        {"morph", [](E& e, bool v) { e.setMorphPanelVisible(v); }, false, E::morphPanelView},
        {"wave synth", [](E& e, bool v) { e.setWaveSynthView(v, true); }, false, E::waveSynthView},
        {"keyboard", [](E& e, bool v) { e.setKeyboardPanelVisible(v); }, false, E::keyboardPanelView},
        {"file player", [](E& e, bool v) { e.setFileplayerVisible(v); }, false, E::filePlayerView},
        {"LFO", [](E& e, bool v) { e.setLfoPanelVisible(v); }, false, E::lfoPanelView},
        {"analog FX", [](E& e, bool v) { e.setAnalogFxPanelVisible(v); }, false, E::analogFxPanelView},
        {"sequencer", [](E& e, bool v) { e.setSequencerPanelVisible(v); }, false, E::sequencerPanelView},
        {"info", [](E& e, bool v) { e.setInfoPanelVisible(v); }, false, E::infoPanelView},
        {"group displays", [](E& e, bool v) { e.setGroupDisplays(v, false); }, false, E::groupPatchbayView},
        {"output group", [](E& e, bool v) { e.setOutputVisible(v); }, true, E::outputGroup},
        {"input A group", [](E& e, bool v) { e.setInputAVisible(v); }, true, E::inputAGroup},
        {"input B group", [](E& e, bool v) { e.setInputBVisible(v); }, true, E::inputBGroup},
        {"synth group", [](E& e, bool v) { e.setSynthPanelsVisible(v); }, true, E::synthGroup},
    };
    // Both values are tried because one of them equals the flag's default and would pass even if
    // the setter did nothing.
    for (const auto& c : cases)
        for (bool value : {true, false})
        {
            SibrantEditor editor;
            const bool wasCollapsed = editor.isCollapsed();
            c.set(editor, value);
            for (int f = 0; f < E::viewFlagCount; ++f)
            {
                // For "mix" with true, the mix and info flags are expected true and the others
                // false; for "info" with false, no view flag remains set.
                const bool expected = (!c.group && f == c.flag) ? value : f == E::infoPanelView;
                EXPECT_EQ(editor.getViewFlag(f), expected) << c.name << " " << value << " flag " << f;
            }
            for (int g = 0; g < E::groupFlagCount; ++g)
                EXPECT_EQ(editor.getGroupFlag(g), (c.group && g == c.flag) ? value : true) << c.name << " group " << g;
            EXPECT_EQ(editor.isCollapsed(), wasCollapsed) << c.name;
        }
}

TEST(SibrantEditorViews, CollapsingKeepsTheViewFlags)
{
    SibrantEditor editor;
    // A new editor starts collapsed, so it is expanded first to make the later collapse a real
    // change.
    editor.setCollapsed(false);
    editor.setLfoPanelVisible(true);
    editor.setMorphPanelVisible(true);
    editor.setCollapsed(true);
    EXPECT_TRUE(editor.isCollapsed());
    editor.setCollapsed(false);
    EXPECT_FALSE(editor.isCollapsed());
    EXPECT_TRUE(editor.getViewFlag(E::lfoPanelView));
    EXPECT_TRUE(editor.getViewFlag(E::morphPanelView));
}

TEST(SibrantEditorViews, UnchangedEffectsFlagRefreshesThatPanel)
{
    SibrantEditor editor;
    editor.setEffectsPanelVisible(0, true); // changed: no refresh request
    EXPECT_FALSE(editor.getDirtyTable(E::effectsAPanel)->isRefreshPending());
    editor.setEffectsPanelVisible(0, true); // unchanged: the panel re-reads
    EXPECT_TRUE(editor.getDirtyTable(E::effectsAPanel)->isRefreshPending());
    EXPECT_FALSE(editor.getDirtyTable(E::effectsBPanel)->isRefreshPending());
    // Channel B's flag is still at its default of false, which makes this call an unchanged one.
    editor.setEffectsPanelVisible(7, false); // any channel but 0 is B; unchanged
    EXPECT_TRUE(editor.getDirtyTable(E::effectsBPanel)->isRefreshPending());
}

} // namespace
