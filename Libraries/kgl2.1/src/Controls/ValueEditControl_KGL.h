#pragma once

#include "Controls/TextPanelControl_KGL.h"

#include <cstdint>
#include <string>

struct MouseEvent;

// Record of 100001 from a value edit: the message that caused the change
// (1000, 1001, 1100, or 0 for a commit by endEdit), its record (or none),
// the value, and whether the change is finished (a release, a key step, a
// commit) rather than one step of a drag.
struct ValueEditNotification
{
    std::uint32_t source = 0;
    const void* event = nullptr;
    float value = 0.0f;
    std::uint8_t finished = 0;
};

// A numeric field: a float value kept to a range and shown through a printf
// format. The user changes it by dragging vertically (linear or
// logarithmic; Shift drags five times finer), by keys while it has the
// focus, or by typing a new number (a double click starts typing, or a
// press with editOnPress; Enter, Tab or the keypad separator commit, Escape
// restores the text shown before).
//
// The format must hold exactly one floating-point conversion (flags, width
// and precision allowed; "%%" is text); anything else (a form read from a
// damaged resource could carry "%s" or "%n") is replaced by "%3.0f". An
// empty format shows empty text.
//
// Stream data after the base data, version 2 written: the text panel item,
// f32 minimum, f32 maximum, the format (u32 length and characters), u8
// editOnPress, u8 hideZero, i32 dragMode, f32 sensitivity, u8 keysEnabled.
// Version 1 has the text panel item only.
class ValueEditControl_KGL : public TextPanelControl_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 2;
    // Bytes of the buffer formatValue writes into; the shown and typed text
    // is at most one less.
    static constexpr std::size_t formatBufferSize = 256;
    static constexpr const char* defaultFormat = "%3.0f";
    static constexpr std::uint32_t blinkTimer = 0;
    static constexpr std::uint32_t blinkPeriod = 10;

    enum EditState : std::uint32_t { idle = 0, typing = 1, dragging = 3 };

    // "ValueEdit".
    static void registerType();
    // Whether a printf format holds exactly one floating-point conversion
    // and nothing that would read another argument or write memory.
    static bool isValueFormat(const std::string& format);

    ValueEditControl_KGL();
    ~ValueEditControl_KGL() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // Registers the caret blink timer once.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // While typing: commits what was typed.
    void endEdit() override;
    // False for the base data, for other versions and a short record; a
    // failed read keeps the settings.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    // The text of a value into buffer (formatBufferSize bytes): empty with
    // hideZero while the stored value is 0, else the format's text.
    virtual void formatValue(char* buffer, float value);

    // Clamps and stores the value, shows its text and, with notify, reports
    // {source, event, value, finished}. NaN is refused: nothing changes.
    void setValue(float newValue, bool notify, std::uint32_t source, const void* event, bool finished);
    // Each stores and shows the value again, without notifying.
    void setFormat(const std::string& newFormat);
    void setMinimum(float value);
    void setMaximum(float value);
    void setHideZero(bool on);
    // Plain stores (stream data normally sets them).
    void setDragMode(std::int32_t mode) { dragMode = mode; }
    void setSensitivity(float s) { sensitivity = s; }
    void setKeysEnabled(bool on) { keysEnabled = on ? 1 : 0; }
    void setEditOnPress(bool on) { editOnPress = on ? 1 : 0; }

    float getValue() const { return value; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    const std::string& getFormat() const { return format; }
    bool getHideZero() const { return hideZero != 0; }
    std::int32_t getDragMode() const { return dragMode; }
    float getSensitivity() const { return sensitivity; }
    bool getKeysEnabled() const { return keysEnabled != 0; }
    bool getEditOnPress() const { return editOnPress != 0; }
    std::uint32_t getEditState() const { return editState; }
    std::int32_t getCaret() const { return caret; }
    std::int32_t getSelectionAnchor() const { return selectionAnchor; }
    std::int32_t getSelectionEnd() const { return selectionEnd; }
    bool hasSelection() const { return selectionAnchor >= 0 && selectionAnchor != selectionEnd; }
    bool isCaretVisible() const { return caretVisible != 0; }
    std::int32_t getScrollOffset() const { return scrollOffset; }

private:
    std::string format = defaultFormat;
    std::string backup;
    std::uint32_t editState = idle;
    std::int32_t caret = -1;
    std::int32_t scrollOffset = 0;
    std::int32_t selectionAnchor = -1;
    std::int32_t selectionEnd = -1;
    std::uint8_t caretVisible = 0;
    std::uint8_t blinkTimerOn = 0;
    std::uint8_t keysEnabled = 0;
    std::uint8_t editOnPress = 0;
    float value = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::uint8_t dragFine = 0;
    std::int32_t dragLastY = 0;
    std::int32_t dragMode = 1;
    std::uint8_t hideZero = 0;
    float sensitivity = 0.2f;

    void showValue();
    bool handleMouse(const MouseEvent* event);
    void dragStep(const MouseEvent& event);
    bool handleIdleKey(const void* data);
    bool handleTypingKey(const void* data);
    void typeCharacter(std::uint8_t character);
    void startTyping();
    void commit(std::uint32_t source, const void* event);
    void cancel();
    void leaveTyping();
    void clearSelection();
    void deleteSelection();
    // Caret moves of the arrow, Home and End keys.
    void moveCaret(std::int32_t to, bool extend);
    void drawTyping(Picture_UIA& picture);
};
