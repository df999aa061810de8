/*
 * Drives a text edit control by sending mouse, key, character and timer events straight to it,
 * then checks its text, caret, selection, scroll position and drawn glyphs. A recording owner
 * stands in for the form: it supplies fonts and pictures and logs capture, keyboard and timer
 * calls, so tests can see what the edit takes and gives back. A listener logs the notifications in
 * the order they arrive. An edit gets its owner before it is used with fonts and must be detached
 * before that owner goes away. The later tests cover wrapping and scrolling, a real form's tick
 * rate, very large text, stored data of several versions and the type registry. The clipboard and
 * the registry are shared state that outlives a single edit.
 */
#include "Controls/TextEditControl_KGL.h"

#include "../support/ControlEvents.h"
#include "../support/ControlTestDoubles.h"
#include "../support/GlyphFontDoubles.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Font_KGL.h"
#include "Form_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/MemoryStream_GP.h"
#include "Streams/Storage_GP.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace kgltest;

namespace {

constexpr std::uint32_t ctrl = Modifier_UIA::ctrl;
constexpr std::uint32_t shift = Modifier_UIA::shift;

// What a listener heard, with the text copied while it was valid.
struct Heard
{
    std::uint32_t message;
    // Message number of the event behind the notification: 1100 when a key ended the edit, 0 when
    // no event did or when no data came.
    std::uint32_t source;
    bool hasEvent;
    std::string text;
    std::string shownText; // the edit's text when the message came
};

// Keeps a copy of every notification, because the text pointer in the data is read only during the
// call. It also asks the edit for its text at that moment, which lets a test tell whether the text
// changed before or after the notification.
class EditListener : public ControlListener
{
public:
    explicit EditListener(TextEditControl_KGL& edit) : edit(edit) {}
    bool onControlEvent(std::uint32_t, std::uint32_t message, void* data) override
    {
        // The data pointer may be null, so each field falls back to 0, false or an empty string.
        const auto* r = static_cast<const TextEditNotification*>(data);
        heard.push_back({message, r ? r->sourceMessage : 0, r && r->event, r && r->text ? r->text : "",
                         edit.getText()});
        return false;
    }
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> out;
        for (const Heard& h : heard)
            out.push_back(h.message);
        return out;
    }
    TextEditControl_KGL& edit;
    std::vector<Heard> heard;
};

// A single-line edit 100 x 20 with font 1 (glyphs 6 x 8): content area
// (3, 3)..(97, 17), text from (4, 4).
struct EditFixture : ::testing::Test
{
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    TextEditControl_KGL edit;
    // Declared after the edit because it binds a reference to it and reads its text.
    EditListener listener{edit};
    Picture_UIA picture;

    void SetUp() override
    {
        // Fonts and pictures go into the owner before attachOwner, so that they are there when the
        // edit attaches.
        owner.fonts = &res.fonts;
        owner.pictures = &res.pictures;
        edit.setRect({0, 0, 100, 20});
        edit.setFontId(glyphfont::plainFont);
        edit.attachOwner(&owner);
        edit.addListener(&listener);
        ASSERT_TRUE(picture.allocate(200, 120, true));
    }
    // The owner is declared before the edit and would outlive it anyway; detaching here ends the
    // link while every member still exists.
    void TearDown() override { edit.detachOwner(); }

    void clickAt(std::int32_t x, std::int32_t y)
    {
        sendPress(edit, x, y);
        sendRelease(edit, x, y);
    }
    // A timer event sent straight to the edit flips the caret at once, so one is enough. The check
    // comes first because a tick on a hidden caret would show it.
    void hideCaret()
    {
        TimerEvent tick;
        if (edit.isCaretVisible())
            edit.send(EventNumber_UIA::timer, &tick);
    }
    void render()
    {
        // Filling first leaves a known colour wherever the edit paints nothing, which lets a test
        // prove that a pixel was not touched.
        picture.fillRect(0, 0, 200, 120, background);
        edit.draw(&picture);
    }
    // Left edge of glyph i while the text is left-aligned and unscrolled: charX(3) = 4 + 18 = 22,
    // so glyph 3 covers x 22 to 27.
    static std::int32_t charX(int i) { return 4 + 6 * i; }
    static constexpr std::uint32_t background = 0xFF102030u;
};

