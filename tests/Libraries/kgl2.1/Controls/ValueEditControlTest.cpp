/*
 * Checks a numeric field by sending it mouse, key and character input through a harness and
 * comparing its value, text, edit state and drawn pixels. A value is held to the range and turned
 * into text by a printf format; dragging, keys and typing are three ways to change it. Reported
 * changes end up in a vector of notifications, whose source and finished flag tell what caused
 * them and whether the action is over. Calls to setValue that prepare a test pass false for both
 * flags, so they add no record. The last part reads and writes the field as stream data.
 */
#include "Controls/ValueEditControl_KGL.h"

#include "Events/Keys_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using ctltest::altGlyphColour;
using ctltest::glyphColour;
using ctltest::Harness;
using ctltest::Listener;
using ctltest::Record;
using ctltest::rgb;

namespace {

constexpr std::uint32_t changed = ControlMessage_KGL::changed;

TEST(ValueEditFormat, OnlyOneFloatConversionIsAccepted)
{
    struct Case
    {
        const char* format;
        bool accepted;
    };
    // One value is passed to printf, so exactly one conversion that takes a double may appear.
    // "%f%f" and "%*f" would read arguments nobody passed, "%n" writes through a pointer and "%Lf"
    // expects a long double, whereas the l in "%lf" has no effect and "%%" takes no argument.
    const Case cases[] = {
        {"%5.2f", true},     {"%3.0f", true},       {"%3.1f dB", true},   {"%2.2f Hz", true},
        {"%3.2f%%", true},   {"%%%f%%", true},      {"%+08.3g", true},    {"%-10e", true},
        {"%lf", true},       {"%.1E ms", true},     {"%a", true},         {"%s", false},
        {"%n", false},       {"%s%n", false},       {"%f%f", false},      {"%*f", false},
        {"%.*f", false},     {"%Lf", false},        {"%d", false},        {"%x", false},
        {"abc", false},      {"%%", false},         {"%", false},         {"%5.", false},
        {"%5.2f%", false},   {"%hf", false},        {"%'f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueEditControl_KGL::isValueFormat(c.format), c.accepted) << c.format;
    // The explicit length keeps the zero byte inside the string; built from a plain literal it
    // would end after the "%".
    EXPECT_FALSE(ValueEditControl_KGL::isValueFormat(std::string("%\0f", 3)));
}

class ValueEditTest : public ::testing::Test
{
protected:
    // The listener and the records are declared before the harness, so they are destroyed after
    // it.
    Listener heard;
    std::vector<ValueEditNotification> records;
    Harness h;
    ValueEditControl_KGL* edit = nullptr;

    void SetUp() override
    {
        // The field covers x 20 to 80 and y 30 to 40, so the (25, 35) used throughout lies inside
        // it.
        edit = h.add(new ValueEditControl_KGL, 9, {20, 30, 80, 40});
        edit->setFontId(ctltest::fontId);
        heard.keep(changed, records);
        edit->addListener(&heard);
    }

    // Drag mode 1 is needed because in mode 0 a double click can change the value instead of
    // opening the text. A failed ASSERT here leaves just this helper, not the calling test.
    void startTyping()
    {
        edit->setDragMode(1);
        h.doubleClick(25, 35);
        ASSERT_EQ(edit->getEditState(), ValueEditControl_KGL::typing);
    }
};

TEST_F(ValueEditTest, ValuesAreKeptToTheRangeAndShownThroughTheFormat)
{
    edit->setFormat("%5.2f");
    edit->setMinimum(10.0f);
    edit->setMaximum(999.0f);
    struct Case
    {
        float value;
        float stored;
        const char* text;
    };
    // The float nearest to 12.345 lies slightly above it, so two decimals round up to "12.35".
    // Minus infinity counts as a value below the range and becomes 10.
    const Case cases[] = {{5.0f, 10.0f, "10.00"}, {1234.5f, 999.0f, "999.00"}, {12.345f, 12.345f, "12.35"},
                          {-std::numeric_limits<float>::infinity(), 10.0f, "10.00"}};
    for (const Case& c : cases) {
        edit->setValue(c.value, false, 0, nullptr, false);
        EXPECT_FLOAT_EQ(edit->getValue(), c.stored) << c.value;
        EXPECT_EQ(edit->getText(), c.text) << c.value;
    }
    // NaN is refused: nothing changes and nothing is reported.
    edit->setValue(std::numeric_limits<float>::quiet_NaN(), true, 0, nullptr, true);
    // Still the 10 that the last case, minus infinity, left behind.
    EXPECT_FLOAT_EQ(edit->getValue(), 10.0f);
    EXPECT_TRUE(records.empty());
    // A hostile format is replaced before it reaches printf.
    edit->setFormat("%s%n");
    EXPECT_EQ(edit->getFormat(), "%3.0f");
    // The replacement "%3.0f" pads to three characters, hence the leading blank.
    EXPECT_EQ(edit->getText(), " 10");
    edit->setFormat("");
    EXPECT_EQ(edit->getText(), "");
    // A format that would write more than the buffer is cut, not overrun.
    edit->setFormat("%300.1f");
    // The format asks for 300 characters; the text stops one short of the buffer size, which
    // leaves room for the terminating zero.
    EXPECT_EQ(edit->getText().size(), ValueEditControl_KGL::formatBufferSize - 1);
}

// A field made in code shows its text straight on the form: its text panel
// starts as the item's defaults, without a background.
TEST_F(ValueEditTest, AFieldMadeInCodeDrawsNoBackground)
{
    edit->setMaximum(10.0f);
    edit->setValue(7.0f, false, 0, nullptr, false);
    h.paintAll();
    // The text starts at x 21 and glyphs are 4 wide. "  7" has two blanks in front, so the digit
    // is at 21 + 8 = 29.
    EXPECT_EQ(h.pixel(21 + 8, 31), rgb(glyphColour('7')));
    // Inside the field but right of the text, which ends at 33, so the form's colour shows
    // through.
    EXPECT_EQ(h.pixel(60, 35), rgb(ctltest::formColour));
    edit->setBackgroundMode(PanelItem_KGL::modeColour);
    h.paintAll();
    EXPECT_EQ(h.pixel(60, 35), rgb(PanelItem_KGL::defaultColour));
}

TEST_F(ValueEditTest, HideZeroShowsAnEmptyFieldForZeroOnly)
{
    edit->setMinimum(-1.0f);
    edit->setHideZero(true);
    edit->setValue(0.0f, false, 0, nullptr, false);
    EXPECT_EQ(edit->getText(), "");
    edit->setValue(0.001f, false, 0, nullptr, false);
    // 0.001 also rounds to "0" and is still shown: the stored value decides about hiding, not the
    // formatted text.
    EXPECT_EQ(edit->getText(), "  0");
    h.paintAll();
    EXPECT_EQ(h.pixel(21 + 8, 31), rgb(glyphColour('0')));
}

TEST_F(ValueEditTest, VerticalDragsChangeTheValueBySensitivityPerPixel)
{
    edit->setMaximum(100.0f);
    edit->setSensitivity(0.5f);
    edit->setValue(10.0f, false, 0, nullptr, false);
    h.press(25, 35);
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::dragging);
    EXPECT_EQ(h.form.getCaptureControl(), edit);
    h.move(25, 31); // up 4 pixels
    // 4 pixels at 0.5 each add 2 to the 10 at the press.
    EXPECT_FLOAT_EQ(edit->getValue(), 12.0f);
    ASSERT_EQ(records.size(), 1u);
    // Changes during the drag come from the move and are marked unfinished; the release below adds
    // the finished one.
    EXPECT_EQ(records[0].source, EventNumber_UIA::mouseMove);
    EXPECT_FALSE(records[0].finished);
    // Shift starts a new reference where it is pressed, then drags a fifth.
    h.move(25, 20, Modifier_UIA::shift);
    // Nothing changes although the pointer went up 11 pixels: the first move with Shift only sets
    // the new starting point.
    EXPECT_FLOAT_EQ(edit->getValue(), 12.0f);
    // 4 pixels * 0.5 / 5 = 0.4 on top of 12.
    h.move(25, 16, Modifier_UIA::shift);
    EXPECT_FLOAT_EQ(edit->getValue(), 12.4f);
    h.move(25, 20); // Shift let go: a new reference again
    EXPECT_FLOAT_EQ(edit->getValue(), 12.4f);
    // 80 pixels down would take off 40 and end at -27.6, below the range.
    h.move(25, 100); // far down: stops at the minimum
    EXPECT_FLOAT_EQ(edit->getValue(), 0.0f);
    h.release(25, 100);
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::idle);
    EXPECT_EQ(h.form.getCaptureControl(), nullptr);
    EXPECT_EQ(records.back().source, EventNumber_UIA::mouseButton);
    EXPECT_TRUE(records.back().finished);
}

TEST_F(ValueEditTest, LogarithmicDragsMoveInDecades)
{
    edit->setDragMode(2);
    edit->setMinimum(10.0f);
    edit->setMaximum(10000.0f);
    // In mode 2 the sensitivity counts decades per pixel: 10 pixels * 0.1 is one decade, from 100
    // to 1000.
    edit->setSensitivity(0.1f);
    edit->setValue(100.0f, false, 0, nullptr, false);
    h.press(25, 35);
    h.move(25, 25); // up 10 pixels: one decade
    EXPECT_NEAR(edit->getValue(), 1000.0f, 0.05f);
    // 35 pixels above the press would be 3.5 decades, far past 10000, so the value stops at the
    // maximum.
    h.move(25, 0); // beyond the maximum's decade
    EXPECT_NEAR(edit->getValue(), 10000.0f, 0.5f);
    h.release(25, 0);
    // A range that is not positive drags linearly instead of taking logs.
    edit->setMinimum(-5.0f);
    edit->setValue(0.0f, false, 0, nullptr, false);
    h.press(25, 35);
    // The mode is still 2, but with a minimum of -5 one pixel adds 0.1 directly, since zero and
    // negative numbers have no logarithm.
    h.move(25, 34);
    EXPECT_FLOAT_EQ(edit->getValue(), 0.1f);
    h.release(25, 34);
}

TEST_F(ValueEditTest, TheEndOfTheCaptureEndsADrag)
{
    h.press(25, 35);
    // Ends the drag without any button release: the capture is given up and later moves no longer
    // touch the value.
    edit->handleMessage(changed, nullptr);
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::idle);
    EXPECT_EQ(h.form.getCaptureControl(), nullptr);
    const float before = edit->getValue();
    h.move(25, 20);
    EXPECT_FLOAT_EQ(edit->getValue(), before);
}

