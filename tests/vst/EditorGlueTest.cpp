// The editor glue of an instance made in this process: made with it, owning
// the editor object as its form manager, sized before any window, and an
// open that cannot make a window leaving everything as it was. The window
// itself is tested through the real library (PluginEditorTest).
#include <gtest/gtest.h>

#include "Lumivant APP/SibrantApp.h"
#include "ResourceManager_KGL.h"
#include "TestInstance.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTEditor.h"
#include "vst/SibrantVSTPlug.h"

using testsupport::TestInstance;

namespace {

// An instance whose editor has the library's artwork.
class EditorGlue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.open(1, 1));
        TestInstance::Host host;
        host.resources = &resources;
        instance = std::make_unique<TestInstance>(host);
        ASSERT_TRUE(instance->ok());
        glue = dynamic_cast<SibrantVSTEditor*>(instance->plug().getEditor());
        ASSERT_NE(glue, nullptr);
    }
    void TearDown() override
    {
        instance.reset();
        resources.close();
    }

    ERect size()
    {
        ERect* rect = nullptr;
        EXPECT_EQ(instance->dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
        return rect ? *rect : ERect{};
    }

    ResourceManager_KGL resources;
    std::unique_ptr<TestInstance> instance;
    SibrantVSTEditor* glue = nullptr;
};

} // namespace

TEST_F(EditorGlue, MadeWithTheInstanceAndIntroducedToTheRoot)
{
    SibrantEditor* editor = glue->getEditorObject();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(static_cast<FormManager_KGL*>(editor), glue->getFormManager());
    EXPECT_TRUE(glue->ownsFormManager());
    EXPECT_EQ(editor->getManagerContainer(), static_cast<ManagerContainer_KGL*>(glue));
    EXPECT_EQ(glue->getResources(), &resources);
    EXPECT_EQ(instance->app().editor, editor);
    EXPECT_EQ(editor->getModel(), &instance->app());
    EXPECT_TRUE(editor->isOpen());
    // The root's dialogs open over the editor's window.
    EXPECT_EQ(instance->app().dialogParent, static_cast<WindowBase_UIA*>(glue));
    EXPECT_TRUE(instance->effect()->flags & effFlags::hasEditor);
    EXPECT_FALSE(instance->app().editorOpen.load());
}

TEST_F(EditorGlue, TheSizeIsKnownBeforeAnyOpenAndFollowsTheViews)
{
    EXPECT_FALSE(glue->isLaidOut());
    ERect r = size();
    EXPECT_TRUE(glue->isLaidOut());
    // The default view: collapsed, the header, the info panel 180 high and
    // the closing strip.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 729);
    EXPECT_EQ(r.bottom, 333);
    // The full view: the output, input A and input B groups besides. This
    // host cannot resize its window: it only hears that the size is about
    // to change, and is never asked for a size.
    const int noticed = instance->hostCalls(audioMasterOpcode::vendorSpecific);
    glue->getEditorObject()->setCollapsed(false);
    EXPECT_EQ(instance->hostCalls(audioMasterOpcode::vendorSpecific), noticed + 1);
    EXPECT_GT(instance->hostCalls(audioMasterOpcode::canDo), 0);
    EXPECT_EQ(instance->hostCalls(audioMasterOpcode::sizeWindow), 0);
    r = size();
    EXPECT_EQ(r.right, 729);
    EXPECT_EQ(r.bottom, 462);
    glue->getEditorObject()->setInfoPanelVisible(false);
    r = size();
    EXPECT_EQ(r.right, 729);
    EXPECT_EQ(r.bottom, 462 - 64 - 7);
    EXPECT_EQ(instance->dispatch(effOpcode::editGetRect, 0, 0, nullptr), 0);
}

TEST_F(EditorGlue, AnOpenThatMakesNoWindowLeavesTheEditorClosed)
{
    // No such window on any display (or no display at all), and no window.
    for (void* parent : {reinterpret_cast<void*>(std::uintptr_t(0x7FFFFFF0)), static_cast<void*>(nullptr)}) {
        EXPECT_EQ(instance->dispatch(effOpcode::editOpen, 0, 0, parent), 0);
        EXPECT_FALSE(instance->app().editorOpen.load());
        EXPECT_FALSE(glue->isOpen());
        EXPECT_EQ(glue->getTimerSubscription(), nullptr);
        EXPECT_TRUE(glue->isLaidOut());
        instance->dispatch(effOpcode::editIdle);
        VstKeyCode key{'a', 0, 0};
        EXPECT_FALSE(glue->onKeyDown(key));
        EXPECT_FALSE(glue->onKeyUp(key));
        EXPECT_FALSE(glue->onWheel(1.0f));
        instance->dispatch(effOpcode::editClose);
        EXPECT_FALSE(instance->app().editorOpen.load());
    }
}

TEST(EditorGlueWithoutArtwork, TheEditorHasNoFormsAndNoSize)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    ERect* rect = nullptr;
    ASSERT_EQ(instance.dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 0);
    EXPECT_EQ(rect->bottom, 0);
    EXPECT_EQ(instance.app().editor->getFormCount(), 0u);
}
