/*
 * Checks that PitchRoll moves the bins of a spectrum up or down by a count worked out from
 * parameter 0 and the FFT size. Most tests number the bins, take a snapshot, send the spectrum
 * through one hop with run and compare the result with the model in shifted. The effect works in
 * place, so the snapshot has to come before the hop. In a spectrum of n elements the real part of
 * bin k lies at k and its imaginary part at n - k, with the Nyquist element at n / 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kolm/SpectrumBuffer.h"
#include "FixedValueSource.h"
#include "SpectrumTestHelpers.h"
#include "churns/PitchRoll.h"

using namespace churntest;

namespace {

constexpr double rate = 44100.0;

// Bin k of an n-point spectrum held in a buffer that may be longer: real
// 1000 + k, imaginary -(2000 + k), so every bin can be told by its values.
void fillNumbered(SpectrumBuffer& s, int32_t n)
{
    // Element n / 2 and those from n on are not written, so a caller can put its own marks there.
    // The values are whole numbers that a float holds exactly, which lets the tests compare for
    // equality.
    float* x = s.floats();
    x[0] = 1000.0f;
    for (int32_t k = 1; k < n / 2; ++k) {
        x[k] = 1000.0f + k;
        x[n - k] = -(2000.0f + k);
    }
}

void run(PitchRoll& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

// The spectrum the shift should give: bin i takes bin i - shift where that is
// a bin, else silence; bin 0's missing imaginary part reads as 0.
std::vector<float> shifted(const std::vector<float>& in, int32_t n, int32_t shift)
{
    // Starting from a copy carries element n / 2 and those from n on over unchanged, so a
    // comparison with the result also catches stray writes there.
    std::vector<float> out(in);
    const int32_t h = n / 2;
    for (int32_t i = 0; i < h; ++i) {
        // With n = 1024 and shift 128, bins 0 to 127 would reach below 0; with shift -128, bin 384
        // would reach 512, just past the last bin.
        const int32_t from = i - shift;
        const bool inside = from >= 0 && from < h;
        out[i] = inside ? in[from] : 0.0f;
        // Without this test i = 0 would write out[n], which is outside the spectrum and, for a
        // buffer of exactly n elements, outside the vector.
        if (i > 0)
            out[n - i] = inside && from > 0 ? in[n - from] : 0.0f;
    }
    return out;
}

} // namespace

TEST(PitchRoll, ShiftsTheWholeSpectrumByAQuarterOfTheBinsAtMost)
{
    struct Case
    {
        int32_t n;
        float value;
        int32_t shift;
    };
    // The shift is (value - 0.5) x n / 4 cut toward zero, so the two ends give n / 8 bins each
    // way. In the last row 1 / 512 of 512 is exactly one bin.
    const Case cases[] = {
        {1024, 0.5f, 0},   {1024, 1.0f, 128}, {1024, 0.0f, -128}, {1024, 0.75f, 64},
        {1024, 0.26f, -61}, // (-0.24) x 256 = -61.44, toward zero
        {256, 1.0f, 32},   {2048, 0.0f, -256}, {2048, 0.5f + 1.0f / 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " at " + std::to_string(c.value));
        PitchRoll fx(nullptr, nullptr, c.n, 2, rate, 1);
        fx.setParameter(0, 0, c.value);
        // Two elements past N and a Nyquist value, all of them left alone.
        SpectrumBuffer s(c.n + 2, 0, nullptr);
        fillNumbered(s, c.n);
        s.floats()[c.n / 2] = 7.0f;
        s.floats()[c.n] = 8.0f;
        s.floats()[c.n + 1] = 9.0f;
        // Taken after the three marks are set, so that shifted hands them on and the full
        // comparison expects them as well.
        const std::vector<float> before = snapshot(s);
        run(fx, s);
        EXPECT_EQ(fx.getShift(), c.shift);
        EXPECT_EQ(snapshot(s), shifted(before, c.n, c.shift));
        EXPECT_EQ(s.floats()[c.n / 2], 7.0f);
        EXPECT_EQ(s.floats()[c.n], 8.0f);
        EXPECT_EQ(s.floats()[c.n + 1], 9.0f);
    }
}

TEST(PitchRoll, EdgeBinsOfTheTwoExtremes)
{
    PitchRoll fx(nullptr, nullptr, 1024, 2, rate, 1);
    auto s = makeSpectrum(1024);
    const float* x = s->floats();

    fx.setParameter(0, 0, 1.0f);
    fillNumbered(*s, 1024);
    run(fx, *s);
    for (int32_t k = 0; k < 128; ++k)
        ASSERT_EQ(binMagnitude(*s, k), 0.0) << k;
    EXPECT_EQ(x[128], 1000.0f) << "bin 128 holds the old bin 0";
    EXPECT_EQ(x[1024 - 128], 0.0f) << "which had no imaginary part";
    // 511 - 128 = 383; the old bins 384 to 511 fall off the top and do not wrap round to the
    // bottom.
    EXPECT_EQ(x[511], 1000.0f + 383);

    fx.setParameter(0, 0, 0.0f);
    // The hop above has overwritten the spectrum, so it is numbered afresh before the second
    // extreme.
    fillNumbered(*s, 1024);
    run(fx, *s);
    for (int32_t k = 384; k < 512; ++k)
        ASSERT_EQ(binMagnitude(*s, k), 0.0) << k;
    // The old bin 128 had an imaginary part too, but bin 0 has no element for one, so it is lost.
    EXPECT_EQ(x[0], 1000.0f + 128) << "bin 0 holds the real part of the old bin 128";
    EXPECT_EQ(x[1], 1000.0f + 129);
    // Element 1023 is the imaginary part of bin 1, which comes from bin 129.
    EXPECT_EQ(x[1023], -(2000.0f + 129));
}

TEST(PitchRoll, AFreshPitchRollShiftsDownUntilItsParameterIsSet)
{
    PitchRoll fx(nullptr, nullptr, 1024, 2, rate, 1);
    EXPECT_TRUE(fx.isReady());
    // 0 is the low end of the range, not the neutral middle: (0 - 0.5) x 256 = -128. A PitchRoll
    // that leaves the bins in place needs 0.5.
    EXPECT_EQ(fx.getParameter(0, 0), 0.0f);
    auto s = makeSpectrum(1024);
    fillNumbered(*s, 1024);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_EQ(fx.getShift(), -128);
    EXPECT_EQ(snapshot(*s), shifted(before, 1024, -128));

    auto silent = makeSpectrum(1024);
    run(fx, *silent);
    for (float v : snapshot(*silent))
        ASSERT_EQ(v, 0.0f);
}

TEST(PitchRoll, TheShiftFollowsFftSizeChanges)
{
    PitchRoll fx(nullptr, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, 0, 1.0f);
    // The parameter is set once, before the loop, so the hop has to work out the shift from the
    // current size: 32, 256 and 16 bins.
    for (int32_t n : {256, 2048, 128}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        auto s = makeSpectrum(n);
        fillNumbered(*s, n);
        const std::vector<float> before = snapshot(*s);
        run(fx, *s);
        EXPECT_EQ(fx.getShift(), n / 8);
        EXPECT_EQ(snapshot(*s), shifted(before, n, n / 8));
    }
}

TEST(PitchRoll, DisplaysAndNames)
{
    PitchRoll fx(nullptr, nullptr, 1024, 2, rate, 1);
    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    // The number is padded to three characters and has a space on either side, so 0 gets two extra
    // spaces while -128, with four characters, just makes the text longer.
    const Row rows[] = {
        {0, 0.5f, " shift bands ", "   0 "},
        {0, 1.0f, " shift bands ", " 128 "},
        {0, 0.0f, " shift bands ", " -128 "},
        {0, 0.26f, " shift bands ", " -61 "},
        {1, 0.5f, "none", "none"},
        {3, 0.5f, "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " " + std::to_string(row.value));
        fx.setParameter(0, row.index, row.value);
        // Both texts start as "?" so that a call that writes nothing is noticed. No hop runs in
        // this test, so the display has to follow from the parameter alone.
        char name[64] = "?";
        char display[64] = "?";
        fx.getParameterName(0, row.index, name);
        fx.getParameterDisplay(0, row.index, display);
        EXPECT_STREQ(name, row.name);
        EXPECT_STREQ(display, row.display);
    }
    // A channel out of range gets nothing at all.
    char text[64] = "untouched";
    fx.getParameterName(1, 0, text);
    fx.getParameterDisplay(1, 0, text);
    fx.getParameterName(1, 2, text);
    EXPECT_STREQ(text, "untouched");

    fx.getName(text);
    EXPECT_STREQ(text, "Pitch-Roll");
    EXPECT_EQ(fx.getType(), 3);
}

TEST(PitchRoll, TheModulatedValueShiftsWhileTheDisplayShowsThePlainOne)
{
    PitchRoll fx(nullptr, nullptr, 1024, 2, rate, 1);
    FixedValueSource source(1.0f);
    // The hop uses 0.5 + 0.5 x 1.0 = 1.0, hence a shift of 128, while the display stays with the
    // plain 0.5, which is a shift of 0.
    modulate(fx, source, 0, 0.5f);
    fx.setParameter(0, 0, 0.5f);
    auto s = makeSpectrum(1024);
    fillNumbered(*s, 1024);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_EQ(fx.getShift(), 128);
    EXPECT_EQ(snapshot(*s), shifted(before, 1024, 128));
    char text[64];
    fx.getParameterDisplay(0, 0, text);
    EXPECT_STREQ(text, "   0 ");
}
