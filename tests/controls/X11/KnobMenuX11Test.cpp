// GoogleTest and the toolkit first: Xlib defines macros (None, Bool) that
// clash with names in them.
#include <gtest/gtest.h>

#include "../BoundPanel.h"
#include "../../Libraries/kgl2.1/support/ManagerWindowHost.h"
#include "Events/Keys_UIA.h"
#include "Synth/MidiReceiver.h"

#include <cstdint>
#include <vector>

using namespace boundtest;

namespace {

// A panel with bound controls in a real window inside a host window: the
// user right-clicks a knob, the MIDI menu opens and shows, and choosing
// "MIDI Learn" in it arms the instrument's learn for the knob's parameter.
class KnobMenuInWindow : public kgltest::ManagerWindowHost
{
protected:
    KnobMenuInWindow() : ManagerWindowHost(view, formWidth, formHeight) {}

    void SetUp() override
    {
        X11TestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Keys_UIA::buildTables();
        ASSERT_TRUE(instance.ok());
        view.setResources(&resources.set);
        panel.setModel(&instance.app());
        panel.setResourceManager(&resources.set);
        ASSERT_TRUE(panel.create(panelFormId));
        manager().addForm(&panel, {0, 0, formWidth, formHeight}, true);
        openView();
    }

    void TearDown() override
    {
        if (view.getHWND())
            view.destroy();
        manager().hideOverlay();
        manager().removeForm(&panel);
        X11TestHost::TearDown();
    }

    // A click as the server sends it: the pointer comes, the button goes
    // down and up again.
    void click(unsigned int buttonNumber, unsigned int mask, std::int32_t x, std::int32_t y, Time at)
    {
        send(view.getHWND(), motion(x, y, at));
        send(view.getHWND(), button(ButtonPress, buttonNumber, x, y, at + 1));
        send(view.getHWND(), button(ButtonRelease, buttonNumber, x, y, at + 20, mask));
        pump();
    }

    kgltest::RegionPoolScope pool;
    testsupport::TestInstance instance;
    PanelResources resources;
    kgltest::ManagerView view;
    TestPanel panel;
};

TEST_F(KnobMenuInWindow, ARightClickOnAKnobOpensTheMidiMenuAndMidiLearnArmsTheLearn)
{
    const std::int32_t x = knobRect.left + 10;
    const std::int32_t y = knobRect.top + 10;
    const std::uint32_t menuColour = rgb(PopupMenu_KGL::getDefaultStyle().background);
    ASSERT_NE(at(window(), x + 2, y + 2), menuColour);

    click(Button3, Button3Mask, x, y, 1000);
    const PopupMenu_KGL& menu = *panel.getMidiMenu();
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(panel.getMenuControl(), panel.knob);
    EXPECT_FALSE(panel.knob->hasCapture());
    tick();
    // The menu shows in the window where the pointer was.
    const std::vector<std::uint32_t> shown = window();
    const Rect r = menu.getMenuRect();
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    EXPECT_EQ(at(shown, r.left + 2, r.top + 2), menuColour);
    EXPECT_EQ(at(shown, r.right - 3, r.bottom - 3), menuColour);
    expectWindowShowsTheOffscreenPicture();

    // "MIDI Learn" is its first row.
    ASSERT_EQ(menu.getItem(0)->text, "MIDI Learn");
    const Rect& rows = menu.getItemArea();
    const std::int32_t rowY = rows.top + menu.getRowHeight() / 2;
    click(Button1, Button1Mask, rows.left + 3, rowY, 2000);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(panel.knob->isLearning());
    const MidiReceiver& mixer = *instance.app().mixer;
    EXPECT_EQ(mixer.getLearnTarget(), knobLocal);
    EXPECT_TRUE(mixer.isLearnArmed());

    // The menu is gone from the window; the knob did not move.
    tick();
    EXPECT_NE(at(window(), r.left + 2, r.top + 2), menuColour);
    expectWindowShowsTheOffscreenPicture();
    EXPECT_EQ(panel.knob->getPosition(), 0.0f);

    // Its next menu offers to end the learn.
    click(Button3, Button3Mask, x, y, 3000);
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.getItem(0)->text, "Exit MIDI Learn");
}

TEST_F(KnobMenuInWindow, ARightClickOnADepthKnobOpensTheFullMenuThatStaysOpenAfterTheRelease)
{
    const std::int32_t x = depthRect.left + 10;
    const std::int32_t y = depthRect.top + 10;
    click(Button3, Button3Mask, x, y, 1000);
    const PopupMenu_KGL& menu = *panel.getContextMenu();
    ASSERT_TRUE(menu.isOpen());
    EXPECT_FALSE(panel.getMidiMenu()->isOpen());
    EXPECT_EQ(menu.getItemCount(), 17);
    tick();
    expectWindowShowsTheOffscreenPicture();

    // The fourth source's row starts assigning it.
    const Rect& rows = menu.getItemArea();
    click(Button1, Button1Mask, rows.left + 3, rows.top + 8 * menu.getRowHeight() + 2, 2000);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(instance.app().assignMode);
    EXPECT_EQ(instance.app().assignSource, instance.app().sources[3]);
}

} // namespace
