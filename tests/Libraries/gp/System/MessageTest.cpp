/*
 * Sends message boxes through Message_GP::show() and checks what reaches the handler and which
 * answer comes back. A ScopedHandler is asked first, then the platform handler, and with neither
 * set the default handler prints to standard error and answers with the default button. The
 * handlers here are lambdas that record the box and answer at once, so no test waits for a person.
 * Title and handlers outlive a single call: the fixture puts the title back, and scopes or an
 * explicit reset take the handlers away.
 */
#include "System/Message_GP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Restores the title other tests and the application may rely on.
class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override { savedTitle_ = Message_GP::getTitle(); }
    void TearDown() override { Message_GP::setTitle(savedTitle_.c_str()); }

private:
    // A copy of the text, so the setTitle() calls of a test cannot change it.
    std::string savedTitle_;
};

// One call of show() with the box it must produce.
struct ButtonCase
{
    int buttons;
    // The answer to preselect, passed to show(). It need not belong to the box; if it does not,
    // the first button becomes the default.
    int defaultAnswer;
    std::vector<int> shown;
    // An index into shown, not an answer code.
    int defaultButton;
};

// Two rows traced: Yes/No/Cancel with answerNo finds No at index 1, so button 1 is the default and
// show() returns answerNo. Yes/No with answerCancel finds no such button, so index 0 is the
// default and show() returns answerYes.
const ButtonCase buttonCases[] = {
    {Message_GP::buttonsOk, Message_GP::answerNone, {Message_GP::answerOk}, 0},
    {Message_GP::buttonsOk, Message_GP::answerCancel, {Message_GP::answerOk}, 0},
    {Message_GP::buttonsOkCancel, Message_GP::answerCancel, {Message_GP::answerOk, Message_GP::answerCancel}, 1},
    {Message_GP::buttonsOkCancel, Message_GP::answerOk, {Message_GP::answerOk, Message_GP::answerCancel}, 0},
    {Message_GP::buttonsYesNo, Message_GP::answerNo, {Message_GP::answerYes, Message_GP::answerNo}, 1},
    {Message_GP::buttonsYesNo, Message_GP::answerCancel, {Message_GP::answerYes, Message_GP::answerNo}, 0},
    {Message_GP::buttonsYesNoCancel, Message_GP::answerNo,
     {Message_GP::answerYes, Message_GP::answerNo, Message_GP::answerCancel}, 1},
    {Message_GP::buttonsYesNoCancel, Message_GP::answerCancel,
     {Message_GP::answerYes, Message_GP::answerNo, Message_GP::answerCancel}, 2},
    {Message_GP::buttonsYesNoCancel, Message_GP::answerNone,
     {Message_GP::answerYes, Message_GP::answerNo, Message_GP::answerCancel}, 0},
    {Message_GP::buttonsRetryCancel, Message_GP::answerCancel, {Message_GP::answerRetry, Message_GP::answerCancel}, 1},
    {Message_GP::buttonsRetryCancel, Message_GP::answerRetry, {Message_GP::answerRetry, Message_GP::answerCancel}, 0},
    {Message_GP::buttonsRetryCancel, Message_GP::answerNone, {Message_GP::answerRetry, Message_GP::answerCancel}, 0},
    {Message_GP::buttonsAbortRetryIgnore, Message_GP::answerRetry,
     {Message_GP::answerAbort, Message_GP::answerRetry, Message_GP::answerIgnore}, 1},
    {Message_GP::buttonsAbortRetryIgnore, Message_GP::answerIgnore,
     {Message_GP::answerAbort, Message_GP::answerRetry, Message_GP::answerIgnore}, 2},
    {Message_GP::buttonsAbortRetryIgnore, 42,
     {Message_GP::answerAbort, Message_GP::answerRetry, Message_GP::answerIgnore}, 0},
    // Sets outside the table show a plain OK box.
    {6, Message_GP::answerCancel, {Message_GP::answerOk}, 0},
    {-1, Message_GP::answerNone, {Message_GP::answerOk}, 0},
};

} // namespace

