/*
 * Runs the effect on synthetic spectra and compares the bins with references worked out in the
 * test. A spectrum is filled, run sends it through processChurn as a single channel, and the same
 * buffer then holds the result. Since the hop overwrites its input, the expected values come from
 * a snapshot or a second buffer taken before the call. The window cases use smoothedMagnitudes as
 * an independent model in double precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kolm/SpectrumBuffer.h"
#include "SpectrumTestHelpers.h"
#include "churns/Metalizer.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr double rate = 44100.0;

void run(Metalizer& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

// Magnitudes that wander up and down over the bins, phases that turn.
void fillUneven(SpectrumBuffer& s)
{
    // The magnitudes stay between 2 and 24, so each bin has a defined phase to compare later.
    for (int32_t k = 0; k < s.size() / 2; ++k)
        setBin(s, k, 10.0 + 8.0 * std::sin(0.21 * k) + (k % 7), 0.4 + 0.9 * k);
}

// Bin k keeps its real part at x[k] and its imaginary part at x[size - k]. k must be at least 1:
// for bin 0 the second index would be the size itself, one past the last element.
double phase(const SpectrumBuffer& s, int32_t k)
{
    const float* x = s.floats();
    return std::atan2(double(x[s.size() - k]), double(x[k]));
}

// The one-pole smoothing of the magnitudes from bin `start` up to `end`
// (exclusive), after the bin at `start` was damped by 1 - a.
std::vector<double> smoothedMagnitudes(const SpectrumBuffer& s, int32_t start, int32_t end, double a)
{
    std::vector<double> m(size_t(s.size() / 2));
    for (int32_t k = 0; k < s.size() / 2; ++k)
        m[size_t(k)] = binMagnitude(s, k);
    // The start bin is weighted twice, here and again in the loop. With a = 0.5, a start bin of 8
    // after a neighbour of 4 becomes 4 here, then 0.5 x 4 + 0.5 x 4 = 4. start must be at least 1
    // because the loop reads m[k - 1].
    m[size_t(start)] *= 1.0 - a;
    for (int32_t k = start; k < end; ++k)
        m[size_t(k)] = a * m[size_t(k - 1)] + (1.0 - a) * m[size_t(k)];
    return m;
}

} // namespace

TEST(Metalizer, DefaultsAreOneHalfAndAmountZeroChangesNothing)
{
    Metalizer fx(nullptr, nullptr, N, 2, rate, 1);
    EXPECT_TRUE(fx.isReady());
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(fx.getParameter(0, i), 0.5f) << i;
    EXPECT_EQ(fx.getParameter(0, 3), 0.0f);

    // Range is opened fully, so an unchanged spectrum is due to Amount 0 and not to a narrow
    // window.
    fx.setParameter(0, 0, 0.0f);
    fx.setParameter(0, 2, 1.0f);
    auto s = makeSpectrum(N);
    fillUneven(*s);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_EQ(fx.getSmoothing(), 0.0f);
    EXPECT_EQ(snapshot(*s), before);
}

TEST(Metalizer, SmoothsTheMagnitudesInsideTheWindowAndKeepsThePhases)
{
    struct Case
    {
        float amount, offset, range;
        int32_t start, end;
    };
    // Centre and width are Offset and Range times 512, and the window reaches half the width to
    // each side. In the third row the centre is 51.2 and the upper end 51.2 + 128 = 179.2, cut to
    // 179.
    const Case cases[] = {
        {0.25f, 0.5f, 0.25f, 192, 320}, // a = 0.5, centre 256, width 128
        {0.5f, 0.5f, 0.5f, 128, 384},
        {0.81f, 0.1f, 0.5f, 1, 179},    // starts below bin 1: 51.2 - 128
        {0.5f, 1.0f, 1.0f, 256, 511},   // ends at the top bin
        {1.0f, 0.5f, 0.25f, 192, 320},  // a = 0.99
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " " + std::to_string(c.offset) + " " +
                     std::to_string(c.range));
        Metalizer fx(nullptr, nullptr, N, 2, rate, 1);
        fx.setParameter(0, 0, c.amount);
        fx.setParameter(0, 1, c.offset);
        fx.setParameter(0, 2, c.range);
        // One element past N and the Nyquist value, left alone here.
        auto ref = makeSpectrum(N);
        fillUneven(*ref);
        ref->floats()[H] = 3.0f;
        SpectrumBuffer s(N + 1, 0, nullptr);
        for (int32_t i = 0; i < N; ++i)
            s.floats()[i] = ref->floats()[i];
        s.floats()[N] = 4.0f;
        // The coefficient is the square root of Amount, except at 1. There a = 1 would give the
        // bin's own magnitude no weight at all, so 0.99 is expected.
        const double a = c.amount == 1.0f ? 0.99 : std::sqrt(double(c.amount));
        const std::vector<double> want = smoothedMagnitudes(*ref, c.start, c.end, a);

        run(fx, s);
        EXPECT_NEAR(fx.getSmoothing(), a, 1e-6);
        // The result goes back into a buffer of exactly N elements because phase() finds the
        // imaginary part from size(), which the extra element would shift.
        auto out = makeSpectrum(N);
        for (int32_t i = 0; i < N; ++i)
            out->floats()[i] = s.floats()[i];
        for (int32_t k = 0; k < H; ++k) {
            ASSERT_NEAR(binMagnitude(*out, k), want[size_t(k)], 1e-4 * want[size_t(k)] + 1e-5)
                << "bin " << k;
            if (k > 0 && want[size_t(k)] > 0) {
                ASSERT_NEAR(phase(*out, k), phase(*ref, k), 1e-5) << "bin " << k;
            }
        }
        EXPECT_EQ(s.floats()[0], ref->floats()[0]) << "bin 0 is never in the window";
        EXPECT_EQ(s.floats()[H], 3.0f);
        EXPECT_EQ(s.floats()[N], 4.0f);
    }
}

// The damping of the start bin comes before the loop and does not depend on the window holding any
// bins. Amount 0.25 gives a = 0.5, so the factor is 0.5 and exact comparison is possible.
TEST(Metalizer, AnEmptyWindowStillDampsItsStartBin)
{
    // Offset 0 and Range 0: start 1, end 0, so only bin 1 is multiplied.
    Metalizer fx(nullptr, nullptr, N, 2, rate, 1);
    fx.setParameter(0, 0, 0.25f);
    fx.setParameter(0, 1, 0.0f);
    fx.setParameter(0, 2, 0.0f);
    auto s = makeSpectrum(N);
    fillUneven(*s);
    std::vector<float> want = snapshot(*s);
    want[1] *= 0.5f;
    want[N - 1] *= 0.5f;
    run(fx, *s);
    EXPECT_EQ(snapshot(*s), want);

    // Offset 1 and Range 0: the window starts at N/2, where only the real
    // value at N/2 is damped.
    fx.setParameter(0, 1, 1.0f);
    fillUneven(*s);
    // At N/2 the real and imaginary indices coincide. Damping the element once gives 3; damping it
    // as both parts would give 1.5.
    s->floats()[H] = 6.0f;
    want = snapshot(*s);
    want[H] = 3.0f;
    run(fx, *s);
    EXPECT_EQ(snapshot(*s), want);
}

// One instance goes through shrinking and growing sizes, with the window at the bottom, middle and
// top of each. A division by a zero magnitude would show up here as a NaN, which fails the
// comparison with 0.
TEST(Metalizer, SilenceStaysSilentAndEveryFftSizeStaysInside)
{
    Metalizer fx(nullptr, nullptr, N, 2, rate, 1);
    fx.setParameter(0, 0, 1.0f);
    fx.setParameter(0, 2, 1.0f);
    for (int32_t n : {1024, 256, 2048, 128}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        EXPECT_TRUE(fx.isReady());
        for (float offset : {0.0f, 0.5f, 1.0f}) {
            fx.setParameter(0, 1, offset);
            auto silent = makeSpectrum(n);
            run(fx, *silent);
            for (float v : snapshot(*silent))
                ASSERT_EQ(v, 0.0f);
            auto s = makeSpectrum(n);
            fillUneven(*s);
            run(fx, *s);
            for (float v : snapshot(*s))
                ASSERT_TRUE(std::isfinite(v));
        }
    }
}

TEST(Metalizer, DisplaysAndNames)
{
    Metalizer fx(nullptr, nullptr, N, 2, rate, 1);
    // One bin is 22050 / 512 = 43.06640625 Hz.
    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    // Offset and Range are cut to a whole bin before the conversion to Hz: 0.3 x 512 = 153.6
    // becomes 153, and 153 x 43.066 = 6589. Amount shows the coefficient, so 0.25 reads as 50 %.
    const Row rows[] = {
        {0, 0.25f, "Amount", "50.00 % "},
        {0, 1.0f, "Amount", "100.00 % "},
        {0, 0.0f, "Amount", "0.00 % "},
        {1, 0.5f, "Offset", "11025 Hz"},  // bin 256
        {1, 0.3f, "Offset", "6589 Hz"},   // bin 153
        {1, 0.0f, "Offset", " 0 Hz"},
        {2, 0.3f, "Range", "6589 Hz"},
        {2, 1.0f, "Range", "22050 Hz"},
        {2, 0.001f, "Range", " 0 Hz"},    // bin 0.512, truncated
        {3, 0.5f, "none", "none"},
        {7, 0.5f, "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " " + std::to_string(row.value));
        fx.setParameter(0, row.index, row.value);
        // Channel 5 does not exist on this one-channel effect, yet its texts must match those of
        // channel 0.
        for (uint16_t channel : {0, 5}) {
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
    EXPECT_STREQ(text, "Metalizer");
    EXPECT_EQ(fx.getType(), 14);
}
