#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Control_KGL.h"
#include "Framework/ResourceRef.h"

class FileName_GP;

// An overview of a sample: one vertical line per pixel column between the
// lowest and the highest point of the sample there (the owner fills the two
// column arrays), over an amplitude grid, with a play-position line and the
// loop (file player) or the play region (wave synth) highlighted. After a
// failed load it shows the loader's error instead. With selection on, the
// left button drags the range start, the right button its end, and a double
// click selects everything; each change is reported as 100001 without data.
//
// Positions and ranges are fractions 0..1 of the sample.
//
// GUI thread only.
class QDWave : public Control_KGL
{
public:
    static constexpr std::uint32_t waveColour = 0xDD5B9E9Bu;
    static constexpr std::uint32_t peakColour = 0xFF85FFFFu;
    static constexpr std::uint32_t backgroundColour = 0xFF305A68u;
    static constexpr std::uint32_t outsideColour = 0x33AAAAAAu;
    static constexpr std::uint32_t middleLineColour = 0xDD008888u;
    static constexpr std::uint32_t gridColour = 0x44008888u;
    static constexpr std::uint32_t playColour = 0xAAFFFFFFu;
    static constexpr std::uint32_t loopColour = 0xAAFF0000u;
    static constexpr std::uint32_t messageFontId = 3;
    static constexpr std::int32_t messageLeft = 12;

    QDWave();
    ~QDWave() override;

    // Only while selectable, and only mouse messages: the selection.
    bool handleMessage(std::uint32_t message, void* data) override;
    // The base's, then both column arrays anew (zeroed) for the new width.
    void setRect(const Rect& r) override;
    // The base's, then the message font.
    void attachOwner(ControlOwner_KGL* form) override;
    // Gives the font back, then the base's. The column arrays stay, so the
    // owner may go on writing them.
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;

    // 0 shows the waveform; -1 and 1 to 4 show the loader's message for
    // that code followed by the file's name and extension (a blank when the
    // name is not a file's); other codes keep the message there was.
    void setLoadResult(std::int32_t code, const FileName_GP& file);
    std::int32_t getLoadResult() const { return loadResult_; }
    const std::string& getMessage() const { return message_; }

    void setPlayPosition(float position);
    void setLoop(float start, float end);
    void setLoopShown(bool shown);
    // The wave synth's play region from the loop, its flags and the play
    // position (the second flag and the seventh value only decide whether
    // anything changed).
    void setRegion(float loopStart, float loopEnd, bool loopOn, bool secondFlag, bool forward, bool wrap,
                   float seventh);
    void getSelection(float& start, float& end) const;
    void setFontId(std::uint32_t id);

    void setRegionMode(bool on);
    void setAmplitudeGrid(bool on);
    void setSelectable(bool on) { selectable_ = on; }
    bool isSelectable() const { return selectable_; }

    // The column arrays, one entry per pixel column: the rows (from the
    // control's top) of the line's two ends; the second end gets the peak
    // dot.
    std::int32_t* getColumnTops() { return tops_.data(); }
    std::int32_t* getColumnBottoms() { return bottoms_.data(); }
    std::int32_t getColumnCount() const { return static_cast<std::int32_t>(tops_.size()); }

    std::int32_t getPlayPixel() const { return playPixel_; }
    std::int32_t getLoopStartPixel() const { return loopStartPixel_; }
    std::int32_t getLoopEndPixel() const { return loopEndPixel_; }
    std::int32_t getRegionStartPixel() const { return regionStartPixel_; }
    std::int32_t getRegionEndPixel() const { return regionEndPixel_; }
    bool isLoopShown() const { return loopShown_; }

private:
    struct RegionCall
    {
        float loopStart, loopEnd;
        bool loopOn, secondFlag, forward, wrap;
        float seventh;
        bool operator==(const RegionCall&) const = default;
    };

    void computeLoopPixels(float start, float end);
    std::int32_t pixelOf(float fraction) const;
    void updateSelection(std::int32_t x);
    void drawGrid(Picture_UIA& target) const;
    void drawColumns(Picture_UIA& target) const;

    FontRef font_;
    std::string message_ = "hello world";
    std::int32_t loadResult_ = 0;
    bool regionMode_ = false;
    bool amplitudeGrid_ = true;
    bool selectable_ = false;
    bool dragging_ = false;
    bool draggingEnd_ = false;
    bool loopShown_ = true;
    std::int32_t playPixel_ = -1;
    std::int32_t loopStartPixel_ = -1;
    std::int32_t loopEndPixel_ = -1;
    std::int32_t regionStartPixel_ = 0;
    std::int32_t regionEndPixel_ = 0;
    float playPosition_ = 0.0f;
    float loopStart_ = 0.0f;
    float loopEnd_ = 0.0f;
    float selectionStart_ = 0.0f;
    float selectionEnd_ = 1.0f;
    bool hasRegionCall_ = false;
    RegionCall lastRegion_{};
    std::vector<std::int32_t> tops_;
    std::vector<std::int32_t> bottoms_;
};
