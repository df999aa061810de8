/*
 * Feeds the effect hop after hop and checks its output against a small model of an accumulator and
 * a counter. Each hop adds the input to the accumulator scaled by the feedback, advances the
 * counter, and writes the accumulator over the counter squared, times the gain, back into the
 * spectrum. Input is therefore refilled before a hop unless silence is wanted. The remaining cases
 * cover size changes, missing memory and the parameter texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GuardedSpectrum.h"
#include "Kolm/MemoryPool.h"
#include "SpectrumTestHelpers.h"
#include "churns/MiniPulses.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr float nyquistMark = 9.75f;

// The effect is given the address of the pool, so pool has to be declared first: members are built
// in that order and destroyed in reverse, which keeps the pool alive for as long as pulses.
struct PulsesRig
{
    PulsesRig() : pulses(nullptr, &pool, N, 2, 44100.0, 1) {}

    void set(float size, float feedback, float gain)
    {
        pulses.setParameter(0, 0, size);
        pulses.setParameter(0, 1, feedback);
        pulses.setParameter(0, 2, gain);
    }

    MemoryPool pool{slotPoolBytes};
    MiniPulses pulses;
};

// The same input on every hop: bin k = (1 + k, -2 + k / 4).
void fillInput(GuardedSpectrum& s)
{
    for (int32_t k = 0; k < H; ++k)
        s.setBin(k, 1.0f + float(k), -2.0f + 0.25f * float(k));
    s.x()[H] = nyquistMark;
}

} // namespace

// Exact equality over ten hops shows that no earlier input leaks into a later one and that the
// gain is exactly 1 at the defaults.
TEST(MiniPulses, AtItsDefaultsTheSpectrumPassesUnchanged)
{
    PulsesRig rig;
    ASSERT_TRUE(rig.pulses.isReady());
    GuardedSpectrum s(N);
    for (int hop = 0; hop < 10; ++hop) {
        s.fillTagged(hop);
        s.x()[H] = nyquistMark;
        const std::vector<float> in = s.elements();
        runHop(rig.pulses, s);
        EXPECT_EQ(s.elements(), in) << hop;
        EXPECT_TRUE(s.guardIntact());
    }
    EXPECT_EQ(rig.pulses.getPulseCounter(), 1u);
}

TEST(MiniPulses, OutputIsTheAccumulatedSpectrumOverTheCounterSquared)
{
    struct Case
    {
        float size, feedback, gain;
        uint32_t period;
    };
    // The period is 64 x size cut to a whole number, but at least 1: 0.0625 gives 4 and 0.01 gives
    // 0.64, raised to 1.
    const Case cases[] = {
        {0.0f, 0.5f, 0.5f, 1},     // period 1: the counter stays 1
        {0.0625f, 0.0f, 0.0f, 4},  // counter 2, 3, 1, 2, 3, 1, ...
        {0.5f, 0.9f, 1.0f, 32},
        {1.0f, 1.0f, 0.25f, 64},   // full feedback: the sum of every hop so far
        {0.01f, 0.3f, 0.0f, 1},    // 64 x 0.01 is below 1: one hop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.feedback << " " << c.gain);
        PulsesRig rig;
        rig.set(c.size, c.feedback, c.gain);
        // Gain runs linearly from 1 to 10, so 0.25 means a factor of 3.25.
        const double gain = 1.0 + 9.0 * double(c.gain);
        GuardedSpectrum s(N);
        fillInput(s);
        const std::vector<float> in = s.elements();
        double sum = 0.0; // accumulator per unit of input
        uint32_t counter = 1;
        for (int hop = 0; hop < 150; ++hop) {
            SCOPED_TRACE(hop);
            fillInput(s);
            runHop(rig.pulses, s);
            // The input is the same on each hop, so one number describes the accumulator for all
            // bins. With feedback 0.9 it runs 1, 1.9, 2.71.
            sum = sum * c.feedback + 1.0;
            // The counter wraps when it would reach the period, so it takes period - 1 different
            // values, or stays at 1 for period 1. It advances before the division: with period 4
            // the first hop is already divided by 2 x 2 = 4.
            counter = counter + 1 >= c.period ? 1 : counter + 1;
            ASSERT_EQ(rig.pulses.getPulseCounter(), counter);
            ASSERT_EQ(rig.pulses.getPeriod(), c.period);
            const double scale = sum / (double(counter) * counter) * gain;
            for (int32_t i = 0; i < N; ++i) {
                // The value at N/2 belongs to no processed bin and must come through without
                // scaling.
                if (i == H) {
                    ASSERT_EQ(s.x()[i], nyquistMark);
                    continue;
                }
                const double want = double(in[std::size_t(i)]) * scale;
                ASSERT_NEAR(s.x()[i], want, 1e-5 * std::fabs(want) + 1e-7) << i;
            }
            ASSERT_TRUE(s.guardIntact());
        }
    }
}

// Without feedback each level depends on the counter alone. Hop 0 has counter 2 and gives 6 / 4 =
// 1.5, hop 5 has counter 7 and gives 6 / 49, and hop 6 is back at 1 with the full 6.
TEST(MiniPulses, PulsesAreLoudestWhenTheCounterReturnsToOne)
{
    PulsesRig rig;
    rig.set(8.0f / 64.0f, 0.0f, 0.0f); // period 8
    auto s = makeSpectrum(N);
    std::vector<double> levels;
    for (int hop = 0; hop < 21; ++hop) {
        fillSpectrum(*s, 6.0);
        runHop(rig.pulses, *s);
        levels.push_back(binMagnitude(*s, 10));
    }
    // Counter 2..7 then 1: a pulse every seventh hop, falling as 1 / c².
    for (int hop = 0; hop < 21; ++hop) {
        const int counter = (hop % 7) + 2 == 8 ? 1 : (hop % 7) + 2;
        EXPECT_NEAR(levels[std::size_t(hop)], 6.0 / (counter * counter), 1e-5) << hop;
    }
}

// Full feedback and full gain would make the smallest stray value in the accumulator grow into
// view within the hundred hops.
TEST(MiniPulses, SilenceStaysSilent)
{
    PulsesRig rig;
    rig.set(0.3f, 1.0f, 1.0f);
    auto s = makeSpectrum(N);
    for (int hop = 0; hop < 100; ++hop) {
        runHop(rig.pulses, *s);
        for (int32_t i = 0; i < N; ++i)
            ASSERT_EQ(s->floats()[i], 0.0f) << hop << " " << i;
    }
}

// The accumulator first has to hold something and the counter has to be away from 1, otherwise a
// size change that reset neither would pass unnoticed.
TEST(MiniPulses, FftSizeChangeForgetsTheAccumulator)
{
    PulsesRig rig;
    rig.set(0.0f, 1.0f, 0.0f); // period 1, everything kept
    {
        auto s = makeSpectrum(N);
        for (int hop = 0; hop < 5; ++hop) {
            fillSpectrum(*s, 1.0);
            runHop(rig.pulses, *s);
        }
        ASSERT_NEAR(binMagnitude(*s, 3), 5.0, 1e-5);
    }
    rig.set(0.5f, 1.0f, 0.0f); // period 32
    {
        auto s = makeSpectrum(N);
        // With full feedback these silent hops keep the accumulated 5 while the counter moves from
        // 1 to 6.
        for (int hop = 0; hop < 5; ++hop)
            runHop(rig.pulses, *s);
        ASSERT_NE(rig.pulses.getPulseCounter(), 1u);
    }
    for (int32_t n : {256, 2048, 512, 1024}) {
        SCOPED_TRACE(n);
        rig.pulses.setFftSize(n);
        ASSERT_TRUE(rig.pulses.isReady());
        EXPECT_EQ(rig.pulses.getPulseCounter(), 1u);
        auto s = makeSpectrum(n);
        runHop(rig.pulses, *s); // silence in: nothing left from before
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(s->floats()[i], 0.0f) << i;
        fillSpectrum(*s, 2.0);
        // The silent hop moved the counter to 2 and this one moves it to 3, hence 2 / 9. In the
        // next round the 2 left in the accumulator is what has to be forgotten.
        runHop(rig.pulses, *s); // counter 3 now
        for (int32_t k = 0; k < n / 2; ++k)
            ASSERT_NEAR(binMagnitude(*s, k), 2.0 / 9.0, 1e-5) << k;
    }
}

TEST(MiniPulses, StaysNotReadyWithoutItsAccumulator)
{
    MiniPulses noPool(nullptr, nullptr, N, 2, 44100.0, 1);
    EXPECT_FALSE(noPool.isReady());
    // The accumulator needs N floats, 4096 bytes, and this pool is 64 bytes short.
    MemoryPool small(N * 4 - 64);
    MiniPulses starved(nullptr, &small, N, 2, 44100.0, 1);
    EXPECT_FALSE(starved.isReady());
    // If the hop ran in spite of the missing memory, a gain of 10 would make it visible.
    starved.setParameter(0, 2, 1.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 2.0);
    const std::vector<float> before = snapshot(*s);
    runHop(starved, *s);
    EXPECT_EQ(snapshot(*s), before);
}

TEST(MiniPulses, ParameterTexts)
{
    struct Case
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display; // null: nothing is written
    };
    // One hop lasts 1024 / (2 x 44100) s = 11.61 ms.
    const Case cases[] = {
        {0, 0.0f, "size", "11.6 ms"},
        {0, 1.0f / 128.0f, "size", "11.6 ms"}, // below one hop: one hop
        {1, 0.0f, "FB", "0.0 %"},
        {1, 0.5f, "FB", "50.0 %"},
        {1, 1.0f, "FB", "100.0 %"},
        {2, 0.0f, "Gain", " 0 dB"},
        {2, 0.1f, "Gain", " 5 dB"},
        {2, 0.5f, "Gain", "14 dB"},
        {2, 1.0f, "Gain", "20 dB"},
        {3, 0.5f, "none", nullptr},
        {8, 0.5f, "none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
        PulsesRig rig;
        rig.pulses.setParameter(0, c.index, c.value);
        char name[ModulationChurn::textCapacity] = {};
        // The prefilled "x" tells a display that writes nothing from one that writes an empty
        // text.
        char display[ModulationChurn::textCapacity] = "x";
        rig.pulses.getParameterName(2, c.index, name); // the channel is not looked at
        rig.pulses.getParameterDisplay(2, c.index, display);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(display, c.display ? c.display : "x");
    }

    // The size shown follows the modulated value of the last hop.
    PulsesRig rig;
    rig.pulses.setParameter(0, 0, 0.5f);
    char display[ModulationChurn::textCapacity] = {};
    rig.pulses.getParameterDisplay(0, 0, display);
    EXPECT_STREQ(display, "0.0 ms") << "no hop has run: the effective value is still 0";
    auto s = makeSpectrum(N);
    runHop(rig.pulses, *s);
    rig.pulses.getParameterDisplay(0, 0, display);
    // After one hop the effective size is 0.5, so the period is 32 hops: 32 x 11.61 ms = 371.5 ms.
    EXPECT_STREQ(display, "371.5 ms");

    char own[ModulationChurn::textCapacity] = {};
    rig.pulses.getName(own);
    EXPECT_STREQ(own, "miniPuLsEs");
    EXPECT_EQ(rig.pulses.getType(), 9);
}
