/*
 * Lets the user edit a text held by a text panel item, either as one line that slides sideways or
 * as wrapped lines that scroll in the pane. Positions are byte offsets into that text. Hit
 * testing, caret moves, scrolling and drawing share one line table, which getLines rebuilds on
 * demand when the text generation, wrap width, font or line mode differs, so code that changes the
 * text must raise textGeneration before it measures. An edit leaves the idle state with a backup
 * of the text; commit reports the text and returns to idle, while cancel puts the backup back.
 */
#include "Controls/TextEditControl_KGL.h"

#include "Detail/ClipScope_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Font_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "PictureFont_KGL.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <limits>

using namespace RectTools_KGL;

namespace {

// Used while there is no font, or none with glyphs, so wrapping and hit testing still work and the
// line height used as a divisor is not zero.
constexpr std::int32_t defaultCharWidth = 8;
constexpr std::int32_t defaultLineHeight = 8;
// The separator key of the keypad as hosts report it.
constexpr std::uint32_t keypadSeparator = 159;
constexpr std::uint32_t modifierBits = Modifier_UIA::shift | Modifier_UIA::ctrl | Modifier_UIA::alt;

const char* textEditTypeName()
{
    return TextEditControl_KGL::typeName;
}

// One string for the whole program, shared by the edit controls and separate from the system
// clipboard. It is built on first use, so the order of static initialisation does not matter.
std::string& clipboardText()
{
    static std::string text;
    return text;
}

// Positions are signed 32-bit numbers: a longer text counts as 2147483647 bytes instead of
// wrapping to a negative length.
std::int32_t sizeOf(const std::string& s)
{
    return static_cast<std::int32_t>(std::min<std::size_t>(s.size(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TextEditControl_KGL::TextEditControl_KGL()
{
    setCanFocus(true);
}

TextEditControl_KGL::~TextEditControl_KGL() = default;

void TextEditControl_KGL::registerType()
{
    ControlRegistry::registerControlType(&textEditTypeName, &TextEditControl_KGL::create);
}

Control_KGL* TextEditControl_KGL::create()
{
    return new TextEditControl_KGL;
}

const std::string& TextEditControl_KGL::getClipboard()
{
    return clipboardText();
}

void TextEditControl_KGL::setClipboard(const std::string& text)
{
    clipboardText() = text;
}

// --- resources ---

void TextEditControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    // The order matters: applyFontStyle does nothing until the panel has its font, and refit and
    // layout come last because they measure with that font.
    ScrollablePaneControl_KGL::attachOwner(form);
    attachTextPanelItem(panel);
    applyFontStyle();
    // The flag keeps a repeated attach from starting a second timer, and lets detachOwner stop
    // just what was started here.
    if (!blinkTimerOn) {
        startTimer(blinkTimer, blinkPeriod);
        blinkTimerOn = 1;
    }
    refit();
    layout();
}

// Undoes attachOwner in reverse order, so the timer and the panel's resources are given back while
// the base still has its form.
void TextEditControl_KGL::detachOwner()
{
    if (blinkTimerOn) {
        stopTimer(blinkTimer);
        blinkTimerOn = 0;
    }
    detachTextPanelItem(panel);
    ScrollablePaneControl_KGL::detachOwner();
}

// Hands the selection and caret look read from a record to the font, once. Without a font the
// style stays pending, and the next call that finds one applies it.
void TextEditControl_KGL::applyFontStyle()
{
    Font_KGL* f = panel.getFont();
    if (!pendingFontStyle || !f)
        return;
    pendingFontStyle = 0;
    // The font is shared: every control that uses it shows this style.
    f->setAltGlyphPictureId(selectionPictureId);
    // The top byte is forced to 255 whatever the record held: 0x00336699 becomes 0xFF336699.
    f->setBackgroundColour(selectionColour | 0xFF000000u);
    f->setCaretPictureId(caretPictureId);
    // The font pointer has not changed, so the line table would not notice the new style by
    // itself; a new generation makes it measure again.
    ++textGeneration;
}

const Font_KGL* TextEditControl_KGL::font() const
{
    return panel.getFont();
}

// The panel may alter the rectangle it is given, so it works on a copy and the result goes back
// through setRect.
void TextEditControl_KGL::refit()
{
    Rect r = getRect();
    panel.adjustRect(r);
    setRect(r);
}

// --- text and settings ---

bool TextEditControl_KGL::setText(const char* text)
{
    return setTextString(std::string(text ? text : ""));
}

// Replaces the text from outside. An equal text answers false and leaves caret and selection
// alone; otherwise the caret is cut to the new length and the selection dropped. The backup is not
// touched, so a cancel still returns to the text from before the edit.
bool TextEditControl_KGL::setTextString(const std::string& text)
{
    if (text == panel.getText())
        return false;
    panel.setText(text);
    ++textGeneration;
    caret = std::min(caret, length());
    refit();
    layout();
    clearSelection();
    invalidate(0);
    return true;
}

// The common end of the edits made here. The generation rises before refit and layout because the
// content size comes from the line table. Caret and selection are left to the caller, which sets
// them to suit the new text.
void TextEditControl_KGL::storeText(const std::string& text)
{
    panel.setText(text);
    ++textGeneration;
    refit();
    layout();
    invalidate(0);
}

void TextEditControl_KGL::setFontId(std::uint32_t id)
{
    ControlOwner_KGL* form = getOwner();
    // Without a form there is no font manager; the id is kept and the font comes when the control
    // is attached.
    if (!panel.setFontId(id, form ? form->getFontManager() : nullptr, true))
        return;
    ++textGeneration;
    clearSelection();
    refit();
    layout();
    invalidate(0);
}

// Takes the answer of a panel setter, so setting the value already in force costs neither a new
// fit nor a redraw.
void TextEditControl_KGL::restyled(bool changed)
{
    if (changed) {
        refit();
        invalidate(0);
    }
}

void TextEditControl_KGL::setHorizontalAlignment(std::uint32_t align)
{
    restyled(panel.setHorizontalAlignment(align));
}

void TextEditControl_KGL::setVerticalAlignment(std::uint32_t align)
{
    restyled(panel.setVerticalAlignment(align));
}

void TextEditControl_KGL::setBackgroundMode(std::uint32_t mode)
{
    restyled(panel.setMode(mode));
}

void TextEditControl_KGL::setBackgroundPicture(std::uint32_t pictureId)
{
    ControlOwner_KGL* form = getOwner();
    restyled(panel.setPictureId(pictureId, form ? form->getPictureManager() : nullptr, true));
}

// The four margins differ only in their getter and setter, passed as member pointers, so they
// share one rule: an equal value does nothing, a new one lays out and redraws.
void TextEditControl_KGL::setMargin(std::int32_t (TextPanelItem_KGL::*get)() const,
                                    void (TextPanelItem_KGL::*set)(std::int32_t), std::int32_t v)
{
    if ((panel.*get)() == v)
        return;
    (panel.*set)(v);
    // The side margins change the wrap width.
    layout();
    invalidate(0);
}

void TextEditControl_KGL::setTopMargin(std::int32_t v)
{
    setMargin(&TextPanelItem_KGL::getMarginTop, &TextPanelItem_KGL::setMarginTop, v);
}

void TextEditControl_KGL::setBottomMargin(std::int32_t v)
{
    setMargin(&TextPanelItem_KGL::getMarginBottom, &TextPanelItem_KGL::setMarginBottom, v);
}

void TextEditControl_KGL::setLeftMargin(std::int32_t v)
{
    setMargin(&TextPanelItem_KGL::getMarginLeft, &TextPanelItem_KGL::setMarginLeft, v);
}

void TextEditControl_KGL::setRightMargin(std::int32_t v)
{
    setMargin(&TextPanelItem_KGL::getMarginRight, &TextPanelItem_KGL::setMarginRight, v);
}

// Scroll bars and line wrapping are one setting. On, the text wraps and messages and drawing go
// through the pane; off, it is a single line moved by firstVisible. The line table sees the switch
// through linesMultiLine, so no new generation is needed.
void TextEditControl_KGL::setScrollBarsEnabled(bool on)
{
    if ((multiLine != 0) == on)
        return;
    multiLine = on ? 1 : 0;
    layout();
    invalidate(0);
}

// --- measuring and line layout ---

std::int32_t TextEditControl_KGL::length() const
{
    return sizeOf(panel.getText());
}

std::int32_t TextEditControl_KGL::charWidth(unsigned char c) const
{
    const Font_KGL* f = font();
    const PictureFont_KGL* glyphs = f ? f->getGlyphs() : nullptr;
    return glyphs ? glyphs->glyphWidth(c) : defaultCharWidth;
}

// Both ends are limited to the text and a reversed range measures 0, so callers may pass a caret
// of -1. The sum is kept in 64 bits and limited at the end.
std::int32_t TextEditControl_KGL::widthOf(std::int32_t from, std::int32_t to) const
{
    const std::string& t = panel.getText();
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    std::int64_t w = 0;
    for (std::int32_t i = from; i < to; ++i)
        w += charWidth(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]));
    return saturate(w);
}

// A fifth more than the font height, but at least two pixels more, which decides for small fonts:
// height 20 gives 24, height 8 gives 10 rather than 9.
std::int32_t TextEditControl_KGL::getLineHeight()
{
    const Font_KGL* f = font();
    if (!f)
        return defaultLineHeight;
    const std::int64_t h = f->height();
    return saturate(std::max(h * 12 / 10, h + 2));
}

// With a control 200 wide, gap 2, bar 10 and side margins of 4, the text wraps at 200 - 24 - 8 =
// 168. A narrow control can give zero or less; layoutLines copes by giving a character that does
// not fit its own line.
std::int32_t TextEditControl_KGL::getWrapWidth() const
{
    // Room for a bar is kept whether one shows or not, so the wrapping does
    // not depend on the bar the wrapping itself calls for.
    const std::int64_t barSpace = 2 * (static_cast<std::int64_t>(getGap()) + getBarWidth());
    return saturate(static_cast<std::int64_t>(width(getRect())) - barSpace - panel.getMarginLeft() -
                    panel.getMarginRight());
}

Rect TextEditControl_KGL::textArea() const
{
    const Rect& c = getContentRect();
    return {saturate(static_cast<std::int64_t>(c.left) + panel.getMarginLeft()),
            saturate(static_cast<std::int64_t>(c.top) + panel.getMarginTop()),
            saturate(static_cast<std::int64_t>(c.right) - panel.getMarginRight()),
            saturate(static_cast<std::int64_t>(c.bottom) - panel.getMarginBottom())};
}

// A lone line reports a token size of 1 by 1, which gives the pane nothing to scroll. Otherwise
// the height is lines times line height, so 5 lines of 24 make 120.
void TextEditControl_KGL::getContentSize(std::int32_t& w, std::int32_t& h)
{
    const std::vector<Line>& all = getLines();
    if (!multiLine || all.size() <= 1) {
        w = 1;
        h = 1;
        return;
    }
    w = getWrapWidth();
    h = saturate(static_cast<std::int64_t>(all.size()) * getLineHeight());
}

// The reference is to the live table: a Line taken from it holds until a later call finds a
// changed key and rebuilds.
const std::vector<TextEditControl_KGL::Line>& TextEditControl_KGL::getLines()
{
    layoutLines();
    return lines;
}

// Breaks the text greedily, preferring runs of spaces. A line covers start to end, and next is
// where the following line starts, so skipped spaces and the newline lie between end and next.
// With 8-pixel characters and a wrap of 32, "ab cd" overflows at the d: the first line becomes
// start 0, end 2, width 16, next 3, and "cd" starts the second.
void TextEditControl_KGL::layoutLines()
{
    // A single line does not depend on the width, so its key is 0 and resizing the control does
    // not measure the text again.
    const std::int32_t wrap = multiLine ? getWrapWidth() : 0;
    if (linesGeneration == textGeneration && linesWidth == wrap && linesFont == font() &&
        linesMultiLine == multiLine)
        return;
    linesGeneration = textGeneration;
    linesWidth = wrap;
    linesFont = font();
    linesMultiLine = multiLine;
    lines.clear();

    const std::string& t = panel.getText();
    const std::int32_t n = length();
    if (!multiLine) {
        // In this mode a newline byte is an ordinary character of the one line.
        lines.push_back({0, n, widthOf(0, n), n});
        return;
    }
    const auto at = [&](std::int32_t i) { return static_cast<unsigned char>(t[static_cast<std::size_t>(i)]); };
    std::int32_t pos = 0;
    for (;;) {
        Line line;
        line.start = pos;
        std::int64_t w = 0;
        // The run values describe the spaces being passed now; the lastRun values describe the
        // latest run that a word has followed, the place to go back to if that word overflows.
        // Both widths are those of the line before the run, so trailing spaces do not shift
        // centred or end-aligned text.
        bool inRun = false;
        std::int32_t runStart = -1;
        std::int64_t runWidth = 0;
        std::int32_t lastRunStart = -1;
        std::int32_t lastRunEnd = -1;
        std::int64_t lastRunWidth = 0;
        bool endedByNewline = false;
        const auto finish = [&](std::int32_t end, std::int64_t width, std::int32_t next) {
            line.end = end;
            line.width = saturate(width);
            line.next = next;
        };
        for (;;) {
            if (pos >= n) {
                finish(pos, w, pos);
                break;
            }
            const unsigned char c = at(pos);
            if (c == '\n') {
                finish(pos, w, pos + 1);
                endedByNewline = true;
                break;
            }
            if (c != ' ' && inRun) {
                inRun = false;
                lastRunStart = runStart;
                lastRunEnd = pos;
                lastRunWidth = runWidth;
            }
            const std::int32_t cw = charWidth(c);
            if (w + cw > wrap) {
                // Taking one character even when it does not fit keeps the loop moving forward at
                // a zero or negative wrap width.
                if (pos == line.start) {
                    // A character wider than the line takes the line alone.
                    finish(pos + 1, cw, pos + 1);
                    break;
                }
                if (c == ' ') {
                    // The line is full at a run of spaces: it ends before the
                    // run and the next one starts at the word after it.
                    const std::int32_t rs = inRun ? runStart : pos;
                    // A run that starts the line has no word before it, so ending there would make
                    // an empty line; the break at the current position below is used instead.
                    // Otherwise, with room for four characters, "ab   cd" ends at 2 and goes on at
                    // 5.
                    if (rs > line.start) {
                        std::int32_t next = pos;
                        while (next < n && at(next) == ' ')
                            ++next;
                        finish(rs, inRun ? runWidth : w, next);
                        break;
                    }
                } else if (lastRunStart > line.start) {
                    finish(lastRunStart, lastRunWidth, lastRunEnd);
                    break;
                }
                // One word fills the line: it breaks inside the word.
                finish(pos, w, pos);
                break;
            }
            if (c == ' ' && !inRun) {
                inRun = true;
                runStart = pos;
                runWidth = w;
            }
            w += cw;
            ++pos;
        }
        lines.push_back(line);
        // A newline at the very end still opens one more, empty line for the caret: "a" plus a
        // newline gives lines starting at 0 and 2. An empty text gives one empty line, so the
        // table has at least one entry and callers may use its first without a check.
        if (!endedByNewline && line.next >= n)
            break;
        pos = line.next;
    }
}

std::size_t TextEditControl_KGL::lineOfCaret()
{
    const std::vector<Line>& all = getLines();
    const std::int32_t c = std::clamp(caret, 0, length());
    const auto it = std::upper_bound(all.begin(), all.end(), c, [](std::int32_t v, const Line& l) { return v < l.start; });
    std::size_t i = it == all.begin() ? 0 : static_cast<std::size_t>(it - all.begin()) - 1;
    // At a wrap without skipped bytes the position is both the end of one
    // line and the start of the next; the flag says which is meant.
    if (caretAtLineEnd && i > 0 && all[i].start == c && all[i - 1].end == c && all[i - 1].next == c)
        --i;
    return i;
}

std::int32_t TextEditControl_KGL::lineX(const Line& line) const
{
    const Rect area = textArea();
    // Wrapped lines align within the wrap width, the same width they were broken to, and not
    // within the whole text area.
    const std::int64_t available = multiLine ? getWrapWidth() : width(area);
    std::int64_t offset = 0;
    // Single-line text is centred only while it is shown from its start.
    if (multiLine || firstVisible == 0) {
        if (panel.getHorizontalAlignment() == TextItem_KGL::alignCentre)
            offset = (available - line.width + 1) / 2;
        else if (panel.getHorizontalAlignment() == TextItem_KGL::alignEnd)
            offset = available - line.width;
    }
    return saturate(static_cast<std::int64_t>(area.left) + getScrollX() + offset);
}

// x counts from the left edge of the shown text, which for a single line is the character at
// firstVisible. With 8-pixel characters x = 15 gives the second one, with no rounding to the
// nearer edge; a negative x gives the first and an x past the text gives line.end.
std::int32_t TextEditControl_KGL::indexInLine(const Line& line, std::int64_t x) const
{
    // The caret goes before the character whose glyph holds x.
    const std::string& t = panel.getText();
    const std::int32_t from = multiLine ? line.start : std::clamp(firstVisible, 0, line.end);
    std::int64_t left = 0;
    for (std::int32_t i = from; i < line.end; ++i) {
        const std::int32_t w = charWidth(static_cast<unsigned char>(t[static_cast<std::size_t>(i)]));
        if (x < left + w)
            return i;
        left += w;
    }
    return line.end;
}

void TextEditControl_KGL::placeCaretInLine(std::size_t lineIndex, std::int64_t x)
{
    const std::vector<Line>& all = getLines();
    const Line& line = all[lineIndex];
    caret = indexInLine(line, x);
    // The flag is needed only where two lines share a position, as when a long word is broken at
    // 3: 3 is the end of the upper line and the start of the lower. After a newline or skipped
    // spaces the two differ.
    caretAtLineEnd = (caret == line.end && lineIndex + 1 < all.size() && all[lineIndex + 1].start == caret) ? 1 : 0;
}

void TextEditControl_KGL::caretToPoint(std::int32_t x, std::int32_t y)
{
    const std::vector<Line>& all = getLines();
    const Rect area = textArea();
    if (!multiLine) {
        const std::int32_t left = lineX(all[0]);
        // Left of a text whose start is hidden, the caret goes one character before the first
        // shown one. The next draw brings it into view, so dragging there uncovers the text step
        // by step.
        if (x < left && firstVisible > 0) {
            caret = std::min(firstVisible, length()) - 1;
            caretAtLineEnd = 0;
            return;
        }
        placeCaretInLine(0, static_cast<std::int64_t>(x) - left);
        return;
    }
    const std::int64_t lineHeight = getLineHeight();
    const std::int64_t offset = static_cast<std::int64_t>(y) - area.top - getScrollY();
    std::int64_t index = offset < 0 ? 0 : offset / lineHeight;
    index = std::min<std::int64_t>(index, static_cast<std::int64_t>(all.size()) - 1);
    const std::size_t i = static_cast<std::size_t>(index);
    placeCaretInLine(i, static_cast<std::int64_t>(x) - lineX(all[i]));
}

void TextEditControl_KGL::scrollToCaret()
{
    if (!multiLine)
        return;
    // Brings the pane's layout up to date before its scroll position is compared with the caret's
    // line.
    layout();
    const std::int64_t lineHeight = getLineHeight();
    const std::int64_t top = static_cast<std::int64_t>(lineOfCaret()) * lineHeight;
    const std::int64_t visible = height(textArea());
    if (top + getScrollY() < 0)
        scrollTo(getScrollX(), saturate(-top));
    else if (top + lineHeight + getScrollY() > visible)
        scrollTo(getScrollX(), saturate(visible - top - lineHeight));
}

// Moves the start of a single line's shown part, back to the caret if it lies before it, otherwise
// forward until it fits. With 8-pixel characters, a room of 40 and caret 10, a start of 0 becomes
// 5.
void TextEditControl_KGL::keepCaretInView()
{
    if (multiLine || editState == idle || caret < 0)
        return;
    const std::int32_t c = std::min(caret, length());
    if (c < firstVisible)
        firstVisible = c;
    firstVisible = std::clamp(firstVisible, 0, c);
    // Forward one character at a time while the caret lies right of the
    // text area; the width is kept as it goes, so a long text costs one pass.
    const std::string& t = panel.getText();
    const std::int64_t room = width(textArea());
    std::int64_t w = widthOf(firstVisible, c);
    while (firstVisible < c && w > room) {
        w -= charWidth(static_cast<unsigned char>(t[static_cast<std::size_t>(firstVisible)]));
        ++firstVisible;
    }
}

// --- selection and edits ---

void TextEditControl_KGL::clearSelection()
{
    selectionAnchor = -1;
    selectionEnd = -1;
}

// Orders the two ends, since a selection made leftwards has its end before its anchor, and limits
// them to the present text. False also covers an empty range, so after a false answer the outputs
// must not be used as a selection.
bool TextEditControl_KGL::selectionRange(std::int32_t& from, std::int32_t& to) const
{
    if (!hasSelection())
        return false;
    const std::int32_t n = length();
    from = std::clamp(std::min(selectionAnchor, selectionEnd), 0, n);
    to = std::clamp(std::max(selectionAnchor, selectionEnd), 0, n);
    return from < to;
}

// Without a selection the text goes in at the caret. Either way the caret ends behind the new
// text: replacing 1 to 3 of "abcd" by "X" gives "aXd" with the caret at 2.
void TextEditControl_KGL::replaceSelection(const std::string& with)
{
    std::string t = panel.getText();
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (selectionRange(from, to)) {
        t.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), with);
        caret = from;
    } else {
        caret = std::clamp(caret, 0, length());
        t.insert(static_cast<std::size_t>(caret), with);
    }
    caret = saturate(static_cast<std::int64_t>(caret) + static_cast<std::int64_t>(with.size()));
    clearSelection();
    storeText(t);
    caret = std::min(caret, length());
}

