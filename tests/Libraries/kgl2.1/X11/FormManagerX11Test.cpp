// The form manager in a real window under the X server: the window follows
// the content's size, a tick repaints exactly what became invalid, and what
// the window shows is the manager's off-screen picture.

#include <gtest/gtest.h>

#include "../../uia1.1/support/X11TestHost.h"
#include "../support/ControlTestDoubles.h"
#include "../support/FormTestDoubles.h"
#include "../support/ManagerView.h"

#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/ManagerContainer_KGL.h"

#include <memory>

namespace {

using formtest::Probe;

using kgltest::ManagerView;

// Checks a form manager that stacks two coloured forms in a real X window, comparing what the
// window shows with the manager's off-screen picture. SetUp gives both forms their size, colour
// and one probe control; each test then creates the view and appends the forms. From there a
// change travels in two steps: a timer event sent by tick turns invalid areas into pending window
// areas, and pump lets the resulting X events paint them. The view's list of paints records those
// areas, so tests clear it before the action they measure.
class FormManagerX11 : public uiatest::X11TestHost
{
protected:
    void SetUp() override
    {
        X11TestHost::SetUp();
        // A return inside the base SetUp leaves only that function, so a skip or fatal failure has
        // to be looked for here before the display is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Room for the whole content, so that every pixel can be read back.
        XResizeWindow(host, parent, 800, 400);
        // Waits until the server has carried out the resize, so the parent has its full size
        // before a view is created in it.
        XSync(host, False);
        top.setSize({729, 96});
        top.setBackgroundColour(0xFF203040u);
        bottom.setSize({729, 211});
        bottom.setBackgroundColour(0xFF405060u);
        knob = add(top, 1, {10, 10, 50, 50}, 0xFFAA3300u);
        // Control rects are in their form's coordinates: with the 96 high top form above it, pad
        // covers y 116 to 132 of the window.
        pad = add(bottom, 2, {100, 20, 160, 36}, 0xFF00AA66u);
    }

    void TearDown() override
    {
        // The view goes while the forms it shows are still alive; as members, the forms would be
        // destroyed before it.
        view.reset();
        X11TestHost::TearDown();
    }

    // The form takes the control over, so the returned pointer is only for looking at it and must
    // not be deleted by a test.
    static Probe* add(Form_KGL& f, std::uint32_t id, const Rect& r, std::uint32_t colour)
    {
        auto* p = new Probe(colour);
        p->setId(id);
        p->setRect(r);
        f.addControl(p);
        return p;
    }

    bool createView()
    {
        view = std::make_unique<ManagerView>();
        view->getFormManager()->setManagerContainer(view.get());
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::positionGiven | WindowParams::parentGiven;
        // A start size of 100 x 50 is smaller than either form, so a window that later fits the
        // content must have been resized by the manager.
        p.right = 100;
        p.bottom = 50;
        p.parent = &attached;
        return view->create(p);
    }

    FormManager_KGL& manager() { return *view->getFormManager(); }

    // Both forms shown and every paint of that done.
    void showBothForms()
    {
        ASSERT_TRUE(createView());
        manager().appendForm(&top, true);
        manager().appendForm(&bottom, true);
        pump();
        tick();
        pump();
        // Forgets the paints of the first showing, so that a test counts only what it causes
        // itself.
        view->paints.clear();
    }

    void tick()
    {
        // The timer event is handed to the view directly, which lets a test decide when invalid
        // areas are processed.
        TimerEvent record;
        view->send(EventNumber_UIA::timer, &record);
    }

    // Every pixel the window shows equals the off-screen picture's.
    void expectWindowShowsThePicture()
    {
        const Picture_UIA& picture = *manager().getOffscreen();
        const int w = static_cast<int>(picture.getWidth());
        const int h = static_cast<int>(picture.getHeight());
        const std::vector<std::uint32_t> shown = readPixels(view->getHWND(), w, h);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(w * h));
        // The picture's top byte is masked off because the pixels read from the window carry only
        // the lower 24 bits.
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(shown[static_cast<std::size_t>(i)], picture.getPixels()[i] & 0xFFFFFF)
                << "pixel " << i % w << "," << i / w;
    }

    kgltest::RegionPoolScope pool; // before the forms, which hold regions
    std::unique_ptr<ManagerView> view;
    Form_KGL top, bottom;
    Probe* knob = nullptr;
    Probe* pad = nullptr;
};

