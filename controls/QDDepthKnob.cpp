/*
 * Lays the modulation range of a parameter over a selector knob, as strip frames or as a thin bar.
 * The setters store the centre and the two depths and ask for a redraw; draw lets the selector
 * paint first, then turns the three numbers into frames or pixels. Depths are clamped when stored,
 * while centre is kept as given and clamped where it is used.
 */
#include "controls/QDDepthKnob.h"

#include "Events/Events_UIA.h"
#include "GDI/Picture_UIA.h"
#include "forms/Sibrant/SibrantForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 0..1; NaN (a damaged amount) counts as 0.
float unit(float v)
{
    // std::clamp hands NaN back unchanged, and converting NaN to an integer is undefined in C++,
    // so it is caught first.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// The pixels of a part (kept to 0..1) of a length, truncated toward zero.
std::int32_t share(std::int32_t length, float part)
{
    return static_cast<std::int32_t>(static_cast<float>(length) * unit(part));
}

} // namespace

QDDepthKnob* QDDepthKnob::create(SibrantForm* form, std::uint32_t id)
{
    return createKnob<QDDepthKnob>(form, id);
}

QDDepthKnob::QDDepthKnob() = default;

QDDepthKnob::~QDDepthKnob() = default;

bool QDDepthKnob::handleMessage(std::uint32_t message, void* data)
{
    const auto* event = static_cast<const MouseEvent*>(data);
    // The event is read only once the message number shows that data is a MouseEvent.
    if (message != EventNumber_UIA::mouseButton || !event || event->action == MouseAction_UIA::release)
        return QDSelectorKnob::handleMessage(message, data);
    SibrantForm* panel = getOwnerForm();
    // Alt is tested before the button, so an Alt-click with the right button resets the knob
    // instead of opening the context menu.
    if (event->modifiers & Modifier_UIA::alt) {
        // An amount of 0 while modulation is assigned.
        const bool assigning = panel && panel->isAssignMode();
        return resetTo(assigning ? 0.5f : getDefaultValue(), event);
    }
    if (event->button == MouseButton_UIA::right) {
        if (panel)
            panel->openContextMenu(event->x, event->y, this);
        return true;
    }
    return QDSelectorKnob::handleMessage(message, data);
}

void QDDepthKnob::attachOwner(ControlOwner_KGL* form)
{
    QDSelectorKnob::attachOwner(form);
    setMinimum(0.0f);
    setMaximum(1.0f);
    setRotaryWrap(false);
    if (getFrameMode()) {
        // A knob exactly 35 wide takes the small strips, one of 36 the large ones. In frame mode,
        // ids set before attaching are replaced here.
        const bool large = getWidth() > static_cast<std::int32_t>(largeKnobWidth);
        setRangePictures(large ? largeRangeLow : smallRangeLow, large ? largeRangeHigh : smallRangeHigh);
    }
    attachPictureRef(rangePictureLow);
    attachPictureRef(rangePictureHigh);
    // setRangePictures ran before the strips were attached, so the frame count is read once more.
    updateRangeFrames();
}

void QDDepthKnob::detachOwner()
{
    detachPictureRef(rangePictureLow);
    detachPictureRef(rangePictureHigh);
    QDSelectorKnob::detachOwner();
}

void QDDepthKnob::setRangePictures(std::uint32_t lowId, std::uint32_t highId)
{
    setPictureRefId(rangePictureLow, lowId);
    setPictureRefId(rangePictureHigh, highId);
    updateRangeFrames();
    invalidate(0);
}

void QDDepthKnob::updateRangeFrames()
{
    // Without a low strip the earlier count stays. The minimum of 1 keeps rangeFrames - 1 from
    // wrapping round in rangeFrame.
    if (const Picture_UIA* low = rangePictureLow.get())
        rangeFrames = std::max<std::uint32_t>(low->getFrameCount(), 1);
}

void QDDepthKnob::setCentre(float v)
{
    centre = v;
    setValue(v);
    invalidate(0);
}

void QDDepthKnob::setRange(float negative, float positive, float v)
{
    centre = v;
    setRangeKeepCentre(negative, positive, v);
}

void QDDepthKnob::setRangeKeepCentre(float negative, float positive, float v)
{
    negativeDepth = unit(negative);
    positiveDepth = unit(positive);
    setValue(v);
    invalidate(0);
}

