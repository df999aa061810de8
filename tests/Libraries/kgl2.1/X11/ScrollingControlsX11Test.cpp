// The text edit, the list and the scrollable pane in a form shown by a form
// manager in a real window under the X server: clicks, keys and the wheel
// arrive as X events sent to the window, and what the controls drew is read
// back from the window's pixels.

#include <gtest/gtest.h>

#include "../../uia1.1/support/X11TestHost.h"
#include "../support/ControlTestDoubles.h"
#include "../support/ManagerView.h"
#include "../support/GlyphFontDoubles.h"

#include "Controls/ListControl_KGL.h"
#include "Controls/TextEditControl_KGL.h"
#include "FormManager_KGL.h"
#include "Form_KGL.h"
#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ManagerContainer_KGL.h"

#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kgltest::ManagerView;

// What the text edit told its listener, its text copied while it was valid.
class EditRecorder : public ControlListener
{
public:
    bool onControlEvent(std::uint32_t, std::uint32_t message, void* data) override
    {
        // 100002 (the focus) carries a record of the control base.
        if (message == ControlMessage_KGL::focus)
            return false;
        const auto* r = static_cast<const TextEditNotification*>(data);
        heard.emplace_back(message, r && r->text ? r->text : "");
        return false;
    }
    std::vector<std::pair<std::uint32_t, std::string>> heard;
};

class ScrollingControlsX11 : public uiatest::X11TestHost
{
protected:
    void SetUp() override
    {
        X11TestHost::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window layer turns key symbols into key codes through these.
        Keys_UIA::buildTables();
        XResizeWindow(host, parent, 400, 300);
        XSync(host, False);
        ASSERT_TRUE(resources.open(0, 0));
        form.setSize({300, 200});
        form.setBackgroundColour(0xFF203040u);
    }

    void TearDown() override
    {
        view.reset();
        form.removeAllControls();
        form.detachResources();
        resources.close();
        X11TestHost::TearDown();
    }

    void show()
    {
        view = std::make_unique<ManagerView>();
        view->setResources(&resources);
        view->getFormManager()->setManagerContainer(view.get());
        WindowParams p;
        p.flags = WindowParams::sizeGiven | WindowParams::positionGiven | WindowParams::parentGiven;
        p.right = 100;
        p.bottom = 50;
        p.parent = &attached;
        ASSERT_TRUE(view->create(p));
        view->getFormManager()->appendForm(&form, true);
        // The form got the view's resources: its controls load their fonts.
        form.attachResources();
        pump();
        tick();
        pump();
    }

    void tick()
    {
        TimerEvent record;
        view->send(EventNumber_UIA::timer, &record);
    }

    void click(int x, int y, Time time)
    {
        send(view->getHWND(), button(ButtonPress, Button1, x, y, time));
        send(view->getHWND(), button(ButtonRelease, Button1, x, y, time + 10));
        pump();
    }

    void typeKey(KeySym symbol, Time time)
    {
        const unsigned int code = XKeysymToKeycode(host, symbol);
        ASSERT_NE(code, 0u) << "no key code for the symbol";
        send(view->getHWND(), key(KeyPress, code, 0, time));
        send(view->getHWND(), key(KeyRelease, code, 0, time + 5));
        pump();
    }

    // The window's pixels as a picture, for reading glyphs back.
    const Picture_UIA& shown()
    {
        const std::vector<std::uint32_t> px = readPixels(view->getHWND(), 300, 200);
        EXPECT_EQ(px.size(), 300u * 200u);
        screen.allocate(300, 200, true);
        for (std::size_t i = 0; i < px.size() && i < 300u * 200u; ++i)
            screen.getPixels()[i] = 0xFF000000u | px[i];
        return screen;
    }

    kgltest::RegionPoolScope pool; // before the forms, which hold regions
    glyphfont::Resources fontResources;
    resdoubles::TestResourceManager resources{fontResources.set};
    // Outlives the controls, which may tell it of focus changes while the
    // window goes.
    EditRecorder recorder;
    Form_KGL form;
    std::unique_ptr<ManagerView> view;
    Picture_UIA screen;
};