TEST_F(ValueEditTest, KeysStepByFiveTimesTheSensitivityWithTheFocus)
{
    edit->setMinimum(-10.0f);
    edit->setMaximum(10.0f);
    edit->setSensitivity(0.2f); // a step of 1
    edit->setKeysEnabled(true);
    EXPECT_FALSE(h.key(Keys_UIA::up)); // no focus yet
    // A plain click gives the field the focus without changing the value, so the table below
    // starts from 0.
    h.press(25, 35);
    h.release(25, 35);
    ASSERT_TRUE(edit->isFocused());
    struct Case
    {
        std::uint32_t key;
        float value;
        bool handled;
    };
    // Each row goes on from the value of the row before, so their order matters. From 1, pageUp
    // runs into the maximum of 10, and another up there is neither handled nor reported. pageDown
    // then takes off 10. home goes to the maximum and end to the minimum.
    const Case cases[] = {{Keys_UIA::up, 1.0f, true},       {Keys_UIA::pageUp, 10.0f, true},
                          {Keys_UIA::up, 10.0f, false},     {Keys_UIA::pageDown, 0.0f, true},
                          {Keys_UIA::down, -1.0f, true},    {Keys_UIA::end, -10.0f, true},
                          {Keys_UIA::home, 10.0f, true},    {149 | keypadBit_UIA, 0.0f, true},
                          {Keys_UIA::letterA, 0.0f, false}};
    for (const Case& c : cases) {
        records.clear();
        EXPECT_EQ(h.key(c.key), c.handled) << c.key;
        // 0.2 has no exact float form, so the steps are compared with a small tolerance.
        EXPECT_NEAR(edit->getValue(), c.value, 1e-5) << c.key;
        ASSERT_EQ(records.size(), c.handled ? 1u : 0u) << c.key;
        if (c.handled) {
            EXPECT_EQ(records[0].source, EventNumber_UIA::keyDown);
            EXPECT_TRUE(records[0].finished);
        }
    }
}

