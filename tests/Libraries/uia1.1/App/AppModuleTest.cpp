/*
 * Checks the module that serves the whole process: which instance that is, its start and stop, the
 * application object it takes over, the startup bridge, resource lookup and the opening of texts
 * by an outside program. The tests share one process-wide slot, filled by the first module
 * constructed and empty again once that module is gone, so each test needs its module to end with
 * it. Hooks on TestModule script the outcome of a start or stop, and logs in ProbeApplication show
 * what the module did to the object.
 */
#include "App/AppModuleStartup_UIA.h"
#include "App/AppModule_UIA.h"
#include "App/Application_UIA.h"
#include "../support/UiaTestDoubles.h"

#include <gtest/gtest.h>

#include "Streams/ResourceStream_GP.h"
#include "OpenerOnPath.h"
#include "TestSupport.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

using uiatest::CapturedMessages;
using uiatest::ProbeApplication;
using uiatest::TestModule;

// Bound by the unmangled symbol name: this links only when the exported
// entry has C linkage.
AppModule_UIA* entryByCName(std::uint32_t, std::int32_t) __asm__("BWUIAEntry");

namespace {

class AppModuleTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp skips the test body, so a leftover module is reported here
    // instead of upsetting the checks that follow.
    void SetUp() override { ASSERT_EQ(AppModule_UIA::getInstance(), nullptr) << "a module outlived its test"; }
};

} // namespace

TEST_F(AppModuleTest, TheFirstModuleConstructedIsTheProcessModule)
{
    {
        TestModule first;
        EXPECT_EQ(AppModule_UIA::getInstance(), &first);
        // Constructing a second module must leave the slot alone. At the end of the scope it is
        // destroyed before first.
        TestModule second;
        EXPECT_EQ(AppModule_UIA::getInstance(), &first);
    }
    // A destroyed module is not handed out any more.
    EXPECT_EQ(AppModule_UIA::getInstance(), nullptr);
}

TEST_F(AppModuleTest, BWUIAEntryAnswersTheModuleUnlessTheSecondArgumentIsPositive)
{
    // Pins the signature at compile time: changing an argument or the return type stops the build.
    static_assert(std::is_same_v<decltype(&BWUIAEntry), AppModule_UIA* (*)(std::uint32_t, std::int32_t)>);
    EXPECT_EQ(BWUIAEntry(0, 0), nullptr); // no module yet
    TestModule module;
    struct Case
    {
        std::uint32_t a;
        std::int32_t b;
        bool answersModule;
    };
    // The sign of b decides: 1 and INT_MAX give null, while 0, -5 and INT_MIN give the module. The
    // values of a vary in both groups to show that it has no influence.
    const Case cases[] = {
        {0, 1, false}, {0xFFFFFFFFu, 1, false}, {7, INT_MAX, false},
        {0, 0, true},  {12345, 0, true},        {0, -5, true}, {0xFFFFFFFFu, INT_MIN, true},
    };
    for (const Case& c : cases)
    {
        AppModule_UIA* expected = c.answersModule ? &module : nullptr;
        EXPECT_EQ(BWUIAEntry(c.a, c.b), expected) << c.a << ", " << c.b;
        EXPECT_EQ(entryByCName(c.a, c.b), expected) << c.a << ", " << c.b;
    }
}

TEST_F(AppModuleTest, StartAndStop)
{
    for (bool result : {true, false})
    {
        TestModule module;
        module.onStartUp = [result] { return result; };
        EXPECT_EQ(module.getRoot(), nullptr);
        // A start that answers false still sets the root and keeps its result, so stop has work to
        // do in both rounds.
        EXPECT_EQ(module.start(), result);
        EXPECT_EQ(module.getRoot(), &module);
        EXPECT_EQ(module.getStartUpResult(), result);
        module.stop();
        // A single entry: the shutdown ran once and was passed the result of the start.
        EXPECT_EQ(module.shutDowns, std::vector<bool>{result});
        EXPECT_EQ(module.getRoot(), nullptr);
    }
}

TEST_F(AppModuleTest, AttachInitsTheObjectAndMakesItTheProcessApplication)
{
    TestModule module;
    // Allocated with new because the module takes it over and deletes it when it is destroyed.
    auto* application = new ProbeApplication;
    // A refused attach does not take the object over, so the same one can be attached after the
    // start.
    EXPECT_FALSE(module.attachMainObject(application)); // not started: no root yet
    EXPECT_EQ(application->inits, 0);
    module.start();
    ASSERT_TRUE(module.attachMainObject(application));
    EXPECT_EQ(application->inits, 1);
    EXPECT_EQ(application->moduleAtInit, &module);
    EXPECT_EQ(application->getModule(), &module);
    EXPECT_EQ(module.getMainObject(), application);
    EXPECT_EQ(module.getAttachedObject(), application);
    EXPECT_EQ(Application_UIA::getInstance(), application);

    // A second object fails without side effects.
    ProbeApplication second;
    // second is a local object, so this also depends on the module not keeping it; otherwise it
    // would be destroyed twice.
    EXPECT_FALSE(module.attachMainObject(&second));
    EXPECT_EQ(second.inits, 0);
    EXPECT_EQ(second.getModule(), nullptr);
    EXPECT_EQ(module.getMainObject(), application);
}

