// The panel's two context menus: their rows, opened by a right click on a
// depth knob (the full menu) or on another learnable knob (the MIDI menu),
// and what choosing each row does to the panel and the instrument, chosen
// by clicks on the open menu through the form manager.
#include "BoundPanel.h"

#include "Control Rate Modules/ControlRateModule.h"
#include "Synth/MidiReceiver.h"

using namespace boundtest;

namespace {

using Rows = std::vector<std::string>;

// Drives the panel through real pointer events and reads the results from the instrument. The open
// helpers return the panel's own menu object, which is the same one at each opening, so a test may
// keep the reference and look at its rows again after reopening. It holds until the panel detaches
// its resources, when the getters turn null.
class ContextMenu : public BoundPanelTest
{
protected:
    // A right press on the depth knob opens the full menu.
    const PopupMenu_KGL& openFullMenu()
    {
        press(depthRect.left + 5, depthRect.top + 5, MouseButton_UIA::right);
        release(depthRect.left + 5, depthRect.top + 5, MouseButton_UIA::right);
        return *panel.getContextMenu();
    }
    // A right click on the knob opens the MIDI menu on the release.
    const PopupMenu_KGL& openMidiMenu()
    {
        press(knobRect.left + 5, knobRect.top + 5, MouseButton_UIA::right);
        release(knobRect.left + 5, knobRect.top + 5, MouseButton_UIA::right);
        return *panel.getMidiMenu();
    }
    bool assigning() { return app().assignMode; }
    ControlRateModule* assigned() { return app().assignSource; }
    // The mixer is the object this panel edits, so its receiver is the one a learn request from
    // the panel has to arm.
    MidiReceiver& mixerReceiver() { return *app().mixer; }
};

TEST_F(ContextMenu, TheFullMenuListsLearningTheSourcesWithTheirAmountsAndClearAll)
{
    // Truncated toward zero; the plus sign follows the amount, not the
    // percentage shown.
    panel.amounts = {0.005f, 0.0f, -0.257f, 0.5f, 1.0f, -1.0f, 0.999f, -0.001f, 0.25f, -0.5f};
    const PopupMenu_KGL& menu = openFullMenu();
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.getId(), SibrantForm::contextMenuId);
    EXPECT_EQ(panel.getMenuControl(), panel.depth);
    EXPECT_EQ(panel.calls, Rows{"amounts 5"}) << "the amounts of the knob's own parameter";
    // Row numbers used throughout this file come from this list: 0 and 1 are the MIDI rows, 3
    // leaves assignment mode, 5 to 14 are the ten sources (row minus 5 is the source index), 16 is
    // Clear All, and 2, 4 and 15 are separators. For the rounding, 0.005 gives 0.5 percent and
    // shows +0%, while -0.001 shows 0% without a sign.
    EXPECT_EQ(rows(menu), (Rows{"MIDI Learn", "Clear MIDI Assignment", "-", "Exit Assignment Mode", "-",
                                "LFO        1 =  +0%", "LFO        2 =  0%", "LFO        3 =  -25%",
                                "LFO        4 =  +50%", "Seq        1 =  +100%", "Seq        2 =  -100%",
                                "Env Fol      A =  +99%", "Env Fol      B =  0%", "Voiced/Un  A =  +25%",
                                "Voiced/Un  B =  -50%", "-", "Clear All"}));
    // Opened where the pointer went down, on top of every form.
    EXPECT_EQ(menu.getMenuRect().left, depthRect.left + 5);
    EXPECT_EQ(menu.getMenuRect().top, depthRect.top + 5);
    EXPECT_TRUE(menu.isOnOverlay());
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), &menu);
}

// A value that is not a number has to come out as a plain 0% with no sign. For the huge amount
// just the first 17 characters are compared, up to and including the plus sign, so the digits that
// follow are left open.
TEST_F(ContextMenu, ADamagedAmountShowsAsNoModulation)
{
    panel.amounts.fill(0.0f);
    panel.amounts[0] = std::nanf("");
    panel.amounts[1] = 1e30f;
    const PopupMenu_KGL& menu = openFullMenu();
    EXPECT_EQ(rows(menu)[5], "LFO        1 =  0%");
    EXPECT_EQ(rows(menu)[6].substr(0, 17), "LFO        2 =  +");
}

// One row of the choice table: the state before the click, the menu row clicked, and the panel
// calls and assignment state expected after it. sourceAfter is an index into the instrument's
// sources, not a menu row.
struct ChoiceRow
{
    const char* what;
    std::int32_t item;
    bool assigningBefore;
    Rows calls; // after "amounts 5"
    bool assigningAfter;
    int sourceAfter; // -1: none
    bool menuStaysOpen;
};

