/*
 * Edits one number by typing, dragging or keys and shows it as formatted text. editState picks the
 * path: handleMessage sends mouse, key and character events to the idle, dragging or typing
 * handlers. Typing changes only the panel's text; the number itself changes in setValue, which
 * drops NaN, limits the value to the range, rewrites the text and, if asked, sends a changed
 * notification. A drag sends unfinished notifications and a finished one on release, while a typed
 * edit sends a single finished one from commit. The caret blink needs the timer that runs between
 * attachOwner and detachOwner.
 */
#include "Controls/ValueEditControl_KGL.h"

#include "Detail/ValueKeys_KGL.h"
#include "Events/Events_UIA.h"
#include "Events/Keys_UIA.h"
#include "Font_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* registeredName()
{
    return "ValueEdit";
}

Control_KGL* create()
{
    return new ValueEditControl_KGL;
}

// Shift drags five times finer; keys step by five drag pixels.
constexpr float fineDrag = 0.2f;
constexpr float keyStep = 5.0f;
// The separator of the keypad, as the host's key events bring it.
constexpr std::uint32_t keypadSeparator = 159;
// One byte of the buffer is kept for the terminator, so typed text can be no longer than formatted
// text.
constexpr std::size_t maxTextLength = ValueEditControl_KGL::formatBufferSize - 1;

// Both ends are excluded: -12 to 12 spans zero, 0 to 1 does not. handleMouse uses it to decide
// whether a double click may reset the value to 0.
bool spansZero(float minimum, float maximum)
{
    return minimum < 0.0f && maximum > 0.0f;
}

} // namespace

void ValueEditControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
}

// Accepts f only if snprintf would take exactly one double from it. "%.2f dB" and "%5.1f%%" pass
// with one conversion each; "100%%" has none, "%f %f" has two, and "%d" fails at once because its
// argument would not be a double. An empty string also answers false, so callers that allow it
// test for it themselves.
bool ValueEditControl_KGL::isValueFormat(const std::string& f)
{
    int conversions = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        ++i;
        // "%%" prints a percent sign and takes no argument, so it does not count.
        if (i < f.size() && f[i] == '%')
            continue;
        // Flags, width and precision as digits only: a '*' would read an
        // int argument that is not there.
        while (i < f.size() && std::strchr("-+ #0", f[i]) && f[i] != '\0')
            ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9')
                ++i;
        }
        // "l" changes nothing for a double; every other length does.
        if (i < f.size() && f[i] == 'l')
            ++i;
        // A lone '%' at the end runs out of characters here. The test for '\0' is needed because
        // strchr also finds the terminator of its list, so a zero byte inside the string would
        // pass as a conversion.
        if (i >= f.size() || !std::strchr("fFeEgGaA", f[i]) || f[i] == '\0')
            return false;
        ++conversions;
    }
    return conversions == 1;
}

ValueEditControl_KGL::ValueEditControl_KGL() : TextPanelControl_KGL(PanelItem_KGL::modeNone)
{
    // handleIdleKey ignores keys without the focus, so the control has to be able to take it.
    setCanFocus(true);
}

ValueEditControl_KGL::~ValueEditControl_KGL() = default;

// --- value and text ---

void ValueEditControl_KGL::formatValue(char* buffer, float v)
{
    // The early return below then leaves an empty text rather than an unset buffer. The buffer
    // must hold formatBufferSize bytes; longer text is cut there.
    buffer[0] = '\0';
    if ((hideZero && value == 0.0f) || format.empty())
        return;
    // format holds one floating-point conversion (checked where it is set);
    // the buffer's size bounds the text.
    std::snprintf(buffer, formatBufferSize, format.c_str(), static_cast<double>(v));
}

void ValueEditControl_KGL::showValue()
{
    char text[formatBufferSize];
    formatValue(text, value);
    // Repaints only when setText answers true, so setting the same value again costs no redraw.
    if (panel.setText(text))
        invalidate(0);
}

