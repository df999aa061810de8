/*
 * Checks that Smear scales the real part of each bin by 1 - depth and its imaginary part by 1 +
 * depth, where depth is parameter 0 plus any modulation. The tests fill a spectrum, take a
 * snapshot, run one hop in place and compare elements k and N - k with the snapshot. The depth is
 * read back after the hop, while the display is expected to show the plain parameter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kolm/SpectrumBuffer.h"
#include "FixedValueSource.h"
#include "SpectrumTestHelpers.h"
#include "churns/Smear.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr double rate = 44100.0;

void run(Smear& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

} // namespace

TEST(Smear, RealPartsShrinkAndImaginaryPartsGrowByTheDepth)
{
    // These depths are exact in binary, so the depth can be compared for equality below. At 0.25
    // the factors are 0.75 and 1.25.
    for (float depth : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(depth);
        Smear fx(nullptr, nullptr, N, 2, rate, 1);
        fx.setParameter(0, 0, depth);
        // One element past N, which the effect must leave alone.
        SpectrumBuffer s(N + 1, 0, nullptr);
        float* x = s.floats();
        // Values from 1 to 11.24, none of them zero, so scaling a wrong element, the Nyquist one
        // or the one past N included, changes a value that is checked.
        for (int32_t i = 0; i <= N; ++i)
            x[i] = 1.0f + 0.01f * i;
        const std::vector<float> before = snapshot(s);
        run(fx, s);
        EXPECT_EQ(fx.getDepth(), depth);
        for (int32_t k = 0; k < N / 2; ++k)
            ASSERT_FLOAT_EQ(x[k], before[k] * (1.0f - depth)) << k;
        // Starts at 1 because bin 0 has no imaginary part; N - 0 is the extra element past the
        // spectrum.
        for (int32_t k = 1; k < N / 2; ++k)
            ASSERT_FLOAT_EQ(x[N - k], before[N - k] * (1.0f + depth)) << k;
        EXPECT_EQ(x[N / 2], before[N / 2]) << "the Nyquist element lies outside the bins";
        EXPECT_EQ(x[N], before[N]);
    }
}

TEST(Smear, FullDepthTurnsEveryBinToAPureImaginaryOfTwiceItsPart)
{
    Smear fx(nullptr, nullptr, N, 2, rate, 1);
    fx.setParameter(0, 0, 1.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 5.0);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    const float* x = s->floats();
    for (int32_t k = 0; k < N / 2; ++k) {
        // The factors 0 and 2 bring no rounding, so equality is right here. A negative real part
        // may become -0, which still equals 0.
        ASSERT_EQ(x[k], 0.0f) << k;
        if (k > 0) {
            ASSERT_EQ(x[N - k], 2.0f * before[N - k]) << k;
        }
    }

    auto silent = makeSpectrum(N);
    run(fx, *silent);
    for (float v : snapshot(*silent))
        ASSERT_EQ(v, 0.0f);
}

TEST(Smear, DisplaysAndNames)
{
    Smear fx(nullptr, nullptr, N, 2, rate, 1);
    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    // One decimal and no padding, unlike a fixed-width field. Indices 1, 3 and 4 belong to no
    // parameter, and setting them must do no harm either.
    const Row rows[] = {
        {0, 0.0f, "depth", " 0.0 %"},
        {0, 0.5f, "depth", " 50.0 %"},
        {0, 1.0f, "depth", " 100.0 %"},
        {1, 0.5f, "none", "none"},
        {3, 0.5f, "none", "none"},
        {4, 0.5f, "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " " + std::to_string(row.value));
        fx.setParameter(0, row.index, row.value);
        // The texts do not depend on the channel: 2 gives the same ones as 0.
        for (uint16_t channel : {0, 2}) {
            char name[64] = "?";
            char display[64] = "?";
            fx.getParameterName(channel, row.index, name);
            fx.getParameterDisplay(channel, row.index, display);
            EXPECT_STREQ(name, row.name);
            EXPECT_STREQ(display, row.display);
        }
    }
    char text[64];
    fx.getName(text);
    EXPECT_STREQ(text, "Smear");
    EXPECT_EQ(fx.getType(), 4);
}

TEST(Smear, WorksAtEveryFftSize)
{
    Smear fx(nullptr, nullptr, N, 2, rate, 1);
    fx.setParameter(0, 0, 0.5f);
    // The depth of 0.5 is set once and has to survive the size changes.
    for (int32_t n : {256, 2048, 128}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        EXPECT_TRUE(fx.isReady());
        auto s = makeSpectrum(n);
        fillSpectrum(*s, 2.0);
        const std::vector<float> before = snapshot(*s);
        run(fx, *s);
        // The top bin, n / 2 - 1, has its two parts on either side of the Nyquist element, so a
        // loop that ends too early for the new size misses them. For n = 128 these are elements 63
        // and 65.
        EXPECT_FLOAT_EQ(s->floats()[n / 2 - 1], before[n / 2 - 1] * 0.5f);
        EXPECT_FLOAT_EQ(s->floats()[n / 2 + 1], before[n / 2 + 1] * 1.5f);
    }
}

TEST(Smear, TheModulatedDepthActsWhileTheDisplayShowsThePlainOne)
{
    Smear fx(nullptr, nullptr, N, 2, rate, 1);
    FixedValueSource source(1.0f);
    // The source gives 1.0 and the amount is 0.5, so the hop works with 0.2 + 0.5 = 0.7. The sum
    // is rounded, hence the float comparisons with a tolerance.
    modulate(fx, source, 0, 0.5f);
    fx.setParameter(0, 0, 0.2f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 4.0);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_FLOAT_EQ(fx.getDepth(), 0.7f);
    EXPECT_FLOAT_EQ(s->floats()[5], before[5] * (1.0f - 0.7f));
    EXPECT_FLOAT_EQ(s->floats()[N - 5], before[N - 5] * (1.0f + 0.7f));
    char text[64];
    fx.getParameterDisplay(0, 0, text);
    EXPECT_STREQ(text, " 20.0 %");
}
