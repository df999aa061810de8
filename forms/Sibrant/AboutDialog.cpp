/*
 * Runs the modal About dialog as five forms that live in one form manager, with one of them shown
 * at a time. The constructor builds every page up front and registers the dialog as listener on
 * their buttons, so run only has to open the window. From then on a click arrives in
 * onControlEvent, which closes the dialog, switches the page through showPage or opens a link.
 * currentPage is the state they share: it must name the form on screen, since showPage takes that
 * one away.
 */
#include "forms/Sibrant/AboutDialog.h"

#include "Control_KGL.h"
#include "FormManager_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "forms/Generic/DialogWindowParams.h"

#include <vector>

namespace {


// Each tab and the page it shows.
struct Tab
{
    std::uint32_t controlId;
    std::int32_t page;
};
// Not in id order: tab 6 shows page 2 and tab 5 shows page 3.
constexpr Tab tabs[] = {{2, 0}, {3, 1}, {6, 2}, {5, 3}, {4, 4}};

} // namespace

// The maker's web pages. The addresses stand in until the real ones are
// known: the maker on the example domain, one page each.
const std::array<AboutDialog::Link, 5> AboutDialog::links = {{
    {22, "brimwell.example.com/ostrune/support"},
    {20, "brimwell.example.com/ostrune/faq"},
    {21, "brimwell.example.com/ostrune/faq/vocoding"},
    {16, "brimwell.example.com/forum/ostrune"},
    {8, "brimwell.example.com/ostrune/updates"},
}};

std::int32_t AboutDialog::pageOfTab(std::uint32_t controlId)
{
    for (const Tab& t : tabs)
        if (t.controlId == controlId)
            return t.page;
    return -1;
}

AboutDialog::AboutDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources)
    : Dialog_KGL(nullptr, nullptr, true), owner(parent)
{
    setResources(resources);
    FormManager_KGL* manager = getFormManager();
    for (int page = 0; page < pageCount; ++page) {
        Form_KGL& form = pages[static_cast<std::size_t>(page)];
        form.setResourceManager(resources);
        if (manager)
            manager->createAndAppendForm(&form, pageFormIds[static_cast<std::size_t>(page)], page == 0);
        // Every button a page has: the close button, the tabs, the links.
        std::vector<std::uint32_t> buttons{closeId};
        for (const Tab& t : tabs)
            buttons.push_back(t.controlId);
        for (const Link& l : links)
            buttons.push_back(l.controlId);
        // Each page is asked for all eleven ids; one that it lacks is skipped.
        for (std::uint32_t id : buttons)
            if (Control_KGL* button = form.getControl(id))
                button->addListener(this);
    }
}

AboutDialog::~AboutDialog()
{
    // The pages are members and die before the Dialog_KGL base does, so the manager must let go of
    // them here.
    if (FormManager_KGL* manager = getFormManager())
        for (Form_KGL& form : pages)
            manager->removeForm(&form);
}

void AboutDialog::run()
{
    Dialog_KGL::run(dialogWindowParams("About Ostrune", owner), nullptr);
}

void AboutDialog::showPage(std::int32_t page)
{
    if (page == currentPage || page < 0 || page >= pageCount)
        return;
    FormManager_KGL* manager = getFormManager();
    // Taken before currentPage changes: going from 0 to 3 must hand over pages[0] as the form to
    // leave.
    Form_KGL& shown = pages[static_cast<std::size_t>(currentPage)];
    currentPage = page;
    // In one step: the dialog keeps its size in between.
    if (manager)
        manager->switchForms(&shown, &pages[static_cast<std::size_t>(page)]);
}

bool AboutDialog::onControlEvent(std::uint32_t controlId, std::uint32_t message, void*)
{
    if (message != ControlMessage_KGL::changed)
        return false;
    if (controlId == closeId) {
        setResult(1);
        close();
        return true;
    }
    if (const std::int32_t page = pageOfTab(controlId); page >= 0) {
        showPage(page);
        return true;
    }
    for (const Link& l : links)
        if (l.controlId == controlId) {
            openUrlInBrowser(l.address, false);
            return true;
        }
    // A changed message from any other control counts as handled too.
    return true;
}