// The one way the value changes after construction. Listeners are told even when the value stays
// the same, so callers that want silence on no change compare first, as handleIdleKey does.
// finished is false for the steps of a drag and true for a completed edit.
void ValueEditControl_KGL::setValue(float newValue, bool notifyListeners, std::uint32_t source, const void* event,
                                    bool finished)
{
    if (std::isnan(newValue))
        return;
    value = ValueKeys_KGL::clampToRange(newValue, minimum, maximum);
    showValue();
    if (notifyListeners) {
        ValueEditNotification record{source, event, value, static_cast<std::uint8_t>(finished ? 1 : 0)};
        notify(ControlMessage_KGL::changed, &record, false);
    }
}

// An empty format is allowed and shows no text; any other that isValueFormat refuses is replaced
// by defaultFormat, since the string goes to snprintf as it is.
void ValueEditControl_KGL::setFormat(const std::string& newFormat)
{
    format = newFormat.empty() || isValueFormat(newFormat) ? newFormat : std::string(defaultFormat);
    setValue(value, false, 0, nullptr, false);
}

void ValueEditControl_KGL::setMinimum(float v)
{
    minimum = v;
    // Setting the value to itself applies the new limit and refreshes the text, without telling
    // the listeners.
    setValue(value, false, 0, nullptr, false);
}

void ValueEditControl_KGL::setMaximum(float v)
{
    maximum = v;
    setValue(value, false, 0, nullptr, false);
}

void ValueEditControl_KGL::setHideZero(bool on)
{
    hideZero = on ? 1 : 0;
    setValue(value, false, 0, nullptr, false);
}

// --- owner ---

void ValueEditControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    TextPanelControl_KGL::attachOwner(form);
    // The flag keeps a second attach without a detach between from starting the timer again. The
    // timer runs while idle too; handleMessage then leaves the caret alone.
    if (!blinkTimerOn) {
        startTimer(blinkTimer, blinkPeriod);
        blinkTimerOn = 1;
    }
}

void ValueEditControl_KGL::detachOwner()
{
    // The timer is stopped while the owner is still attached, the reverse of the order in
    // attachOwner.
    stopTimer(blinkTimer);
    blinkTimerOn = 0;
    TextPanelControl_KGL::detachOwner();
}

// --- typing ---

void ValueEditControl_KGL::clearSelection()
{
    selectionAnchor = -1;
    selectionEnd = -1;
}

// Selects the whole text, so the first typed character replaces it: with "12.5" the selection is 0
// to 4, and typing 7 leaves "7" with the caret at 1. The old text is kept in backup for cancel.
void ValueEditControl_KGL::startTyping()
{
    const auto length = static_cast<std::int32_t>(panel.getText().size());
    selectionAnchor = 0;
    selectionEnd = length;
    caret = 0;
    backup = panel.getText();
    editState = typing;
    takeKeyboard();
    invalidate(0);
}

void ValueEditControl_KGL::leaveTyping()
{
    // The state goes first: giving the keyboard back may end the edit again.
    editState = idle;
    scrollOffset = 0;
    clearSelection();
    releaseKeyboard();
    invalidate(0);
}

void ValueEditControl_KGL::commit(std::uint32_t source, const void* event)
{
    // Text that does not parse (or names no number) keeps the value.
    float parsed = value;
    // sscanf reads a leading number and ignores what follows, so "12 dB" gives 12.
    if (std::sscanf(panel.getText().c_str(), "%f", &parsed) != 1 || std::isnan(parsed))
        parsed = value;
    caret = 0;
    // Idle before the listeners are told: one that calls endEdit from the notification finds no
    // edit running and cannot commit a second time.
    editState = idle;
    // Also rewrites the text from the value, so input that was not a number is replaced by the old
    // value as formatted.
    setValue(parsed, true, source, event, true);
    leaveTyping();
}

// Only the text has to be put back, because typing has not touched the value. No notification is
// sent.
void ValueEditControl_KGL::cancel()
{
    panel.setText(backup);
    caret = -1;
    leaveTyping();
}

// Ends an edit from outside, keeping what was typed; does nothing while idle or dragging. The
// notification carries source 0 and no event.
void ValueEditControl_KGL::endEdit()
{
    if (editState == typing)
        commit(0, nullptr);
}

