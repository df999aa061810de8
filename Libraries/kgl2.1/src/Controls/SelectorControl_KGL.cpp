/*
 * Keeps a position, normally 0 to 1, and shows it as a frame of a picture strip or as a handle on
 * a track. The value handed out is derived from it through the range and the step count, so the
 * position stays finer than the value. A drag passes through dragPosition, which picks one of
 * three ways to turn the pointer into a position; keys go through setValue instead. User input is
 * reported by notifyChange, whereas the setters send no notification. The picture decides part of
 * the control's size, so a new picture or layout flag leads to refit.
 */
#include "Controls/SelectorControl_KGL.h"

#include "Events/Events_UIA.h"
#include "Common/Truncate_GP.h"
#include "Detail/RectTools_KGL.h"
#include "Detail/ValueKeys_KGL.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/ControlRegistry.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Stream_GP.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const char* registeredName()
{
    return "Selector";
}

Control_KGL* create()
{
    return new SelectorControl_KGL;
}

// Positions closer than this count as the same: small changes from the
// engine do not redraw the knob.
constexpr float samePosition = 0.0001f;
constexpr float wheelNotch = 120.0f;
// Shift moves five times finer while dragging, and ten times coarser on the
// wheel.
constexpr float fineDrag = 0.2f;
constexpr float wheelFraction = 0.1f;
// The rotary dial is 32 pixels across.
constexpr float dialRadius = 16.0f;

float clamp01(float p)
{
    return std::clamp(p, 0.0f, 1.0f);
}

// A step count of 0 would divide by zero; it counts as one step.
float stepCount(std::uint32_t steps)
{
    return static_cast<float>(std::max<std::uint32_t>(steps, 1));
}

// The settings a selector record can carry, collected before any is applied.
struct SelectorRecord
{
    // read fills this record by position from the selector's settings, so the order of the members
    // has to match the list there.
    std::uint32_t pictureId = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    std::uint32_t steps = 1;
    std::uint8_t frameMode = 0;
    std::uint8_t vertical = 1;
    std::uint8_t keysEnabled = 0;
    std::uint8_t disabledFrame = 0;
    std::uint32_t dragMode = 0;
    float sensitivity = 1.0f;
    std::uint32_t margin = 8;
    std::int32_t rotaryOffsetX = 2;
    std::int32_t rotaryOffsetY = 2;
    std::uint8_t rotaryWrap = 0;
};

std::uint8_t flag(std::uint32_t stored)
{
    return stored != 0 ? 1 : 0;
}

void readVersion10(Stream_GP& stream, SelectorRecord& r)
{
    // Also the tail of version 11, in the order in which write puts it. The reads are not tested
    // one by one; the caller checks the stream once before it applies anything.
    r.minimum = stream.readFloat();
    r.maximum = stream.readFloat();
    r.steps = stream.readUInt32();
    r.frameMode = flag(stream.readUInt8());
    r.vertical = flag(stream.readUInt8());
    r.keysEnabled = flag(stream.readUInt8());
    r.disabledFrame = flag(stream.readUInt8());
    r.dragMode = stream.readUInt32();
    r.sensitivity = stream.readFloat();
    r.margin = stream.readUInt32();
    r.rotaryOffsetX = stream.readInt32();
    r.rotaryOffsetY = stream.readInt32();
    r.rotaryWrap = flag(stream.readUInt8());
}

// What versions 8 and 9 begin with.
void readVersion8Start(Stream_GP& stream, SelectorRecord& r)
{
    r.minimum = stream.readFloat();
    r.maximum = stream.readFloat();
    r.steps = stream.readUInt32();
    r.pictureId = stream.readUInt32();
    r.frameMode = flag(stream.readUInt8());
    // Not used, but it has to be consumed to reach the offsets behind it.
    stream.readUInt32();
    r.rotaryOffsetX = stream.readInt32();
    r.rotaryOffsetY = stream.readInt32();
}

