/*
 * Exercises two controls that turn numbers into pixels: a scope, which keeps one value per pixel
 * column and draws a line or bars, and a level monitor, which picks a picture frame from a level.
 * Apart from the stream test, a control is placed in a Harness, given values and repainted, and
 * pixels are read back at absolute coordinates with right and bottom exclusive. The stream test
 * feeds hand-built records to bare controls and compares getters and rewritten bytes.
 */
#include "Controls/LevelMonitorControl_KGL.h"
#include "Controls/ScopeControl_KGL.h"

#include "../support/ControlHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ctltest::frameColour;
using ctltest::Harness;
using ctltest::Record;
using ctltest::rgb;

namespace {

constexpr std::uint32_t trace = 0xFFFFFF00u;
constexpr std::uint32_t meter = 40;     // 16 frames of 8 x 30
constexpr std::uint32_t peakMeter = 41; // 10 frames of 8 x 30, the last 2 overlays

// The rect given here decides the column count, one per pixel of width. Callers use the returned
// pointer but never delete it.
ScopeControl_KGL* addScope(Harness& h, const Rect& r)
{
    auto* s = new ScopeControl_KGL;
    s->setTraceColour(trace);
    return h.add(s, 1, r);
}

// The rows of column x (within the scope) that carry the trace colour.
std::vector<std::int32_t> litRows(Harness& h, std::int32_t x, std::int32_t top, std::int32_t bottom)
{
    std::vector<std::int32_t> rows;
    // Rows are gathered from the top down, so front() is the highest lit pixel and back() the
    // lowest.
    for (std::int32_t y = top; y < bottom; ++y)
        if (h.pixel(x, y) == rgb(trace))
            rows.push_back(y);
    return rows;
}

TEST(ScopeTest, AttachedScopeHasOneColumnPerPixelAtHalfHeight)
{
    Harness h;
    ScopeControl_KGL* s = addScope(h, {10, 20, 75, 77}); // 65 x 57
    ASSERT_EQ(s->getColumnCount(), 65);
    for (std::int32_t i = 0; i < 65; ++i)
        EXPECT_EQ(s->getColumns()[i], 28);
    h.paintAll();
    // A flat trace 28 pixels above the bottom row (76).
    for (std::int32_t x : {10, 40, 74})
        EXPECT_EQ(litRows(h, x, 20, 77), std::vector<std::int32_t>{48}) << x;
}

TEST(ScopeTest, AGapEndsTheTraceWithOnePixelAndItStartsAgainAfterIt)
{
    Harness h;
    ScopeControl_KGL* s = addScope(h, {10, 20, 13, 50}); // 3 columns, baseline 49
    s->setColumn(0, 10);
    s->setColumn(1, ScopeControl_KGL::gap);
    s->setColumn(2, 12);
    h.paintAll();
    EXPECT_EQ(litRows(h, 10, 20, 50), std::vector<std::int32_t>{39});
    EXPECT_TRUE(litRows(h, 11, 20, 50).empty());
    EXPECT_TRUE(litRows(h, 12, 20, 50).empty()); // a new trace starts, nothing yet

    // Values outside the rect are kept to it; a line joins neighbours.
    s->setRect({10, 20, 12, 30}); // 2 columns, baseline 29
    s->setColumn(0, 100);
    s->setColumn(1, -5);
    h.paintAll();
    const std::vector<std::int32_t> left = litRows(h, 10, 20, 30);
    const std::vector<std::int32_t> right = litRows(h, 11, 20, 30);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_EQ(left.front(), 20);
    EXPECT_EQ(right.back(), 29);
    // Rows 20 to 29 are ten rows: a joining line that lit one row in both columns would raise the
    // sum, and a hole in it would lower it.
    EXPECT_EQ(left.size() + right.size(), 10u); // one pixel a row from top to baseline
}

TEST(ScopeTest, BarsStopOnePixelShortOfTheRect)
{
    Harness h;
    ScopeControl_KGL* s = addScope(h, {10, 20, 14, 30}); // 10 high, baseline 29
    s->setFilled(true);
    // A bar of value v covers the v rows above the baseline row and leaves the baseline itself
    // dark, so 3 lights rows 26 to 28. A value of 10 would begin at row 19, outside the rect, and
    // is cut to rows 20 to 28.
    s->setColumn(0, 10); // the whole height: drawn 9
    s->setColumn(1, 3);
    s->setColumn(2, 0);
    s->setColumn(3, ScopeControl_KGL::gap);
    h.paintAll();
    EXPECT_EQ(litRows(h, 10, 20, 30).size(), 9u);
    EXPECT_EQ(litRows(h, 10, 20, 30).front(), 20);
    EXPECT_EQ(litRows(h, 11, 20, 30), (std::vector<std::int32_t>{26, 27, 28}));
    EXPECT_TRUE(litRows(h, 12, 20, 30).empty());
    EXPECT_TRUE(litRows(h, 13, 20, 30).empty());
}

TEST(ScopeTest, TheColumnsFollowTheRect)
{
    Harness h;
    ScopeControl_KGL* s = addScope(h, {0, 0, 20, 10});
    // Written before the resize so that it can be told from the 10 / 2 = 5 its neighbours start
    // with.
    s->setColumn(3, 7);
    s->setRect({0, 0, 300, 40}); // wider after attachment
    ASSERT_EQ(s->getColumnCount(), 300);
    EXPECT_EQ(s->getColumns()[3], 7);  // kept
    EXPECT_EQ(s->getColumns()[299], 20); // new ones at the middle of the new height
    // A display writing every column of the new width stays inside.
    for (std::int32_t i = 0; i < s->getWidth(); ++i)
        s->getColumns()[i] = i % 40;
    h.paintAll();
    s->setRect({0, 0, 5, 40});
    EXPECT_EQ(s->getColumnCount(), 5);
    s->setColumn(5, 1); // outside: ignored
    h.paintAll();
}

TEST(LevelMonitorTest, TheFrameFollowsTheLevel)
{
    Harness h({{meter, 8, 30, 16}, {peakMeter, 8, 30, 10}});
    auto* m = new LevelMonitorControl_KGL;
    m->setPicture(meter);
    // The 1 x 1 rect grows to one frame of the picture set beforehand. The pixel read at (53, 70)
    // lies outside the given rect but inside the resulting 50..58 x 60..90.
    h.add(m, 1, {50, 60, 51, 61});
    EXPECT_EQ(m->getWidth(), 8); // one frame
    EXPECT_EQ(m->getHeight(), 30);
    EXPECT_EQ(m->getLevelFrames(), 16u);
    struct Case
    {
        std::uint32_t level;
        std::uint32_t frame;
    };
    // With 16 frames over the default range of 255, a frame spans about 16 levels: 16 reaches
    // frame 1 and 128 reaches frame 8. A level of 5000 is above the range and stays on the last
    // frame.
    const Case cases[] = {{255, 15}, {128, 8}, {0, 0}, {16, 1}, {5000, 15}};
    for (const Case& c : cases) {
        m->setLevel(c.level);
        EXPECT_EQ(m->getLevelFrame(), c.frame) << c.level;
        h.paintAll();
        EXPECT_EQ(h.pixel(53, 70), rgb(frameColour(c.frame))) << c.level;
    }
    // A level that maps to the same frame does not redraw.
    m->setLevel(128);
    // Going from frame 15 to 8 leaves invalid parts pending. They are taken first, or the zero
    // below could not show that 129 asked for no redraw.
    m->takeInvalidParts();
    m->setLevel(129);
    EXPECT_EQ(m->getLevelFrame(), 8u);
    EXPECT_EQ(m->getInvalidParts(), 0u);
    // A range of 0 is not taken.
    m->setRange(0);
    EXPECT_EQ(m->getRange(), 255u);
    // The level is still 129, now above the range, so changing the range alone moves the frame
    // from 8 to 15.
    m->setRange(16);
    EXPECT_EQ(m->getLevelFrame(), 15u);
}

TEST(LevelMonitorTest, PeakFramesAreDrawnOverTheLevel)
{
    Harness h({{peakMeter, 8, 30, 10}});
    auto* m = new LevelMonitorControl_KGL;
    m->setPicture(peakMeter);
    m->setPeakFrames(2);
    h.add(m, 1, {50, 60, 51, 61});
    EXPECT_EQ(m->getLevelFrames(), 8u);
    EXPECT_EQ(m->getPeakFrames(), 2u);
    m->setLevel(255);
    h.paintAll();
    // The overlay frame (8) is opaque here and covers the level frame.
    EXPECT_EQ(h.pixel(53, 70), rgb(frameColour(8)));
}

TEST(LevelMonitorTest, MorePeakFramesThanFramesLeaveNoLevelFrames)
{
    Harness h({{meter, 8, 30, 16}});
    auto* m = new LevelMonitorControl_KGL;
    m->setPicture(meter);
    m->setPeakFrames(40);
    h.add(m, 1, {0, 0, 8, 30});
    EXPECT_EQ(m->getLevelFrames(), 0u);
    // The 40 is held to the 16 frames that exist, which leaves none for levels; painting has to
    // cope with that.
    EXPECT_EQ(m->getPeakFrames(), 16u);
    m->setLevel(200);
    EXPECT_EQ(m->getLevelFrame(), 0u);
    h.paintAll();
}

TEST(ScopeStream, RoundTripsOldVersionsAndBadRecords)
{
    kgltest::RegionPoolScope pool;
    Record v3;
    v3.base({0, 0, 30, 20}).u32(3).u32(0xFF00FF00u).u8(1).panel(1, 0xFF000000u, 0);
    ScopeControl_KGL s;
    ASSERT_TRUE(ctltest::readRecord(s, v3.b));
    EXPECT_EQ(s.getTraceColour(), 0xFF00FF00u);
    EXPECT_TRUE(s.isFilled());
    EXPECT_EQ(s.getBackground().getMode(), 1u);
    EXPECT_EQ(ctltest::writeRecord(s), v3.b);
    ctltest::expectEveryCutFails<ScopeControl_KGL>(v3.b);

    Record v2;
    v2.base({0, 0, 30, 20}).u32(2).u32(0xFF0000FFu);
    // The same object is read again, so mode 0 shows that a version 2 record, which ends after the
    // colour, resets the background left by version 3.
    ASSERT_TRUE(ctltest::readRecord(s, v2.b));
    EXPECT_EQ(s.getTraceColour(), 0xFF0000FFu);
    EXPECT_EQ(s.getBackground().getMode(), 0u);
    Record v1;
    v1.base({0, 0, 30, 20}).u32(1);
    EXPECT_TRUE(ctltest::readRecord(s, v1.b));
    for (std::uint8_t version : {0, 4}) {
        Record bad = v3;
        // Versions 1 to 3 are readable, so 0 and 4 are the nearest refused ones. Nothing but this
        // byte of the version differs from a record that reads correctly.
        bad.b[29] = version;
        ScopeControl_KGL t;
        EXPECT_FALSE(ctltest::readRecord(t, bad.b)) << int(version);
        EXPECT_EQ(t.getTraceColour(), 0xFFFFFFFFu);
    }

    Record m3;
    m3.base({0, 0, 8, 30}).u32(3).u32(1).u32(40).u32(100).u32(2);
    LevelMonitorControl_KGL m;
    ASSERT_TRUE(ctltest::readRecord(m, m3.b));
    EXPECT_EQ(m.getPictureId(), 40u);
    EXPECT_EQ(m.getRange(), 100u);
    EXPECT_EQ(m.getPeakFrames(), 2u);
    EXPECT_EQ(ctltest::writeRecord(m), m3.b);
    ctltest::expectEveryCutFails<LevelMonitorControl_KGL>(m3.b);
    Record m2;
    // Version 2 stores peak frames before range, version 3 the other way round. The 9s fill places
    // that the getters checked here do not report, so a wrong offset shows up as a wrong number.
    m2.base({0, 0, 8, 30}).u32(2).u32(9).u32(41).u32(9).u32(9).u32(9).u32(3).u32(64).u32(9);
    ASSERT_TRUE(ctltest::readRecord(m, m2.b));
    EXPECT_EQ(m.getPictureId(), 41u);
    EXPECT_EQ(m.getRange(), 64u);
    EXPECT_EQ(m.getPeakFrames(), 3u);
    // A range of 0 in a record is ignored.
    Record zero;
    zero.base({0, 0, 8, 30}).u32(3).u32(1).u32(40).u32(0).u32(2);
    ASSERT_TRUE(ctltest::readRecord(m, zero.b));
    // The 64 is left from the version 2 record because m is reused; a new control would hold 255.
    EXPECT_EQ(m.getRange(), 64u);
    for (std::uint8_t version : {1, 4}) {
        Record bad = m3;
        bad.b[29] = version;
        LevelMonitorControl_KGL t;
        EXPECT_FALSE(ctltest::readRecord(t, bad.b)) << int(version);
        EXPECT_EQ(t.getRange(), 255u);
    }
}

} // namespace