void ValueEditControl_KGL::deleteSelection()
{
    // The selection may run backwards after Shift moves to the left. With anchor 4 and end 1 on
    // "12.5", characters 1 to 3 go, "1" stays and the caret lands at 1.
    const std::int32_t from = std::min(selectionAnchor, selectionEnd);
    const std::int32_t to = std::max(selectionAnchor, selectionEnd);
    std::string text = panel.getText();
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t start = std::clamp(from, 0, length);
    const std::int32_t end = std::clamp(to, start, length);
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    panel.setText(text);
    caret = start;
    clearSelection();
}

// Moves the caret to a position held within the text. With extend the anchor stays and the
// selection's end follows the caret: from caret 2, two steps left give anchor 2 and end 0. The
// caller repaints.
void ValueEditControl_KGL::moveCaret(std::int32_t to, bool extend)
{
    const auto length = static_cast<std::int32_t>(panel.getText().size());
    to = std::clamp(to, 0, length);
    if (extend) {
        // -1 means no anchor yet, so the first extending move plants it where the caret stood.
        if (selectionAnchor < 0)
            selectionAnchor = caret;
        caret = to;
        selectionEnd = caret;
    } else {
        // At an end the move only clears the selection.
        clearSelection();
        caret = to;
    }
}

void ValueEditControl_KGL::typeCharacter(std::uint8_t character)
{
    if (character < 32 || character == 127)
        return;
    // Done before the length check, so a selection in a full text can still be typed over.
    if (hasSelection())
        deleteSelection();
    // Drops an anchor left by Shift moves that returned to their start; otherwise the next Shift
    // move would extend from that old place.
    clearSelection();
    std::string text = panel.getText();
    if (text.size() >= maxTextLength)
        return;
    const auto at = static_cast<std::size_t>(std::clamp<std::int32_t>(caret, 0, static_cast<std::int32_t>(text.size())));
    text.insert(at, 1, static_cast<char>(character));
    panel.setText(text);
    caret = static_cast<std::int32_t>(at) + 1;
    invalidate(0);
}

// Answers true for every key, known or not, so none is passed on during an edit. Character input
// arrives as a separate message and goes to typeCharacter.
bool ValueEditControl_KGL::handleTypingKey(const void* data)
{
    const auto* key = static_cast<const KeyEvent*>(data);
    if (!key)
        return true;
    // The key number carries the modifier bits too, so they are masked off before the comparison.
    const std::uint32_t code = key->key & Keys_UIA::codeMask;
    const bool shift = (key->key & Modifier_UIA::shift) != 0;
    const auto length = static_cast<std::int32_t>(panel.getText().size());
    switch (code) {
    case Keys_UIA::escape:
        cancel();
        return true;
    case Keys_UIA::tab:
    case Keys_UIA::enter:
    case keypadSeparator:
        commit(EventNumber_UIA::keyDown, data);
        return true;
    case Keys_UIA::left:
        moveCaret(caret - 1, shift);
        break;
    case Keys_UIA::right:
        moveCaret(caret + 1, shift);
        break;
    case Keys_UIA::home:
        moveCaret(0, shift);
        break;
    case Keys_UIA::end:
        moveCaret(length, shift);
        break;
    case Keys_UIA::backspace:
    case Keys_UIA::del:
        if (hasSelection()) {
            deleteSelection();
        } else {
            std::string text = panel.getText();
            // Backspace removes the character before the caret, delete the one at it. In "12.5"
            // with the caret at 2, backspace gives "1.5" and caret 1, delete gives "125" and caret
            // 2. At the start or end of the text the index falls outside and nothing is removed.
            const std::int32_t at = code == Keys_UIA::backspace ? caret - 1 : caret;
            if (at >= 0 && at < length) {
                text.erase(static_cast<std::size_t>(at), 1);
                panel.setText(text);
                caret = at;
            }
            clearSelection();
        }
        break;
    default:
        // The field takes the keyboard while typing: other keys go nowhere
        // else (a typed digit must not play a note).
        return true;
    }
    invalidate(0);
    return true;
}

