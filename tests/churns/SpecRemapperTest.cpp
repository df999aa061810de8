/*
 * Checks that SpecRemapper gives each bin the magnitude of the bin its map names, while the phase
 * stays. The map starts as the identity and is renewed by swapping runs of entries at places
 * worked out from a seed counter. A hop takes over the parameters first: a change of bands or of
 * width each renews the map and advances the seed, and the rotation renews it periodically. So the
 * tests set parameters, run a hop and only then read the counts, the seed or the map. Fixture
 * holds the effect with its pool, and identity and swapped build the expected maps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"
#include "FixedValueSource.h"
#include "SpectrumTestHelpers.h"
#include "churns/SpecRemapper.h"

using namespace churntest;

namespace {

constexpr int32_t N = 1024;
constexpr int32_t H = N / 2;
constexpr double rate = 44100.0;
constexpr uint32_t slotPoolBytes = 322360;

// Parameter values that give a whole count without float rounding doubt.
float bandsValue(int32_t bands)
{
    // The count is value x 50 cut to a whole number; the half keeps it away from the edge. For 37
    // the value is 0.75, and 0.75 x 50 = 37.5 gives 37.
    return (bands + 0.5f) / 50.0f;
}
float widthValue(int32_t width)
{
    // The width is 1 + value x 10 cut to a whole number: width 3 gives 0.25, then 2.5, then 1 + 2.
    return (width - 1 + 0.5f) / 10.0f;
}

// An effect with a pool of its own. Each test, or each case of a loop, builds a fresh one, because
// the seed and the map carry over from hop to hop.
struct Fixture
{
    Fixture() : pool(slotPoolBytes), fx(nullptr, &pool, N, 2, rate, 1) {}

    void run(SpectrumBuffer& s)
    {
        SpectrumBuffer* spectra[] = {&s};
        fx.processChurn(spectra, 1, 0);
    }
    // Runs a hop for its effect on the counters and the map; the spectrum is thrown away. It is
    // made at the current FFT size, so it still fits after setFftSize.
    void hop()
    {
        auto s = makeSpectrum(fx.getFftSize());
        run(*s);
    }
    std::vector<uint32_t> map() const
    {
        // Sized by the effect's current half size, so the copy follows FFT size changes.
        std::vector<uint32_t> m(size_t(fx.getHalfSize()));
        for (int32_t k = 0; k < fx.getHalfSize(); ++k)
            m[size_t(k)] = fx.getMapEntry(k);
        return m;
    }

    // Must stay before fx: members are built in the order of declaration and destroyed in reverse,
    // so the pool exists before the effect takes memory from it and outlives it.
    MemoryPool pool;
    SpecRemapper fx;
};

std::vector<uint32_t> identity(int32_t h)
{
    std::vector<uint32_t> m(static_cast<size_t>(h));
    for (int32_t k = 0; k < h; ++k)
        m[size_t(k)] = uint32_t(k);
    return m;
}

// The identity after the swaps of runs of `width` entries at each pair.
std::vector<uint32_t> swapped(int32_t h, const std::vector<std::pair<int, int>>& pairs, int width)
{
    // The pairs are applied in order and later swaps move what earlier ones left, so the order of
    // the pairs matters. A pair of equal places changes nothing, and a step where either run would
    // pass h is skipped.
    std::vector<uint32_t> m = identity(h);
    for (const auto& [a, b] : pairs)
        for (int t = 0; t < width; ++t)
            if (a + t < h && b + t < h)
                std::swap(m[size_t(a + t)], m[size_t(b + t)]);
    return m;
}

} // namespace

TEST(SpecRemapper, DefaultsAndAFreshMapAreTheIdentity)
{
    Fixture f;
    EXPECT_TRUE(f.fx.isReady());
    EXPECT_EQ(f.fx.getParameter(0, 0), 0.0f);
    EXPECT_EQ(f.fx.getParameter(0, 1), 1.0f);
    EXPECT_EQ(f.fx.getParameter(0, 2), 0.0f);
    // The counts are still the constructed ones. The width parameter of 1.0 stands for 11, but it
    // is taken over by a hop, and none has run yet.
    EXPECT_EQ(f.fx.getBands(), 0);
    EXPECT_EQ(f.fx.getWidth(), 1);
    EXPECT_EQ(f.fx.getRotation(), 100);
    EXPECT_EQ(f.fx.getSeed(), 0);
    EXPECT_EQ(f.map(), identity(H));
}

TEST(SpecRemapper, WithoutBandsEveryBinKeepsItsMagnitude)
{
    Fixture f;
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 20.0);
    // A silent bin among loud ones: its gain would be 0 / 0, and a NaN from that would break the
    // comparison below.
    setBin(*s, 40, 0.0);
    const std::vector<float> before = snapshot(*s);
    f.run(*s);
    // The default width (1.0 -> 11) differs from the constructed 1, so the
    // first hop renews once, with no swaps.
    EXPECT_EQ(f.fx.getWidth(), 11);
    EXPECT_EQ(f.fx.getSeed(), 1);
    EXPECT_EQ(f.map(), identity(H));
    EXPECT_EQ(snapshot(*s), before) << "a gain of mj / mk with j = k is exactly 1";

    auto silent = makeSpectrum(N);
    f.run(*silent);
    for (float v : snapshot(*silent))
        ASSERT_EQ(v, 0.0f);
}

TEST(SpecRemapper, ARenewalSwapsRunsAtTheCubeAndFifthPowerOfTheCounter)
{
    // Bands 1 at seed 1: v = 2, cube 8 and fifth power 32. A width other
    // than the constructed 1 renews a second time, at seed 2: v = 3, 27 and 243.
    struct Case
    {
        int width;
        int32_t seed;
        std::pair<int, int> pair;
    };
    // The places are v cubed and v to the fifth, modulo H, where v runs from bands x seed + 1 to
    // bands x seed + bands.
    for (const Case& c : {Case{1, 1, {8, 32}}, Case{3, 2, {27, 243}}}) {
        SCOPED_TRACE(c.width);
        Fixture f;
        f.fx.setParameter(0, 0, bandsValue(1));
        f.fx.setParameter(0, 1, widthValue(c.width));
        f.hop();
        EXPECT_EQ(f.fx.getBands(), 1);
        EXPECT_EQ(f.fx.getWidth(), c.width);
        EXPECT_EQ(f.fx.getSeed(), c.seed);
        // For width 3 the entries 27 to 29 change places with 243 to 245, and nothing of a swap of
        // 8 and 32 is left in the map.
        EXPECT_EQ(f.map(), swapped(H, {c.pair}, c.width));
    }

    // Bands 37 at seed 1: v = 38..74, and 74^5 wraps to a negative 32-bit
    // value, whose remainder is taken before the absolute value (352, not
    // 160 as an unsigned remainder would give).
    const std::vector<std::pair<int, int>> pairs = {
        {88, 96},   {439, 71},  {0, 0},     {313, 329}, {360, 160}, {147, 443}, {192, 0},
        {501, 253}, {56, 224},  {399, 239}, {0, 0},     {401, 241}, {72, 288},  {43, 227},
        {320, 0},   {397, 37},  {280, 352}, {487, 151}, {0, 0},     {361, 409}, {40, 416},
        {67, 267},  {448, 0},   {165, 77},  {248, 480}, {191, 319}, {0, 0},     {193, 321},
        {264, 32},  {219, 51},  {64, 0},    {317, 373}, {472, 96},  {23, 231},  {0, 0},
        {409, 489}, {232, 352},
    };
    Fixture f;
    f.fx.setParameter(0, 0, bandsValue(37));
    f.fx.setParameter(0, 1, widthValue(1));
    f.hop();
    EXPECT_EQ(f.fx.getSeed(), 1);
    // For example v = 38: 38 cubed is 54872, which leaves 88 modulo 512, and the fifth power
    // leaves 96. The pairs {0, 0} come from v divisible by 8, whose cube is a multiple of 512.
    EXPECT_EQ(f.map(), swapped(H, pairs, 1));
    // Shows that swaps build on one another: {280, 352} puts 280 at entry 352, and the last pair,
    // {232, 352}, moves it on to entry 232.
    EXPECT_EQ(f.fx.getMapEntry(232), 280u);
}

TEST(SpecRemapper, BinsTakeTheMagnitudeOfTheirMappedBinInPlaceAndAscending)
{
    // The map swaps 8 and 32: bin 8 takes |bin 32|; then bin 32 takes the
    // magnitude bin 8 has by now, which is its own again.
    Fixture f;
    f.fx.setParameter(0, 0, bandsValue(1));
    f.fx.setParameter(0, 1, widthValue(1));
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 5.0);
    // Magnitude 2 against 7 makes the gain of bin 8 equal to 7 / 2 = 3.5. The two phases differ,
    // so copying a whole bin instead of its magnitude would be noticed.
    setBin(*s, 8, 2.0, 0.3);
    setBin(*s, 32, 7.0, -1.1);
    const std::vector<float> before = snapshot(*s);
    f.run(*s);
    EXPECT_NEAR(binMagnitude(*s, 8), 7.0, 1e-5);
    EXPECT_NEAR(std::atan2(s->floats()[N - 8], s->floats()[8]), 0.3, 1e-6) << "phase kept";
    // Not 2: the bins are worked through in ascending order in the same buffer, so by now bin 8
    // has magnitude 7 and the gain of bin 32 is 7 / 7. Reading from a copy of the input would give
    // a true exchange.
    EXPECT_NEAR(binMagnitude(*s, 32), 7.0, 1e-5);
    for (int32_t k = 0; k < N; ++k) {
        // The two swapped bins have their real parts at 8 and 32 and their imaginary parts at N -
        // 8 and N - 32; everything else, the Nyquist element included, must be bit for bit as
        // before.
        if (k == 8 || k == N - 8 || k == 32 || k == N - 32)
            continue;
        ASSERT_EQ(s->floats()[k], before[k]) << k;
    }

    // A bin whose source is silent goes silent; a silent bin stays silent.
    setBin(*s, 32, 0.0);
    setBin(*s, 8, 3.0);
    // No parameter has changed and the rotation is off, so this hop uses the same map again.
    f.run(*s);
    EXPECT_EQ(binMagnitude(*s, 8), 0.0);
    EXPECT_EQ(binMagnitude(*s, 32), 0.0);
}

TEST(SpecRemapper, RotationRenewsPeriodicallyUnlessItIsOff)
{
    struct Case
    {
        float rot;
        int32_t rotation;
        int renewalsIn12Hops;
    };
    // The rotation is 101 - 100 x rot cut to a whole number: 0.975 gives 3.5, so 3. The map is
    // then renewed once in rotation + 1 hops, and from 100 on not at all.
    const Case cases[] = {
        {0.0f, 101, 0},   // off
        {0.0099f, 100, 0}, // 100 is off as well
        {1.0f, 1, 6},     // every second hop
        {0.975f, 3, 3},   // every fourth hop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rot);
        Fixture f;
        f.fx.setParameter(0, 0, bandsValue(5));
        f.fx.setParameter(0, 1, widthValue(1));
        f.fx.setParameter(0, 2, c.rot);
        f.hop(); // the bands change renews once
        EXPECT_EQ(f.fx.getRotation(), c.rotation);
        // Taken after the first hop, so that the renewal caused by the new bands is not counted
        // with those of the rotation.
        const int32_t seed = f.fx.getSeed();
        // Twelve is a multiple of both periods, 2 and 4, so the number of renewals is the same
        // wherever the hop counter starts.
        for (int i = 0; i < 12; ++i)
            f.hop();
        EXPECT_EQ(f.fx.getSeed(), seed + c.renewalsIn12Hops);
    }
}

TEST(SpecRemapper, ChangingBandsAndWidthInOneHopRenewsTwiceAndTheSeedWraps)
{
    Fixture f;
    f.fx.setParameter(0, 0, bandsValue(3));
    f.fx.setParameter(0, 1, widthValue(2));
    f.hop();
    // One renewal for the bands and one for the width. They are not merged, although both changes
    // arrive in the same hop.
    EXPECT_EQ(f.fx.getSeed(), 2);

    // A hop without changes renews nothing.
    f.hop();
    EXPECT_EQ(f.fx.getSeed(), 2);

    // After 20 comes 0 again (the second renewal of that hop then gives 1).
    const int expected[] = {4, 6, 8, 10, 12, 14, 16, 18, 20, 1, 3};
    // Both values differ from those of the hop before in each round, the width by alternating
    // between 3 and 4, so the seed moves by two. From 20 it goes to 0 and then to 1.
    for (int i = 0; i < 11; ++i) {
        f.fx.setParameter(0, 0, bandsValue(4 + i));
        f.fx.setParameter(0, 1, widthValue(3 + i % 2));
        f.hop();
        ASSERT_EQ(f.fx.getSeed(), expected[i]) << i;
    }
}

TEST(SpecRemapper, FftSizeChangesRestoreTheIdentityAndStayInside)
{
    Fixture f;
    // The largest settings: 50 swaps of runs of 11 entries, renewed every second hop. At the small
    // sizes some of these runs would reach past the end of the map.
    f.fx.setParameter(0, 0, 1.0f);
    f.fx.setParameter(0, 1, 1.0f);
    f.fx.setParameter(0, 2, 1.0f);
    f.hop();
    ASSERT_NE(f.map(), identity(H));

    // The sizes go down, up and down again, so both a map that shrinks and one that grows beyond
    // its first size are covered.
    for (int32_t n : {256, 2048, 128}) {
        SCOPED_TRACE(n);
        f.fx.setFftSize(n);
        ASSERT_TRUE(f.fx.isReady());
        EXPECT_EQ(f.map(), identity(n / 2)) << "until the next renewal";
        // Renew at the new size: Bands changes, then the rotation runs.
        f.fx.setParameter(0, 0, f.fx.getParameter(0, 0) == 1.0f ? 0.9f : 1.0f);
        // One element longer than the spectrum, so that a write just past its end can be seen.
        SpectrumBuffer s(n + 1, 0, nullptr);
        float* x = s.floats();
        for (int32_t i = 0; i < n; ++i)
            x[i] = 1.0f + float(i % 13);
        // Set after the loop, which also writes element n / 2.
        x[n / 2] = 2.5f;
        x[n] = 3.5f;
        SpectrumBuffer* spectra[] = {&s};
        // With renewals every second hop, six hops test several maps at this size, not just the
        // one made by the change of bands.
        for (int hop = 0; hop < 6; ++hop)
            f.fx.processChurn(spectra, 1, 0);
        EXPECT_EQ(x[n / 2], 2.5f);
        EXPECT_EQ(x[n], 3.5f);
        // Still a permutation of the bins.
        std::vector<uint32_t> sorted = f.map();
        // Swaps can only reorder the entries. Once sorted they must be the identity again; an
        // index that is lost, doubled or out of range would show.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, identity(n / 2));
    }

    // 64 bytes cannot hold a map of 512 entries, so the effect does not become ready.
    MemoryPool tiny(64);
    SpecRemapper starved(nullptr, &tiny, N, 2, rate, 1);
    EXPECT_FALSE(starved.isReady());
    auto s = makeSpectrum(N);
    fillSpectrum(*s, 1.0);
    const std::vector<float> before = snapshot(*s);
    SpectrumBuffer* spectra[] = {s.get()};
    // Asks for 50 swaps, so the unchanged spectrum below shows that an effect that is not ready
    // leaves it alone whatever its settings.
    starved.setParameter(0, 0, 1.0f);
    starved.processChurn(spectra, 1, 0);
    EXPECT_EQ(snapshot(*s), before);
}

TEST(SpecRemapper, DisplaysAndNames)
{
    Fixture f;
    // One bin is 43.06640625 Hz; one hop 1024 / 88200 s.
    struct Row
    {
        uint16_t index;
        float value;
        const char* name;
        const char* display;
    };
    // These texts follow from the plain parameter without a hop. Widths are rounded to whole Hz: 3
    // bins are 129.2 and 11 bins are 473.7.
    const Row rows[] = {
        {0, 0.0f, "Bands", "0"},
        {0, 0.5f, "Bands", "25"},
        {0, 1.0f, "Bands", "50"},
        {1, 0.0f, "Width", "43 Hz"},   // 1 bin
        {1, 0.25f, "Width", "129 Hz"}, // 3 bins
        {1, 1.0f, "Width", "474 Hz"},  // 11 bins
        {3, 0.5f, "none", "none"},
        {8, 0.5f, "none", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + " " + std::to_string(row.value));
        f.fx.setParameter(0, row.index, row.value);
        // Channel 4 gives the same texts as channel 0, so the channel does not matter here.
        for (uint16_t channel : {0, 4}) {
            char name[64] = "?";
            char display[64] = "?";
            f.fx.getParameterName(channel, row.index, name);
            f.fx.getParameterDisplay(channel, row.index, display);
            EXPECT_STREQ(name, row.name);
            EXPECT_STREQ(display, row.display);
        }
    }

    // "Rot" shows the effective value, so it follows the hops, not the setter.
    char text[64];
    f.fx.getParameterName(0, 2, text);
    EXPECT_STREQ(text, "Rot");
    struct RotRow
    {
        float value;
        const char* display;
    };
    // The time is the rotation times one hop: 51 x 11.61 ms = 592 ms. A rotation that is off reads
    // "none", not a time.
    const RotRow rotRows[] = {
        {0.0f, "none"},   // 101
        {1.0f, "12 ms"},  // 1 hop of 11.6 ms
        {0.5f, "592 ms"}, // 51 hops
    };
    f.fx.setParameter(0, 2, 1.0f);
    // Has to come before the first hop of this test; afterwards the display would already read "12
    // ms".
    f.fx.getParameterDisplay(0, 2, text);
    EXPECT_STREQ(text, "none") << "before a hop the effective value is still 0";
    for (const RotRow& row : rotRows) {
        SCOPED_TRACE(row.value);
        f.fx.setParameter(0, 2, row.value);
        f.hop();
        f.fx.getParameterDisplay(0, 2, text);
        EXPECT_STREQ(text, row.display);
    }

    f.fx.getName(text);
    EXPECT_STREQ(text, "SpecRemapper");
    EXPECT_EQ(f.fx.getType(), 15);
}

TEST(SpecRemapper, ModulationDrivesTheCountsAndTheRotDisplay)
{
    Fixture f;
    FixedValueSource source(1.0f);
    // 0.11 x 50 = 5.5, which is cut to 5.
    modulate(f.fx, source, 0, 0.11f); // Bands 0 + 0.11: 5 swaps
    FixedValueSource rotSource(1.0f);
    rotSource.rowIndex = 1;
    f.fx.addSourceRow(&rotSource);
    f.fx.setModulationAmount(2, 1.0f, &rotSource); // Rot 0 + 1: every second hop
    f.fx.rebuildActiveLists(nullptr, false);
    // Width 1 is what the effect was constructed with, so it causes no renewal and the seed moves
    // for the bands and the rotation alone.
    f.fx.setParameter(0, 1, widthValue(1));

    f.hop();
    EXPECT_EQ(f.fx.getBands(), 5);
    EXPECT_EQ(f.fx.getRotation(), 1);
    char text[64];
    f.fx.getParameterDisplay(0, 0, text);
    EXPECT_STREQ(text, "0") << "Bands shows the plain value";
    f.fx.getParameterDisplay(0, 2, text);
    EXPECT_STREQ(text, "12 ms") << "Rot shows the effective value";
    const int32_t seed = f.fx.getSeed();
    // Bands and width are steady by now, so the one step of the seed comes from the rotation,
    // which the second source drives.
    f.hop();
    EXPECT_EQ(f.fx.getSeed(), seed + 1);
}
