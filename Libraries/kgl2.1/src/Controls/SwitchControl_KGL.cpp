/*
 * Turns mouse, timer and lost-capture messages into a switch value, a frame of a picture strip and
 * notifications. handleMessage() sorts the messages and hands the start of a press to press() and
 * its end to releasePress(); pressActive makes sure a press ends only once, and mode decides which
 * of the two notifies. appearanceChanged() works out framesPerGroup from the strip and the look
 * flags, and frameToShow() picks the frame from that, the value and the pressed and hover counts.
 * read() gathers a whole record before applying it.
 */
#include "Controls/SwitchControl_KGL.h"

#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

namespace {

const char* registeredName()
{
    return "Switch";
}

Control_KGL* create()
{
    return new SwitchControl_KGL;
}

// Compares in 64 bits before narrowing, because the value has no upper limit and a 32-bit sum
// could wrap. With value 4294967295 and 2 frames per group, the pressed look compares 4294967297
// with 3 and gives 3; a wrapped sum would give 1.
std::uint32_t lowest(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::uint32_t>(std::min(a, b));
}

// The settings of a switch record, collected before any is applied.
struct SwitchRecord
{
    std::uint32_t value = 0;
    std::uint32_t pictureId = 0;
    std::uint8_t toggle = 0;
    std::uint8_t hoverFrames = 0;
    std::uint8_t pressedFrames = 0;
    std::uint8_t disabledFrame = 0;
    std::uint8_t mainButtonOnly = 0;
    std::uint32_t mode = 0;
    std::uint32_t repeatInterval = 0;
    std::uint32_t repeatDelay = 0;
    std::uint8_t doubleClickAsPress = 0;
};

// Tests for non-zero instead of casting: a stored word of 256 cast to a byte would become 0 and
// lose the flag.
std::uint8_t flag(std::uint32_t stored)
{
    return stored != 0 ? 1 : 0;
}

void skipWords(Stream_GP& stream, int count)
{
    for (int i = 0; i < count; ++i)
        stream.readUInt32();
}

// Versions 5 and 6 store their flags as words.
void readWordRecord(Stream_GP& stream, std::uint32_t version, SwitchRecord& r)
{
    if (version == 5)
        stream.readUInt32();
    r.value = stream.readUInt32();
    r.pictureId = stream.readUInt32();
    skipWords(stream, 4);
    r.toggle = flag(stream.readUInt32());
    r.hoverFrames = flag(stream.readUInt32());
    r.pressedFrames = flag(stream.readUInt32());
    r.disabledFrame = flag(stream.readUInt32());
    stream.readUInt32();
    r.mainButtonOnly = flag(stream.readUInt32());
    r.mode = stream.readUInt32();
    r.repeatInterval = stream.readUInt32();
    r.repeatDelay = stream.readUInt32();
}

void readByteRecord(Stream_GP& stream, std::uint32_t version, SwitchRecord& r)
{
    // A version 9 record starts here at its flags, since read() has already taken the value from
    // behind the panel data. This number and the streamVersion test in read() must name the same
    // version, or the value is read twice or not at all.
    if (version != 9) {
        r.value = stream.readUInt32();
        r.pictureId = stream.readUInt32();
        if (version == 7) {
            skipWords(stream, 3);
            stream.readUInt8();
        }
    }
    r.toggle = flag(stream.readUInt8());
    r.hoverFrames = flag(stream.readUInt8());
    r.pressedFrames = flag(stream.readUInt8());
    r.disabledFrame = flag(stream.readUInt8());
    if (version == 7)
        stream.readUInt8();
    r.mainButtonOnly = flag(stream.readUInt8());
    r.mode = stream.readUInt32();
    r.repeatInterval = stream.readUInt32();
    r.repeatDelay = stream.readUInt32();
    r.doubleClickAsPress = flag(stream.readUInt8());
}

} // namespace

void SwitchControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
    ControlRegistry::add("switch.dll", create);
}

SwitchControl_KGL::SwitchControl_KGL() : TextPanelControl_KGL(PanelItem_KGL::modeColour) {}

SwitchControl_KGL::~SwitchControl_KGL() = default;

bool SwitchControl_KGL::endsPressWithoutCapture() const
{
    return true;
}

// --- state and look ---

void SwitchControl_KGL::setValue(std::uint32_t state)
{
    if (state == value)
        return;
    value = state;
    invalidate(0);
}

void SwitchControl_KGL::setState(std::uint32_t state)
{
    setValue(state);
}

// Presses are counted, so each true needs its own false before the pressed look goes. press() adds
// to the same count while pressedFrames is set.
void SwitchControl_KGL::setPressed(bool on)
{
    if (on)
        ++pressedCount;
    else if (pressedCount > 0)
        --pressedCount;
    invalidate(0);
}

void SwitchControl_KGL::setEnabled(bool on)
{
    TextPanelControl_KGL::setEnabled(on);
    invalidate(0);
}