// Version 9 names the drag mode and direction by one style number.
bool readVersion9(Stream_GP& stream, SelectorRecord& r)
{
    readVersion8Start(stream, r);
    const std::uint32_t style = stream.readUInt32();
    r.rotaryWrap = flag(stream.readUInt8());
    const std::uint8_t vertical = flag(stream.readUInt8());
    r.disabledFrame = flag(stream.readUInt8());
    stream.readUInt32();
    r.margin = stream.readUInt32();
    r.sensitivity = stream.readFloat();
    struct Style
    {
        std::uint32_t dragMode;
        std::uint8_t vertical;
    };
    const Style styles[] = {
        {SelectorControl_KGL::dragAbsolute, 1}, {SelectorControl_KGL::dragAbsolute, 0},
        {SelectorControl_KGL::dragRelative, 1}, {SelectorControl_KGL::dragRelative, 0},
        {SelectorControl_KGL::dragRotary, vertical},
    };
    // Styles 0 to 4 are known: 1 is absolute and horizontal, 4 is rotary and takes its direction
    // from the byte read above. A higher number makes the whole read fail before the selector's
    // own settings change.
    if (style >= std::size(styles))
        return false;
    r.dragMode = styles[style].dragMode;
    r.vertical = styles[style].vertical;
    return true;
}

void readVersion8(Stream_GP& stream, SelectorRecord& r)
{
    readVersion8Start(stream, r);
    const std::uint8_t rotary = flag(stream.readUInt8());
    r.rotaryWrap = flag(stream.readUInt8());
    r.vertical = flag(stream.readUInt8());
    r.disabledFrame = flag(stream.readUInt8());
    stream.readUInt32();
    r.margin = stream.readUInt32();
    const std::uint8_t relative = flag(stream.readUInt8());
    // In frame mode the stored direction is replaced by vertical and the relative byte is not
    // consulted; otherwise the rotary byte is the one ignored. Sensitivity and keysEnabled are not
    // in the record and keep their values.
    if (r.frameMode) {
        r.vertical = 1;
        r.dragMode = rotary ? SelectorControl_KGL::dragRotary : SelectorControl_KGL::dragRelative;
    } else {
        r.dragMode = relative ? SelectorControl_KGL::dragRelative : SelectorControl_KGL::dragAbsolute;
    }
}

// Version 7 is 25 words; strip and handle each have their picture and steps.
void readVersion7(Stream_GP& stream, SelectorRecord& r)
{
    // One entry more than needed, so that w[n] is the nth word of the record. All 25 are read,
    // including the unused ones, so the stream ends up behind the record.
    std::uint32_t w[26] = {};
    for (int i = 1; i <= 25; ++i)
        w[i] = stream.readUInt32();
    r.frameMode = flag(w[1]);
    r.rotaryOffsetX = static_cast<std::int32_t>(w[9]);
    r.rotaryOffsetY = static_cast<std::int32_t>(w[10]);
    r.rotaryWrap = flag(w[17]);
    r.disabledFrame = flag(w[21]);
    r.margin = w[23];
    // The record describes both looks at once; the mode picks words 3 and 5 or words 18 and 22 for
    // picture and steps.
    if (r.frameMode) {
        r.pictureId = w[3];
        r.steps = w[5];
        r.vertical = 1;
        r.dragMode = w[16] ? SelectorControl_KGL::dragRotary : SelectorControl_KGL::dragRelative;
    } else {
        r.pictureId = w[18];
        r.steps = w[22];
        r.vertical = flag(w[20]);
        r.dragMode = w[25] ? SelectorControl_KGL::dragRelative : SelectorControl_KGL::dragAbsolute;
    }
}

} // namespace

void SelectorControl_KGL::registerType()
{
    ControlRegistry::registerControlType(registeredName, create);
    ControlRegistry::add("selector.dll", create);
}

SelectorControl_KGL::SelectorControl_KGL()
{
    setCanFocus(true);
}

SelectorControl_KGL::~SelectorControl_KGL() = default;

// --- value and position ---

std::int32_t SelectorControl_KGL::getStepIndex() const
{
    // The position is not clamped (setValue may move it past either end);
    // the index is, before it is made an integer.
    const float count = stepCount(steps);
    // Adding a half rounds to the nearest step: with 4 steps position 0.6 gives 2.9 and so index
    // 2, 0.65 gives 3.1 and index 3. At position 1 the sum 4.5 is held at 4.
    const float index = std::clamp(count * position + 0.5f, 0.0f, count);
    // Up to 2^32 steps: made an integer in 64 bits, reported within an i32.
    const auto whole = static_cast<std::uint64_t>(std::isnan(index) ? 0.0 : static_cast<double>(index));
    return static_cast<std::int32_t>(std::min<std::uint64_t>(whole, 0x7FFFFFFFu));
}

float SelectorControl_KGL::getValue() const
{
    // A range of 0 to 10 in 4 steps at index 3 gives 7.5. One step still has two values, the
    // minimum and the maximum.
    return minimum + ((maximum - minimum) / stepCount(steps)) * static_cast<float>(getStepIndex());
}

