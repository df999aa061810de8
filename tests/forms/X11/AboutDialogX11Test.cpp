// The about dialog under the X server, driven with real clicks: the tabs
// switch its five pages, the links hand the maker's addresses to the
// browser opener (a stand-in on PATH records them), the close button ends
// it.

#include "DialogTestHost.h"
#include "OpenerOnPath.h"

#include "Control_KGL.h"
#include "FormManager_KGL.h"
#include "GDI/Picture_UIA.h"
#include "forms/Sibrant/AboutDialog.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using uiatest::ModalDriver;

class AboutDialogX11 : public testsupport::DialogTestHost
{
protected:
    // Clicks the control of the page shown.
    void press(AboutDialog& dialog, std::uint32_t id)
    {
        const Control_KGL* c = dialog.getPage(dialog.getCurrentPage()).getControl(id);
        ASSERT_NE(c, nullptr) << "page " << dialog.getCurrentPage() << " has no control " << id;
        const Rect& r = c->getRect();
        const Window view = dialog.getView().getHWND();
        send(view, button(ButtonPress, Button1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, time++));
        send(view, button(ButtonRelease, Button1, (r.left + r.right) / 2, (r.top + r.bottom) / 2, time++));
        time += 1000;
        XSync(host, False);
    }

    // Whether the view shows exactly what the dialog drew.
    bool showsItsPicture(AboutDialog& dialog)
    {
        XSync(host, False);
        const Picture_UIA& picture = *dialog.getFormManager()->getOffscreen();
        const std::vector<std::uint32_t> shown = readPixels(dialog.getView().getHWND(), 482, 362);
        if (shown.size() != 482u * 362u || picture.getWidth() != 482u || picture.getHeight() != 362u)
            return false;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != (picture.getPixels()[i] & 0xFFFFFF))
                return false;
        return true;
    }

    Time time = 1000;
};

TEST_F(AboutDialogX11, TabsShowTheirPagesAndCloseEndsTheDialog)
{
    AboutDialog dialog(&attached, &resources);
    ModalDriver driver(*app.application);
    driver.tickLimit = 2000;
    driver.onRunaway = [&] {
        ADD_FAILURE() << "the dialog did not get where the test drove it";
        dialog.close();
    };
    std::string title;
    Size size;
    Window owner = None;
    std::vector<std::int32_t> pages;
    std::vector<bool> drawn;
    driver.then([&] {});
    driver.then([&] {
        title = titleOf(dialog.getHWND());
        size = sizeOf(dialog.getHWND());
        owner = transientFor(dialog.getHWND());
        pages.push_back(dialog.getCurrentPage());
    });
    // The tab to press and the page it shows.
    const std::pair<std::uint32_t, std::int32_t> tabs[] = {{3, 1}, {6, 2}, {5, 3}, {4, 4}, {2, 0}};
    for (const auto& tab : tabs) {
        driver.then([&, id = tab.first] { press(dialog, id); });
        driver.then([] {});
        driver.then([&] {
            pages.push_back(dialog.getCurrentPage());
            drawn.push_back(showsItsPicture(dialog));
            shoot("about-page-" + std::to_string(dialog.getCurrentPage()), dialog.getView().getHWND());
        });
    }
    driver.then([&] { press(dialog, AboutDialog::closeId); });
    dialog.run();

    EXPECT_EQ(title, "About Ostrune");
    EXPECT_EQ(size.width, 482);
    EXPECT_EQ(size.height, 362);
    EXPECT_EQ(owner, parent);
    EXPECT_EQ(pages, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(drawn, std::vector<bool>(5, true));
    EXPECT_EQ(dialog.getResult(), 1);
    EXPECT_EQ(dialog.getHWND(), 0u);
    for (int page = 0; page < AboutDialog::pageCount; ++page)
        EXPECT_EQ(dialog.getPage(page).isActive(), page == 0) << page;
}

// Every page has its own tab missing and the other four present; pressing
// the tab of the page shown cannot happen, and showPage for it does nothing.
TEST_F(AboutDialogX11, EveryPageHasTheOtherPagesTabsAndAClose)
{
    AboutDialog dialog(&attached, &resources);
    const std::uint32_t tabOfPage[] = {2, 3, 6, 5, 4};
    for (int page = 0; page < AboutDialog::pageCount; ++page) {
        Form_KGL& form = dialog.getPage(page);
        EXPECT_EQ(form.getFormId(), AboutDialog::pageFormIds[static_cast<std::size_t>(page)]);
        EXPECT_NE(form.getControl(AboutDialog::closeId), nullptr) << page;
        for (int other = 0; other < AboutDialog::pageCount; ++other)
            EXPECT_EQ(form.getControl(tabOfPage[other]) != nullptr, other != page) << page << " " << other;
        EXPECT_EQ(AboutDialog::pageOfTab(tabOfPage[page]), page);
    }
    dialog.showPage(0);
    EXPECT_EQ(dialog.getCurrentPage(), 0);
    dialog.showPage(7);
    EXPECT_EQ(dialog.getCurrentPage(), 0);
}

// The links start the browser opener with the address; nothing goes
// through a shell.
TEST_F(AboutDialogX11, LinksHandTheirAddressesToTheBrowser)
{
    uiatest::CapturedMessages messages;
    testsupport::OpenerOnPath opener(true);
    AboutDialog dialog(&attached, &resources);
    ModalDriver driver(*app.application);
    // The page, the link on it, the address the browser gets.
    const struct
    {
        std::uint32_t tab;
        std::uint32_t link;
        const char* address;
    } links[] = {
        {6, 22, "https://brimwell.example.com/ostrune/support"},
        {6, 20, "https://brimwell.example.com/ostrune/faq"},
        {6, 21, "https://brimwell.example.com/ostrune/faq/vocoding"},
        {5, 16, "https://brimwell.example.com/forum/ostrune"},
        {4, 8, "https://brimwell.example.com/ostrune/updates"},
    };
    std::vector<std::string> runs;
    int run = 0;
    for (const auto& l : links) {
        driver.then([&, tab = l.tab] {
            if (AboutDialog::pageOfTab(tab) != dialog.getCurrentPage())
                press(dialog, tab);
        });
        driver.then([&, id = l.link] { press(dialog, id); });
        driver.then([&] { runs.push_back(opener.waitForRun(run++)); });
    }
    driver.then([&] { press(dialog, AboutDialog::closeId); });
    dialog.run();

    ASSERT_EQ(runs.size(), std::size(links));
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].substr(0, runs[i].rfind('\n', runs[i].size() - 2) + 1),
                  std::string("1\n") + links[i].address + "\n");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(dialog.getResult(), 1);
}

} // namespace
