/*
 * Checks the Foam effect, which multiplies the whole spectrum by 1 - wave x depth, where the wave
 * value comes from a 256-step table read at a phase that moves on once per hop. The tests with a
 * running wave keep a phase of their own and compare each hop with that model. The phase advances
 * before the gain is taken, so the first hop already uses the step one increment in. The function
 * parameter selects the table's shape, and the table's size does not depend on the FFT size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "GuardedSpectrum.h"
#include "Kolm/MemoryPool.h"
#include "SpectrumTestHelpers.h"
#include "churns/Foam.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr float nyquistMark = -3.5f;

struct FoamRig
{
    // The pool is declared ahead of foam because members are built in that order and the effect
    // takes its table from the pool during construction.
    FoamRig() : foam(nullptr, &pool, N, 2, 44100.0, 1) {}

    MemoryPool pool{slotPoolBytes};
    Foam foam;
};

// The five waves as functions of the table step 0..255.
double sawdown(int i) { return i / 255.0; }
// The name fits the level and not the wave: the wave falls from 1 to 0, so the gain 1 - wave x
// depth rises over the cycle.
double sawup(int i) { return 1.0 - i / 255.0; }
double square(int i) { return i < 128 ? 1.0 : 0.0; }
// The halves are scaled differently: step 127 gives 0.992 and step 128 gives 2 - 256 / 255 =
// 0.996, so the peak stays just under 1. Step 255 is 0.
double triangle(int i) { return i < 128 ? i / 128.0 : 2.0 - 2.0 * i / 255.0; }
double sine(int i) { return (std::sin(2.0 * M_PI * i / 256.0) + 1.0) * 0.5; }

struct ShapeCase
{
    float function; // parameter 2
    Foam::Shape shape;
    double (*wave)(int);
};

// The function parameter is divided into five ranges of 0.2. A value on a lower edge, such as 0.4,
// belongs to the range it opens, and 1.0 stays with Sine instead of running past the end.
const ShapeCase shapeCases[] = {
    {0.0f, Foam::sawdown, sawdown},   {0.1f, Foam::sawdown, sawdown},
    {0.2f, Foam::sawup, sawup},       {0.3f, Foam::sawup, sawup},
    {0.4f, Foam::square, square},     {0.59f, Foam::square, square},
    {0.6f, Foam::triangle, triangle}, {0.8f, Foam::sine, sine},
    {1.0f, Foam::sine, sine},
};

// Every element 0..N-1 of out is in scaled by gain, within float rounding,
// bins only (index N/2 untouched) and the guard intact.
void expectScaled(const GuardedSpectrum& out, const std::vector<float>& in, double gain)
{
    for (int32_t i = 0; i < N; ++i) {
        if (i == H) {
            ASSERT_EQ(out.x()[i], nyquistMark) << "index h is not a bin";
            continue;
        }
        const double want = double(in[std::size_t(i)]) * gain;
        // The margin follows the input rather than the result, so it still leaves room for
        // rounding when the gain is near 0.
        ASSERT_NEAR(out.x()[i], want, 1e-5 * std::fabs(in[std::size_t(i)]) + 1e-9) << i;
    }
    EXPECT_TRUE(out.guardIntact());
}

} // namespace

TEST(Foam, ScalesTheWholeSpectrumByTheWaveStepOfTheHop)
{
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(c.function);
        FoamRig rig;
        ASSERT_TRUE(rig.foam.isReady());
        const float depth = 0.75f;
        rig.foam.setParameter(0, 0, depth);
        rig.foam.setParameter(0, 1, 0.5f); // 12.5 table steps per hop
        rig.foam.setParameter(0, 2, c.function);

        GuardedSpectrum s(N);
        double phase = 0.0;
        for (int hop = 0; hop < 60; ++hop) {
            SCOPED_TRACE(hop);
            // Written anew for each hop, because the effect scales in place and the gains would
            // otherwise multiply up.
            s.clear();
            for (int32_t k = 0; k < H; ++k)
                s.setBin(k, 10.0f + float(k), -3.0f - 0.5f * float(k));
            s.x()[H] = nyquistMark;
            const std::vector<float> in = s.elements();
            runHop(rig.foam, s);

            // The phase runs on by the increment and starts again at 0 (not
            // at the remainder) once it reaches 256.
            phase += 12.5;
            // With 12.5 steps per hop the 21st hop reaches 262.5 and restarts at 0, so 60 hops
            // pass the restart twice.
            if (phase >= 256.0)
                phase = 0.0;
            // At the first hop of Sawdown the step is int(12.5) = 12, so the gain is 1 - 12 / 255
            // x 0.75 = 0.965.
            const double gain = 1.0 - c.wave(int(phase)) * depth;
            expectScaled(s, in, gain);
            // A failed ASSERT returns from expectScaled alone, so the loop has to stop itself.
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(rig.foam.getShape(), c.shape);
    }
}

TEST(Foam, WaveTablesHoldTheFiveShapes)
{
    for (const ShapeCase& c : shapeCases) {
        SCOPED_TRACE(c.function);
        FoamRig rig;
        rig.foam.setParameter(0, 2, c.function);
        auto s = makeSpectrum(N);
        runHop(rig.foam, *s);
        for (int i = 0; i < Foam::tableSize; ++i)
            ASSERT_NEAR(rig.foam.getTableValue(i), c.wave(i), 1e-6) << i;
    }
}

TEST(Foam, DepthZeroAndSpeedZeroLeaveTheLevel)
{
    struct Case
    {
        float depth, speed, function;
        double gain; // every hop
    };
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f, 1.0},  // no depth: unchanged whatever the wave does
        {0.0f, 1.0f, 0.0f, 1.0},
        {1.0f, 0.0f, 0.0f, 1.0},  // stopped at step 0 of Sawdown (0)
        {1.0f, 0.0f, 0.2f, 0.0},  // stopped at step 0 of Sawup (1): silence
        {0.5f, 0.0f, 0.4f, 0.5},  // Square at step 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.speed << " " << c.function);
        FoamRig rig;
        rig.foam.setParameter(0, 0, c.depth);
        rig.foam.setParameter(0, 1, c.speed);
        rig.foam.setParameter(0, 2, c.function);
        GuardedSpectrum s(N);
        for (int hop = 0; hop < 40; ++hop) {
            s.clear();
            for (int32_t k = 0; k < H; ++k)
                s.setBin(k, 1.0f + float(k % 7), 2.0f - float(k % 5));
            s.x()[H] = nyquistMark;
            const std::vector<float> in = s.elements();
            runHop(rig.foam, s);
            expectScaled(s, in, c.gain);
            if (HasFatalFailure())
                return;
        }
        // Speed 0 gives an increment of 0, so the phase must still be exactly 0 after 40 hops.
        if (c.speed == 0.0f) {
            EXPECT_EQ(rig.foam.getPhase(), 0.0f);
        }
    }
}

TEST(Foam, SquareAtFullDepthGatesTheSpectrumOnAndOff)
{
    FoamRig rig;
    rig.foam.setParameter(0, 0, 1.0f);
    rig.foam.setParameter(0, 1, 0.25f); // 3.125 steps per hop
    rig.foam.setParameter(0, 2, 0.5f);
    auto s = makeSpectrum(N);
    double phase = 0.0;
    int silentHops = 0, fullHops = 0;
    for (int hop = 0; hop < 200; ++hop) {
        fillSpectrum(*s, 4.0);
        runHop(rig.foam, *s);
        phase += 3.125;
        if (phase >= 256.0)
            phase = 0.0;
        // Square is 1 in the first half, which full depth turns into gain 0. At 3.125 steps per
        // hop the first silent stretch lasts 40 hops, up to phase 125, and the 82nd hop restarts
        // the cycle.
        const bool silent = phase < 128.0;
        for (int32_t k = 0; k < H; ++k)
            ASSERT_NEAR(binMagnitude(*s, k), silent ? 0.0 : 4.0, 1e-5) << hop << " " << k;
        (silent ? silentHops : fullHops)++;
    }
    EXPECT_GT(silentHops, 0);
    EXPECT_GT(fullHops, 0);
}

TEST(Foam, KeepsItsTableAcrossFftSizeChanges)
{
    FoamRig rig;
    rig.foam.setParameter(0, 0, 1.0f);
    rig.foam.setParameter(0, 2, 0.2f); // Sawup, stopped at step 0: silence
    // The table is 256 floats whatever the FFT size, so the pool level taken here has to stay the
    // same.
    const uint32_t used = rig.pool.used();
    for (int32_t n : {256, 512, 2048, 1024}) {
        SCOPED_TRACE(n);
        rig.foam.setFftSize(n);
        ASSERT_TRUE(rig.foam.isReady());
        EXPECT_EQ(rig.pool.used(), used) << "the table stays where it is";
        auto s = makeSpectrum(n);
        fillSpectrum(*s, 2.0);
        runHop(rig.foam, *s);
        for (int32_t k = 0; k < n / 2; ++k)
            ASSERT_EQ(binMagnitude(*s, k), 0.0) << k;
    }
}

TEST(Foam, StaysNotReadyWithoutItsTable)
{
    Foam noPool(nullptr, nullptr, N, 2, 44100.0, 1);
    EXPECT_FALSE(noPool.isReady());
    MemoryPool tiny(512); // less than the 1024 bytes of the table
    Foam starved(nullptr, &tiny, N, 2, 44100.0, 1);
    EXPECT_FALSE(starved.isReady());
    // With these settings an active effect would silence the spectrum, which gives the unchanged
    // snapshot its meaning.
    starved.setParameter(0, 0, 1.0f);
    starved.setParameter(0, 2, 0.2f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 2.0);
    const std::vector<float> before = snapshot(*s);
    runHop(starved, *s);
    EXPECT_EQ(snapshot(*s), before);
}

TEST(Foam, ParameterTexts)
{
    struct Case
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    // Speed: one cycle is 256 / (p² x 50) hops of 1024 / (2 x 44100) s.
    const Case cases[] = {
        {0, 0.0f, "depth", " 0 %"},
        {0, 0.5f, "depth", " 50 %"},
        {0, 1.0f, "depth", " 100 %"},
        {1, 0.0f, "speed", "0.00 Hz"},
        {1, 0.5f, "speed", "4.21 Hz"},
        {1, 1.0f, "speed", "16.82 Hz"},
        {2, 0.0f, "function", "Sawdown"},
        {2, 0.2f, "function", "Sawup"},
        {2, 0.45f, "function", "Square"},
        {2, 0.7f, "function", "Triangle"},
        {2, 0.8f, "function", "Sine"},
        {2, 1.0f, "function", "Sine"},
        {3, 0.3f, "none", "none"},
    };
    // At full speed a cycle is 256 / 50 = 5.12 hops of 11.61 ms, about 59.4 ms or 16.82 Hz. Half
    // speed squares to a quarter, hence 4.21 Hz. At speed 0 the phase stands still and the text
    // reads 0.00 Hz.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
        FoamRig rig;
        rig.foam.setParameter(0, c.index, c.value);
        char name[ModulationChurn::textCapacity] = {};
        char display[ModulationChurn::textCapacity] = {};
        rig.foam.getParameterName(0, c.index, name);
        rig.foam.getParameterDisplay(0, c.index, display);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(display, c.display);

        // The effect gives no texts for channel 1, so both calls must leave the buffer alone.
        char untouched[ModulationChurn::textCapacity] = "x";
        rig.foam.getParameterName(1, c.index, untouched);
        rig.foam.getParameterDisplay(1, c.index, untouched);
        EXPECT_STREQ(untouched, "x");
    }
    FoamRig rig;
    char own[ModulationChurn::textCapacity] = {};
    rig.foam.getName(own);
    EXPECT_STREQ(own, "Foam");
    EXPECT_EQ(rig.foam.getType(), 6);
}