void SelectorControl_KGL::moveTo(float p)
{
    // Compared with the stored position, so a slow creep of tiny changes still gets through once
    // it adds up to more than the threshold. NaN and infinity are turned away here, so setValue
    // and setStepIndex cannot store them.
    if (!std::isfinite(p) || !(std::fabs(p - position) > samePosition))
        return;
    position = p;
    invalidate(0);
}

void SelectorControl_KGL::setValue(float newValue)
{
    // An empty range would divide by zero. Beyond the range the position leaves 0 to 1: value 12
    // in 0 to 10 gives 1.2, which is clamped when it is drawn or reported.
    if (std::isnan(newValue) || maximum == minimum)
        return;
    moveTo((newValue - minimum) / (maximum - minimum));
}

void SelectorControl_KGL::setStepIndex(std::uint32_t index)
{
    moveTo(clamp01(static_cast<float>(index) / stepCount(steps)));
}

void SelectorControl_KGL::setMinimum(float value)
{
    if (value == minimum)
        return;
    // The position stays, so the value shifts with the range: halfway through 0 to 10 in 10 steps
    // is 5, and with a minimum of -10 it becomes 0.
    minimum = value;
    invalidate(0);
}

void SelectorControl_KGL::setMaximum(float value)
{
    if (value == maximum)
        return;
    maximum = value;
    invalidate(0);
}

void SelectorControl_KGL::setSteps(std::uint32_t count)
{
    if (count == steps)
        return;
    steps = count;
    invalidate(0);
}

// --- look ---

void SelectorControl_KGL::setLayoutFlag(std::uint8_t& flag, bool on)
{
    if ((flag != 0) == on)
        return;
    flag = on ? 1 : 0;
    refit();
    invalidate(0);
}

void SelectorControl_KGL::setFrameMode(bool on)
{
    setLayoutFlag(frameMode, on);
}

void SelectorControl_KGL::setVertical(bool on)
{
    setLayoutFlag(vertical, on);
}

void SelectorControl_KGL::setDisabledFrame(bool on)
{
    setLayoutFlag(disabledFrame, on);
}

void SelectorControl_KGL::setPicture(std::uint32_t id)
{
    // The same id goes through again as long as its picture is not loaded.
    if (id == picture.getId() && picture.isLoaded())
        return;
    // The old picture goes back to the manager, the new one is fetched when
    // attached.
    setPictureRefId(picture, id);
    if (!getOwner())
        return;
    refit();
    invalidate(0);
}

void SelectorControl_KGL::setBackgroundMode(std::uint32_t mode)
{
    if (!background.setMode(mode))
        return;
    attachPanelItem(background);
    invalidate(0);
}

void SelectorControl_KGL::setBackgroundPicture(std::uint32_t id)
{
    ControlOwner_KGL* form = getOwner();
    if (!background.setPictureId(id, form ? form->getPictureManager() : nullptr, true))
        return;
    attachPanelItem(background);
    invalidate(0);
}

void SelectorControl_KGL::refit()
{
    const Picture_UIA* p = picture.get();
    if (!p)
        return;
    Rect r = getRect();
    const std::int32_t right = RectTools_KGL::saturate(static_cast<std::int64_t>(r.left) + p->getFrameWidth());
    const std::int32_t bottom = RectTools_KGL::saturate(static_cast<std::int64_t>(r.top) + p->getFrameHeight());
    // The top left corner stays. A frame of 32 by 40 sets both sizes in frame mode; as a handle it
    // sets the width of a vertical track or the height of a horizontal one, and the track length
    // stays free.
    if (frameMode) {
        r.right = right;
        r.bottom = bottom;
    } else if (vertical) {
        r.right = right;
    } else {
        r.bottom = bottom;
    }
    setRect(r);
}

void SelectorControl_KGL::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    attachPictureRef(picture);
    attachPanelItem(background);
    // Last, since it takes its measurements from the picture attached above.
    refit();
}

void SelectorControl_KGL::detachOwner()
{
    detachPanelItem(background);
    detachPictureRef(picture);
    Control_KGL::detachOwner();
}

