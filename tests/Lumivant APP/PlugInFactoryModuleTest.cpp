// The application module's start-up and shutdown, the plug-in factory and
// the library's VST 2 entry, in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "App/AppModuleStartup_UIA.h"
#include "App/Application_UIA.h"
#include "Framework/ControlRegistry.h"
#include "Init_KGL.h"
#include "Menus/PopupMenu_KGL.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/LumivantAppModule.h"
#include "Lumivant APP/PlugInFactoryModule.h"
#include "Lumivant APP/SibrantAppFiles.h"
#include "System/Init_GP.h"
#include "System/Message_GP.h"
#include "System/Registry_GP.h"
#include "vst/SibrantVSTPlug.h"

namespace {

// Both host callbacks count here, and the count outlives a single test, so a test that checks it
// sets it to zero first.
std::atomic<int> versionQueries{0};

VstIntPtr vst24Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // The host answers the version question with 2400, which stands for VST 2.4, and every other
    // opcode with 0.
    if (opcode == audioMasterOpcode::version) {
        ++versionQueries;
        return 2400;
    }
    return 0;
}

VstIntPtr oldHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // The question is counted but answered with 0, like any unknown opcode. This lets a test tell
    // "asked and refused" from "never asked".
    if (opcode == audioMasterOpcode::version)
        ++versionQueries;
    return 0;
}

// The module as the library's load makes it: started, and stopped again.
class StartedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test framework constructs the fixture, and module with it, before SetUp runs. By
        // then the module must already be the registered instance, since startModule is given no
        // module to start.
        ASSERT_EQ(AppModule_UIA::getInstance(), &module);
        ASSERT_TRUE(AppModuleStartup_UIA::startModule());
    }
    // The framework calls TearDown even when an assertion in SetUp has failed, so stopModule can
    // also run after an incomplete start. module itself is destroyed only afterwards.
    void TearDown() override { AppModuleStartup_UIA::stopModule(); }
    LumivantAppModule module;
};

} // namespace

TEST_F(StartedModule, StartsEveryServiceAndTheFactory)
{
    EXPECT_TRUE(isInitialised_GP());
    EXPECT_TRUE(isInitialised_KGL());
    EXPECT_NE(Registry_GP::instance, nullptr);
    EXPECT_EQ(Message_GP::getTitle(), "Ostrune");
    EXPECT_TRUE(contentTypesRegistered);
    Application_UIA* application = Application_UIA::getInstance();
    ASSERT_NE(application, nullptr);
    // The application object is itself the factory. The test of the messages further down relies
    // on this same cast.
    EXPECT_NE(dynamic_cast<PlugInFactoryModule*>(application), nullptr);
    EXPECT_STREQ(application->getName(), "Ostrune");
    EXPECT_EQ(LumivantAppModule::get(), &module);
    // The toolkit's control types are registered, and the popup menus' look.
    EXPECT_GE(ControlRegistry::getEntryCount(), 11u);
    const PopupMenu_KGL::Style& style = PopupMenu_KGL::getDefaultStyle();
    EXPECT_EQ(style.fontId, 1u);
    EXPECT_EQ(style.background, 0xFF8EA6B4u);
    EXPECT_EQ(style.highlight, 0xFFFFFFFFu);
    EXPECT_EQ(style.shadow, 0x7F000000u);
    EXPECT_EQ(style.line, 0xFF85E1E1u);
    EXPECT_FALSE(style.highlightTextAlt);
}

