/*
 * Draws one bar per band group of the vocoder core and keeps the group markers in step with the
 * core's edges. Group edges arrive as bin numbers; refreshMarkers turns them into fractions of the
 * map width, and xOfMarker turns those into columns when painting. Levels are pushed in through
 * setGroupLevels or fetched by readGroupLevels, and wait in levels_ for the next draw. Outside
 * group mode, painting and name texts go to the base class.
 */
#include "controls/LumivantBandMapEditor.h"

#include <algorithm>
#include <cstdio>

#include "Events/Events_UIA.h"
#include "churns/LumivantVocoder.h"

LumivantBandMapEditor::LumivantBandMapEditor() : LumivantControl(1, 256, 0, 0) {}

LumivantBandMapEditor::~LumivantBandMapEditor() = default;

void LumivantBandMapEditor::setRect(const Rect& r)
{
    LumivantControl::setRect(r);
    // The clamp keeps the count within levels_ and at least 1, which rebuildMarkers needs for its
    // first element.
    if (vocoder_)
        groupCount_ = std::clamp(vocoder_->getBandCount(), 1, maxGroups);
    area_ = getRect();
    invalidate(0);
}

void LumivantBandMapEditor::attachOwner(ControlOwner_KGL* form)
{
    LumivantControl::attachOwner(form);
    area_ = getRect();
}

bool LumivantBandMapEditor::read(Stream_GP&)
{
    return true;
}

bool LumivantBandMapEditor::write(Stream_GP&)
{
    return true;
}

void LumivantBandMapEditor::setFftSize(std::int32_t size)
{
    LumivantControl::setFftSize(size);
    rebuildMarkers();
}

// Group edges are bin numbers of the core's FFT size, so with a different size here they would
// land on the wrong columns; draw paints nothing until both agree.
bool LumivantBandMapEditor::isReady() const
{
    if (!LumivantControl::isReady())
        return false;
    return !vocoder_ || vocoder_->getFftSize() == getFftSize();
}

void LumivantBandMapEditor::setGroupCount(std::int32_t count)
{
    if (count < 1 || count > maxGroups)
        return;
    groupCount_ = count;
    rebuildMarkers();
    invalidate(0);
}

// The array must hold at least groupCount_ values. Outside group mode the call changes nothing.
void LumivantBandMapEditor::setGroupLevels(const float* levels)
{
    if (!groupMode_ || !levels)
        return;
    std::copy(levels, levels + groupCount_, levels_);
    invalidate(0);
}

void LumivantBandMapEditor::readGroupLevels()
{
    if (!groupMode_ || !vocoder_)
        return;
    for (std::int32_t g = 0; g < groupCount_; ++g)
        levels_[g] = vocoder_->getGroupLevel(getChannel(), g);
    invalidate(0);
}

void LumivantBandMapEditor::setGroupMode(bool on)
{
    groupMode_ = on;
    invalidate(0);
}

// Starts again with groupCount_ markers at position 0, then lets refreshMarkers place all but the
// first. Without a core they stay at 0.
void LumivantBandMapEditor::rebuildMarkers()
{
    std::vector<GroupMarker>& list = markers_[markerList_];
    list.assign(static_cast<std::size_t>(groupCount_), GroupMarker{});
    list[0].fixed = true;
    refreshMarkers();
}

void LumivantBandMapEditor::refreshMarkers()
{
    std::vector<GroupMarker>& list = markers_[markerList_];
    if (!vocoder_ || list.empty())
        return;
    const float w = static_cast<float>(std::max(getPixelWidth(), 1));
    for (std::int32_t k = 1; k < groupCount_ && k < static_cast<std::int32_t>(list.size()); ++k) {
        // Marker k sits where group k - 1 ends. An edge at or past the bin count goes to the right
        // end, 1.0.
        const std::int32_t edge = vocoder_->getGroupEdge(getChannel(), k - 1);
        float position = 1.0f;
        if (edge < getBinCount())
            position = std::clamp(static_cast<float>(getBinEndPixel(std::max(edge, 0))) / w, 0.0f, 1.0f);
        list[static_cast<std::size_t>(k)].position = position;
    }
    invalidate(0);
}