TEST_F(MessageTest, ButtonSetsAndDefaultButtonsReachTheHandler)
{
    for (const ButtonCase& c : buttonCases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " default " << c.defaultAnswer);
        Message_GP::Box seen;
        int calls = 0;
        // Answering with the box's own default makes the result of show() depend on defaultButton,
        // so the index and the code behind it are both checked below.
        Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
            seen = box;
            ++calls;
            return box.defaultAnswer();
        });
        const int answer = Message_GP::show("question", c.buttons, c.defaultAnswer);
        // Without exactly one call the contents of seen mean nothing, so the test stops here.
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(seen.text, "question");
        // Must hold before the loop, which would otherwise read past the end of c.shown.
        ASSERT_EQ(seen.buttonCount, static_cast<int>(c.shown.size()));
        for (int i = 0; i < seen.buttonCount; ++i)
            EXPECT_EQ(seen.answers[i], c.shown[i]) << "button " << i;
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(answer, c.shown[c.defaultButton]);
    }
}

TEST_F(MessageTest, AnswersAreThePressedButtonAndAnythingElseIsOk)
{
    struct Case
    {
        int buttons;
        int pressed;
        int expected;
    };
    // The last three rows press something the box does not offer. Cancel on a Yes/No box comes
    // back as answerOk, although that box has no OK button either.
    const Case cases[] = {
        {Message_GP::buttonsYesNoCancel, Message_GP::answerNo, Message_GP::answerNo},
        {Message_GP::buttonsYesNoCancel, Message_GP::answerCancel, Message_GP::answerCancel},
        {Message_GP::buttonsAbortRetryIgnore, Message_GP::answerAbort, Message_GP::answerAbort},
        {Message_GP::buttonsRetryCancel, Message_GP::answerRetry, Message_GP::answerRetry},
        // Not a button of the box, or no answer at all: counts as OK.
        {Message_GP::buttonsYesNo, Message_GP::answerCancel, Message_GP::answerOk},
        {Message_GP::buttonsYesNo, -5, Message_GP::answerOk},
        {Message_GP::buttonsOkCancel, 99, Message_GP::answerOk},
    };
    for (const Case& c : cases) {
        Message_GP::ScopedHandler press([&](const Message_GP::Box&) { return c.pressed; });
        EXPECT_EQ(Message_GP::show("x", c.buttons, Message_GP::answerNone), c.expected)
            << "buttons " << c.buttons << " pressed " << c.pressed;
    }
}

TEST_F(MessageTest, TitleIsCutTo255CharactersAndNullGivesTheMakersName)
{
    const std::string longTitle(300, 't');
    // Of the 300 characters the first 255 stay; a longer title is shortened, not refused.
    Message_GP::setTitle(longTitle.c_str());
    EXPECT_EQ(Message_GP::getTitle(), longTitle.substr(0, 255));

    EXPECT_TRUE(Message_GP::setTitle(nullptr));
    std::string seenTitle;
    // Looks at the title in the box, the one a handler would display, not at getTitle().
    Message_GP::ScopedHandler capture([&](const Message_GP::Box& box) {
        seenTitle = box.title;
        return 0;
    });
    Message_GP::show("hello", Message_GP::buttonsOk, Message_GP::answerNone);
    EXPECT_EQ(seenTitle, "Brimwell");

    Message_GP::setTitle("Ostrune");
    // A null text must still produce a box. Had the handler not been called, seenTitle would keep
    // the maker's name from the call before.
    Message_GP::show(nullptr, Message_GP::buttonsOk, Message_GP::answerNone);
    EXPECT_EQ(seenTitle, "Ostrune");
}