TEST_F(ValueEditTest, TypingANumberAndEnterCommitsIt)
{
    edit->setFormat("%5.2f");
    edit->setMaximum(999.0f);
    edit->setValue(10.0f, false, 0, nullptr, false);
    startTyping();
    EXPECT_EQ(h.manager().getKeyboardControl(), edit);
    EXPECT_TRUE(edit->hasSelection()); // everything, so typing replaces it
    h.type("12.5");
    EXPECT_EQ(edit->getText(), "12.5");
    EXPECT_TRUE(h.key(Keys_UIA::enter));
    EXPECT_FLOAT_EQ(edit->getValue(), 12.5f);
    // Committing formats the value again, so the typed "12.5" turns into "12.50".
    EXPECT_EQ(edit->getText(), "12.50");
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::idle);
    EXPECT_EQ(h.manager().getKeyboardControl(), nullptr);
    // The typed characters themselves report nothing; the one record comes from the enter key.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, EventNumber_UIA::keyDown);
    EXPECT_TRUE(records[0].finished);
}

TEST_F(ValueEditTest, TextThatIsNoNumberKeepsTheValueAndStillReports)
{
    edit->setFormat("%5.2f");
    edit->setMinimum(10.0f);
    edit->setMaximum(999.0f);
    edit->setValue(42.0f, false, 0, nullptr, false);
    // "nan" would pass a plain string-to-float conversion, so it is tested apart from "abc".
    // Typing an empty string does nothing, so the third case deletes the selected text with a key.
    for (const char* typed : {"abc", "nan", ""}) {
        records.clear();
        startTyping();
        h.type(typed);
        if (*typed == '\0')
            h.key(Keys_UIA::del);
        h.key(Keys_UIA::enter);
        EXPECT_FLOAT_EQ(edit->getValue(), 42.0f) << typed;
        EXPECT_EQ(edit->getText(), "42.00") << typed;
        // Enter reports once even when the text was rejected, and the record carries the old
        // value.
        ASSERT_EQ(records.size(), 1u) << typed;
        EXPECT_FLOAT_EQ(records[0].value, 42.0f);
    }
    // Beyond the range: kept to it.
    startTyping();
    // Exponents are understood: 1e9 is a number and is cut to 999. Tab commits just as enter does.
    h.type("1e9");
    h.key(Keys_UIA::tab);
    EXPECT_FLOAT_EQ(edit->getValue(), 999.0f);
}