// The clamp keeps position 1.0 on the map: with a width of 200, 0.5 gives column 100 and 1.0 gives
// 199, not 200.
std::int32_t LumivantBandMapEditor::xOfMarker(float position) const
{
    const std::int32_t w = std::max(getPixelWidth(), 1);
    const float x = std::clamp(static_cast<float>(w) * position, 0.0f, static_cast<float>(w - 1));
    return area_.left + static_cast<std::int32_t>(x);
}

void LumivantBandMapEditor::draw(Picture_UIA* picture)
{
    if (!picture || !isReady())
        return;
    if (!groupMode_) {
        LumivantControl::draw(picture);
        return;
    }
    const Rect& r = getRect();
    const std::int32_t height = getHeight();
    picture->fillRect(r.left, r.top, getWidth(), height, backgroundColour);
    if (picture->getWidth() == 0 || picture->getHeight() == 0)
        return;
    refreshMarkers();
    const std::vector<GroupMarker>& list = markers_[markerList_];
    // The count can change in setRect without the list being rebuilt, so the smaller of the two
    // bounds the loops.
    const std::int32_t count = std::min(groupCount_, static_cast<std::int32_t>(list.size()));
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t x0 = xOfMarker(list[static_cast<std::size_t>(k)].position);
        std::int32_t x1 = area_.right;
        // A bar ends at the next marker, the last one at the area's right edge. If the next marker
        // lies further left, the larger position makes the width zero and the bar is skipped.
        if (k + 1 < count)
            x1 = xOfMarker(std::max(list[static_cast<std::size_t>(k)].position,
                                    list[static_cast<std::size_t>(k) + 1].position));
        if (x1 <= x0)
            continue;
        float barHeight = 0.0f;
        std::int32_t colourIndex = 0;
        levelToHeight(levels_[k], barHeight, colourIndex);
        // The bar height is limited before the cast so that it fits an integer, and the top never
        // rises above the control.
        const std::int32_t top = std::max(r.bottom - static_cast<std::int32_t>(std::min(barHeight, 1.0e6f)), r.top);
        picture->fillRect(x0, top, x1 - x0, r.bottom - top, getTableColour(colourIndex));
    }
    // The boundaries; the fixed first marker is the area's left edge and is
    // not drawn.
    for (std::int32_t k = 1; k < count; ++k) {
        const std::int32_t x = xOfMarker(list[static_cast<std::size_t>(k)].position);
        if (x >= area_.left && x < area_.right)
            picture->drawVerticalLine(x, area_.top + 1, height - 1, markerColour);
    }
}

void LumivantBandMapEditor::showInfo(void* event)
{
    if (!groupMode_) {
        LumivantControl::showInfo(event);
        return;
    }
    char text[nameCapacity];
    std::snprintf(text, sizeof text, "groups: %s", getChannel() == 0 ? "A" : "B");
    setName(text);
    setHelp("group bandwidth editor");
}

void LumivantBandMapEditor::updateMidiInfo(void* event)
{
    if (!event)
        return;
    const auto& e = *static_cast<const MouseEvent*>(event);
    if (!groupMode_) {
        showLevelAt(e, area_);
        return;
    }
    const std::int32_t px = std::clamp(e.x - area_.left, 0, std::max(getPixelWidth() - 1, 0));
    // The group under the mouse is the first whose edge is at or above the column's last bin, so
    // an edge bin belongs to the group it closes.
    const std::int32_t bin = getPixelLastBin(px);
    std::int32_t group = groupCount_;
    for (std::int32_t g = 0; g < groupCount_; ++g)
        if (vocoder_ && vocoder_->getGroupEdge(getChannel(), g) >= bin) {
            group = g;
            break;
        }
    char text[valueTextCapacity];
    std::snprintf(text, sizeof text, "%1.0f Hz,Grp %2d", binToHertz(bin), group + 1);
    setValueText(text);
}
