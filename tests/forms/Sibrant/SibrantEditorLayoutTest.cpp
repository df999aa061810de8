// The editor as the form manager of its window, with the library's own
// forms: which panels each view shows, where they stand, the caps and the
// connector the layout shows, and the content size the window and the host
// are given.
#include "forms/Sibrant/SibrantEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "Control_KGL.h"
#include "EditorForms.h"
#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"
#include "Lumivant APP/SibrantApp.h"
#include "ResourceManager_KGL.h"

namespace {

using E = SibrantEditor;

// Finds the form by its address, since the form id is not enough: input A and input B share one,
// as do the two effects panels. Spacers are numbered from 1 in the names, so getSpacer(0) is
// "spacer1". A form that matches nothing gives "?", which fails the comparison with the expected
// list.
std::string nameOf(SibrantEditor& editor, const Form_KGL* form)
{
    if (form == &editor.getHeader())
        return "header";
    if (form == &editor.getInfoPanel())
        return "info";
    if (form == &editor.getClosingStrip())
        return "strip";
    for (int s = 0; s < E::spacerCount; ++s)
        if (form == &editor.getSpacer(s))
            return "spacer" + std::to_string(s + 1);
    // The panels by their place in the editor.
    static const std::pair<E::Panel, const char*> panels[] = {
        {E::mixPanel, "MIX"},           {E::outputPanel, "OUTPUT"},        {E::groupPatchPanel, "GROUP PATCH"},
        {E::inputAPanel, "INPUT A"},    {E::inputBPanel, "INPUT B"},       {E::effectsAPanel, "EFFECTS A"},
        {E::effectsBPanel, "EFFECTS B"}, {E::filePlayerPanel, "TAPE"},     {E::analogFxPanel, "ANALOG FX"},
        {E::morphPanel, "MORPH"},        {E::oscSynthPanel, "OSC SYNTH"},  {E::waveSynthPanel, "WAVE SYNTH"},
        {E::keyboardPanel, "KEYBOARD"},  {E::lfoPanel, "LFO"},             {E::sequencerPanel, "SEQUENCER"},
    };
    for (const auto& [panel, name] : panels)
        if (form == editor.getPanel(panel))
            return name;
    return "?";
}

// "form@y" for every active form of the manager, top down.
std::vector<std::string> shown(SibrantEditor& editor)
{
    // The numeric top is kept beside the text so that the sort goes by position; sorting the texts
    // would order them by name. Forms with the same top are ordered by name, so an overlap still
    // gives a repeatable list.
    std::vector<std::pair<std::int32_t, std::string>> forms;
    for (std::uint32_t i = 0; i < editor.getFormCount(); ++i) {
        const auto* e = editor.getEntry(i);
        // Forms stay in the manager while hidden, so inactive entries have to be skipped here.
        if (e->form->isActive())
            forms.emplace_back(e->rect.top, nameOf(editor, e->form) + "@" + std::to_string(e->rect.top));
    }
    std::sort(forms.begin(), forms.end());
    std::vector<std::string> out;
    for (const auto& f : forms)
        out.push_back(f.second);
    return out;
}

Point contentOf(const SibrantEditor& editor)
{
    Point p;
    editor.getContentSize(p);
    return p;
}

// One view as the header's switches and the instrument's modes set it.
struct View
{
    bool collapsed = false;
    bool info = false;
    // The order is output, input A, input B, synth panels. {{true, false, false, true}} therefore
    // shows the output group without the inputs and leaves the synth panels allowed.
    std::array<bool, E::groupFlagCount> groups{{true, true, true, true}};
    std::vector<int> flags; // view flags switched on besides the info panel
    // True when input B plays the synthesizer, false when it is live. The synth panels need this
    // as well as their group flag.
    bool synthOnB = false;
};

// Arguments left out mean every group on, no extra view flags and input B live.
View view(bool collapsed, bool info, std::array<bool, E::groupFlagCount> groups = {{true, true, true, true}},
          std::vector<int> flags = {}, bool synthOnB = false)
{
    return View{collapsed, info, groups, std::move(flags), synthOnB};
}

// Links an app, its resources and an editor by plain pointers, as the editor needs them before
// open(). Tests call open() themselves, then apply() to set a whole view, and read the result
// through shown(), contentOf() and capShown().
class SibrantEditorLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // its resources.
        ASSERT_TRUE(resources.open(1, 1));
        app.resources = &resources;
        app.editor = &editor;
        // The app must already know its resources when the editor opens; without them open() adds
        // no forms, as the last test shows.
        editor.setModel(&app);
    }
    void TearDown() override { resources.close(); }

    // Brings the editor from whatever state it had to exactly this view. One editor goes through
    // many views in a row, so flags of the view before must be switched off first and the listed
    // ones switched on after that.
    void apply(const View& v)
    {
        app.inputBIsSynth.store(v.synthOnB);
        editor.setInfoPanelVisible(v.info);
        editor.setOutputVisible(v.groups[E::outputGroup]);
        editor.setInputAVisible(v.groups[E::inputAGroup]);
        editor.setInputBVisible(v.groups[E::inputBGroup]);
        editor.setSynthPanelsVisible(v.groups[E::synthGroup]);
        // The info panel is left out because v.info has already set it, and the wave synth because
        // its setter takes a second argument and is called separately below.
        for (int f = 0; f < E::viewFlagCount; ++f)
            if (f != E::infoPanelView && f != E::waveSynthView)
                switchFlag(f, false);
        editor.setWaveSynthView(false, false);
        // Flags are switched on in the order listed. The wave synth case relies on that to switch
        // on the synth editor first and the wave synth view after it.
        for (int f : v.flags)
            switchFlag(f, true);
        editor.setCollapsed(v.collapsed);
    }

    // Maps a view flag to its setter. The info panel's flag ends in the default branch and does
    // nothing, so a view asks for that panel through View::info and not through its flag list.
    void switchFlag(int flag, bool on)
    {
        switch (flag) {
        case E::groupPatchbayView: editor.setGroupPatchbayVisible(on); break;
        case E::mixPanelView: editor.setMixPanelVisible(on); break;
        // The first argument picks the input: 0 for the effects of input A, 1 for those of input
        // B.
        case E::effectsAView: editor.setEffectsPanelVisible(0, on); break;
        case E::effectsBView: editor.setEffectsPanelVisible(1, on); break;
        case E::synthEditorView: editor.setSynthEditorVisible(on); break;
        case E::morphPanelView: editor.setMorphPanelVisible(on); break;
        case E::waveSynthView: editor.setWaveSynthView(on, true); break;
        case E::keyboardPanelView: editor.setKeyboardPanelVisible(on); break;
        case E::filePlayerView: editor.setFileplayerVisible(on); break;
        case E::lfoPanelView: editor.setLfoPanelVisible(on); break;
        case E::analogFxPanelView: editor.setAnalogFxPanelVisible(on); break;
        case E::sequencerPanelView: editor.setSequencerPanelVisible(on); break;
        default: break;
        }
    }

    // Whether the form's control with that id is visible (it must exist).
    ::testing::AssertionResult capShown(Form_KGL& form, std::uint32_t id)
    {
        const Control_KGL* c = form.getControl(id);
        if (!c)
            return ::testing::AssertionFailure() << "no control " << id;
        return c->isVisible() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "hidden";
    }

    // Members are destroyed in reverse order: the editor goes first, then the app it points to,
    // then the resources, and the forms scope last. Moving a declaration changes that order.
    testsupport::EditorFormsScope forms;
    ResourceManager_KGL resources;
    SibrantApp app;
    SibrantEditor editor;
};

} // namespace

