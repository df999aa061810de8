#pragma once

#include "Form_KGL.h"
#include "Framework/ControlListener.h"
#include "Framework/Dialog_KGL.h"

#include <array>
#include <cstdint>

class ResourceManager_KGL;
class SibrantApp;
class WindowBase_UIA;

// The modal dialog "About Ostrune": five pages of the same size, switched by
// the tabs on each page (every page has the tabs of the other four), a close
// button on every page, and the buttons that open the maker's web pages
// (support, two FAQ pages, the user forum, updates) in the browser.
class AboutDialog : public Dialog_KGL, public ControlListener
{
public:
    static constexpr int pageCount = 5;
    // The form of each page, page 0 first.
    static constexpr std::array<std::int32_t, pageCount> pageFormIds = {20, 18, 22, 25, 24};
    static constexpr std::uint32_t closeId = 1;

    // One web page of the maker: the link's control id and its address,
    // without the web scheme.
    struct Link
    {
        std::uint32_t controlId;
        const char* address;
    };
    static const std::array<Link, 5> links;

    // The pages made from their resources, page 0 shown; the dialog listens
    // to every tab, link and close button. parent owns the dialog's window.
    AboutDialog(WindowBase_UIA* parent, ResourceManager_KGL* resources);
    ~AboutDialog() override;

    // The instrument, set by the caller before run (not owned).
    void setApp(SibrantApp* instrument) { app = instrument; }
    // Runs the dialog modally.
    void run();
    // Shows page 0..4 in place of the current one; nothing for the page
    // already shown or a number outside 0..4.
    void showPage(std::int32_t page);

    bool onControlEvent(std::uint32_t controlId, std::uint32_t message, void* data) override;

    std::int32_t getCurrentPage() const { return currentPage; }
    Form_KGL& getPage(int page) { return pages[static_cast<std::size_t>(page)]; }
    // The page a tab shows, -1 for an id that is no tab.
    static std::int32_t pageOfTab(std::uint32_t controlId);

private:
    WindowBase_UIA* owner = nullptr;
    SibrantApp* app = nullptr;
    std::int32_t currentPage = 0;
    std::array<Form_KGL, pageCount> pages;
};
