/*
 * Tests a core that shapes two spectra by each other, bin by bin or by groups of bins, with a
 * limit, a compressor, a gain trim and two replaceable effect slots around it. A typical signal
 * test fills a Hop with two known spectra, takes snapshots, runs the core in place and compares
 * the result with a model written out here in double precision. Others swap effects while a second
 * thread processes, or write the core's state to bytes, damage them at computed offsets and load
 * them into another core. The inputs must be copied before a hop, because the hop overwrites them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Control Rate Modules/ControlRateModule.h"
#include "Control Rate Modules/ModulationRow.h"
#include "Kolm/DisplaySpectrum.h"
#include "Kolm/MemoryPool.h"
#include "LumivantVocoderTestHelpers.h"
#include "SpectrumTestHelpers.h"
#include "churns/Compressor.h"
#include "churns/GainTrim.h"
#include "churns/LumivantVocoder.h"
#include "churns/ModulationChurn.h"
#include "forms/Sibrant/SibrantEditor.h"

using namespace churntest;
using namespace vocodertest;

namespace {

// The edge tables below that end in 128 and the limit of about 45.5 hold for this size only.
// Changing N means working out those tables again.
constexpr int32_t N = 256;
constexpr int32_t H = N / 2;

std::unique_ptr<LumivantVocoder> makeCore(int32_t n = N)
{
    return std::make_unique<LumivantVocoder>(nullptr, nullptr, n, 2, 44100.0, 2);
}

// The output stages off, so the spectra show the vocoding alone.
void stagesOff(LumivantVocoder& v)
{
    v.setCompressorOn(false);
    v.setGainTrimOn(false);
}

// Two spectra with magnitudes and phases that vary from bin to bin, small
// enough that no product of two reaches the limit N x 10^-0.75 (45.5).
void fillA(SpectrumBuffer& s)
{
    // The magnitudes run from 0.5 to 1.5 here and from 0.25 to 0.75 in fillB, so no product
    // exceeds 1.125 and no bin is zero. A bin that comes out silent was therefore silenced by the
    // core.
    for (int32_t k = 0; k < s.size() / 2; ++k)
        setBin(s, k, 1.0 + 0.5 * std::sin(0.9 * k), 0.3 * k + 0.2);
}

void fillB(SpectrumBuffer& s)
{
    for (int32_t k = 0; k < s.size() / 2; ++k)
        setBin(s, k, 0.5 + 0.25 * std::cos(0.7 * k), 1.1 * k - 0.4);
}

// One pair of spectra for a call of process, which overwrites them. A test that runs the same Hop
// again must refill it first, or it feeds the last output back in. The hop argument is the
// position within a run of hops, where 0 is the first.
struct Hop
{
    explicit Hop(int32_t n = N) : a(makeSpectrum(n)), b(makeSpectrum(n)) {}
    void run(LumivantVocoder& v, int32_t hop = 0)
    {
        SpectrumBuffer* s[2] = {a.get(), b.get()};
        v.process(s, 2, hop);
    }
    std::unique_ptr<SpectrumBuffer> a, b;
};

using Floats = std::vector<float>;

double magnitudeOf(const Floats& x, int32_t k)
{
    const int32_t n = static_cast<int32_t>(x.size());
    // Bin k has its real part at k and its imaginary part at n - k. Bin 0 has a real part only,
    // since its partner would lie at n, one past the end.
    return k == 0 ? std::fabs(x[0]) : std::hypot(double(x[k]), double(x[n - k]));
}

// The carrier with bin k scaled by gains[k].
Floats scaled(const Floats& carrier, const std::vector<double>& gains)
{
    const int32_t n = static_cast<int32_t>(carrier.size());
    Floats out = carrier;
    // Element n / 2 belongs to none of the bins visited here, so it keeps the carrier's value, and
    // expectNear then compares it as well.
    for (int32_t k = 0; k < n / 2; ++k) {
        out[k] = static_cast<float>(carrier[k] * gains[k]);
        if (k > 0)
            out[n - k] = static_cast<float>(carrier[n - k] * gains[k]);
    }
    return out;
}

// The carrier with every bin scaled by the modulator's magnitude there.
Floats shaped(const Floats& carrier, const Floats& modulator)
{
    std::vector<double> gains(carrier.size() / 2);
    // Only the modulator's magnitude enters, so the phases of the result remain those of the
    // carrier. That makes shaped(a, b) and shaped(b, a) equal in magnitude but different in phase.
    for (size_t k = 0; k < gains.size(); ++k)
        gains[k] = magnitudeOf(modulator, static_cast<int32_t>(k));
    return scaled(carrier, gains);
}

void expectNear(const Floats& actual, const Floats& expected, double relative = 1e-5)
{
    ASSERT_EQ(actual.size(), expected.size());
    // The 1 + in the tolerance keeps it usable near zero: an expected 0 may be off by 1e-5, an
    // expected 1000 by about 1e-2. A failed ASSERT leaves only this helper, so the calling test
    // goes on.
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], relative * (1.0 + std::fabs(expected[i]))) << "element " << i;
}

double largestMagnitude(const SpectrumBuffer& s)
{
    double m = 0.0;
    for (int32_t k = 0; k < s.size() / 2; ++k)
        m = std::max(m, binMagnitude(s, k));
    return m;
}

// The per-bin gains of a group layout: bin k takes the value of the group
// that holds it (groups are laid out from bin 0 up to their edges).
std::vector<double> groupGains(const LumivantVocoder& v, int channel, int groups,
                               const std::function<double(int)>& valueOf)
{
    // The bin counter runs on across the groups, so a group whose edge is not above the previous
    // one receives no bin. With edges 108, 125, 125 the second 125 adds nothing. The edges must
    // already be worked out for the current settings, normally by the hop that was just run.
    std::vector<double> gains(H, 0.0);
    int32_t k = 0;
    for (int g = 0; g < groups; ++g)
        for (; k < v.getGroupEdge(channel, g) && k < H; ++k)
            gains[k] = valueOf(g);
    return gains;
}

// The level formula of one channel's groups for one hop: the average of the
// magnitudes over the group's bins divided by the bin count plus one, then
// mixed with the previous hop's level.
std::vector<double> expectedLevels(const LumivantVocoder& v, const Floats& x, int channel, int groups,
                                   double smoothing, const std::vector<double>& previous,
                                   const std::vector<bool>& skipped)
{
    std::vector<double> levels(groups, 0.0);
    int32_t k = 0;
    for (int g = 0; g < groups; ++g) {
        // The bin counter does not move for a skipped group, so its bins fall to the next group
        // that is counted. Its own level stays 0 and takes nothing from the previous hop.
        if (skipped[g])
            continue;
        const int32_t edge = v.getGroupEdge(channel, g);
        double sum = 0.0;
        // Starting at 1 gives the divisor of bin count plus one: three bins of magnitude 1 make 3
        // / 4, not 1. A group without bins gives 0 / 1 and no division by zero.
        int count = 1;
        for (; k < edge && k < H; ++k, ++count)
            sum += magnitudeOf(x, k);
        // A group with the same edge as its predecessor has no bins left and takes over that
        // group's level. The level taken is the finished one, with smoothing already applied, and
        // it is then smoothed once more as the group's own.
        double level = (g > 0 && edge == v.getGroupEdge(channel, g - 1)) ? levels[g - 1] : sum / count;
        levels[g] = level * smoothing + 1e-12 + (1.0 - smoothing) * previous[g];
    }
    return levels;
}

// A modulation source whose value the test sets.
class FixedSource : public ControlRateModule
{
public:
    // The row number decides which modulation row the source feeds, so two sources in one test
    // need different numbers. The source is enabled here because no host does it in these tests.
    explicit FixedSource(int row)
    {
        rowIndex = row;
        setBlockSize(128);
        enabled.store(true);
    }
    void setValue(float v)
    {
        // The whole block of values is filled, so the result does not depend on which position
        // within the block the reader looks at.
        for (int k = 0; k < valueCount; ++k)
            values[k] = v;
    }
    int numParameters() const override { return 1; }
    void restart() override {}
    void process(float**, int) override {}
    void tempoChanged() override {}
    void setParameter(int, float) override {}
    float getParameter(int) const override { return 0.0f; }
    void getParameterText(int, char* text) override { text[0] = 0; }
};

// What each test effect checks while it works: one record per slot pool.
struct PoolWatch
{
    // The counters are atomic because process runs on the audio thread while effects are made and
    // destroyed on the test's thread. The pool pointer ties the record to one slot and is set by
    // the test's maker function.
    MemoryPool* pool = nullptr;
    std::atomic<int> processing{0};
    std::atomic<int> violations{0};
    std::atomic<int> made{0};
};

// An effect that keeps a stamped block in the slot's pool, as the real
// effects keep their tables there. It counts a violation when it is made
// (which resets the pool) while an effect of the same pool processes, and
// when its block changes under it while it processes.
class PoolCheckingChurn : public virtual ModulationChurn
{
public:
    static constexpr int words = 4096;

    PoolCheckingChurn(int32_t type, PoolWatch& watch, MemoryPool* pool, int32_t fftSize)
        : ModulationChurn(nullptr, pool, fftSize, 2, 44100.0, 1), type_(type), watch_(watch)
    {
        // This check must come before poolReset: once the pool is reset, an effect still
        // processing on it would already have lost its block. A nonzero counter means such an
        // effect is inside process at this moment.
        if (watch_.processing.load() != 0)
            watch_.violations.fetch_add(1);
        poolReset();
        block_ = static_cast<uint32_t*>(poolAlloc(words * sizeof(uint32_t)));
        // The running count makes the stamp different for each effect of a pool. An older effect
        // whose block was handed out again therefore finds a foreign number, even though the
        // successor wrote the same pattern.
        stamp_ = 0x5A000000u + static_cast<uint32_t>(watch_.made.fetch_add(1));
        if (block_)
            for (int i = 0; i < words; ++i)
                block_[i] = stamp_;
        setReady(block_ != nullptr);
    }
    ~PoolCheckingChurn() override
    {
        if (watch_.processing.load() != 0)
            watch_.violations.fetch_add(1);
        setReady(false);
    }
    void process(SpectrumBuffer** spectra, int32_t count, int32_t) override
    {
        watch_.processing.fetch_add(1);
        // The block is checked before and after the work on the spectra, so an overwrite that
        // happens during the loop is caught too. The loop writes each value back unchanged, which
        // takes time in the window without altering the output.
        check();
        for (int32_t c = 0; c < count; ++c) {
            float* x = spectra[c]->floats();
            for (int32_t i = 0; i < getFftSize(); ++i)
                x[i] *= 1.0f;
        }
        check();
        watch_.processing.fetch_sub(1);
    }
    int32_t getType() const override { return type_; }
    void getName(char* out) const override { std::strcpy(out, "pool check"); }

private:
    void check()
    {
        for (int i = 0; i < words; ++i)
            if (block_[i] != stamp_) {
                // One damaged block counts as one violation, however many of its words differ.
                watch_.violations.fetch_add(1);
                return;
            }
    }

    int32_t type_;
    PoolWatch& watch_;
    uint32_t* block_ = nullptr;
    uint32_t stamp_ = 0;
};

// The core with its effect making observed (and, where a test wants it,
// replaced by the test's own effects or by a failure).
class TestVocoder : public LumivantVocoder
{
public:
    // A virtual call made while the base constructor runs does not reach the override below, so
    // effects the core makes for itself at construction are not recorded. The list starts with the
    // first setFxType.
    explicit TestVocoder(int32_t n = N) : LumivantVocoder(nullptr, nullptr, n, 2, 44100.0, 2) {}

    std::vector<int32_t> requested;
    std::function<ModulationChurn*(int32_t, MemoryPool*)> maker;

protected:
    ModulationChurn* makeChurn(int32_t type, MemoryPool* pool) override
    {
        // The type is noted before the maker runs, so a request that ends in a null pointer is
        // recorded as well.
        requested.push_back(type);
        return maker ? maker(type, pool) : LumivantVocoder::makeChurn(type, pool);
    }
};

// The state a chunk holds, as the core itself writes it.
Bytes fingerprint(LumivantVocoder& v)
{
    // Two cores with equal fingerprints agree in everything the chunk stores. The tests use this
    // to show that a failed load changed nothing, without listing each field.
    return written([&](Stream_GP& s) { v.getChunk(s, LumivantVocoder::chunkKind); });
}

} // namespace

// ---- vocoding per bin ----

TEST(LumivantVocoder, ModesShapeEachSpectrumByTheOther)
{
    struct Case
    {
        int32_t mode;
        int left;  // 0 A, 1 B, 2 A x B, 3 B x A
        int right;
    };
    // Modes 1 and 2 put the same product on both sides, mode 3 puts one product on each. The
    // values 7 and -2 lie outside the known modes and must behave like mode 0, passing A and B
    // unchanged.
    const Case cases[] = {{0, 0, 1}, {1, 2, 2}, {2, 3, 3}, {3, 2, 3}, {7, 0, 1}, {-2, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto v = makeCore();
        stagesOff(*v);
        v->setMode(c.mode);
        Hop hop;
        fillA(*hop.a);
        fillB(*hop.b);
        const Floats a = snapshot(*hop.a);
        const Floats b = snapshot(*hop.b);
        const Floats results[4] = {a, b, shaped(a, b), shaped(b, a)};
        hop.run(*v);
        expectNear(snapshot(*hop.a), results[c.left]);
        expectNear(snapshot(*hop.b), results[c.right]);
    }
}

// Both sides have the same magnitudes, |A| x |B|, so they can differ only through the phase each
// takes from its own carrier. Writing one product to both outputs would make them equal and fail
// here.
TEST(LumivantVocoder, MixModeGivesTwoDifferentSides)
{
    auto v = makeCore();
    stagesOff(*v);
    v->setMode(3);
    Hop hop;
    fillA(*hop.a);
    fillB(*hop.b);
    hop.run(*v);
    EXPECT_NE(snapshot(*hop.a), snapshot(*hop.b));
}

TEST(LumivantVocoder, SilentModulatorOrSilentPatchesGiveSilence)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool groups;
        bool silentA, silentB;
        bool patchesOff;
    };
    // The silent input is the modulator of its mode: B in mode 1, A in mode 2. With the patches
    // off, both inputs sound and the silence has to come from the groups alone.
    const Case cases[] = {
        {"A x B, silent B", 1, false, false, true, false},
        {"B x A, silent A", 2, false, true, false, false},
        {"A x B by groups, silent B", 1, true, false, true, false},
        {"A x B by groups, every patch off", 1, true, false, false, true},
        {"B x A by groups, every patch off", 2, true, false, false, true},
        {"mix by groups, every patch off", 3, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = makeCore(); // compressor and gain trim as they come
        v->setMode(c.mode);
        v->setGroupVocoding(c.groups);
        if (c.patchesOff)
            for (int g = 0; g < LumivantVocoder::maxGroups; ++g)
                v->getPatchEnabled()[g] = 0;
        // The largest input magnitude is 1.5, so a group gain of 1e-12 leaves about 1.5e-12. The
        // bound of 1e-9 leaves room for the later stages and still rejects anything audible.
        Hop hop;
        if (!c.silentA)
            fillA(*hop.a);
        if (!c.silentB)
            fillB(*hop.b);
        hop.run(*v);
        // A silent modulator's group levels are the 1e-12 kept against denormals.
        EXPECT_LT(largestMagnitude(*hop.a), 1e-9);
        EXPECT_LT(largestMagnitude(*hop.b), 1e-9);
    }
}

TEST(LumivantVocoder, ModeZeroWithStagesOffPassesTheSpectra)
{
    auto v = makeCore();
    stagesOff(*v);
    // Both slots still hold the effect they start with, type 0, so switching them on must not
    // change a single bit. That is why the comparison below is exact instead of near.
    v->setFxEnabled(0, true);
    v->setFxEnabled(1, true);
    Hop hop;
    fillA(*hop.a);
    fillB(*hop.b);
    setBin(*hop.a, 9, 5000.0); // far above the limit: mode 0 has none
    const Floats a = snapshot(*hop.a);
    const Floats b = snapshot(*hop.b);
    hop.run(*v);
    EXPECT_EQ(snapshot(*hop.a), a);
    EXPECT_EQ(snapshot(*hop.b), b);
}

TEST(LumivantVocoder, HopsThatCannotBeProcessedLeaveTheSpectraAlone)
{
    auto v = makeCore();
    v->setMode(1);
    Hop hop;
    fillA(*hop.a);
    fillB(*hop.b);
    const Floats a = snapshot(*hop.a);
    const Floats b = snapshot(*hop.b);

    // The same two spectra go through both refused calls, so a single comparison covers a count of
    // one and a missing array.
    SpectrumBuffer* pair[2] = {hop.a.get(), hop.b.get()};
    v->process(pair, 1, 0);
    v->process(nullptr, 2, 0);
    EXPECT_EQ(snapshot(*hop.a), a);
    EXPECT_EQ(snapshot(*hop.b), b);

    // Spectra shorter than the FFT size are not touched either.
    auto shortA = makeSpectrum(N / 2);
    auto shortB = makeSpectrum(N / 2);
    fillA(*shortA);
    fillB(*shortB);
    const Floats sa = snapshot(*shortA);
    SpectrumBuffer* shortPair[2] = {shortA.get(), shortB.get()};
    v->process(shortPair, 2, 0);
    EXPECT_EQ(snapshot(*shortA), sa);
}

TEST(LumivantVocoder, LimitsOnlyBinsAboveTheLimit)
{
    auto v = makeCore();
    stagesOff(*v);
    // The limit grows with the FFT size: 256 x 0.1778 is about 45.5 here. A core of another size
    // needs its own value.
    const double limit = N * std::pow(10.0, -0.75);
    EXPECT_NEAR(v->getLimit(), limit, limit * 1e-6);

    for (int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        v->setMode(mode);
        Hop hop;
        // Bin 5: 10 x 100 = 1000 on both sides, far above the limit;
        // bin 6: 2 x 10 = 20, below it.
        setBin(*hop.a, 5, 10.0, 0.3);
        setBin(*hop.b, 5, 100.0, -1.2);
        setBin(*hop.a, 6, 2.0, 0.5);
        setBin(*hop.b, 6, 10.0, 2.0);
        // Bin 5 has to come down from 1000 to about 45.5, while bin 6 must stay at 20. A limiter
        // that scaled the whole spectrum to fit its loudest bin would push bin 6 below 1.
        hop.run(*v);
        for (SpectrumBuffer* s : {hop.a.get(), hop.b.get()}) {
            EXPECT_NEAR(binMagnitude(*s, 5), limit, limit * 1e-5);
            EXPECT_NEAR(binMagnitude(*s, 6), 20.0, 20.0 * 1e-5);
        }
        // The phase of the limited bin is the carrier's.
        const double carrierPhase = mode == 2 ? -1.2 : 0.3;
        // Limiting must shrink both parts of the bin by the same factor, otherwise the angle would
        // move. In mode 2 the carrier is B, which gives -1.2.
        const float* x = hop.a->floats();
        if (mode != 3) {
            EXPECT_NEAR(std::atan2(x[N - 5], x[5]), carrierPhase, 1e-5);
        }
    }
}

// The limit comes before the gain trim, and the trim works on the spectra
// the mode hands it: the carrier alone in modes 1 and 2 (through the trim's
// first curve), both in modes 0 and 3.
TEST(LumivantVocoder, GainTrimFollowsTheLimit)
{
    const double limit = N * std::pow(10.0, -0.75);
    const double left = std::pow(10.0, -6.0 / 20.0);   // curve 0 at bin 5: -6 dB
    const double right = std::pow(10.0, -12.0 / 20.0); // curve 1 at bin 5: -12 dB
    struct Case
    {
        int32_t mode;
        double bin5Left, bin5Right; // magnitudes of bin 5 after the hop
    };
    // The numbers tell the order of the two stages. In mode 1 bin 5 is cut from 1000 to 45.5 and
    // then trimmed by 6 dB to about 22.8. Trimming first would give about 501, cut to 45.5. Mode 2
    // uses curve 0 although its carrier is B; only modes 0 and 3 bring in curve 1 for the right
    // side.
    const Case cases[] = {
        {0, 10.0 * left, 100.0 * right}, // no vocoding, no limit
        {1, limit * left, limit * left},
        {2, limit * left, limit * left},
        {3, limit * left, limit * right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto v = makeCore();
        v->setCompressorOn(false);
        v->setGainTrimOn(true);
        v->setMode(c.mode);
        GainTrim* trim = v->getGainTrim();
        ASSERT_NE(trim, nullptr);
        // The two values lie 12 / 128 and 24 / 128 below 1 and give -6 and -12 dB, which is half a
        // dB for each step of 1 / 128. The gains are asserted before the hop so that a wrong
        // setting is not mistaken for a wrong order.
        trim->setParameterAt(0, 5, 0, 1.0f - 12.0f / 128.0f);
        trim->setParameterAt(1, 5, 0, 1.0f - 24.0f / 128.0f);
        ASSERT_NEAR(trim->getBinGain(0, 5), left, 1e-6);
        ASSERT_NEAR(trim->getBinGain(1, 5), right, 1e-6);

        Hop hop;
        setBin(*hop.a, 5, 10.0, 0.3);  // 10 x 100 = 1000: far above the limit
        setBin(*hop.b, 5, 100.0, -1.2);
        setBin(*hop.a, 6, 2.0, 0.5);   // 2 x 10 = 20: below it, trim flat there
        setBin(*hop.b, 6, 10.0, 2.0);
        hop.run(*v);
        EXPECT_NEAR(binMagnitude(*hop.a, 5), c.bin5Left, c.bin5Left * 1e-5);
        EXPECT_NEAR(binMagnitude(*hop.b, 5), c.bin5Right, c.bin5Right * 1e-5);
        const double bin6Left = c.mode == 0 ? 2.0 : 20.0;
        const double bin6Right = c.mode == 0 ? 10.0 : 20.0;
        EXPECT_NEAR(binMagnitude(*hop.a, 6), bin6Left, bin6Left * 1e-5);
        EXPECT_NEAR(binMagnitude(*hop.b, 6), bin6Right, bin6Right * 1e-5);
    }
}

// ---- band groups ----

TEST(LumivantVocoder, BandCountSelectsTheSetting)
{
    struct Case
    {
        int32_t count;
        int32_t setting;
        int32_t groups;
    };
    // Only the six listed counts have a setting of their own. Any other count here, including zero
    // and negative ones, ends up at setting 5 with 32 groups, so the last edge is H in each case.
    const Case cases[] = {{4, 0, 4}, {8, 1, 8}, {16, 2, 16}, {20, 3, 20}, {24, 4, 24},
                          {32, 5, 32}, {12, 5, 32}, {0, 5, 32}, {-8, 5, 32}, {1000, 5, 32}};
    auto v = makeCore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        v->setBandCount(c.count);
        EXPECT_EQ(v->getBandSetting(), c.setting);
        EXPECT_EQ(v->getBandCount(), c.groups);
        EXPECT_EQ(v->getGroupEdge(0, c.groups - 1), H);
        EXPECT_EQ(v->getGroupEdge(1, c.groups - 1), H);
    }
    // Asking for a channel or group that does not exist is allowed and answers 0 or a null
    // pointer.
    EXPECT_EQ(v->getGroupEdge(2, 0), 0);
    EXPECT_EQ(v->getGroupEdge(0, 32), 0);
    EXPECT_EQ(v->getGroupLevels(2), nullptr);
}

TEST(LumivantVocoder, EachBandSettingKeepsItsOwnPatching)
{
    auto v = makeCore();
    v->setBandCount(8);
    // The pointers lead into the record of the current band setting, so they must be fetched again
    // after setBandCount. Two targets are exchanged as a pair, which keeps the table a permutation
    // of the groups.
    v->getPatchTargets()[0] = 3;
    v->getPatchTargets()[3] = 0;
    v->getPatchEnabled()[5] = 0;

    v->setBandCount(16);
    EXPECT_EQ(v->getPatchTargets()[0], 0);
    v->getPatchTargets()[1] = 2;
    v->getPatchTargets()[2] = 1;
    v->resetZuordnung(); // only the 16-group record
    EXPECT_EQ(v->getPatchTargets()[1], 1);

    v->setBandCount(8);
    EXPECT_EQ(v->getPatchTargets()[0], 3);
    EXPECT_EQ(v->getPatchTargets()[3], 0);
    EXPECT_EQ(v->getPatchEnabled()[5], 0);
    // The current setting has 8 groups, which is record 1, and the index -1 must lead to that same
    // object, not to a copy.
    EXPECT_EQ(&v->getZuordnung(1), &v->getZuordnung(-1)); // the current one
}

TEST(LumivantVocoder, GroupEdgesFollowBandwidthAndOffset)
{
    // Edges from trunc((g + 1)^(2 x 0.655 b^3 + 1) + 0.655 o^3 H), limited
    // to H - 1; an edge pushed to the top becomes g - n + H; the last is H.
    struct Case
    {
        float bandwidth, offset;
        std::vector<int32_t> edges; // 8 groups, H = 128
    };
    // In the last row group 4 gives 5^2.31 + 83.84 = 125.01, so 125. Group 5 gives 62.7 + 83.8 =
    // 146.6, is pushed to the top and becomes 5 - 8 + 128 = 125, and group 6 becomes 126. Equal
    // neighbours are thus a regular result, and the level code has to cope with them.
    const Case cases[] = {
        {0.0f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 128}},
        {0.5f, 0.0f, {1, 2, 3, 5, 6, 8, 9, 128}},
        {1.0f, 0.0f, {1, 4, 12, 24, 41, 62, 89, 128}},
        {0.0f, 1.0f, {84, 85, 86, 87, 88, 89, 90, 128}},
        {1.0f, 1.0f, {84, 88, 96, 108, 125, 125, 126, 128}},
    };
    for (const Case& c : cases) {
        for (int channel : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "b " << c.bandwidth << " o " << c.offset << " channel " << channel);
            auto v = makeCore();
            v->setBandCount(8);
            v->setGroupBandwidth(channel, c.bandwidth);
            v->setGroupOffset(channel, c.offset);
            v->computeGroupEdges();
            for (int g = 0; g < 8; ++g) {
                EXPECT_EQ(v->getGroupEdge(channel, g), c.edges[g]) << "group " << g;
                // The other channel keeps single bins.
                EXPECT_EQ(v->getGroupEdge(1 - channel, g), g < 7 ? g + 1 : H) << "group " << g;
            }
        }
    }

    // At bandwidth and offset 0 every setting's groups are single bins.
    for (int32_t count : {4, 16, 20, 24, 32}) {
        auto v = makeCore();
        v->setBandCount(count);
        v->computeGroupEdges();
        for (int g = 0; g < count; ++g)
            EXPECT_EQ(v->getGroupEdge(0, g), g < count - 1 ? g + 1 : H) << count << " groups, group " << g;
    }
}

TEST(LumivantVocoder, GroupParametersAreModulationTargets)
{
    auto v = makeCore();
    FixedSource source(0);
    v->addSourceRow(&source);
    ASSERT_EQ(v->getRowCount(), 1);
    ASSERT_EQ(v->getFx(0)->getRowCount(), 1); // effects get a row too

    v->setBandCount(8);
    // The stored setting from 0 to 1 maps to an amount from -1 to +1, so 1.0 means +1 and 0.0
    // means -1. The source rows have to exist before amounts can be set for them, and the active
    // lists are rebuilt after the amounts.
    v->setModulationAmount(LumivantVocoder::groupBandwidthAParameter, 1.0f, &source); // amount +1
    v->setModulationAmount(LumivantVocoder::groupSmoothParameter, 0.0f, &source);     // amount -1
    v->rebuildActiveLists(nullptr, false);
    source.setValue(1.0f);
    v->computeGroupEdges();
    // Plain bandwidth 0 + 1 x 1: the edges of bandwidth 1.
    const int32_t bandwidthOne[8] = {1, 4, 12, 24, 41, 62, 89, 128};
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(v->getGroupEdge(0, g), bandwidthOne[g]);
    // Plain smoothing 0.5 - 1 clamps to 0: level smoothing 1.
    EXPECT_FLOAT_EQ(v->getLevelSmoothing(), 1.0f);

    // With the source at 0 the amounts contribute nothing and the plain values return: group 2
    // ends at 3 again, and smoothing 0.5 gives 1 - 0.98 x 0.5 = 0.51. This also shows that
    // modulation does not overwrite the parameters themselves.
    source.setValue(0.0f);
    v->computeGroupEdges();
    EXPECT_EQ(v->getGroupEdge(0, 2), 3);
    EXPECT_FLOAT_EQ(v->getLevelSmoothing(), static_cast<float>(1.0 - 0.98 * 0.5));
}

TEST(LumivantVocoder, GroupLevelsFollowTheFormula)
{
    auto v = makeCore();
    stagesOff(*v);
    v->setMode(1);
    v->setGroupVocoding(true);
    v->setBandCount(8);
    v->setGroupBandwidth(1, 0.7f); // groups of several bins on side B
    // Smoothing 0 makes the factor 1, so the first hop's levels do not depend on any earlier hop
    // and can be checked alone.
    v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);

    Hop first;
    fillA(*first.a);
    fillB(*first.b);
    const Floats b1 = snapshot(*first.b);
    first.run(*v);
    const std::vector<double> none(8, 0.0);
    const std::vector<bool> noSkip(8, false);
    const std::vector<double> levels1 = expectedLevels(*v, b1, 1, 8, 1.0, none, noSkip);
    // With bandwidth 0.7 these edges are 4 and 7, so group 3 holds bins 4 to 6 and its sum of
    // three magnitudes is divided by 4.
    ASSERT_GT(v->getGroupEdge(1, 3) - v->getGroupEdge(1, 2), 1); // the m + 1 shows
    for (int g = 0; g < 8; ++g)
        EXPECT_NEAR(v->getGroupLevels(1)[g], levels1[g], 1e-6 * levels1[g]) << "group " << g;

    // With smoothing the previous hop's level is mixed in.
    v->setParameter(LumivantVocoder::groupSmoothParameter, 0.5f, false);
    Hop second;
    fillA(*second.a);
    for (int32_t k = 0; k < H; ++k)
        setBin(*second.b, k, 2.0 + std::sin(0.3 * k));
    const Floats b2 = snapshot(*second.b);
    second.run(*v);
    // The factor is 0.51, so the new level is 0.51 of this hop's average plus 0.49 of the last
    // level. The expected levels of the first hop serve as that history, which is why both hops
    // must run on the same core.
    const double smoothing = 1.0 - 0.98 * 0.5;
    const std::vector<double> levels2 = expectedLevels(*v, b2, 1, 8, smoothing, levels1, noSkip);
    for (int g = 0; g < 8; ++g)
        EXPECT_NEAR(v->getGroupLevels(1)[g], levels2[g], 1e-5 * levels2[g]) << "group " << g;
}

TEST(LumivantVocoder, ResetSignalStateStartsTheHopsAgainFromSilence)
{
    auto make = [] {
        auto v = makeCore();
        v->setMode(1);
        v->setGroupVocoding(true);
        v->setBandCount(8);
        v->setParameter(LumivantVocoder::groupSmoothParameter, 0.5f, false);
        return v;
    };
    auto v = make();
    // A modulator bin that is no number: the smoothed level of its group and
    // the compressor's state after the vocoded hop take it in.
    Hop poisoned;
    fillA(*poisoned.a);
    fillB(*poisoned.b);
    // A value that is not a number stays in any recursive state: mixed with a good value it is
    // still not a number. Without a reset the core would remain broken after one bad hop, which
    // the two assertions below confirm has happened before the reset is tried.
    for (int32_t k = 0; k < 8; ++k)
        poisoned.b->floats()[k] = std::nanf("");
    poisoned.run(*v);
    ASSERT_TRUE(std::isnan(v->getGroupLevel(1, 0)));
    ASSERT_TRUE(std::isnan(v->getCompressor()->getAttackGain(0, 0)));

    v->resetSignalState();
    for (int g = 0; g < LumivantVocoder::maxGroups; ++g) {
        EXPECT_EQ(v->getGroupLevel(0, g), 0.0f) << g;
        EXPECT_EQ(v->getGroupLevel(1, g), 0.0f) << g;
    }
    // The rest state of the compressor's attack is a gain of 1. Zero would make the next hop come
    // out too quiet, or silent.
    for (int band = 0; band < 6; ++band)
        EXPECT_EQ(v->getCompressor()->getAttackGain(0, band), 1.0f) << band;
    // The next hop comes out as a fresh core's first one.
    auto fresh = make();
    Hop after, reference;
    for (Hop* h : {&after, &reference}) {
        fillA(*h->a);
        fillB(*h->b);
    }
    // Smoothing is 0.5 in both cores, so any level left from the poisoned hop would show in this
    // exact comparison.
    after.run(*v);
    reference.run(*fresh);
    EXPECT_EQ(snapshot(*after.a), snapshot(*reference.a));
}

TEST(LumivantVocoder, SwitchedOffCarrierGroupsAreSkipped)
{
    struct Case
    {
        int32_t mode;
        int carrierChannel;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.mode);
        auto v = makeCore();
        v->setMode(c.mode);
        v->setGroupVocoding(true);
        v->setBandCount(8);
        v->setGroupBandwidth(0, 0.8f);
        v->setGroupBandwidth(1, 0.8f);
        v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);
        // The switch belongs to the carrier's group. The modulator's group 2 is still measured,
        // since the patching may send its level to another carrier group.
        v->getPatchEnabled()[2] = 0;

        Hop hop;
        fillA(*hop.a);
        fillB(*hop.b);
        const Floats inputs[2] = {snapshot(*hop.a), snapshot(*hop.b)};
        hop.run(*v);

        std::vector<bool> skipped(8, false);
        skipped[2] = true;
        const std::vector<double> none(8, 0.0);
        const int modulatorChannel = 1 - c.carrierChannel;
        const std::vector<double> carrier =
            expectedLevels(*v, inputs[c.carrierChannel], c.carrierChannel, 8, 1.0, none, skipped);
        const std::vector<double> modulator =
            expectedLevels(*v, inputs[modulatorChannel], modulatorChannel, 8, 1.0, none, std::vector<bool>(8, false));
        EXPECT_EQ(v->getGroupLevels(c.carrierChannel)[2], 0.0f);
        // The skipped group's bins count towards the next group.
        const int32_t from = v->getGroupEdge(c.carrierChannel, 1);
        const int32_t to = v->getGroupEdge(c.carrierChannel, 3);
        double sum = 0.0;
        for (int32_t k = from; k < to; ++k)
            sum += magnitudeOf(inputs[c.carrierChannel], k);
        EXPECT_NEAR(v->getGroupLevels(c.carrierChannel)[3], sum / (to - from + 1) + 1e-12, 1e-6);
        for (int g = 0; g < 8; ++g) {
            EXPECT_NEAR(v->getGroupLevels(c.carrierChannel)[g], carrier[g], 1e-6 * (1 + carrier[g]));
            // The modulator's levels are complete.
            EXPECT_NEAR(v->getGroupLevels(modulatorChannel)[g], modulator[g], 1e-6 * (1 + modulator[g]));
            EXPECT_GT(v->getGroupLevels(modulatorChannel)[g], 0.0f);
        }
    }
}

// Group 5 starts and ends at 125 and has no bin of its own. Without the shared level it would drop
// to 1e-12 and silence whatever carrier group is patched to it. The tolerance of 1e-9 leaves room
// for the small constant that is added again.
TEST(LumivantVocoder, GroupsWithTheSameEdgeShareTheLevel)
{
    auto v = makeCore();
    v->setMode(1);
    v->setGroupVocoding(true);
    v->setBandCount(8);
    v->setGroupBandwidth(1, 1.0f);
    v->setGroupOffset(1, 1.0f); // edges 84 88 96 108 125 125 126 128
    v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);
    Hop hop;
    fillA(*hop.a);
    fillB(*hop.b);
    hop.run(*v);
    ASSERT_EQ(v->getGroupEdge(1, 4), v->getGroupEdge(1, 5));
    EXPECT_GT(v->getGroupLevels(1)[4], 0.01f);
    EXPECT_NEAR(v->getGroupLevels(1)[5], v->getGroupLevels(1)[4], 1e-9);
}

TEST(LumivantVocoder, GroupVocodingAppliesThePatchedLevels)
{
    for (int32_t mode : {1, 2, 3}) {
        for (float overlap : {0.0f, 0.4f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " overlap " << overlap);
            auto v = makeCore();
            stagesOff(*v);
            v->setMode(mode);
            v->setGroupVocoding(true);
            v->setBandCount(8);
            v->setGroupBandwidth(0, 0.6f);
            v->setGroupBandwidth(1, 0.9f);
            v->setGroupOffset(1, 0.3f);
            v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);
            v->setParameter(LumivantVocoder::groupOverlapParameter, overlap, false);
            // Groups 0 and 1 are exchanged, and so are 4 and 7, while the others keep their
            // places. Applying the table in the wrong direction would not show with such pairs;
            // leaving it out would.
            const int32_t targets[8] = {1, 0, 2, 3, 7, 5, 6, 4};
            for (int g = 0; g < 8; ++g)
                v->getPatchTargets()[g] = targets[g];

            Hop hop;
            fillA(*hop.a);
            fillB(*hop.b);
            const Floats a = snapshot(*hop.a);
            const Floats b = snapshot(*hop.b);
            hop.run(*v);

            const float* levelsA = v->getGroupLevels(0);
            const float* levelsB = v->getGroupLevels(1);
            // Each carrier uses its own edges but the levels of the other side, looked up through
            // the patch target. Group 0 of A therefore gets level 1 of B. The levels are read from
            // the core after the hop, so this test checks their use and leaves their calculation
            // to the level test.
            std::vector<double> gainsA =
                groupGains(*v, 0, 8, [&](int g) { return double(levelsB[targets[g]]); });
            std::vector<double> gainsB =
                groupGains(*v, 1, 8, [&](int g) { return double(levelsA[targets[g]]); });
            if (mode != 3) {
                // The gains leak upwards by 0.95 x overlap of the lower neighbour.
                const double c = 0.95 * overlap;
                // The loop works upwards in place, so a gain leaks on through the bins above it.
                // At overlap 0.4 the factor is 0.38, and a lone gain of 1 is followed by 0.38,
                // 0.144 and so on. Starting from the top would reach only one neighbour.
                for (auto* gains : {&gainsA, &gainsB})
                    for (int32_t k = 1; k < H; ++k)
                        (*gains)[k] += c * (*gains)[k - 1];
            }
            const Floats ab = scaled(a, gainsA);
            const Floats ba = scaled(b, gainsB);
            // In modes 1 and 2 both sides hold the same product; in mode 3 the left is A shaped by
            // B and the right is B shaped by A. The overlap is set in mode 3 as well but must have
            // no effect there.
            expectNear(snapshot(*hop.a), mode == 2 ? ba : ab, 1e-4);
            expectNear(snapshot(*hop.b), mode == 1 ? ab : ba, 1e-4);
        }
    }
}

TEST(LumivantVocoder, HostilePatchTargetsAreHarmless)
{
    // The value 31 lies within the 32 entries of a record but beyond the 8 groups in use, so
    // checking against the table size would not be enough. The smallest integer is written as a
    // subtraction because 2147483648 does not fit into an int.
    const int32_t hostile[] = {32, -1, 99, 1 << 30, -2147483647 - 1, 31};
    for (int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        auto v = makeCore();
        stagesOff(*v);
        v->setMode(mode);
        v->setGroupVocoding(true);
        v->setBandCount(8);
        v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);
        for (int g = 0; g < 6; ++g)
            v->getPatchTargets()[g] = hostile[g];
        Hop hop;
        fillA(*hop.a);
        fillB(*hop.b);
        hop.run(*v);
        // Groups 0..5 lead nowhere and are silent; 6 and 7 still sound.
        SpectrumBuffer* carrier = mode == 2 ? hop.b.get() : hop.a.get();
        // At bandwidth and offset 0, groups 0 to 6 are the single bins 0 to 6, so a silent group
        // is exactly one silent bin. The gain must be a true 0 here, not the 1e-12 of a silent
        // level.
        for (int32_t k = 0; k < 6; ++k)
            EXPECT_EQ(binMagnitude(*carrier, k), 0.0) << "bin " << k;
        EXPECT_GT(binMagnitude(*carrier, 6), 0.0);
        for (int32_t i = 0; i < N; ++i)
            ASSERT_TRUE(std::isfinite(hop.a->floats()[i]) && std::isfinite(hop.b->floats()[i]));
    }
}

TEST(LumivantVocoder, BinGainsGrowWithTheFftSize)
{
    // 8192 points: 4096 bins, more than the 2064 the curves start with.
    auto v = makeCore(1024);
    // The core is made small and enlarged afterwards, because the gain curves have to grow in
    // setFftSize. Enough room for the first size would otherwise hide a missing enlargement.
    v->setFftSize(8192);
    v->setMode(1);
    v->setGroupVocoding(true);
    v->setParameter(LumivantVocoder::groupSmoothParameter, 0.0f, false);
    v->setParameter(LumivantVocoder::groupOverlapParameter, 0.5f, false);
    Hop hop(8192);
    fillA(*hop.a);
    fillB(*hop.b);
    hop.run(*v);
    EXPECT_EQ(v->getGroupEdge(0, 31), 4096);
    // The top bins are shaped too (by the last group's level, leaked upwards).
    EXPECT_GT(binMagnitude(*hop.a, 4095), 0.0);
    for (int32_t i = 0; i < 8192; ++i)
        ASSERT_TRUE(std::isfinite(hop.a->floats()[i]));
}

// ---- parameters and MIDI ----

TEST(LumivantVocoder, ParametersAndTheirNotification)
{
    auto v = makeCore();
    SibrantEditor editor;
    v->setEditor(&editor);
    EXPECT_FLOAT_EQ(v->getParameter(0), 0.5f);
    for (int i = 1; i < LumivantVocoder::parameterCount; ++i)
        EXPECT_FLOAT_EQ(v->getParameter(i), 0.0f);

    v->setParameter(4, 0.7f, false);
    EXPECT_FLOAT_EQ(v->getParameter(4), 0.7f);
    // With a last argument of false the editor is told that the value changed but not that
    // learning ended. The two marks are kept apart in its table.
    EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::inputBPanel)->isDirty(4, 0));
    EXPECT_FALSE(editor.getDirtyTable(SibrantEditor::inputBPanel)->isLearnEnded(4, 0));
    v->setParameter(6, 0.9f, true); // no such parameter
    v->setParameter(-1, 0.9f, true);
    EXPECT_FLOAT_EQ(v->getParameter(6), 0.0f);

    char text[LumivantVocoder::textCapacity] = {};
    v->getParameterDisplay(4, text);
    EXPECT_STREQ(text, "0.70");

    v->setGroupOffset(0, 0.1f);
    // Channel 0 is side A and any other number, even 5 or -1, means side B. The offsets lie at
    // parameters 2 and 4, the bandwidths at 3 and 5.
    v->setGroupOffset(5, 0.2f);
    v->setGroupBandwidth(0, 0.3f);
    v->setGroupBandwidth(-1, 0.4f);
    EXPECT_FLOAT_EQ(v->getParameter(2), 0.1f);
    EXPECT_FLOAT_EQ(v->getParameter(4), 0.2f);
    EXPECT_FLOAT_EQ(v->getParameter(3), 0.3f);
    EXPECT_FLOAT_EQ(v->getParameter(5), 0.4f);
}

TEST(LumivantVocoder, MidiReachesTheCoreAndItsStages)
{
    auto v = makeCore();
    SibrantEditor editor;
    v->setEditor(&editor);
    constexpr int cc = MidiReceiver::controlChangeType;
    v->setMidiChannel(3);
    v->setFxMidiChannelA(5);
    EXPECT_EQ(v->getCompressor()->getChannel(), 3);

    // The core learns controller 7 for its parameter 2 and then follows it.
    v->setLearn(2, true);
    // The first message only ties controller 7 to the parameter being learned. The second one,
    // 127, is then turned into the full value of 1.
    v->receive(cc, 3, 7, 0);
    EXPECT_EQ(v->getControllerForParameter(2), 7);
    v->receive(cc, 3, 7, 127);
    EXPECT_FLOAT_EQ(v->getParameter(2), 1.0f);
    EXPECT_TRUE(editor.getDirtyTable(SibrantEditor::inputAPanel)->isLearnEnded(2, 0));
    v->receive(cc, 4, 7, 0); // another channel
    EXPECT_FLOAT_EQ(v->getParameter(2), 1.0f);

    // The compressor hears the core's channel.
    v->getCompressor()->setLearn(2, true);
    v->receive(cc, 3, 20, 0);
    v->receive(cc, 3, 20, 127);
    EXPECT_FLOAT_EQ(v->getCompressor()->getParameter(0, 2), 1.0f);

    // Effect A hears its own channel, also after the effect was replaced.
    v->setFxType(4, 0);
    // The pointer is fetched after setFxType, since the replacement puts another object into the
    // slot. The new object must have been given the slot's channel 5, although that was set before
    // it existed.
    ModulationChurn* fx = v->getFx(0);
    EXPECT_EQ(fx->getChannel(), 5);
    fx->setLearn(1, true);
    v->receive(cc, 3, 21, 0); // the core's channel: not effect A's
    EXPECT_EQ(fx->getControllerForParameter(1), -1);
    v->receive(cc, 5, 21, 0);
    v->receive(cc, 5, 21, 127);
    EXPECT_EQ(fx->getControllerForParameter(1), 21);
    EXPECT_FLOAT_EQ(fx->getParameter(0, 1), 1.0f);
    EXPECT_EQ(v->getFx(1)->getChannel(), 16); // B was never set
}

TEST(LumivantVocoder, MidiChunkChainsTheStages)
{
    auto source = makeCore();
    source->setLearn(1, true);
    source->controller(10, 0);
    source->getCompressor()->setLearn(3, true);
    source->getCompressor()->controller(11, 0);
    source->getGainTrim()->setLearn(0, true);
    source->getGainTrim()->controller(12, 0);
    source->getFx(0)->setLearn(2, true);
    source->getFx(0)->controller(13, 0);
    source->getFx(1)->setLearn(1, true);
    source->getFx(1)->controller(14, 0);

    int answer = 0;
    const Bytes bytes = written([&](Stream_GP& s) { answer = source->getMidiChunk(s); });
    // The parts are the core, the compressor, the gain trim and effects A and B, in this order,
    // each 269 bytes long. The answer counts 12 + 512 for each part and so is 2620, not the 1345
    // bytes written. Readers and writers must agree on that number, not on the stream length.
    EXPECT_EQ(bytes.size(), 5u * 269u);
    EXPECT_EQ(answer, 5 * (12 + 512));
    EXPECT_EQ(source->getMidiChunkSize(), answer);

    auto copy = makeCore();
    Reader reader(bytes);
    EXPECT_EQ(copy->setMidiChunk(reader.stream), answer);
    EXPECT_EQ(copy->getControllerForParameter(1), 10);
    EXPECT_EQ(copy->getCompressor()->getControllerForParameter(3), 11);
    EXPECT_EQ(copy->getGainTrim()->getControllerForParameter(0), 12);
    EXPECT_EQ(copy->getFx(0)->getControllerForParameter(2), 13);
    EXPECT_EQ(copy->getFx(1)->getControllerForParameter(1), 14);

    // A damaged or cut-off part anywhere: the reader stops there, answers 0
    // and leaves every map as it was (also those it had read before).
    auto damagedAt = [&bytes](size_t at) {
        // The capture is by reference but the edit is made on a copy, so the good bytes remain for
        // the cases that follow.
        Bytes b = bytes;
        b[at] = 'X';
        return b;
    };
    // Offset 1 within a part is the second byte of its header. Part i starts at i x 269, so the
    // damage to effect B at 4 x 269 + 1 comes only after the four parts before it have been read
    // correctly.
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"own header", damagedAt(1)},
        {"compressor header", damagedAt(269 + 1)},
        {"gain trim header", damagedAt(2 * 269 + 1)},
        {"effect B header", damagedAt(4 * 269 + 1)},
        {"cut in effect A", Bytes(bytes.begin(), bytes.begin() + 3 * 269 + 100)},
        {"last byte missing", Bytes(bytes.begin(), bytes.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto third = makeCore();
        // Controllers 30 and 31 are learned beforehand so that a kept map can be told from one
        // that was cleared. Loading part of the good data would show as controller 10 on parameter
        // 1.
        third->setLearn(4, true);
        third->controller(30, 0);
        third->getFx(1)->setLearn(2, true);
        third->getFx(1)->controller(31, 0);
        const Bytes before = written([&](Stream_GP& s) { third->getMidiChunk(s); });
        MessageLog log;
        Reader bad(c.bytes);
        EXPECT_EQ(third->setMidiChunk(bad.stream), 0);
        EXPECT_EQ(written([&](Stream_GP& s) { third->getMidiChunk(s); }), before);
        EXPECT_EQ(third->getControllerForParameter(4), 30);
        EXPECT_EQ(third->getControllerForParameter(1), -1);
        EXPECT_EQ(third->getFx(1)->getControllerForParameter(2), 31);
        EXPECT_LE(log.texts.size(), 1u);
    }
}

// ---- effect slots ----

TEST(LumivantVocoder, EffectSlotAccessors)
{
    TestVocoder v;
    FixedSource first(0), second(1);
    v.addSourceRow(&first);
    v.addSourceRow(&second);
    SibrantEditor editor;
    v.setEditor(&editor);

    v.setFxType(5, 0);
    // A replacement asks for type 0 first and then for the wanted effect. Asking for type 0 itself
    // needs just the one request, as the next lines show.
    EXPECT_EQ(v.requested, (std::vector<int32_t>{0, 5})); // through the bypass
    EXPECT_EQ(v.getFxType(0), 5);
    EXPECT_EQ(v.getFxType(1), 0);
    EXPECT_EQ(v.getFxType(2), 0);
    EXPECT_EQ(v.getFx(0)->getRowCount(), 2);
    // The new effect must have received both source rows, in their order, and the editor, all of
    // which were given to the core before the effect was made.
    EXPECT_EQ(v.getFx(0)->getRow(1)->getSource(), &second);
    EXPECT_EQ(v.getFx(0)->getEditor(), &editor);
    EXPECT_EQ(v.getFx(2), nullptr);

    v.requested.clear();
    v.setFxType(0, 1);
    EXPECT_EQ(v.requested, (std::vector<int32_t>{0}));
    v.setFxType(99, 1); // no such effect: the bypass
    EXPECT_EQ(v.getFxType(1), 0);
    EXPECT_EQ(v.getFx(1)->getType(), 0);
    v.setFxType(3, 7); // no such slot
    EXPECT_EQ(v.getFxType(0), 5);

    v.setFxEnabled(1, true);
    EXPECT_TRUE(v.isFxEnabled(1));
    // Switching any number other than 0 acts on slot B, while setFxType ignores a slot that does
    // not exist and getFx answers null for it.
    EXPECT_TRUE(v.isFxEnabled(2)); // any other slot is B
    EXPECT_FALSE(v.isFxEnabled(0));
    v.setFxEnabled(2, false);
    EXPECT_FALSE(v.isFxEnabled(1));
}

TEST(LumivantVocoder, FailedEffectLeavesTheBypass)
{
    TestVocoder v;
    v.setFxType(3, 0);
    ModulationChurn* before = v.getFx(0);
    // The maker fails for everything except type 0, so the swap gets its bypass and then nothing
    // else. The slot must report type 0, the effect it really holds, and not the 6 that was asked
    // for.
    v.maker = [](int32_t type, MemoryPool* pool) -> ModulationChurn* {
        if (type != 0)
            return nullptr; // out of memory
        return ModulationChurn::createChurn(0, nullptr, pool, N, 2, 44100.0, 1);
    };
    v.setFxType(6, 0);
    EXPECT_EQ(v.getFxType(0), 0);
    ASSERT_NE(v.getFx(0), nullptr);
    EXPECT_NE(v.getFx(0), before);
    EXPECT_EQ(v.getFx(0)->getType(), 0);

    // Now even the bypass cannot be made. The slot must keep the object it has, since processing
    // relies on there being one.
    v.maker = [](int32_t, MemoryPool*) -> ModulationChurn* { return nullptr; };
    ModulationChurn* bypass = v.getFx(0);
    v.setFxType(6, 0); // nothing can be made: the slot keeps its effect
    EXPECT_EQ(v.getFx(0), bypass);
}

TEST(LumivantVocoder, EffectsAreReplacedSafelyWhileProcessing)
{
    TestVocoder v;
    stagesOff(v);
    v.setFxEnabled(0, true);
    v.setFxEnabled(1, true);

    std::mutex watchLock;
    PoolWatch watches[2];
    v.maker = [&](int32_t type, MemoryPool* pool) -> ModulationChurn* {
        std::lock_guard<std::mutex> lock(watchLock);
        PoolWatch* watch = nullptr;
        // A record that already belongs to the pool wins; otherwise the first free one is taken.
        // The free one is considered only while nothing has been chosen, so a second pool passes
        // over the record of the first and gets its own.
        for (PoolWatch& w : watches)
            if (w.pool == pool || (!watch && !w.pool))
                watch = &w;
        watch->pool = pool;
        return new PoolCheckingChurn(type, *watch, pool, N);
    };
    // Both slots get a checking effect before the thread starts, so the very first hops are
    // already watched.
    v.setFxType(1, 0);
    v.setFxType(1, 1);

    std::atomic<bool> stop{false};
    std::atomic<int> hops{0};
    std::atomic<int> wrongOutputs{0};
    std::thread audio([&] {
        Hop hop;
        Hop input;
        fillA(*input.a);
        fillB(*input.b);
        const float* a = input.a->floats();
        while (!stop.load()) {
            // The hop works in place, so the input is restored from an untouched copy for each
            // pass. That allows the exact comparison below.
            hop.a->copyFrom(*input.a);
            hop.b->copyFrom(*input.b);
            hop.run(v, hops.load() % 2);
            // MIDI is delivered from the audio thread as well, so it also meets effects that are
            // being replaced.
            v.receive(MidiReceiver::controlChangeType, 0, 30, 64);
            // Every effect here passes the spectra unchanged, replaced or not.
            if (!std::equal(a, a + N, hop.a->floats()))
                wrongOutputs.fetch_add(1);
            hops.fetch_add(1);
        }
    });

    for (int i = 0; i < 600; ++i) {
        v.setFxType(i % 16, i % 2);
        if (i % 50 == 0)
            v.setFxEnabled(i % 2, (i / 50) % 2 == 0);
        if (i % 8 == 0)
            std::this_thread::yield();
    }
    // Let the audio thread run on the last effects for a while.
    const int seen = hops.load();
    while (hops.load() < seen + 50)
        std::this_thread::yield();
    stop.store(true);
    audio.join();

    EXPECT_GT(hops.load(), 50);
    EXPECT_EQ(wrongOutputs.load(), 0);
    for (const PoolWatch& w : watches) {
        EXPECT_EQ(w.violations.load(), 0);
        EXPECT_EQ(w.processing.load(), 0);
    }
    // Of the 600 swaps, 38 ask for type 0 and make one effect, and 562 make a bypass and an
    // effect, which gives 1162. A count this far above 600 proves that the replacements really
    // took place.
    EXPECT_GT(watches[0].made.load() + watches[1].made.load(), 600);
}

// Nothing is compared here, since the effects change the signal. The test passes when 96
// replacements in six rounds, with group vocoding running, neither crash nor hang, and the thread
// still makes progress at the end.
TEST(LumivantVocoder, FactoryEffectsAreReplacedWhileProcessing)
{
    // Every type the factory knows, swapped in while the audio thread runs.
    auto v = makeCore();
    v->setFxEnabled(0, true);
    v->setFxEnabled(1, true);
    v->setMode(3);
    v->setGroupVocoding(true);
    std::atomic<bool> stop{false};
    std::atomic<int> hops{0};
    std::thread audio([&] {
        Hop hop;
        while (!stop.load()) {
            fillA(*hop.a);
            fillB(*hop.b);
            hop.run(*v);
            hops.fetch_add(1);
        }
    });
    for (int round = 0; round < 6; ++round)
        for (int32_t type = 0; type < 16; ++type)
            v->setFxType((type + round) % 16, (type + round) % 2);
    const int seen = hops.load();
    while (hops.load() < seen + 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_GT(hops.load(), 20);
}

// ---- the chunk ----

namespace {

// A core with something other than its start values everywhere the chunk reaches.
void makeDistinct(LumivantVocoder& v, FixedSource& s0, FixedSource& s1)
{
    v.setMode(3);
    v.setStoredFlag(true);
    v.setFxEnabled(0, true);
    v.setFxEnabled(1, false);
    v.setGroupVocoding(true);
    v.setCompressorOn(false);
    v.setGainTrimOn(true);
    // The types have to be set before the effects' values and modulation amounts: both live in the
    // effect object and would go with it on a replacement.
    v.setFxType(5, 0);
    v.setFxType(12, 1);
    for (int i = 0; i < LumivantVocoder::parameterCount; ++i)
        v.setParameter(i, 0.1f * (i + 1), false);
    for (uint16_t i = 0; i < 4; ++i) {
        v.getFx(0)->setParameter(0, i, 0.2f + 0.1f * i);
        v.getFx(1)->setParameter(0, i, 0.7f - 0.1f * i);
        v.getCompressor()->setParameter(0, i, 0.3f + 0.05f * i);
        v.getCompressor()->setParameter(1, i, 0.3f + 0.05f * i);
    }
    // Each record is edited while its setting is the current one. The test ends at 16 groups,
    // whose own record is untouched, so the edits can be found only if all the records are stored.
    v.setBandCount(4);
    v.getPatchTargets()[0] = 2;
    v.getPatchTargets()[2] = 0;
    v.getPatchEnabled()[1] = 0;
    v.setBandCount(32);
    v.getPatchTargets()[30] = 31;
    v.getPatchTargets()[31] = 30;
    v.setBandCount(16);
    // The settings 0.9, 0.1, 0.75 and 0.25 become the amounts 0.8, -0.8, 0.5 and -0.5. They differ
    // in sign, row and target, so a mixed-up row or matrix shows.
    v.setModulationAmount(3, 0.9f, &s0);
    v.setModulationAmount(0, 0.1f, &s1);
    v.getFx(0)->setModulationAmount(2, 0.75f, &s1);
    v.getFx(1)->setModulationAmount(1, 0.25f, &s0);
}

struct ChunkFixture
{
    // The two sources get rows 0 and 1, the numbers under which the chunk stores their amounts. A
    // core that loads such a chunk needs the same rows to receive them.
    ChunkFixture() : core(makeCore()), first(0), second(1)
    {
        core->addSourceRow(&first);
        core->addSourceRow(&second);
    }
    std::unique_ptr<LumivantVocoder> core;
    FixedSource first, second;
};

// Offsets in the chunk: the fields, then six records of 119 bytes, then the
// three modulation chunks (6, 4 and 4 targets).
constexpr size_t recordsAt = 22 + 8 + 6 + 24 + 3 * 16;
// The parts before the records add up to 108 bytes: a length byte and 21 characters, four 16-bit
// fields, six flags and eighteen floats. A record is 19 bytes of header, two 16-bit counts and 32
// entries of 3 bytes, together 119. This offset is therefore 108 + 714 = 822.
constexpr size_t coreModsAt = recordsAt + 6 * 119;
// A modulation chunk has 19 bytes of header text, a 32-bit target count and ten rows of floats, so
// 23 + 40 x targets. For the core that is 263 bytes, and the whole chunk comes to 1451.
constexpr size_t fxAModsAt = coreModsAt + 23 + 40 * 6;
constexpr size_t fxBModsAt = fxAModsAt + 23 + 40 * 4;
constexpr size_t chunkSize = fxBModsAt + 23 + 40 * 4;

} // namespace

TEST(LumivantVocoder, ChunkRoundTripsTheWholeCore)
{
    // Reader and writer use the same byte order in each pass, so both must give the same core. The
    // fingerprints at the end do not depend on it.
    for (uint32_t order : {Stream_GP::kLittleEndian, Stream_GP::kBigEndian}) {
        SCOPED_TRACE(order);
        ChunkFixture from;
        makeDistinct(*from.core, from.first, from.second);
        const Bytes bytes = written([&](Stream_GP& s) { EXPECT_EQ(from.core->getChunk(s, 8), 1); }, order);
        EXPECT_EQ(bytes.size(), chunkSize);

        ChunkFixture to;
        Reader reader(bytes, order);
        MessageLog log;
        EXPECT_EQ(to.core->setChunk(reader.stream, 8), 1);
        EXPECT_EQ(reader.position(), static_cast<int32_t>(chunkSize));
        EXPECT_TRUE(log.texts.empty());

        LumivantVocoder& v = *to.core;
        EXPECT_EQ(v.getMode(), 3);
        EXPECT_TRUE(v.getStoredFlag());
        EXPECT_TRUE(v.isFxEnabled(0));
        EXPECT_FALSE(v.isFxEnabled(1));
        EXPECT_TRUE(v.isGroupVocoding());
        EXPECT_FALSE(v.isCompressorOn());
        EXPECT_TRUE(v.isGainTrimOn());
        EXPECT_EQ(v.getFxType(0), 5);
        EXPECT_EQ(v.getFxType(1), 12);
        EXPECT_EQ(v.getBandCount(), 16);
        for (int i = 0; i < LumivantVocoder::parameterCount; ++i)
            EXPECT_FLOAT_EQ(v.getParameter(i), 0.1f * (i + 1));
        for (uint16_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v.getFx(0)->getParameter(0, i), 0.2f + 0.1f * i);
            EXPECT_FLOAT_EQ(v.getFx(1)->getParameter(0, i), 0.7f - 0.1f * i);
            EXPECT_FLOAT_EQ(v.getCompressor()->getParameter(0, i), 0.3f + 0.05f * i);
        }
        // Both compressor channels hold the values.
        EXPECT_FLOAT_EQ(v.getCompressor()->getThresholdDb(1), -30.0f);
        EXPECT_FLOAT_EQ(v.getCompressor()->getThresholdDb(0), -30.0f);
        EXPECT_EQ(v.getZuordnung(0).getTarget(0), 2);
        EXPECT_EQ(v.getZuordnung(0).getTarget(2), 0);
        EXPECT_FALSE(v.getZuordnung(0).isEnabled(1));
        EXPECT_EQ(v.getZuordnung(5).getTarget(30), 31);
        EXPECT_EQ(v.getZuordnung(5).getTarget(31), 30);
        EXPECT_FLOAT_EQ(v.getModulationAmount(3, &to.first), 0.8f);
        EXPECT_FLOAT_EQ(v.getModulationAmount(0, &to.second), -0.8f);
        EXPECT_FLOAT_EQ(v.getFx(0)->getModulationAmount(2, &to.second), 0.5f);
        EXPECT_FLOAT_EQ(v.getFx(1)->getModulationAmount(1, &to.first), -0.5f);
        EXPECT_FALSE(v.loadedEarlierModsFormat());
        EXPECT_EQ(fingerprint(v), fingerprint(*from.core));
    }
}

// The round trip cannot see two fields swapped in writer and reader alike:
// the bytes are decoded here field by field, little-endian, in the chunk's
// documented order.
TEST(LumivantVocoder, ChunkHoldsItsFieldsInOrder)
{
    ChunkFixture f;
    makeDistinct(*f.core, f.first, f.second);
    const Bytes bytes = fingerprint(*f.core);
    ASSERT_EQ(bytes.size(), chunkSize);

    size_t at = 0;
    auto u8 = [&]() { return static_cast<uint32_t>(bytes.at(at++)); };
    auto u16 = [&]() {
        const uint32_t lo = u8();
        return lo | (u8() << 8);
    };
    auto u32 = [&]() {
        const uint32_t lo = u16();
        return lo | (u16() << 16);
    };
    auto f32 = [&]() {
        const uint32_t word = u32();
        float v;
        std::memcpy(&v, &word, sizeof v);
        return v;
    };
    auto text = [&]() {
        // A text is stored as one length byte followed by its characters, with no terminating
        // zero.
        const uint32_t length = u8();
        std::string t;
        for (uint32_t i = 0; i < length; ++i)
            t.push_back(static_cast<char>(u8()));
        return t;
    };

    EXPECT_EQ(text(), "BWKR_CHURN_DATA-VER-6");
    EXPECT_EQ(u16(), 3u);  // mode
    EXPECT_EQ(u16(), 5u);  // effect type A
    EXPECT_EQ(u16(), 12u); // effect type B
    EXPECT_EQ(u16(), 16u); // group count of the current band setting
    const uint32_t flags[6] = {1, 1, 0, 1, 0, 1}; // stored, fx A, fx B, groups, compressor, gain trim
    for (uint32_t flag : flags)
        EXPECT_EQ(u8(), flag);
    for (int i = 0; i < LumivantVocoder::parameterCount; ++i)
        EXPECT_FLOAT_EQ(f32(), 0.1f * (i + 1)) << "group parameter " << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(f32(), 0.2f + 0.1f * i) << "effect A parameter " << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(f32(), 0.7f - 0.1f * i) << "effect B parameter " << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(f32(), 0.3f + 0.05f * i) << "compressor parameter " << i;
    ASSERT_EQ(at, recordsAt);

    // The six records, band settings 0..5 (4, 8, 16, 20, 24, 32 groups).
    const uint32_t counts[6] = {4, 8, 16, 20, 24, 32};
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(text(), "zuordnung chunk V1");
        EXPECT_EQ(u16(), 32u);
        EXPECT_EQ(u16(), counts[s]);
        for (uint32_t g = 0; g < 32; ++g) {
            // A record without changes points each entry at itself. The exchanged pairs are 0 and
            // 2 in the first record, where 2 - g gives the partner, and 30 and 31 in the last,
            // where 61 - g does. Records hold 32 entries even for settings with fewer groups.
            uint32_t target = g;
            if (s == 0 && (g == 0 || g == 2))
                target = 2 - g;
            if (s == 5 && (g == 30 || g == 31))
                target = 61 - g;
            EXPECT_EQ(u16(), target) << "entry " << g;
            EXPECT_EQ(u8(), (s == 0 && g == 1) ? 0u : 1u) << "entry " << g;
        }
    }
    ASSERT_EQ(at, coreModsAt);

    // Modulation amounts: core (6 targets), effect A, effect B (4 each),
    // ten rows of targets each, row by row.
    const ControlRateMatrix* matrices[3] = {f.core.get(), f.core->getFx(0), f.core->getFx(1)};
    for (const ControlRateMatrix* m : matrices) {
        EXPECT_EQ(text(), "SynthModsChunkv1.1");
        const uint32_t targets = u32();
        ASSERT_EQ(targets, static_cast<uint32_t>(m->numTargets()));
        for (int r = 0; r < 10; ++r)
            for (uint32_t t = 0; t < targets; ++t) {
                // Only two sources were added, so rows 2 to 9 do not exist in the core and must be
                // stored as zeros. Leaving them out would shift everything that follows.
                const ModulationRow* row = r < m->getRowCount() ? m->getRow(r) : nullptr;
                EXPECT_FLOAT_EQ(f32(), row ? row->getAmount(t) : 0.0f) << "row " << r << " target " << t;
            }
    }
    EXPECT_EQ(at, bytes.size());
    // The amounts made distinct land where the rows say.
    EXPECT_NE(f.core->getRow(0)->getAmount(3), 0.0f);
    EXPECT_NE(f.core->getFx(1)->getRow(0)->getAmount(1), 0.0f);
}

TEST(LumivantVocoder, ChunkOfAnotherKindIsNotTouched)
{
    ChunkFixture f;
    const Bytes before = fingerprint(*f.core);
    // For a kind it does not know the core writes nothing, and on reading it leaves the stream at
    // its start, so the caller can still hand the data to another reader.
    const Bytes none = written([&](Stream_GP& s) { EXPECT_EQ(f.core->getChunk(s, 7), 0); });
    EXPECT_TRUE(none.empty());
    Reader reader(before);
    EXPECT_EQ(f.core->setChunk(reader.stream, 1), 0);
    EXPECT_EQ(reader.position(), 0);
}

TEST(LumivantVocoder, BadChunksKeepTheCore)
{
    ChunkFixture from;
    makeDistinct(*from.core, from.first, from.second);
    const Bytes good = fingerprint(*from.core);
    ASSERT_EQ(good.size(), chunkSize);

    // The text overwrites bytes without changing the length, so the offsets of everything behind
    // it stay valid. Its ending zero is not written.
    auto damage = [&](size_t at, const char* text) {
        Bytes b = good;
        for (size_t i = 0; text[i] != 0; ++i)
            b.at(at + i) = static_cast<uint8_t>(text[i]);
        return b;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t order;
        const char* message;
    };
    // The offsets aim at single checks: 21 is the last character of the main header, and record
    // offset 19 is the low byte of the entry count, turned from 32 into 31. In the swapped order
    // texts still read correctly, having one-byte lengths, but an entry count of 32 turns into
    // 8192.
    const Case cases[] = {
        {"other header", damage(21, "5"), Stream_GP::kLittleEndian,
         "Failure: LumivantVocoder::setChunk()\nHeader = BWKR_CHURN_DATA-VER-5"},
        {"wrong header of the fourth record", damage(recordsAt + 3 * 119 + 18, "9"), Stream_GP::kLittleEndian,
         "Failure: LumivantVocoder::Zuordnung::setChunk()\nHeader = zuordnung chunk V9"},
        {"entry count of a record", damage(recordsAt + 2 * 119 + 19, "\x1f"), Stream_GP::kLittleEndian, nullptr},
        {"wrong header of the core's modulation", damage(coreModsAt + 5, "x"), Stream_GP::kLittleEndian, nullptr},
        {"wrong header of effect B's modulation", damage(fxBModsAt + 18, "7"), Stream_GP::kLittleEndian,
         nullptr},
        {"swapped byte order", good, Stream_GP::kBigEndian, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkFixture to;
        // The core gets values that differ from both the defaults and the good chunk. A load that
        // reset it, or stopped halfway, would change the fingerprint.
        to.core->setMode(2);
        to.core->setFxType(9, 1);
        to.core->getPatchTargets()[4] = 9;
        to.core->getPatchTargets()[9] = 4;
        const Bytes before = fingerprint(*to.core);
        MessageLog log;
        Reader reader(c.bytes, c.order);
        EXPECT_EQ(to.core->setChunk(reader.stream, 8), 0);
        EXPECT_EQ(fingerprint(*to.core), before);
        if (c.message) {
            ASSERT_EQ(log.texts.size(), 1u);
            EXPECT_EQ(log.texts[0], c.message);
        } else {
            EXPECT_TRUE(log.texts.empty());
        }
    }

    // Cut off anywhere: a failure, and the core as it was.
    ChunkFixture to;
    to.core->setMode(1);
    const Bytes before = fingerprint(*to.core);
    // Cutting at each length from 0 to 1450 ends the data inside every field once. The last cuts
    // fail only after nearly everything has been read, so nothing may be applied to the core
    // before the whole chunk is known to be good.
    for (size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        MessageLog log;
        Reader reader(cut);
        ASSERT_EQ(to.core->setChunk(reader.stream, 8), 0) << "length " << length;
        ASSERT_EQ(fingerprint(*to.core), before) << "length " << length;
    }
}

TEST(LumivantVocoder, ChunkValuesOutsideTheirRanges)
{
    ChunkFixture from;
    makeDistinct(*from.core, from.first, from.second);
    Bytes bytes = fingerprint(*from.core);
    // Mode 7, a type of 300 in slot B, and a record whose targets are no
    // patching (entry 7 of the 32-group record points at group 32767).
    bytes[22] = 7;
    bytes[26] = 0x2C;
    bytes[27] = 0x01;
    // Within a record the entries start after 19 + 4 = 23 bytes and take 3 bytes each, the target
    // first and then the switch.
    const size_t entry = recordsAt + 5 * 119 + 23 + 3 * 7;
    bytes[entry] = 0xFF;
    bytes[entry + 1] = 0x7F;

    ChunkFixture to;
    MessageLog log;
    Reader reader(bytes);
    EXPECT_EQ(to.core->setChunk(reader.stream, 8), 1);
    LumivantVocoder& v = *to.core;
    EXPECT_EQ(v.getMode(), 7);
    EXPECT_EQ(v.getFxType(1), 0);
    EXPECT_EQ(v.getFx(1)->getType(), 0);
    // The one bad entry makes the whole record fall back to the plain order, including the
    // exchanged entries 30 and 31, which were valid by themselves. The load still succeeds.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(v.getZuordnung(5).getTarget(i), i);
    EXPECT_EQ(v.getZuordnung(0).getTarget(0), 2); // the other records as read

    // Mode 7 processes as mode 0.
    stagesOff(v);
    v.setFxEnabled(0, false);
    v.setGroupVocoding(false);
    Hop hop;
    fillA(*hop.a);
    fillB(*hop.b);
    const Floats a = snapshot(*hop.a);
    hop.run(v);
    EXPECT_EQ(snapshot(*hop.a), a);
}

TEST(LumivantVocoder, StoredValuesAreNumbersFromZeroToOne)
{
    ChunkFixture from;
    makeDistinct(*from.core, from.first, from.second);
    const Bytes good = fingerprint(*from.core);
    // Where group value 2, effect A's parameter 1, effect B's parameter 3
    // and the compressor's threshold lie (little-endian floats).
    constexpr size_t groupAt = 36 + 4 * 2, fxAAt = 60 + 4 * 1, fxBAt = 76 + 4 * 3, thresholdAt = 92;
    // The float's bits are written lowest byte first, independent of the byte order of the machine
    // running the test.
    auto put = [](Bytes& b, size_t at, float v) {
        uint32_t word;
        std::memcpy(&word, &v, sizeof word);
        for (int i = 0; i < 4; ++i)
            b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(word >> (8 * i));
    };
    // The defaults of the effects the chunk installs (a value that is no
    // number leaves those).
    ChunkFixture defaults;
    defaults.core->setFxType(5, 0);
    defaults.core->setFxType(12, 1);
    const float fxADefault = defaults.core->getFxParameter(0, 1);
    const float fxBDefault = defaults.core->getFxParameter(1, 3);

    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float stored;
        bool kept; // no number: the value held before stays
        float read;
    };
    // Values that are not finite are ignored, while finite ones are limited to the range from 0 to
    // 1, so 1e30 becomes 1 and infinity does not. For the effects, the value held before is the
    // default of the effect just made by this load, not anything the target core had.
    const Case cases[] = {{std::nanf(""), true, 0.0f}, {inf, true, 0.0f},      {-inf, true, 0.0f},
                          {-0.25f, false, 0.0f},       {1.75f, false, 1.0f},  {1e30f, false, 1.0f},
                          {-0.0f, false, 0.0f},        {0.625f, false, 0.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Bytes bytes = good;
        for (size_t at : {groupAt, fxAAt, fxBAt, thresholdAt})
            put(bytes, at, c.stored);
        ChunkFixture to;
        to.core->setParameter(2, 0.35f, false);
        to.core->getCompressor()->setParameter(0, 0, 0.6f);
        to.core->getCompressor()->setParameter(1, 0, 0.6f);
        Reader reader(bytes);
        ASSERT_EQ(to.core->setChunk(reader.stream, 8), 1);
        const LumivantVocoder& v = *to.core;
        const Compressor& comp = *v.getCompressor();
        EXPECT_EQ(v.getParameter(2), c.kept ? 0.35f : c.read);
        EXPECT_EQ(v.getFxParameter(0, 1), c.kept ? fxADefault : c.read);
        EXPECT_EQ(v.getFxParameter(1, 3), c.kept ? fxBDefault : c.read);
        const float threshold = c.kept ? 0.6f : c.read;
        EXPECT_EQ(comp.getParameter(0, 0), threshold);
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_FLOAT_EQ(comp.getThresholdDb(channel), -100.0f * threshold);
        // Negative zero compares equal to zero, so the comparison above cannot tell them apart.
        // Only the sign bit shows that a stored -0.0 was turned into a plain 0.
        EXPECT_TRUE(std::signbit(v.getParameter(2)) == false);
        // The neighbours as stored.
        EXPECT_FLOAT_EQ(v.getParameter(1), 0.2f);
        EXPECT_FLOAT_EQ(v.getFxParameter(0, 0), 0.2f);
        EXPECT_FLOAT_EQ(comp.getParameter(0, 1), 0.35f);
    }
}

TEST(LumivantVocoder, ChunkWithTheEarlierModulationFormat)
{
    ChunkFixture from;
    makeDistinct(*from.core, from.first, from.second);
    const Bytes good = fingerprint(*from.core);
    // The core's modulation in the earlier form: its header and no count.
    Bytes bytes(good.begin(), good.begin() + coreModsAt);
    // Without the count this part is 19 + 240 = 259 bytes long, 4 fewer than the current form. If
    // the reader took the wrong length, effect A's chunk behind it would not be found, and the
    // last check below would fail.
    const Bytes earlier = written([](Stream_GP& s) {
        s.writeShortString("SynthModsChunkv1.0");
        for (int i = 0; i < 60; ++i)
            s.writeFloat(i == 5 ? 0.25f : 0.0f); // row 0, target 5
    });
    bytes.insert(bytes.end(), earlier.begin(), earlier.end());
    bytes.insert(bytes.end(), good.begin() + fxAModsAt, good.end());

    ChunkFixture to;
    Reader reader(bytes);
    EXPECT_EQ(to.core->setChunk(reader.stream, 8), 1);
    EXPECT_TRUE(to.core->loadedEarlierModsFormat());
    // The stored 0.25 is already the amount and comes back as it is, without the mapping from
    // settings to amounts.
    EXPECT_FLOAT_EQ(to.core->getModulationAmount(5, &to.first), 0.25f);
    EXPECT_FLOAT_EQ(to.core->getModulationAmount(3, &to.first), 0.0f);
    EXPECT_FLOAT_EQ(to.core->getFx(0)->getModulationAmount(2, &to.second), 0.5f);
}

// The hop works the edges out again only when what they depend on changed:
// every change between hops, and every change back, shows in the edges.
TEST(LumivantVocoder, TheHopsEdgesFollowEveryChangeOfTheirParameters)
{
    // The repeated second row covers the case in which nothing changed and the edges must simply
    // stay. Going from 8 to 4 groups and back changes only the count, so comparing bandwidth and
    // offset alone would leave old edges in place.
    const struct Step
    {
        int32_t groups;
        float bandwidth, offset;
        std::vector<int32_t> edges; // H = 128
    } steps[] = {
        {8, 0.0f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 128}},
        {8, 1.0f, 0.0f, {1, 4, 12, 24, 41, 62, 89, 128}},
        {8, 1.0f, 0.0f, {1, 4, 12, 24, 41, 62, 89, 128}},
        {8, 1.0f, 1.0f, {84, 88, 96, 108, 125, 125, 126, 128}},
        {4, 1.0f, 1.0f, {84, 88, 96, 128}},
        {8, 1.0f, 1.0f, {84, 88, 96, 108, 125, 125, 126, 128}},
        {8, 0.0f, 0.0f, {1, 2, 3, 4, 5, 6, 7, 128}},
    };
    auto v = makeCore();
    v->setGroupVocoding(true);
    Hop hop;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.groups << " groups, b " << s.bandwidth << " o " << s.offset);
        v->setBandCount(s.groups);
        v->setGroupBandwidth(1, s.bandwidth);
        v->setGroupOffset(1, s.offset);
        hop.run(*v);
        for (int g = 0; g < s.groups; ++g)
            EXPECT_EQ(v->getGroupEdge(1, g), s.edges[size_t(g)]) << "group " << g;
    }

    // Edges set outside the hop (here for other values) are not taken for
    // the hop's own: the next hop works its values out again.
    v->setGroupBandwidth(1, 1.0f);
    // The last step ended at bandwidth 0, and the hop below finds bandwidth 0 again, yet the edges
    // now belong to bandwidth 1. Comparing parameters alone would take them as still correct.
    v->computeGroupEdges();
    v->setGroupBandwidth(1, 0.0f);
    hop.run(*v);
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(v->getGroupEdge(1, g), g < 7 ? g + 1 : H) << "group " << g;
}

// Without an editor showing them, the snapshots are taken only for a
// reader: in the first run of hops after a read.
TEST(LumivantVocoder, DisplaySnapshotsAreTakenWhileShownOrAfterARead)
{
    auto v = makeCore();
    v->setMode(0);
    Hop hop;
    const DisplaySpectrum& input = *v->getInputDisplaySpectra()[0];
    const DisplaySpectrum& output = *v->getOutputDisplaySpectra()[1];
    // A constant value in all elements makes it possible to tell from one bin which fill a
    // snapshot was taken from. It has to be repeated before a hop that matters, because the hop
    // changes the spectra.
    auto fill = [&](float value) {
        for (int32_t k = 0; k < N; ++k) {
            hop.a->floats()[k] = value;
            hop.b->floats()[k] = value;
        }
    };
    EXPECT_TRUE(v->areDisplaysShown()) << "shown from the start";

    v->setDisplaysShown(false);
    fill(1.0f);
    hop.run(*v); // the snapshots start marked as read
    fill(2.0f);
    hop.run(*v);
    hop.run(*v, 1);
    // Reading the value here is itself part of the test: it marks the snapshot as read, so the
    // next run of hops takes a new one. Moving or adding a read changes what the following lines
    // see.
    EXPECT_EQ(input.value(5), 1.0f) << "not read since: not taken";
    fill(3.0f);
    // The snapshot has been read by now, but this is hop 1 of a run, and the decision made at hop
    // 0 still holds. The new picture comes only with the next hop 0.
    hop.run(*v, 1);
    EXPECT_NE(input.value(5), 3.0f) << "decided at the first hop of a run";
    fill(3.0f); // the hop worked on it in place
    hop.run(*v);
    EXPECT_EQ(input.value(5), 3.0f) << "read: taken";
    EXPECT_GT(std::fabs(output.value(5)), 0.0f);

    v->setDisplaysShown(true);
    // Nothing is read between the two hops, so seeing 5 proves that a shown display is updated
    // without waiting for a reader. Otherwise the value would still be 4.
    for (float x : {4.0f, 5.0f}) {
        fill(x);
        hop.run(*v);
    }
    EXPECT_EQ(input.value(5), 5.0f) << "shown: taken at every hop";
}