// Tells whether something was removed, so Backspace and Delete take a single character only on
// false. The caret moves to the start of the gap before the text is stored.
bool TextEditControl_KGL::deleteSelection()
{
    std::int32_t from = 0;
    std::int32_t to = 0;
    if (!selectionRange(from, to))
        return false;
    std::string t = panel.getText();
    t.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    caret = from;
    clearSelection();
    storeText(t);
    return true;
}

// The record lives on the stack and the text is a bare pointer, so a listener may use them during
// the call and must copy what it wants to keep.
bool TextEditControl_KGL::tell(std::uint32_t message, std::uint32_t source, void* event, const char* text)
{
    TextEditNotification record;
    record.sourceMessage = source;
    record.event = event;
    record.text = text;
    return notify(message, &record, false);
}

void TextEditControl_KGL::startEditing()
{
    editState = editing;
    takeKeyboard();
}

// The selection runs from 0 to the end while the caret stands at 0, so a following Shift+Right
// shortens it to the first character. The caller must have taken the backup before.
void TextEditControl_KGL::editAllSelected()
{
    selectionAnchor = 0;
    selectionEnd = length();
    caret = 0;
    caretAtLineEnd = 0;
    startEditing();
    invalidate(0);
}

void TextEditControl_KGL::commit(std::uint32_t source, void* event)
{
    tell(textCommitted, source, event, panel.getText().c_str());
    caret = -1;
    caretAtLineEnd = 0;
    firstVisible = 0;
    // A commit in the middle of a mouse selection must not leave the form's
    // capture with this control.
    if (hasCapture())
        releaseCapture();
    releaseKeyboard();
    clearSelection();
    // A commit while idle reports the text but no end of an edit. The state goes to idle before
    // the notification, so a listener that calls endEdit does not commit a second time.
    if (editState != idle) {
        editState = idle;
        tell(editEnded, source, event, nullptr);
    }
    invalidate(0);
}

