// Dialogs made of forms under the X server: the client area follows the
// forms, the view shows the manager's picture and ticks its forms' timers
// while the modal loop runs, and the dialog keeps or deletes its manager.

#include <gtest/gtest.h>

#include "../../uia1.1/support/ModalDriver.h"
#include "../../uia1.1/support/UiaTestDoubles.h"
#include "../../uia1.1/support/X11TestHost.h"
#include "../support/ControlTestDoubles.h"
#include "../support/FormTestDoubles.h"

#include "Events/Keys_UIA.h"
#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Framework/Dialog_KGL.h"
#include "Windows/CursorManager_UIA.h"
#include "Windows/WindowParams.h"

#include <X11/keysym.h>

namespace {

using formtest::Probe;
using uiatest::ModalDriver;

// A manager that says when it goes.
class WatchedManager : public FormManager_KGL
{
public:
    explicit WatchedManager(bool* gone) : gone(gone) {}
    ~WatchedManager() override { *gone = true; }

private:
    bool* gone;
};

// The link a dialog's parent would be (the editor's view, here the host's
// window).
class ParentLink : public ManagerContainer_KGL
{
public:
    explicit ParentLink(WindowBase_UIA* window) : ManagerContainer_KGL(nullptr, nullptr, true), window(window) {}
    WindowBase_UIA* getWindow() override { return window; }
    EventTarget_UIA* getEventTarget() override { return window; }

private:
    WindowBase_UIA* window;
};

class DialogKGLX11 : public uiatest::ModalX11TestHost
{
protected:
    void SetUp() override
    {
        ModalX11TestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        form.setSize({482, 362});
        form.setBackgroundColour(0xFF203040u);
        probe = new Probe(0xFFAA3300u);
        probe->setId(1);
        probe->setRect({20, 30, 120, 70});
        form.addControl(probe);
    }

    void closeBox(Window w) { sender.closeBox(w); }

    Size clientSize(Window w)
    {
        Window root = None;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(host, w, &root, &x, &y, &width, &height, &border, &depth);
        return Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    }

