#include "Synth/AudioAnalysis.h"
#include "Synth/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A mono sample of F frames at rate R with unit impulses every `period`
// frames from frame 0 (period 0: silence).
void makeImpulses(AudioBuffer& sample, int rate, int frames, int period)
{
    ASSERT_EQ(sample.allocate(1, frames, rate, 32), 0);
    if (period > 0)
        for (int i = 0; i < frames; i += period)
            sample.setSample(i, 1.0f, 0);
}

// The markers an impulse train must get, from how the search is defined:
// with the previous marker on an impulse, the segment there holds only that
// impulse (the period is longer than a hop), so the correlation is positive
// exactly at the next impulse, which is taken when it lies in the window
// (period <= W - 1) and inside the sample. Once no impulse can be reached,
// every search falls back to its start, one hop on.
std::vector<int> expectedMarkers(int frames, int period, int hop, int window)
{
    std::vector<int> markers{0};
    int m = 0;
    if (period > 0 && period <= window - 1)
        while (m + period < frames && m + hop < frames) {
            m += period;
            markers.push_back(m);
        }
    while (m + hop < frames) {
        m += hop;
        markers.push_back(m);
    }
    return markers;
}

// Entry k: the last marker before frame (k + 1) x H, for the hops that start
// inside the sample; F - 1 after them.
std::vector<int> expectedEntries(const std::vector<int>& markers, int frames, int hop)
{
    std::vector<int> entries(frames / hop + 2, frames - 1);
    for (int k = 0; k * hop < frames; ++k) {
        int last = 0;
        for (int m : markers)
            if (m < (k + 1) * hop)
                last = m;
        entries[k] = last;
    }
    return entries;
}

std::vector<int> entriesOf(const AudioAnalysis& table)
{
    std::vector<int> entries;
    for (int k = 0; k < table.getEntryCount(); ++k)
        entries.push_back(table.getEntry(k));
    return entries;
}

TEST(AudioAnalysis, MarkersFollowThePeriodsOfTheSample)
{
    struct Case
    {
        const char* name;
        int rate;
        int frames;
        int period;
        int hop;
        int window;
    } cases[] = {
        {"silence", 8000, 1001, 0, 40, 240},
        {"period inside the window", 8000, 1000, 130, 40, 240},
        {"two periods in the window: the earlier wins", 8000, 1000, 100, 40, 240},
        {"period at the window's last candidate", 8000, 2000, 239, 40, 240},
        {"period just beyond the window", 8000, 2000, 240, 40, 240},
        {"44100 Hz: 1322 is the last lag searched", 44100, 6000, 1322, 220, 1323},
        {"44100 Hz: 1323 is beyond the window", 44100, 6000, 1323, 220, 1323},
        {"48000 Hz window", 48000, 5000, 1439, 240, 1440},
        {"no longer than a hop", 44100, 100, 0, 220, 1323},
        {"exactly one hop", 44100, 220, 0, 220, 1323},
        {"one frame more than a hop", 44100, 221, 0, 220, 1323},
        {"lowest rate with a hop", 200, 50, 0, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioBuffer sample;
        makeImpulses(sample, c.rate, c.frames, c.period);
        AudioAnalysis table;
        ASSERT_TRUE(table.build(sample));
        EXPECT_EQ(table.getHop(), c.hop);
        EXPECT_EQ(table.getChannels(), 1);
        EXPECT_EQ(table.getBitsPerSample(), 32);
        ASSERT_EQ(table.getEntryCount(), c.frames / c.hop + 2);
        const std::vector<int> markers = expectedMarkers(c.frames, c.period, c.hop, c.window);
        EXPECT_EQ(entriesOf(table), expectedEntries(markers, c.frames, c.hop));
        EXPECT_EQ(table.getEntry(table.getEntryCount() - 1), c.frames - 1);
        EXPECT_LT(sample.getProgress(), 1.0f + 1e-6f);
    }
}

TEST(AudioAnalysis, ConsecutiveMarkersLieAHopToAWindowApart)
{
    // A decaying tone whose best match is not on a whole hop.
    AudioBuffer sample;
    ASSERT_EQ(sample.allocate(1, 20000, 8000, 32), 0);
    for (int i = 0; i < 20000; ++i)
        sample.setSample(i, float(std::sin(i * 0.0517) * std::exp(-i / 9000.0) + 0.3 * std::sin(i * 0.213)), 0);
    AudioAnalysis table;
    ASSERT_TRUE(table.build(sample));
    int previous = 0;
    for (int k = 0; k * 40 < 20000; ++k) {
        const int m = table.getEntry(k);
        EXPECT_LT(m, (k + 1) * 40) << k;
        if (m != previous) {
            EXPECT_GE(m - previous, 40) << k;
            EXPECT_LE(m - previous, 239) << k;
            previous = m;
        }
    }
}

TEST(AudioAnalysis, NoTableWithoutDataOrHop)
{
    AudioBuffer empty;
    AudioAnalysis table;
    EXPECT_FALSE(table.build(empty));
    EXPECT_EQ(table.getEntryCount(), 0);

    AudioBuffer slow;
    makeImpulses(slow, 199, 1000, 0); // below 200 Hz a 5 ms hop is 0 frames
    EXPECT_FALSE(table.build(slow));
    int position = 500;
    EXPECT_EQ(table.snapToMarker(&position), 0);
    float length = 10.0f;
    EXPECT_EQ(table.markerSpan(&position, &length, 1), 0);
    EXPECT_EQ(length, 10.0f);

    slow.analyse();
    EXPECT_FALSE(slow.hasAnalysis());
    empty.analyse();
    EXPECT_FALSE(empty.hasAnalysis());
}

TEST(AudioAnalysis, AnalyseReplacesTheTableOfTheSample)
{
    AudioBuffer sample;
    makeImpulses(sample, 8000, 1000, 130);
    sample.analyse();
    ASSERT_TRUE(sample.hasAnalysis());
    const AudioAnalysis* first = sample.getAnalysis();
    EXPECT_EQ(first->getEntry(3), 130);
    makeImpulses(sample, 16000, 1000, 0);
    sample.analyse();
    ASSERT_TRUE(sample.hasAnalysis());
    EXPECT_EQ(sample.getAnalysis()->getHop(), 80);
    EXPECT_EQ(sample.getAnalysis()->getEntry(3), 240); // silence: a marker every hop
}

// The table of an 8000 Hz impulse train of period 130 over 1000 frames: hop
// 40, markers 0, 130, ..., 910, then 950 and 990; entries 25 and 26 are 999.
class MarkerLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeImpulses(sample, 8000, 1000, 130);
        ASSERT_TRUE(table.build(sample));
        ASSERT_EQ(table.getEntryCount(), 27);
    }

    AudioBuffer sample;
    AudioAnalysis table;
};