void TextEditControl_KGL::commitEdit()
{
    commit(0, nullptr);
}

// Unlike commitEdit, which reports the text in any state, this does nothing when no edit is
// running.
void TextEditControl_KGL::endEdit()
{
    if (editState != idle)
        commit(0, nullptr);
}

// Ends the edit without telling anyone; a caller that wants editEnded sends it itself, as the
// Escape key does. The backup is stored only if it differs, which spares a new layout.
void TextEditControl_KGL::cancel()
{
    if (backup != panel.getText())
        storeText(backup);
    caret = -1;
    firstVisible = 0;
    caretAtLineEnd = 0;
    clearSelection();
    if (hasCapture())
        releaseCapture();
    releaseKeyboard();
    editState = idle;
    invalidate(0);
}

bool TextEditControl_KGL::beginEditAt(const Point& point)
{
    if (!contains(getRect(), point.x, point.y))
        return false;
    // The backup is taken before the notification, so a text set by the listener is undone by
    // cancel as well. In a running edit the first backup stays, and the call just selects
    // everything again.
    if (editState == idle) {
        backup = panel.getText();
        tell(editStarted, 0, nullptr, nullptr);
    }
    editAllSelected();
    return true;
}

// --- messages ---

bool TextEditControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    if (message == ControlMessage_KGL::changed) {
        // The capture ended: a mouse selection stops where it is.
        stopBarTracking();
        if (hasCapture())
            releaseCapture();
        if (editState == selecting)
            editState = editing;
        return false;
    }
    // The base sees the message first, so in multi-line mode the pane can take what is meant for
    // its scroll bars before the text does. A single line bypasses the pane.
    const bool handled = multiLine ? ScrollablePaneControl_KGL::handleMessage(message, data)
                                   : Control_KGL::handleMessage(message, data);
    if (handled)
        return true;
    if (message >= EventNumber_UIA::mouseButton && message < EventNumber_UIA::mouseButton + 100)
        return data && handleMouse(message, *static_cast<MouseEvent*>(data));
    if (message >= EventNumber_UIA::keyDown && message < EventNumber_UIA::keyDown + 100) {
        // Keys count only during an edit; while idle they are left for others, even if the control
        // has the focus.
        if (editState == idle || !data)
            return false;
        if (message == EventNumber_UIA::keyDown)
            return handleKey(*static_cast<KeyEvent*>(data));
        if (message == EventNumber_UIA::character)
            return handleCharacter(static_cast<CharacterEvent*>(data)->character);
        return false;
    }
    // The pane's track repeat sends the same message on its own timer.
    if (message == EventNumber_UIA::timer && editState != idle && isOwnTimer(blinkTimer)) {
        caretVisible = caretVisible ? 0 : 1;
        invalidate(0);
    }
    return false;
}