TEST_F(EditFixture, ClickThreeCharactersEnterCommitsTheNewTextThenEndsTheEdit)
{
    clickAt(10, 10);
    EXPECT_TRUE(edit.isEditing());
    EXPECT_EQ(owner.count("keyboard"), 1);
    // The press took the capture and the release gave it back, so a finished click leaves none
    // while editing goes on.
    EXPECT_EQ(owner.capture, nullptr);
    typeText(edit, "abc");
    EXPECT_EQ(edit.getText(), "abc");
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_TRUE(sendKey(edit, Keys_UIA::enter));
    // The commit (100001) must come before the end of the edit (100005); typing alone notifies
    // nobody.
    ASSERT_EQ(listener.messages(), (std::vector<std::uint32_t>{100001, 100005}));
    EXPECT_EQ(listener.heard[0].text, "abc");
    EXPECT_EQ(listener.heard[0].source, 1100u);
    EXPECT_TRUE(listener.heard[0].hasEvent);
    EXPECT_EQ(listener.heard[1].source, 1100u);
    EXPECT_FALSE(edit.isEditing());
    EXPECT_EQ(edit.getCaret(), -1);
    // Keyboard input given back.
    EXPECT_EQ(owner.calls.back().what, "keyboard");
    EXPECT_EQ(owner.calls.back().a, 0u);
    // Idle again: keys and characters no longer reach the text.
    EXPECT_FALSE(sendChar(edit, 'z'));
    EXPECT_EQ(edit.getText(), "abc");
}

TEST_F(EditFixture, EnterOnKeyRepeatTabAndKeypadSeparatorCommit)
{
    const struct
    {
        std::uint32_t key;
        // False stands for a key repeat. A held Enter or Tab must not commit, while Shift or the
        // keypad bit on a first press makes no difference.
        bool first;
        bool commits;
    } cases[] = {{Keys_UIA::enter, false, false}, {Keys_UIA::enter | keypadBit_UIA, true, true},
                 {Keys_UIA::tab, true, true},     {Keys_UIA::tab, false, false},
                 {159, true, true},               {Keys_UIA::enter | shift, true, true}};
    for (const auto& c : cases) {
        listener.heard.clear();
        clickAt(10, 10);
        sendKey(edit, c.key, c.first);
        EXPECT_EQ(!listener.heard.empty(), c.commits) << c.key;
        // Cases that do not commit leave the edit active, so it is ended here to let the next
        // click start from idle. The 100005 this sends is dropped by the clear at the top of the
        // loop.
        edit.endEdit();
    }
}

TEST_F(EditFixture, EscapeEndsTheEditBeforeTheOldTextComesBack)
{
    edit.setText("old");
    // x = 23 is just past the three glyphs of "old", which end before 22, so the caret goes to
    // position 3 and typing appends.
    clickAt(charX(3) + 1, 10);
    typeText(edit, "xy");
    EXPECT_EQ(edit.getText(), "oldxy");
    sendKey(edit, Keys_UIA::escape);
    ASSERT_EQ(listener.messages(), (std::vector<std::uint32_t>{100005}));
    // The listener still sees the typed text when 100005 arrives; the old text returns only
    // afterwards. No 100001 is sent, since nothing is committed.
    EXPECT_EQ(listener.heard[0].shownText, "oldxy");
    EXPECT_EQ(listener.heard[0].source, 1100u);
    EXPECT_EQ(edit.getText(), "old");
    EXPECT_FALSE(edit.isEditing());
    EXPECT_FALSE(edit.hasSelection());
}

TEST_F(EditFixture, LosingTheFocusCommitsWithoutSource)
{
    clickAt(10, 10);
    typeText(edit, "q");
    // Sent to the edit, 100002 reports the lost focus. It commits like Enter does, but with no
    // event behind it, so the source is 0.
    edit.send(100002, nullptr);
    ASSERT_EQ(listener.messages(), (std::vector<std::uint32_t>{100001, 100005}));
    EXPECT_EQ(listener.heard[0].source, 0u);
    EXPECT_FALSE(listener.heard[0].hasEvent);
    EXPECT_EQ(listener.heard[0].text, "q");
    // endEdit while idle does nothing.
    edit.endEdit();
    EXPECT_EQ(listener.heard.size(), 2u);
    // A focus change in the middle of a mouse selection commits and gives
    // the capture back.
    sendPress(edit, 10, 10);
    EXPECT_EQ(owner.capture, &edit);
    edit.send(100002, nullptr);
    EXPECT_EQ(owner.capture, nullptr);
    EXPECT_FALSE(edit.isEditing());
}