// Before open() the editor has no forms. Setters and applyViews() may be called and must leave the
// content size at zero.
TEST_F(SibrantEditorLayout, BeforeOpenNothingIsLaidOut)
{
    editor.applyViews();
    editor.setCollapsed(false);
    EXPECT_EQ(editor.getFormCount(), 0u);
    const Point size = contentOf(editor);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
}

TEST_F(SibrantEditorLayout, OpenAddsEveryPanelAtItsOwnSizeOnlyTheHeaderShown)
{
    editor.open();
    ASSERT_TRUE(editor.isOpen());
    // The header, the info panel, fifteen panels, four spacers and the strip.
    ASSERT_EQ(editor.getFormCount(), 22u);
    EXPECT_EQ(editor.getEntry(0)->form, &editor.getHeader());
    EXPECT_EQ(editor.getEntry(1)->form, &editor.getInfoPanel());
    for (std::uint32_t i = 0; i < editor.getFormCount(); ++i) {
        const auto* e = editor.getEntry(i);
        // The width is the same for each form, shown or not, so a view can change only the height
        // of the content.
        EXPECT_EQ(e->rect.right - e->rect.left, 729) << i;
        // Entry 0 is the header, the only active form until a view is applied.
        EXPECT_EQ(e->form->isActive(), i == 0) << i;
    }
    EXPECT_EQ(shown(editor), (std::vector<std::string>{"header@0"}));
    EXPECT_EQ(editor.getSpacer(0).getFormId(), E::spacerFormId);
    EXPECT_EQ(editor.getClosingStrip().getFormId(), E::closingStripFormId);
    // Two panels share the input and the effects forms; each has its title.
    EXPECT_EQ(nameOf(editor, editor.getPanel(E::inputAPanel)), "INPUT A");
    EXPECT_EQ(nameOf(editor, editor.getPanel(E::inputBPanel)), "INPUT B");
    // The shared id is why nameOf() compares addresses; the two lines above show that both panels
    // are still told apart.
    EXPECT_EQ(editor.getPanel(E::inputAPanel)->getFormId(), editor.getPanel(E::inputBPanel)->getFormId());
    // The panels' help line is the header's.
    for (int p = 0; p < E::panelCount; ++p) {
        EXPECT_EQ(editor.getPanel(p)->getNameLabel(), editor.getHeader().getNameLabel()) << p;
        EXPECT_EQ(editor.getPanel(p)->getMidiLabel(), editor.getHeader().getMidiLabel()) << p;
        EXPECT_NE(editor.getPanel(p)->getHelpLabel(), nullptr) << p;
    }
    // A second open adds nothing.
    editor.open();
    // The count stays at 22, so a repeated open() must not add the forms a second time.
    EXPECT_EQ(editor.getFormCount(), 22u);
}