TEST_F(ValueEditTest, EscapeRestoresTheTextShownBefore)
{
    edit->setValue(0.5f, false, 0, nullptr, false);
    // The text is saved as displayed; with the default format 0.5 appears without decimals, so
    // text and value are checked separately afterwards.
    const std::string before = edit->getText();
    startTyping();
    h.type("77");
    EXPECT_TRUE(h.key(Keys_UIA::escape));
    EXPECT_EQ(edit->getText(), before);
    EXPECT_FLOAT_EQ(edit->getValue(), 0.5f);
    // -1 stands for no caret, the state outside typing.
    EXPECT_EQ(edit->getCaret(), -1);
    // Giving up the edit reports nothing, unlike enter on a text that is no number.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(h.manager().getKeyboardControl(), nullptr);
}

TEST_F(ValueEditTest, CaretAndSelectionKeys)
{
    edit->setFormat("%4.1f");
    edit->setMaximum(100.0f);
    edit->setValue(12.5f, false, 0, nullptr, false); // "12.5"
    startTyping();
    struct Step
    {
        // Zero doubles as the marker for a typed character, so no step can send key 0.
        std::uint32_t key; // 0: type the character
        char character;
        const char* text;
        std::int32_t caret;
        bool selection;
    };
    // Every step continues from the one before, starting with all of "12.5" selected. Two moves
    // with Shift from caret 1 select "2."; typing 7 over it leaves "1" + "7" + "5" with the caret
    // at 2. Later Shift and end select "75", which a single backspace removes.
    const Step steps[] = {
        {Keys_UIA::right, 0, "12.5", 1, false}, // clears the selection and moves
        {Keys_UIA::right | Modifier_UIA::shift, 0, "12.5", 2, true},
        {Keys_UIA::right | Modifier_UIA::shift, 0, "12.5", 3, true},
        {0, '7', "175", 2, false}, // replaces the selected "2."
        {Keys_UIA::home, 0, "175", 0, false},
        {Keys_UIA::left, 0, "175", 0, false}, // at the start: stays
        {Keys_UIA::del, 0, "75", 0, false},
        {Keys_UIA::end | Modifier_UIA::shift, 0, "75", 2, true},
        {Keys_UIA::backspace, 0, "", 0, false},
        {0, '9', "9", 1, false},
        {Keys_UIA::backspace, 0, "", 0, false},
        {Keys_UIA::backspace, 0, "", 0, false},
        {0, '\t', "", 0, false}, // control characters are not typed
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.key) {
            // Keys count as handled even when they change nothing, such as left at the start or
            // backspace in an empty field.
            EXPECT_TRUE(h.key(s.key)) << n;
        } else {
            h.character(s.character);
        }
        EXPECT_EQ(edit->getText(), s.text) << n;
        EXPECT_EQ(edit->getCaret(), s.caret) << n;
        EXPECT_EQ(edit->hasSelection(), s.selection) << n;
        ++n;
    }
    // Any other key stays with the field while typing.
    EXPECT_TRUE(h.key(Keys_UIA::letterA));
}