    kgltest::RegionPoolScope pool; // before the forms, which hold regions
    Form_KGL form;
    Probe* probe = nullptr;
};

TEST_F(DialogKGLX11, AFormOf482By362GivesAClientAreaOf482By362AndTheViewShowsIt)
{
    ParentLink link(&attached);
    Dialog_KGL dialog(&link, nullptr, true);
    ASSERT_NE(dialog.getFormManager(), nullptr);
    EXPECT_TRUE(dialog.ownsFormManager());
    dialog.getFormManager()->appendForm(&form, true);
    // A form timer of the probe, served by the view's tick.
    form.addTimer(probe, 7, 0);

    // A 40 ms subscription of the test's own keeps firing in the loop too.
    uiatest::TickCounter counter;

    ModalDriver driver(*app.application);
    Size dialogSize, viewSize;
    std::size_t probeTicks = 0;
    int counterTicks = 0;
    Window focus = None;
    driver.then([] {});
    driver.then([] {});
    driver.then([&] {
        XSync(host, False);
        dialogSize = clientSize(dialog.getHWND());
        viewSize = clientSize(dialog.getView().getHWND());
        int revert = 0;
        XGetInputFocus(host, &focus, &revert);
        // The view shows the manager's picture, the probe drawn in it.
        const Picture_UIA& picture = *dialog.getFormManager()->getOffscreen();
        ASSERT_EQ(picture.getWidth(), 482u);
        const std::vector<std::uint32_t> shown = readPixels(dialog.getView().getHWND(), 482, 362);
        ASSERT_EQ(shown.size(), 482u * 362u);
        int wrong = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            wrong += shown[i] != (picture.getPixels()[i] & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(shown[50 * 482 + 60], 0xAA3300u);
        for (const Probe::Heard& h : probe->heard)
            probeTicks += h.message == EventNumber_UIA::timer;
        counterTicks = counter.ticks;
        closeBox(dialog.getHWND());
    });
    EXPECT_TRUE(dialog.run(WindowParams(), nullptr));
    EXPECT_EQ(dialogSize.width, 482);
    EXPECT_EQ(dialogSize.height, 362);
    EXPECT_EQ(viewSize.width, 482) << "the view fills the client area";
    EXPECT_EQ(viewSize.height, 362);
    EXPECT_GE(probeTicks, 2u) << "the forms' timers ran in the modal loop";
    EXPECT_GE(counterTicks, 2);
    EXPECT_EQ(focus, dialog.getView().getHWND()) << "the view has the keyboard";
    EXPECT_EQ(dialog.getHWND(), 0u);
}

TEST_F(DialogKGLX11, AnExplicitSizeIsKeptAndKeysReachTheForms)
{
    Dialog_KGL dialog(nullptr, nullptr, true);
    dialog.getFormManager()->appendForm(&form, true);
    probe->answer = true;
    ModalDriver driver(*app.application);
    Size size;
    driver.then([&] {
        XSync(host, False);
        size = clientSize(dialog.getHWND());
        sender.key(dialog.getView().getHWND(), XK_a);
    });
    driver.then([&] { closeBox(dialog.getHWND()); });
    WindowParams p;
    p.flags = WindowParams::sizeGiven | WindowParams::clientSize;
    p.right = 300;
    p.bottom = 120;
    EXPECT_TRUE(dialog.run(p, &attached));
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 120);
    bool keyReached = false;
    for (const Probe::Heard& h : probe->heard)
        keyReached = keyReached || h.message == EventNumber_UIA::keyDown;
    EXPECT_TRUE(keyReached);
}

TEST_F(DialogKGLX11, AGivenManagerStaysAliveAndAnOwnedOneGoesWithTheDialog)
{
    bool givenGone = false;
    auto* given = new WatchedManager(&givenGone);
    {
        Dialog_KGL dialog(nullptr, given, false);
        EXPECT_EQ(dialog.getFormManager(), given);
        EXPECT_FALSE(dialog.ownsFormManager());
        given->appendForm(&form, true);
        ModalDriver driver(*app.application);
        driver.then([&] { closeBox(dialog.getHWND()); });
        EXPECT_TRUE(dialog.run(WindowParams(), &attached));
        given->removeForm(&form);
    }
    EXPECT_FALSE(givenGone);
    delete given;
    EXPECT_TRUE(givenGone);

    bool ownedGone = false;
    {
        Dialog_KGL dialog(nullptr, nullptr, true);
        dialog.setFormManager(new WatchedManager(&ownedGone), true);
        EXPECT_TRUE(dialog.ownsFormManager());
    }
    EXPECT_TRUE(ownedGone);
}

// A dialog that counts the cancel requests it hears.
class CancelCountingDialog : public Dialog_KGL
{
public:
    CancelCountingDialog() : Dialog_KGL(nullptr, nullptr, true) {}
    bool handleMessage(std::uint32_t message, void* data) override
    {
        cancels += message == EventNumber_UIA::dialogCancelled;
        return Dialog_KGL::handleMessage(message, data);
    }
    int cancels = 0;
};

// The view has the keyboard: an Escape no form takes ends the dialog as it
// ends a message box; one a form takes, or one with a modifier, does not.
TEST_F(DialogKGLX11, EscapeThatNoFormTakesCancelsTheDialog)
{
    struct Case
    {
        const char* what;
        bool formTakesKeys;
        unsigned int state;
        bool cancels;
    };
    const Case cases[] = {
        {"plain Escape", false, 0, true},
        {"Escape a form takes", true, 0, false},
        {"Shift+Escape", false, ShiftMask, false},
    };
    for (const Case& c : cases) {
        CancelCountingDialog dialog;
        dialog.getFormManager()->appendForm(&form, true);
        probe->answer = c.formTakesKeys;
        ModalDriver driver(*app.application);
        driver.then([&] { sender.key(dialog.getView().getHWND(), XK_Escape, c.state); });
        driver.then([&] {});
        // Reached only when the Escape left the dialog open.
        driver.then([&] { closeBox(dialog.getHWND()); });
        EXPECT_TRUE(dialog.run(WindowParams(), &attached)) << c.what;
        EXPECT_EQ(dialog.cancels, c.cancels ? 1 : 0) << c.what;
        EXPECT_EQ(dialog.getResult(), -1) << c.what << ": the base never writes the result";
        EXPECT_EQ(driver.done(), !c.cancels) << c.what;
        dialog.getFormManager()->removeForm(&form);
    }
}

} // namespace