// A left press starts selecting and places the caret, moves extend the range while that state
// lasts, and the release turns to plain editing. Moves and releases outside that state are not
// taken.
bool TextEditControl_KGL::handleMouse(std::uint32_t message, MouseEvent& event)
{
    if (message == EventNumber_UIA::mouseMove) {
        if (editState != selecting)
            return false;
        // The anchor is set by the first move, not by the press, so a plain click leaves no
        // selection.
        if (selectionAnchor < 0)
            selectionAnchor = std::max(caret, 0);
        const std::int32_t before = caret;
        caretToPoint(event.x, event.y);
        selectionEnd = caret;
        if (caret != before)
            scrollToCaret();
        invalidate(0);
        return true;
    }
    if (message != EventNumber_UIA::mouseButton || event.button != MouseButton_UIA::left)
        return false;
    switch (event.action) {
    case MouseAction_UIA::press:
        // A press in a running edit only moves the caret; taking the backup again would make
        // cancel keep the changes made so far.
        if (editState == idle) {
            backup = panel.getText();
            caretAtLineEnd = 0;
        }
        editState = selecting;
        setCapture();
        caretToPoint(event.x, event.y);
        // Shows the caret at its new place at once, whatever phase the blinking is in.
        caretVisible = 1;
        clearSelection();
        invalidate(0);
        return true;
    case MouseAction_UIA::release:
        if (editState != selecting)
            return false;
        releaseCapture();
        startEditing();
        invalidate(0);
        return true;
    case MouseAction_UIA::doubleClick:
        if (editState == idle)
            backup = panel.getText();
        editAllSelected();
        return true;
    default:
        return false;
    }
}

