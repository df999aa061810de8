#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "GuardedSpectrum.h"
#include "Kolm/KolmAppImpl.h"
#include "Kolm/MemoryPool.h"
#include "SpectrumTestHelpers.h"
#include "churns/LimeTwist.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;

// An engine whose noise the test can script; without a script it gives the
// engine's own noise. It counts every draw.
class NoiseEngine : public KolmAppImpl
{
public:
    NoiseEngine() : KolmAppImpl(nullptr) {}

    int32_t noiseInt() override
    {
        ++draws;
        int32_t r = 0;
        if (!scripted)
            r = KolmAppImpl::noiseInt();
        else if (next < script.size())
            r = script[next++];
        if (recording)
            drawn.push_back(r);
        return r;
    }

    bool scripted = false;
    std::vector<int32_t> script;
    std::size_t next = 0;
    int64_t draws = 0;
    // The values handed out while recording is on.
    bool recording = false;
    std::vector<int32_t> drawn;
};

// The smallest noise value that sends a bin `ahead` hops on at a maximum
// twist of 31.
int32_t noiseFor(int32_t ahead)
{
    return (ahead * 65536 + 30) / 31;
}

struct TwistRig
{
    TwistRig() : twist(&engine, &pool, N, 2, 44100.0, 1) {}

    NoiseEngine engine;
    MemoryPool pool{slotPoolBytes};
    LimeTwist twist;
};

// Sends an impulse of every bin at hop 0 and silence after it, and checks
// each bin against the noise value it drew at hop 0: it comes out (whole)
// exactly that many hops later, unless a later hop's bin was sent into the
// same slot and took its place; it never comes out twice, and never after
// 15 hops. Answers the hops at which bins came out.
std::set<int> checkImpulseScatter(TwistRig& rig, int32_t n)
{
    const int32_t h = n / 2;
    rig.engine.drawn.clear();
    rig.engine.recording = true;
    GuardedSpectrum s(n);
    std::vector<int> arrivals(std::size_t(h), 0);
    std::set<int> hopsSeen;
    for (int hop = 0; hop < 40; ++hop) {
        s.clear();
        if (hop == 0)
            s.fillTagged(0);
        runHop(rig.twist, s);
        EXPECT_TRUE(s.guardIntact());
        for (int32_t k = 0; k < h; ++k) {
            if (s.re(k) == 0.0f && s.im(k) == 0.0f)
                continue;
            EXPECT_EQ(s.re(k), GuardedSpectrum::tagRe(0, k)) << k;
            EXPECT_EQ(s.im(k), k > 0 ? GuardedSpectrum::tagIm(0, k) : 0.0f) << k;
            EXPECT_EQ(hop, rig.engine.drawn[std::size_t(k)] * 31 / 65536) << "bin " << k;
            ++arrivals[std::size_t(k)];
            hopsSeen.insert(hop);
        }
    }
    rig.engine.recording = false;
    int arrived = 0;
    for (int32_t k = 0; k < h; ++k) {
        EXPECT_LE(arrivals[std::size_t(k)], 1) << "bin " << k;
        arrived += arrivals[std::size_t(k)];
        // A bin drawn for this very hop cannot be overtaken.
        if (rig.engine.drawn[std::size_t(k)] * 31 / 65536 == 0) {
            EXPECT_EQ(arrivals[std::size_t(k)], 1) << "bin " << k;
        }
    }
    EXPECT_GT(arrived, h / 4);
    return hopsSeen;
}

} // namespace

TEST(LimeTwist, NoiseValuesForTheDelaysAreRight)
{
    // The helper above is what the scripted tests rely on.
    for (int32_t ahead = 0; ahead <= 15; ++ahead) {
        EXPECT_EQ(noiseFor(ahead) * 31 / 65536, ahead);
        if (ahead > 0) {
            EXPECT_EQ((noiseFor(ahead) - 1) * 31 / 65536, ahead - 1);
        }
    }
    EXPECT_LE(noiseFor(15), 32767);
}

TEST(LimeTwist, WithoutTwistTheSpectrumLeavesInTheSameHop)
{
    TwistRig rig;
    ASSERT_TRUE(rig.twist.isReady());
    rig.twist.setParameter(0, 0, 0.0f);
    GuardedSpectrum s(N);
    for (int hop = 0; hop < 40; ++hop) {
        s.fillTagged(hop);
        s.x()[H] = 55.0f;
        const std::vector<float> in = s.elements();
        runHop(rig.twist, s);
        for (int32_t i = 0; i < N; ++i)
            ASSERT_EQ(s.x()[i], i == H ? 0.0f : in[std::size_t(i)]) << hop << " " << i;
        ASSERT_TRUE(s.guardIntact());
    }
    EXPECT_EQ(rig.engine.draws, 40 * H) << "one noise value per bin and hop";
}

TEST(LimeTwist, EachBinArrivesAsManyHopsLaterAsItsNoiseSays)
{
    TwistRig rig;
    rig.twist.setParameter(0, 0, 1.0f); // maximum twist 31
    rig.engine.scripted = true;
    auto aheadOf = [](int32_t k) { return (k * 7) % 16; };
    const int hops = 20;
    for (int hop = 0; hop < hops; ++hop)
        for (int32_t k = 0; k < H; ++k)
            rig.engine.script.push_back(noiseFor(aheadOf(k)));

    // An impulse of every bin at hop 0, silence after it.
    GuardedSpectrum s(N);
    for (int hop = 0; hop < hops; ++hop) {
        SCOPED_TRACE(hop);
        s.clear();
        if (hop == 0)
            s.fillTagged(0);
        s.x()[H] = 55.0f;
        runHop(rig.twist, s);
        for (int32_t k = 0; k < H; ++k) {
            const bool here = aheadOf(k) == hop;
            ASSERT_EQ(s.re(k), here ? GuardedSpectrum::tagRe(0, k) : 0.0f) << k;
            ASSERT_EQ(s.im(k), here && k > 0 ? GuardedSpectrum::tagIm(0, k) : 0.0f) << k;
        }
        ASSERT_EQ(s.x()[H], 0.0f);
        ASSERT_TRUE(s.guardIntact());
    }
    EXPECT_EQ(rig.twist.getPosition(), hops % LimeTwist::ringSize);
}

