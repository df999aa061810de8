#pragma once

#include <cstdint>

#include "Framework/ResourceRef.h"
#include "controls/QDSelectorKnob.h"

class Picture_UIA;
class SibrantForm;

// The knob of every modulatable parameter. Besides its value it shows the
// range over which the modulation sources move the parameter, from
// centre - negativeDepth to centre + positiveDepth (0..1):
//  - as a film-strip knob through two range strips drawn over the knob:
//    the low strip's frame shows where the range starts, the high strip's
//    where it ends (pictures 155 and 1 for knobs wider than 35 pixels, 153
//    and 3 for the small ones);
//  - as a slider by a 2-pixel bar in barColour along one edge.
// A right press opens the panel's full context menu (MIDI learn and the
// modulation sources); an Alt-click restores defaultValue, or 0.5 (no
// modulation) while the instrument assigns modulation.
class QDDepthKnob : public QDSelectorKnob
{
public:
    static constexpr std::uint32_t largeKnobWidth = 35;
    static constexpr std::uint32_t largeRangeLow = 155;
    static constexpr std::uint32_t largeRangeHigh = 1;
    static constexpr std::uint32_t smallRangeLow = 153;
    static constexpr std::uint32_t smallRangeHigh = 3;
    static constexpr std::uint32_t defaultRangeFrames = 128;
    static constexpr std::uint32_t defaultBarColour = 0xFFFBB728u;

    // Replaces the "Selector" placeholder with that id, as the knob factory
    // does (QDSelectorKnob::create).
    static QDDepthKnob* create(SibrantForm* form, std::uint32_t id);

    QDDepthKnob();
    ~QDDepthKnob() override;

    bool handleMessage(std::uint32_t message, void* data) override;
    // The knob's attachment, then the range 0..1 and, in frame mode, the
    // range strips that fit the knob's width.
    void attachOwner(ControlOwner_KGL* form) override;
    // Hands the range strips back, then the selector's detachment.
    void detachOwner() override;
    // The selector's drawing, then the range.
    void draw(Picture_UIA* picture) override;

    // Depths are kept to 0..1; every change redraws the knob.
    // centre and the knob's value become v.
    void setCentre(float v);
    void setRange(float negative, float positive, float v);
    // The knob's value becomes v; the centre stays.
    void setRangeKeepCentre(float negative, float positive, float v);
    // An amount being assigned, v 0..1 for -1..+1: shown as "%1.2f" in the
    // value display; a bipolar source moves both ways by |amount|, another
    // one only the side of the amount's sign.
    void setDepthValue(float v, bool bipolar);
    void setPositiveDepth(float depth);
    void setNegativeDepth(float depth);
    // A changed id gives the loaded strip back; strips are loaded while the
    // knob is attached (id 0: none). rangeFrames follows the low strip.
    void setRangePictures(std::uint32_t lowId, std::uint32_t highId);

    void setBarOnLeft(bool on) { barOnLeft = on; }
    void setBarOnTop(bool on) { barOnTop = on; }
    void setBarColour(std::uint32_t argb) { barColour = argb; }

    float getCentre() const { return centre; }
    float getNegativeDepth() const { return negativeDepth; }
    float getPositiveDepth() const { return positiveDepth; }
    std::uint32_t getRangePictureLow() const { return rangePictureLow.getId(); }
    std::uint32_t getRangePictureHigh() const { return rangePictureHigh.getId(); }
    std::uint32_t getRangeFrames() const { return rangeFrames; }
    bool getBarOnLeft() const { return barOnLeft; }
    bool getBarOnTop() const { return barOnTop; }
    std::uint32_t getBarColour() const { return barColour; }

    // The frames of the two strips the range shows (frame mode).
    std::uint32_t lowFrame() const;
    std::uint32_t highFrame() const;

private:
    PictureRef rangePictureLow;
    PictureRef rangePictureHigh;
    std::uint32_t rangeFrames = defaultRangeFrames;
    bool barOnLeft = false;
    bool barOnTop = false;
    float centre = 0.0f;
    float negativeDepth = 0.0f;
    float positiveDepth = 0.0f;
    std::uint32_t barColour = defaultBarColour;

    void updateRangeFrames();
    std::uint32_t rangeFrame(float at) const;
    void drawHorizontalBar(Picture_UIA& picture) const;
    void drawVerticalBar(Picture_UIA& picture) const;
};