// Each y is the sum of the heights above it. In the collapsed view the header takes 146 and the
// info panel 180, so the strip stands at 326 and its 7 make 333. In the full view the info panel
// takes only 64: spacer1 stands at 210, the output panel at 217, spacer2 at 313 after its 96, and
// so on to 462.
TEST_F(SibrantEditorLayout, EachViewStacksItsPanelsFromTheTop)
{
    struct Case
    {
        const char* name;
        View view;
        // Expected texts as shown() gives them, top down. Spacer n follows group n in the order
        // info, output, input A, input B, and only if another group is shown below. The last group
        // is followed by the closing strip instead, and the header alone has neither.
        std::vector<std::string> forms;
        // The closing strip is included: its top plus 7, or 146 when only the header is shown.
        int height;
    };
    // Some panels depend on others. The patch bay goes away with the output group while the mix
    // panel stays. Morph, synth editor and keyboard need both the synth group flag and the
    // synthesizer on input B; for them the sum is 146 + 64 + 64 + 64 + 211 + 61 + 7 = 617. Panels
    // of one group stand directly on each other, without a spacer.
    const Case cases[] = {
        {"collapsed with the info panel (the default)", view(true, true),
         {"header@0", "info@146", "strip@326"}, 333},
        {"collapsed without it", view(true, false), {"header@0"}, 146},
        {"full view with the info panel and every group",
         view(false, true),
         {"header@0", "info@146", "spacer1@210", "OUTPUT@217", "spacer2@313", "INPUT A@320", "spacer3@384",
          "INPUT B@391", "strip@455"},
         462},
        {"full view with only the header", view(false, false, {{false, false, false, true}}), {"header@0"}, 146},
        {"a spacer stands only between two shown groups",
         view(false, false, {{true, false, false, true}}, {E::lfoPanelView}),
         {"header@0", "OUTPUT@146", "spacer2@242", "LFO@249", "strip@313"},
         320},
        {"the output group with the mix panel and the patch bay",
         view(false, false, {{true, false, false, true}}, {E::mixPanelView, E::groupPatchbayView}),
         {"header@0", "MIX@146", "OUTPUT@210", "GROUP PATCH@306", "strip@370"},
         377},
        {"without the output group the mix panel stays",
         view(false, false, {{false, false, false, true}}, {E::mixPanelView, E::groupPatchbayView}),
         {"header@0", "MIX@146", "strip@210"},
         217},
        {"input A with its effects and the file player",
         view(false, false, {{false, true, false, true}}, {E::effectsAView, E::filePlayerView}),
         {"header@0", "INPUT A@146", "EFFECTS A@210", "TAPE@274", "strip@338"},
         345},
        {"the synthesizer on input B",
         view(false, false, {{false, false, true, true}},
          {E::effectsBView, E::morphPanelView, E::synthEditorView, E::keyboardPanelView}, true),
         {"header@0", "INPUT B@146", "EFFECTS B@210", "MORPH@274", "OSC SYNTH@338", "KEYBOARD@549", "strip@610"},
         617},
        {"the wave synth view",
         view(false, false, {{false, false, true, true}},
          {E::synthEditorView, E::waveSynthView}, true),
         {"header@0", "INPUT B@146", "WAVE SYNTH@210", "strip@421"},
         428},
        {"the synth panels off, or input B live, hide them",
         view(false, false, {{false, false, true, false}}, {E::morphPanelView, E::keyboardPanelView}, true),
         {"header@0", "INPUT B@146", "strip@210"},
         217},
        {"input B live", view(false, false, {{false, false, true, true}}, {E::morphPanelView}, false),
         {"header@0", "INPUT B@146", "strip@210"},
         217},
        {"every modulation panel after input B",
         view(false, false, {{false, false, true, true}},
          {E::lfoPanelView, E::analogFxPanelView, E::sequencerPanelView}),
         {"header@0", "INPUT B@146", "spacer4@210", "LFO@217", "ANALOG FX@281", "SEQUENCER@345", "strip@409"},
         416},
        {"collapsed keeps the panels' flags and shows none of them",
         view(true, true, {{true, true, true, true}}, {E::lfoPanelView, E::mixPanelView}),
         {"header@0", "info@146", "strip@326"},
         333},
    };
    editor.open();
    // The cases share one opened editor, so each also tests the change from the view before it.
    // The trace names the case in a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apply(c.view);
        EXPECT_EQ(shown(editor), c.forms);
        const Point size = contentOf(editor);
        EXPECT_EQ(size.x, 729);
        EXPECT_EQ(size.y, c.height);
        // The offscreen picture has to follow the content height, when a view grows and also when
        // it shrinks.
        EXPECT_EQ(editor.getOffscreen()->getHeight(), static_cast<std::uint32_t>(c.height));
        // 146 is the height of the header, so a larger content means that a form stands below it.
        EXPECT_EQ(capShown(editor.getHeader(), HeaderForm::connectorLabel), c.height > 146)
            << "the header's rail leads down exactly when there is something below";
    }
}