TEST(LimeTwist, ABinSentTwiceIntoOneSlotKeepsTheLaterHop)
{
    TwistRig rig;
    rig.twist.setParameter(0, 0, 1.0f);
    rig.engine.scripted = true;
    // Bin 5 goes 2 hops on at hop 0 and 1 hop on at hops 1 and 2: the first
    // two land in slot 2. All other bins stay in their hop.
    const int32_t aheadOfBin5[] = {2, 1, 1};
    for (int hop = 0; hop < 3; ++hop)
        for (int32_t k = 0; k < H; ++k)
            rig.engine.script.push_back(k == 5 ? noiseFor(aheadOfBin5[hop]) : 0);
    GuardedSpectrum s(N);
    for (int hop = 0; hop < 3; ++hop) {
        s.fillTagged(hop);
        runHop(rig.twist, s);
        if (hop < 2) {
            EXPECT_EQ(s.re(5), 0.0f) << "nothing was sent for bin 5 into slot " << hop;
            EXPECT_EQ(s.im(5), 0.0f);
        }
    }
    EXPECT_EQ(s.re(5), GuardedSpectrum::tagRe(1, 5));
    EXPECT_EQ(s.im(5), GuardedSpectrum::tagIm(1, 5));
    EXPECT_EQ(s.re(6), GuardedSpectrum::tagRe(2, 6));
}

TEST(LimeTwist, TheEnginesNoiseScattersTheBinsOverFifteenHops)
{
    TwistRig rig;
    rig.twist.setParameter(0, 0, 1.0f);
    const std::set<int> hopsSeen = checkImpulseScatter(rig, N);
    ASSERT_FALSE(hopsSeen.empty());
    EXPECT_EQ(*hopsSeen.begin(), 0);
    EXPECT_EQ(*hopsSeen.rbegin(), 15) << "noise below 32768 reaches half the twist";
}

TEST(LimeTwist, FftSizeChangeEmptiesTheRing)
{
    TwistRig rig;
    rig.twist.setParameter(0, 0, 1.0f);
    {
        GuardedSpectrum s(N);
        for (int hop = 0; hop < 5; ++hop) {
            s.fillTagged(hop);
            runHop(rig.twist, s);
        }
    }
    for (int32_t n : {256, 2048, 512, 1024}) {
        SCOPED_TRACE(n);
        rig.twist.setFftSize(n);
        ASSERT_TRUE(rig.twist.isReady());
        EXPECT_EQ(rig.twist.getPosition(), 0);
        EXPECT_EQ(rig.twist.getMaxTwist(), 1);
        // Nothing sent before the change comes out after it. An exact-size
        // spectrum lets the sanitizers catch any access past N.
        auto s = makeSpectrum(n);
        for (int hop = 0; hop < 20; ++hop) {
            std::fill(s->floats(), s->floats() + n, 0.0f);
            runHop(rig.twist, *s);
            for (int32_t i = 0; i < n; ++i)
                ASSERT_EQ(s->floats()[i], 0.0f) << hop << " " << i;
        }
        // And the new size scatters as before.
        checkImpulseScatter(rig, n);
    }
}

TEST(LimeTwist, WorksWithoutAnEngineAndStaysNotReadyWithoutFrames)
{
    // No engine: no noise, every bin leaves in its own hop.
    MemoryPool pool(slotPoolBytes);
    LimeTwist alone(nullptr, &pool, N, 2, 44100.0, 1);
    ASSERT_TRUE(alone.isReady());
    alone.setParameter(0, 0, 1.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 3.0);
    const std::vector<float> in = snapshot(*s);
    runHop(alone, *s);
    EXPECT_EQ(snapshot(*s), in);

    LimeTwist noPool(nullptr, nullptr, N, 2, 44100.0, 1);
    EXPECT_FALSE(noPool.isReady());
    MemoryPool small(31 * 4096 + 64); // one frame short
    LimeTwist starved(nullptr, &small, N, 2, 44100.0, 1);
    EXPECT_FALSE(starved.isReady());
    runHop(starved, *s);
    EXPECT_EQ(snapshot(*s), in);
}

TEST(LimeTwist, ParameterTexts)
{
    struct Case
    {
        uint16_t channel;
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    const Case cases[] = {
        {0, 0, 0.0f, "max Twist", "   0 Frs"},
        {0, 0, 0.5f, "max Twist", "  15 Frs"},
        {0, 0, 1.0f, "max Twist", "  31 Frs"},
        {3, 0, 1.0f, "max Twist", "  31 Frs"}, // the channel is not looked at
        {0, 1, 0.5f, "none", "none"},
        {0, 3, 0.5f, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.index << " at " << c.value);
        TwistRig rig;
        rig.twist.setParameter(0, c.index, c.value);
        char name[ModulationChurn::textCapacity] = {};
        char display[ModulationChurn::textCapacity] = {};
        rig.twist.getParameterName(c.channel, c.index, name);
        rig.twist.getParameterDisplay(c.channel, c.index, display);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(display, c.display);
    }
    TwistRig rig;
    char own[ModulationChurn::textCapacity] = {};
    rig.twist.getName(own);
    EXPECT_STREQ(own, "Twist 'o Lime");
    EXPECT_EQ(rig.twist.getType(), 7);
}
