// The editor glue of an instance: made with it, sized before any window,
// and an open that answers no window until the window layer exists.
#include <gtest/gtest.h>

#include "Lumivant APP/SibrantApp.h"
#include "TestInstance.h"
#include "forms/Sibrant/SibrantEditor.h"
#include "vst/SibrantVSTEditor.h"
#include "vst/SibrantVSTPlug.h"

using testsupport::TestInstance;

TEST(EditorGlue, MadeWithTheInstanceAndIntroducedToTheRoot)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    auto* glue = dynamic_cast<SibrantVSTEditor*>(instance.plug().getEditor());
    ASSERT_NE(glue, nullptr);
    SibrantEditor* editor = glue->getEditorObject();
    EXPECT_EQ(instance.app().editor, editor);
    EXPECT_EQ(editor->getModel(), &instance.app());
    EXPECT_TRUE(editor->isOpen());
    EXPECT_TRUE(instance.effect()->flags & effFlags::hasEditor);
}

TEST(EditorGlue, TheSizeIsKnownBeforeAnyOpenAndTheLayoutRunsOnce)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    auto* glue = dynamic_cast<SibrantVSTEditor*>(instance.plug().getEditor());
    ASSERT_NE(glue, nullptr);
    EXPECT_FALSE(glue->isLaidOut());
    ERect* rect = nullptr;
    ASSERT_EQ(instance.dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
    EXPECT_TRUE(glue->isLaidOut());
    EXPECT_EQ(rect->right - rect->left, 729);
    EXPECT_EQ(rect->bottom - rect->top, 333);
    // The size follows the views.
    glue->getEditorObject()->setInfoPanelVisible(false);
    ASSERT_EQ(instance.dispatch(effOpcode::editGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->bottom, 146);
}

TEST(EditorGlue, OpenAnswersNoWindowAndTheEditorOpenFlagStaysOff)
{
    TestInstance instance;
    ASSERT_TRUE(instance.ok());
    EXPECT_EQ(instance.dispatch(effOpcode::editOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x1234))), 0);
    EXPECT_FALSE(instance.app().editorOpen.load());
    EXPECT_FALSE(instance.plug().getEditor()->isOpen());
    instance.dispatch(effOpcode::editIdle);
    instance.dispatch(effOpcode::editClose);
    EXPECT_FALSE(instance.app().editorOpen.load());
    VstKeyCode key{'a', 0, 0};
    EXPECT_FALSE(instance.plug().getEditor()->onKeyDown(key));
    EXPECT_FALSE(instance.plug().getEditor()->onWheel(1.0f));
}