void QDDepthKnob::setDepthValue(float v, bool bipolar)
{
    char text[32];
    std::snprintf(text, sizeof text, "%1.2f", static_cast<double>(v));
    showValueText(text);
    const float amount = (unit(v) - 0.5f) * 2.0f;
    // A v of 0.25 gives the amount -0.5: a bipolar source sets both depths to 0.5, another one
    // sets negativeDepth to 0.5 and leaves positiveDepth as it was.
    if (bipolar)
        negativeDepth = positiveDepth = std::fabs(amount);
    else if (amount < 0.0f)
        negativeDepth = -amount;
    else
        positiveDepth = amount;
    invalidate(0);
}

void QDDepthKnob::setPositiveDepth(float depth)
{
    positiveDepth = unit(depth);
    invalidate(0);
}

void QDDepthKnob::setNegativeDepth(float depth)
{
    negativeDepth = unit(depth);
    invalidate(0);
}

std::uint32_t QDDepthKnob::rangeFrame(float at) const
{
    const std::uint32_t last = rangeFrames - 1;
    return std::min(last, static_cast<std::uint32_t>(unit(at) * static_cast<float>(last)));
}

std::uint32_t QDDepthKnob::lowFrame() const
{
    return rangeFrame(unit(centre - negativeDepth));
}

std::uint32_t QDDepthKnob::highFrame() const
{
    // The high strip counts backwards: centre 0.5 with depth 0.25 ends at 0.75, and 1 - 0.75 of
    // the last frame 127 is 31.75, so frame 31. A range that reaches 1 picks frame 0.
    return rangeFrame(1.0f - unit(centre + positiveDepth));
}

void QDDepthKnob::draw(Picture_UIA* picture)
{
    QDSelectorKnob::draw(picture);
    if (!picture)
        return;
    if (getFrameMode()) {
        const Picture_UIA* low = rangePictureLow.get();
        if (!low)
            return;
        const Rect& r = getRect();
        picture->drawPictureFrame(r.left, r.top, *low, lowFrame(), nullptr);
        if (const Picture_UIA* high = rangePictureHigh.get())
            picture->drawPictureFrame(r.left, r.top, *high, highFrame(), nullptr);
    } else if (getVertical()) {
        drawVerticalBar(*picture);
    } else {
        drawHorizontalBar(*picture);
    }
}

void QDDepthKnob::drawHorizontalBar(Picture_UIA& picture) const
{
    if (negativeDepth <= 0.0f && positiveDepth <= 0.0f)
        return;
    const Rect& r = getRect();
    const std::int32_t y = barOnTop ? r.top + 2 : r.bottom - 4;
    const std::int32_t travel = getWidth() - 16;
    // A margin of 8 pixels at each end leaves width - 16 of travel. At width 116 with centre 0.5
    // and both depths 0.25, cx is left + 58 and the bar runs from left + 33 to left + 83.
    std::int32_t cx = std::min(r.right, r.left + share(travel, centre) + 8);
    const std::int32_t from = std::max(r.left, cx - share(travel, negativeDepth));
    picture.fillRect(from, y, cx - from, 2, barColour);
    cx = std::max(cx, r.left);
    const std::int32_t to = std::min(r.right, cx + share(travel, positiveDepth));
    picture.fillRect(cx, y, to - cx, 2, barColour);
}

void QDDepthKnob::drawVerticalBar(Picture_UIA& picture) const
{
    const Rect& r = getRect();
    const std::int32_t x = barOnLeft ? r.left + 2 : r.right - 4;
    const std::int32_t travel = getHeight() - 16;
    std::int32_t cy = std::min(r.bottom, r.bottom - (share(travel, centre) + 8));
    // Values grow upwards, so positiveDepth sets the top edge. At height 116 with centre 0.5 and
    // both depths 0.25 the bar spans bottom - 83 to bottom - 33.
    const std::int32_t top = std::max(r.top, cy - share(travel, positiveDepth));
    picture.fillRect(x, top, 2, cy - top, barColour);
    cy = std::max(cy, r.top);
    const std::int32_t bottom = std::min(r.bottom, cy + share(travel, negativeDepth));
    picture.fillRect(x, cy, 2, bottom - cy, barColour);
}