TEST_F(EditFixture, CaretKeysSelectionAndDeletionInOneLine)
{
    struct Step
    {
        std::uint32_t key;
        std::string text;
        std::int32_t caret;
        // The end follows the caret and may lie before the anchor: Shift+Home from position 2
        // gives anchor 2, end 0.
        std::int32_t anchor, end; // -1: no selection
    };
    edit.setText("abcdef");
    clickAt(charX(3) + 1, 10); // caret before "d"
    EXPECT_EQ(edit.getCaret(), 3);
    // Each step starts from the state the one before left, so their order matters. Two shifted
    // moves from 2 select "cd"; Backspace then removes just those two and leaves the caret at 2.
    // Shift+Home selects "ab" backwards and Delete removes it, leaving "ef" with the caret at 0.
    const Step steps[] = {
        {Keys_UIA::left, "abcdef", 2, -1, -1},
        {Keys_UIA::right | shift, "abcdef", 3, 2, 3},
        {Keys_UIA::right | shift, "abcdef", 4, 2, 4},
        {Keys_UIA::backspace, "abef", 2, -1, -1},
        {Keys_UIA::home | shift, "abef", 0, 2, 0},
        {Keys_UIA::del, "ef", 0, -1, -1},
        {Keys_UIA::left, "ef", 0, -1, -1}, // at a limit nothing moves
        {Keys_UIA::end, "ef", 2, -1, -1},
        {Keys_UIA::del, "ef", 2, -1, -1},
        {Keys_UIA::backspace, "e", 1, -1, -1},
        {Keys_UIA::up, "e", 1, -1, -1}, // no lines to move to in one line
    };
    for (const Step& s : steps) {
        sendKey(edit, s.key);
        SCOPED_TRACE(s.key);
        EXPECT_EQ(edit.getText(), s.text);
        EXPECT_EQ(edit.getCaret(), s.caret);
        EXPECT_EQ(edit.hasSelection(), s.anchor >= 0);
        if (s.anchor >= 0) {
            EXPECT_EQ(edit.getSelectionAnchor(), s.anchor);
            EXPECT_EQ(edit.getSelectionEnd(), s.end);
        }
    }
    // An unshifted move at a limit clears the selection.
    sendKey(edit, Keys_UIA::home | shift);
    EXPECT_TRUE(edit.hasSelection());
    // The caret is already at 0 and cannot move, yet the selection must still go.
    sendKey(edit, Keys_UIA::left);
    EXPECT_FALSE(edit.hasSelection());
}

TEST_F(EditFixture, CharactersBelowSpaceAreIgnoredTypedOnesReplaceTheSelection)
{
    edit.setText("hello");
    sendDoubleClick(edit, 10, 10);
    EXPECT_TRUE(edit.hasSelection());
    // With all of "hello" selected, a control character that got through would replace the text,
    // so this also proves that the selection is left alone.
    for (unsigned char c : {0, 8, 9, 13, 27, 31})
        sendChar(edit, c);
    EXPECT_EQ(edit.getText(), "hello");
    sendChar(edit, 'X');
    EXPECT_EQ(edit.getText(), "X");
    sendChar(edit, 0xE9);
    EXPECT_EQ(edit.getText(), "X\xE9");
    // Positions count bytes: 0xE9 is one character and moves the caret by one.
    EXPECT_EQ(edit.getCaret(), 2);
}

TEST_F(EditFixture, MouseDragSelectsAndDoubleClickSelectsAll)
{
    edit.setText("abcdefgh");
    // x = 13 is in the middle of glyph 1 (10 to 15), and the caret goes before it.
    sendPress(edit, charX(1) + 3, 10);
    EXPECT_EQ(edit.getEditState(), TextEditControl_KGL::selecting);
    EXPECT_EQ(owner.capture, &edit);
    EXPECT_EQ(edit.getCaret(), 1); // before the glyph that holds the point
    // x = 33 is the last pixel of glyph 4, and the end is still 4: a glyph's right half does not
    // round up. The drag selects "bcd".
    sendMove(edit, charX(4) + 5, 10);
    EXPECT_EQ(edit.getSelectionAnchor(), 1);
    EXPECT_EQ(edit.getSelectionEnd(), 4);
    sendRelease(edit, charX(4) + 5, 10);
    EXPECT_EQ(edit.getEditState(), TextEditControl_KGL::editing);
    EXPECT_EQ(owner.capture, nullptr);
    EXPECT_TRUE(edit.hasSelection());
    // Past the end of the text the caret goes to its end.
    sendPress(edit, 90, 10);
    EXPECT_EQ(edit.getCaret(), 8);
    EXPECT_FALSE(edit.hasSelection());
    sendRelease(edit, 90, 10);
    sendDoubleClick(edit, 30, 10);
    EXPECT_EQ(edit.getSelectionAnchor(), 0);
    EXPECT_EQ(edit.getSelectionEnd(), 8);
    // After a double click the caret stays at the start although the selection ends at 8.
    EXPECT_EQ(edit.getCaret(), 0);
    // Only button 1 edits.
    TextEditControl_KGL other;
    other.setRect({0, 0, 100, 20});
    EXPECT_FALSE(sendButton(other, 5, 5, MouseAction_UIA::press, 0, MouseButton_UIA::right));
    EXPECT_FALSE(other.isEditing());
}

TEST_F(EditFixture, LostCaptureEndsAMouseSelection)
{
    edit.setText("abcdefgh");
    sendPress(edit, charX(1) + 1, 10);
    // Sent to the edit, 100001 means that the capture was lost; the same number heard by a
    // listener means a commit.
    edit.send(100001, nullptr);
    EXPECT_EQ(owner.capture, nullptr);
    EXPECT_EQ(edit.getEditState(), TextEditControl_KGL::editing);
    // If the edit were still selecting, this move would stretch the selection from 1 to 6.
    sendMove(edit, charX(6), 10);
    EXPECT_FALSE(edit.hasSelection());
}

