/*
 * Checks the integer points that SynthDisplayCurves writes for the sample overview, the two
 * oscillators, the filter and the envelope. Expected values are worked by hand for small inputs or
 * come from double-precision models kept here: waveAt for the oscillator shapes, simulatedGain for
 * the filter, envelopeAt for the envelope. Comparisons with a model allow a distance of one point,
 * because rounding can fall either way near a half. Several output buffers start with a marker
 * such as -9, -7 or -1, which makes a point that was skipped, or written past the count, visible.
 * Larger points stand for higher signal values.
 */
#include "Synth/SynthDisplayCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "Synth/SynthVoiceSettings.h"

namespace {

constexpr double pi = 3.141592653589793;

// ---------------------------------------------------------------- overview

TEST(SynthDisplayCurvesTest, OverviewWithoutSampleIsFlatAtHalfHeight)
{
    // Integer division puts heights 100 and 101 both at 50, and height 1 at 0.
    for (int height : {100, 101, 1}) {
        std::vector<int> top(7, -9), bottom(7, -9);
        SynthDisplayCurves::sampleOverview(nullptr, 100, top.data(), bottom.data(), 7, height);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(top[i], height / 2);
            EXPECT_EQ(bottom[i], height / 2);
        }
        // A valid pointer with zero frames has to count as no sample too.
        const float one[] = {1.0f};
        SynthDisplayCurves::sampleOverview(one, 0, top.data(), bottom.data(), 7, height);
        EXPECT_EQ(top[0], height / 2);
    }
}

TEST(SynthDisplayCurvesTest, OverviewColumnsHoldPeaksFromZero)
{
    // 9 frames over 4 columns: two frames each, the last frame unseen.
    const float samples[] = {0.5f, -0.25f, 1.0f, -1.0f, 0.1f, 0.2f, -0.5f, -0.3f, 1.0f};
    struct Case { int height; int top[4]; int bottom[4]; };
    // Column 0 holds 0.5 and -0.25, giving 50 + 25 = 75 and 50 - 12.5 = 37.5. Peaks start from 0,
    // so column 2 with 0.1 and 0.2 keeps its bottom on the zero line, and column 3 with two
    // negative frames keeps its top there.
    const Case cases[] = {
        {100, {75, 100, 60, 50}, {38, 0, 50, 25}}, // h = 50; 37.5 rounds away from zero
        {101, {75, 100, 60, 50}, {38, 0, 50, 25}}, // h = 101 / 2 = 50 as well
        {10, {8, 10, 6, 5}, {4, 0, 5, 3}},         // h = 5: 7.5 -> 8, 3.75 -> 4, 2.5 -> 3
    };
    for (const Case& c : cases) {
        int top[4], bottom[4];
        // If the leftover frame of 1.0 were folded into column 3, its top would read 100 instead
        // of 50 at height 100.
        SynthDisplayCurves::sampleOverview(samples, 9, top, bottom, 4, c.height);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(top[i], c.top[i]) << "height " << c.height << " column " << i;
            EXPECT_EQ(bottom[i], c.bottom[i]) << "height " << c.height << " column " << i;
        }
    }
}

TEST(SynthDisplayCurvesTest, OverviewWithFewerFramesThanColumnsShowsZeroLine)
{
    // 2 / 5 is zero whole frames per column, so even full-scale samples leave no peak.
    const float samples[] = {1.0f, -1.0f};
    int top[5], bottom[5];
    SynthDisplayCurves::sampleOverview(samples, 2, top, bottom, 5, 100);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(top[i], 50);
        EXPECT_EQ(bottom[i], 50);
    }
}

// ---------------------------------------------------------------- oscillators

std::uint32_t advance(std::uint32_t x)
{
    // Bits 0, 5 and 13 are XORed and the result enters at bit 31 while the register moves down by
    // one. From x = 1 the feedback bit is 1, which gives 0x80000000.
    return (x >> 1) | (((x ^ (x >> 5) ^ (x >> 13)) & 1u) << 31);
}

struct Wave { float harm, sym, pulse, tri, par; };