std::uint32_t SwitchControl_KGL::frameCount() const
{
    const Picture_UIA* picture = panel.getPicture();
    return picture ? picture->getFrameCount() : 0;
}

void SwitchControl_KGL::appearanceChanged()
{
    if (!panel.getPicture()) {
        framesPerGroup = 1;
    } else {
        refitToBackground();
        const std::uint32_t frames = frameCount();
        if (frames <= 1) {
            framesPerGroup = 1;
        } else {
            // The strip holds the normal group, then pressed, then hover, with one frame per state
            // in each, and the disabled frame last. Seven frames with all three flags set give 3
            // groups, 6 usable frames and 2 states per group.
            const std::uint32_t groups = 1 + (pressedFrames ? 1 : 0) + (hoverFrames ? 1 : 0);
            const std::uint32_t usable = frames - (disabledFrame ? 1 : 0);
            // Fewer frames than groups still leave one state a group: the
            // look picks the group's frame, never one below the first.
            framesPerGroup = std::max<std::uint32_t>(usable / groups, 1);
        }
    }
    invalidate(0);
}

std::uint32_t SwitchControl_KGL::frameToShow() const
{
    const std::uint32_t frames = frameCount();
    if (!panel.getPicture() || frames <= 1)
        return 0;
    // The order of these tests is the priority: disabled, pressed, hover, normal. A look without
    // frames of its own falls through to the next.
    if (!isEnabled() && disabledFrame)
        return frames - 1;
    // With 2 frames per group and value 1, normal gives frame 1, pressed min(1 + 2, 3) = 3 and
    // hover min(1 + 4, 5) = 5, or 3 without a pressed group. A value past its group stays on the
    // group's last frame. The subtractions need framesPerGroup to be at least 1.
    const std::uint64_t g = framesPerGroup;
    const std::uint64_t v = value;
    if (pressedCount > 0 && pressedFrames)
        return lowest(v + g, 2 * g - 1);
    if (hoverCount > 0 && hoverFrames)
        return pressedFrames ? lowest(v + 2 * g, 3 * g - 1) : lowest(v + g, 2 * g - 1);
    return lowest(v, g - 1);
}

void SwitchControl_KGL::detachOwner()
{
    framesPerGroup = 1;
    TextPanelControl_KGL::detachOwner();
}

void SwitchControl_KGL::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    const bool shifted = pressedCount > 0;
    // Kept so the panel's own margins can be put back after drawing; a return in between would
    // leave them shifted, and the next pressed draw would shift them further.
    const std::int32_t left = panel.getMarginLeft();
    const std::int32_t right = panel.getMarginRight();
    const std::int32_t top = panel.getMarginTop();
    const std::int32_t bottom = panel.getMarginBottom();
    if (shifted) {
        // The caption moves with the pressed look.
        const auto dx = static_cast<std::int32_t>(pressedShiftX);
        const auto dy = static_cast<std::int32_t>(pressedShiftY);
        panel.setMarginLeft(left + dx);
        panel.setMarginRight(right - dx);
        panel.setMarginTop(top + dy);
        panel.setMarginBottom(bottom - dy);
    }
    panel.draw(*picture, r, frameToShow(), r, nullptr, false);
    if (shifted) {
        panel.setMarginLeft(left);
        panel.setMarginRight(right);
        panel.setMarginTop(top);
        panel.setMarginBottom(bottom);
    }
    if (isFocused() || isMarked())
        Control_KGL::draw(picture);
}

// --- input ---

void SwitchControl_KGL::notifyState(std::uint32_t source, const void* event)
{
    SwitchNotification record{source, event, value};
    notify(ControlMessage_KGL::changed, &record, false);
}

// Unless notificationsOff is set, mode 0 notifies here only, mode 4 at the release only, mode 1 at
// both, and mode 2 here and then from the timer. The value flips before notifyState() copies it
// into its record.
void SwitchControl_KGL::press(const MouseEvent* event)
{
    pressActive = 1;
    bool wantCapture = mode == 1 || mode == 2 || mode == 4;
    if (pressedFrames) {
        ++pressedCount;
        wantCapture = true;
    }
    // In mode 4 a switch with pressed looks flips on the release instead.
    if (toggle && !(pressedFrames && mode == 4))
        value = value == 0 ? 1 : 0;
    if (mode == 2) {
        // The delay counts timer ticks, not time: with 3, the first three ticks only count down
        // and the fourth is the first to notify.
        repeatCountdown = repeatDelay;
        startTimer(repeatTimer, repeatInterval);
        if (!pressedFrames)
            wantCapture = true;
    }
    if (wantCapture)
        setCapture();
    if (mode != 4 && !notificationsOff)
        notifyState(EventNumber_UIA::mouseButton, event);
    // Asked after the notification, since a listener may have taken the capture meanwhile. The
    // release might then never arrive here, so the press ends at once; in modes 1 and 4 that sends
    // the release notification with the press event.
    const bool endNow = wantCapture && !hasCapture() && endsPressWithoutCapture();
    invalidate(0);
    if (endNow)
        releasePress(EventNumber_UIA::mouseButton, event);
}

