#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Kolm/ElementRoutines.h"

namespace {

TEST(ElementRoutines, ElementSizes)
{
    const int expected[][2] = {{-3, 4}, {-2, 16}, {-1, 8}, {0, 4}, {1, 2}, {2, 2},
                               {3, 4}, {4, 4}, {5, 8}, {6, 8}, {7, 4}, {1000, 4}};
    for (const auto& e : expected)
        EXPECT_EQ(elementSize(e[0]), e[1]) << e[0];
}

TEST(ElementRoutines, AddRangeIsInclusiveAndTyped)
{
    float f[4] = {1, 1, 1, 1};
    const float fs[4] = {1, 2, 3, 4};
    addRange(0, f, fs, 1, 2);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 3.0f);
    EXPECT_EQ(f[2], 4.0f);
    EXPECT_EQ(f[3], 1.0f);
    addRange(0, f, fs, 3, 2);  // last < first: nothing
    EXPECT_EQ(f[3], 1.0f);

    double d[2] = {0.25, 0.5};
    const double ds[2] = {1e-10, 1.0};
    addRange(-1, d, ds, 0, 1);
    EXPECT_DOUBLE_EQ(d[0], 0.25 + 1e-10);
    EXPECT_DOUBLE_EQ(d[1], 1.5);

    int16_t s[2] = {32767, -5};
    const int16_t ss[2] = {1, -7};
    addRange(1, s, ss, 0, 1);
    EXPECT_EQ(s[0], -32768);  // 16-bit arithmetic wraps
    EXPECT_EQ(s[1], -12);

    int32_t i[1] = {2000000000};
    const int32_t is[1] = {2000000000};
    addRange(3, i, is, 0, 0);
    EXPECT_EQ(i[0], int32_t(uint32_t(4000000000u)));
}

TEST(ElementRoutines, MixRangeTruncatesIntegersAndSkipsWideOpaqueTypes)
{
    float f[2] = {2, 4};
    const float fs[2] = {1, 1};
    mixRange(0, f, fs, 0, 1, 0.5f, 3.0f);
    EXPECT_EQ(f[0], 4.0f);
    EXPECT_EQ(f[1], 5.0f);

    int16_t s[3] = {3, -3, 30000};
    const int16_t ss[3] = {0, 0, 30000};
    mixRange(1, s, ss, 0, 2, 0.5f, 1.0f);
    EXPECT_EQ(s[0], 1);   // 1.5 toward zero
    EXPECT_EQ(s[1], -1);  // -1.5 toward zero
    EXPECT_EQ(s[2], int16_t(45000 - 65536));  // no saturation

    uint16_t u[1] = {65535};
    const uint16_t us[1] = {0};
    mixRange(2, u, us, 0, 0, 0.5f, 1.0f);  // read unsigned
    EXPECT_EQ(u[0], 32767);

    double wide[2] = {1.0, 2.0};
    const double ws[2] = {5.0, 5.0};
    mixRange(5, wide, ws, 0, 1, 0.0f, 1.0f);
    mixRange(6, wide, ws, 0, 1, 0.0f, 1.0f);
    EXPECT_EQ(wide[0], 1.0);
    EXPECT_EQ(wide[1], 2.0);

    // NaN and huge values convert to something defined instead of trapping.
    int32_t big[2] = {0, 0};
    const int32_t bs[2] = {1, 1};
    mixRange(3, big, bs, 0, 1, 0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(big[0], 0);
}

TEST(ElementRoutines, BlockConverters)
{
    const float in[6] = {1.7f, -1.7f, 2.5f, -2.5f, -1.0f, 70000.4f};

    int16_t t[6];
    floatToInt16Truncated(in, t, 6);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[1], -1);
    EXPECT_EQ(t[2], 2);
    EXPECT_EQ(t[3], -2);
    EXPECT_EQ(t[5], int16_t(70000 - 65536));

    int16_t r[6];
    floatToInt16Rounded(in, r, 6);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], -2);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[3], -3);

    float back[6];
    int16ToFloat(r, back, 6);
    EXPECT_EQ(back[4], -1.0f);
    uint16ToFloat(r, back, 6);
    EXPECT_EQ(back[4], 65535.0f);  // read back unsigned

    int32_t w[6];
    floatToInt32Rounded(in, w, 6);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[5], 70000);
    uint32ToFloat(w, back, 6);
    EXPECT_EQ(back[4], 4294967295.0f);  // -1 stored reads as -1 + 2^32

    double d[6];
    floatToDouble(in, d, 6);
    EXPECT_EQ(d[0], double(1.7f));
    doubleToFloat(d, back, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], in[i]);
}

} // namespace