TEST_F(EditFixture, CopyInOneEditPasteInAnother)
{
    TextEditControl_KGL second;
    // Rect holds edges, not sizes, so this edit is 20 high. Events use the same coordinates as the
    // rectangle, hence y = 40 for a click in its middle.
    second.setRect({0, 30, 100, 50});
    second.attachOwner(&owner);
    edit.setText("hello");
    sendDoubleClick(edit, 10, 10);
    sendKey(edit, 'C' | ctrl);
    EXPECT_EQ(TextEditControl_KGL::getClipboard(), "hello");
    // Ctrl with Shift is not Ctrl.
    TextEditControl_KGL::setClipboard("other");
    sendKey(edit, 'C' | ctrl | shift);
    EXPECT_EQ(TextEditControl_KGL::getClipboard(), "other");
    // Copies again, because the clipboard now holds "other" and the paste below expects "hello".
    sendKey(edit, 'C' | ctrl);
    edit.commitEdit();

    second.setText("ab");
    sendPress(second, 90, 40);
    sendRelease(second, 90, 40);
    EXPECT_EQ(second.getCaret(), 2);
    sendKey(second, 'V' | ctrl);
    EXPECT_EQ(second.getText(), "abhello");
    // The paste goes in at the caret and leaves it behind the new text: 2 + 5 = 7.
    EXPECT_EQ(second.getCaret(), 7);
    // Cut takes the selection out and keeps it.
    sendKey(second, Keys_UIA::home | shift);
    sendKey(second, 'X' | ctrl);
    EXPECT_EQ(second.getText(), "");
    EXPECT_EQ(TextEditControl_KGL::getClipboard(), "abhello");
    // TearDown detaches only the fixture's own edit.
    second.detachOwner();
}

TEST_F(EditFixture, BeginEditAtSelectsAllAndStartsEditingOnlyInside)
{
    edit.setText("cell");
    EXPECT_FALSE(edit.beginEditAt({150, 10}));
    EXPECT_FALSE(edit.isEditing());
    // (1, 1) lies in the border, outside the content area but inside the rectangle, and that is
    // enough.
    EXPECT_TRUE(edit.beginEditAt({1, 1}));
    ASSERT_EQ(listener.messages(), (std::vector<std::uint32_t>{100004}));
    EXPECT_EQ(listener.heard[0].source, 0u);
    EXPECT_FALSE(listener.heard[0].hasEvent);
    EXPECT_TRUE(edit.isEditing());
    EXPECT_EQ(edit.getSelectionEnd(), 4);
    EXPECT_EQ(owner.count("keyboard"), 1);
    // Already editing: no second 100004.
    EXPECT_TRUE(edit.beginEditAt({2, 2}));
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(EditFixture, DrawsTextSelectionAndCaret)
{
    edit.setText("abcd");
    render();
    // Row 4 is the top row of the text, where the glyph helpers recognise characters.
    EXPECT_EQ(glyphfont::textOnRow(picture, 4, 0, 100), "abcd");
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, 4).at(0).x, 4);
    // A selection without alternative glyphs is drawn over a box of the
    // font's background colour (white): the glyph rows keep their glyphs.
    sendPress(edit, charX(1) + 1, 10);
    sendMove(edit, charX(3) + 1, 10);
    sendRelease(edit, charX(3) + 1, 10);
    // A visible caret could cover glyph pixels and spoil the recognition.
    hideCaret();
    render();
    EXPECT_EQ(glyphfont::textOnRow(picture, 4, 0, 100), "abcd");
    // The caret is a line of font height in the caret colour.
    TimerEvent tick;
    const bool before = edit.isCaretVisible();
    edit.send(EventNumber_UIA::timer, &tick);
    EXPECT_NE(edit.isCaretVisible(), before);
    if (!edit.isCaretVisible())
        edit.send(EventNumber_UIA::timer, &tick);
    // End puts the caret behind the fourth glyph, at x = charX(4) = 28, clear of any glyph.
    sendKey(edit, Keys_UIA::end);
    render();
    // Pixels are stored row by row, 200 to a row. Row 6 is inside the caret (rows 4 to 11), row 13
    // below it, and the column to its right shows that it is one pixel wide.
    EXPECT_EQ(picture.getPixels()[6 * 200 + charX(4)], 0xFF000000u);
    EXPECT_EQ(picture.getPixels()[6 * 200 + charX(4) + 1], background);
    EXPECT_EQ(picture.getPixels()[13 * 200 + charX(4)], background); // 8 rows high from 4

    // With alternative glyphs the selected part uses them.
    edit.setFontId(glyphfont::altFont);
    sendKey(edit, Keys_UIA::home | shift);
    sendKey(edit, Keys_UIA::right); // clears
    // Shift+Home leaves the caret at 0 and the plain Right moves it to 1, so this selects only
    // glyph 1.
    sendKey(edit, Keys_UIA::right | shift);
    hideCaret();
    render();
    const auto glyphs = glyphfont::glyphsOnRow(picture, 4, 0, 100);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_FALSE(glyphs[0].alternative);
    EXPECT_TRUE(glyphs[1].alternative);
    EXPECT_FALSE(glyphs[2].alternative);
}