bool SwitchControl_KGL::releasePress(std::uint32_t source, const void* event)
{
    if (!pressActive)
        return false;
    // Cleared before the capture is let go: if that brings a changed message back, the nested call
    // finds no active press and cannot flip the value or lower the count a second time.
    pressActive = 0;
    // Only the switch's own capture: a menu button's menu may hold the
    // form's capture by now.
    if (hasCapture())
        releaseCapture();
    if (pressedFrames) {
        // Modes 1 and 2 with pressed looks are momentary; mode 4 flips here.
        if (toggle && mode != 0)
            value = value == 0 ? 1 : 0;
        if (pressedCount > 0)
            --pressedCount;
    }
    if (mode == 2)
        stopTimer(repeatTimer);
    else if (mode != 0 && !notificationsOff && event)
        notifyState(source, event);
    invalidate(0);
    return true;
}

bool SwitchControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    if (message == ControlMessage_KGL::changed) {
        // The press must end (the capture is gone): silently.
        releasePress(0, nullptr);
        return true;
    }
    const bool baseAnswer = TextPanelControl_KGL::handleMessage(message, data);
    if ((message < EventNumber_UIA::mouseButton && message != EventNumber_UIA::timer) ||
        message >= EventNumber_UIA::keyDown)
        return baseAnswer;

    if (message == EventNumber_UIA::timer) {
        if (mode == 2) {
            if (repeatCountdown > 0)
                --repeatCountdown;
            else if (!notificationsOff)
                notifyState(EventNumber_UIA::timer, data);
        }
        return true;
    }

    const auto* event = static_cast<const MouseEvent*>(data);
    if (message == EventNumber_UIA::mouseButton && event) {
        // A double click matches neither branch further down, so it is sent through again as a
        // press, on a copy because the event is const. The base class sees both messages.
        if (doubleClickAsPress && event->action == MouseAction_UIA::doubleClick) {
            MouseEvent asPress = *event;
            asPress.action = MouseAction_UIA::press;
            return handleMessage(message, &asPress);
        }
        // Mode 3 reports every button message, releases included, with no press, capture, change
        // of value or mainButtonOnly test.
        if (mode == 3) {
            if (!notificationsOff)
                notifyState(EventNumber_UIA::mouseButton, event);
            return true;
        }
        if (event->action == MouseAction_UIA::press) {
            if (mainButtonOnly && event->button != MouseButton_UIA::left)
                return true;
            press(event);
        } else if (event->action == MouseAction_UIA::release) {
            // Wherever the pointer is: the press ends with its button.
            releasePress(EventNumber_UIA::mouseButton, event);
        }
    } else if (message == ControlMessage_KGL::pointerEnter && hoverFrames) {
        ++hoverCount;
        invalidate(0);
    } else if (message == ControlMessage_KGL::pointerLeave && hoverFrames) {
        if (hoverCount > 0)
            --hoverCount;
        invalidate(0);
    }
    return true;
}

// --- stream data ---

bool SwitchControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version < 5 || version > streamVersion)
        return false;
    SwitchRecord r;
    // Versions 5 and 6 do not store this flag, so the present setting goes into the record and
    // survives the copy below.
    r.doubleClickAsPress = doubleClickAsPress;
    TextPanelItem_KGL look;
    if (version == streamVersion) {
        if (!readTextPanel(stream, look))
            return false;
        r.value = stream.readUInt32();
    }
    if (version >= 7)
        readByteRecord(stream, version, r);
    else
        readWordRecord(stream, version, r);
    if (!isStreamGood(stream))
        return false;

    // The stream has been checked by now, so a short record leaves the switch's own settings
    // untouched. The flags go in before the panel changes because appearanceChanged() divides the
    // strip by them.
    value = r.value;
    toggle = r.toggle;
    hoverFrames = r.hoverFrames;
    pressedFrames = r.pressedFrames;
    disabledFrame = r.disabledFrame;
    mainButtonOnly = r.mainButtonOnly;
    mode = r.mode;
    repeatInterval = r.repeatInterval;
    repeatDelay = r.repeatDelay;
    doubleClickAsPress = r.doubleClickAsPress;
    if (version == streamVersion) {
        adoptTextPanel(look);
    } else {
        // The older records name only the strip of state frames.
        setBackgroundMode(PanelItem_KGL::modePicture);
        setBackgroundPicture(r.pictureId);
    }
    return true;
}

bool SwitchControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    panel.write(stream);
    stream.writeUInt32(value);
    stream.writeUInt8(toggle);
    stream.writeUInt8(hoverFrames);
    stream.writeUInt8(pressedFrames);
    stream.writeUInt8(disabledFrame);
    stream.writeUInt8(mainButtonOnly);
    stream.writeUInt32(mode);
    stream.writeUInt32(repeatInterval);
    stream.writeUInt32(repeatDelay);
    stream.writeUInt8(doubleClickAsPress);
    return isStreamGood(stream);
}
