// GoogleTest and the toolkit first: Xlib defines macros (None, Bool) that
// clash with names in them.
#include <gtest/gtest.h>

#include "../support/ControlHarness.h"
#include "../support/ManagerWindowHost.h"
#include "Controls/ButtonMenu_KGL.h"
#include "Controls/SelectorControl_KGL.h"
#include "Controls/SwitchControl_KGL.h"
#include "Controls/ValueEditControl_KGL.h"
#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"

#include "../../uia1.1/support/X11TestHost.h"

#include <X11/keysym.h>

#include <cstdint>
#include <vector>

using ctltest::frameColour;
using ctltest::glyphColour;
using ctltest::Listener;
using ctltest::rgb;

namespace {

constexpr std::uint32_t changed = ControlMessage_KGL::changed;
constexpr std::uint32_t switchStrip = 10; // 2 frames of 20 x 10
constexpr std::uint32_t knobStrip = 20;   // 4 frames of 37 x 37
constexpr std::int32_t width = 240;
constexpr std::int32_t height = 160;

using kgltest::ManagerView;

// Puts one form with a switch, a knob, a menu button and a value field into a real X window. The
// tests send X events to the view's window, let them be handled with pump, paint with tick, and
// then compare both the notifications and the pixels read back from the window.
class ControlsInWindow : public kgltest::ManagerWindowHost
{
protected:
    ControlsInWindow() : ManagerWindowHost(view, width, height) {}

    void SetUp() override
    {
        X11TestHost::SetUp();
        // A skip or failure in the base SetUp returns here as usual, so this one has to stop by
        // itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        Keys_UIA::buildTables();
        view.setResources(&resources.set);
        form.setResourceManager(&resources.set);
        form.setBackgroundMode(PanelItem_KGL::modeColour);
        form.setBackgroundColour(ctltest::formColour);
        manager().addForm(&form, {0, 0, width, height}, true);
        form.attachResources();

        // The switch and the knob are given 1 x 1 rectangles and take the size of one frame of
        // their strips, 20 x 10 and 37 x 37. The coordinates in the tests rely on that.
        toggle = add(new SwitchControl_KGL, 1, {10, 10, 11, 11});
        toggle->setBackgroundMode(PanelItem_KGL::modePicture);
        toggle->setBackgroundPicture(switchStrip);

        knob = add(new SelectorControl_KGL, 2, {50, 10, 51, 11});
        knob->setFrameMode(true);
        knob->setPicture(knobStrip);
        knob->setDragSensitivity(0.25f);
        knob->setValue(0.5f);

        menuButton = add(new ButtonMenu_KGL, 3, {100, 10, 160, 20});
        menuButton->setFontId(ctltest::fontId);
        menuButton->setItems("Sine,Square,Saw");

        field = add(new ValueEditControl_KGL, 4, {100, 100, 160, 110});
        field->setFontId(ctltest::fontId);
        field->setFormat("%3.1f");
        field->setMaximum(100.0f);

        // Each control has its own listener and vector, so a test can count one control's messages
        // without the others. The menu button reports with the same struct as the switch.
        heard.keep(changed, switchRecords);
        knobHeard.keep(changed, knobRecords);
        buttonHeard.keep(changed, buttonRecords);
        fieldHeard.keep(changed, fieldRecords);
        toggle->addListener(&heard);
        knob->addListener(&knobHeard);
        menuButton->addListener(&buttonHeard);
        field->addListener(&fieldHeard);

        // Opened last, so the window's first picture already has all four controls in it.
        openView();
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no window was opened.
        if (view.getHWND())
            view.destroy();
        manager().hideOverlay();
        // The manager lets go of the form first; only then are its controls removed and its
        // resources detached, while the X connection is still up.
        manager().removeForm(&form);
        form.removeAllControls();
        form.detachResources();
        X11TestHost::TearDown();
    }

    template <class C>
    C* add(C* control, std::uint32_t id, const Rect& r)
    {
        return ctltest::addTo(form, control, id, r);
    }