// Callers may pass a position one outside the text. When extending, the anchor is the caret before
// the first step: from 5, Shift+Left twice gives anchor 5 and end 3, the range 3 to 5.
// caretAtLineEnd is not changed here, so it must be right before the call for the scrolling to
// find the proper line.
void TextEditControl_KGL::moveCaret(std::int32_t to, bool extend)
{
    to = std::clamp(to, 0, length());
    if (extend) {
        if (selectionAnchor < 0)
            selectionAnchor = caret;
        caret = to;
        selectionEnd = caret;
    } else {
        // At a limit the move only clears the selection.
        clearSelection();
        caret = to;
    }
    scrollToCaret();
}

bool TextEditControl_KGL::handleKey(KeyEvent& event)
{
    // The steps below use the caret as an index, so -1 or a place past the text must not get
    // through.
    caret = std::clamp(caret, 0, length());
    const std::uint32_t code = event.key & Keys_UIA::codeMask;
    const std::uint32_t modifiers = event.key & modifierBits;
    const bool shift = (modifiers & Modifier_UIA::shift) != 0;
    // Ctrl must be the only one of the three modifiers: Ctrl+Shift+C is no copy, and
    // Ctrl+Shift+Home goes to the start of the line, not of a multi-line text.
    const bool ctrl = modifiers == Modifier_UIA::ctrl;
    const bool first = event.firstPress != 0;

    if (ctrl && (code == 'C' || code == 'X')) {
        std::int32_t from = 0;
        std::int32_t to = 0;
        // With nothing selected the clipboard keeps its content, though the key still counts as
        // handled.
        if (selectionRange(from, to)) {
            clipboardText() = panel.getText().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
            if (code == 'X') {
                deleteSelection();
                scrollToCaret();
            }
        }
        invalidate(0);
        return true;
    }
    if (ctrl && code == 'V') {
        // A copy first: the clipboard is shared and may be this text's own.
        const std::string pasted = clipboardText();
        replaceSelection(pasted);
        caretAtLineEnd = 0;
        scrollToCaret();
        invalidate(0);
        return true;
    }

    switch (code) {
    case Keys_UIA::enter:
        // In multi-line mode a plain Enter only counts as handled here; its line break comes with
        // the character message, and Shift+Enter commits. A repeat from a held key does not
        // commit.
        if (first && (!multiLine || shift))
            commit(EventNumber_UIA::keyDown, &event);
        return true;
    case Keys_UIA::tab:
    case keypadSeparator:
        if (first)
            commit(EventNumber_UIA::keyDown, &event);
        return true;
    case Keys_UIA::escape:
        if (first) {
            // Sent before cancel, so the listener still finds the edited text and the running
            // edit.
            tell(editEnded, EventNumber_UIA::keyDown, &event, nullptr);
            cancel();
        }
        return true;
    case Keys_UIA::left:
        // Stepping by position means the start of the lower line where two lines share a place.
        caretAtLineEnd = 0;
        moveCaret(caret - 1, shift);
        break;
    case Keys_UIA::right:
        caretAtLineEnd = 0;
        moveCaret(caret + 1, shift);
        break;
    case Keys_UIA::up:
    case Keys_UIA::down: {
        if (!multiLine)
            break;
        const std::vector<Line>& all = getLines();
        const std::size_t i = lineOfCaret();
        // The column is measured afresh from the present caret, so passing through a short line
        // loses the wider column the caret came from.
        const std::int64_t x = widthOf(all[i].start, caret);
        const bool up = code == Keys_UIA::up;
        if ((up && i == 0) || (!up && i + 1 >= all.size())) {
            moveCaret(caret, shift);
            break;
        }
        const std::size_t target = up ? i - 1 : i + 1;
        // placeCaretInLine writes the caret itself. Its result is taken as the target and the old
        // caret put back, because moveCaret needs the old place as the anchor when Shift starts a
        // selection.
        const std::int32_t from = caret;
        placeCaretInLine(target, x);
        const std::int32_t to = caret;
        caret = from;
        const std::uint8_t atEnd = caretAtLineEnd;
        moveCaret(to, shift);
        caretAtLineEnd = atEnd;
        scrollToCaret();
        break;
    }
    case Keys_UIA::home:
    case Keys_UIA::end: {
        const bool home = code == Keys_UIA::home;
        std::int32_t to = home ? 0 : length();
        // Within wrapped text Home and End stay in the caret's line, and with Ctrl they go to the
        // ends of the whole text.
        if (multiLine && !ctrl) {
            const Line& line = getLines()[lineOfCaret()];
            to = home ? line.start : line.end;
        }
        caretAtLineEnd = 0;
        moveCaret(to, shift);
        // At a break inside a word the end of this line is also the start of the next. The flag
        // keeps the caret on the upper line, and since moveCaret scrolled for the lower one, the
        // view is checked again. Elsewhere lineOfCaret ignores the flag.
        if (!home && multiLine) {
            caretAtLineEnd = 1;
            scrollToCaret();
        }
        break;
    }
    case Keys_UIA::backspace:
        if (!deleteSelection() && caret > 0) {
            std::string t = panel.getText();
            t.erase(static_cast<std::size_t>(caret - 1), 1);
            --caret;
            storeText(t);
        }
        caretAtLineEnd = 0;
        scrollToCaret();
        break;
    case Keys_UIA::del:
        if (!deleteSelection() && caret < length()) {
            std::string t = panel.getText();
            t.erase(static_cast<std::size_t>(caret), 1);
            storeText(t);
        }
        caretAtLineEnd = 0;
        scrollToCaret();
        break;
    default:
        // Every other key belongs to the text while it is edited (typed
        // characters follow as 1102).
        return true;
    }
    invalidate(0);
    return true;
}

