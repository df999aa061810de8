/*
 * Checks how an application object answers what is passed to send(): the quit command, messages it
 * does not know, and handlers that throw. The test subclasses override handleMessage, answer the
 * one message under test and hand the rest to Application_UIA, so the base's own quit handling
 * still runs and puts its query to the same override. The last test turns to windows and follows a
 * system window through the destruction of its public object. System windows are made with new and
 * deleted by the tests, which lets their counters be read after destroy().
 */
#include "App/Application_UIA.h"
#include "Events/Events_UIA.h"
#include "Windows/WindowBase_UIA.h"
#include "Windows/WindowImpl_UIA.h"
#include "../support/UiaTestDoubles.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

// A system window that only records being destroyed.
class RecordingWindowImpl : public WindowImpl_UIA
{
public:
    explicit RecordingWindowImpl(WindowBase_UIA* owner)
        : WindowImpl_UIA(owner)
    {
    }
    void destroy() override
    {
        ++destroys;
        // Cuts the link to the public window, which is why getImplementation() and getOwner() give
        // null afterwards. The object itself stays alive, so the count can still be read.
        releaseOwner();
    }
    int destroys = 0;
};

// Answers the quit query as told.
class QuitApplication : public Application_UIA
{
public:
    bool handleMessage(std::uint32_t message, void* data) override
    {
        if (message == EventNumber_UIA::quitQuery)
        {
            ++queries;
            // The verdict travels in the event; the return value only says that the query was
            // answered, so a refusal returns true as well.
            static_cast<AllowEvent*>(data)->allow = refuse ? 0 : 1;
            return true;
        }
        return Application_UIA::handleMessage(message, data);
    }
    bool refuse = false;
    int queries = 0;
};

// Throws from its handler on demand.
class ThrowingApplication : public Application_UIA
{
public:
    bool handleMessage(std::uint32_t message, void* data) override
    {
        if (message == 110001)
        {
            if (failure == 1)
                throw std::bad_alloc();
            if (failure == 2)
                throw std::runtime_error("not an allocation failure");
            return true;
        }
        return Application_UIA::handleMessage(message, data);
    }
    // 0 handles the message normally, 1 throws bad_alloc, 2 throws runtime_error.
    int failure = 0;
};

} // namespace

TEST(Application, QuitProtocol)
{
    struct Case
    {
        bool refuse;
        bool withWindow;
    };
    const Case cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    for (const Case& c : cases)
    {
        QuitApplication application;
        WindowBase_UIA window;
        auto* impl = new RecordingWindowImpl(&window);
        if (c.withWindow)
            application.setMainWindow(&window);
        application.refuse = c.refuse;

        CommandEvent quit{Application_UIA::quitCommand};
        EXPECT_TRUE(application.send(EventNumber_UIA::command, &quit));
        EXPECT_EQ(application.queries, 1);
        EXPECT_EQ(application.hasQuit(), !c.refuse);
        // The window goes only if the quit is accepted and the window was made the main one; of
        // the four cases just {false, true} expects a destroy.
        const bool destroyed = !c.refuse && c.withWindow;
        EXPECT_EQ(impl->destroys, destroyed ? 1 : 0);
        EXPECT_EQ(window.getImplementation() == nullptr, destroyed);
        delete impl;
    }
}

TEST(Application, OnlyTheQuitCommandIsHandled)
{
    QuitApplication application;
    CommandEvent other{30001};
    EXPECT_FALSE(application.send(EventNumber_UIA::command, &other));
    // A command without data is answered false too, so the pointer has to be checked before the
    // command id is read.
    EXPECT_FALSE(application.send(EventNumber_UIA::command, nullptr));
    CommandEvent quit{Application_UIA::quitCommand};
    // The message number decides first: the same quit event sent as a key message has no effect.
    EXPECT_FALSE(application.send(EventNumber_UIA::keyDown, &quit));
    EXPECT_EQ(application.queries, 0);
    EXPECT_FALSE(application.hasQuit());
}

TEST(Application, TheBaseAcceptsTheQuitByItself)
{
    Application_UIA application;
    CommandEvent quit{Application_UIA::quitCommand};
    EXPECT_TRUE(application.send(EventNumber_UIA::command, &quit));
    EXPECT_TRUE(application.hasQuit());
}

TEST(Application, AnAllocationFailureIsReportedOnceAndAnsweredFalse)
{
    uiatest::CapturedMessages messages;
    ThrowingApplication application;
    application.failure = 1;
    EXPECT_FALSE(application.send(110001, nullptr));
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Out of memory:\nCannot process GUI event!\n"}));
    // The same object then handles the next message normally and the message count stays at one,
    // so the failure leaves nothing behind.
    application.failure = 0;
    EXPECT_TRUE(application.send(110001, nullptr));
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(Application, OtherExceptionsAreNotCaught)
{
    uiatest::CapturedMessages messages;
    ThrowingApplication application;
    application.failure = 2;
    EXPECT_THROW(application.send(110001, nullptr), std::runtime_error);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(Application, NameAndInstance)
{
    Application_UIA application;
    EXPECT_STREQ(application.getName(), "");
    application.setName("Ostrune");
    // A null name is ignored and the earlier one stays.
    application.setName(nullptr);
    EXPECT_STREQ(application.getName(), "Ostrune");
    EXPECT_EQ(Application_UIA::getInstance(), nullptr); // no module in this test
}

TEST(WindowBase, DestroyingThePublicObjectDestroysTheSystemWindow)
{
    RecordingWindowImpl* impl;
    {
        WindowBase_UIA window;
        window.destroy(); // nothing without a system window
        impl = new RecordingWindowImpl(&window);
        EXPECT_EQ(window.getImplementation(), impl);
    }
    // Leaving the scope ran the window's destructor, which must destroy the attached system window
    // exactly once.
    EXPECT_EQ(impl->destroys, 1);
    EXPECT_EQ(impl->getOwner(), nullptr);
    delete impl;
}
