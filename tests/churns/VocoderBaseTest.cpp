#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "SpectrumTestHelpers.h"
#include "churns/VocoderBase.h"

using namespace churntest;

namespace {

// The smallest core: VocoderBase leaves its targets and parameters to the core.
class TestCore : public VocoderBase
{
public:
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
    SpectrumBuffer* const* (*buffers)(const VocoderBase&);
};

const Pair pairs[] = {
    {"input", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyInputDisplay(s, n); },
     [](const VocoderBase& v) { return v.getInputDisplaySpectra(); }},
    {"output", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyOutputDisplay(s, n); },
     [](const VocoderBase& v) { return v.getOutputDisplaySpectra(); }},
    {"vocoded", [](VocoderBase& v, SpectrumBuffer** s, int32_t n) { v.copyVocodedSpectra(s, n); },
     [](const VocoderBase& v) { return v.getVocodedSpectra(); }},
};

bool allZero(const SpectrumBuffer& s)
{
    for (int32_t i = 0; i < s.size(); ++i)
        if (s.floats()[i] != 0.0f)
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

    struct Case
    {
        int32_t count;
        bool first, second;
    } cases[] = {{1, true, false}, {2, true, true}, {3, false, false}, {0, false, false}, {-1, false, false}};

    for (const Pair& p : pairs)
        for (const Case& cs : cases) {
            SCOPED_TRACE(testing::Message() << p.name << " count " << cs.count);
            TestCore core(n);
            p.copy(core, spectra, cs.count);
            SpectrumBuffer* const* shown = p.buffers(core);
            ASSERT_NE(shown[0], nullptr);
            ASSERT_NE(shown[1], nullptr);
            EXPECT_EQ(shown[0]->size(), n);
            EXPECT_EQ(snapshot(*shown[0]) == snapshot(*a), cs.first);
            EXPECT_EQ(snapshot(*shown[1]) == snapshot(*b), cs.second);
            EXPECT_EQ(allZero(*shown[0]), !cs.first);
            EXPECT_EQ(allZero(*shown[1]), !cs.second);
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
    std::vector<SpectrumBuffer*> before;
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
                SpectrumBuffer* buffer = p.buffers(core)[i];
                EXPECT_EQ(buffer, before[j++]) << "the editor's pointers stay valid";
                if (n <= VocoderBase::displayCapacity) {
                    EXPECT_EQ(buffer->size(), n);
                    EXPECT_EQ(buffer->halfSize(), n / 2);
                    EXPECT_TRUE(allZero(*buffer)) << "a new size starts from silence";
                }
            }
        EXPECT_EQ(core.getDisplaySize(), n <= VocoderBase::displayCapacity ? n : 0);

        core.copyOutputDisplay(spectra, 2);
        if (n > VocoderBase::displayCapacity) {
            EXPECT_TRUE(allZero(*core.getOutputDisplaySpectra()[0])) << "no snapshot of a size too large";
        } else {
            EXPECT_EQ(core.getOutputDisplaySpectra()[1]->floats()[3], big->floats()[3]);
        }
    }
}

// The editor draws on its timer without a lock while the engine re-sizes the
// FFT and the audio thread keeps taking snapshots: no reader may ever touch
// freed memory (the sanitizer build checks that).
TEST(VocoderBase, ReadersStayInsideTheBuffersWhileTheSizeChanges)
{
    TestCore core(1024);
    SpectrumBuffer* const* inputs = core.getInputDisplaySpectra();
    SpectrumBuffer* const* outputs = core.getOutputDisplaySpectra();
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};

    std::thread reader([&] {
        double sum = 0.0;
        while (!stop.load(std::memory_order_relaxed)) {
            const int32_t n = core.getDisplaySize();
            for (SpectrumBuffer* const* pair : {inputs, outputs})
                for (int c = 0; c < 2; ++c) {
                    const float* x = pair[c]->floats();
                    for (int32_t k = 0; k < n; k += 7)
                        sum += x[k];
                }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
        EXPECT_GE(sum, 0.0);
    });

    const int32_t sizes[] = {256, 2048, 512, 8192, 1024, 16384, 4096};
    std::vector<std::unique_ptr<SpectrumBuffer>> spectra;
    for (int32_t n : sizes) {
        spectra.push_back(makeSpectrum(n));
        fillSpectrum(*spectra.back(), 1.0);
    }
    for (int round = 0; round < 200; ++round) {
        const size_t i = round % std::size(sizes);
        core.setFftSize(sizes[i]);
        SpectrumBuffer* hop[] = {spectra[i].get(), spectra[i].get()};
        for (int h = 0; h < 5; ++h) {
            core.copyInputDisplay(hop, 2);
            core.copyOutputDisplay(hop, 2);
        }
    }
    while (reads.load() < 10)
        std::this_thread::yield();
    stop = true;
    reader.join();
}
