#pragma once

#include <cstdint>
#include <vector>

#include "controls/LumivantControl.h"

class LumivantVocoder;

// The wide display of an input panel. In spectrum mode it shows the
// channel's input spectrum as its base draws it; in group mode it shows the
// vocoder core's band groups of that channel: one bar per group, sized and
// coloured by the group's level, and a marker at every group boundary. It
// only displays; the mouse gives hover read-outs.
//
// The panel gives it the core and its channel, and on every tick the input
// spectra and the channel's group levels.
//
// GUI thread only; levels and group edges are read from the core while the
// audio thread writes them.
class LumivantBandMapEditor : public LumivantControl
{
public:
    static constexpr std::uint32_t markerColour = 0xFFFBB728u;
    static constexpr int maxGroups = 32;
    static constexpr int markerListCount = 6;

    struct GroupMarker
    {
        float position = 0.0f; // fraction of the map width
        bool fixed = false;    // the first marker, at the left edge
    };

    LumivantBandMapEditor();
    ~LumivantBandMapEditor() override;

    // The base's, then the group count from the core; the display area
    // becomes the control rectangle.
    void setRect(const Rect& r) override;
    void attachOwner(ControlOwner_KGL* form) override;
    void draw(Picture_UIA* picture) override;
    // The form stores nothing of this control.
    bool read(Stream_GP& stream) override;
    bool write(Stream_GP& stream) override;
    // The base's, then the markers again.
    void setFftSize(std::int32_t size) override;
    // Also false while the display's FFT size differs from the core's.
    bool isReady() const override;

    void showInfo(void* event) override;
    void updateMidiInfo(void* event) override;

    // The vocoder core; not owned, null computes nothing.
    void setVocoder(LumivantVocoder* core) { vocoder_ = core; }
    LumivantVocoder* getVocoder() const { return vocoder_; }
    // 1..32 (the band settings have 4 to 32 groups); others are ignored.
    void setGroupCount(std::int32_t count);
    std::int32_t getGroupCount() const { return groupCount_; }
    // In group mode: the first group-count values become the levels.
    void setGroupLevels(const float* levels);
    // In group mode: the levels of the channel, read from the core one at
    // a time (safe while the audio thread writes them).
    void readGroupLevels();
    void setGroupMode(bool on);
    bool isGroupMode() const { return groupMode_; }
    // Markers 1 .. group count - 1 from the core's current group edges.
    void refreshMarkers();
    const std::vector<GroupMarker>& getMarkers() const { return markers_[markerList_]; }
    // The x of a marker position (form coordinates).
    std::int32_t xOfMarker(float position) const;

private:
    void rebuildMarkers();

    std::vector<GroupMarker> markers_[markerListCount];
    LumivantVocoder* vocoder_ = nullptr;
    bool groupMode_ = false;
    float levels_[maxGroups] = {};
    std::int32_t groupCount_ = maxGroups;
    std::int32_t markerList_ = 0;
    Rect area_;
};
