#include "Control_KGL.h"

#include "Common/Region_GP.h"
#include "Detail/ClipScope_KGL.h"
#include "Detail/RectTools_KGL.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlListener.h"
#include "Framework/ControlMessages_KGL.h"
#include "Framework/ControlOwner_KGL.h"
#include "Framework/TextPanelItem_KGL.h"
#include "FontManager_KGL.h"
#include "PictureManager_KGL.h"
#include "GDI/Picture_UIA.h"
#include "Streams/Storage_GP.h"
#include "Streams/Stream_GP.h"

#include <algorithm>

namespace {

RegionRect_GP toRegionRect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Edges follow the form's size; a rect read from a damaged resource may sit
// near the ends of the range, so the sum saturates instead of overflowing.
std::int32_t addSaturated(std::int32_t value, std::int32_t delta)
{
    return RectTools_KGL::saturate(static_cast<std::int64_t>(value) + delta);
}

// Old records carry the name they were made by as a short string; only its
// bytes are skipped, nothing is allocated for it.
void skipShortString(Stream_GP& stream)
{
    char skipped[255];
    const std::uint32_t length = stream.readUInt8();
    if (length > 0)
        stream.readBytes(skipped, length);
}

// Pictures and fonts of embedded items come from the owner's managers; a
// control without an owner has none and only keeps the ids.
PictureManager_KGL* picturesOf(const ControlOwner_KGL* owner)
{
    return owner ? owner->getPictureManager() : nullptr;
}

FontManager_KGL* fontsOf(const ControlOwner_KGL* owner)
{
    return owner ? owner->getFontManager() : nullptr;
}

} // namespace

Control_KGL::Control_KGL() = default;

Control_KGL::~Control_KGL() = default;

bool Control_KGL::isStreamGood(const Stream_GP& stream)
{
    return !stream.hasFailed();
}

bool Control_KGL::handleMessage(std::uint32_t message, void* data)
{
    switch (message) {
    case EventNumber_UIA::mouseButton: {
        const auto* event = static_cast<const MouseEvent*>(data);
        if (event && event->button == MouseButton_UIA::left && event->action != MouseAction_UIA::release && owner)
            owner->requestFocus(this, canFocus != 0);
        // The click still goes on to the control's own handling.
        return false;
    }
    case ControlMessage_KGL::focus:
        endEdit();
        return true;
    default:
        return EventTarget_UIA::handleMessage(message, data);
    }
}

void Control_KGL::setId(std::uint32_t newId)
{
    id = newId;
}

void Control_KGL::setLayer(std::uint32_t newLayer)
{
    // Out-of-range layers land on 6, not 7: layer 7 is where popups put
    // themselves, and a stray value must not lift a control to their level.
    if (newLayer > topLayer)
        newLayer = 6;
    if (newLayer == layer)
        return;
    layer = newLayer;
    if (owner)
        owner->controlLayerChanged(this);
}

void Control_KGL::bringToFront()
{
    if (owner)
        owner->bringControlToFront(this);
}

void Control_KGL::setRect(const Rect& r)
{
    if (r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom)
        return;
    invalidate(0);
    if (!owner) {
        rect = r;
        return;
    }
    // Only the uncovered part of the old area goes to the form: the new area
    // is drawn anyway because the control itself is invalid.
    Region_GP uncovered(toRegionRect(rect));
    const Region_GP newArea(toRegionRect(r));
    rect = r;
    Region_GP::subtract(uncovered, uncovered, newArea);
    owner->invalidateRegion(uncovered);
}

std::int32_t Control_KGL::getWidth() const
{
    return RectTools_KGL::extent(rect.left, rect.right);
}

std::int32_t Control_KGL::getHeight() const
{
    return RectTools_KGL::extent(rect.top, rect.bottom);
}

bool Control_KGL::isTransparent() const
{
    return transparent != 0;
}

void Control_KGL::setEnabled(bool on)
{
    if ((enabled != 0) == on)
        return;
    enabled = on ? 1 : 0;
    if (owner)
        owner->controlEnabledChanged(this);
}

void Control_KGL::setVisible(bool on)
{
    if ((visible != 0) == on)
        return;
    visible = on ? 1 : 0;
    if (owner)
        owner->controlVisibilityChanged(this);
    if (on)
        invalidate(0);
}