TEST_F(StartedModule, TheEntryMakesIndependentInstances)
{
    versionQueries = 0;
    AEffect* first = PlugInFactoryModule::hostEntry(&vst24Host);
    AEffect* second = PlugInFactoryModule::hostEntry(&vst24Host);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Each call of the entry asks its host for the version once, so two instances make two
    // queries.
    EXPECT_EQ(versionQueries.load(), 2);
    EXPECT_EQ(first->magic, kEffectMagic);
    // Parameters live in each instance.
    first->setParameter(first, 0, 0.2f);
    // Only the first instance was given 0.2. If the two shared their parameters, the second would
    // return it as well.
    EXPECT_EQ(first->getParameter(first, 0), 0.2f);
    EXPECT_NE(second->getParameter(second, 0), 0.2f);
    // Closing through the dispatcher is how a VST 2 host gives an instance up. The effect pointers
    // must not be used after it.
    first->dispatcher(first, effOpcode::close, 0, 0, nullptr, 0.0f);
    second->dispatcher(second, effOpcode::close, 0, 0, nullptr, 0.0f);
}

TEST_F(StartedModule, AHostWithoutVst2GetsNothing)
{
    versionQueries = 0;
    EXPECT_EQ(PlugInFactoryModule::hostEntry(&oldHost), nullptr);
    // The one query shows that the refusal came from the host's answer. The null callback below is
    // refused with no host to ask.
    EXPECT_EQ(versionQueries.load(), 1);
    EXPECT_EQ(PlugInFactoryModule::hostEntry(nullptr), nullptr);
}

TEST_F(StartedModule, OtherMessagesGoToTheApplicationBase)
{
    PlugInFactoryModule* factory = dynamic_cast<PlugInFactoryModule*>(Application_UIA::getInstance());
    ASSERT_NE(factory, nullptr);
    // An unknown message number and a creation message without a request both answer false.
    EXPECT_FALSE(factory->send(1000, nullptr));
    EXPECT_FALSE(factory->send(PlugInFactoryModule::createInstanceMessage, nullptr));
    // The request carries the host callback in and the new plug-in out. An instance made this way
    // belongs to the sender, who deletes it directly instead of closing it through a dispatcher.
    PlugInFactoryModule::InstanceRequest request;
    request.hostCallback = &vst24Host;
    ASSERT_TRUE(factory->send(PlugInFactoryModule::createInstanceMessage, &request));
    ASSERT_NE(request.plugIn, nullptr);
    delete request.plugIn;
}

TEST(PlugInFactoryModule, WithoutAStartedModuleTheEntryAnswersNothing)
{
    // This test does not use the fixture, so no application object exists, and the entry has to
    // return null instead of reaching for one.
    EXPECT_EQ(Application_UIA::getInstance(), nullptr);
    EXPECT_EQ(PlugInFactoryModule::hostEntry(&vst24Host), nullptr);
}

// The instance made before the flag is set proves that the module works, and the two requests
// after it prove that the refusal lasts. The earlier instance can still be closed normally.
// std::_Exit skips the destructors and passes the outcome on as the exit code.
TEST(PlugInFactoryModule, OnceAnInstanceFailedEveryLaterRequestIsRefused)
{
    // The flag is process-wide and never cleared: this runs in a process
    // of its own.
    EXPECT_EXIT(
        {
            LumivantAppModule module;
            AppModuleStartup_UIA::startModule();
            AEffect* before = PlugInFactoryModule::hostEntry(&vst24Host);
            KolmApp::setInstanceCreationFailed();
            AEffect* after = PlugInFactoryModule::hostEntry(&vst24Host);
            AEffect* later = PlugInFactoryModule::hostEntry(&vst24Host);
            const bool ok = before != nullptr && after == nullptr && later == nullptr;
            if (before)
                before->dispatcher(before, effOpcode::close, 0, 0, nullptr, 0.0f);
            AppModuleStartup_UIA::stopModule();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// createInstance is called directly here, without a started module.
TEST(PlugInFactoryModule, AnInstanceIsTakenDownWhole)
{
    // Plug-in, container, root, engine, units and editor object made and
    // deleted again by their one owner (the sanitizers see any leak or a
    // second deletion).
    SibrantVSTPlug* made = PlugInFactoryModule::createInstance(&vst24Host, nullptr);
    ASSERT_NE(made, nullptr);
    delete made;
}