// Lets googletest print a failing parameter by its description instead of its raw bytes. It has to
// stay in the same namespace as ChoiceRow to be found.
std::ostream& operator<<(std::ostream& out, const ChoiceRow& row)
{
    return out << row.what;
}

// Sources follow from the row number: row 9 is source 9 - 5 = 4, and row 14 is source 9. Row 0 is
// left to a test of its own, since it changes the knob's learning state and the receiver. The
// separators must keep the menu open and leave mode and source as they were, which is why one of
// them starts with source 2 assigned.
const ChoiceRow choiceRows[] = {
    {"Clear MIDI Assignment", 1, false, {"clear midi 5"}, false, -1, false},
    {"Exit Assignment Mode", 3, true, {}, false, -1, false},
    {"the first source starts assigning it", 5, false, {}, true, 0, false},
    {"a source line while another source is assigned switches to it", 9, true, {}, true, 4, false},
    {"the last source", 14, false, {}, true, 9, false},
    {"Clear All clears the parameter's amounts and ends assigning", 16, true, {"clear modulation 5"}, false, -1,
     false},
    {"the first separator", 2, true, {}, true, 2, true},
    {"the second separator", 4, false, {}, false, -1, true},
    {"the separator before Clear All", 15, false, {}, false, -1, true},
};

class FullMenuChoice : public ContextMenu, public ::testing::WithParamInterface<ChoiceRow>
{
};

TEST_P(FullMenuChoice, DoesWhatTheRowSays)
{
    const ChoiceRow& row = GetParam();
    // Set on the instrument directly, so nothing is added to the panel's calls. Source 2 differs
    // from the sources the table's rows choose, which makes a switch visible.
    if (row.assigningBefore)
        app().setAssignMode(true, app().sources[2]);
    const PopupMenu_KGL& menu = openFullMenu();
    choose(menu, row.item);
    // Opening the menu already asked for the amounts, so that call precedes whatever the row
    // causes.
    Rows expected{"amounts 5"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(panel.calls, expected);
    EXPECT_EQ(assigning(), row.assigningAfter);
    EXPECT_EQ(assigned(), row.sourceAfter < 0 ? nullptr : app().sources[row.sourceAfter]);
    EXPECT_EQ(menu.isOpen(), row.menuStaysOpen);
    EXPECT_FALSE(panel.depth->isLearning());
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FullMenuChoice, ::testing::ValuesIn(choiceRows));

// Learning is a toggle on row 0, whose text follows the state of the knob at each opening. The
// calls pile up over the whole test, so every checked opening adds another "amounts 5". Ending
// reaches the panel as a learn request with index -1, which also takes the receiver's target back
// to -1.
TEST_F(ContextMenu, TheLearnLineArmsTheInstrumentAndExitMidiLearnEndsIt)
{
    const PopupMenu_KGL& menu = openFullMenu();
    choose(menu, 0);
    EXPECT_TRUE(panel.depth->isLearning());
    EXPECT_EQ(panel.calls, (Rows{"amounts 5", "learn 5"}));
    EXPECT_EQ(mixerReceiver().getLearnTarget(), depthLocal);
    EXPECT_TRUE(mixerReceiver().isLearnArmed());
    EXPECT_FALSE(app().synth->isLearnArmed()) << "only the panel's receiver is armed";

    openFullMenu();
    EXPECT_EQ(rows(menu)[0], "Exit MIDI Learn");
    choose(menu, 0);
    EXPECT_FALSE(panel.depth->isLearning());
    EXPECT_EQ(panel.calls, (Rows{"amounts 5", "learn 5", "amounts 5", "learn -1"}));
    EXPECT_EQ(mixerReceiver().getLearnTarget(), -1) << "no learn pending";
    openFullMenu();
    EXPECT_EQ(rows(menu)[0], "MIDI Learn");
}

// The same toggle through the short menu, with the knob's index 17 in place of 5. Clearing the
// assignment in between must not end learning, so the third opening still finds a learn to exit.
TEST_F(ContextMenu, TheMidiMenuOfAKnobLearnsAndClears)
{
    const PopupMenu_KGL& menu = openMidiMenu();
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.getId(), SibrantForm::midiMenuId);
    EXPECT_EQ(panel.getMenuControl(), panel.knob);
    EXPECT_EQ(rows(menu), (Rows{"MIDI Learn", "Clear MIDI Assignment"}));
    EXPECT_TRUE(panel.calls.empty()) << "the MIDI menu asks for no amounts";

    choose(menu, 0);
    EXPECT_TRUE(panel.knob->isLearning());
    EXPECT_EQ(mixerReceiver().getLearnTarget(), knobLocal);
    EXPECT_TRUE(mixerReceiver().isLearnArmed());

    openMidiMenu();
    EXPECT_EQ(rows(menu), (Rows{"Exit MIDI Learn", "Clear MIDI Assignment"}));
    choose(menu, 1);
    EXPECT_EQ(panel.calls, (Rows{"learn 17", "clear midi 17"}));
    EXPECT_TRUE(panel.knob->isLearning()) << "clearing the assignment leaves learning on";

    openMidiMenu();
    choose(menu, 0);
    EXPECT_FALSE(panel.knob->isLearning());
    EXPECT_EQ(mixerReceiver().getLearnTarget(), -1);
}