// The wave at phase t in -1..1 straight from its definition.
double waveAt(const Wave& w, double sym, double t)
{
    // The ramp falls from 1 to -1 between t = -1 and t = sym, then climbs back to 1 at t = 1. The
    // two pulse levels are weighted by their segment lengths to a mean of zero: for sym = 0.5 they
    // are -0.5 over three quarters of the cycle and 1.5 over the last quarter.
    double ramp, level;
    // With t at or above -1, this branch implies sym above -1, so 1 + sym cannot be zero. The
    // other branch needs sym below 1, which the caller ensures by limiting it.
    if (t < sym) {
        ramp = 1.0 - (1.0 + t) * 2.0 / (1.0 + sym);
        level = sym - 1.0;
    } else {
        ramp = (t - sym) * 2.0 / (1.0 - sym) - 1.0;
        level = sym + 1.0;
    }
    // The par term bends the ramp outward but keeps its ends and its zero: a ramp of 0.5 becomes
    // 1.5 x 0.5 = 0.75, and a ramp of 1 stays 1.
    return w.pulse * level + w.tri * ramp + w.par * (2.0 - std::fabs(ramp)) * ramp;
}

TEST(SynthDisplayCurvesTest, OscillatorShapeFollowsTheWave)
{
    const Wave waves[] = {
        {1, 0, 0, 1, 0},        {1, 0, 1, 0, 0},     {1, 0, 0, 0, 1},        {2, 0.3f, 0, 1, 0},
        {3, -0.6f, 0.5f, 0.5f, 0}, {1, 0.99f, 0, 1, 0}, // symmetry limited to 1 - step
        {4, 0.2f, 0.3f, 0.3f, 0.4f},
    };
    // 81 points make 80 intervals, and height 201 maps a wave value of -1..1 to 0..200, so one
    // point is 0.01 of the wave.
    const int count = 81, height = 201;
    for (const Wave& w : waves) {
        SynthVoiceSettings s;
        s.osc1Harm = w.harm;
        s.osc1Sym = w.sym;
        s.osc1Pulse = w.pulse;
        s.osc1Tri = w.tri;
        s.osc1Par = w.par;
        std::vector<int> points(count);
        SynthDisplayCurves::oscillator1Shape(s, points.data(), count, height);
        // The drawing spans harm cycles of length 2, with the first and last points on its ends.
        // For harm 4 the step is 8 / 80 = 0.1.
        const double step = 2.0 * w.harm / (count - 1);
        // The rising segment must be at least one step wide. At harm 1 the step is 0.025, so a
        // symmetry of 0.99 is drawn as 0.975.
        const double sym = std::min<double>(w.sym, 1.0 - step);
        for (int i = 0; i < count; ++i) {
            // The phase is folded back by 2 for each finished cycle. The small margin in the loop
            // keeps a phase meant to be exactly 1 from wrapping through rounding error.
            double t = -1.0 + i * step;
            while (t > 1.0 + 1e-9)
                t -= 2.0;
            // Points right at a segment edge may land on either side.
            if (std::fabs(t - sym) < 1e-4 || std::fabs(std::fabs(t) - 1.0) < 1e-4)
                continue;
            const double expected = (waveAt(w, sym, t) + 1.0) * (height - 1) * 0.5;
            EXPECT_NEAR(points[i], expected, 1.0) << "harm " << w.harm << " sym " << w.sym << " point " << i;
        }
    }
}

TEST(SynthDisplayCurvesTest, TriangleEndsAndHarmonicCycles)
{
    SynthVoiceSettings s;
    s.osc2Tri = 1;
    s.osc2Harm = 1;
    int five[5];
    SynthDisplayCurves::oscillator2Shape(s, five, 5, 101);
    // The five phases are -1, -0.5, 0, 0.5 and 1, where the ramp is 1, 0, -1, 0 and 1.
    const int expected[] = {100, 50, 0, 50, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five[i], expected[i]) << i;

    for (float harm : {1.0f, 3.0f, 8.0f}) {
        s.osc2Harm = harm;
        // 160 intervals put points close enough to each trough: at harm 3 the step is 0.0375, and
        // the nearest point misses the trough by at most half of that, which lifts it by less than
        // 2.
        std::vector<int> points(161);
        SynthDisplayCurves::oscillator2Shape(s, points.data(), 161, 101);
        // Each cycle has one trough near the bottom.
        int troughs = 0;
        // The comparison allows equality on the left but not on the right, so a trough two points
        // wide is counted once.
        for (int i = 1; i + 1 < 161; ++i)
            troughs += points[i] <= 2 && points[i] <= points[i - 1] && points[i] < points[i + 1] ? 1 : 0;
        EXPECT_EQ(troughs, static_cast<int>(harm)) << "harm " << harm;
        EXPECT_EQ(points.front(), 100);
    }
}