// --- keys and mouse while idle ---

bool ValueEditControl_KGL::handleIdleKey(const void* data)
{
    const auto* key = static_cast<const KeyEvent*>(data);
    if (!key || !keysEnabled || !isFocused())
        return false;
    float wanted = value;
    // A key that would leave the value as it is answers false, so handleMessage falls back on the
    // base class's answer. With a sensitivity of 0.01 the step passed is 0.05.
    if (!ValueKeys_KGL::valueForKey(key->key, value, keyStep * sensitivity, minimum, maximum, wanted) ||
        wanted == value || std::isnan(wanted))
        return false;
    setValue(wanted, true, EventNumber_UIA::keyDown, data, true);
    return true;
}

// With dragMode 0 a press starts typing if editOnPress is set; otherwise a double click resets to
// 0 where the range spans it. With modes 1 and 2 a press starts a drag and a double click starts
// typing, but only from idle, so the first press must have been released before. Any other mode
// ignores the mouse.
bool ValueEditControl_KGL::handleMouse(const MouseEvent* event)
{
    if (!event)
        return true;
    const bool doubleClick = event->button == MouseButton_UIA::left && event->action == MouseAction_UIA::doubleClick;
    switch (editState) {
    case idle:
        if (dragMode == 0) {
            if (editOnPress) {
                if (event->action == MouseAction_UIA::press)
                    startTyping();
            } else if (doubleClick && spansZero(minimum, maximum)) {
                setValue(0.0f, true, EventNumber_UIA::mouseButton, event, true);
            }
        } else if (dragMode == 1 || dragMode == 2) {
            if (doubleClick) {
                startTyping();
            } else if (event->action == MouseAction_UIA::press) {
                editState = dragging;
                // Capture keeps the moves and the release coming when the pointer leaves the
                // field.
                setCapture();
                dragLastY = event->y;
                // If Shift is already down, the first move switches to fine dragging and takes its
                // own reference.
                dragFine = 0;
            }
        }
        break;
    case dragging:
        if (event->action == MouseAction_UIA::release) {
            // Sent even if the pointer never moved, so each release tells listeners that the value
            // is final.
            ValueEditNotification record{EventNumber_UIA::mouseButton, event, value, 1};
            notify(ControlMessage_KGL::changed, &record, false);
            if (hasCapture())
                releaseCapture();
            editState = idle;
        }
        break;
    default:
        // While typing the mouse buttons do nothing.
        break;
    }
    return true;
}

// Works from the previous move and the current, already limited value. Overshoot at a limit is
// therefore not stored up: turning back changes the value at once. Moving up makes dy negative and
// raises the value; at sensitivity 0.01, ten pixels up add 0.1, or 0.02 with Shift.
void ValueEditControl_KGL::dragStep(const MouseEvent& event)
{
    const bool shift = (event.modifiers & Modifier_UIA::shift) != 0;
    if (shift != (dragFine != 0)) {
        // A new reference: the pointer's place when Shift came or went.
        dragLastY = event.y;
        dragFine = shift ? 1 : 0;
    }
    const float s = dragFine ? sensitivity * fineDrag : sensitivity;
    // Widened to 64 bits so that the difference of two extreme coordinates cannot overflow.
    const float dy = static_cast<float>(static_cast<std::int64_t>(event.y) - dragLastY);
    float wanted = value - dy * s;
    // A logarithmic drag needs a positive range; any other stays linear.
    if (dragMode == 2 && minimum > 0.0f && value > 0.0f && maximum > 0.0f)
        wanted = std::pow(10.0f, ValueKeys_KGL::clampToRange(std::log10(value) - dy * s, std::log10(minimum), std::log10(maximum)));
    dragLastY = event.y;
    setValue(wanted, true, EventNumber_UIA::mouseMove, &event, false);
}