TEST_F(AppModuleTest, AnObjectWhoseInitFailsIsExitedAndStaysRegistered)
{
    TestModule module;
    module.start();
    bool deleted = false;
    // The false makes init fail; the pointer lets the test see the deletion.
    auto* application = new ProbeApplication(&deleted, false);
    EXPECT_FALSE(module.attachMainObject(application));
    EXPECT_EQ(application->inits, 1);
    EXPECT_EQ(application->exits, std::vector<bool>{false});
    // Although the attach answered false, the object now belongs to the module. The caller must
    // not delete it; deleteMainObject does.
    EXPECT_EQ(module.getMainObject(), application);
    module.deleteMainObject();
    EXPECT_TRUE(deleted);
}

TEST_F(AppModuleTest, ShutDownDeletesTheMainObjectAfterItsExit)
{
    for (bool result : {true, false})
    {
        TestModule module;
        bool deleted = false;
        std::vector<bool> exits;
        module.onStartUp = [&] {
            auto* application = new ProbeApplication(&deleted);
            // The log lives outside the application, which is already deleted when the test reads
            // it.
            application->exitLog = &exits;
            module.attachMainObject(application);
            return result;
        };
        // The object is deleted from within the shutdown. The checks below expect that its exit
        // has run by then, once and with the start's result, for a failed start too.
        module.onShutDown = [&](bool) { module.deleteMainObject(); };
        module.start();
        ASSERT_NE(Application_UIA::getInstance(), nullptr);
        module.stop();
        EXPECT_EQ(exits, std::vector<bool>{result});
        EXPECT_TRUE(deleted);
        EXPECT_EQ(module.getAttachedObject(), nullptr);
        EXPECT_EQ(Application_UIA::getInstance(), nullptr);
        module.deleteMainObject(); // nothing left: does nothing
        EXPECT_EQ(exits.size(), 1u);
    }
}

TEST_F(AppModuleTest, DetachHandsTheObjectBack)
{
    TestModule module;
    EXPECT_EQ(module.detachMainObject(), nullptr);
    module.onStartUp = [] { return true; };
    module.start();
    // A local object, so it has to be detached before the test ends, or the module would delete
    // something that was not made with new.
    ProbeApplication application;
    ASSERT_TRUE(module.attachMainObject(&application));
    EXPECT_EQ(module.detachMainObject(), &application);
    // Detaching also runs the object's exit, passing on the successful start.
    EXPECT_EQ(application.exits, std::vector<bool>{true});
    EXPECT_EQ(application.getModule(), nullptr);
    EXPECT_EQ(module.getMainObject(), nullptr);
    EXPECT_EQ(module.getAttachedObject(), nullptr);
    // Free again for another object.
    ProbeApplication next;
    EXPECT_TRUE(module.attachMainObject(&next));
    // Needed for cleanup as well as for the check, since next is a local object too.
    EXPECT_EQ(module.detachMainObject(), &next);
}

TEST_F(AppModuleTest, TheModuleDeletesAnObjectStillAttached)
{
    bool deleted = false;
    {
        TestModule module;
        module.start();
        // Neither stop nor detach follows, so the deletion can come from the module's destructor
        // alone.
        ASSERT_TRUE(module.attachMainObject(new ProbeApplication(&deleted)));
    }
    EXPECT_TRUE(deleted);
}

TEST_F(AppModuleTest, StartupBridge)
{
    CapturedMessages messages;
    // These three calls have to come before the module is constructed, as they check that the
    // bridge copes without one.
    EXPECT_FALSE(AppModuleStartup_UIA::startModule()); // no module
    AppModuleStartup_UIA::stopModule();                 // nothing to stop
    AppModuleStartup_UIA::setModuleHandle(&messages);   // nothing to store it in

    TestModule module;
    // Serves just as an address to compare; its value does not matter.
    int handle = 0;
    AppModuleStartup_UIA::setModuleHandle(&handle);
    EXPECT_EQ(module.getModuleHandle(), &handle);
    EXPECT_TRUE(AppModuleStartup_UIA::startModule());
    EXPECT_EQ(module.startUps, 1);
    AppModuleStartup_UIA::stopModule();
    EXPECT_EQ(module.shutDowns, std::vector<bool>{true});
    AppModuleStartup_UIA::setModuleHandle(nullptr);
    EXPECT_EQ(module.getModuleHandle(), nullptr);
    // Also covers the calls made without a module: they fail or do nothing without a message.
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(AppModuleTest, AllocationFailuresInStartUpAndShutDownAreReported)
{
    CapturedMessages messages;
    TestModule module;
    // The return type is spelled out because a lambda that just throws would be deduced as void,
    // while the hook has to return a bool.
    module.onStartUp = []() -> bool { throw std::bad_alloc(); };
    module.onShutDown = [](bool) { throw std::bad_alloc(); };
    // The exception must stop at the bridge. For the start it becomes false plus a message;
    // stopModule returns nothing, so there the message is the one sign of the failure.
    EXPECT_FALSE(AppModuleStartup_UIA::startModule());
    AppModuleStartup_UIA::stopModule();
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Out of memory:\nCannot initialize application!\n",
                                                        "Out of memory:\nCannot shut down application!\n"}));
}