// A group's first panel shows its upper cap and its last panel the lower one; a panel standing
// alone shows both. Which panel is first or last depends on the view, so the caps must be set
// again with each layout.
TEST_F(SibrantEditorLayout, TheCapsCloseTheRailOfEachGroup)
{
    editor.open();
    // The panels are taken once after open(). The test relies on later views showing and hiding
    // these same forms, not making new ones.
    SibrantForm& lfo = *editor.getPanel(E::lfoPanel);
    SibrantForm& analog = *editor.getPanel(E::analogFxPanel);
    SibrantForm& sequencer = *editor.getPanel(E::sequencerPanel);
    SibrantForm& inputA = *editor.getPanel(E::inputAPanel);
    SibrantForm& effectsA = *editor.getPanel(E::effectsAPanel);
    SibrantForm& output = *editor.getPanel(E::outputPanel);
    SibrantForm& patch = *editor.getPanel(E::groupPatchPanel);

    // The info panel: 180 high and open at its bottom in the collapsed view,
    // 64 high with its cap in the full view.
    apply(view(true, true));
    Point size;
    editor.getInfoPanel().getSize(size);
    EXPECT_EQ(size.y, E::infoCollapsedHeight);
    EXPECT_FALSE(capShown(editor.getInfoPanel(), InfoForm::lowerCapControl));
    apply(view(false, true));
    editor.getInfoPanel().getSize(size);
    EXPECT_EQ(size.y, E::infoFullHeight);
    EXPECT_TRUE(capShown(editor.getInfoPanel(), InfoForm::lowerCapControl));

    // LFO and sequencer form one group here without the analog panel between them, and input A
    // forms another without its effects.
    View modulation = view(false, false, {{false, true, false, true}}, {E::lfoPanelView, E::sequencerPanelView});
    apply(modulation);
    // Control ids belong to their form: 39 and 24 are the LFO's upper and lower cap, 37 and 4 the
    // sequencer's. The analog panel uses 37 for a cap of its own.
    EXPECT_TRUE(capShown(lfo, 39)) << "the first of the group opens the rail";
    EXPECT_FALSE(capShown(lfo, 24));
    EXPECT_FALSE(capShown(sequencer, 37));
    EXPECT_TRUE(capShown(sequencer, 4)) << "the last closes it";
    EXPECT_TRUE(capShown(inputA, 7)) << "input A alone closes its group";
    // The assignment replaces the list, so apply() switches the LFO and the sequencer off. The
    // analog panel is then alone in its group and shows both caps, while input A hands its lower
    // cap to the effects panel below it.
    modulation.flags = {E::analogFxPanelView, E::effectsAView};
    apply(modulation);
    EXPECT_TRUE(capShown(analog, 36));
    EXPECT_TRUE(capShown(analog, 37));
    EXPECT_FALSE(capShown(inputA, 7));
    EXPECT_TRUE(capShown(effectsA, 3));

    // With the patch bay below it the output panel no longer ends the group, so its cap 10 is
    // hidden together with the patch bay's cap 5.
    apply(view(false, false, {{true, false, false, true}}, {E::groupPatchbayView}));
    EXPECT_FALSE(capShown(output, 10));
    EXPECT_FALSE(capShown(patch, 5));
    apply(view(false, false, {{true, false, false, true}}));
    EXPECT_TRUE(capShown(output, 10));
    // The patch bay itself is not shown in this view; the check asks for the state of its control,
    // which is expected to be visible even so.
    EXPECT_TRUE(capShown(patch, 5));
}