bool ValueEditControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    if (message == ControlMessage_KGL::changed) {
        // The capture ends: so does a drag, or moves over the field would go
        // on changing the value with no button held.
        if (hasCapture())
            releaseCapture();
        if (editState == dragging)
            editState = idle;
        return true;
    }
    // The base class sees every message except changed first; its answer counts only where this
    // control does not decide the matter itself.
    const bool baseAnswer = TextPanelControl_KGL::handleMessage(message, data);
    switch (message) {
    case EventNumber_UIA::timer:
        if (editState == typing) {
            caretVisible = caretVisible ? 0 : 1;
            invalidate(0);
        }
        return true;
    case EventNumber_UIA::mouseButton:
        return handleMouse(static_cast<const MouseEvent*>(data));
    case EventNumber_UIA::mouseMove:
        if (editState != dragging || !data)
            return baseAnswer;
        dragStep(*static_cast<const MouseEvent*>(data));
        return true;
    case EventNumber_UIA::keyDown:
        if (editState == typing)
            return handleTypingKey(data);
        return handleIdleKey(data) || baseAnswer;
    case EventNumber_UIA::character:
        if (editState != typing || !data)
            return baseAnswer;
        typeCharacter(static_cast<const CharacterEvent*>(data)->character);
        return true;
    default:
        return baseAnswer;
    }
}

// --- drawing ---

void ValueEditControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    if (editState == typing)
        drawTyping(*picture);
    else
        panel.draw(*picture, r, 0, r, nullptr, false);
    // The panel is already painted, so the call goes directly to Control_KGL, past the draw of the
    // class between.
    if (isFocused() || isMarked())
        Control_KGL::draw(picture);
}

void ValueEditControl_KGL::drawTyping(Picture_UIA& picture)
{
    const Rect& r = getRect();
    // The qualified call bypasses any override and paints the panel alone; the text follows below,
    // where the selection and caret are known.
    panel.PanelItem_KGL::draw(picture, r, 0, r);
    const Font_KGL* font = panel.getFont();
    const Rect inner{r.left + panel.getMarginLeft(), r.top + panel.getMarginTop(), r.right - panel.getMarginRight(),
                     r.bottom - panel.getMarginBottom()};
    if (!font || inner.right < inner.left || inner.bottom < inner.top)
        return;
    const std::string& text = panel.getText();
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t width = inner.right - inner.left;
    const std::int32_t height = inner.bottom - inner.top;
    const std::int32_t at = std::clamp(caret, 0, length);

    // Keep the caret in view: back to it when it lies left of the shown
    // text, forward a character at a time while it lies right of the area.
    scrollOffset = std::clamp(scrollOffset, 0, length);
    if (at < scrollOffset)
        scrollOffset = at;
    // Measures from the first shown character to the caret. With characters 8 wide, an area of 60
    // and the caret at 10, the offset stops at 3, where 56 fits. It cannot pass the caret.
    while (scrollOffset < at && font->textWidth(text.c_str() + scrollOffset, at - scrollOffset) > width)
        ++scrollOffset;

    const char* shown = text.c_str() + scrollOffset;
    std::int32_t dx = 0;
    // Alignment applies only to unscrolled text; scrolled text starts at the left edge. For a
    // width of 60 and a text of 40, dx is 10 centred and 20 at the end.
    if (scrollOffset == 0) {
        const std::int32_t full = font->textWidth(shown, -1);
        if (panel.getHorizontalAlignment() == TextItem_KGL::alignCentre)
            dx = (width - full) / 2;
        else if (panel.getHorizontalAlignment() == TextItem_KGL::alignEnd)
            dx = width - full;
    }
    const std::int32_t dy =
        panel.getVerticalAlignment() == TextItem_KGL::alignCentre ? (height - font->height()) / 2 : 0;

    // The text in up to three runs: before, inside and after the selection.
    const std::int32_t shownLength = length - scrollOffset;
    // Without a selection both marks sit at the end, so the first run holds the whole text and the
    // other two are empty.
    std::int32_t selFrom = shownLength;
    std::int32_t selTo = shownLength;
    if (hasSelection()) {
        // Positions are made relative to the shown text. For "12.50" scrolled by 1 with 0 to 3
        // selected, the marks become 0 and 2: the runs are "", "2." and "50".
        selFrom = std::clamp(std::min(selectionAnchor, selectionEnd) - scrollOffset, 0, shownLength);
        selTo = std::clamp(std::max(selectionAnchor, selectionEnd) - scrollOffset, 0, shownLength);
    }
    const std::string before(shown, static_cast<std::size_t>(selFrom));
    const std::string selected(shown + selFrom, static_cast<std::size_t>(selTo - selFrom));
    const std::string after(shown + selTo);
    const std::int32_t beforeWidth = font->textWidth(before.c_str(), -1);
    const std::int32_t selectedWidth = font->textWidth(selected.c_str(), -1);
    font->drawText(picture, inner.left, inner.top, dx, dy, width, height, before.c_str(), false);
    if (!selected.empty()) {
        // The highlighted box covers the selected characters only.
        std::int32_t x = dx + beforeWidth;
        std::int32_t boxWidth = std::min(selectedWidth, width - x);
        std::int32_t shift = 0;
        // A selection that begins left of the area gets its box at the edge, with the text shifted
        // inside it. With x -10, a selected width of 50 and an area of 60, the box is 40 wide and
        // the shift is -10.
        if (x < 0) {
            shift = x;
            boxWidth = std::min(selectedWidth + x, width);
            x = 0;
        }
        if (boxWidth > 0)
            font->drawAltText(picture, inner.left + x, inner.top, shift, dy, boxWidth, height, selected.c_str(), false);
    }
    font->drawText(picture, inner.left, inner.top, dx + beforeWidth + selectedWidth, dy, width, height, after.c_str(),
                   false);
    if (caretVisible) {
        // Measured from the first shown character, like the runs, so the caret meets the text at
        // any scroll offset.
        const std::int32_t caretX = dx + font->textWidth(shown, at - scrollOffset);
        if (caretX >= 0 && caretX <= width)
            font->drawCaret(picture, inner.left + caretX, inner.top + dy);
    }
}

