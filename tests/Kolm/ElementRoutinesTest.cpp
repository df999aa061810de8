/*
 * Checks the free routines that work on arrays of typed elements and on half-complex spectra. The
 * first group uses small hand-computed arrays to pin down element sizes, integer wrapping,
 * truncation and rounding. The second builds repeatable pseudo-random spectra, runs each routine
 * over a shared table of bin ranges and compares with a plain double-precision formula per bin.
 * Bins outside the range and the Nyquist element must come back unchanged from the routines that
 * write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Kolm/ElementRoutines.h"

namespace {

TEST(ElementRoutines, ElementSizes)
{
    // Codes outside the table of types, here -3, 7 and 1000, fall back to 4 bytes.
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
    // An addend of 1e-10 would vanish next to 0.25 in float arithmetic, so it proves that type -1
    // is added as double.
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
    // The sum wraps modulo 2^32: 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(i[0], int32_t(uint32_t(4000000000u)));
}

TEST(ElementRoutines, MixRangeTruncatesIntegersAndSkipsWideOpaqueTypes)
{
    float f[2] = {2, 4};
    const float fs[2] = {1, 1};
    // The first factor weights the destination and the second the source: 0.5 * 2 + 3 * 1 = 4,
    // then 0.5 * 4 + 3 * 1 = 5.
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
    // 65535 * 0.5 = 32767.5 is cut to 32767; read as signed, the element would be -1 and the
    // result 0.
    EXPECT_EQ(u[0], 32767);

    double wide[2] = {1.0, 2.0};
    const double ws[2] = {5.0, 5.0};
    // Factors 0 and 1 would turn both elements into 5, so the old values show that types 5 and 6
    // are left alone.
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
    // 70000 does not fit 16 bits and keeps its low half, 4464.
    EXPECT_EQ(t[5], int16_t(70000 - 65536));

    int16_t r[6];
    floatToInt16Rounded(in, r, 6);
    // Halves round away from zero, not to the even neighbour: 2.5 gives 3 and -2.5 gives -3.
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
    // Float cannot hold 2^32 - 1, so the literal and the converted value both round to 2^32.
    EXPECT_EQ(back[4], 4294967295.0f);  // -1 stored reads as -1 + 2^32

    double d[6];
    floatToDouble(in, d, 6);
    EXPECT_EQ(d[0], double(1.7f));
    // Every float is exact as a double, so the way back must restore the input bit for bit.
    doubleToFloat(d, back, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i], in[i]);
}

} // namespace

// ---- half-complex spectra, against the formulas bin by bin ----

namespace {

// Bin k keeps its real part at index k and its imaginary part at N - k. Bin 0 has a real part
// only, and index N/2 belongs to no bin in 0..31.
constexpr int32_t hcSize = 64; // N; bins 0..31

std::vector<float> halfComplexSpectrum(unsigned seed)
{
    std::vector<float> x(hcSize);
    for (float& v : x) {
        // A linear congruential step in unsigned arithmetic, where overflow is defined, gives the
        // same spectrum for the same seed. Ten bits of it make multiples of 1/64 from -8 to just
        // under 8, which float holds exactly.
        seed = seed * 1103515245u + 12345u;
        v = float(int((seed >> 16) & 0x3FF) - 512) / 64.0f;
    }
    x[3] = 0.0f; // a silent bin: real and imaginary part zero
    x[hcSize - 3] = 0.0f;
    x[hcSize / 2] = 99.0f; // Nyquist: never touched
    return x;
}

double binMagnitude(const std::vector<float>& x, int32_t k)
{
    const double re = x[std::size_t(k)];
    // Bin 0 needs its own case because N - 0 would index one past the end.
    const double im = k > 0 ? x[std::size_t(hcSize - k)] : 0.0;
    return std::sqrt(re * re + im * im);
}

// Bin k of out is bin k of in times g[k] inside [first, last), unchanged
// outside; element N/2 unchanged.
void expectScaled(const std::vector<float>& in, const std::vector<float>& out, int32_t first, int32_t last,
                  const std::vector<double>& g)
{
    for (int32_t k = 0; k < hcSize / 2; ++k) {
        const double gain = k >= first && k < last ? g[std::size_t(k)] : 1.0;
        // The tolerance grows with the expected value but never falls below 1e-6, so zero bins can
        // be compared too.
        const double tol = 1e-6 * (1.0 + std::fabs(in[std::size_t(k)] * gain));
        EXPECT_NEAR(out[std::size_t(k)], in[std::size_t(k)] * gain, tol) << "re " << k;
        if (k > 0) {
            EXPECT_NEAR(out[std::size_t(hcSize - k)], in[std::size_t(hcSize - k)] * gain,
                        1e-6 * (1.0 + std::fabs(in[std::size_t(hcSize - k)] * gain)))
                << "im " << k;
        }
    }
    EXPECT_EQ(out[hcSize / 2], in[hcSize / 2]);
}

// Whole spectra, bin 0 alone, short runs in bin order, long runs in lanes,
// empty and reversed ranges.
const struct HcRange
{
    // Here last is exclusive, unlike in addRange and mixRange: {3, 4} is bin 3 alone, and {5, 5}
    // and {9, 4} hold no bin.
    int32_t first, last;
} hcRanges[] = {{0, 32}, {0, 1}, {1, 2}, {0, 5}, {3, 4}, {2, 19}, {1, 32}, {7, 31}, {5, 5}, {9, 4}};

} // namespace

TEST(ElementRoutines, HalfComplexSumsAndPeaksOfMagnitudes)
{
    const std::vector<float> x = halfComplexSpectrum(3);
    for (const HcRange& r : hcRanges) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
        double sum = 0.0;
        double peak = 0.0;
        const double scale = 0.25, floor = 2.0;
        for (int32_t k = r.first; k < r.last; ++k) {
            sum += binMagnitude(x, k);
            // The scaling is done in float so that the peak can be compared exactly. With scale
            // 0.25 and floor 2, only magnitudes of at least 8 count, and the peak stays 0 if none
            // does.
            const double m = float(binMagnitude(x, k)) * float(scale);
            if (m >= floor && m > peak)
                peak = m;
        }
        EXPECT_NEAR(sumOfMagnitudes(x.data(), hcSize, r.first, r.last), sum, 1e-5 * (1.0 + sum));
        // The peak is one of the scaled magnitudes: exact.
        EXPECT_EQ(peakScaledMagnitude(x.data(), hcSize, r.first, r.last, float(scale), float(floor)), float(peak));
    }
    // No part exceeds 8 in size, so every magnitude is below 12; the 99 at N/2 is no bin and must
    // not count.
    EXPECT_EQ(peakScaledMagnitude(x.data(), hcSize, 0, 32, 1.0f, 1e9f), 0.0f) << "no bin reaches the floor";
}

TEST(ElementRoutines, HalfComplexScalingsMultiplyBothPartsOfEachBin)
{
    const std::vector<float> in = halfComplexSpectrum(5);
    const std::vector<float> m = halfComplexSpectrum(11);
    std::vector<float> gains(hcSize / 2);
    // The gains run from -1 to about 2.1, so sign changes and a gain near zero at bin 10 are
    // covered.
    for (std::size_t k = 0; k < gains.size(); ++k)
        gains[k] = 0.1f * float(k) - 1.0f;
    for (const HcRange& r : hcRanges) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
        std::vector<double> constant(hcSize / 2, -1.5), perBin(hcSize / 2), ramp(hcSize / 2), byM(hcSize / 2);
        for (int32_t k = 0; k < hcSize / 2; ++k) {
            perBin[std::size_t(k)] = gains[std::size_t(k)];
            // The ramp counts from the first bin of the range, not from bin 0: for {2, 19}, bin 2
            // gets 0.5 and bin 3 gets 0.625.
            ramp[std::size_t(k)] = 0.5 + (k - r.first) * 0.125;
            byM[std::size_t(k)] = binMagnitude(m, k);
        }
        // The routines work in place, so each one starts from a fresh copy of the input.
        std::vector<float> out = in;
        scaleBins(out.data(), hcSize, r.first, r.last, -1.5f);
        expectScaled(in, out, r.first, r.last, constant);
        out = in;
        scaleBinsBy(out.data(), hcSize, r.first, r.last, gains.data());
        expectScaled(in, out, r.first, r.last, perBin);
        out = in;
        scaleBinsByRamp(out.data(), hcSize, r.first, r.last, 0.5f, 0.125f);
        expectScaled(in, out, r.first, r.last, ramp);
        out = in;
        scaleBinsByMagnitudes(out.data(), m.data(), hcSize, r.first, r.last);
        expectScaled(in, out, r.first, r.last, byM);
    }
}

TEST(ElementRoutines, HalfComplexLimitScalesOnlyBinsAboveTheLimitToIt)
{
    const std::vector<float> in = halfComplexSpectrum(7);
    const float limit = 4.0f;
    for (const HcRange& r : hcRanges) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.last);
        std::vector<float> out = in;
        limitMagnitudes(out.data(), hcSize, r.first, r.last, limit);
        std::vector<double> g(hcSize / 2, 1.0);
        for (int32_t k = 0; k < hcSize / 2; ++k) {
            const double mag = binMagnitude(in, k);
            if (k >= r.first && k < r.last && mag > limit) {
                // One gain for both parts keeps the phase: 6 and -8 have magnitude 10, gain 0.4
                // makes them 2.4 and -3.2, and the magnitude becomes 4.
                g[std::size_t(k)] = limit / mag;
                EXPECT_NEAR(binMagnitude(out, k), limit, 1e-5) << "phase kept, magnitude at the limit: " << k;
            } else {
                // Exactly as before, not merely close.
                EXPECT_EQ(out[std::size_t(k)], in[std::size_t(k)]) << k;
                if (k > 0) {
                    EXPECT_EQ(out[std::size_t(hcSize - k)], in[std::size_t(hcSize - k)]) << k;
                }
            }
        }
        expectScaled(in, out, r.first, r.last, g);
    }
}