TEST_F(SibrantEditorLayout, ARelayoutAskedForOnAnotherThreadWaitsForTheGuiTick)
{
    editor.open();
    editor.applyViews();
    // 333 is the default view, collapsed with the info panel: 146 + 180 + 7.
    ASSERT_EQ(contentOf(editor).y, 333);
    // A host's setChunk on its own thread: the flags change at once, the
    // forms only on the GUI thread.
    std::thread host([&] {
        editor.setCollapsed(false);
        editor.setLfoPanelVisible(true);
    });
    // Joining before the checks means both setters have finished, so the flags and the pending
    // mark can be read here without a race.
    host.join();
    EXPECT_TRUE(editor.isRelayoutPending());
    EXPECT_FALSE(editor.isCollapsed());
    EXPECT_EQ(contentOf(editor).y, 333) << "nothing moved yet";
    TimerEvent tick{};
    // The timer event runs on the thread that opened the editor and carries out the waiting
    // relayout, one for both setters.
    editor.handleEvent(EventNumber_UIA::timer, &tick);
    EXPECT_FALSE(editor.isRelayoutPending());
    EXPECT_EQ(shown(editor).back(), "strip@" + std::to_string(contentOf(editor).y - 7));
    // The full view with info panel and groups takes 462. The LFO panel adds its own 64 and the 7
    // of spacer4, which gives 533.
    EXPECT_EQ(contentOf(editor).y, 462 + 7 + 64);
    // The size query of the glue does it too.
    std::thread other([&] { editor.setCollapsed(true); });
    other.join();
    EXPECT_TRUE(editor.isRelayoutPending());
    // Does the waiting relayout without a timer event, so a size asked for right afterwards is up
    // to date.
    editor.runPendingWork();
    EXPECT_EQ(contentOf(editor).y, 333);
}

// Stands outside the fixture because SetUp() there gives the app its resources. The editor still
// counts as open, but with no forms to lay out, later view changes must leave the size at zero.
TEST(SibrantEditorLayoutWithoutArtwork, OpensWithoutFormsAndShowsNothing)
{
    SibrantApp app; // no resource set
    SibrantEditor editor;
    editor.setModel(&app);
    editor.open();
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.getFormCount(), 0u);
    editor.setCollapsed(false);
    editor.applyViews();
    const Point size = contentOf(editor);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
}
