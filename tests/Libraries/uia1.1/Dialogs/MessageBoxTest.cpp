/*
 * Builds message boxes without showing them and checks their wrapped text, geometry, buttons and
 * answers, then checks which handler receives a box. The layout tests pair a box made by
 * Message_GP with a glyph set six pixels wide per character, so widths and line breaks can be
 * worked out by hand. The handler test works on process-wide state: it installs its own handler,
 * starts and stops the library around it, and clears the handler at the end, so its steps depend
 * on their order.
 */
#include <gtest/gtest.h>

#include "../support/SixWideGlyphs.h"

#include "Dialogs/MessageBoxHandler_UIA.h"
#include "Dialogs/MessageBox_UIA.h"
#include "GDI/GlyphSet_UIA.h"
#include "Init_UIA.h"
#include "System/Message_GP.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using uiatest::sixWide;

// Lays the text out in a box with one OK button. The lines are returned by value because the box
// is a local and ends with the call.
std::vector<std::string> linesOf(const std::string& text, const Rect& work = Rect{})
{
    const GlyphSet_UIA glyphs = sixWide();
    MessageBox_UIA box(Message_GP::makeBox(text.c_str(), Message_GP::buttonsOk, Message_GP::answerNone), glyphs,
                       work);
    return box.getLines();
}

TEST(MessageBox, TextIsWrappedAtSpacesToTheBoxsWidth)
{
    // 440 pixels are 73 characters of this font.
    const std::string word73(73, 'w');
    // Seven characters more than a line holds, so cutting it must leave pieces of 73 and 7.
    const std::string word80(80, 'x');
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    // The limit counts characters, not bytes: 72 letters and one two-byte character make 74 bytes
    // but still fill exactly one line of 73. In the row with the spaces, 73 of them follow "ab",
    // so the break falls among them; they must neither trail on the first line nor lead the
    // second.
    const Case cases[] = {
        {"lines as given", "Failure: SibrantMixer::setChunk()\nHeader = junk",
         {"Failure: SibrantMixer::setChunk()", "Header = junk"}},
        {"empty lines kept inside, dropped at the end", "a\n\nb\n\n\n", {"a", "", "b"}},
        {"no text", "", {""}},
        {"carriage returns dropped, tabs as spaces", "a\r\nb\tc", {"a", "b    c"}},
        {"a full line stays whole", word73, {word73}},
        {"broken at the last space that fits", word73 + " tail", {word73, "tail"}},
        {"spaces at the break go", "ab" + std::string(70, ' ') + "   cd", {"ab", "cd"}},
        {"a word longer than a line is cut", word80, {std::string(73, 'x'), std::string(7, 'x')}},
        {"never inside a character", std::string(72, 'a') + "\xc3\xa9\xc3\xa9",
         {std::string(72, 'a') + "\xc3\xa9", "\xc3\xa9"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.text), c.lines) << c.what;
}

TEST(MessageBox, ATextTallerThanTheScreenEndsInAnEllipsisAndTheBoxFits)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    const Rect work{0, 0, 640, 480};
    const GlyphSet_UIA glyphs = sixWide();
    MessageBox_UIA box(Message_GP::makeBox(text.c_str(), Message_GP::buttonsYesNo, Message_GP::answerNo), glyphs,
                       work);
    const std::vector<std::string>& lines = box.getLines();
    // At least two lines are needed for the index size() - 2 below, and fewer than 200 shows that
    // the text really was cut.
    ASSERT_GT(lines.size(), 10u);
    ASSERT_LT(lines.size(), 200u);
    EXPECT_EQ(lines.front(), "line 0");
    // Line i of the text reads "line i", so the last but one is still whole, and the final line
    // keeps its own text with the dots added after it.
    EXPECT_EQ(lines[lines.size() - 2], "line " + std::to_string(lines.size() - 2));
    EXPECT_EQ(lines.back(), "line " + std::to_string(lines.size() - 1) + "...");
    EXPECT_LE(box.getSize().height, work.bottom - work.top);
    EXPECT_LE(box.getSize().width, work.right - work.left);
    // The buttons lie below the last line, inside the box.
    EXPECT_GT(box.getButtonRect(0).top, box.getLineRect(lines.size() - 1).bottom);
    EXPECT_LE(box.getButtonRect(1).bottom, box.getSize().height);

    // One paragraph of a million characters: as many lines as fit, quickly.
    const std::string huge(1000000, 'h');
    MessageBox_UIA big(Message_GP::makeBox(huge.c_str(), Message_GP::buttonsOk, Message_GP::answerNone), glyphs,
                       work);
    // Without a break the text would need 13699 lines of 73 characters. The count must equal that
    // of the two-button box, so the limit comes from the height and not from the kind of text.
    EXPECT_EQ(big.getLines().size(), lines.size());
    EXPECT_EQ(big.getLines().back().substr(big.getLines().back().size() - 3), "...");
}

