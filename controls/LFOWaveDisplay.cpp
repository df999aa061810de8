/*
 * Converts a value to a pixel position in setValue and paints it as bar segments in draw. The
 * conversion uses the width taken in setRect, so the rectangle has to be set first; a later
 * setRect does not recompute the stored position.
 */
#include "controls/LFOWaveDisplay.h"

#include <algorithm>
#include <cmath>

#include "GDI/Picture_UIA.h"

LFOWaveDisplay::LFOWaveDisplay() = default;

LFOWaveDisplay::~LFOWaveDisplay() = default;

void LFOWaveDisplay::setRect(const Rect& r)
{
    Control_KGL::setRect(r);
    // Positions span 0 to twice this: a width of 100 gives 49, so 0..98.
    halfSpan_ = static_cast<float>(getWidth()) * 0.5f - 1.0f;
}

void LFOWaveDisplay::setValue(float value)
{
    float v = std::isnan(value) ? 0.0f : value;
    if (decibelMode_) {
        // 0 dB gives 1, the floor and below 0; silence has no logarithm.
        const float db = v > 0.0f ? 20.0f * std::log10(v) : floorDecibels;
        v = 1.0f - std::min(db / floorDecibels, 1.0f);
    }
    float position = 0.0f;
    if (bipolar_)
        position = halfSpan_ + std::clamp(v, -1.0f, 1.0f) * halfSpan_;
    else
        position = std::clamp(v, 0.0f, 1.0f) * 2.0f * halfSpan_;
    // A width of 0 makes halfSpan_ -1 and positions as low as -2, which are held at -1.
    const auto pixel = static_cast<std::int32_t>(std::max(position, -1.0f));
    if (pixel == position_)
        return;
    position_ = pixel;
    value_ = value;
    invalidate(0);
}

void LFOWaveDisplay::draw(Picture_UIA* picture)
{
    if (!picture)
        return;
    const Rect& r = getRect();
    const std::int32_t pitch = segmentWidth + segmentGap;
    const std::int32_t height = getHeight();
    // Integer division snaps the bar down to the start of its segment.
    std::int32_t x = r.left + (position_ / pitch) * pitch;
    picture->fillRect(x, r.top, segmentWidth, height, barColour);
    if (!decibelMode_)
        return;
    for (x -= pitch; x >= r.left; x -= pitch)
        picture->fillRect(x, r.top, segmentWidth, height, barColour);
}
