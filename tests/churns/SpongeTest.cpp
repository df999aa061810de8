#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GuardedSpectrum.h"
#include "Kolm/MemoryPool.h"
#include "SpectrumTestHelpers.h"
#include "churns/Sponge.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr float nyquistMark = 77.25f;

struct SpongeRig
{
    explicit SpongeRig(int32_t n = N) : sponge(nullptr, &pool, n, 2, 44100.0, 1) {}

    MemoryPool pool{slotPoolBytes};
    Sponge sponge;
};

// Hops of delay of a delay setting d: the frame written 64 - d hops ago, or
// the current one for 0.
int32_t hopsOfDelay(int32_t setting)
{
    return setting == 0 ? 0 : 64 - setting;
}

// Checks one output hop: bins 0..H-2 hold the input of hop `source` (silence
// before the first hop), bin H-1 the current input, and nothing at or past
// index H was touched.
void expectFromHop(const GuardedSpectrum& out, int32_t current, int32_t source)
{
    for (int32_t k = 0; k < H - 1; ++k) {
        const float re = source >= 0 ? GuardedSpectrum::tagRe(source, k) : 0.0f;
        const float im = source >= 0 && k > 0 ? GuardedSpectrum::tagIm(source, k) : 0.0f;
        ASSERT_EQ(out.re(k), re) << "bin " << k << " at hop " << current;
        ASSERT_EQ(out.im(k), im) << "bin " << k << " at hop " << current;
    }
    EXPECT_EQ(out.re(H - 1), GuardedSpectrum::tagRe(current, H - 1)) << "bin h - 1 passes";
    EXPECT_EQ(out.im(H - 1), GuardedSpectrum::tagIm(current, H - 1));
    EXPECT_EQ(out.x()[H], nyquistMark);
    EXPECT_TRUE(out.guardIntact());
}