std::uint32_t SelectorControl_KGL::frameToShow() const
{
    const Picture_UIA* p = picture.get();
    if (!p)
        return 0;
    const std::uint32_t frames = std::max<std::uint32_t>(p->getFrameCount(), 1);
    if (!isEnabled() && disabledFrame)
        return frames - 1;
    // With 65 frames and a disabled frame the last usable one is 63, and position 0.5 shows frame
    // 31. A strip of one frame has none to set aside, so the subtraction is left out and does not
    // wrap below zero.
    const std::uint32_t last = frames - 1 - (disabledFrame && frames > 1 ? 1 : 0);
    // Truncated, not rounded: the last frame shows only at the very end.
    return static_cast<std::uint32_t>(static_cast<float>(last) * clamp01(position));
}

void SelectorControl_KGL::draw(Picture_UIA* target)
{
    if (!target)
        return;
    const Rect& r = getRect();
    background.draw(*target, r, 0, r);
    if (const Picture_UIA* p = picture.get()) {
        if (frameMode) {
            target->drawPictureFrame(r.left, r.top, *p, frameToShow(), nullptr);
        } else {
            const float at = clamp01(position);
            // A handle picture holds its disabled look in frame 1, not in the last frame as a
            // strip does.
            const std::uint32_t handleFrame = !isEnabled() && disabledFrame ? 1 : 0;
            if (vertical) {
                // In a height of 100 a handle of 20 has a travel of 80: position 0 puts it at row
                // 80 and position 1 at row 1, counted from the rect's top.
                const float travel = static_cast<float>(getHeight()) - static_cast<float>(p->getFrameHeight());
                // Position 0 puts the handle's bottom on the rect's bottom,
                // position 1 its top one pixel below the rect's top.
                const std::int32_t y = truncToInt32_GP(static_cast<double>(r.top) + travel - at * (travel - 1.0f));
                target->drawPictureFrame(r.left, y, *p, handleFrame, nullptr);
            } else {
                const float travel =
                    static_cast<float>(getWidth()) - static_cast<float>(p->getFrameWidth()) - 1.0f;
                const std::int32_t x = truncToInt32_GP(static_cast<double>(r.left) + travel * at);
                target->drawPictureFrame(x, r.top, *p, handleFrame, nullptr);
            }
        }
    }
    if (isFocused() || isMarked())
        Control_KGL::draw(target);
}

// --- dragging ---

float SelectorControl_KGL::dragPosition(const MouseEvent& event, bool start)
{
    switch (dragMode) {
    case dragRelative:
        // A press only sets the anchor, so the relative mode does not jump to the pointer; the
        // other modes do not use start.
        if (start) {
            dragAnchor = position;
            dragLastCoord = vertical ? event.y : event.x;
            return position;
        }
        return relativePosition(event);
    case dragAbsolute:
        return absolutePosition(event);
    case dragRotary:
        return rotaryPosition(event);
    default:
        return position;
    }
}

float SelectorControl_KGL::relativePosition(const MouseEvent& event)
{
    const std::int32_t coord = vertical ? event.y : event.x;
    // The whole track is one pixel less than the rect; a one-pixel control
    // has no track to divide by.
    const std::int32_t span = (vertical ? getHeight() : getWidth()) - 1;
    if (span <= 0)
        return position;
    float s = sensitivity;
    if (event.modifiers & Modifier_UIA::shift)
        s *= fineDrag;
    // On a track of 100 pixels with sensitivity 1, 10 pixels move the position by 0.1, or by 0.02
    // with Shift. Screen rows grow downwards, so the vertical case subtracts.
    const float moved = s * static_cast<float>(static_cast<std::int64_t>(coord) - dragLastCoord) /
                        static_cast<float>(span);
    const float p = vertical ? dragAnchor - moved : dragAnchor + moved;
    if (!std::isfinite(p))
        return position;
    // Past an end the anchor stays: the pointer must come back to where the
    // end was reached before the position moves again.
    if (p > 1.0f)
        return 1.0f;
    if (p < 0.0f)
        return 0.0f;
    dragAnchor = p;
    dragLastCoord = coord;
    return p;
}

float SelectorControl_KGL::absolutePosition(const MouseEvent& event) const
{
    const Rect& r = getRect();
    const std::int64_t span = vertical ? getHeight() : getWidth();
    const std::int64_t track = span - 2 * static_cast<std::int64_t>(margin) - 1;
    // Margins that leave no track: the pointer has nothing to point at.
    if (track <= 0)
        return position;
    // With a width of 100 and a margin of 8 the track is 83: x 8 gives 0 and x 91 gives 1, counted
    // from the rect's left side. Vertically the upper end is 1.
    float p = 0.0f;
    if (vertical)
        p = 1.0f - static_cast<float>(static_cast<std::int64_t>(event.y) - r.top - margin) / static_cast<float>(track);
    else
        p = static_cast<float>(static_cast<std::int64_t>(event.x) - r.left - margin) / static_cast<float>(track);
    return clamp01(p);
}

