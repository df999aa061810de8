/*
 * Checks the form manager without a window: its offscreen picture, redrawing, the overlay, focus,
 * keyboard and capture. The link makes the manager, and the tests drive it by adding forms,
 * sending events and looking at pixels or at the messages that probe controls have noted. The
 * offscreen picture follows the stacked active forms, so it gets its size when forms are added or
 * switched. A partial redraw uses up what was marked invalid, while a whole redraw leaves the
 * marks. Focus, keyboard and capture name controls that the forms own, so they have to be cleared
 * when such a control is hidden or deleted.
 */
#include "FormManager_KGL.h"

#include "Events/Events_UIA.h"
#include "Form_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ManagerContainer_KGL.h"
#include "GDI/Picture_UIA.h"
#include "support/ControlTestDoubles.h"
#include "support/FormTestDoubles.h"

#include <gtest/gtest.h>

namespace {

using formtest::Probe;

// A link without a window: the manager's logic alone.
class NoWindowLink : public ManagerContainer_KGL
{
public:
    // No manager is handed over, so the base class makes one and owns it; the fixture takes that
    // one.
    NoWindowLink() : ManagerContainer_KGL(nullptr, nullptr, true) {}
    WindowBase_UIA* getWindow() override { return nullptr; }
    EventTarget_UIA* getEventTarget() override { return nullptr; }
};

// A control that can take the focus and, like a text being edited, gives
// the keyboard back when its edit ends; it counts the ends.
class EditProbe : public Probe
{
public:
    EditProbe() { setCanFocus(true); }
    void endEdit() override
    {
        ++edits;
        // The control itself gives the keyboard back, so a caller of endEdit must expect the
        // manager's keyboard control to change during the call.
        releaseKeyboard();
    }
    int edits = 0;
};

class FormManagerTest : public ::testing::Test
{
protected:
    // The reference is bound to the manager inside link. This works because link is declared
    // before manager and is therefore built first.
    FormManagerTest() : manager(*link.getFormManager()) {}

    static Probe* addProbe(Form_KGL& f, std::uint32_t id, const Rect& r, Probe* p = nullptr)
    {
        // The probe must come from new, because addControl passes it to the form. A caller that
        // needs a derived probe hands in its own.
        if (!p)
            p = new Probe;
        p->setId(id);
        p->setRect(r);
        f.addControl(p);
        return p;
    }