TEST_F(ScrollingControlsX11, TextEditTakesAClickTypedKeysAndReturn)
{
    auto* edit = new TextEditControl_KGL;
    edit->setId(1);
    edit->setRect({10, 10, 150, 30});
    edit->setFontId(glyphfont::plainFont);
    edit->addListener(&recorder);
    form.addControl(edit);
    show();

    click(20, 20, 1000);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(view->getFormManager()->getFocusControl(), edit);
    typeKey(XK_a, 1100);
    typeKey(XK_b, 1200);
    typeKey(XK_c, 1300);
    EXPECT_EQ(edit->getText(), "abc");
    EXPECT_TRUE(recorder.heard.empty());
    typeKey(XK_Return, 1400);
    ASSERT_EQ(recorder.heard.size(), 2u);
    EXPECT_EQ(recorder.heard[0].first, 100001u);
    EXPECT_EQ(recorder.heard[0].second, "abc");
    EXPECT_EQ(recorder.heard[1].first, 100005u);
    EXPECT_FALSE(edit->isEditing());

    // And the window shows the text: from (10 + 3 + 1, 10 + 3 + 1).
    tick();
    pump();
    shown();
    EXPECT_EQ(glyphfont::textOnRow(screen, 14, 10, 150), "abc");
    EXPECT_EQ(glyphfont::glyphsOnRow(screen, 14, 10, 150).at(0).x, 14);
}

TEST_F(ScrollingControlsX11, ListSortsDescendingOnAHeaderClick)
{
    auto* list = new ListControl_KGL;
    list->setId(2);
    list->setRect({20, 20, 220, 120});
    list->setHeaderFontId(glyphfont::plainFont);
    list->setRowFontId(glyphfont::plainFont);
    list->setColumnWidth(0, 60);
    list->setColumnTitle(0, "Name");
    for (const char* name : {"beta", "gamma", "alpha"}) {
        const std::int32_t r = list->addRow();
        list->setCell(r, 0, name, nullptr);
    }
    form.addControl(list);
    show();

    // Rows of 12 from y 20 + 3 + 12, their text one pixel in.
    const auto rowsShown = [&] {
        shown();
        std::vector<std::string> out;
        for (int r = 0; r < 3; ++r)
            out.push_back(glyphfont::textOnRow(screen, 20 + 3 + 12 + 12 * r + 1, 20, 90));
        return out;
    };
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"beta", "gamma", "alpha"}));
    click(40, 28, 2000);
    EXPECT_EQ(list->getColumn(0)->sortDirection, -1);
    tick();
    pump();
    EXPECT_EQ(rowsShown(), (std::vector<std::string>{"gamma", "beta", "alpha"}));
    EXPECT_EQ(glyphfont::textOnRow(shown(), 24, 20, 90), "Name");
}

TEST_F(ScrollingControlsX11, WheelScrollsAPaneByItsLineHeight)
{
    auto* list = new ListControl_KGL;
    list->setId(3);
    list->setRect({20, 20, 220, 120});
    list->setRowFontId(glyphfont::plainFont);
    list->setHideHeader(true);
    list->setColumnWidth(0, 60);
    for (int i = 0; i < 20; ++i) {
        const std::int32_t r = list->addRow();
        list->setCell(r, 0, std::string(1, static_cast<char>('a' + i)).c_str(), nullptr);
    }
    form.addControl(list);
    show();
    EXPECT_EQ(glyphfont::textOnRow(shown(), 20 + 3 + 1, 20, 90), "a");

    // One notch down (X button 5), then a second one.
    send(view->getHWND(), button(ButtonPress, Button5, 60, 60, 3000));
    pump();
    EXPECT_EQ(list->getScrollY(), -list->getLineHeight());
    tick();
    pump();
    EXPECT_EQ(glyphfont::textOnRow(shown(), 20 + 3 + 1, 20, 90), "b");
    send(view->getHWND(), button(ButtonPress, Button5, 60, 60, 3100));
    send(view->getHWND(), button(ButtonPress, Button4, 60, 60, 3200));
    send(view->getHWND(), button(ButtonPress, Button5, 60, 60, 3300));
    pump();
    EXPECT_EQ(list->getScrollY(), -2 * list->getLineHeight());
    tick();
    pump();
    EXPECT_EQ(glyphfont::textOnRow(shown(), 20 + 3 + 1, 20, 90), "c");
}

} // namespace
