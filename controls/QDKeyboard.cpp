/*
 * Maps mouse presses to the twelve keys of one octave, tells the listeners about key changes made
 * by the mouse and paints the pressed keys. keyAt searches a fixed table of areas that draw uses
 * too, so the painted keys match the sensitive ones. keyState_ holds 0 or a velocity per key and
 * must be changed before sendKey, which reads it for the record. heldKey_ carries a momentary
 * press over to its release.
 */
#include "controls/QDKeyboard.h"

#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"
#include "controls/HelpLineRouting.h"

namespace {

// Key 0 = C ... key 11 = B. The columns and rows between the areas belong to
// no key.
constexpr QDKeyboard::KeyArea keyAreas[QDKeyboard::keyCount] = {
    {{1, 1, 6, 24}, {1, 24, 10, 40}},    {{6, 1, 13, 24}, {}},  {{13, 1, 18, 24}, {11, 24, 20, 40}},
    {{18, 1, 25, 24}, {}},               {{25, 1, 30, 24}, {21, 24, 30, 40}},
    {{31, 1, 36, 24}, {31, 24, 40, 40}}, {{36, 1, 43, 24}, {}}, {{43, 1, 48, 24}, {41, 24, 52, 40}},
    {{48, 1, 55, 24}, {}},               {{55, 1, 60, 24}, {52, 24, 62, 40}},
    {{60, 1, 67, 24}, {}},               {{67, 1, 72, 24}, {63, 24, 72, 40}},
};

bool hits(const Rect& r, std::int32_t x, std::int32_t y)
{
    // Left and top count as inside, right and bottom do not: in the lower area of key 2, columns
    // 11 to 20, column 19 hits and column 20 misses.
    return !r.isEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

QDKeyboard::QDKeyboard() = default;

QDKeyboard::~QDKeyboard() = default;

const QDKeyboard::KeyArea& QDKeyboard::keyArea(int key)
{
    // An index out of range answers the area of key 0, so the reference is valid for any int.
    return keyAreas[key >= 0 && key < keyCount ? key : 0];
}

std::int32_t QDKeyboard::keyAt(std::int32_t x, std::int32_t y)
{
    for (int k = 0; k < keyCount; ++k)
        if (hits(keyAreas[k].upper, x, y) || hits(keyAreas[k].lower, x, y))
            return k;
    return -1;
}

void QDKeyboard::attachOwner(ControlOwner_KGL* form)
{
    Control_KGL::attachOwner(form);
    setPictureRefId(picture_, pictureId);
    attachPictureRef(picture_);
}

void QDKeyboard::detachOwner()
{
    detachPictureRef(picture_);
    Control_KGL::detachOwner();
}

void QDKeyboard::clearKeys()
{
    for (std::uint32_t& state : keyState_)
        state = 0;
}

void QDKeyboard::setMomentary(bool on)
{
    momentary_ = on;
    if (on)
        clearKeys();
}

void QDKeyboard::setKeyState(int key, std::uint32_t state)
{
    if (key >= 0 && key < keyCount)
        keyState_[key] = state;
}

std::uint32_t QDKeyboard::getKeyState(int key) const
{
    return key >= 0 && key < keyCount ? keyState_[key] : 0;
}

void QDKeyboard::sendKey(const MouseEvent* event, std::int32_t key)
{
    KeyboardNotification record;
    record.source = EventNumber_UIA::mouseButton;
    record.event = event;
    // Octave 3 and key 4 give note 3 x 12 + 4 = 40.
    record.note = static_cast<std::int32_t>(octave_ * 12) + key;
    record.velocity = keyState_[key];
    notify(keyMessage, &record, false);
}

bool QDKeyboard::handleMessage(std::uint32_t message, void* data)
{
    // Only the 100 numbers from mouseButton upwards are treated as mouse messages.
    if (message < EventNumber_UIA::mouseButton || message > EventNumber_UIA::mouseButton + 99)
        return Control_KGL::handleMessage(message, data);
    if (routeHelpLine(*this, message, data))
        return true;
    const auto* e = static_cast<const MouseEvent*>(data);
    switch (message) {
    case EventNumber_UIA::mouseButton:
        if (!e)
            break;
        if (e->action == MouseAction_UIA::release) {
            // The held key goes up wherever the pointer is now.
            if (heldKey_ >= 0) {
                // Toggle presses leave heldKey_ at -1, so their releases change nothing. The state
                // goes to 0 before sendKey, so that the record carries velocity 0.
                keyState_[heldKey_] = 0;
                releaseCapture();
                const std::int32_t key = heldKey_;
                sendKey(e, key);
                heldKey_ = -1;
                invalidate(0);
            }
            break;
        }
        // The event's position is in panel coordinates, while the key table is relative to the
        // control.
        if (const std::int32_t key = keyAt(e->x - getRect().left, e->y - getRect().top); key >= 0) {
            if (momentary_) {
                heldKey_ = key;
                keyState_[key] = pressVelocity;
                // With the capture, the release arrives here even when the pointer has left the
                // keyboard.
                setCapture();
            } else {
                keyState_[key] = keyState_[key] == 0 ? pressVelocity : 0;
            }
            sendKey(e, key);
            invalidate(0);
        }
        break;
    default:
        break;
    }
    return true;
}

void QDKeyboard::draw(Picture_UIA* target)
{
    if (!target)
        return;
    const Rect& r = getRect();
    if (const Picture_UIA* strip = picture_.get())
        target->drawPictureFrame(r.left, r.top, *strip, 0, nullptr);
    for (int k = 0; k < keyCount; ++k) {
        if (keyState_[k] == 0)
            continue;
        // One pixel narrower (and the lower part one lower), so the joints
        // between the keys stay visible.
        const Rect& upper = keyAreas[k].upper;
        // For key 0 the upper area, 1..6 by 1..24, is filled with 4 x 23 pixels and the lower one,
        // 1..10 by 24..40, with 8 x 15.
        target->fillRect(r.left + upper.left, r.top + upper.top, upper.right - upper.left - 1,
                         upper.bottom - upper.top, keyColour_);
        const Rect& lower = keyAreas[k].lower;
        if (!lower.isEmpty())
            target->fillRect(r.left + lower.left, r.top + lower.top, lower.right - lower.left - 1,
                             lower.bottom - lower.top - 1, keyColour_);
    }
}