TEST(SynthDisplayCurvesTest, NoiseIsTheSameRegisterPatternOnEveryCall)
{
    SynthVoiceSettings s;
    s.osc1Noise = 1;
    s.osc2Noise = 1;
    s.osc1Harm = s.osc2Harm = 1;
    const int count = 64, height = 101;
    std::vector<int> first(count), second(count), osc2(count);
    SynthDisplayCurves::oscillator1Shape(s, first.data(), count, height);
    SynthDisplayCurves::oscillator1Shape(s, second.data(), count, height);
    SynthDisplayCurves::oscillator2Shape(s, osc2.data(), count, height);
    EXPECT_EQ(first, second);
    // The register restarts from this value on each call, which is what makes repeated drawings
    // identical.
    std::uint32_t reg = 0xAFAA5505u;
    for (int i = 0; i < count; ++i) {
        // The register advances before the point is read, so the starting value itself is never
        // drawn.
        reg = advance(reg);
        EXPECT_EQ(first[i], (reg & 1u) ? 75 : 25) << i;         // round(1.5 x 50), round(0.5 x 50)
        // Oscillator 2 reads bit 1 of the same register state, so its pattern is related to that
        // of oscillator 1 but not equal to it.
        EXPECT_EQ(osc2[i], ((reg >> 1) & 1u) ? 75 : 25) << i;
    }
}

TEST(SynthDisplayCurvesTest, OscillatorDegenerateCounts)
{
    SynthVoiceSettings s;
    s.osc1Tri = 1;
    s.osc1Harm = 1;
    // The second element is a guard: it shows a write beyond the single requested point.
    int one[2] = {-7, -7};
    SynthDisplayCurves::oscillator1Shape(s, one, 1, 101);
    EXPECT_EQ(one[0], 100); // phase -1: top of the falling ramp
    EXPECT_EQ(one[1], -7);
    SynthDisplayCurves::oscillator1Shape(s, one + 1, 0, 101);
    EXPECT_EQ(one[1], -7);
    // No harmonic: every point sits at phase -1.
    s.osc1Harm = 0;
    // With a step of 0 the symmetry limit is 1 - 0 = 1, so even the extreme symmetry passes. The
    // falling ramp still starts at 1, which is point 100.
    s.osc1Sym = 1;
    int flat[4];
    SynthDisplayCurves::oscillator1Shape(s, flat, 4, 101);
    for (int p : flat)
        EXPECT_EQ(p, 100);
}

// ---------------------------------------------------------------- filter

// Steady-state gain of the linear voice filter for a complex tone, by
// running the two stages' recurrences sample by sample.
double simulatedGain(const SynthVoiceSettings& s, double k, double theta)
{
    using C = std::complex<double>;
    // Each stage keeps two state variables. They are complex because the input is a rotating
    // complex tone.
    C low1 = 0, band1 = 0, low2 = 0, band2 = 0;
    // The update order is part of the response: high uses the old band and low, band uses the new
    // high, and low uses the new band. Using old values throughout would give a different curve
    // near the cutoff.
    auto stage = [&](C x, double kk, C& low, C& band) {
        const C high = x - (static_cast<double>(s.filterDamping) * band + low);
        band += kk * high;
        low += kk * band;
        return static_cast<double>(s.filterLow) * low + static_cast<double>(s.filterBand) * band +
               static_cast<double>(s.filterHigh) * high;
    };
    C out = 0, in = 0;
    // The loop runs long enough for the start-up transient to fade, leaving the steady tone in the
    // last sample.
    for (int n = 0; n < 6000; ++n) {
        in = std::polar(1.0, theta * n);
        const C y1 = stage(in, k, low1, band1);
        // The second stage filters the output of the first and runs at 0.9 times its coefficient,
        // so the two cutoffs do not coincide.
        const C y2 = stage(y1, 0.9 * k, low2, band2);
        out = y2 * static_cast<double>(s.filter4Pole) + in * static_cast<double>(s.filterBypass) +
              y1 * static_cast<double>(s.filter2Pole);
    }
    // Input and output rotate at the same speed, so their quotient is the complex gain, and its
    // magnitude drops the phase.
    return std::abs(out / in);
}