void Control_KGL::invalidate(std::uint32_t parts)
{
    invalidParts |= parts == 0 ? allParts : parts;
}

bool Control_KGL::getUpdateRegion(Region_GP& out, std::uint32_t parts)
{
    if (parts == 0)
        return false;
    out.setRect(toRegionRect(rect));
    return true;
}

std::uint32_t Control_KGL::takeInvalidParts()
{
    const std::uint32_t parts = invalidParts;
    invalidParts = 0;
    return parts;
}

void Control_KGL::attachOwner(ControlOwner_KGL* form)
{
    owner = form;
}

void Control_KGL::detachOwner()
{
    owner = nullptr;
}

void Control_KGL::onOwnerBroadcast() {}

void Control_KGL::draw(Picture_UIA*) {}

bool Control_KGL::paint(Picture_UIA* picture, const Region_GP& region)
{
    if (!picture)
        return true;
    const auto paintRect = [&](const RegionRect_GP& area) {
        // Back to the caller's origin and clip afterwards, clipping off when
        // it was off.
        ClipScope_KGL clip(*picture, Rect{area.left, area.top, area.right, area.bottom});
        draw(picture);
    };
    if (region.head) {
        for (const RegionNode_GP* node = region.head; node; node = node->next)
            paintRect(node->rect);
    } else if (!region.bounds.isEmpty()) {
        paintRect(region.bounds);
    }
    return true;
}

void Control_KGL::endEdit() {}