TEST_F(EditFixture, SingleLineScrollsToKeepTheCaretVisibleAndCentresOnlyFromTheStart)
{
    edit.setHorizontalAlignment(TextItem_KGL::alignCentre);
    edit.setText("abc");
    render();
    // 92 wide text area, 18 wide text: (92 - 18) / 2 = 37 in.
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, 4).at(0).x, 4 + 37);
    edit.setTextString(std::string(30, 'x') + "END");
    clickAt(10, 10);
    sendKey(edit, Keys_UIA::end);
    render();
    // 33 characters of 6 pixels in 92: the first shown is 33 - 15 = 18.
    EXPECT_EQ(edit.getFirstVisible(), 18);
    // Of the 30 x characters 18 are scrolled out, leaving 12 before "END". Once scrolled, the text
    // starts at the left edge and is no longer centred.
    EXPECT_EQ(glyphfont::textOnRow(picture, 4, 0, 100), std::string(12, 'x') + "END");
    EXPECT_EQ(glyphfont::glyphsOnRow(picture, 4).at(0).x, 4);
    // A click left of the text while scrolled puts the caret one earlier.
    sendPress(edit, 1, 10);
    EXPECT_EQ(edit.getCaret(), 17);
    sendRelease(edit, 1, 10);
    sendKey(edit, Keys_UIA::home);
    render();
    EXPECT_EQ(edit.getFirstVisible(), 0);
}

// Multi-line edits with font 1 attached to a test owner.
struct LinesFixture : ::testing::Test
{
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    // Held through pointers so that the references make() returns stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<TextEditControl_KGL>> made;

    LinesFixture() { owner.fonts = &res.fonts; }
    void TearDown() override
    {
        for (auto& e : made)
            e->detachOwner();
    }
    TextEditControl_KGL& make(std::int32_t width, std::int32_t height)
    {
        made.push_back(std::make_unique<TextEditControl_KGL>());
        TextEditControl_KGL& edit = *made.back();
        edit.setRect({0, 0, width, height});
        edit.setFontId(glyphfont::plainFont);
        edit.attachOwner(&owner);
        // Enabling the scroll bars is what turns wrapping and multi-line behaviour on.
        edit.setScrollBarsEnabled(true);
        return edit;
    }
};

// Multi-line layout: an edit 132 wide wraps at 132 - 30 - 2 = 100 pixels,
// 16 glyphs of 6.
TEST_F(LinesFixture, WrapsBeforeWordsAndInsideWordsWiderThanTheLine)
{
    struct Case
    {
        const char* text;
        // Start and end of each line, the end exclusive. Spaces or a newline at a break belong to
        // neither line.
        std::vector<std::pair<int, int>> lines;
    };
    const std::string longWord(20, 'c');
    // "aaaaaaaaaa bbbbbbbbbb" has 21 characters, over the 16 that fit, so it breaks at the space:
    // 0 to 10, then 11 to 21. A 20-letter word after "x" first moves to a new line and is then cut
    // after 16 letters, at 18. Empty text still has one line, and a final newline adds an empty
    // one. A run of five spaces at a break is skipped whole.
    const Case cases[] = {
        {"", {{0, 0}}},
        {"aaa bbb ccc", {{0, 11}}},
        {"aaaaaaaaaa bbbbbbbbbb", {{0, 10}, {11, 21}}},
        {"aa bbbbbbbb cccccccccc", {{0, 11}, {12, 22}}},
        {"cccccccccccccccccccc", {{0, 16}, {16, 20}}},
        {"aa\nbb", {{0, 2}, {3, 5}}},
        {"aa\n", {{0, 2}, {3, 3}}},
        {"aaaaaaaaaaaaaaaa     bb", {{0, 16}, {21, 23}}},
        {"x cccccccccccccccccccc", {{0, 1}, {2, 18}, {18, 22}}},
    };
    for (const Case& c : cases) {
        TextEditControl_KGL& edit = make(132, 60);
        edit.setText(c.text);
        ASSERT_EQ(edit.getWrapWidth(), 100);
        const auto& lines = edit.getLines();
        std::vector<std::pair<int, int>> got;
        for (const auto& l : lines)
            got.emplace_back(l.start, l.end);
        EXPECT_EQ(got, c.lines) << '"' << c.text << '"';
    }
    // A character wider than the line takes a line of its own.
    TextEditControl_KGL& narrow = make(36, 60);
    narrow.setText("ab");
    // 36 - 30 - 2 = 4 pixels, less than one glyph of 6; each line must still take a character, or
    // wrapping would never advance.
    ASSERT_EQ(narrow.getWrapWidth(), 4);
    ASSERT_EQ(narrow.getLines().size(), 2u);
    EXPECT_EQ(narrow.getLines()[1].start, 1);
}

