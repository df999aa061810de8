#pragma once

#include "Controls/TextPanelControl_KGL.h"

#include <cstdint>

struct MouseEvent;

// Record of 100001 from a switch: the message that caused it (1000 for a
// mouse press or release, 2 for an auto-repeat tick, 0 for a menu button's
// choice), that message's record (the MouseEvent, the tick record, or none)
// and the state after the change.
struct SwitchNotification
{
    std::uint32_t source = 0;
    const void* event = nullptr;
    std::uint32_t value = 0;
};

// The KGL button: a small unsigned state shown as one frame of a multi-frame
// background picture, with an optional caption over it. It serves as push
// button, on/off toggle, multi-state switch (the state set from outside),
// auto-repeat button and click detector, and is the base of the menu button.
//
// The background picture's frames form groups of framesPerGroup states: the
// normal looks (frame = state), then the pressed looks (with pressedFrames),
// then the hover looks (with hoverFrames); with disabledFrame the picture's
// last frame is the disabled look and belongs to no group. A frame count
// that the groups do not divide leaves its remainder unused.
//
// Click modes:
//   0 notify on the press; the release is silent
//   1 notify on the press and on the release; the mouse is captured
//   2 auto-repeat: notify on the press, then on every repeat tick after the
//     delay, until the release; captured
//   3 notify every mouse-button message with the state unchanged; no
//     capture, no toggle
//   4 notify on the release only; captured
//
// Stream data after the base data, version 9 written: the text panel item,
// u32 value, u8 toggle, hoverFrames, pressedFrames, disabledFrame,
// mainButtonOnly, u32 mode, repeatInterval, repeatDelay, u8
// doubleClickAsPress. Versions 5 to 8 carry a background picture id instead
// of the text panel item (see the source file).
class SwitchControl_KGL : public TextPanelControl_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 9;
    static constexpr std::uint32_t repeatTimer = 0;

    // "Switch" and the alias "switch.dll".
    static void registerType();

    SwitchControl_KGL();
    ~SwitchControl_KGL() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The control base's change, then a redraw for the disabled look.
    void setEnabled(bool on) override;
    // Gives the picture and font back; one state per group again.
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // False for the base data, for versions other than 5 to 9 and for a short
    // record; a failed read keeps the switch's settings.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;

    // Whether a press that cannot take the mouse capture (a switch without
    // a form) ends at once. True here; the menu button keeps its press.
    virtual bool endsPressWithoutCapture() const;

    // The state; both store and redraw when it differs, without notifying.
    void setValue(std::uint32_t state);
    void setState(std::uint32_t state);
    std::uint32_t getValue() const { return value; }

    // Nested pressed look (the menu button shows it while its menu is open).
    void setPressed(bool on);

    // Plain stores; the frame flags count from the next layout step.
    void setMode(std::uint32_t clickMode) { mode = clickMode; }
    void setRepeatInterval(std::uint32_t ticks) { repeatInterval = ticks; }
    void setRepeatDelay(std::uint32_t ticks) { repeatDelay = ticks; }
    void setDoubleClickAsPress(bool on) { doubleClickAsPress = on ? 1 : 0; }
    void setMainButtonOnly(bool on) { mainButtonOnly = on ? 1 : 0; }
    void setToggle(bool on) { toggle = on ? 1 : 0; }
    void setDisabledFrame(bool on) { disabledFrame = on ? 1 : 0; }
    void setPressedFrames(bool on) { pressedFrames = on ? 1 : 0; }
    void setHoverFrames(bool on) { hoverFrames = on ? 1 : 0; }

    std::uint32_t getMode() const { return mode; }
    std::uint32_t getRepeatInterval() const { return repeatInterval; }
    std::uint32_t getRepeatDelay() const { return repeatDelay; }
    bool getDoubleClickAsPress() const { return doubleClickAsPress != 0; }
    bool getMainButtonOnly() const { return mainButtonOnly != 0; }
    bool getToggle() const { return toggle != 0; }
    bool getDisabledFrame() const { return disabledFrame != 0; }
    bool getPressedFrames() const { return pressedFrames != 0; }
    bool getHoverFrames() const { return hoverFrames != 0; }
    bool getNotificationsOff() const { return notificationsOff != 0; }
    std::uint32_t getFramesPerGroup() const { return framesPerGroup; }
    std::uint32_t getPressedCount() const { return pressedCount; }
    std::uint32_t getHoverCount() const { return hoverCount; }
    bool isPressActive() const { return pressActive != 0; }

    // The frame of the background picture the switch shows now.
    std::uint32_t frameToShow() const;

protected:
    // The menu button reports its choices itself.
    void setNotificationsOff(bool on) { notificationsOff = on ? 1 : 0; }
    // Ends an accepted press: answers false when none is active.
    bool releasePress(std::uint32_t source, const void* event);

    // The layout step.
    void appearanceChanged() override;

private:
    std::uint8_t hoverFrames = 0;
    std::uint8_t pressedFrames = 0;
    std::uint8_t disabledFrame = 0;
    std::uint8_t toggle = 1;
    std::uint8_t mainButtonOnly = 0;
    std::uint8_t doubleClickAsPress = 0;
    std::uint8_t notificationsOff = 0;
    std::uint32_t mode = 0;
    std::uint32_t repeatDelay = 1;
    std::uint32_t repeatInterval = 0;
    std::uint32_t pressedShiftX = 1;
    std::uint32_t pressedShiftY = 1;
    std::uint32_t value = 0;
    std::uint32_t framesPerGroup = 1;
    std::uint32_t pressedCount = 0;
    std::uint32_t hoverCount = 0;
    std::uint32_t repeatCountdown = 0;
    std::uint8_t pressActive = 0;

    std::uint32_t frameCount() const;
    void press(const MouseEvent* event);
    void notifyState(std::uint32_t source, const void* event);
};