TEST_F(FormManagerX11, TheWindowTakesTheSizeOfItsStackedForms)
{
    ASSERT_TRUE(createView());
    manager().appendForm(&top, true);
    Size client;
    view->getSize(&client, true);
    EXPECT_EQ(client.width, 729);
    EXPECT_EQ(client.height, 96);
    manager().appendForm(&bottom, true);
    view->getSize(&client, true);
    EXPECT_EQ(client.width, 729);
    // Heights add up, 96 + 211 = 307, while the width stays the 729 both forms share.
    EXPECT_EQ(client.height, 307);
    pump();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(host, view->getHWND(), &attributes));
    EXPECT_EQ(attributes.width, 729);
    EXPECT_EQ(attributes.height, 307);
    EXPECT_EQ(manager().getOffscreen()->getWidth(), 729u);
    EXPECT_EQ(manager().getOffscreen()->getHeight(), 307u);
    expectWindowShowsThePicture();
    // The second form lies below the first, in the picture as on the screen.
    EXPECT_EQ(manager().getOffscreen()->getPixels()[120 * 729 + 5], 0xFF405060u);
    // Pixel (20, 20) lies inside knob, whereas (5, 120) above is row 24 of the second form, left
    // of pad, and so shows its background.
    EXPECT_EQ(manager().getOffscreen()->getPixels()[20 * 729 + 20], 0xFFAA3300u);
}

TEST_F(FormManagerX11, AnInvalidControlIsPaintedOnceOnTheNextTick)
{
    showBothForms();

    pad->colour = 0xFFFFEE00u;
    pad->invalidate(0);
    pump();
    EXPECT_TRUE(view->paints.empty()) << "nothing is drawn before the tick";
    tick();
    pump();
    ASSERT_EQ(view->paints.size(), 1u);
    const Rect r = view->paints[0];
    // The control's rect in the window: below the first form.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 96 + 20);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.bottom, 96 + 36);
    expectWindowShowsThePicture();
    // Pixel (110, 121) is row 25 of the second form, inside pad's rows 20 to 36, so it must have
    // the new colour.
    EXPECT_EQ(manager().getOffscreen()->getPixels()[(96 + 25) * 729 + 110], 0xFFFFEE00u);

    view->paints.clear();
    tick();
    pump();
    EXPECT_TRUE(view->paints.empty()) << "a tick with nothing invalid paints nothing";
}

TEST_F(FormManagerX11, APendingAreaOfTheWindowIsKept)
{
    showBothForms();
    view->invalidateRect(Rect{0, 0, 729, 30});
    knob->invalidate(0); // {10, 10, 50, 50}: its upper part is pending already
    tick();
    // Read before pump, since painting would use the pending area up. The bounding box of {0, 0,
    // 729, 30} and knob's {10, 10, 50, 50} is {0, 0, 729, 50}.
    Rect pending;
    ASSERT_TRUE(view->getUpdateRect(&pending));
    EXPECT_EQ(pending.top, 0);
    EXPECT_EQ(pending.right, 729);
    EXPECT_EQ(pending.bottom, 50);
    pump();
    ASSERT_EQ(view->paints.size(), 1u);
    expectWindowShowsThePicture();
}

TEST_F(FormManagerX11, AClickReachesTheControlInItsFormsCoordinates)
{
    showBothForms();
    pad->heard.clear();
    // Window y 126 less the first form's 96 gives the y of 30 that pad must hear; x is the same in
    // both.
    send(view->getHWND(), button(ButtonPress, Button1, 120, 96 + 30, 1000));
    send(view->getHWND(), button(ButtonRelease, Button1, 120, 96 + 30, 1010));
    pump();
    std::vector<Probe::Heard> clicks;
    // The probe records other messages too, so only the button ones are picked out: one press and
    // one release.
    for (const Probe::Heard& h : pad->heard)
        if (h.message == EventNumber_UIA::mouseButton)
            clicks.push_back(h);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].x, 120);
    EXPECT_EQ(clicks[0].y, 30);
    EXPECT_EQ(knob->count(EventNumber_UIA::mouseButton), 0);
}

TEST_F(FormManagerX11, AClosingPopupIsRepaintedByTheFormsUnderIt)
{
    showBothForms();
    // The popup lives on the test's stack, so it has to be hidden again before the test ends.
    Probe popup(0xFFEEEEEEu);
    popup.setId(500);
    popup.setLayer(7);
    popup.setRect({200, 80, 300, 140}); // across both forms
    manager().showOverlayControl(&popup);
    tick();
    pump();
    expectWindowShowsThePicture();
    EXPECT_EQ(manager().getOffscreen()->getPixels()[100 * 729 + 250], 0xFFEEEEEEu);
    view->paints.clear();
    manager().hideOverlay();
    tick();
    pump();
    // One paint of exactly the popup's rect is expected, although it crosses the border between
    // the forms at y 96.
    ASSERT_EQ(view->paints.size(), 1u);
    EXPECT_EQ(view->paints[0].left, 200);
    EXPECT_EQ(view->paints[0].top, 80);
    EXPECT_EQ(view->paints[0].right, 300);
    EXPECT_EQ(view->paints[0].bottom, 140);
    expectWindowShowsThePicture();
    // Row 85 belongs to the top form and row 120 to the bottom one; column 250 is clear of both
    // probes, so each background must be back.
    EXPECT_EQ(manager().getOffscreen()->getPixels()[85 * 729 + 250], 0xFF203040u);
    EXPECT_EQ(manager().getOffscreen()->getPixels()[120 * 729 + 250], 0xFF405060u);
}

} // namespace
