/*
 * Exercises VocoderBase through a minimal concrete core: its flags and constant queries, and the
 * three pairs of display spectra it hands out. A table of function pointers lets the same checks
 * run over the input, output and vocoded pairs, each time copying spectra in through the core and
 * reading them back through the DisplaySpectrum pointers. The last test runs a reader thread
 * against size changes and snapshots made on the main thread, so the pointers are taken before the
 * thread starts and everything the reader uses has to outlive the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Kolm/DisplaySpectrum.h"
#include "SpectrumTestHelpers.h"
#include "churns/VocoderBase.h"

using namespace churntest;

namespace {

// The smallest core: VocoderBase leaves its targets and parameters to the core.
class TestCore : public VocoderBase
{
public:
    // In this constructor body the object is already a TestCore, so a virtual call made from
    // setFftSize reaches the overrides below; during the base constructor it would not.
    explicit TestCore(int32_t n) : VocoderBase(nullptr, nullptr, n, 2, 44100.0, 2) { setFftSize(n); }
    int numTargets() const override { return 6; }
    void copyPlainParameters(ModulationRow*) override {}
    int numParameters() const override { return 6; }
};

// Plain function pointers rather than pointers to members: g++ 12's
// undefined-behaviour sanitizer mis-handles arrays of member pointers.
struct Pair
{
    const char* name;
    void (*copy)(VocoderBase&, SpectrumBuffer**, int32_t);
    const DisplaySpectrum* const* (*buffers)(const VocoderBase&);
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Pair. Tests tell the entries apart by address.
const Pair pairs[] = {
    {"input", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyInputDisplay(s, n); },
     [](const VocoderBase& v) { return v.getInputDisplaySpectra(); }},
    {"output", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyOutputDisplay(s, n); },
     [](const VocoderBase& v) { return v.getOutputDisplaySpectra(); }},
    {"vocoded", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyVocodedSpectra(s, n); },
     [](const VocoderBase& v) { return v.getVocodedSpectra(); }},
};

// The vector is sized for the full capacity first and then cut to the count copyTo returns, so
// comparing the result with a snapshot() also compares the lengths.
std::vector<float> shown(const DisplaySpectrum& s)
{
    std::vector<float> v(size_t(s.capacity()));
    v.resize(size_t(s.copyTo(v.data(), s.capacity())));
    return v;
}

// A spectrum that yields no elements counts as zero too, so a test that cares about the size has
// to check size() as well.
bool allZero(const DisplaySpectrum& s)
{
    for (float x : shown(s))
        if (x != 0.0f)
            return false;
    return true;
}

} // namespace

TEST(VocoderBase, FlagsValueAndConstantQueries)
{
    TestCore core(1024);
    EXPECT_EQ(core.getValue16(), -1);
    core.setValue16(1234);
    EXPECT_EQ(core.getValue16(), 1234);

    // Lets the loops below address the six flags by number. Anything but 0 to 4 falls through to
    // flag 5, so a seventh flag needs its own case here and in set.
    auto get = [&core](int flag) {
        switch (flag) {
        case 0: return core.getFlag0();
        case 1: return core.getFlag1();
        case 2: return core.getFlag2();
        case 3: return core.getFlag3();
        case 4: return core.getFlag4();
        default: return core.getFlag5();
        }
    };
    auto set = [&core](int flag, bool on) {
        switch (flag) {
        case 0: core.setFlag0(on); break;
        case 1: core.setFlag1(on); break;
        case 2: core.setFlag2(on); break;
        case 3: core.setFlag3(on); break;
        case 4: core.setFlag4(on); break;
        default: core.setFlag5(on); break;
        }
    };
    for (int f = 0; f < 6; ++f)
        EXPECT_FALSE(get(f)) << f;
    // Each flag is its own: set one at a time.
    for (int f = 0; f < 6; ++f) {
        set(f, true);
        // All six flags are read back after a single one is set, so a setter that also changes a
        // neighbour is caught. The flag is cleared before the next round, which again expects just
        // one to be on.
        for (int g = 0; g < 6; ++g) {
            EXPECT_EQ(get(g), f == g) << f << " " << g;
        }
        set(f, false);
    }

    EXPECT_EQ(core.queryA(), 0);
    EXPECT_EQ(core.queryB(), 0);
    EXPECT_EQ(core.queryC(), 0);
    EXPECT_EQ(core.queryD(), 1.0f);
    EXPECT_EQ(core.queryE(), 0.0f);
    EXPECT_EQ(core.queryF(), 144.0f);
    EXPECT_EQ(core.queryG(), 0);
    EXPECT_EQ(core.queryH(), 0.0f);
}

TEST(VocoderBase, SnapshotsCopyOneOrTwoSpectraAndNothingForMore)
{
    const int32_t n = 512;
    auto a = makeSpectrum(n), b = makeSpectrum(n), c = makeSpectrum(n);
    fillSpectrum(*a, 1.0);
    fillSpectrum(*b, 2.0);
    fillSpectrum(*c, 3.0);
    SpectrumBuffer* spectra[] = {a.get(), b.get(), c.get()};

    // The two booleans say which display buffer must be filled. A count of 3 fills neither, rather
    // than the first two, and 0 and -1 leave both silent.
    struct Case
    {
        int32_t count;
        bool first, second;
    } cases[] = {{1, true, false}, {2, true, true}, {3, false, false}, {0, false, false}, {-1, false, false}};

    for (const Pair& p : pairs)
        for (const Case& cs : cases) {
            SCOPED_TRACE(testing::Message() << p.name << " count " << cs.count);
            // A new core for each case, so nothing copied by an earlier one can satisfy or spoil
            // the checks.
            TestCore core(n);
            p.copy(core, spectra, cs.count);
            const DisplaySpectrum* const* pair = p.buffers(core);
            ASSERT_NE(pair[0], nullptr);
            ASSERT_NE(pair[1], nullptr);
            EXPECT_EQ(pair[0]->size(), n);
            // The outcome of the comparison is compared with the flag, so a buffer filled against
            // expectation fails as well. With count 1 the first buffer equals a and the second
            // must not equal b.
            EXPECT_EQ(shown(*pair[0]) == snapshot(*a), cs.first);
            EXPECT_EQ(shown(*pair[1]) == snapshot(*b), cs.second);
            // Being different from the source is not enough for an unused buffer, since a partial
            // copy would pass that; it has to be zero throughout.
            EXPECT_EQ(allZero(*pair[0]), !cs.first);
            EXPECT_EQ(allZero(*pair[1]), !cs.second);
            // The other pairs stay as they were.
            for (const Pair& other : pairs) {
                if (&other != &p) {
                    EXPECT_TRUE(allZero(*other.buffers(core)[0])) << other.name;
                }
            }
        }

    TestCore core(n);
    core.copyInputDisplay(nullptr, 2); // no array: nothing, no crash
}

TEST(VocoderBase, DisplayBuffersSurviveFftSizeChanges)
{
    TestCore core(1024);
    // Filled in the order pair, then channel. The loop over the sizes walks the same order with j,
    // so before[j] is the earlier address of the same buffer.
    std::vector<const DisplaySpectrum*> before;
    for (const Pair& p : pairs)
        for (int i = 0; i < 2; ++i)
            before.push_back(p.buffers(core)[i]);
    EXPECT_EQ(core.getDisplaySize(), 1024);

    auto big = makeSpectrum(2048);
    fillSpectrum(*big, 5.0);
    SpectrumBuffer* spectra[] = {big.get(), big.get()};
    for (int32_t n : {2048, 256, 8192, 16384, 1024}) {
        SCOPED_TRACE(n);
        core.setFftSize(n);
        size_t j = 0;
        for (const Pair& p : pairs)
            for (int i = 0; i < 2; ++i) {
                const DisplaySpectrum* buffer = p.buffers(core)[i];
                EXPECT_EQ(buffer, before[j++]) << "the editor's pointers stay valid";
                EXPECT_EQ(buffer->size(), n <= VocoderBase::displayCapacity ? n : 0);
                EXPECT_EQ(buffer->halfSize(), n <= VocoderBase::displayCapacity ? n / 2 : 0);
                EXPECT_TRUE(allZero(*buffer)) << "a new size starts from silence";
            }
        EXPECT_EQ(core.getDisplaySize(), n <= VocoderBase::displayCapacity ? n : 0);

        // Leaves the output pair filled whenever the size fits, so the silence check of the next
        // round has old content that must be gone.
        core.copyOutputDisplay(spectra, 2);
        if (n > VocoderBase::displayCapacity) {
            EXPECT_TRUE(allZero(*core.getOutputDisplaySpectra()[0])) << "no snapshot of a size too large";
        } else {
            // Element 3 lies inside the 2048-element source and inside the smallest size, 256, so
            // one index serves all sizes.
            EXPECT_EQ(core.getOutputDisplaySpectra()[1]->value(3), big->floats()[3]);
        }
    }
}

// The editor draws on its timer without a lock while the engine re-sizes the
// FFT and the audio thread keeps taking snapshots. No reader may touch freed
// memory (the AddressSanitizer build checks that), reader and writers must not
// race (the ThreadSanitizer build checks that), and every value a reader sees
// is one that was written at its index: zero, or an element of a spectrum
// handed over (a drawing may mix two hops, never show garbage).
TEST(VocoderBase, ReadersStayInsideTheBuffersWhileTheSizeChanges)
{
    TestCore core(1024);
    const DisplaySpectrum* const* inputs = core.getInputDisplaySpectra();
    const DisplaySpectrum* const* outputs = core.getOutputDisplaySpectra();

    const int32_t sizes[] = {256, 2048, 512, 8192, 1024, 16384, 4096};
    std::vector<std::unique_ptr<SpectrumBuffer>> spectra;
    // The vector has to be complete before the reader starts, because written() walks it from that
    // thread without a lock. The size already counts the new spectrum, so the magnitudes run from
    // 1.25 to 2.75.
    for (int32_t n : sizes) {
        spectra.push_back(makeSpectrum(n));
        fillSpectrum(*spectra.back(), 1.0 + 0.25 * double(spectra.size()));
    }
    // Exact comparison is right here, as the values are copied and not recomputed. The test
    // against size() keeps k inside the shorter spectra.
    auto written = [&spectra](int32_t k, float x) {
        if (x == 0.0f)
            return true;
        for (const auto& s : spectra)
            if (k < s->size() && s->floats()[k] == x)
                return true;
        return false;
    };

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::atomic<long> strangers{0};
    std::thread reader([&] {
        std::vector<float> copy(VocoderBase::displayCapacity);
        while (!stop.load(std::memory_order_relaxed)) {
            for (const DisplaySpectrum* const* pair : {inputs, outputs})
                for (int c = 0; c < 2; ++c) {
                    // Both ways the editor reads: element by element up to the
                    // size it took, and as one copy.
                    const int32_t n = pair[c]->size();
                    // The size n may be out of date before the loop ends, so value() is also asked
                    // for indices past a size that has shrunk meanwhile.
                    for (int32_t k = 0; k < n; k += 7)
                        if (!written(k, pair[c]->value(k)))
                            strangers.fetch_add(1, std::memory_order_relaxed);
                    const int32_t got = pair[c]->copyTo(copy.data(), int32_t(copy.size()));
                    for (int32_t k = 0; k < got; k += 13)
                        if (!written(k, copy[size_t(k)]))
                            strangers.fetch_add(1, std::memory_order_relaxed);
                }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    for (int round = 0; round < 200; ++round) {
        const size_t i = round % std::size(sizes);
        core.setFftSize(sizes[i]);
        // Spectrum i was made with sizes[i] elements, so the hops handed over match the size just
        // set.
        SpectrumBuffer* hop[] = {spectra[i].get(), spectra[i].get()};
        for (int h = 0; h < 5; ++h) {
            core.copyInputDisplay(hop, 2);
            core.copyOutputDisplay(hop, 2);
        }
    }
    // Without this wait the writer could be done before the reader was ever scheduled, and a count
    // of zero strangers would prove nothing.
    while (reads.load() < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(strangers.load(), 0) << "a reader saw a value nobody wrote";
}