float SelectorControl_KGL::rotaryPosition(const MouseEvent& event) const
{
    const Rect& r = getRect();
    float dx = static_cast<float>(static_cast<std::int64_t>(event.x) - (static_cast<std::int64_t>(r.left) - rotaryOffsetX));
    float dy = static_cast<float>(static_cast<std::int64_t>(event.y) - (static_cast<std::int64_t>(r.top) - rotaryOffsetY));
    const bool leftOfOrigin = dx < 0.0f;
    const bool aboveOrigin = dy < 0.0f;
    if (leftOfOrigin)
        dx = static_cast<float>(getWidth()) - dx;
    if (aboveOrigin)
        dy = static_cast<float>(getHeight()) - dy;
    float vx = dx / dialRadius - 1.0f;
    float vy = 1.0f - dy / dialRadius;
    float angle = 0.0f;
    const float length = std::sqrt(vx * vx + vy * vy);
    // At the very centre there is no direction; the angle stays 0 and nothing is divided by zero.
    if (length > 0.0f) {
        vx /= length;
        vy /= length;
        // 0 at the bottom, 0.25 left, 0.5 at the top, 0.75 right: clockwise.
        angle = std::acos(std::clamp(-vy, -1.0f, 1.0f)) / (2.0f * std::numbers::pi_v<float>);
        // acos covers half a turn, so straight left and straight right both give 0.25; the right
        // half is mirrored, which makes it 0.75.
        if (!leftOfOrigin && dx > dialRadius)
            angle = 1.0f - angle;
    }
    if (aboveOrigin) {
        angle = 0.5f - angle;
        if (angle < 0.0f)
            angle += 1.0f;
    }
    if (angle >= 1.0f || angle < 0.0f)
        angle = 0.0f;
    // No jump across the gap at the bottom unless wrapping is allowed.
    if (!rotaryWrap && ((angle >= 0.75f && position <= 0.25f) || (angle <= 0.25f && position >= 0.75f)))
        return position;
    return angle;
}

// --- input ---

void SelectorControl_KGL::notifyChange(std::uint32_t source, const void* event)
{
    // The index and the value come from the position, so callers store it first. The record lives
    // on the stack and is gone when this method returns; a receiver that needs it longer must copy
    // it.
    SelectorNotification record{source, event, getStepIndex(), getValue()};
    notify(ControlMessage_KGL::changed, &record, false);
}

bool SelectorControl_KGL::handleKey(const void* data)
{
    const auto* key = static_cast<const KeyEvent*>(data);
    if (!key || !keysEnabled || !isFocused())
        return false;
    const float value = getValue();
    float wanted = value;
    // A key that yields no new value answers false, and handleMessage falls back on the base
    // class's answer.
    if (!ValueKeys_KGL::valueForKey(key->key, value, (maximum - minimum) / stepCount(steps), minimum, maximum,
                                    wanted) ||
        wanted == value)
        return false;
    setValue(wanted);
    notifyChange(EventNumber_UIA::keyDown, data);
    return true;
}

bool SelectorControl_KGL::handleMessage(std::uint32_t message, void* data)
{
    // The same number that notifyChange sends out; coming in, it ends a drag, and the base class
    // does not see it.
    if (message == ControlMessage_KGL::changed) {
        if (hasCapture())
            releaseCapture();
        return true;
    }
    const bool baseAnswer = Control_KGL::handleMessage(message, data);
    const auto* event = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!event)
            return baseAnswer;
        if (event->action == MouseAction_UIA::press) {
            const float p = dragPosition(*event, true);
            const bool moved = p != position;
            // Set directly, without moveTo's threshold, so the smallest drag step counts. The new
            // position is in place before the notification reads it.
            position = p;
            notifyChange(message, event);
            setCapture();
            if (moved)
                invalidate(0);
        } else {
            // Goes to zero only if it lies inside the range: for -1 to 1 that is position 0.5.
            if (event->button == MouseButton_UIA::left && event->action == MouseAction_UIA::doubleClick &&
                minimum < 0.0f && maximum > 0.0f)
                setValue(0.0f);
            notifyChange(message, event);
            if (hasCapture())
                releaseCapture();
        }
        return true;

    case EventNumber_UIA::mouseMove: {
        if (!event || !hasCapture())
            return baseAnswer;
        const float p = dragPosition(*event, false);
        if (p != position) {
            position = p;
            notifyChange(message, event);
            invalidate(0);
        }
        return true;
    }

    case EventNumber_UIA::mouseWheel: {
        if (!event)
            return baseAnswer;
        // One notch of 120 moves the position by 0.1; with Shift it moves by 1, the whole range.
        float d = static_cast<float>(event->delta) / wheelNotch;
        if (!(event->modifiers & Modifier_UIA::shift))
            d *= wheelFraction;
        const float p = clamp01(position + d);
        if (std::fabs(p - position) > samePosition)
            position = p;
        // Reported and redrawn even at an end, so the panel shows the value.
        notifyChange(message, event);
        invalidate(0);
        return true;
    }

    case EventNumber_UIA::keyDown:
        return handleKey(data) || baseAnswer;

    default:
        return baseAnswer;
    }
}

