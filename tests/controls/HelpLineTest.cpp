// The help line the bound controls fill while the pointer is over them:
// name, value text, help text and MIDI assignment, in the header's four
// labels, for every kind of bound control on a real panel, with the
// pointer moved there through the form manager.
#include "BoundPanel.h"

#include <functional>

using namespace boundtest;

namespace {

// One control and the four texts expected while the pointer is over it. The texts are turned into
// std::string for the comparison, so none may be null.
struct HelpRow
{
    const char* what;
    // Prepares the panel and answers the control the pointer goes to.
    std::function<Control_KGL*(TestPanel&, SibrantApp&)> setUp;
    // The match is exact, including trailing spaces such as those in "Mix B Pan " and "NO MIDI
    // ASSIGNED ".
    const char* name;
    const char* value;
    const char* help;
    const char* midi;
};

// GoogleTest prints a parameter through this operator when a row fails; without it the message
// would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const HelpRow& row)
{
    return out << row.what;
}

// Stands for a label the control must not write: it still holds the marker text that resetLabels
// put there.
const char* const u = untouched;

// The lambdas return different control types, which std::function converts to Control_KGL*. Each
// one changes just the panel state its row depends on.
const HelpRow helpRows[] = {
    {"a knob whose texts were never set", [](TestPanel& p, SibrantApp&) { return p.knob; }, "Kolm", u, "Kolm",
     "NO MIDI ASSIGNED "},
    {"a switch made without texts", [](TestPanel& p, SibrantApp&) { return p.bareSwitch; }, "????", u,
     "no help available", u},
    {"a switch shows name and help, never a value or a MIDI line",
     [](TestPanel& p, SibrantApp&) {
         // A parameter and a learnt controller are both set up, so the untouched value and MIDI
         // labels show that a switch ignores them, not that there was nothing to show.
         p.namedSwitch->setAutomationIndex(18);
         p.receiverState = 16;
         p.assignment = 7;
         return p.namedSwitch;
     },
     "Mix B Pan ", u, "pan signal B", u},
    {"an automatable knob shows the parameter's value text",
     [](TestPanel& p, SibrantApp& app) {
         // The pan text runs from the middle: 0.75 lies halfway between centre and the upper end,
         // hence "+ 50".
         app.setParameterByIndex(18, 0.75f);
         p.knob->setAutomationIndex(18);
         return p.knob;
     },
     "Mix B Pan ", "+ 50", "pan signal B", "NO MIDI ASSIGNED "},
    {"a knob that follows its parameter's name fetches it again",
     [](TestPanel& p, SibrantApp& app) {
         app.setParameterByIndex(18, 0.75f);
         p.knob->setAutomationIndex(18);
         // The old name is stored first, so the expected "Mix B Pan " can only appear if the knob
         // replaces it with the parameter's name.
         p.knob->setName("old name");
         p.knob->setNameFollowsParameter(true);
         return p.knob;
     },
     "Mix B Pan ", "+ 50", "pan signal B", "NO MIDI ASSIGNED "},
    {"a knob keeps the name it was given otherwise",
     [](TestPanel& p, SibrantApp&) {
         p.knob->setAutomationIndex(18);
         p.knob->setName("old name");
         return p.knob;
     },
     "old name", "  0", "pan signal B", "NO MIDI ASSIGNED "},
    {"a learnt controller on an omni receiver",
     [](TestPanel& p, SibrantApp&) {
         // Receiver state 16 reads as OMNI, while 0 to 15 are channels counted from zero: 4 is
         // shown as channel 5 and 15 as channel 16.
         p.receiverState = 16;
         p.assignment = 7;
         return p.knob;
     },
     "Kolm", u, "Kolm", "MIDI CC = 7  CHAN = OMNI  "},
    {"a learnt controller on channel 5",
     [](TestPanel& p, SibrantApp&) {
         p.receiverState = 4;
         p.assignment = 12;
         return p.knob;
     },
     "Kolm", u, "Kolm", "MIDI CC = 12  CHAN = 5  "},
    {"nothing learnt on an omni receiver",
     [](TestPanel& p, SibrantApp&) {
         // The assignment keeps the value the fixture gave it; a receiver alone does not produce a
         // controller line.
         p.receiverState = 16;
         return p.knob;
     },
     "Kolm", u, "Kolm", "NO MIDI ASSIGNED "},
    {"a knob that is not learnable, no receiver",
     [](TestPanel& p, SibrantApp&) {
         // The learnt number 9 must not appear: a knob that is not learnable shows its own
         // controller, 1, and without a receiver the channel reads OFF.
         p.assignment = 9;
         return p.fixedKnob;
     },
     "Kolm", u, "Kolm", "MIDI CC = 1  CHAN = OFF  "},
    {"a knob that is not learnable, channel 16",
     [](TestPanel& p, SibrantApp&) {
         p.receiverState = 15;
         return p.fixedKnob;
     },
     "Kolm", u, "Kolm", "MIDI CC = 1  CHAN = 16  "},
    {"a depth knob shows the knob's MIDI line",
     [](TestPanel& p, SibrantApp&) {
         p.receiverState = 0;
         p.assignment = 3;
         return p.depth;
     },
     "Kolm", u, "Kolm", "MIDI CC = 3  CHAN = 1  "},
    {"a menu button", [](TestPanel& p, SibrantApp&) { return p.menu; }, "Choose NumGroups", u,
     "Select number of Groups", u},
    {"a bound label", [](TestPanel& p, SibrantApp&) { return p.label; }, "CPU load", u, "estimated CPU usage", u},
    {"a text edit", [](TestPanel& p, SibrantApp&) { return p.text; }, "preset name", u, "edit preset name", u},
    {"a value edit", [](TestPanel& p, SibrantApp&) { return p.value; }, "tempo", u, "tempo display", u},
    {"a key-point button has no panel to ask for values or MIDI",
     [](TestPanel& p, SibrantApp&) {
         // Receiver and assignment would give any learnable knob a MIDI line, so the untouched
         // label shows that this button does not ask for them.
         p.receiverState = 16;
         p.assignment = 7;
         return p.fade;
     },
     "Key Point 1", u, "right click = load snapshot", u},
};

// HelpLineEdges reuses this fixture with TEST_F, where no row exists, so the helpers here must not
// call GetParam.
class HelpLine : public BoundPanelTest, public ::testing::WithParamInterface<HelpRow>
{
protected:
    void hoverCentreOf(const Control_KGL& control)
    {
        const Rect& r = control.getRect();
        move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Puts the marker text into all four labels, so that a later comparison tells a label written
    // by the control from one left alone.
    void resetLabels()
    {
        for (const std::uint32_t id : {nameLabelId, valueLabelId, helpLabelId, midiLabelId})
            dynamic_cast<LabelControl_KGL*>(panel.getControl(id))->setText(untouched);
    }
    std::vector<std::string> helpLine() const
    {
        // The order, name, value, help, MIDI, has to match the expected lists in the tests.
        return {labelText(nameLabelId), labelText(valueLabelId), labelText(helpLabelId), labelText(midiLabelId)};
    }
};

TEST_P(HelpLine, ThePointerOverTheControlFillsTheFourLabels)
{
    const HelpRow& row = GetParam();
    Control_KGL* control = row.setUp(panel, app());
    ASSERT_NE(control, nullptr);
    // Has to follow setUp, since preparing a control can already write labels: setName, for one,
    // shows its text at once.
    resetLabels();
    hoverCentreOf(*control);
    // Confirms that the pointer really reached this control and not a neighbour; otherwise the
    // label check could be about the wrong one.
    EXPECT_EQ(panel.getHoverControl(), control);
    EXPECT_EQ(helpLine(), (std::vector<std::string>{row.name, row.value, row.help, row.midi}));

    // Leaving empties all four, also those the control did not write.
    moveAway();
    EXPECT_EQ(helpLine(), (std::vector<std::string>{"", "", "", ""}));
}

// Each row runs as a test of its own with a new fixture object, so a failing row does not stop the
// others.
INSTANTIATE_TEST_SUITE_P(EveryKindOfControl, HelpLine, ::testing::ValuesIn(helpRows));

using HelpLineEdges = HelpLine;

TEST_F(HelpLineEdges, BuildingThePanelLeavesTheHelpLineAsTheFormHadIt)
{
    // Read without resetLabels on purpose: the marker has to be the text the form itself came
    // with.
    EXPECT_EQ(helpLine(), (std::vector<std::string>{u, u, u, u}));
}

// The form only routes the pointer to shown controls; a hidden control gets
// enter and leave only when something else sends them.
TEST_F(HelpLineEdges, HiddenSwitchesLabelsAndEditsIgnoreThePointerAHiddenMenuButtonDoesNot)
{
    // The list type is spelled out because the four pointers have different types, from which no
    // common one would be deduced.
    for (Control_KGL* c : std::initializer_list<Control_KGL*>{panel.namedSwitch, panel.label, panel.text, panel.value}) {
        c->setVisible(false);
        resetLabels();
        MouseEvent e = kgltest::mouseEvent(c->getRect().left, c->getRect().top);
        c->send(ControlMessage_KGL::pointerEnter, &e);
        c->send(EventNumber_UIA::mouseMove, &e);
        EXPECT_EQ(helpLine(), (std::vector<std::string>{u, u, u, u})) << c->getId();
        // The leave is ignored as well; a control that cleared the line here would wipe texts it
        // had not written.
        c->send(ControlMessage_KGL::pointerLeave, &e);
        EXPECT_EQ(helpLine(), (std::vector<std::string>{u, u, u, u})) << c->getId();
    }
    panel.menu->setVisible(false);
    resetLabels();
    MouseEvent e = kgltest::mouseEvent(0, 0);
    // Sent straight to the button, past the form's routing, so the event's position at 0, 0 does
    // not matter.
    panel.menu->send(ControlMessage_KGL::pointerEnter, &e);
    EXPECT_EQ(helpLine(), (std::vector<std::string>{"Choose NumGroups", u, "Select number of Groups", u}));
    panel.menu->send(ControlMessage_KGL::pointerLeave, &e);
    EXPECT_EQ(helpLine(), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(HelpLineEdges, AKnobOnThePlainPanelBaseIsLearnableWithoutAssignment)
{
    SibrantForm base;
    base.setModel(&app());
    base.setResourceManager(&resources.set);
    ASSERT_TRUE(base.create(panelFormId));
    LabelControl_KGL* midi = dynamic_cast<LabelControl_KGL*>(base.getControl(midiLabelId));
    // Only the MIDI label is handed over; entering the knob has to cope with the other three being
    // null.
    base.setHelpLine(nullptr, nullptr, nullptr, midi);
    QDSelectorKnob* knob = QDSelectorKnob::create(&base, knobId);
    ASSERT_NE(knob, nullptr);
    // The plain base answers -1 to both questions, and the knob turns that into the "nothing
    // assigned" text instead of a controller line.
    EXPECT_EQ(base.findMidiAssignment(0, knob), -1);
    EXPECT_EQ(base.getMidiReceiverState(), -1);
    MouseEvent e = kgltest::mouseEvent(knobRect.left, knobRect.top);
    EXPECT_TRUE(knob->send(ControlMessage_KGL::pointerEnter, &e)) << "the knob answers the enter itself";
    EXPECT_EQ(midi->getText(), "NO MIDI ASSIGNED ");
}

TEST_F(HelpLineEdges, AMoveOverAKnobBringsOnlyTheMidiLineUpToDate)
{
    const Rect& r = panel.knob->getRect();
    move(r.left + 1, r.top + 1);
    // The first move entered the knob and filled all labels. With the markers back and the MIDI
    // state changed afterwards, what is written next comes from the second move alone.
    resetLabels();
    panel.receiverState = 16;
    panel.assignment = 64;
    move(r.left + 2, r.top + 2);
    EXPECT_EQ(helpLine(), (std::vector<std::string>{u, u, u, "MIDI CC = 64  CHAN = OMNI  "}));
}

TEST_F(HelpLineEdges, AValueTextIsWrittenOnlyWhenItChangedComparedWhole)
{
    LabelControl_KGL* shown = panel.getValueLabel();
    ASSERT_EQ(panel.knob->getValueDisplay(), shown) << "the knob writes into the panel's value label";
    // The two long texts share 19 characters and part at the 20th, so comparing a shortened copy
    // would take them for the same.
    const std::string longText = "-12.5 dB at 1234.5 Hz";
    const std::string otherLongText = "-12.5 dB at 1234.5 kHz";
    for (const std::string& text : {std::string("0.25"), longText}) {
        panel.knob->showValueText(text.c_str());
        EXPECT_EQ(shown->getText(), text);
        // Written by someone else meanwhile: the same text again is not
        // written a second time.
        shown->setText(untouched);
        // The knob compares with the text it last showed, not with what the label holds now, so
        // the marker stays.
        panel.knob->showValueText(text.c_str());
        EXPECT_EQ(shown->getText(), untouched) << text;
    }
    panel.knob->showValueText(otherLongText.c_str());
    EXPECT_EQ(shown->getText(), otherLongText) << "texts that share their first 15 characters still differ";

    QDSelectorKnob* ownDisplay = panel.fixedKnob;
    auto* plain = dynamic_cast<LabelControl_KGL*>(panel.getControl(plainLabelId));
    ownDisplay->setValueDisplay(plain);
    ownDisplay->showValueText("7 Hz");
    EXPECT_EQ(plain->getText(), "7 Hz");
    // Without a display of its own the knob drops the text, and the label it used before keeps "7
    // Hz".
    ownDisplay->setValueDisplay(nullptr);
    ownDisplay->showValueText("8 Hz");
    EXPECT_EQ(plain->getText(), "7 Hz");
}

TEST_F(HelpLineEdges, TextsAreCutToTheirFields)
{
    const std::string longName(100, 'n');
    const std::string longHelp(200, 'h');
    panel.knob->setName(longName.c_str());
    panel.knob->setHelp(longHelp.c_str());
    // The temporary string is gone after this statement, so the knob must hold its own copy for
    // the checks below.
    panel.knob->setValueText(std::string(50, 'v').c_str());
    EXPECT_EQ(std::string(panel.knob->getName()), longName.substr(0, 63));
    EXPECT_EQ(std::string(panel.knob->getHelp()), longHelp.substr(0, 127));
    EXPECT_EQ(std::string(panel.knob->getValueText()), std::string(31, 'v'));
    EXPECT_EQ(labelText(nameLabelId), longName.substr(0, 63)) << "setName shows the kept text at once";
    EXPECT_EQ(labelText(valueLabelId), std::string(31, 'v'));
}

TEST_F(HelpLineEdges, OnlyAutomatableControlsTellTheHost)
{
    const auto automated = [&] { return instance.hostCalls(audioMasterOpcode::automate); };
    // Counted from here, since calls made while the panel was built are not this test's concern.
    const int before = automated();
    panel.knob->automate(0.5f);
    EXPECT_EQ(automated(), before) << "automation index -1";
    panel.knob->setAutomationIndex(18);
    panel.knob->automate(0.5f);
    EXPECT_EQ(automated(), before + 1);
    panel.fade->automate(0.5f);
    EXPECT_EQ(automated(), before + 1) << "no owner, no host container";
}

} // namespace