    void click(std::int32_t x, std::int32_t y, Time at)
    {
        send(view.getHWND(), button(ButtonPress, Button1, x, y, at));
        // X reports the button state from just before the event, so the release still carries
        // Button1Mask.
        send(view.getHWND(), button(ButtonRelease, Button1, x, y, at + 10, Button1Mask));
        pump();
    }

    void typeKey(KeySym symbol, Time at)
    {
        // Keycodes depend on the server's keyboard map, and 0 means that no key gives this symbol.
        // The assertion leaves only this helper; the calling test runs on, marked as failed.
        const unsigned int code = XKeysymToKeycode(host, symbol);
        ASSERT_NE(code, 0u);
        send(view.getHWND(), key(KeyPress, code, 0, at));
        send(view.getHWND(), key(KeyRelease, code, 0, at + 5));
        pump();
    }

    // Declared before the view and the form, so it is destroyed after them.
    kgltest::RegionPoolScope pool;
    ctltest::TestResources resources{{{switchStrip, 20, 10, 2}, {knobStrip, 37, 37, 4}}};
    Listener heard;
    Listener knobHeard;
    Listener buttonHeard;
    Listener fieldHeard;
    std::vector<SwitchNotification> switchRecords;
    std::vector<SelectorNotification> knobRecords;
    std::vector<SwitchNotification> buttonRecords;
    std::vector<ValueEditNotification> fieldRecords;
    ManagerView view;
    Form_KGL form;
    SwitchControl_KGL* toggle = nullptr;
    SelectorControl_KGL* knob = nullptr;
    ButtonMenu_KGL* menuButton = nullptr;
    ValueEditControl_KGL* field = nullptr;
};

TEST_F(ControlsInWindow, AClickOnTheSwitchReportsItsValueAndShowsTheNextFrame)
{
    EXPECT_EQ(at(window(), 15, 15), rgb(frameColour(0)));
    click(15, 15, 1000);
    ASSERT_EQ(switchRecords.size(), 1u);
    EXPECT_EQ(switchRecords[0].source, EventNumber_UIA::mouseButton);
    EXPECT_EQ(switchRecords[0].value, 1u);
    // The new frame is painted by the tick, so the window is read only after it.
    tick();
    const std::vector<std::uint32_t> shown = window();
    for (std::int32_t y = 10; y < 20; ++y)
        for (std::int32_t x = 10; x < 30; ++x)
            ASSERT_EQ(at(shown, x, y), rgb(frameColour(1))) << x << "," << y;
    expectWindowShowsTheOffscreenPicture();
}

// A drag over the height less one, 37 - 1 = 36 pixels, changes the position by the whole
// sensitivity: 0.5 + 0.25 = 0.75. Over the strip's last frame index that is 0.75 * 3 = 2.25, which
// shows frame 2.
TEST_F(ControlsInWindow, DraggingAKnobUpByItsHeightLessOneRaisesItBySensitivity)
{
    ASSERT_EQ(knob->getHeight(), 37);
    const float before = knob->getPosition();
    send(view.getHWND(), button(ButtonPress, Button1, 60, 40, 2000));
    pump();
    send(view.getHWND(), motion(60, 40 - 36, 2010, Button1Mask));
    pump();
    send(view.getHWND(), button(ButtonRelease, Button1, 60, 4, 2020, Button1Mask));
    pump();
    EXPECT_NEAR(knob->getPosition() - before, 0.25f, 1e-6);
    ASSERT_GE(knobRecords.size(), 2u);
    EXPECT_EQ(knobRecords[1].source, EventNumber_UIA::mouseMove);
    tick();
    // Position 0.75 of frames 0..3: frame 2.
    EXPECT_EQ(at(window(), 68, 28), rgb(frameColour(2)));
    expectWindowShowsTheOffscreenPicture();
}

TEST_F(ControlsInWindow, TheMenuButtonShowsItsPopupChoosesARowAndTheFormIsRepaintedBelow)
{
    const std::vector<std::uint32_t> before = window();
    send(view.getHWND(), button(ButtonPress, Button1, 105, 15, 3000));
    pump();
    // The press alone opens the menu, with its top left corner on the button's.
    ASSERT_TRUE(menuButton->getMenu().isOpen());
    tick();
    const Rect menuRect = menuButton->getMenu().getRect();
    EXPECT_EQ(menuRect.left, 100);
    EXPECT_EQ(menuRect.top, 10);
    std::vector<std::uint32_t> shown = window();
    // The menu's background over the form, below the button too.
    EXPECT_EQ(at(shown, menuRect.left + 2, menuRect.bottom - 3), 0xB0B0B0u);
    EXPECT_NE(at(before, menuRect.left + 2, menuRect.bottom - 3), 0xB0B0B0u);
    // The rows' text: "Square" in row 1 (item area from 14, rows 8 high).
    EXPECT_EQ(at(shown, 104, 22), rgb(glyphColour('S')));
    expectWindowShowsTheOffscreenPicture();

    // Letting go over the button must leave the menu open, since the next click chooses from it.
    // Row 0 covers y 14 to 21 and row 1 covers 22 to 29, so y 24 is in row 1.
    send(view.getHWND(), button(ButtonRelease, Button1, 105, 15, 3010, Button1Mask));
    pump();
    click(110, 24, 4000); // row 1
    ASSERT_EQ(buttonRecords.size(), 1u);
    EXPECT_EQ(buttonRecords[0].value, 1u);
    EXPECT_EQ(menuButton->getValue(), 1u);
    EXPECT_EQ(menuButton->getText(), "Square");
    EXPECT_FALSE(menuButton->getMenu().isOpen());
    tick();
    shown = window();
    // Outside the button everything the menu covered is as it was before.
    const Rect b = menuButton->getRect();
    for (std::int32_t y = menuRect.top; y < menuRect.bottom; ++y)
        for (std::int32_t x = menuRect.left; x < menuRect.right; ++x) {
            // The button itself is left out because its caption has changed.
            if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
                continue;
            ASSERT_EQ(at(shown, x, y), at(before, x, y)) << x << "," << y;
        }
    // The caption is the chosen row's text.
    EXPECT_EQ(at(shown, 101, 11), rgb(glyphColour('S')));
    // All three items start with S, so the second letter is what tells Square from Sine and Saw.
    EXPECT_EQ(at(shown, 105, 11), rgb(glyphColour('q')));
    expectWindowShowsTheOffscreenPicture();
}

TEST_F(ControlsInWindow, TheValueEditIsDraggedAndTyped)
{
    // A known start: dragging from y 105 up to 95 adds 2, far below the maximum of 100, so no
    // limit comes into play.
    field->setValue(10.0f, false, 0, nullptr, false);
    send(view.getHWND(), button(ButtonPress, Button1, 110, 105, 5000));
    pump();
    send(view.getHWND(), motion(110, 95, 5010, Button1Mask));
    pump();
    send(view.getHWND(), button(ButtonRelease, Button1, 110, 95, 5020, Button1Mask));
    pump();
    EXPECT_FLOAT_EQ(field->getValue(), 12.0f); // 10 pixels at 0.2
    ASSERT_FALSE(fieldRecords.empty());
    EXPECT_TRUE(fieldRecords.back().finished);

    // A double click starts typing; the typed number and Enter set it.
    click(110, 105, 6000);
    // The second press follows the first by 100 ms at the same spot, which makes the pair a double
    // click.
    send(view.getHWND(), button(ButtonPress, Button1, 110, 105, 6100));
    send(view.getHWND(), button(ButtonRelease, Button1, 110, 105, 6110, Button1Mask));
    pump();
    ASSERT_EQ(field->getEditState(), ValueEditControl_KGL::typing);
    typeKey(XK_4, 7000);
    typeKey(XK_2, 7100);
    // The typed digits replace the old text instead of being added to it.
    EXPECT_EQ(field->getText(), "42");
    typeKey(XK_Return, 7200);
    EXPECT_FLOAT_EQ(field->getValue(), 42.0f);
    // Enter takes the number and shows it through the format "%3.1f", so "42" becomes "42.0".
    EXPECT_EQ(field->getText(), "42.0");
    tick();
    EXPECT_EQ(at(window(), 101, 101), rgb(glyphColour('4')));
    expectWindowShowsTheOffscreenPicture();
}

} // namespace