// --- stream data ---

bool SelectorControl_KGL::read(Stream_GP& stream)
{
    if (!Control_KGL::read(stream))
        return false;
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream) || version < 7 || version > streamVersion)
        return false;

    // The present settings stand in for what a version does not store. vertical and dragMode start
    // from constants, because each version's reader sets both.
    SelectorRecord r{picture.getId(), minimum, maximum, steps, frameMode, 1, keysEnabled, disabledFrame, 0,
                     sensitivity, margin, rotaryOffsetX, rotaryOffsetY, rotaryWrap};
    // The background is read aside; a record that carries none keeps it.
    PanelItem_KGL look;
    look.setMode(background.getMode());
    look.setColour(background.getColour());
    look.setPictureId(background.getPictureId(), nullptr, false);
    bool ok = true;
    if (version >= 10) {
        stream.readUInt32();
        r.pictureId = stream.readUInt32();
        // Version 11 differs from 10 by the background between the picture id and the rest.
        if (version == 11 && isStreamGood(stream))
            ok = look.read(stream);
        if (ok)
            readVersion10(stream, r);
    } else if (version == 9) {
        ok = readVersion9(stream, r);
    } else if (version == 8) {
        readVersion8(stream, r);
    } else {
        readVersion7(stream, r);
    }
    // Up to here only the base data has been taken over; a short or bad record leaves the
    // selector's own settings alone.
    if (!ok || !isStreamGood(stream))
        return false;

    ControlOwner_KGL* form = getOwner();
    background.setMode(look.getMode());
    background.setColour(look.getColour());
    background.setPictureId(look.getPictureId(), form ? form->getPictureManager() : nullptr, true);
    // Version 7 keeps the range the selector had.
    if (version != 7) {
        minimum = r.minimum;
        maximum = r.maximum;
    }
    steps = r.steps;
    frameMode = r.frameMode;
    vertical = r.vertical;
    keysEnabled = r.keysEnabled;
    disabledFrame = r.disabledFrame;
    dragMode = r.dragMode;
    sensitivity = r.sensitivity;
    margin = r.margin;
    rotaryOffsetX = r.rotaryOffsetX;
    rotaryOffsetY = r.rotaryOffsetY;
    rotaryWrap = r.rotaryWrap;
    if (version >= 10) {
        // Read into a detached selector: only stored, attachment fetches it.
        setPictureRefId(picture, r.pictureId);
    } else {
        setPicture(r.pictureId);
    }
    // Comes after the flags and the picture, since it measures by both. The position is not part
    // of the record, so the value reported afterwards follows from the old position in the new
    // range.
    refit();
    invalidate(0);
    return true;
}

bool SelectorControl_KGL::write(Stream_GP& stream)
{
    if (!Control_KGL::write(stream))
        return false;
    stream.writeUInt32(streamVersion);
    // read skips this word, yet it must stay, or the picture id would be read from the wrong
    // place.
    stream.writeUInt32(1);
    stream.writeUInt32(picture.getId());
    background.write(stream);
    stream.writeFloat(minimum);
    stream.writeFloat(maximum);
    stream.writeUInt32(steps);
    stream.writeUInt8(frameMode);
    stream.writeUInt8(vertical);
    stream.writeUInt8(keysEnabled);
    stream.writeUInt8(disabledFrame);
    stream.writeUInt32(dragMode);
    stream.writeFloat(sensitivity);
    stream.writeUInt32(margin);
    stream.writeInt32(rotaryOffsetX);
    stream.writeInt32(rotaryOffsetY);
    stream.writeUInt8(rotaryWrap);
    return isStreamGood(stream);
}