struct FilterCase
{
    const char* name;
    // The first six numbers are blend amounts, cutoff is in semitones relative to note 60, and
    // limit caps the filter coefficient.
    float low, band, high, bypass, pole2, pole4, damping, cutoff, limit;
};

TEST(SynthDisplayCurvesTest, FilterCurveMatchesTheFilterResponse)
{
    const FilterCase cases[] = {
        {"2-pole low", 1, 0, 0, 0, 1, 0, 1.0f, 0, 1.0f},
        {"4-pole low", 1, 0, 0, 0, 0, 1, 0.7f, 12, 1.0f},
        {"2-pole band", 0, 1, 0, 0, 1, 0, 0.5f, 24, 1.0f},
        {"4-pole high", 0, 0, 1, 0, 0, 1, 1.2f, -12, 1.0f},
        {"blend", 0.5f, 0.2f, 0.3f, 0.2f, 0.3f, 0.5f, 0.8f, 30, 1.0f},
        {"cutoff kept at 126", 1, 0, 0, 0, 1, 0, 1.0f, 200, 1.0f},
        {"coefficient limited", 1, 0, 0, 0, 1, 0, 1.0f, 60, 0.2f},
    };
    const double rate = 44100.0;
    const float tune = 0.5f;
    const int width = 50, height = 121;
    for (const FilterCase& f : cases) {
        SynthVoiceSettings s;
        s.filterLow = f.low;
        s.filterBand = f.band;
        s.filterHigh = f.high;
        s.filterBypass = f.bypass;
        s.filter2Pole = f.pole2;
        s.filter4Pole = f.pole4;
        s.filterDamping = f.damping;
        s.filterCutoff = f.cutoff;
        const SynthDisplayCurves::Context c{static_cast<float>(rate), tune, f.limit};
        std::vector<int> points(width);
        SynthDisplayCurves::filterCurve(s, c, points.data(), width, height);

        // The range applies before the tuning is added: a cutoff of 200 gives 260, is held at 126,
        // and ends as 126.5.
        const double pitch = std::clamp(f.cutoff + 60.0, 1.0, 126.0) + tune;
        // Pitch becomes a frequency and then radians per sample. Cutoff 0 gives pitch 60.5, about
        // 269 Hz and k near 0.038. Cutoff 60 would give about 1.23, so the last case is held at
        // its limit of 0.2.
        const double k = std::min(440.0 * std::pow(2.0, (pitch - 69.0) / 12.0) * 2.0 * pi / rate,
                                  static_cast<double>(f.limit));
        // A handful of columns including both ends is enough, as each one costs a full simulation.
        for (int i : {0, 7, 19, 25, 33, 41, width - 1}) {
            // The axis is logarithmic from 20 Hz at column 0 to 0.4 x 44100 = 17640 Hz at column
            // 49.
            const double hz = 20.0 * std::pow(0.4 * rate / 20.0, static_cast<double>(i) / (width - 1));
            const double db = 20.0 * std::log10(simulatedGain(s, k, 2.0 * pi * hz / rate));
            // The height covers 60 dB around the middle: 0 dB lands on 60 of 120, while -30 dB and
            // +30 dB reach the edges.
            const double expected = std::clamp(db / 60.0 + 0.5, 0.0, 1.0) * (height - 1);
            EXPECT_NEAR(points[i], expected, 1.0) << f.name << " point " << i << " at " << hz << " Hz";
        }
    }
}

TEST(SynthDisplayCurvesTest, BypassedFilterIsFlatAtTheMiddle)
{
    SynthVoiceSettings s;
    s.filterBypass = 1;
    // The low-pass blend is set but both pole outputs stay at 0, so the stages must not colour the
    // curve.
    s.filterLow = 1;
    s.filterDamping = 0.3f;
    const SynthDisplayCurves::Context c{48000.0f, 0.0f, 1.0f};
    // Height 100 has its exact middle at 49.5, and the expected point is 49, not 50.
    for (int height : {101, 100}) {
        std::vector<int> points(64);
        SynthDisplayCurves::filterCurve(s, c, points.data(), 64, height);
        for (int p : points)
            EXPECT_EQ(p, (height - 1) / 2);
    }
}