// --- stream data ---

bool ValueEditControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || (version != 1 && version != streamVersion))
        return false;
    TextPanelItem_KGL look;
    if (!readTextPanel(stream, look))
        return false;
    float newMinimum = minimum;
    float newMaximum = maximum;
    std::string newFormat = format;
    std::uint8_t newEditOnPress = editOnPress;
    std::uint8_t newHideZero = hideZero;
    std::int32_t newDragMode = dragMode;
    float newSensitivity = sensitivity;
    std::uint8_t newKeysEnabled = keysEnabled;
    // Version 1 ends after the text panel; the other settings then keep their present values. The
    // order of the reads must match write.
    if (version == streamVersion) {
        newMinimum = stream.readFloat();
        newMaximum = stream.readFloat();
        newFormat = stream.readString();
        // Any nonzero byte becomes 1, so the flags hold only 0 or 1.
        newEditOnPress = stream.readUInt8() != 0 ? 1 : 0;
        newHideZero = stream.readUInt8() != 0 ? 1 : 0;
        newDragMode = stream.readInt32();
        newSensitivity = stream.readFloat();
        newKeysEnabled = stream.readUInt8() != 0 ? 1 : 0;
        if (!isStreamGood(stream))
            return false;
    }
    adoptTextPanel(look);
    minimum = newMinimum;
    maximum = newMaximum;
    // A format from a form goes to printf: only a single float conversion.
    format = newFormat.empty() || isValueFormat(newFormat) ? newFormat : std::string(defaultFormat);
    editOnPress = newEditOnPress;
    hideZero = newHideZero;
    dragMode = newDragMode;
    sensitivity = newSensitivity;
    keysEnabled = newKeysEnabled;
    return true;
}

// Writes the newest layout in the order read expects; a change here needs the same change there
// and a new version number. The current value and the edit state are not written here.
bool ValueEditControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    panel.write(stream);
    stream.writeFloat(minimum);
    stream.writeFloat(maximum);
    stream.writeString(format);
    stream.writeUInt8(editOnPress);
    stream.writeUInt8(hideZero);
    stream.writeInt32(dragMode);
    stream.writeFloat(sensitivity);
    stream.writeUInt8(keysEnabled);
    return isStreamGood(stream);
}