TEST_F(MarkerLookup, SnapToMarker)
{
    const struct
    {
        int position;
        int snapped;
        int index;
    } cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {1, 0, 0}, {135, 130, 3}, {279, 260, 6},
        {998, 990, 24}, {999, 999, 26}, {5000, 999, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        int position = c.position;
        EXPECT_EQ(table.snapToMarker(&position), c.index);
        EXPECT_EQ(position, c.snapped);
    }
}

TEST_F(MarkerLookup, MarkerSpan)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        int position;
        float length;
        int direction;
        int snapped;
        float spanned;
        int index;
    } cases[] = {
        {"to the marker a length ahead", 135, 130.0f, 1, 130, 130.0f, 3},
        {"short length: the next marker", 135, 10.0f, 1, 130, 130.0f, 3},
        {"back: the previous marker", 300, 50.0f, -1, 260, 130.0f, 7},
        {"fraction of the length cut", 500, 300.7f, 1, 390, 390.0f, 12},
        {"into the entries after the sample", 990, 5.0f, 1, 990, 9.0f, 24},
        {"nothing before the first marker", 0, 0.5f, -1, 0, 0.5f, 0},
        {"nothing after the last entry", 999, 10.0f, 1, 999, 10.0f, 26},
        {"only equal markers behind", 100, 100.0f, -1, 0, 100.0f, 2},
        {"not-a-number length", 600, nan, 1, 520, 130.0f, 15},
        {"huge length ahead", 600, 1e30f, 1, 520, 479.0f, 15},
        {"huge length back", 600, 1e30f, -1, 520, 520.0f, 15},
        {"direction 0 goes back", 300, 50.0f, 0, 260, 130.0f, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int position = c.position;
        float length = c.length;
        EXPECT_EQ(table.markerSpan(&position, &length, c.direction), c.index);
        EXPECT_EQ(position, c.snapped);
        EXPECT_EQ(length, c.spanned);
    }
}

} // namespace