TEST(SynthDisplayCurvesTest, FilterDegenerateSettings)
{
    SynthVoiceSettings silent; // every blend 0: no output at all, drawn at the bottom
    const SynthDisplayCurves::Context c{44100.0f, 0.0f, 1.0f};
    std::vector<int> points(10, -1);
    SynthDisplayCurves::filterCurve(silent, c, points.data(), 10, 101);
    for (int p : points)
        EXPECT_EQ(p, 0);

    // A 2-pole lowpass far above the cutoff falls below -30 dB: the bottom.
    SynthVoiceSettings low;
    low.filterLow = low.filter2Pole = low.filterDamping = 1;
    // -30 + 60 is pitch 30, about 46 Hz. The 20 Hz point is therefore still near 0 dB, while the
    // last point at 17640 Hz is far down the slope.
    low.filterCutoff = -30;
    SynthDisplayCurves::filterCurve(low, c, points.data(), 10, 101);
    EXPECT_EQ(points[9], 0);
    EXPECT_GE(points[0], 45);
    const int first = points[0];

    // Without a rate nothing can be drawn; one point is the 20 Hz point.
    SynthDisplayCurves::filterCurve(low, SynthDisplayCurves::Context{}, points.data(), 10, 101);
    for (int p : points)
        EXPECT_EQ(p, 0);
    int single = -1;
    SynthDisplayCurves::filterCurve(low, c, &single, 1, 101);
    EXPECT_EQ(single, first);
}

// ---------------------------------------------------------------- envelope

double position(double seconds)
{
    // The time axis is logarithmic: 1 ms sits at 0, and each factor of ten adds 0.125, so 10 ms is
    // at 0.125 and 10 s at 0.5.
    return (std::log(seconds) + 6.9078) * 0.05429;
}

// The envelope picture straight from its definition, with true exponentials.
double envelopeAt(const SynthVoiceSettings& s, double rate, double x)
{
    // The attack value is a rise per sample, so its inverse over the rate is the attack time. The
    // floor of 1e-5 avoids division by zero or a negative width for attacks under 1 ms, and 10000
    // stands for an attack that never gets anywhere.
    const double a = s.envAttack > 0 ? std::max(position((1.0 / rate) / s.envAttack), 1e-5) : 10000.0;
    auto scale = [&](double factor) {
        if (factor <= 0.9f)
            return 1e-5;
        // The negative logarithm of the factor is the decay per sample, so its inverse is the time
        // constant in samples. A factor of 1 gives 0 and takes the 10000 branch, which draws
        // practically no decay.
        const double minusLog = -std::log(factor);
        return minusLog > 0 ? std::max(position((1.0 / rate) / minusLog), 1e-5) : 10000.0;
    };
    const double d = scale(s.envDecay), r = scale(s.envRelease);
    // The release gets two of its own scales at the right edge, but starts neither before the
    // middle nor before the attack has ended. A 3 ms release has r near 0.06 and starts near 0.88;
    // 0.5 s has r near 0.34 and starts at 0.5 or the attack end.
    const double xr = std::max({1.0 - 2.0 * r, 0.5, a});
    // At t = a the exponential is 1 and the result is the full peak, so the decay joins the attack
    // without a jump.
    auto held = [&](double t) { return s.envSustain + (1.0 - s.envSustain) * std::exp((a - t) / d); };
    if (x < a)
        return x / a;
    if (x < xr)
        return held(x);
    // The release falls from the level reached at xr, which can still lie above the sustain level
    // when the decay is slow.
    return held(xr) * std::exp((xr - x) / r);
}

// The per-sample factor of a one-pole decay with time constant T.
float factorFor(double seconds, double rate)
{
    // This is the inverse of the scale computation in envelopeAt: 0.05 s at 44100 Hz is 2205
    // samples, and exp(-1 / 2205) is about 0.99955.
    return static_cast<float>(std::exp(-1.0 / (seconds * rate)));
}

