// The band group display: markers at the vocoder core's group edges, the
// group bars of group mode, and its hover texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DisplayTestSupport.h"
#include "Events/Events_UIA.h"
#include "Framework/ControlMessages_KGL.h"
#include "churns/LumivantVocoder.h"
#include "controls/LumivantBandMapEditor.h"

using displaytest::Canvas;
using displaytest::rgb;

namespace {

// Fills a canvas before drawing, so a pixel that still has this colour was never painted.
constexpr std::uint32_t unpainted = 0xFF123456u;

// A four-group core at FFT size 256 (128 bins) wired to a 300 x 100 display. The core is declared
// before the map, so it is destroyed after it and the map's pointer to it holds for the map's
// whole life.
struct Groups
{
    explicit Groups(std::int32_t count = 4)
    {
        core->setBandCount(count);
        // The edges must exist before the map is given the core, because the markers are placed
        // from them.
        core->computeGroupEdges();
        map.setVocoder(core.get());
        map.setRect({0, 0, 300, 100});
        map.setSampleRate(44100.0f);
        map.setFftSize(256);
    }
    std::unique_ptr<LumivantVocoder> core = std::make_unique<LumivantVocoder>(nullptr, nullptr, 256, 2, 44100.0, 2);
    LumivantBandMapEditor map;
};

MouseEvent at(std::int32_t x, std::int32_t y)
{
    MouseEvent e;
    e.x = x;
    e.y = y;
    return e;
}

} // namespace

TEST(LumivantBandMapEditor, MarkersStandAtTheRightEdgeOfEachGroup)
{
    Groups g;
    ASSERT_EQ(g.map.getGroupCount(), 4);
    const auto& markers = g.map.getMarkers();
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_TRUE(markers[0].fixed);
    EXPECT_EQ(markers[0].position, 0.0f);
    // Marker k stands at the upper edge of group k - 1, which is why four groups need only three
    // movable markers besides the fixed one at 0.
    for (std::int32_t k = 1; k < 4; ++k) {
        EXPECT_FALSE(markers[static_cast<std::size_t>(k)].fixed);
        const std::int32_t edge = g.core->getGroupEdge(0, k - 1);
        ASSERT_LT(edge, 128);
        EXPECT_FLOAT_EQ(markers[static_cast<std::size_t>(k)].position, g.map.getBinEndPixel(edge) / 300.0f) << k;
    }
    // The last group always reaches N / 2: a marker for it would sit at 1.0.
    EXPECT_EQ(g.core->getGroupEdge(0, 3), 128);
    g.map.setGroupCount(8);
    EXPECT_EQ(g.map.getMarkers().size(), 8u);
    // A count of 33 is refused and the earlier 8 stays; it is not clamped.
    g.map.setGroupCount(33);
    EXPECT_EQ(g.map.getGroupCount(), 8);
}

TEST(LumivantBandMapEditor, AGroupEdgeAtOrPastTheBinsPutsTheMarkerAtTheRightEdge)
{
    Groups g;
    // Marker 4 asks for the edge of group index 3, which is 128, while the bins end at 127. It
    // therefore has no end pixel to look up and takes position 1.0.
    g.map.setGroupCount(5); // the core has 4: group 4's edge lies at N / 2
    EXPECT_EQ(g.map.getMarkers()[4].position, 1.0f);
    // Position 1.0 maps to the last column, since column 300 is outside the control.
    EXPECT_EQ(g.map.xOfMarker(1.0f), 299);
}

TEST(LumivantBandMapEditor, GroupModeDrawsOneBarPerGroupColouredByItsLevel)
{
    Groups g;
    g.map.setGroupMode(true);
    // Levels are magnitudes relative to the FFT size: 0.256 / 256 is -60 dB, and the scale's 1.4
    // dB offset makes it -58.6 dB, so 100 - 58.6 leaves 41 rows. The silent groups between show
    // that no bar spills into its neighbour.
    const float levels[4] = {256.0f, 0.0f, 0.256f, 0.0f};
    g.map.setGroupLevels(levels);
    Canvas canvas(300, 100, unpainted);
    g.map.draw(&canvas.picture);
    const auto& m = g.map.getMarkers();
    const std::int32_t x1 = g.map.xOfMarker(m[1].position);
    const std::int32_t x2 = g.map.xOfMarker(m[2].position);
    const std::int32_t x3 = g.map.xOfMarker(m[3].position);
    // Keeps column x1 + 1 strictly between two boundary lines, so the checks there hit group 1
    // itself.
    ASSERT_LT(x1 + 2, x2);
    // Group 0 at 1.4 dB: full height, red.
    EXPECT_EQ(canvas.at(1, 0), rgb(g.map.getTableColour(99)));
    EXPECT_EQ(canvas.at(x1 - 1, 99), rgb(g.map.getTableColour(99)));
    // A silent group leaves the background.
    EXPECT_EQ(canvas.at(x1 + 1, 99), rgb(LumivantControl::backgroundColour));
    // Group 2 at -58.6 dB: 41 rows of colour 41.
    EXPECT_EQ(canvas.at(x2 + 1, 59), rgb(g.map.getTableColour(41)));
    // 41 rows up from the bottom cover rows 59 to 99, so row 58 is the first one left clear.
    EXPECT_EQ(canvas.at(x2 + 1, 58), rgb(LumivantControl::backgroundColour));
    // The boundaries, from the second row down.
    EXPECT_EQ(canvas.at(x3, 50), rgb(LumivantBandMapEditor::markerColour));
    EXPECT_EQ(canvas.at(x3, 1), rgb(LumivantBandMapEditor::markerColour));
    EXPECT_EQ(canvas.at(x3, 0), rgb(LumivantControl::backgroundColour));
    // The fixed marker at position 0 gets no boundary line.
    EXPECT_NE(canvas.at(0, 50), rgb(LumivantBandMapEditor::markerColour));

    // In spectrum mode the levels are not taken.
    g.map.setGroupMode(false);
    // Had these been stored, silent group 1 would show a full bar once group mode returns.
    const float loud[4] = {256.0f, 256.0f, 256.0f, 256.0f};
    g.map.setGroupLevels(loud);
    g.map.setGroupMode(true);
    Canvas again(300, 100, unpainted);
    g.map.draw(&again.picture);
    EXPECT_EQ(again.at(x1 + 1, 99), rgb(LumivantControl::backgroundColour));
}