TEST_F(AppModuleTest, OpenResourceFromTheCompiledTable)
{
    TestModule module;
    struct Case
    {
        std::uint32_t byteOrder;
        std::uint32_t firstWord; // "Ostr"
    };
    // The resource begins with the bytes 4F 73 74 72. Order 1 reads them low byte first as
    // 0x7274734F, order 2 high byte first as 0x4F737472.
    for (const Case& c : {Case{1, 0x7274734Fu}, Case{2, 0x4F737472u}})
    {
        std::unique_ptr<ResourceStream_GP> stream(module.openResource(1, "TEST", c.byteOrder));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getByteOrder(), c.byteOrder);
        EXPECT_EQ(stream->readUInt32(), c.firstWord);
    }
}

TEST_F(AppModuleTest, OpenResourceOfAMissingResourceIsNull)
{
    TestModule module;
    // Resource 1 of type "TEST" exists, so each call here misses for one reason: another id,
    // another type, or no type at all.
    EXPECT_EQ(module.openResource(2, "TEST", 1), nullptr);
    EXPECT_EQ(module.openResource(1, "FRM", 1), nullptr);
    EXPECT_EQ(module.openResource(1, nullptr, 1), nullptr);
    // Ids are 16 bits: 65537 is not resource 1.
    EXPECT_EQ(module.openResource(0x10001u, "TEST", 1), nullptr);
}

namespace {

using testsupport::OpenerOnPath;

// Children of this process that have ended but were not reaped.
int zombieChildren()
{
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        // /proc also has entries that are not processes, and a process can vanish during the walk.
        // Both end up here and are skipped.
        if (!std::getline(in, stat))
            continue;
        // pid (comm) state ppid ...
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // Parsing starts after the last parenthesis because the command name may itself contain
        // spaces and parentheses: "12 (a) b) Z 7" yields state Z and parent 7.
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self && state == "Z")
            ++zombies;
    }
    return zombies;
}

} // namespace

TEST_F(AppModuleTest, ShellOpenPassesTheTextAsOneArgumentWithoutAShell)
{
    TestModule module;
    OpenerOnPath opener(true);
    // Without O_CLOEXEC a child would inherit this descriptor unless shellOpen prevents it. Its
    // number goes to the opener through the environment, and the output expected below ends in
    // "closed".
    const int probe = open("/dev/null", O_RDONLY); // deliberately inheritable
    ASSERT_GE(probe, 0);
    setenv("OSTRUNE_PROBE_FD", std::to_string(probe).c_str(), 1);

    // Both texts hold characters that a shell would split at, expand or run, so they arrive
    // unchanged only if no shell is involved.
    const std::string texts[] = {
        "https://example.com/support?a=1&b=2",
        "/tmp/a file; rm -rf $HOME `id` $(id) \"quoted\" 'single' | cat > x",
    };
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_TRUE(module.shellOpen(texts[run].c_str()));
        // The opener runs on its own, so its output has to be waited for. The expected lines are
        // the argument count, the text and the state of the probe descriptor.
        EXPECT_EQ(opener.waitForRun(run), "1\n" + texts[run] + "\nclosed\n");
    }
    close(probe);
    unsetenv("OSTRUNE_PROBE_FD");

    // Ended openers are reaped by the next call.
    int zombies = -1;
    // zombies starts at -1 so that the loop runs at least once. A null text opens nothing but
    // still reaps; children may take a moment to end, hence up to 500 tries 10 ms apart, about
    // five seconds.
    for (int i = 0; i < 500 && zombies != 0; ++i)
    {
        module.shellOpen(nullptr);
        zombies = zombieChildren();
        if (zombies)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(zombies, 0);
}

TEST_F(AppModuleTest, ShellOpenFailsWithoutAnOpenerOrAText)
{
    TestModule module;
    OpenerOnPath emptyPath(false);
    // This text is usable, so the call fails for want of an opener alone.
    EXPECT_FALSE(module.shellOpen("https://example.com/"));
    EXPECT_FALSE(module.shellOpen(""));
    EXPECT_FALSE(module.shellOpen(nullptr));
}
