// The editor as the form manager of its window, with the library's own
// forms: which plain forms each view shows, where they stand, and the
// content size the window and the host are given.
#include "forms/Sibrant/SibrantEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lumivant APP/SibrantApp.h"
#include "GDI/Picture_UIA.h"
#include "ResourceManager_KGL.h"

namespace {

using E = SibrantEditor;

// "form@y" for every active form of the manager, in entry order.
std::vector<std::string> shown(SibrantEditor& editor)
{
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < editor.getFormCount(); ++i) {
        const auto* e = editor.getEntry(i);
        if (!e->form->isActive())
            continue;
        std::string name = "?";
        if (e->form == &editor.getClosingStrip())
            name = "strip";
        for (int s = 0; s < E::spacerCount; ++s)
            if (e->form == &editor.getSpacer(s))
                name = "spacer" + std::to_string(s + 1);
        out.push_back(name + "@" + std::to_string(e->rect.top));
    }
    return out;
}

Point contentOf(const SibrantEditor& editor)
{
    Point p;
    editor.getContentSize(p);
    return p;
}

class SibrantEditorLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.open(1, 1));
        app.resources = &resources;
        editor.setModel(&app);
    }
    void TearDown() override { resources.close(); }

    ResourceManager_KGL resources;
    SibrantApp app;
    SibrantEditor editor;
};

TEST_F(SibrantEditorLayout, BeforeOpenNothingIsLaidOut)
{
    editor.applyViews();
    editor.setCollapsed(false);
    EXPECT_EQ(editor.getFormCount(), 0u);
    const Point size = contentOf(editor);
    EXPECT_EQ(size.x, 0);
    EXPECT_EQ(size.y, 0);
}

TEST_F(SibrantEditorLayout, OpenAddsThePlainFormsHiddenAtTheirResourcesSizes)
{
    editor.open();
    ASSERT_TRUE(editor.isOpen());
    ASSERT_EQ(editor.getFormCount(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const auto* e = editor.getEntry(i);
        EXPECT_FALSE(e->form->isActive()) << i;
        EXPECT_EQ(e->rect.right - e->rect.left, 729) << i;
        EXPECT_EQ(e->rect.bottom - e->rect.top, 7) << i;
    }
    EXPECT_EQ(editor.getSpacer(0).getFormId(), E::spacerFormId);
    EXPECT_EQ(editor.getClosingStrip().getFormId(), E::closingStripFormId);
    EXPECT_TRUE(shown(editor).empty());
    // A second open adds nothing.
    editor.open();
    EXPECT_EQ(editor.getFormCount(), 5u);
}

TEST_F(SibrantEditorLayout, EachViewShowsItsPlainFormsStackedFromTheTop)
{
    struct Case
    {
        const char* name;
        bool collapsed;
        bool info;
        std::vector<std::string> forms;
        int height;
    };
    // The header, the info panel and the groups' panels have no forms yet:
    // the collapsed view keeps the strip under the info panel, the full view
    // the spacer below it and the strip that closes a non-empty editor.
    const Case cases[] = {
        {"collapsed with the info panel", true, true, {"strip@0"}, 7},
        {"collapsed without it", true, false, {}, 0},
        {"full view with the info panel", false, true, {"spacer1@0", "strip@7"}, 14},
        {"full view without it", false, false, {}, 0},
        {"collapsed again", true, true, {"strip@0"}, 7},
    };
    editor.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setInfoPanelVisible(c.info);
        editor.setCollapsed(c.collapsed);
        EXPECT_EQ(shown(editor), c.forms);
        const Point size = contentOf(editor);
        EXPECT_EQ(size.x, c.height > 0 ? 729 : 0);
        EXPECT_EQ(size.y, c.height);
        EXPECT_EQ(editor.getOffscreen()->getHeight(), static_cast<std::uint32_t>(c.height));
    }
}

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

} // namespace