// Feeds hop t with the spectrum tagged t and checks every output against the
// delay the model gives for that hop.
template <typename DelayOfHop>
void runAndCheck(Sponge& sponge, int32_t hops, DelayOfHop delayOfHop)
{
    GuardedSpectrum s(N);
    for (int32_t t = 0; t < hops; ++t) {
        SCOPED_TRACE(t);
        s.fillTagged(t);
        s.x()[H] = nyquistMark;
        runHop(sponge, s);
        const int32_t delay = delayOfHop(t);
        expectFromHop(s, t, t - delay);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

TEST(Sponge, ManualAzimuthDelaysByTheFramesOfTheRing)
{
    struct Case
    {
        float azimuth;
        int32_t setting;
    };
    const Case cases[] = {
        {0.0f, 0},          // no delay
        {1.0f, 63},         // one hop
        {1.0f / 63.0f, 1},  // 63 hops, silent at first
        {0.5f, 31},         // trunc(31.5)
        {0.999f, 62},       // two hops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        SpongeRig rig;
        ASSERT_TRUE(rig.sponge.isReady());
        rig.sponge.setParameter(0, 0, c.azimuth);
        const int32_t delay = hopsOfDelay(c.setting);
        runAndCheck(rig.sponge, 140, [delay](int32_t) { return delay; });
        EXPECT_EQ(rig.sponge.getAzimuth(), float(c.setting));
    }
}

TEST(Sponge, ChangingTheAzimuthReadsAnotherFrameAtOnce)
{
    SpongeRig rig;
    rig.sponge.setParameter(0, 0, 1.0f); // one hop of delay
    GuardedSpectrum s(N);
    for (int32_t t = 0; t < 70; ++t) {
        s.fillTagged(t);
        runHop(rig.sponge, s);
    }
    // The ring holds the last 64 hops: 32 hops back is there at once.
    rig.sponge.setParameter(0, 0, 32.0f / 63.0f);
    s.fillTagged(70);
    s.x()[H] = nyquistMark;
    runHop(rig.sponge, s);
    expectFromHop(s, 70, 70 - hopsOfDelay(32));
}

TEST(Sponge, AutomaticModeSweepsTheDelayUpAndDown)
{
    struct Case
    {
        float start;  // Azimuth before the sweep starts
        float range;  // Autorange: the step per hop
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.0f, 0.25f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " range " << c.range);
        SpongeRig rig;
        rig.sponge.setParameter(0, 0, c.start);
        rig.sponge.setParameter(0, 1, 1.0f);
        rig.sponge.setParameter(0, 2, c.range);

        // The walk: from the manual setting, up by the step to 63, down to 0,
        // and up again; the delay of a hop is the walk's new value.
        std::vector<int32_t> settings;
        float azimuth = std::trunc(c.start * 63.0f);
        bool up = true;
        for (int32_t t = 0; t < 400; ++t) {
            float d = up ? azimuth + c.range : azimuth - c.range;
            if (up && d >= 63.0f) {
                d = 63.0f;
                up = false;
            } else if (!up && d <= 0.0f) {
                d = 0.0f;
                up = true;
            }
            azimuth = d;
            settings.push_back(int32_t(d));
        }
        runAndCheck(rig.sponge, 400,
                    [&settings](int32_t t) { return hopsOfDelay(settings[std::size_t(t)]); });
    }
}

TEST(Sponge, WithARangeOfOneTheSettingWalksOneFramePerHop)
{
    SpongeRig rig;
    rig.sponge.setParameter(0, 1, 1.0f);
    rig.sponge.setParameter(0, 2, 1.0f);
    auto s = makeSpectrum(N);
    std::vector<float> walk;
    for (int t = 0; t < 130; ++t) {
        runHop(rig.sponge, *s);
        walk.push_back(rig.sponge.getAzimuth());
    }
    for (int t = 0; t < 63; ++t)
        EXPECT_EQ(walk[t], float(t + 1)) << t;
    for (int t = 63; t < 126; ++t)
        EXPECT_EQ(walk[t], float(125 - t)) << t; // 62 down to 0
    EXPECT_EQ(walk[126], 1.0f);
}

TEST(Sponge, LeavingAutomaticModeKeepsTheSweptSettingForOneHop)
{
    // The manual setting is taken only when the previous hop was manual, so
    // the hop that switches the sweep off still uses where the sweep stood.
    SpongeRig rig;
    rig.sponge.setParameter(0, 0, 0.0f);
    rig.sponge.setParameter(0, 1, 1.0f);
    rig.sponge.setParameter(0, 2, 1.0f);
    GuardedSpectrum s(N);
    int32_t t = 0;
    for (; t < 70; ++t) {
        s.fillTagged(t);
        runHop(rig.sponge, s);
    }
    // The sweep stood at 63 after 63 hops, then went down: 56 now.
    ASSERT_EQ(rig.sponge.getAzimuth(), 56.0f);

    rig.sponge.setParameter(0, 1, 0.0f); // Automode off, Azimuth 0
    s.fillTagged(t);
    s.x()[H] = nyquistMark;
    runHop(rig.sponge, s);
    expectFromHop(s, t, t - hopsOfDelay(56));
    ++t;

    s.fillTagged(t);
    s.x()[H] = nyquistMark;
    runHop(rig.sponge, s);
    expectFromHop(s, t, t); // the manual 0 from now on
}

TEST(Sponge, SilenceStaysSilentAndTheRingStartsSilent)
{
    SpongeRig rig;
    rig.sponge.setParameter(0, 0, 0.5f);
    rig.sponge.setParameter(0, 1, 1.0f);
    rig.sponge.setParameter(0, 2, 0.7f);
    auto s = makeSpectrum(N);
    for (int t = 0; t < 200; ++t) {
        runHop(rig.sponge, *s);
        for (int32_t i = 0; i < N; ++i)
            ASSERT_EQ(s->floats()[i], 0.0f) << "hop " << t << " element " << i;
    }
}

TEST(Sponge, FftSizeChangeForgetsTheRingAndRestartsTheIndices)
{
    SpongeRig rig;
    rig.sponge.setParameter(0, 0, 1.0f); // one hop of delay
    {
        GuardedSpectrum s(N);
        for (int t = 0; t < 10; ++t) {
            s.fillTagged(t);
            runHop(rig.sponge, s);
        }
    }
    for (int32_t n : {256, 512, 1024, 128, 1024}) {
        SCOPED_TRACE(n);
        rig.sponge.setFftSize(n);
        ASSERT_TRUE(rig.sponge.isReady());
        EXPECT_EQ(rig.sponge.getHalfSize(), n / 2);
        // An exact-size heap spectrum: any access past N is caught by the
        // sanitizers.
        auto s = makeSpectrum(n);
        fillSpectrum(*s, 3.0);
        const std::vector<float> first = snapshot(*s);
        runHop(rig.sponge, *s);
        // The first hop after the change reads a silent frame.
        for (int32_t k = 0; k < n / 2 - 1; ++k)
            ASSERT_EQ(binMagnitude(*s, k), 0.0) << k;
        fillSpectrum(*s, 5.0);
        runHop(rig.sponge, *s);
        for (int32_t k = 1; k < n / 2 - 1; ++k) {
            ASSERT_EQ(s->floats()[k], first[std::size_t(k)]) << k;
            ASSERT_EQ(s->floats()[n - k], first[std::size_t(n - k)]) << k;
        }
    }
}

TEST(Sponge, StaysNotReadyWhenTheFramesDoNotFitThePool)
{
    // 64 frames of 2048 + 4 floats need more than a slot's pool holds.
    SpongeRig rig(2048);
    EXPECT_FALSE(rig.sponge.isReady());
    rig.sponge.setParameter(0, 0, 1.0f);
    auto big = makeSpectrum(2048);
    fillSpectrum(*big, 9.0);
    const std::vector<float> before = snapshot(*big);
    runHop(rig.sponge, *big);
    EXPECT_EQ(snapshot(*big), before) << "a churn that is not ready leaves the spectrum";

    rig.sponge.setFftSize(N);
    EXPECT_TRUE(rig.sponge.isReady());

    Sponge noPool(nullptr, nullptr, N, 2, 44100.0, 1);
    EXPECT_FALSE(noPool.isReady());
}

TEST(Sponge, ParameterTexts)
{
    struct Case
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    const Case cases[] = {
        {0, 0.0f, "Azimuth", "  0 Frms"},
        {0, 0.5f, "Azimuth", " 31 Frms"},
        {0, 1.0f, "Azimuth", " 63 Frms"},
        {1, 0.0f, "Automode", "off"},
        {1, 0.49f, "Automode", "off"},
        {1, 0.5f, "Automode", "on"},
        {2, 0.0f, "Autorange", "0.00%"},
        {2, 0.125f, "Autorange", "12.50%"},
        {2, 1.0f, "Autorange", "100.00%"},
        {3, 0.7f, "none", "none"},
        {9, 0.7f, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
        SpongeRig rig;
        rig.sponge.setParameter(0, c.index, c.value);
        char name[ModulationChurn::textCapacity] = {};
        char display[ModulationChurn::textCapacity] = {};
        rig.sponge.getParameterName(0, c.index, name);
        rig.sponge.getParameterDisplay(0, c.index, display);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(display, c.display);

        // Another channel than the slot's one gets no text at all.
        char untouched[ModulationChurn::textCapacity] = "x";
        rig.sponge.getParameterName(1, c.index, untouched);
        rig.sponge.getParameterDisplay(1, c.index, untouched);
        EXPECT_STREQ(untouched, "x");
    }
    SpongeRig rig;
    char own[ModulationChurn::textCapacity] = {};
    rig.sponge.getName(own);
    EXPECT_STREQ(own, "Sponge");
    EXPECT_EQ(rig.sponge.getType(), 5);
}