TEST_F(LinesFixture, OneLineShowsNoBarMoreLinesScrollToTheCaret)
{
    TextEditControl_KGL& edit = make(132, 40);
    edit.setText("one line");
    std::int32_t w = 0, h = 0;
    edit.getContentSize(w, h);
    // When nothing needs scrolling the content size is reported as 1 by 1, not as the size of the
    // text.
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_FALSE(edit.isVerticalBarShown());
    // Line height max(8 * 12 / 10, 8 + 2) = 10; five lines need 50 > 34.
    edit.setText("1\n2\n3\n4\n5");
    EXPECT_EQ(edit.getLineHeight(), 10);
    edit.getContentSize(w, h);
    EXPECT_EQ(h, 50);
    EXPECT_TRUE(edit.isVerticalBarShown());
    sendPress(edit, 5, 5);
    sendRelease(edit, 5, 5);
    sendKey(edit, Keys_UIA::end | ctrl);
    EXPECT_EQ(edit.getCaret(), 9);
    // The last line is brought to the bottom of the 32-pixel text area as
    // far as the pane lets it: content 50 in a content area of 34.
    EXPECT_EQ(edit.getScrollY(), -16);
    sendKey(edit, Keys_UIA::up);
    sendKey(edit, Keys_UIA::up);
    sendKey(edit, Keys_UIA::up);
    sendKey(edit, Keys_UIA::up);
    EXPECT_EQ(edit.getCaret(), 1);
    EXPECT_EQ(edit.getScrollY(), 0);
    // Carriage return inserts a newline; Enter alone does not commit.
    sendChar(edit, '\r');
    sendKey(edit, Keys_UIA::enter);
    EXPECT_EQ(edit.getText(), "1\n\n2\n3\n4\n5");
    EXPECT_TRUE(edit.isEditing());
}

TEST_F(LinesFixture, ATrackClickRepeatsWithoutTouchingTheCaretTimer)
{
    TextEditControl_KGL& edit = make(132, 40);
    edit.setText("1\n2\n3\n4\n5\n6\n7\n8");
    ASSERT_TRUE(edit.isVerticalBarShown());
    ASSERT_EQ(owner.count("addTimer"), 1); // the caret, at attachment
    const Rect& track = edit.getVerticalTrack();
    // A point near the lower end of the track scrolls towards later lines, which makes the scroll
    // position negative.
    sendPress(edit, track.left + 4, track.bottom - 3);
    EXPECT_TRUE(edit.isAutoScrolling());
    EXPECT_LT(edit.getScrollY(), 0);
    sendRelease(edit, track.left + 4, track.bottom - 3);
    ASSERT_EQ(owner.count("removeTimer"), 1);
    // Checked before detachOwner, which removes the caret timer too and would fail the test on
    // removeTimer. The second argument tells the repeat timer's entry from the caret's, added at
    // attachment.
    for (const auto& call : owner.calls) {
        if (call.what == "addTimer" && call.b == 5u) {
            EXPECT_EQ(call.a, ScrollablePaneControl_KGL::autoRepeatTimer);
        }
        if (call.what == "removeTimer") {
            EXPECT_EQ(call.a, ScrollablePaneControl_KGL::autoRepeatTimer);
        }
    }
    EXPECT_FALSE(edit.isEditing());
    edit.detachOwner();
    EXPECT_EQ(owner.calls.back().what, "removeTimer");
    EXPECT_EQ(owner.calls.back().a, TextEditControl_KGL::blinkTimer);
}

TEST_F(LinesFixture, UpAndDownKeepTheColumnAndEndStaysOnAWrappedLine)
{
    TextEditControl_KGL& edit = make(132, 60);
    edit.setTextString(std::string(20, 'c') + "\nabcdef");
    sendPress(edit, 4 + 6 * 3 + 1, 5);
    sendRelease(edit, 4 + 6 * 3 + 1, 5);
    EXPECT_EQ(edit.getCaret(), 3);
    sendKey(edit, Keys_UIA::down);
    EXPECT_EQ(edit.getCaret(), 19);
    sendKey(edit, Keys_UIA::down);
    EXPECT_EQ(edit.getCaret(), 24);
    sendKey(edit, Keys_UIA::up | shift);
    EXPECT_EQ(edit.getCaret(), 19);
    EXPECT_EQ(edit.getSelectionAnchor(), 24);
    // End of the first (wrapped) line: position 16, shown on that line.
    sendKey(edit, Keys_UIA::home | ctrl);
    sendKey(edit, Keys_UIA::end);
    EXPECT_EQ(edit.getCaret(), 16);
    // Position 16 is both the end of the first line and the start of the second. This flag tells
    // them apart, and because of it Home goes to 0 instead of staying at 16.
    EXPECT_TRUE(edit.isCaretAtLineEnd());
    sendKey(edit, Keys_UIA::home);
    EXPECT_EQ(edit.getCaret(), 0);
}

