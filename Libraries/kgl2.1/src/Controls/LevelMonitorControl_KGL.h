#pragma once

#include "Control_KGL.h"
#include "Framework/ResourceRef.h"

#include <cstdint>

// A meter: shows one frame of a multi-frame picture (a meter strip) chosen by
// the level, optionally with an overlay frame from the strip's last frames
// (the peak frames) drawn over it. Derived displays set the level on every
// timer tick; it redraws only when the frame changes.
//
// Stream data after the base data (version 3 written): u32 reserved (1),
// u32 picture id, u32 range, u32 peakFrames. Version 2: u32 ignored, u32
// picture id, three u32 ignored, u32 peakFrames, u32 range, u32 ignored.
class LevelMonitorControl_KGL : public Control_KGL
{
public:
    static constexpr std::uint32_t streamVersion = 3;
    static constexpr std::uint32_t defaultRange = 255;

    // "LevelMonitor" and the alias "levelMonitor.dll".
    static void registerType();

    LevelMonitorControl_KGL();
    ~LevelMonitorControl_KGL() override;

    // Fetches the picture when an id is set, splits its frames into level
    // and peak frames and takes the size of one frame.
    void attachOwner(ControlOwner_KGL* form) override;
    void detachOwner() override;
    void draw(Picture_UIA* picture) override;
    // Fails for the base data and for versions other than 2 and 3; a failed
    // read changes nothing. A range of 0 read from a stream is ignored.
    bool read(Stream_GP& stream) override;
    // Writes on after a failing base part; answers by the stream's state.
    bool write(Stream_GP& stream) override;

    // Both redraw only when the frame shown changes. A range of 0 is ignored:
    // the frame is found by dividing by it.
    void setLevel(std::uint32_t newLevel);
    void setRange(std::uint32_t newRange);
    // Releases the loaded picture and, when attached, fetches the new one;
    // then invalidates.
    void setPicture(std::uint32_t id);
    void setPeakFrames(std::uint32_t count) { peakFrames = count; }

    std::uint32_t getLevel() const { return level; }
    std::uint32_t getRange() const { return range; }
    std::uint32_t getPictureId() const { return picture.getId(); }
    std::uint32_t getLevelFrames() const { return levelFrames; }
    std::uint32_t getPeakFrames() const { return peakFrames; }
    std::uint32_t getLevelFrame() const { return levelFrame; }

private:
    PictureRef picture;
    std::uint32_t levelFrames = 0;
    std::uint32_t peakFrames = 0;
    std::uint32_t range = defaultRange;
    std::uint32_t level = 0;
    std::uint32_t levelFrame = 0;

    // levelFrame from level, range and levelFrames; answers whether it
    // changed.
    bool computeFrame();
};