// Control characters are swallowed, since their keys were dealt with as key presses. The exception
// is a carriage return in multi-line mode, stored as a newline because that is the byte
// layoutLines breaks at.
bool TextEditControl_KGL::handleCharacter(unsigned char c)
{
    if (c < 32) {
        if (!(multiLine && c == '\r'))
            return true;
        c = '\n';
    }
    replaceSelection(std::string(1, static_cast<char>(c)));
    caretAtLineEnd = 0;
    scrollToCaret();
    invalidate(0);
    return true;
}

// --- drawing ---

void TextEditControl_KGL::drawRun(Picture_UIA& picture, std::int32_t x, std::int32_t y, std::int32_t from,
                                  std::int32_t to, bool selected) const
{
    const Font_KGL* f = font();
    if (!f || from >= to)
        return;
    // The glyph drawing stops at the clip width, which is the run's width:
    // the bytes after the run are not drawn.
    const char* text = panel.getText().c_str() + from;
    const std::int32_t w = widthOf(from, to);
    if (selected)
        f->drawAltText(picture, x, y, 0, 0, w, f->height(), text, false);
    else
        f->drawText(picture, x, y, 0, 0, w, f->height(), text, false);
}

// Draws up to three runs: before, inside and after the selection. For a line from 10 to 20 and a
// selection from 5 to 13 the first is empty, 10 to 13 is drawn selected and 13 to 20 plain.
// Without a selection both borders fall on the start, so the last run is the whole line.
void TextEditControl_KGL::drawLine(Picture_UIA& picture, const Line& line, std::int32_t x, std::int32_t y) const
{
    const std::int32_t start = multiLine ? line.start : std::clamp(firstVisible, 0, line.end);
    std::int32_t selFrom = 0;
    std::int32_t selTo = 0;
    if (!selectionRange(selFrom, selTo))
        selFrom = selTo = start;
    const std::int32_t a = std::clamp(selFrom, start, line.end);
    const std::int32_t b = std::clamp(selTo, start, line.end);
    std::int64_t px = x;
    drawRun(picture, saturate(px), y, start, a, false);
    px += widthOf(start, a);
    drawRun(picture, saturate(px), y, a, b, true);
    px += widthOf(a, b);
    drawRun(picture, saturate(px), y, b, line.end, false);
}

void TextEditControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    // The qualified call draws just the panel's background; the text follows below, with
    // selection, scrolling and caret.
    panel.PanelItem_KGL::draw(*picture, r, 0, r);
    if (multiLine)
        ScrollablePaneControl_KGL::draw(picture);
    else
        layout();
    // Must come after the layout, which settles the text area, and before lineX and drawLine,
    // which read firstVisible.
    keepCaretInView();

    const std::vector<Line>& all = getLines();
    const Rect area = textArea();
    ClipScope_KGL clip(*picture, area);
    const Rect visible = clip.clip();
    const Font_KGL* f = font();
    const std::int64_t lineHeight = getLineHeight();
    // The font is part of the condition because the caret is drawn through it.
    const bool showCaret = editState != idle && caretVisible && caret >= 0 && f;
    const std::int32_t c = std::clamp(caret, 0, length());

    if (!multiLine) {
        std::int64_t y = area.top;
        // In an area 40 high a font of 20 leaves 20: centred text moves down 10, end-aligned text
        // 20. A font taller than the area makes the room negative and moves the text up. Wrapped
        // lines do not use the vertical alignment.
        const std::int64_t room = static_cast<std::int64_t>(height(area)) - (f ? f->height() : defaultLineHeight);
        if (panel.getVerticalAlignment() == TextItem_KGL::alignCentre)
            y += room / 2;
        else if (panel.getVerticalAlignment() == TextItem_KGL::alignEnd)
            y += room;
        const std::int32_t x = lineX(all[0]);
        drawLine(*picture, all[0], x, saturate(y));
        if (showCaret)
            f->drawCaret(*picture, saturate(static_cast<std::int64_t>(x) + widthOf(firstVisible, c)), saturate(y));
    } else if (!visible.isEmpty()) {
        const std::int64_t top0 = static_cast<std::int64_t>(area.top) + getScrollY();
        // Only the lines that meet the clip are drawn.
        std::int64_t first = (visible.top - top0) / lineHeight;
        // With the area and clip starting at 10, a scroll of -48 and lines of 24, the first line
        // is (10 + 38) / 24 = 2. The limits cover a clip above the text, and one below it, where
        // the loop draws nothing.
        first = std::clamp<std::int64_t>(first, 0, static_cast<std::int64_t>(all.size()));
        for (std::size_t i = static_cast<std::size_t>(first); i < all.size(); ++i) {
            const std::int64_t y = top0 + static_cast<std::int64_t>(i) * lineHeight;
            if (y >= visible.bottom)
                break;
            drawLine(*picture, all[i], lineX(all[i]), saturate(y));
        }
        if (showCaret) {
            const std::size_t i = lineOfCaret();
            const Line& line = all[i];
            const std::int64_t y = top0 + static_cast<std::int64_t>(i) * lineHeight;
            // A caret among the spaces skipped at a wrap is drawn at the end of its line, not
            // beyond it.
            f->drawCaret(*picture, saturate(static_cast<std::int64_t>(lineX(line)) + widthOf(line.start, std::min(c, line.end))),
                         saturate(y));
        }
    }
    if (isFocused() || isMarked())
        Control_KGL::draw(picture);
}

