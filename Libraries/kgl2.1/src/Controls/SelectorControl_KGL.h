#pragma once

#include "Control_KGL.h"
#include "Framework/PanelItem_KGL.h"
#include "Framework/ResourceRef.h"

#include <cstdint>

struct MouseEvent;

// Record of 100001 from a selector: the message that moved it (1000 button,
// 1001 move, 1002 wheel, 1100 key), that message's record, and the step
// index and value after the change.
struct SelectorNotification
{
    std::uint32_t source = 0;
    const void* event = nullptr;
    std::int32_t stepIndex = 0;
    float value = 0.0f;
};

// The KGL knob and slider: a position between 0 and 1 that maps to a value
// between a minimum and a maximum in a number of steps. The position is
// never quantised; the value always is.
//
// In frame mode the position picks a frame of a picture strip (a knob drawn
// as a film strip); as a slider a handle picture moves along the track,
// vertically (position 0 at the bottom) or horizontally. Dragging is
// relative (the position follows the pointer's movement, sticking at the
// ends), absolute (the position is the pointer's place on the track) or
// rotary (the angle around a 32-pixel dial, clockwise from the bottom). The
// wheel moves a tenth of the range per notch, the whole range with Shift;
// keys move by steps while the selector has the focus (when enabled in its
// record). Every change goes to the listeners as 100001.
//
// Stream data after the base data, version 11 written: u32 reserved (1),
// u32 picture id, the background panel item, f32 minimum, f32 maximum, u32
// steps, u8 frameMode, vertical, keysEnabled, disabledFrame, u32 dragMode,
// f32 sensitivity, u32 margin, i32 rotaryOffsetX, rotaryOffsetY, u8
// rotaryWrap. Versions 7 to 10 are read too (see the source file).
class SelectorControl_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 11;

    // Drag modes; other values make dragging do nothing.
    static constexpr std::uint32_t dragRelative = 0;
    static constexpr std::uint32_t dragAbsolute = 1;
    static constexpr std::uint32_t dragRotary = 2;

    // "Selector" and the alias "selector.dll".
    static void registerType();

    SelectorControl_KGL();
    ~SelectorControl_KGL() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // Fetches the background and the picture, then refits.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // False for the base data, versions other than 7 to 11, a version 9
    // style above 4 and a short record; a failed read keeps the settings.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    // minimum + (maximum - minimum) / steps x step index.
    float getValue() const;
    // The integer part of steps x position + 0.5, kept to 0..steps.
    std::int32_t getStepIndex() const;
    // Moves the position to the value's place (not clamped) when it differs
    // from the position by more than 0.0001; no notification. NaN and a range
    // without extent (minimum == maximum) are refused.
    void setValue(float newValue);
    // index / steps, clamped to 0..1, by the same rule.
    void setStepIndex(std::uint32_t index);

    void setMinimum(float value);
    void setMaximum(float value);
    void setSteps(std::uint32_t count);
    void setFrameMode(bool on);
    void setVertical(bool on);
    void setDisabledFrame(bool on);
    // Replaces the strip or handle picture; refits and redraws when
    // attached.
    void setPicture(std::uint32_t id);
    void setBackgroundMode(std::uint32_t mode);
    void setBackgroundPicture(std::uint32_t id);
    void setRotaryWrap(bool on) { rotaryWrap = on ? 1 : 0; }
    void setDragSensitivity(float s) { sensitivity = s; }
    // Stream data normally sets these.
    void setDragMode(std::uint32_t m) { dragMode = m; }
    void setKeysEnabled(bool on) { keysEnabled = on ? 1 : 0; }
    void setMargin(std::uint32_t pixels) { margin = pixels; }

    float getPosition() const { return position; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    std::uint32_t getSteps() const { return steps; }
    bool getFrameMode() const { return frameMode != 0; }
    bool getVertical() const { return vertical != 0; }
    bool getKeysEnabled() const { return keysEnabled != 0; }
    bool getDisabledFrame() const { return disabledFrame != 0; }
    std::uint32_t getDragMode() const { return dragMode; }
    float getDragSensitivity() const { return sensitivity; }
    std::uint32_t getMargin() const { return margin; }
    std::int32_t getRotaryOffsetX() const { return rotaryOffsetX; }
    std::int32_t getRotaryOffsetY() const { return rotaryOffsetY; }
    bool getRotaryWrap() const { return rotaryWrap != 0; }
    std::uint32_t getPictureId() const { return picture.getId(); }
    const PanelItem_KGL& getBackground() const { return background; }

    // The strip frame shown now (frame mode).
    std::uint32_t frameToShow() const;

private:
    PanelItem_KGL background;
    PictureRef picture;
    float position = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::uint32_t steps = 1;
    std::uint8_t frameMode = 0;
    std::uint8_t vertical = 1;
    std::uint8_t keysEnabled = 0;
    std::uint8_t disabledFrame = 0;
    std::uint32_t dragMode = dragRelative;
    float sensitivity = 1.0f;
    std::uint32_t margin = 8;
    std::int32_t rotaryOffsetX = 2;
    std::int32_t rotaryOffsetY = 2;
    std::uint8_t rotaryWrap = 0;
    std::int32_t dragLastCoord = 0;
    float dragAnchor = 0.0f;

    // The position a press (start) or a move gives in the drag mode.
    float dragPosition(const MouseEvent& event, bool start);
    float absolutePosition(const MouseEvent& event) const;
    float rotaryPosition(const MouseEvent& event) const;
    float relativePosition(const MouseEvent& event);
    // Moves the position when it lies more than 0.0001 away.
    void moveTo(float p);
    // A flag of the layout: when it changes, the rect is refitted.
    void setLayoutFlag(std::uint8_t& flag, bool on);
    void refit();
    void notifyChange(std::uint32_t source, const void* event);
    bool handleKey(const void* data);
};
