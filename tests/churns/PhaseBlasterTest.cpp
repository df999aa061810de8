/*
 * Predicts the effect's output exactly by rebuilding the engine's noise sequence and applying it
 * bin by bin. CountingEngine passes the noise on unchanged while counting the draws, and
 * expectedNoise gives the same values from the start of the table. Both agree only while the
 * engine is new and nothing else draws from it, so each amount in the exact test gets its own
 * engine. The other tests need only the number of draws or complete silence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Random_GP.h"
#include "EffectProbe.h"
#include "Kolm/KolmAppImpl.h"
#include "churns/PhaseBlaster.h"

using namespace effectprobe;

namespace {

constexpr double rate = 44100.0;

// The engine with a count of the uniform noise values drawn from it.
class CountingEngine : public KolmAppImpl
{
public:
    CountingEngine() : KolmAppImpl(nullptr) {}
    // The value still comes from the base class, so counting does not disturb the sequence.
    float noiseUnit() override
    {
        ++draws;
        return KolmAppImpl::noiseUnit();
    }
    int draws = 0;
};

// The engine's uniform noise as arithmetic: a table of 2048 draws of the
// MSVC sequence, read cyclically, each value / 65535.
std::vector<float> expectedNoise(std::size_t count)
{
    std::vector<float> table(KolmApp::noiseLength);
    Random_GP random;
    // The multiplication by the reciprocal is deliberate for the comparison: a division could
    // round differently, and the gains are compared bit for bit. The MSVC generator yields at most
    // 32767, so no value reaches 0.5.
    for (float& v : table)
        v = float(random.next()) * (1.0f / 65535.0f);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = table[i % table.size()];
    return out;
}

std::string text(const PhaseBlaster& fx, bool name, uint16_t channel, uint16_t index)
{
    char out[ModulationChurn::textCapacity];
    // The buffer starts with a marker text, so a call that writes nothing can be told from one
    // that writes an empty string.
    std::strcpy(out, untouched);
    if (name)
        fx.getParameterName(channel, index, out);
    else
        fx.getParameterDisplay(channel, index, out);
    return out;
}

} // namespace

TEST(PhaseBlasterTest, EachBinTakesOneNoiseDrawAsItsGain)
{
    const int32_t n = 1024;
    const int32_t h = n / 2;
    const int hops = 5; // 5 x 511 draws: the noise table wraps on the way
    // The threshold is amount - 0.1. At 0.05 it is negative and no bin is muted by it; at 0.3,
    // draws up to 0.2 mute their bin.
    for (float amount : {0.05f, 0.3f, 0.45f}) {
        SCOPED_TRACE(amount);
        CountingEngine engine;
        PhaseBlaster fx(&engine, nullptr, n, 2, rate, 1);
        fx.setParameter(0, PhaseBlaster::amountParameter, amount);
        const std::vector<float> noise = expectedNoise(std::size_t(hops) * (h - 1));
        std::size_t next = 0;
        for (int hop = 0; hop < hops; ++hop) {
            ProbeSpectrum s(n);
            s.fill(4.0);
            const std::vector<float> before = s.elements();
            runHop(fx, s);
            EXPECT_EQ(s.re(0), before[0]) << "bin 0 is never touched";
            for (int32_t k = 1; k < h; ++k) {
                // A draw is used up even when the bin is muted, so the index advances before the
                // comparison. Skipping it would shift the gains of the following bins.
                const float r = noise[next++];
                const float g = double(r) > double(amount) - 0.1 ? r : 0.0f;
                ASSERT_EQ(s.re(k), before[k] * g) << "hop " << hop << " bin " << k;
                // Both parts of the bin share one gain, so the phase stays while the magnitude
                // falls.
                ASSERT_EQ(s.im(k), before[n - k] * g) << "hop " << hop << " bin " << k;
                ASSERT_LT(s.magnitude(k), 0.5 * 4.0 + 1e-5) << "at least 6 dB down";
            }
            EXPECT_TRUE(s.marksIntact());
        }
        EXPECT_EQ(engine.draws, hops * (h - 1));
    }
}

// Amount 0 leaves before the noise is read. At 1 the threshold is 0.9, which no draw can pass
// since they stay below 0.5, so the bins above 0 go silent while one draw per bin is still made.
TEST(PhaseBlasterTest, AmountExtremes)
{
    const int32_t n = 2048;
    CountingEngine engine;
    PhaseBlaster fx(&engine, nullptr, n, 2, rate, 1);
    ProbeSpectrum s(n);
    s.fill(1.0);
    const std::vector<float> before = s.elements();

    runHop(fx, s); // amount 0
    EXPECT_EQ(s.elements(), before) << "amount 0 changes nothing";
    EXPECT_EQ(engine.draws, 0) << "and draws no noise";

    fx.setParameter(0, PhaseBlaster::amountParameter, 1.0f);
    runHop(fx, s);
    EXPECT_EQ(engine.draws, n / 2 - 1);
    EXPECT_EQ(s.re(0), before[0]);
    for (int32_t k = 1; k < n / 2; ++k)
        ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;
    EXPECT_TRUE(s.marksIntact());
}

TEST(PhaseBlasterTest, ModulationCanSwitchItOn)
{
    const int32_t n = 512;
    CountingEngine engine;
    PhaseBlaster fx(&engine, nullptr, n, 2, rate, 1);
    FixedSource source(0);
    // The stored amount remains 0. A hop that looked at it instead of the modulated value would
    // leave the spectrum alone and draw nothing.
    modulate(fx, source, PhaseBlaster::amountParameter, 1.0f, 1.0f); // 0 + 1 -> 1
    ProbeSpectrum s(n);
    s.fill(1.0);
    runHop(fx, s);
    EXPECT_FLOAT_EQ(fx.getAmount(), 1.0f);
    EXPECT_EQ(engine.draws, n / 2 - 1);
    for (int32_t k = 1; k < n / 2; ++k)
        ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;
    EXPECT_EQ(text(fx, false, 0, 0), " 0 %") << "the display shows the plain value";
}

TEST(PhaseBlasterTest, WithoutAnEngineEveryDrawIsZero)
{
    const int32_t n = 512;
    PhaseBlaster fx(nullptr, nullptr, n, 2, rate, 1);
    // At 0.05 the threshold is -0.05, so a draw of 0 passes it and becomes the gain. The silence
    // comes from that gain, not from the threshold.
    fx.setParameter(0, PhaseBlaster::amountParameter, 0.05f);
    ProbeSpectrum s(n);
    s.fill(1.0);
    runHop(fx, s);
    EXPECT_FLOAT_EQ(s.re(0), -1.0f);
    for (int32_t k = 1; k < n / 2; ++k)
        ASSERT_EQ(s.magnitude(k), 0.0) << "bin " << k;
    EXPECT_TRUE(s.marksIntact());
}

// An unknown parameter gives "none", but an unknown channel leaves the buffer as it was. The
// channel decides first.
TEST(PhaseBlasterTest, Texts)
{
    PhaseBlaster fx(nullptr, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, PhaseBlaster::amountParameter, 0.5f);
    struct Case
    {
        bool name;
        uint16_t channel, index;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0, 0, "phase magic"},
        {true, 0, 1, "none"},
        {true, 1, 0, untouched}, // every text writes nothing for a channel out of range
        {false, 0, 0, " 50 %"},
        {false, 0, 2, "none"},
        {false, 2, 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? "name " : "display ") << c.channel << "/" << c.index);
        EXPECT_EQ(text(fx, c.name, c.channel, c.index), c.expected);
    }

    char name[ModulationChurn::textCapacity];
    fx.getName(name);
    EXPECT_STREQ(name, "PhaseBlaster");
    EXPECT_EQ(fx.getType(), 11);
}

// The amount has to survive the size changes, because at 0 no noise would be drawn. The count adds
// up over the sizes: 127 draws for 256, then 4095 more for 8192, making 4222.
TEST(PhaseBlasterTest, FftSizeChangesDrawOneValuePerBin)
{
    CountingEngine engine;
    PhaseBlaster fx(&engine, nullptr, 1024, 2, rate, 1);
    fx.setParameter(0, PhaseBlaster::amountParameter, 0.2f);
    int expectedDraws = 0;
    // 1000 is not a power of two; the loop over the bins needs only the half size, giving 499
    // draws.
    for (int32_t n : {256, 8192, 1000, 2048}) {
        SCOPED_TRACE(n);
        fx.setFftSize(n);
        EXPECT_TRUE(fx.isReady());
        ProbeSpectrum s(n);
        s.fill(1.0);
        runHop(fx, s);
        expectedDraws += n / 2 - 1;
        EXPECT_EQ(engine.draws, expectedDraws);
        EXPECT_TRUE(s.marksIntact());
    }
}