// --- stream data ---

bool TextEditControl_KGL::write(Stream_GP& stream)
{
    // The order of the record is base data, version, panel item, and read follows the same order.
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    return panel.write(stream) && isStreamGood(stream);
}

bool TextEditControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version < 1 || version > streamVersion)
        return false;
    // A failed read does not return at once: the panel may already have changed, so it is
    // attached, measured and redrawn first, and the failure is answered at the end.
    bool ok = false;
    if (version == streamVersion) {
        ok = panel.read(stream);
        ++textGeneration;
    } else {
        ok = readOldVersion(stream, version);
    }
    // The item reads its ids without a manager: attached again, it swaps
    // what it held for the font and picture the record names.
    if (getOwner()) {
        attachTextPanelItem(panel);
        applyFontStyle();
    }
    clearSelection();
    refit();
    layout();
    invalidate(0);
    return ok && isStreamGood(stream);
}

// Version 1 holds the font id, the text and two alignment bytes. Version 2 puts three style values
// between font id and text, and version 3 has one number in front that is read and dropped.
// Everything goes into locals first, so a short record leaves the panel as it was.
bool TextEditControl_KGL::readOldVersion(Stream_GP& stream, std::uint32_t version)
{
    if (version == 3)
        stream.readUInt32();
    const std::uint32_t fontId = stream.readUInt32();
    std::uint32_t selectionPicture = 0;
    std::uint32_t selection = 0;
    std::uint32_t caretPicture = 0;
    if (version == 2) {
        selectionPicture = stream.readUInt32();
        selection = stream.readUInt32();
        caretPicture = stream.readUInt32();
    }
    if (!isStreamGood(stream))
        return false;
    const std::string text = stream.readString();
    const std::uint32_t alignH = stream.readUInt8();
    const std::uint32_t alignV = stream.readUInt8();
    if (!isStreamGood(stream))
        return false;
    // Only the font id is stored: read attaches the item afterwards.
    panel.setFontId(fontId, nullptr, false);
    panel.setText(text);
    // The old bytes are flags: any value but 0 means centred and 0 means the start, so these
    // records cannot ask for end alignment.
    panel.setHorizontalAlignment(alignH != 0 ? TextItem_KGL::alignCentre : TextItem_KGL::alignStart);
    panel.setVerticalAlignment(alignV != 0 ? TextItem_KGL::alignCentre : TextItem_KGL::alignStart);
    ++textGeneration;
    // The style is only noted here, because the font may not be there yet; read applies it if the
    // control has a form, otherwise attachOwner does.
    if (version == 2) {
        selectionPictureId = selectionPicture;
        selectionColour = selection;
        caretPictureId = caretPicture;
        pendingFontStyle = 1;
    }
    return true;
}