void Control_KGL::addListener(ControlListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void Control_KGL::removeListener(ControlListener* listener)
{
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

bool Control_KGL::notify(std::uint32_t message, void* data, bool stopAtFirst)
{
    // The count is taken once: listeners added during the round are not
    // reached. A listener may remove itself (or others) while it is called,
    // so every index is checked against the list as it is now.
    const std::size_t count = listeners.size();
    bool handled = false;
    for (std::size_t i = 0; i < count && i < listeners.size(); ++i) {
        handled = listeners[i]->onControlEvent(id, message, data) || handled;
        if (stopAtFirst && handled)
            return true;
    }
    return handled;
}

bool Control_KGL::notifyPair(std::uint32_t first, std::uint32_t second)
{
    ControlPairNotification record{first, second};
    return notify(ControlMessage_KGL::pair, &record, false);
}

void Control_KGL::setFocused(bool on)
{
    if (!canFocus)
        return;
    focused = on ? 1 : 0;
    if (!on)
        marked = 0;
    invalidate(0);
    ControlFocusNotification record;
    record.focused = focused;
    notify(ControlMessage_KGL::focus, &record, false);
}

Rect Control_KGL::getSizedRect(std::int32_t dx, std::int32_t dy) const
{
    Rect r = rect;
    switch (sizing & 0xF) {
    case 1:
        r.right = addSaturated(r.right, dx);
        break;
    case 2:
        r.left = addSaturated(r.left, dx);
        r.right = addSaturated(r.right, dx);
        break;
    default:
        break;
    }
    switch (sizing >> 4) {
    case 1:
        r.bottom = addSaturated(r.bottom, dy);
        break;
    case 2:
        r.top = addSaturated(r.top, dy);
        r.bottom = addSaturated(r.bottom, dy);
        break;
    default:
        break;
    }
    return r;
}

// --- services of the owner form ---

Picture_UIA* Control_KGL::getPicture(std::uint32_t pictureId)
{
    return owner ? owner->getPicture(pictureId) : nullptr;
}

void Control_KGL::releasePicture(std::uint32_t pictureId)
{
    if (owner)
        owner->releasePicture(pictureId);
}

void Control_KGL::setCapture()
{
    if (owner)
        owner->setCaptureControl(this);
}

void Control_KGL::releaseCapture()
{
    if (owner)
        owner->releaseCapture();
}

bool Control_KGL::hasCapture() const
{
    return owner && owner->getCaptureControl() == this;
}

void Control_KGL::startTimer(std::uint32_t cookie, std::uint32_t period)
{
    if (owner)
        owner->addTimer(this, cookie, period);
}

void Control_KGL::stopTimer(std::uint32_t cookie)
{
    if (owner)
        owner->removeTimer(this, cookie);
}

bool Control_KGL::isOwnTimer(std::uint32_t cookie) const
{
    return !owner || owner->isServingTimer(this, cookie);
}

void Control_KGL::setCursor(std::uint32_t cursor)
{
    if (owner)
        owner->setCursorControl(this, cursor);
}

void Control_KGL::resetCursor()
{
    if (owner)
        owner->resetCursorControl();
}

void Control_KGL::takeKeyboard()
{
    if (!owner)
        return;
    owner->requestFocus(this, true);
    owner->requestKeyboard(this, true);
}

void Control_KGL::releaseKeyboard()
{
    if (owner)
        owner->requestKeyboard(this, false);
}

bool Control_KGL::attachPictureRef(PictureRef& ref)
{
    return owner && ref.attach(picturesOf(owner), true);
}

void Control_KGL::detachPictureRef(PictureRef& ref)
{
    ref.release(picturesOf(owner));
}

bool Control_KGL::setPictureRefId(PictureRef& ref, std::uint32_t pictureId)
{
    return ref.setId(pictureId, picturesOf(owner), true);
}

bool Control_KGL::attachFontRef(FontRef& ref)
{
    return owner && ref.attach(fontsOf(owner), true);
}

void Control_KGL::detachFontRef(FontRef& ref)
{
    ref.release(fontsOf(owner));
}

bool Control_KGL::setFontRefId(FontRef& ref, std::uint32_t fontId)
{
    return ref.setId(fontId, fontsOf(owner), true);
}

bool Control_KGL::attachPanelItem(PanelItem_KGL& item)
{
    return owner && item.attach(picturesOf(owner), true);
}

void Control_KGL::detachPanelItem(PanelItem_KGL& item)
{
    item.release(picturesOf(owner));
}

bool Control_KGL::attachTextItem(TextItem_KGL& item)
{
    return owner && item.attach(fontsOf(owner), true);
}

void Control_KGL::detachTextItem(TextItem_KGL& item)
{
    item.release(fontsOf(owner));
}

bool Control_KGL::attachTextPanelItem(TextPanelItem_KGL& item)
{
    return owner && item.attach(picturesOf(owner), fontsOf(owner), true);
}

void Control_KGL::detachTextPanelItem(TextPanelItem_KGL& item)
{
    item.release(picturesOf(owner), fontsOf(owner));
}

// --- stream data ---

bool Control_KGL::write(Stream_GP& stream)
{
    stream.writeUInt32(streamVersion);
    stream.writeInt32(rect.left);
    stream.writeInt32(rect.top);
    stream.writeInt32(rect.right);
    stream.writeInt32(rect.bottom);
    stream.writeUInt8(transparent ? 1 : 0);
    stream.writeUInt32(sizing);
    stream.writeUInt32(layer);
    return isStreamGood(stream);
}

bool Control_KGL::read(Stream_GP& stream)
{
    const std::uint32_t version = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    if (version < streamVersion)
        return readOldVersion(stream, version);

    // Each value is applied once it is known to be whole, so a short record
    // keeps what it carried before the cut and nothing after it.
    Rect r;
    r.left = stream.readInt32();
    r.top = stream.readInt32();
    r.right = stream.readInt32();
    r.bottom = stream.readInt32();
    if (!isStreamGood(stream))
        return false;
    setRect(RectTools_KGL::sane(r));
    const std::uint32_t isTransparentByte = stream.readUInt8();
    if (!isStreamGood(stream))
        return false;
    transparent = isTransparentByte != 0 ? 1 : 0;
    const std::uint32_t sizingModes = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    sizing = sizingModes;
    // Stored as read, without the clamp of setLayer: old forms hold layers
    // above 7 and they must sort above layer 7.
    const std::uint32_t storedLayer = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    layer = storedLayer;
    return true;
}

// Versions 0 to 5 come from forms up to version 3, whose records carry the
// rect themselves; the rect is left alone here.
bool Control_KGL::readOldVersion(Stream_GP& stream, std::uint32_t version)
{
    skipShortString(stream);
    stream.readUInt32();
    if (version == 2)
        stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    sizing = 0;
    if (version < 3)
        return true;
    const std::uint32_t transparentWord = stream.readUInt32();
    if (!isStreamGood(stream))
        return false;
    transparent = transparentWord != 0 ? 1 : 0;
    if (version == 3)
        stream.readUInt32();
    else if (version == 5)
        sizing = stream.readUInt32();
    return isStreamGood(stream);
}
