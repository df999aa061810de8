/*
 * Checks a converter set up for one pair of element types and a maximum count. convert returns
 * either the source itself or the converter's buffer holding the stored form, and convertBack
 * writes that buffer out again, so convert has to run first. A converter that could not be set up
 * answers convert with null.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Kolm/FormatConverter.h"
#include "Kolm/MemoryPool.h"

namespace {

TEST(FormatConverter, EqualTypesPassThroughOrCopy)
{
    float src[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    FormatConverter pass(0, 0, 8, false, nullptr);
    ASSERT_TRUE(pass.isValid());
    // Equal types without the copy flag need no buffer, so the caller gets its own pointer back.
    EXPECT_EQ(pass.convert(src), src);

    MemoryPool pool(1024);
    FormatConverter copy(0, 0, 8, true, &pool);
    ASSERT_TRUE(copy.isValid());
    EXPECT_TRUE(copy.fromPool());
    void* out = copy.convert(src);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, static_cast<void*>(src));
    EXPECT_EQ(std::memcmp(out, src, sizeof(src)), 0);

    float dst[8] = {};
    EXPECT_EQ(copy.convertBack(dst, 3), dst);
    EXPECT_EQ(dst[2], 3.0f);
    EXPECT_EQ(dst[3], 0.0f);  // only n elements

    // Eight floats take 32 bytes, twice what this pool holds.
    MemoryPool tiny(16);
    FormatConverter noRoom(0, 0, 8, true, &tiny);
    EXPECT_FALSE(noRoom.isValid());
    EXPECT_EQ(noRoom.convert(src), nullptr);
}

TEST(FormatConverter, CountLimitsEveryCall)
{
    float src[8] = {};
    // A copying converter also works without a pool. Requests above its count are refused whole,
    // not cut to 4.
    FormatConverter c(0, 0, 4, true, nullptr);
    EXPECT_EQ(c.convert(src, 5), nullptr);
    EXPECT_EQ(c.convertBack(src, 5), nullptr);
    EXPECT_NE(c.convert(src, 4), nullptr);
    EXPECT_NE(c.convert(src, 0), nullptr);  // 0 means count
}

TEST(FormatConverter, RoutineTableFromFloat)
{
    struct Case { int16_t toType; bool valid; bool converts; float roundTrip; };
    const float value = -2.5f;
    const Case cases[] = {
        {1, true, true, -2.0f},           // truncated, read back signed
        {2, true, true, 65533.0f},        // rounded to -3, read back unsigned
        {4, true, true, 4294967293.0f},   // rounded to -3, read back unsigned
        {-1, true, true, -2.5f},
        {-2, true, true, -2.5f},
        {3, false, false, 0.0f},
        {5, false, false, 0.0f},
        {6, false, false, 0.0f},
        {7, true, false, 0.0f},           // valid, nothing to convert
    };
    for (const Case& c : cases) {
        FormatConverter conv(0, c.toType, 1, false, nullptr);
        EXPECT_EQ(conv.isValid(), c.valid) << c.toType;
        if (!c.valid) {
            float in = value;
            EXPECT_EQ(conv.convert(&in), nullptr) << c.toType;
            continue;
        }
        float in = value;
        void* stored = conv.convert(&in);
        ASSERT_NE(stored, nullptr);
        // Type 7 counts as valid, but convert just hands the source through, so there is no round
        // trip to check.
        if (!c.converts) {
            EXPECT_EQ(stored, static_cast<void*>(&in)) << c.toType;
            continue;
        }
        EXPECT_EQ(stored, conv.buffer());
        float out = 0.0f;
        EXPECT_EQ(conv.convertBack(&out), &out);
        EXPECT_EQ(out, c.roundTrip) << c.toType;
    }
}

TEST(FormatConverter, OnlyConversionsFromFloatExist)
{
    // The target is float throughout; the way back to float exists only as convertBack on a
    // converter built from float.
    const int16_t from[] = {-2, -1, 1, 2, 3, 4, 5, 6};
    for (int16_t f : from) {
        FormatConverter conv(f, 0, 4, false, nullptr);
        EXPECT_FALSE(conv.isValid()) << f;
    }
}

} // namespace