TEST(LumivantBandMapEditor, NothingIsDrawnWhileTheFftSizesDiffer)
{
    Groups g;
    for (bool group : {false, true}) {
        g.map.setGroupMode(group);
        // The core stays at 256, so the display is not ready and draw must leave the canvas alone
        // in either mode.
        g.map.setFftSize(512);
        EXPECT_FALSE(g.map.isReady());
        Canvas canvas(300, 100, unpainted);
        g.map.draw(&canvas.picture);
        EXPECT_EQ(canvas.at(150, 50), rgb(unpainted)) << group;
        // The same canvas is used again: it is still unpainted, so any change now comes from the
        // second draw.
        g.map.setFftSize(256);
        EXPECT_TRUE(g.map.isReady());
        g.map.draw(&canvas.picture);
        EXPECT_NE(canvas.at(150, 50), rgb(unpainted)) << group;
    }
}

TEST(LumivantBandMapEditor, TheHoverTextNamesFrequencyAndGroupOrLevel)
{
    Groups g;
    MouseEvent e = at(0, 0);
    g.map.handleMessage(ControlMessage_KGL::pointerEnter, &e);
    EXPECT_STREQ(g.map.getName(), "lumivant display");
    g.map.handleMessage(EventNumber_UIA::mouseMove, &e);
    EXPECT_STREQ(g.map.getValueText(), "0 Hz, 0 dB");
    // The bottom row is position 1.0 on the level scale, which reads as minus infinity instead of
    // a number.
    e = at(0, 99);
    g.map.handleMessage(EventNumber_UIA::mouseMove, &e);
    EXPECT_STREQ(g.map.getValueText(), "0Hz, -oo dB");

    // The channel selects the letter in the name and also whose group edges the hover text uses,
    // hence channel 1 in the edge lookup below.
    g.map.setChannel(1);
    g.map.setGroupMode(true);
    g.map.handleMessage(ControlMessage_KGL::pointerEnter, &e);
    EXPECT_STREQ(g.map.getName(), "groups: B");
    EXPECT_STREQ(g.map.getHelp(), "group bandwidth editor");
    e = at(0, 50);
    g.map.handleMessage(EventNumber_UIA::mouseMove, &e);
    EXPECT_STREQ(g.map.getValueText(), "0 Hz,Grp  1");
    // Just right of group 1's upper edge: group 2.
    const std::int32_t edge = g.core->getGroupEdge(1, 0);
    std::int32_t px = 0;
    // The edge bin still belongs to group 1, so the search stops at the first column whose last
    // bin lies beyond it. The hover text takes its frequency from that same last bin.
    while (g.map.getPixelLastBin(px) <= edge)
        ++px;
    e = at(px, 50);
    g.map.handleMessage(EventNumber_UIA::mouseMove, &e);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%1.0f Hz,Grp  2", g.map.binToHertz(g.map.getPixelLastBin(px)));
    EXPECT_STREQ(g.map.getValueText(), expected);

    // Past the last group's upper edge (a display of a larger FFT than the
    // core's): group count + 1.
    g.map.setFftSize(512);
    // The display now has 256 bins but the core's last edge is still 128, so the rightmost column
    // lies above all four groups and reads 4 + 1 = 5. The hover text works even though the sizes
    // differ.
    e = at(299, 50);
    g.map.handleMessage(EventNumber_UIA::mouseMove, &e);
    EXPECT_NE(std::string(g.map.getValueText()).find("Grp  5"), std::string::npos) << g.map.getValueText();
}
