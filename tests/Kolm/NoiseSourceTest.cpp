/*
 * Checks a table of pseudo-random draws that is read in order through one shared index. The
 * integer, scaled and unit draws each consume the next entry, so mixing them moves through the
 * same sequence. After the last entry the index returns to 0 and a flag records the wrap.
 */
#include <gtest/gtest.h>

#include "Kolm/NoiseSource.h"

namespace {

// The first values of the MSVC run time's rand() after seed 1.
const int msvcSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(NoiseSource, DrawsFollowTheMsvcSequence)
{
    NoiseSource noise(2048);
    ASSERT_TRUE(noise.isValid());
    for (int v : msvcSequence)
        EXPECT_EQ(noise.nextInt(), v);

    NoiseSource scaled(2048);
    EXPECT_FLOAT_EQ(scaled.nextScaled(), 41.0f * 3.141592654f);
    EXPECT_FLOAT_EQ(scaled.nextUnit(), 18467.0f / 65535.0f);
    EXPECT_FLOAT_EQ(scaled.nextUnit(), 6334.0f / 65535.0f);
}

TEST(NoiseSource, UnitValuesStayInTheLowerHalf)
{
    // The largest draw of that generator is 32767, and 32767 / 65535 stays just under 0.5.
    NoiseSource noise(2048);
    for (int i = 0; i < 2048; ++i) {
        const float u = noise.nextUnit();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 0.5f);
    }
}

TEST(NoiseSource, ReadingPastTheLastEntryStartsAgainAndFlagsIt)
{
    NoiseSource noise(2048);
    int first[3];
    for (int& v : first)
        v = noise.nextInt();
    // Three entries are already read, so this stops with only entry 2047 left.
    for (int i = 3; i < 2047; ++i)
        noise.nextInt();
    EXPECT_FALSE(noise.hasWrapped());
    noise.nextInt();  // entry 2047, the last
    EXPECT_TRUE(noise.hasWrapped());
    EXPECT_EQ(noise.index(), 0);
    for (int v : first)
        EXPECT_EQ(noise.nextInt(), v);
}

TEST(NoiseSource, EmptyTableIsInvalidAndDrawsZero)
{
    NoiseSource noise(0);
    EXPECT_FALSE(noise.isValid());
    EXPECT_EQ(noise.nextInt(), 0);
}

} // namespace