TEST_F(MessageTest, ScopedHandlersNestAndRestoreTheDefault)
{
    std::vector<std::string> outer, inner;
    {
        Message_GP::ScopedHandler a([&](const Message_GP::Box& box) {
            outer.push_back(box.text);
            return box.defaultAnswer();
        });
        {
            // While b lives it hides a, so "one" reaches inner and not outer. When b is destroyed
            // a takes over again and receives "two".
            Message_GP::ScopedHandler b([&](const Message_GP::Box& box) {
                inner.push_back(box.text);
                return box.defaultAnswer();
            });
            Message_GP::show("one", Message_GP::buttonsOk, Message_GP::answerNone);
        }
        Message_GP::show("two", Message_GP::buttonsOk, Message_GP::answerNone);
    }
    EXPECT_EQ(inner, std::vector<std::string>{"one"});
    EXPECT_EQ(outer, std::vector<std::string>{"two"});

    // Back to the default handler: title and text on standard error, the
    // default button as the answer.
    Message_GP::setTitle("Ostrune");
    // Has to start before show(), and GetCapturedStderr() ends it; text printed outside that span
    // is not compared.
    testing::internal::CaptureStderr();
    const int answer = Message_GP::show("Failure: X::setChunk()\nHeader = junk", Message_GP::buttonsYesNoCancel,
                                        Message_GP::answerCancel);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, Message_GP::answerCancel);
    // The format is title, colon, space, text and one closing line break. The line break inside
    // the text passes through unchanged.
    EXPECT_EQ(err, "Ostrune: Failure: X::setChunk()\nHeader = junk\n");
}

TEST_F(MessageTest, APlatformHandlerAnswersUnlessAHandlerComesFirst)
{
    std::vector<std::string> platform, test;
    // The result is false for this first installation and true further down, where this handler is
    // taken away again.
    EXPECT_FALSE(Message_GP::setPlatformHandler([&](const Message_GP::Box& box) {
        platform.push_back(box.text);
        return static_cast<int>(Message_GP::answerYes);
    }));
    // The handler says Yes while the default is No, so the answer can have come only from the
    // handler.
    EXPECT_EQ(Message_GP::show("one", Message_GP::buttonsYesNo, Message_GP::answerNo), Message_GP::answerYes);
    {
        Message_GP::ScopedHandler first([&](const Message_GP::Box& box) {
            test.push_back(box.text);
            return box.defaultAnswer();
        });
        EXPECT_EQ(Message_GP::show("two", Message_GP::buttonsYesNo, Message_GP::answerNo), Message_GP::answerNo);
    }
    Message_GP::show("three", Message_GP::buttonsYesNo, Message_GP::answerNo);
    EXPECT_EQ(platform, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(test, std::vector<std::string>{"two"});

    // Emptied, the default handler answers again.
    EXPECT_TRUE(Message_GP::setPlatformHandler({}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Message_GP::show("four", Message_GP::buttonsYesNo, Message_GP::answerNo), Message_GP::answerNo);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("four"), std::string::npos);
    // Still "one" and "three": the box "four" went past the removed handler.
    EXPECT_EQ(platform.size(), 2u);
}

TEST_F(MessageTest, ShowFromManyThreadsWhileTheHandlerIsReplaced)
{
    // Both handlers raise this one counter and give the same answer, so the total does not depend
    // on which of them got a box.
    std::atomic<int> answered{0};
    Message_GP::ScopedHandler count([&](const Message_GP::Box& box) {
        answered.fetch_add(1);
        return box.defaultAnswer();
    });
    std::atomic<bool> stop{false};
    // Handlers installed and removed meanwhile must not disturb a box in flight.
    std::thread swapper([&] {
        while (!stop.load()) {
            Message_GP::ScopedHandler other([&](const Message_GP::Box& box) {
                answered.fetch_add(1);
                return box.defaultAnswer();
            });
        }
    });
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (Message_GP::show("t", Message_GP::buttonsOkCancel, Message_GP::answerCancel) != Message_GP::answerCancel)
                    wrong.fetch_add(1);
        });
    for (auto& t : threads)
        t.join();
    // Set after the showing threads are joined, so handlers keep changing for as long as boxes are
    // shown.
    stop.store(true);
    swapper.join();
    EXPECT_EQ(wrong.load(), 0);
    // 4 threads times 500 boxes: each box was answered once, none lost and none answered twice.
    EXPECT_EQ(answered.load(), 2000);
}