TEST_F(ValueEditTest, TypingDrawsTheSelectionInTheAlternativeLookAndBlinksTheCaret)
{
    edit->setFormat("%4.1f");
    edit->setMaximum(100.0f);
    edit->setValue(12.5f, false, 0, nullptr, false);
    startTyping();
    h.key(Keys_UIA::right);                           // caret 1, no selection
    h.key(Keys_UIA::right | Modifier_UIA::shift);     // "2" selected
    h.paintAll();
    // With glyphs 4 wide from x 21, the three characters sit at 21, 25 and 29; only the selected
    // "2" has the alternative colour.
    EXPECT_EQ(h.pixel(21, 31), rgb(glyphColour('1')));
    EXPECT_EQ(h.pixel(25, 31), rgb(altGlyphColour('2')));
    EXPECT_EQ(h.pixel(29, 31), rgb(glyphColour('.')));
    // The caret timer (period 10) flips the blink phase while typing.
    ASSERT_FALSE(edit->isCaretVisible());
    // Eleven ticks are past one period of 10 but short of two, so the phase has flipped exactly
    // once.
    for (int i = 0; i < 11; ++i)
        h.tick();
    EXPECT_TRUE(edit->isCaretVisible());
    // The caret stands at index 2, at x 21 + 2 * 4 = 29, so its line covers the spot where the "."
    // was found before.
    h.paintAll();
    // Without a caret picture: a line in the caret colour at the caret.
    EXPECT_EQ(h.pixel(29, 31), 0x000000u);
}

TEST_F(ValueEditTest, AClickElsewhereOrEndEditCommits)
{
    edit->setMaximum(100.0f);
    startTyping();
    h.type("33");
    // (150, 120) is outside the field, so the commit does not come from an event of its own; the
    // record therefore has source 0 and no event.
    h.press(150, 120); // a press no control takes ends the edit
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::idle);
    EXPECT_FLOAT_EQ(edit->getValue(), 33.0f);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, 0u);
    EXPECT_EQ(records[0].event, nullptr);
}