TEST(TextEditFormTest, CaretBlinksEveryElevenTicksOfTheForm)
{
    RegionPoolScope pool;
    glyphfont::Resources res;
    resdoubles::TestResourceManager resources(res.set);
    ASSERT_TRUE(resources.open(0, 0));
    {
        // The inner scope destroys the form before the resources it uses are closed.
        Form_KGL form;
        form.setResourceManager(&resources);
        auto* edit = new TextEditControl_KGL;
        edit->setRect({0, 0, 100, 20});
        edit->setFontId(glyphfont::plainFont);
        form.addControl(edit);
        form.attachResources();
        EXPECT_TRUE(edit->isBlinkTimerOn());
        sendPress(*edit, 5, 5);
        sendRelease(*edit, 5, 5);
        ASSERT_TRUE(edit->isEditing());
        const bool start = edit->isCaretVisible();
        TimerEvent tick;
        std::vector<int> flips;
        bool last = start;
        for (int i = 1; i <= 33; ++i) {
            // Ticks go to the form, which passes on only every eleventh to the edit; sent straight
            // to the edit, each one would flip the caret.
            form.handleMessage(EventNumber_UIA::timer, &tick);
            if (edit->isCaretVisible() != last)
                flips.push_back(i);
            last = edit->isCaretVisible();
        }
        EXPECT_EQ(flips, (std::vector<int>{11, 22, 33}));
        form.detachResources();
    }
    resources.close();
}

TEST(TextEditHostileTest, HugeTextWithZeroAndControlBytesIsShownEditedAndWrapped)
{
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    owner.fonts = &res.fonts;
    std::string text;
    // The block with control bytes comes first, at i = 0, so the text begins with a zero byte. Its
    // length of 6 is given explicitly because the literal would otherwise end at that byte.
    for (std::size_t i = 0; text.size() < (1u << 20); ++i)
        text += (i % 97 == 0) ? std::string("\0\x01\x7F\n\r\t", 6) : std::string("word ");
    Picture_UIA picture;
    ASSERT_TRUE(picture.allocate(200, 100, true));
    for (bool multi : {false, true}) {
        TextEditControl_KGL edit;
        edit.setRect({0, 0, 200, 100});
        edit.setFontId(glyphfont::plainFont);
        edit.attachOwner(&owner);
        edit.setScrollBarsEnabled(multi);
        EXPECT_TRUE(edit.setTextString(text));
        edit.draw(&picture);
        sendPress(edit, 50, 50);
        sendRelease(edit, 50, 50);
        // Ctrl+End reaches the end of the whole text in both modes, so the typing below must
        // append.
        sendKey(edit, Keys_UIA::end | ctrl);
        sendKey(edit, Keys_UIA::end);
        typeText(edit, "abc");
        sendKey(edit, Keys_UIA::backspace);
        sendWheel(edit, 50, 50, -1200);
        edit.draw(&picture);
        // Three characters typed and one removed leave two more than before.
        EXPECT_EQ(edit.getText().size(), text.size() + 2);
        EXPECT_EQ(edit.getText().substr(text.size()), "ab");
        sendKey(edit, Keys_UIA::home | ctrl | shift);
        sendKey(edit, 'C' | ctrl);
        if (multi)
            EXPECT_FALSE(TextEditControl_KGL::getClipboard().empty());
        else
            EXPECT_EQ(TextEditControl_KGL::getClipboard().size(), text.size() + 2);
        // Escape must bring back the full original, zero bytes included, after edits, scrolling
        // and copying.
        sendKey(edit, Keys_UIA::escape);
        EXPECT_EQ(edit.getText(), text);
        edit.detachOwner();
    }
    // The clipboard is static and would carry the large text into later tests.
    TextEditControl_KGL::setClipboard("");
}