    kgltest::RegionPoolScope pool;
    formtest::ProbeTypes types;
    NoWindowLink link;
    FormManager_KGL& manager;
};

TEST_F(FormManagerTest, ALinkWithoutAManagerMakesOneAndLinksIt)
{
    EXPECT_TRUE(link.ownsFormManager());
    EXPECT_EQ(manager.getManagerContainer(), &link);
    EXPECT_TRUE(manager.getAutoSize());
}

// Trimming keeps one rectangle: only an overlap across a whole side cuts.
TEST_F(FormManagerTest, TrimCutsOnlyOverlapsAcrossAWholeSide)
{
    struct Case
    {
        const char* what;
        Rect a, b, expected;
    };
    // In the third case b spans x from -5 to 15, across the whole width of a, and reaches down to
    // 4, so the top moves from 0 to 4. A band from 4 to 6 would leave two pieces, which one
    // rectangle cannot hold, so a stays whole. When nothing is left the result is all zeros.
    const Case cases[] = {
        {"no overlap", {0, 0, 10, 10}, {20, 0, 30, 10}, {0, 0, 10, 10}},
        {"empty b", {0, 0, 10, 10}, {5, 5, 5, 5}, {0, 0, 10, 10}},
        {"b covers the top across the width", {0, 0, 10, 10}, {-5, -5, 15, 4}, {0, 4, 10, 10}},
        {"b covers the bottom across the width", {0, 0, 10, 10}, {0, 6, 10, 20}, {0, 0, 10, 6}},
        {"b covers the left across the height", {0, 0, 10, 10}, {-1, 0, 3, 10}, {3, 0, 10, 10}},
        {"b covers the right across the height", {0, 0, 10, 10}, {7, -2, 12, 12}, {0, 0, 7, 10}},
        {"b covers all", {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}},
        {"a hole in the middle changes nothing", {0, 0, 10, 10}, {3, 3, 6, 6}, {0, 0, 10, 10}},
        {"a band through the middle changes nothing", {0, 0, 10, 10}, {0, 4, 10, 6}, {0, 0, 10, 10}},
        {"a corner changes nothing", {0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect r = FormManager_KGL::trim(c.a, c.b);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(FormManagerTest, FormsStackAndTheOffscreenPictureIsExactlyTheContent)
{
    Form_KGL a, b, c;
    a.setSize({729, 96});
    b.setSize({700, 211});
    c.setSize({729, 64});
    manager.appendForm(&a, true);
    manager.appendForm(&b, true);
    manager.appendForm(&c, false);
    // The width is that of the widest active form and the height is 96 + 211 = 307. The third form
    // adds 64 once it is active, and without the middle one 96 + 64 = 160 remain.
    EXPECT_EQ(manager.getOffscreen()->getWidth(), 729u);
    EXPECT_EQ(manager.getOffscreen()->getHeight(), 307u);
    manager.setFormActive(&c, true);
    EXPECT_EQ(manager.findEntry(&c)->rect.top, 307);
    EXPECT_EQ(manager.getOffscreen()->getHeight(), 371u);
    // Hiding the middle form moves the one below up.
    manager.setFormActive(&b, false);
    EXPECT_EQ(manager.findEntry(&c)->rect.top, 96);
    EXPECT_EQ(manager.getOffscreen()->getHeight(), 160u);
    // The form has moved within the picture, so its old pixels are in the wrong place and it must
    // be painted whole.
    EXPECT_TRUE(c.needsFullRepaint());
}

TEST_F(FormManagerTest, RedrawDoesNothingWhileBusyAndPaintsOnlyWhatIsInvalid)
{
    Form_KGL f;
    f.setSize({60, 20});
    f.setBackgroundColour(0xFF102030u);
    Probe* p = addProbe(f, 1, {10, 5, 20, 15});
    p->colour = 0xFFAA0000u;
    manager.appendForm(&f, true);
    // Taken after the form is added, since that gives the picture its 60 x 20 size.
    Picture_UIA* out = manager.getOffscreen();
    manager.enterBusy();
    EXPECT_FALSE(manager.redraw(out, false));
    manager.leaveBusy();
    EXPECT_TRUE(manager.redraw(out, true));
    EXPECT_EQ(out->getPixels()[0], 0xFF102030u);
    // Row 7, column 12 lies inside the probe's rectangle; pixel 0 is plain form background.
    EXPECT_EQ(out->getPixels()[7 * 60 + 12], 0xFFAA0000u);
    const int drawn = p->draws;
    // Nothing invalid: nothing drawn.
    EXPECT_TRUE(manager.redraw(out, true));
    EXPECT_EQ(p->draws, drawn);
    p->colour = 0xFF00AA00u;
    p->invalidate(0);
    // A timer event is enough to paint what is invalid into the offscreen picture, with no call to
    // redraw from the test.
    TimerEvent tick;
    EXPECT_TRUE(manager.handleEvent(EventNumber_UIA::timer, &tick));
    EXPECT_EQ(p->draws, drawn + 1);
    EXPECT_EQ(out->getPixels()[7 * 60 + 12], 0xFF00AA00u);
    // A whole redraw leaves the form's own invalid area for the next pass.
    p->invalidate(0);
    EXPECT_TRUE(manager.redraw(out, false));
    EXPECT_NE(p->getInvalidParts(), 0u);
}

TEST_F(FormManagerTest, AHiddenOverlayIsRepaintedByTheFormsBelowIt)
{
    Form_KGL top, bottom;
    top.setSize({50, 20});
    bottom.setSize({50, 20});
    top.setBackgroundColour(0xFF111111u);
    bottom.setBackgroundColour(0xFF222222u);
    manager.appendForm(&top, true);
    manager.appendForm(&bottom, true);
    Picture_UIA* out = manager.getOffscreen();
    // The whole redraw leaves the forms' invalid marks and the partial one uses them up. Pixels
    // that change after this come from the overlay alone.
    ASSERT_TRUE(manager.redraw(out, false));
    ASSERT_TRUE(manager.redraw(out, true));
    ASSERT_TRUE(manager.redraw(out, true));

    Probe popup;
    popup.setId(77);
    // The forms meet at y = 20, so the popup covers rows 15 to 19 of the upper one and rows 20 to
    // 24 of the picture below. Rows 16 and 22 are sampled to see both.
    popup.setRect({10, 15, 30, 25}); // over both forms
    popup.colour = 0xFFFFFF00u;
    popup.setLayer(7);
    ASSERT_TRUE(manager.showOverlayControl(&popup));
    EXPECT_TRUE(manager.getOverlay().isActive());
    EXPECT_EQ(popup.getOwner(), &manager.getOverlay());
    manager.redraw(out, true);
    EXPECT_EQ(out->getPixels()[16 * 50 + 12], 0xFFFFFF00u);
    EXPECT_EQ(out->getPixels()[22 * 50 + 12], 0xFFFFFF00u);
    // The popup takes the mouse before any form.
    MouseEvent press{12, 22, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    // In the lower form's coordinates y = 22 would be 2, so a value of 22 proves that the overlay
    // got the point as it was.
    popup.setCapture();
    manager.handleEvent(EventNumber_UIA::mouseButton, &press);
    EXPECT_EQ(popup.heard.back().y, 22) << "the overlay lies at (0, 0) and is not converted";
    popup.releaseCapture();

    ASSERT_TRUE(manager.hideOverlay());
    EXPECT_FALSE(manager.getOverlay().isActive());
    // The popup is a local variable, so hiding it must end the overlay's hold on it before it goes
    // out of scope.
    EXPECT_EQ(popup.getOwner(), nullptr);
    manager.redraw(out, true);
    EXPECT_EQ(out->getPixels()[16 * 50 + 12], 0xFF111111u);
    EXPECT_EQ(out->getPixels()[22 * 50 + 12], 0xFF222222u);
}

TEST_F(FormManagerTest, FocusAndTheKeyboardControl)
{
    Form_KGL f;
    f.setSize({100, 40});
    auto* edit = static_cast<EditProbe*>(addProbe(f, 1, {0, 0, 40, 20}, new EditProbe));
    Probe* other = addProbe(f, 2, {50, 0, 90, 20});
    manager.appendForm(&f, true);
    // Controls added earlier get their owner here, and they need one to reach the manager when
    // they take the keyboard or lose the focus.
    f.attachResources();

    MouseEvent press{5, 5, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    manager.handleEvent(EventNumber_UIA::mouseButton, &press);
    EXPECT_EQ(manager.getFocusControl(), edit);
    EXPECT_EQ(manager.getFocusForm(), &f);
    EXPECT_TRUE(edit->isFocused());

    edit->takeKeyboard();
    EXPECT_EQ(manager.getKeyboardControl(), edit);
    // Typed keys reach the edited control before any form.
    edit->answer = true;
    KeyEvent key;
    // The other control would take the key if it were asked, so its count of 0 shows that the
    // edited control ended the search.
    other->answer = true;
    EXPECT_TRUE(manager.handleEvent(EventNumber_UIA::keyDown, &key));
    EXPECT_EQ(edit->count(EventNumber_UIA::keyDown), 1);
    EXPECT_EQ(other->count(EventNumber_UIA::keyDown), 0);

    // A press no control takes ends the edit.
    MouseEvent empty{95, 35, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    EXPECT_FALSE(manager.handleEvent(EventNumber_UIA::mouseButton, &empty));
    EXPECT_EQ(edit->count(ControlMessage_KGL::focus), 1);
    EXPECT_EQ(edit->edits, 1);
    EXPECT_EQ(manager.getKeyboardControl(), nullptr);

    // Losing the window's keyboard focus ends it too.
    edit->takeKeyboard();
    manager.handleEvent(EventNumber_UIA::focusLost, nullptr);
    EXPECT_EQ(manager.getKeyboardControl(), nullptr);
    EXPECT_EQ(edit->edits, 2);

    // Hiding the focused control clears the focus.
    edit->setVisible(false);
    EXPECT_EQ(manager.getFocusControl(), nullptr);
    EXPECT_FALSE(edit->isFocused());
}

TEST_F(FormManagerTest, DeletingTheEditedControlLeavesNoKeyboardControl)
{
    Form_KGL f;
    f.setSize({100, 40});
    auto* edit = static_cast<EditProbe*>(addProbe(f, 1, {0, 0, 40, 20}, new EditProbe));
    manager.appendForm(&f, true);
    f.attachResources();
    edit->takeKeyboard();
    ASSERT_EQ(manager.getKeyboardControl(), edit);
    // The pointer edit is dead from here on. The two events that follow have no result to compare;
    // they must run without reaching the deleted control.
    f.deleteControl(1);
    EXPECT_EQ(manager.getKeyboardControl(), nullptr);
    EXPECT_EQ(manager.getFocusControl(), nullptr);
    KeyEvent key;
    manager.handleEvent(EventNumber_UIA::keyDown, &key);
    MouseEvent empty{95, 35, 0, MouseButton_UIA::left, MouseAction_UIA::press, 0};
    manager.handleEvent(EventNumber_UIA::mouseButton, &empty);
}

TEST_F(FormManagerTest, CaptureLostEndsEveryCaptureAndTheOverlaysToo)
{
    Form_KGL f;
    f.setSize({100, 40});
    Probe* p = addProbe(f, 1, {0, 0, 40, 20});
    manager.appendForm(&f, true);
    f.attachResources();
    Probe popup;
    popup.setId(9);
    manager.showOverlayControl(&popup);
    p->setCapture();
    EXPECT_EQ(manager.getCaptureForm(), &f);
    // The loss travels from the manager through the capturing form to its capture control, and the
    // entries on both levels are cleared.
    EXPECT_TRUE(manager.handleEvent(EventNumber_UIA::captureLost, nullptr));
    EXPECT_EQ(p->count(ControlMessage_KGL::changed), 1);
    EXPECT_EQ(popup.count(ControlMessage_KGL::changed), 0) << "only a capture control hears it";
    EXPECT_EQ(manager.getCaptureForm(), nullptr);
    EXPECT_EQ(f.getCaptureControl(), nullptr);
    manager.hideOverlay();
}

TEST_F(FormManagerTest, WindowEventsGoToASingleForm)
{
    Form_KGL only;
    only.setSize({10, 10});
    Probe* p = addProbe(only, 1, {0, 0, 10, 10});
    manager.appendForm(&only, true);
    // The result is false although the control has heard the event, so the return value does not
    // tell whether it was delivered.
    EXPECT_FALSE(manager.handleEvent(EventNumber_UIA::sizeChanged, nullptr));
    EXPECT_EQ(p->count(EventNumber_UIA::sizeChanged), 1);
    Form_KGL second;
    manager.appendForm(&second, true);
    manager.handleEvent(EventNumber_UIA::sizeChanged, nullptr);
    EXPECT_EQ(p->count(EventNumber_UIA::sizeChanged), 1) << "with two forms nobody gets it";
}

} // namespace