TEST(MessageBox, ButtonsFollowTheirSetAndCancellingFollowsTheRule)
{
    struct Case
    {
        int buttons;
        std::vector<std::string> labels;
        int cancel; // with answerNone as the default
    };
    const Case cases[] = {
        {Message_GP::buttonsOk, {"OK"}, Message_GP::answerOk},
        {Message_GP::buttonsOkCancel, {"OK", "Cancel"}, Message_GP::answerCancel},
        {Message_GP::buttonsYesNo, {"Yes", "No"}, Message_GP::answerNo},
        {Message_GP::buttonsYesNoCancel, {"Yes", "No", "Cancel"}, Message_GP::answerCancel},
        {Message_GP::buttonsRetryCancel, {"Retry", "Cancel"}, Message_GP::answerCancel},
        {Message_GP::buttonsAbortRetryIgnore, {"Abort", "Retry", "Ignore"}, Message_GP::answerAbort},
    };
    const GlyphSet_UIA glyphs = sixWide();
    for (const Case& c : cases)
    {
        const Message_GP::Box made = Message_GP::makeBox("x", c.buttons, Message_GP::answerNone);
        MessageBox_UIA box(made, glyphs, Rect{});
        // Stops the test on a mismatch, since the loop below indexes the labels by button number.
        ASSERT_EQ(box.getButtonCount(), static_cast<int>(c.labels.size()));
        for (int i = 0; i < box.getButtonCount(); ++i)
        {
            EXPECT_EQ(MessageBox_UIA::labelOf(made.answers[i]), c.labels[static_cast<std::size_t>(i)]);
            if (i > 0)
            {
                // Strictly greater, so neighbouring buttons run left to right and never share an
                // edge.
                EXPECT_GT(box.getButtonRect(i).left, box.getButtonRect(i - 1).right);
            }
        }
        EXPECT_EQ(MessageBox_UIA::cancelAnswer(made), c.cancel) << c.buttons;
        EXPECT_EQ(box.getAnswer(), made.defaultAnswer()) << "unanswered, the default";
        // The box has not been shown, so focus and answer still come straight from what makeBox
        // chose.
        EXPECT_EQ(box.getFocused(), made.defaultButton);
    }
    // Without a cancelling button Escape answers the default.
    const Message_GP::Box retry =
        Message_GP::makeBox("x", Message_GP::buttonsAbortRetryIgnore, Message_GP::answerRetry);
    EXPECT_EQ(MessageBox_UIA::cancelAnswer(retry), Message_GP::answerRetry);
}

TEST(MessageBoxHandler, TheLibraryPutsItsHandlerInAndTheOneBeforeBack)
{
    std::vector<std::string> before;
    // The lambda holds a reference to the local vector, so it must be taken out again before the
    // test returns.
    Message_GP::setPlatformHandler([&](const Message_GP::Box& box) {
        before.push_back(box.text);
        return box.defaultAnswer();
    });
    ASSERT_TRUE(Init_UIA());
    EXPECT_TRUE(MessageBoxHandler_UIA::isInstalled());
    // Off the GUI thread the library's handler writes the box out.
    testing::internal::CaptureStderr();
    int answer = -1;
    // Joining at once makes the answer and the captured output complete before they are read.
    std::thread([&] { answer = Message_GP::show("one", Message_GP::buttonsYesNo, Message_GP::answerNo); }).join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, Message_GP::answerNo);
    EXPECT_NE(err.find("one\n"), std::string::npos);
    // The library's handler replaces the earlier one instead of passing the box on to it.
    EXPECT_TRUE(before.empty());

    // A failed second start stops the library: the handler before is back.
    EXPECT_FALSE(Init_UIA());
    EXPECT_FALSE(MessageBoxHandler_UIA::isInstalled());
    Message_GP::show("two", Message_GP::buttonsOk, Message_GP::answerNone);
    ASSERT_TRUE(Init_UIA());
    Exit_UIA();
    // A second stop must change nothing: "three" still reaches the first handler, and exactly
    // once.
    Exit_UIA();
    Message_GP::show("three", Message_GP::buttonsOk, Message_GP::answerNone);
    EXPECT_EQ(before, (std::vector<std::string>{"two", "three"}));
    Message_GP::setPlatformHandler({});
}

} // namespace