TEST_F(ValueEditTest, DoubleClickWithoutDragCentresARangeAroundZero)
{
    // In drag mode 0 the double click does not open the text. With a range that reaches below zero
    // it puts the value back to 0 and reports that.
    edit->setDragMode(0);
    edit->setMinimum(-1.0f);
    edit->setValue(0.7f, false, 0, nullptr, false);
    h.doubleClick(25, 35);
    EXPECT_FLOAT_EQ(edit->getValue(), 0.0f);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, EventNumber_UIA::mouseButton);
    // With editOnPress a press starts typing.
    edit->setEditOnPress(true);
    // One press is enough now, and the right button does it too.
    h.press(25, 35, MouseButton_UIA::right);
    EXPECT_EQ(edit->getEditState(), ValueEditControl_KGL::typing);
}

// --- stream data ---

Record version2(const std::string& format)
{
    Record r;
    r.base({0, 0, 60, 10}).u32(2).textPanel(1, 0xFF202020u, 0, "");
    // Written in the order the field reads it: minimum, maximum, format, editOnPress, hideZero,
    // drag mode, sensitivity and keysEnabled.
    r.f32(10.0f).f32(999.0f).str(format).u8(1).u8(1).i32(2).f32(0.05f).u8(1);
    return r;
}

TEST(ValueEditStream, RoundTripAndAHostileFormat)
{
    kgltest::RegionPoolScope pool;
    ValueEditControl_KGL e;
    ASSERT_TRUE(ctltest::readRecord(e, version2("%5.2f").b));
    EXPECT_FLOAT_EQ(e.getMinimum(), 10.0f);
    EXPECT_FLOAT_EQ(e.getMaximum(), 999.0f);
    EXPECT_EQ(e.getFormat(), "%5.2f");
    EXPECT_TRUE(e.getEditOnPress());
    EXPECT_TRUE(e.getHideZero());
    EXPECT_EQ(e.getDragMode(), 2);
    EXPECT_FLOAT_EQ(e.getSensitivity(), 0.05f);
    EXPECT_TRUE(e.getKeysEnabled());
    // Writing the field again gives the same bytes, so what was read survives a round trip
    // unchanged.
    EXPECT_EQ(ctltest::writeRecord(e), version2("%5.2f").b);
    ctltest::expectEveryCutFails<ValueEditControl_KGL>(version2("%5.2f").b);

    ValueEditControl_KGL hostile;
    // A refused format does not fail the read; it is replaced by the default while the record
    // still loads.
    ASSERT_TRUE(ctltest::readRecord(hostile, version2("%s%n").b));
    EXPECT_EQ(hostile.getFormat(), "%3.0f");
    hostile.setValue(12.0f, false, 0, nullptr, false);
    EXPECT_EQ(hostile.getText(), " 12");

    Record v1;
    // Version 1 ends after the text panel, so the text comes from the record and the format keeps
    // its default.
    v1.base({0, 0, 60, 10}).u32(1).textPanel(1, 0xFF202020u, 0, "x");
    ValueEditControl_KGL old;
    ASSERT_TRUE(ctltest::readRecord(old, v1.b));
    EXPECT_EQ(old.getText(), "x");
    EXPECT_EQ(old.getFormat(), "%3.0f");
    for (std::uint8_t version : {0, 3}) {
        Record bad = version2("%5.2f");
        // The base data takes 29 bytes, so index 29 is the lowest byte of the version; 0 and 3 lie
        // just outside the accepted 1 and 2.
        bad.b[29] = version;
        ValueEditControl_KGL t;
        EXPECT_FALSE(ctltest::readRecord(t, bad.b)) << int(version);
        // A failed read leaves the default format in place.
        EXPECT_EQ(t.getFormat(), "%3.0f");
    }
}

} // namespace
