/*
 * Checks the Deterioration effect, which multiplies a drawn set of low bins by a depth-dependent
 * factor and redraws the set from engine noise every few hops. The tests set parameters, push
 * half-complex spectra through processChurn one hop at a time and inspect both the spectrum and
 * the effect's table. Within a hop the existing table is applied before a new one is drawn, so a
 * draw acts one hop later and some tests run a first hop just to load known bins. Engine and pool
 * must outlive the effect, which is built on pointers to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Kolm/KolmAppImpl.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"
#include "FixedValueSource.h"
#include "SpectrumTestHelpers.h"
#include "churns/Deterioration.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr double rate = 44100.0;
constexpr uint32_t slotPoolBytes = 322360;

// An engine whose noise values the test scripts (cycled), with the block size
// the container runs it at.
class ScriptedEngine : public KolmAppImpl
{
public:
    explicit ScriptedEngine(int32_t block = 128) : KolmAppImpl(nullptr) { blockSize_ = block; }

    // An empty script hands over to the engine's own noise. Otherwise the values come back in
    // order and start again after the last one.
    int32_t noiseInt() override
    {
        ++draws;
        if (script.empty())
            return KolmAppImpl::noiseInt();
        const int32_t v = script[next % script.size()];
        ++next;
        return v;
    }

    std::vector<int32_t> script;
    size_t next = 0;
    int draws = 0;
};

// The bin that a noise value r draws: (N/2) x r / 65536.
int32_t drawnBin(int32_t h, int32_t r)
{
    // The product is taken in 64 bits and the division truncates: with h = 512, r = 1000 gives
    // 512000 / 65536 = 7.8, so bin 7.
    return int32_t(int64_t(h) * r / 65536);
}

// Bands value that puts exactly `count` table entries in use at N.
float bandsFor(int32_t count)
{
    // The half keeps the product away from a whole number, where float rounding could drop an
    // entry: for 5 entries 5.5 / 512 x 512 is 5.5, which truncates to 5.
    return (count + 0.5f) / H;
}

// Tests declare the fixture before the effect it makes. Locals are destroyed in reverse order, so
// engine and pool are still there when the effect goes.
struct Fixture
{
    explicit Fixture(int32_t block = 128) : engine(block), pool(slotPoolBytes) {}

    std::unique_ptr<Deterioration> make(int32_t n = N)
    {
        return std::make_unique<Deterioration>(&engine, &pool, n, 2, rate, int16_t(1));
    }

    ScriptedEngine engine;
    MemoryPool pool;
};

// Bins 0..n/2-1 of an n-point spectrum held in a buffer that may be longer.
void fillBins(SpectrumBuffer& s, int32_t n, double mag)
{
    // The real part of bin k is at x[k], its imaginary part at x[n - k]. Bin 0 is real, and x[n /
    // 2] is not written, so a caller can keep a marker there.
    float* x = s.floats();
    x[0] = float(mag);
    for (int32_t k = 1; k < n / 2; ++k) {
        x[k] = float(mag * std::cos(0.3 * k));
        x[n - k] = float(mag * std::sin(0.3 * k));
    }
}

// Runs one hop on one channel. The spectrum is changed in place, so repeated calls without a
// refill multiply their gains.
void run(Deterioration& fx, SpectrumBuffer& s)
{
    SpectrumBuffer* spectra[] = {&s};
    fx.processChurn(spectra, 1, 0);
}

} // namespace

TEST(Deterioration, NamesAndDisplaysFollowTheParameterTable)
{
    Fixture f;
    auto fx = f.make();
    // u = B / N = 128 / 1024; one hop is 1024 / (2 x 44100) s.
    const double hopMs = 1000.0 * N / (2 * rate);
    EXPECT_FLOAT_EQ(fx->getHopScale(), 0.125f);

    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        std::string display;
    };
    char dur[32];
    // Full Dur is 256 x 0.125 = 32 hops of 11.61 ms, which prints as 371.5 ms.
    std::snprintf(dur, sizeof dur, "%3.1f ms", hopMs * (1.0 * 256 * 0.125));
    const Row rows[] = {
        {0, 0.0f, "Depth", "  0%"},
        {0, 0.25f, "Depth", " 25%"},
        {0, 1.0f, "Depth", "100%"},
        {1, 0.0f, "Bands", "  0 Bds"},
        {1, 0.5f, "Bands", "256 Bds"},
        {1, 1.0f, "Bands", "512 Bds"},
        {2, 0.0f, "Dur", "0.0 ms"},
        {2, 1.0f, "Dur", dur},
    };
    EXPECT_STREQ(dur, "371.5 ms");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
        fx->setParameter(0, row.index, row.value);
        char name[64] = "?";
        char display[64] = "?";
        fx->getParameterName(0, row.index, name);
        fx->getParameterDisplay(0, row.index, display);
        EXPECT_STREQ(name, row.name);
        EXPECT_EQ(display, row.display);
    }

    // Index 3 has neither name nor display, and a channel out of range gets
    // no display (the name does not look at the channel).
    char text[64] = "untouched";
    fx->getParameterName(0, 3, text);
    fx->getParameterDisplay(0, 3, text);
    fx->getParameterDisplay(1, 0, text);
    EXPECT_STREQ(text, "untouched");
    fx->getParameterName(1, 0, text);
    EXPECT_STREQ(text, "Depth");

    fx->getName(text);
    EXPECT_STREQ(text, "Deterioration");
    EXPECT_EQ(fx->getType(), 1);
    // The fresh effect gets a pool of its own, since f.pool already serves fx.
    MemoryPool other(slotPoolBytes);
    Deterioration fresh(&f.engine, &other, N, 2, rate, 1);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(fresh.getParameter(0, i), 0.0f) << "every default is 0";
}

TEST(Deterioration, TheRedrawPeriodScalesWithBlockOverFftSize)
{
    struct Case
    {
        int32_t block;
        int32_t n;
        float dur;
        int32_t period;
    };
    const Case cases[] = {
        {128, 1024, 1.0f, 32},   // 256 x 128 / 1024
        {128, 1024, 0.125f, 4},
        {128, 256, 1.0f, 128},
        {512, 2048, 0.5f, 32},
        {128, 2048, 0.2f, 3},    // 3.2 truncated
        {128, 1024, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + "/" + std::to_string(c.n) + " dur " +
                     std::to_string(c.dur));
        Fixture f(c.block);
        auto fx = f.make(c.n);
        EXPECT_FLOAT_EQ(fx->getHopScale(), float(c.block) / c.n);
        fx->setParameter(0, 2, c.dur);
        auto s = makeSpectrum(c.n);
        // The period is read after a hop, so the check sees the value processing arrived at: 256 x
        // dur x block / n, for instance 256 x 0.5 x 512 / 2048 = 32.
        run(*fx, *s);
        EXPECT_EQ(fx->getPeriod(), c.period);
    }

    // Without an engine there is no block to measure by: Dur gives period 0.
    MemoryPool pool(slotPoolBytes);
    // Readiness hangs on the table memory and not on the engine, so this effect is ready although
    // its hop scale is 0.
    Deterioration orphan(nullptr, &pool, N, 2, rate, 1);
    EXPECT_EQ(orphan.getHopScale(), 0.0f);
    EXPECT_TRUE(orphan.isReady());
}

TEST(Deterioration, DepthZeroChangesNothingHoweverManyBinsAreDrawn)
{
    Fixture f;
    auto fx = f.make();
    fx->setParameter(0, 0, 0.0f);
    fx->setParameter(0, 1, 1.0f);
    fx->setParameter(0, 2, 0.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 40.0);
    const std::vector<float> before = snapshot(*s);
    for (int hop = 0; hop < 8; ++hop)
        run(*fx, *s);
    EXPECT_EQ(fx->getFactor(), 1.0f);
    EXPECT_EQ(fx->getBinCount(), H);
    // Exact equality can be asked for, since a float multiplied by 1 stays the same however often
    // its bin is drawn.
    EXPECT_EQ(snapshot(*s), before);
}

// Reads the table before each hop to predict which bins that hop will silence, because the hop
// redraws the table once it has applied it. A set is enough to hold the entries: at full depth the
// factor is 0, and a bin drawn twice is as silent as one drawn once.
TEST(Deterioration, FullDepthSilencesTheDrawnBinsOfTheLowestQuarterOnly)
{
    // The engine's own noise source: many hops, every draw a fresh set.
    Fixture f;
    auto fx = f.make();
    fx->setParameter(0, 0, 1.0f);
    fx->setParameter(0, 1, 1.0f);
    fx->setParameter(0, 2, 0.0f);

    auto s = makeSpectrum(N);
    // The first hop uses the table as constructed: every entry bin 0.
    fillSpectrum(*s, 10.0);
    run(*fx, *s);
    EXPECT_EQ(s->floats()[0], 0.0f);
    for (int32_t k = 1; k < H; ++k)
        ASSERT_NEAR(binMagnitude(*s, k), 10.0, 1e-4) << k;

    for (int hop = 0; hop < 20; ++hop) {
        std::set<int32_t> table;
        for (int32_t j = 0; j < H; ++j) {
            ASSERT_LT(fx->getTableEntry(j), N / 4) << "drawn bins lie in the lowest quarter";
            table.insert(fx->getTableEntry(j));
        }
        // Refilled for each hop, otherwise bins silenced earlier would still read 0 and fail the
        // check for undrawn bins.
        fillSpectrum(*s, 10.0);
        run(*fx, *s);
        for (int32_t k = 0; k < H; ++k) {
            if (table.count(k)) {
                ASSERT_EQ(binMagnitude(*s, k), 0.0) << k;
            } else {
                ASSERT_NEAR(binMagnitude(*s, k), 10.0, 1e-4) << k;
            }
        }
    }
}

TEST(Deterioration, TheTableIsDrawnFromNoiseOverSixtyFiveThousand)
{
    Fixture f;
    auto fx = f.make();
    // Five values for five entries, so one redraw uses the script exactly once and entry j comes
    // from script[j].
    f.engine.script = {0, 1000, 16384, 32767, 65535};
    fx->setParameter(0, 0, 0.5f);
    fx->setParameter(0, 1, bandsFor(5));
    fx->setParameter(0, 2, 0.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 8.0);
    run(*fx, *s); // scales the constructed table (bin 0 five times), then draws
    ASSERT_EQ(fx->getBinCount(), 5);
    for (int32_t j = 0; j < 5; ++j)
        EXPECT_EQ(fx->getTableEntry(j), drawnBin(H, f.engine.script[j])) << j;
    EXPECT_EQ(fx->getTableEntry(1), 7);
    EXPECT_EQ(fx->getTableEntry(3), 255);
    EXPECT_EQ(fx->getTableEntry(4), 511) << "a value of 65535 would still stay below N/2";
    EXPECT_NEAR(s->floats()[0], 8.0 * std::pow(0.5, 5), 1e-5) << "bin 0 named five times";
}

TEST(Deterioration, ABinNamedTwiceIsScaledTwice)
{
    Fixture f;
    auto fx = f.make();
    // 1000 and 1001 both draw bin 7; 20000 draws bin 156.
    f.engine.script = {1000, 1001, 20000};
    fx->setParameter(0, 0, 0.5f);
    fx->setParameter(0, 1, bandsFor(3));
    fx->setParameter(0, 2, 0.0f);
    auto s = makeSpectrum(N);
    run(*fx, *s); // draws the script into the table

    fillSpectrum(*s, 8.0);
    const std::vector<float> before = snapshot(*s);
    // This hop applies the entries 7, 7 and 156, giving bin 7 a gain of 0.5 x 0.5 and bin 156 a
    // gain of 0.5.
    run(*fx, *s);
    const float* x = s->floats();
    for (int32_t k = 0; k < H; ++k) {
        const double gain = k == 7 ? 0.25 : (k == 156 ? 0.5 : 1.0);
        ASSERT_FLOAT_EQ(x[k], float(before[k] * gain)) << k;
        // Bin 0 has no imaginary part, and x[N - 0] would lie past the N elements.
        if (k > 0) {
            ASSERT_FLOAT_EQ(x[N - k], float(before[N - k] * gain)) << k;
        }
    }
}

TEST(Deterioration, TheSetIsRedrawnEveryPeriodHops)
{
    struct Case
    {
        float dur;
        int32_t period; // at B = 128, N = 1024
    };
    for (const Case& c : {Case{0.0f, 0}, Case{1.0f / 32, 1}, Case{0.125f, 4}, Case{0.2f, 6}}) {
        SCOPED_TRACE(c.period);
        Fixture f;
        auto fx = f.make();
        // Counting noise: every draw names another bin.
        for (int32_t r = 128; r < 32768; r += 128)
            f.engine.script.push_back(r);
        // With one entry in use a redraw takes one noise value. The script steps through bins 1 to
        // 255, more than 24 hops can use up, so a changed entry 0 proves a redraw.
        fx->setParameter(0, 1, bandsFor(1));
        fx->setParameter(0, 2, c.dur);
        auto s = makeSpectrum(N);
        int32_t last = fx->getTableEntry(0);
        // Periods 0 and 1 both mean a redraw at each hop, and the substitution keeps the modulo
        // below from dividing by 0.
        const int32_t every = c.period <= 1 ? 1 : c.period;
        for (int hop = 1; hop <= 24; ++hop) {
            run(*fx, *s);
            EXPECT_EQ(fx->getPeriod(), c.period);
            const bool redrawn = fx->getTableEntry(0) != last;
            // For period 6, truncated from 0.2 x 32 = 6.4, the entry changes at hops 6, 12, 18 and
            // 24.
            EXPECT_EQ(redrawn, hop % every == 0) << "hop " << hop;
            last = fx->getTableEntry(0);
        }
    }
}

TEST(Deterioration, SilenceStaysSilent)
{
    Fixture f;
    auto fx = f.make();
    fx->setParameter(0, 0, 0.7f);
    fx->setParameter(0, 1, 1.0f);
    auto s = makeSpectrum(N);
    for (int hop = 0; hop < 4; ++hop)
        run(*fx, *s);
    for (float v : snapshot(*s))
        ASSERT_EQ(v, 0.0f);
}

TEST(Deterioration, FftSizeChangesRetakeTheTableAndStayInside)
{
    Fixture f;
    auto fx = f.make();
    fx->setParameter(0, 0, 1.0f);
    fx->setParameter(0, 1, 1.0f);
    fx->setParameter(0, 2, 0.0f);
    auto big = makeSpectrum(N);
    fillSpectrum(*big, 3.0);
    run(*fx, *big);
    ASSERT_EQ(fx->getBinCount(), H);

    // A smaller size draws its first entries with the old count cut to the
    // new table, then every size processes within its own N.
    for (int32_t n : {256, 2048, 128, 1024}) {
        SCOPED_TRACE(n);
        fx->setFftSize(n);
        ASSERT_TRUE(fx->isReady());
        EXPECT_EQ(fx->getHopCounter(), 0);
        EXPECT_FLOAT_EQ(fx->getHopScale(), 128.0f / n);
        EXPECT_LE(fx->getBinCount(), n / 2);
        // One element more than N, which the effect must leave alone.
        SpectrumBuffer s(n + 1, 0, nullptr);
        fillBins(s, n, 3.0);
        // The markers border on what the effect may write: n / 2 lies between the real and
        // imaginary parts, n is one past the end. Full depth multiplies by 0, so scaling either of
        // them would show.
        s.floats()[n / 2] = 5.0f;
        s.floats()[n] = 6.0f;
        SpectrumBuffer* spectra[] = {&s};
        for (int hop = 0; hop < 3; ++hop)
            fx->processChurn(spectra, 1, 0);
        EXPECT_EQ(fx->getBinCount(), n / 2);
        EXPECT_EQ(s.floats()[n / 2], 5.0f);
        EXPECT_EQ(s.floats()[n], 6.0f);
        for (int32_t j = 0; j < n / 2; ++j)
            ASSERT_LT(fx->getTableEntry(j), n / 4);
    }
}

TEST(Deterioration, WithoutPoolMemoryItStaysNotReadyAndLeavesTheSpectrum)
{
    ScriptedEngine engine;
    MemoryPool tiny(64); // far less than N/2 entries of two bytes
    Deterioration fx(&engine, &tiny, N, 2, rate, 1);
    EXPECT_FALSE(fx.isReady());
    fx.setParameter(0, 0, 1.0f);
    fx.setParameter(0, 1, 1.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 2.0);
    const std::vector<float> before = snapshot(*s);
    run(fx, *s);
    EXPECT_EQ(snapshot(*s), before);

    Deterioration poolless(&engine, nullptr, N, 2, rate, 1);
    EXPECT_FALSE(poolless.isReady());

    // Growing the pool is not possible, but a size that fits makes it ready.
    fx.setFftSize(64);
    EXPECT_TRUE(fx.isReady());
}

TEST(Deterioration, TheModulatedDepthActsWhileTheDisplayShowsThePlainOne)
{
    Fixture f;
    auto fx = f.make();
    FixedValueSource source(1.0f);
    // A source value of 1 at amount 1 adds 1 to the depth, so the plain setting of 0 acts as full
    // depth and the factor becomes 0.
    modulate(*fx, source, 0, 1.0f);
    fx->setParameter(0, 0, 0.0f);
    fx->setParameter(0, 1, 1.0f);
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 6.0);
    run(*fx, *s);
    EXPECT_EQ(fx->getFactor(), 0.0f);
    EXPECT_EQ(s->floats()[0], 0.0f) << "the constructed table names bin 0";
    char text[64];
    fx->getParameterDisplay(0, 0, text);
    EXPECT_STREQ(text, "  0%");
}
