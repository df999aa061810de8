#pragma once

#include <cstdint>

#include "Control_KGL.h"

// A horizontal indicator of one control value: a two-pixel marker for an LFO
// output (bipolar, -1..1 around the middle) or an envelope or detector value
// (unipolar, 0..1 from the left), or, in decibel mode, a level meter of
// two-pixel segments from the left edge up to a linear level (0 dB fills it,
// -92 dB and below leaves it empty). The panel calls setValue on every tick.
// Nothing else is painted: the form shows between the segments.
//
// GUI thread only.
class LFOWaveDisplay : public Control_KGL
{
public:
    static constexpr std::uint32_t barColour = 0xFF85E1E1u;
    static constexpr std::int32_t segmentWidth = 2;
    static constexpr std::int32_t segmentGap = 1;
    // The level at the meter's left edge.
    static constexpr float floorDecibels = -92.0f;

    LFOWaveDisplay();
    ~LFOWaveDisplay() override;

    // The base's, then the half span.
    void setRect(const Rect& r) override;
    void draw(Picture_UIA* picture) override;

    void setBipolar(bool on) { bipolar_ = on; }
    bool isBipolar() const { return bipolar_; }
    void setDecibelMode(bool on) { decibelMode_ = on; }
    bool isDecibelMode() const { return decibelMode_; }
    // Moves the marker; repaints only when the marker's pixel changes. A
    // value that is not a number counts as 0 (in decibel mode: silence).
    void setValue(float value);
    float getValue() const { return value_; }
    std::int32_t getPosition() const { return position_; }

private:
    bool bipolar_ = true;
    bool decibelMode_ = false;
    float halfSpan_ = -1.0f;
    float value_ = 0.0f;
    std::int32_t position_ = 0;
};