TEST(SynthDisplayCurvesTest, EnvelopeCurveFollowsTheSegments)
{
    const double rate = 44100.0;
    struct Case { const char* name; float attack, decay, sustain, release; };
    // The rows cover the special branches as well: attack 0, decay factor 1, release factor 0, and
    // a 20 s attack that ends near 0.54, beyond the middle.
    const Case cases[] = {
        {"10 ms attack, instant decay", static_cast<float>(1.0 / (0.01 * rate)), 0.5f, 0.6f, factorFor(0.1, rate)},
        {"slow decay", static_cast<float>(1.0 / (0.002 * rate)), factorFor(0.05, rate), 0.3f, factorFor(0.5, rate)},
        {"long release", static_cast<float>(1.0 / (0.1 * rate)), factorFor(0.2, rate), 0.5f, factorFor(0.003, rate)},
        {"attack off", 0.0f, factorFor(0.05, rate), 0.5f, factorFor(0.1, rate)},
        {"no decay", 1.0f, 1.0f, 0.2f, factorFor(0.01, rate)},
        {"instant release", static_cast<float>(1.0 / (0.05 * rate)), factorFor(0.05, rate), 0.4f, 0.0f},
        {"attack past half", static_cast<float>(1.0 / (20.0 * rate)), 0.5f, 0.5f, factorFor(0.01, rate)},
    };
    const int width = 120, height = 101;
    for (const Case& k : cases) {
        SynthVoiceSettings s;
        s.envAttack = k.attack;
        s.envDecay = k.decay;
        s.envSustain = k.sustain;
        s.envRelease = k.release;
        std::vector<int> points(width);
        SynthDisplayCurves::envelopeCurve(s, SynthDisplayCurves::Context{static_cast<float>(rate), 0, 1},
                                          points.data(), width, height);
        for (int i = 0; i < width; ++i) {
            // Unlike the oscillator and filter pictures, x is divided by the width itself, so the
            // last column is at 119 / 120 and never reaches 1.
            const double expected = envelopeAt(s, rate, static_cast<double>(i) / width) * (height - 1);
            EXPECT_NEAR(points[i], expected, 1.0) << k.name << " point " << i;
        }
    }
}

TEST(SynthDisplayCurvesTest, FastDecayFallsStraightToSustain)
{
    const float rate = 48000.0f;
    SynthVoiceSettings s;
    s.envAttack = 1.0f / (0.01f * rate); // attack ends at p(10 ms) = 0.125
    s.envDecay = 0.9f;
    s.envSustain = 0.25f;
    s.envRelease = 0.0f;
    std::vector<int> points(100);
    SynthDisplayCurves::envelopeCurve(s, SynthDisplayCurves::Context{rate, 0, 1}, points.data(), 100, 101);
    EXPECT_NEAR(SynthDisplayCurves::timePosition(0.01f), 0.125, 1e-3);
    EXPECT_EQ(points[0], 0);
    // x = 0.06 is 0.48 of the attack width of 0.125, so the linear rise stands at 48.
    EXPECT_EQ(points[6], static_cast<int>(std::lround(0.06 / position(0.01) * 100)));
    // Column 13 is the first one past 0.125. The release would begin at 0.99998, to the right of
    // the last column at 0.99.
    for (int i = 13; i < 100; ++i) // release scale 0.00001: no visible release
        EXPECT_EQ(points[i], 25) << i;
}

TEST(SynthDisplayCurvesTest, TimeAxisMarks)
{
    EXPECT_NEAR(SynthDisplayCurves::timePosition(0.001f), 0.0, 1e-5);
    EXPECT_NEAR(SynthDisplayCurves::timePosition(10.0f), 0.5, 1e-3);
}

} // namespace

namespace {

TEST(SynthDisplayCurvesTest, EnvelopeWithoutRateOrWidth)
{
    SynthVoiceSettings s;
    s.envAttack = 0.01f;
    s.envDecay = 0.999f;
    s.envSustain = 0.5f;
    s.envRelease = 0.999f;
    std::vector<int> points(20, -1);
    SynthDisplayCurves::envelopeCurve(s, SynthDisplayCurves::Context{}, points.data(), 20, 101);
    for (int p : points)
        EXPECT_EQ(p, 0); // the attack never ends
    // The marker is restored because the first call has filled the buffer; a width of 0 must then
    // leave it untouched.
    points.assign(20, -1);
    SynthDisplayCurves::envelopeCurve(s, SynthDisplayCurves::Context{44100.0f, 0, 1}, points.data(), 0, 101);
    EXPECT_EQ(points[0], -1);
}

} // namespace
