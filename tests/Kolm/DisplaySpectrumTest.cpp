/*
 * Checks a fixed-capacity snapshot of a float spectrum. A writer replaces it with take or clear,
 * readers look at it through size, halfSize, value and copyTo, and each of those reads sets a mark
 * that takeReadMark reports once and clears. The tests compare against ramps, so a wrong value
 * also shows which index it came from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Kolm/DisplaySpectrum.h"
#include "Kolm/SpectrumBuffer.h"

namespace {

void fillRamp(SpectrumBuffer& b, float start)
{
    for (int32_t i = 0; i < b.size(); ++i)
        b.floats()[i] = start + float(i);
}

std::vector<float> shown(const DisplaySpectrum& d)
{
    // Offers four elements more than the capacity, so a copy running past the storage would show
    // as a longer vector. The returned count then trims the -1 fillers.
    std::vector<float> v(size_t(d.capacity()) + 4, -1.0f);
    v.resize(size_t(d.copyTo(v.data(), int32_t(v.size()))));
    return v;
}

TEST(DisplaySpectrum, StartsEmptyAndTakesFloatSpectraCutToItsCapacity)
{
    DisplaySpectrum d(64);
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.capacity(), 64);
    EXPECT_EQ(d.size(), 0);
    EXPECT_TRUE(shown(d).empty());

    struct Case
    {
        int32_t size;
        int32_t taken;
    } cases[] = {{32, 32}, {64, 64}, {100, 64}, {2, 2}};
    // One object serves all the cases, so the step from 64 down to 2 also shows that a shorter
    // spectrum replaces a longer one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        SpectrumBuffer s(c.size, 0, nullptr);
        fillRamp(s, 10.0f);
        d.take(s);
        EXPECT_EQ(d.size(), c.taken);
        EXPECT_EQ(d.halfSize(), c.taken / 2);
        const std::vector<float> v = shown(d);
        ASSERT_EQ(v.size(), size_t(c.taken));
        for (int32_t k = 0; k < c.taken; ++k)
            EXPECT_EQ(v[size_t(k)], 10.0f + float(k));
        EXPECT_EQ(d.value(c.taken - 1), 10.0f + float(c.taken - 1));
    }
    // Indices outside the storage read as zero; a short copy stops where asked.
    EXPECT_EQ(d.value(-1), 0.0f);
    EXPECT_EQ(d.value(64), 0.0f);
    float two[2] = {};
    // The last case left 10 and 11 in the snapshot.
    EXPECT_EQ(d.copyTo(two, 2), 2);
    EXPECT_EQ(two[1], 11.0f);
    EXPECT_EQ(d.copyTo(nullptr, 8), 0);
    EXPECT_EQ(d.copyTo(two, -3), 0);
}

TEST(DisplaySpectrum, IgnoresWhatItCannotShowAndClearsToZeros)
{
    DisplaySpectrum d(16);
    SpectrumBuffer s(16, 0, nullptr);
    fillRamp(s, 1.0f);
    d.take(s);

    // Element type -1 means doubles, which take refuses just as it does an empty buffer.
    SpectrumBuffer doubles(16, -1, nullptr);
    SpectrumBuffer empty(0, 0, nullptr);
    for (const SpectrumBuffer* other : {&doubles, &empty}) {
        d.take(*other);
        EXPECT_EQ(d.size(), 16);
        EXPECT_EQ(d.value(5), 6.0f) << "the snapshot before stays";
    }

    d.clear(8);
    EXPECT_EQ(d.size(), 8);
    EXPECT_EQ(shown(d), std::vector<float>(8, 0.0f));
    // Index 12 held 13 from the ramp, so clear must zero the storage past the new size of 8 as
    // well.
    EXPECT_EQ(d.value(12), 0.0f) << "beyond the size too";
    // The size is clamped to 0..capacity: 100 becomes 16 and -4 becomes 0.
    d.clear(100);
    EXPECT_EQ(d.size(), 16);
    d.clear(-4);
    EXPECT_EQ(d.size(), 0);

    DisplaySpectrum none(0);
    EXPECT_FALSE(none.isValid());
    none.take(s);
    none.clear(4);
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(none.value(0), 0.0f);
}

} // namespace

TEST(DisplaySpectrum, EveryKindOfReadLeavesAMarkTheWriterTakes)
{
    DisplaySpectrum d(16);
    EXPECT_TRUE(d.takeReadMark()) << "marked from the start";
    EXPECT_FALSE(d.takeReadMark()) << "taking clears it";
    SpectrumBuffer s(8, 0, nullptr);
    d.take(s);
    d.clear(8);
    EXPECT_FALSE(d.takeReadMark()) << "writing is no read";

    float out[16];
    const struct
    {
        const char* read;
        void (*run)(const DisplaySpectrum&, float*);
    } reads[] = {{"size", [](const DisplaySpectrum& x, float*) { (void)x.size(); }},
                 {"halfSize", [](const DisplaySpectrum& x, float*) { (void)x.halfSize(); }},
                 {"value", [](const DisplaySpectrum& x, float*) { (void)x.value(3); }},
                 {"copyTo", [](const DisplaySpectrum& x, float* o) { (void)x.copyTo(o, 16); }}};
    // Each read runs alone on a cleared mark, so none can pass on a mark left by another.
    for (const auto& r : reads) {
        r.run(d, out);
        EXPECT_TRUE(d.takeReadMark()) << r.read;
        EXPECT_FALSE(d.takeReadMark()) << r.read;
    }
}