// The panel's answer to the menus' notifications, without a menu ever
// opened (so without a control the menu belongs to).
TEST_F(ContextMenu, WithoutAMenuControlOnlyTheAssignmentRowsAct)
{
    app().setAssignMode(true, app().sources[1]);
    // Builds the notification by hand and passes it straight to the panel. The result tells
    // whether the panel took the event as its own, which is separate from whether anything
    // happened.
    const auto chose = [&](std::uint32_t menuId, std::int32_t item) {
        PopupMenuNotification record;
        record.itemIndex = item;
        record.menu = menuId == SibrantForm::contextMenuId ? panel.getContextMenu() : panel.getMidiMenu();
        return panel.onControlEvent(menuId, PopupMenu_KGL::chosen, &record);
    };
    ASSERT_EQ(panel.getMenuControl(), nullptr);
    // The learn, clear, separator and Clear All rows are all taken but have no effect without a
    // control. The MIDI menu's rows below differ: they are not even taken.
    for (const std::int32_t item : {0, 1, 2, 4, 15, 16})
        EXPECT_TRUE(chose(SibrantForm::contextMenuId, item)) << item;
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_TRUE(assigning()) << "Clear All without a control does nothing";
    EXPECT_EQ(assigned(), app().sources[1]);
    for (const std::int32_t item : {0, 1})
        EXPECT_FALSE(chose(SibrantForm::midiMenuId, item)) << item;
    EXPECT_TRUE(panel.calls.empty());

    // Row 7 is source 7 - 5 = 2. Source rows and the exit row act on the instrument alone, so they
    // work without a control.
    EXPECT_TRUE(chose(SibrantForm::contextMenuId, 7));
    EXPECT_EQ(assigned(), app().sources[2]);
    EXPECT_TRUE(chose(SibrantForm::contextMenuId, 3));
    EXPECT_FALSE(assigning());

    // Other messages, rows and controls are not the menus' business.
    PopupMenuNotification record;
    // Row 3 would end assignment mode if either event were handled, so the mode still being on
    // afterwards shows that both were ignored. The mode has to be switched on again first, as the
    // exit row above ended it.
    record.itemIndex = 3;
    app().setAssignMode(true, app().sources[1]);
    EXPECT_FALSE(panel.onControlEvent(SibrantForm::contextMenuId, PopupMenu_KGL::dismissed, &record));
    EXPECT_FALSE(panel.onControlEvent(knobId, PopupMenu_KGL::chosen, &record));
    EXPECT_TRUE(assigning());
    // One past the last row, 16, and one below the first.
    EXPECT_FALSE(chose(SibrantForm::contextMenuId, 17));
    EXPECT_FALSE(chose(SibrantForm::contextMenuId, -1));
}

TEST_F(ContextMenu, TheMenusLiveFromBuildToDetachingTheResources)
{
    ASSERT_NE(panel.getContextMenu(), nullptr);
    ASSERT_NE(panel.getMidiMenu(), nullptr);
    EXPECT_EQ(panel.getMidiMenu()->getId(), SibrantForm::midiMenuId);
    // Detaching happens with a menu open, so that the toolkit's current menu has to be cleared as
    // well as the panel's pointers.
    openFullMenu();
    panel.detachResources();
    EXPECT_EQ(panel.getContextMenu(), nullptr);
    EXPECT_EQ(panel.getMidiMenu(), nullptr);
    EXPECT_EQ(panel.getMenuControl(), nullptr);
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr) << "the open menu went with its panel";
    // Without menus a right click opens nothing.
    panel.attachResources();
    // Pressed directly and not through openFullMenu, which would dereference the menu pointer that
    // is now null. Attaching the resources again does not bring the menus back.
    press(depthRect.left + 5, depthRect.top + 5, MouseButton_UIA::right);
    EXPECT_EQ(PopupMenu_KGL::getCurrentMenu(), nullptr);
}

} // namespace