TEST(TextEditStreamTest, RoundTripOlderVersionsAndBadData)
{
    RegionPoolScope pool;
    TextEditControl_KGL original;
    original.setRect({1, 2, 80, 22});
    original.setFontId(3);
    original.setText("name");
    original.setHorizontalAlignment(2);
    original.setLeftMargin(5);
    MemoryStream_GP out;
    out.create(Storage_GP::kModeReadWrite, 64, 64);
    ASSERT_TRUE(original.write(out));
    const auto* bytes = static_cast<const std::uint8_t*>(out.getMemoryStorage().getBuffer());
    // The write position gives the number of bytes written; the buffer itself may be larger.
    const std::vector<std::uint8_t> data(bytes, bytes + out.getMemoryStorage().tell());
    {
        TextEditControl_KGL copy;
        MemoryStream_GP in;
        in.open(Storage_GP::kModeRead, data.data(), static_cast<std::uint32_t>(data.size()));
        ASSERT_TRUE(copy.read(in));
        EXPECT_EQ(copy.getText(), "name");
        EXPECT_EQ(copy.getFontId(), 3u);
        EXPECT_EQ(copy.getHorizontalAlignment(), 2u);
        EXPECT_EQ(copy.getLeftMargin(), 5);
        EXPECT_EQ(copy.getRect().right, 80);
    }
    // Puts the same base control data in front of every case, so that cases differ only in the
    // edit's own part, which starts with its version number.
    const auto body = [](resdoubles::Builder b) {
        resdoubles::Builder base;
        base.u32(6).i32(0).i32(0).i32(50).i32(20).u8(1).u32(0).u32(3);
        base.b.insert(base.b.end(), b.b.begin(), b.b.end());
        return base.b;
    };
    // Strings are stored as a 32-bit length followed by the bytes, with no terminator.
    const auto str = [](resdoubles::Builder& b, const std::string& s) {
        b.u32(static_cast<std::uint32_t>(s.size()));
        for (char c : s)
            b.u8(static_cast<std::uint8_t>(c));
    };
    resdoubles::Builder v1, v2, v3, v0, v5, cut, longString;
    v1.u32(1).u32(7);
    str(v1, "one");
    // The two last bytes are the horizontal and the vertical alignment. Older versions store them
    // as flags, so 5 is read as 1.
    v1.u8(5).u8(0);
    v2.u32(2).u32(7).u32(33).u32(0x00123456).u32(34);
    str(v2, "two");
    v2.u8(0).u8(1);
    v3.u32(3).u32(0xABCD).u32(7);
    str(v3, "three");
    v3.u8(1).u8(1);
    v0.u32(0);
    v5.u32(5);
    // The text claims ten bytes but only one follows; the next case claims a length far beyond the
    // data. Both reads must fail and leave the text empty.
    cut.u32(1).u32(7).u32(10).u8('x');
    longString.u32(1).u32(7).u32(0x7FFFFFFF);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> data;
        bool ok;
        std::string text;
        std::uint32_t alignH, alignV;
    };
    const Case cases[] = {
        {"version 1", body(v1), true, "one", 1, 0},   {"version 2", body(v2), true, "two", 0, 1},
        {"version 3", body(v3), true, "three", 1, 1}, {"version 0", body(v0), false, "", 0, 0},
        {"version 5", body(v5), false, "", 0, 0},     {"cut text", body(cut), false, "", 0, 0},
        {"length past the end", body(longString), false, "", 0, 0},
    };
    for (const Case& c : cases) {
        TextEditControl_KGL t;
        MemoryStream_GP in;
        in.open(Storage_GP::kModeRead, c.data.data(), static_cast<std::uint32_t>(c.data.size()));
        EXPECT_EQ(t.read(in), c.ok) << c.what;
        EXPECT_EQ(t.getText(), c.text) << c.what;
        EXPECT_EQ(t.getHorizontalAlignment(), c.alignH) << c.what;
        EXPECT_EQ(t.getVerticalAlignment(), c.alignV) << c.what;
        // Not checked for failed reads: in the cut case the font id comes before the field that
        // fails.
        if (c.ok) {
            EXPECT_EQ(t.getFontId(), 7u) << c.what;
        }
    }
}

TEST(TextEditStreamTest, VersionTwoSelectionStyleGoesToTheFontAtAttachment)
{
    RegionPoolScope pool;
    glyphfont::Resources res;
    RecordingControlOwner owner;
    owner.fonts = &res.fonts;
    resdoubles::Builder b;
    b.u32(6).i32(0).i32(0).i32(50).i32(20).u8(1).u32(0).u32(3);
    // After the version and the font id come the picture id for alternative glyphs and the
    // background colour for selected text. The edit keeps them until it has an owner, then hands
    // them to the font.
    b.u32(2).u32(glyphfont::plainFont).u32(glyphfont::altStrip).u32(0x00123456).u32(0);
    b.u32(1).u8('t').u8(0).u8(0);
    TextEditControl_KGL edit;
    MemoryStream_GP in;
    in.open(Storage_GP::kModeRead, b.b.data(), static_cast<std::uint32_t>(b.b.size()));
    ASSERT_TRUE(edit.read(in));
    edit.attachOwner(&owner);
    const Font_KGL* font = edit.getTextPanel().getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getAltGlyphPictureId(), glyphfont::altStrip);
    // The stored colour has no alpha; the font gets it as opaque, 0x00123456 becoming 0xFF123456.
    EXPECT_EQ(font->getBackgroundColour(), 0xFF123456u);
    // Shows that the glyph strip was really loaded, not just its id noted.
    EXPECT_NE(font->getAltGlyphs(), nullptr);
    edit.detachOwner();
}

TEST(TextEditRegistryTest, RegistersUnderItsName)
{
    // The registry is global, so it is emptied before and after to keep this test and others
    // independent.
    ControlRegistry::clear();
    TextEditControl_KGL::registerType();
    std::unique_ptr<Control_KGL> c(ControlRegistry::createControl("TextEdit"));
    // The cast gives null for a null pointer too, so this also catches a name that was not
    // registered.
    ASSERT_NE(dynamic_cast<TextEditControl_KGL*>(c.get()), nullptr);
    EXPECT_TRUE(c->getCanFocus());
    ControlRegistry::clear();
}

} // namespace
