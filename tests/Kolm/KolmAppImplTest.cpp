#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Kolm/KolmAppImpl.h"
#include "Kolm/TypedBuffer.h"
#include "KolmAppTestDoubles.h"
#include "churns/LumivantVocoder.h"

using namespace enginetest;

namespace {

struct Setting
{
    int32_t block;
    uint16_t choice;
    bool powerOfTwo;
    int32_t overlap;
};

std::string name(const Setting& s)
{
    return "B" + std::to_string(s.block) + "_choice" + std::to_string(s.choice) + (s.powerOfTwo ? "_pow2" : "")
        + "_overlap" + std::to_string(s.overlap);
}

void PrintTo(const Setting& s, std::ostream* os)
{
    *os << name(s);
}

// An engine as the container sets it up, then brought to the setting.
struct Rig
{
    explicit Rig(const Setting& s)
    {
        container.engine = &engine;
        setUpAsContainer(engine);
        if (s.block != 128)
            engine.setBlockSize(s.block);
        engine.selectFftChoice(s.choice, s.powerOfTwo);
        engine.setOverlap(s.overlap);
    }

    // The vocoder core passing both spectra through: mode 0 with the
    // compressor, the gain trim and the effect slots off.
    void installPassThroughVocoder()
    {
        vocoder = std::make_unique<LumivantVocoder>(&engine, nullptr, engine.getFftSize(), engine.getOverlap(),
                                                    engine.getSampleRate(), 2);
        vocoder->setMode(0);
        vocoder->setCompressorOn(false);
        vocoder->setGainTrimOn(false);
        vocoder->setFxEnabled(0, false);
        vocoder->setFxEnabled(1, false);
        engine.core = vocoder.get();
    }

    void installCore()
    {
        core = std::make_unique<Core>(&engine);
        engine.core = core.get();
    }

    // Runs whole blocks over the two input signals (padded with zeros to a
    // whole number of blocks) and answers the two outputs.
    void run(std::vector<float> a, std::vector<float> b, std::vector<float>& left, std::vector<float>& right)
    {
        const int32_t B = engine.getBlockSize();
        const std::size_t total = (std::max(a.size(), b.size()) + B - 1) / B * B;
        a.resize(total, 0.0f);
        b.resize(total, 0.0f);
        left.assign(total, 7.0f);
        right.assign(total, 7.0f);
        for (std::size_t at = 0; at < total; at += B) {
            float* in[2] = {a.data() + at, b.data() + at};
            float* out[2] = {left.data() + at, right.data() + at};
            engine.process(in, out, B);
        }
    }

    Container container;
    KolmAppImpl engine{&container};
    std::unique_ptr<LumivantVocoder> vocoder;
    std::unique_ptr<Core> core;
};

// What a unit impulse in a channel must become: one sample at the latency
// with the Hamming window's overlap-add gain of 1.08 (at overlap 4 the
// doubled window sum is halved by the synthesis), less 1/N for the Nyquist
// bin that every spectrum loses; around it only that bin's alternating
// remainder, at most 2/N.
void expectImpulseAt(const std::vector<float>& out, std::size_t at, float amplitude, int32_t fftSize,
                     const std::string& what)
{
    ASSERT_LT(at, out.size()) << what;
    const double gain = 1.08 * (1.0 - 1.0 / fftSize);
    EXPECT_NEAR(out[at], amplitude * gain, 1e-4) << what;
    const double rest = amplitude * 2.0 / fftSize + 1e-5;
    std::size_t worst = 0;
    double worstValue = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i != at && std::fabs(out[i]) > worstValue) {
            worstValue = std::fabs(out[i]);
            worst = i;
        }
    }
    EXPECT_LE(worstValue, rest) << what << " at " << worst;
}

std::vector<Setting> impulseSettings()
{
    std::vector<Setting> all;
    for (uint16_t choice = 0; choice < 4; ++choice)
        for (bool powerOfTwo : {false, true})
            for (int32_t overlap : {2, 4})
                all.push_back({128, choice, powerOfTwo, overlap});
    // Frames shorter than the block: 256 and (power-of-two mode) 128 at B = 512.
    for (bool powerOfTwo : {false, true})
        for (int32_t overlap : {2, 4})
            all.push_back({512, 3, powerOfTwo, overlap});
    return all;
}

class KolmAppImplImpulseTest : public ::testing::TestWithParam<Setting>
{
};

} // namespace

TEST_P(KolmAppImplImpulseTest, ImpulseComesOutAtTheLatency)
{
    const Setting s = GetParam();
    Rig rig(s);
    rig.installPassThroughVocoder();
    ASSERT_TRUE(rig.engine.isStreamReady());
    const int32_t F = rig.engine.getFrameLength();
    const int32_t N = rig.engine.getFftSize();
    const int32_t latency = rig.engine.getLatency();
    EXPECT_EQ(latency, F <= s.block ? F - F / s.overlap : 2 * F - F / s.overlap - s.block);
    if (s.block == 512) {
        EXPECT_LT(F, s.block);
    }

    const std::size_t atA = 37, atB = 248;
    std::vector<float> a(atB + latency + 2 * F, 0.0f), b(a.size(), 0.0f);
    a[atA] = 1.0f;
    b[atB] = 0.5f;
    std::vector<float> left, right;
    rig.run(a, b, left, right);
    expectImpulseAt(left, atA + latency, 1.0f, N, "left");
    expectImpulseAt(right, atB + latency, 0.5f, N, "right");
}

INSTANTIATE_TEST_SUITE_P(EveryResolution, KolmAppImplImpulseTest, ::testing::ValuesIn(impulseSettings()),
                         [](const ::testing::TestParamInfo<Setting>& info) { return name(info.param); });

// A sample-rate change restarts every stream: an impulse after it comes out
// at the latency counted from the restart, whatever ran before.
TEST(KolmAppImplTest, LatencyHoldsAfterASampleRateChange)
{
    const Setting settings[] = {{128, 1, false, 2}, {128, 3, true, 4}, {512, 3, false, 2}};
    for (const Setting& s : settings) {
        Rig rig(s);
        rig.installPassThroughVocoder();
        std::vector<float> noise(5 * s.block + 3 * rig.engine.getBlockSize()), left, right;
        for (std::size_t i = 0; i < noise.size(); ++i)
            noise[i] = float((i * 7919) % 13) / 13.0f - 0.5f;
        rig.run(noise, noise, left, right);

        rig.engine.setSampleRate(48000.0f);
        const int32_t latency = rig.engine.getLatency();
        std::vector<float> a(100 + latency + 2 * rig.engine.getFrameLength(), 0.0f);
        a[100] = 1.0f;
        rig.run(a, std::vector<float>(a.size(), 0.0f), left, right);
        expectImpulseAt(left, 100 + latency, 1.0f, rig.engine.getFftSize(), name(s));
    }
}

// The hop schedule: which blocks run the core, how often, with which hop
// indices and how many spectra.
TEST(KolmAppImplTest, HopsRunInTheBlocksTheFramingGives)
{
    struct Case
    {
        Setting setting;
        int blocksPerRun;          // blocks until the core runs (again)
        std::vector<int> hops;     // hop indices of one run
    } cases[] = {
        // F = 1024 > B: seven blocks only copy, the eighth runs both hops.
        {{128, 1, false, 2}, 8, {0, 1}},
        {{128, 1, false, 4}, 8, {0, 1, 2, 3}},
        {{128, 0, false, 2}, 16, {0, 1}},
        // F = B = 128: every block.
        {{128, 3, true, 2}, 1, {0, 1}},
        // F = 256 < B = 512: two frames in every block.
        {{512, 3, false, 2}, 1, {0, 1, 0, 1}},
        {{512, 3, true, 4}, 1, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Rig rig(c.setting);
        rig.installCore();
        std::vector<int> hops;
        rig.core->hops = &hops;
        const int32_t B = rig.engine.getBlockSize();
        const int32_t F = rig.engine.getFrameLength();
        std::vector<float> a(B, 0.1f), l(B), r(B);
        float* in[2] = {a.data(), a.data()};
        float* out[2] = {l.data(), r.data()};
        for (int run = 0; run < 2; ++run) {
            for (int i = 1; i <= c.blocksPerRun; ++i) {
                hops.clear();
                if (F > B && i == c.blocksPerRun) {
                    EXPECT_EQ(rig.engine.getInputAdapter(0)->fill(), F - B);  // one block short
                }
                rig.engine.process(in, out, B);
                if (i < c.blocksPerRun) {
                    EXPECT_TRUE(hops.empty()) << name(c.setting) << " block " << i;
                } else {
                    EXPECT_EQ(hops, c.hops) << name(c.setting);
                    EXPECT_EQ(rig.core->lastCount, 2);
                }
            }
            // A fill of exactly F was processed and taken.
            if (F > B) {
                EXPECT_EQ(rig.engine.getInputAdapter(0)->fill(), 0);
            }
        }
    }
}

// The core's results reach the outputs, spectrum 0 left and 1 right.
TEST(KolmAppImplTest, CoreResultsReachTheOutputs)
{
    Rig plain({128, 3, true, 2});
    plain.installCore();
    Rig doubled({128, 3, true, 2});
    doubled.installCore();
    doubled.core->gain = 2.0f;
    std::vector<float> a(1024), b(1024);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = std::sin(0.05f * float(i));
        b[i] = 0.3f * std::cos(0.11f * float(i));
    }
    std::vector<float> l1, r1, l2, r2;
    plain.run(a, b, l1, r1);
    doubled.run(a, b, l2, r2);
    double energy = 0.0;
    for (std::size_t i = 0; i < l1.size(); ++i) {
        EXPECT_NEAR(l2[i], 2.0f * l1[i], 1e-5) << i;
        EXPECT_NEAR(r2[i], 2.0f * r1[i], 1e-5) << i;
        energy += l1[i] * l1[i];
    }
    EXPECT_GT(energy, 10.0);
    // Left follows input A, right input B (delayed by the latency).
    const int32_t latency = plain.engine.getLatency();
    EXPECT_NEAR(l1[600], 1.08f * a[600 - latency], 0.02f);
    EXPECT_NEAR(r1[600], 1.08f * b[600 - latency], 0.02f);
}

// processAdding hands the same samples as processEqual, added to what the
// outputs held.
TEST(KolmAppImplTest, AddingVariantAddsTheFinishedSamples)
{
    Rig replacing({128, 3, true, 2});
    replacing.installCore();
    Rig adding({128, 3, true, 2});
    adding.installCore();
    std::vector<float> a(128), l1(128), r1(128), l2(128), r2(128);
    for (int blockIndex = 0; blockIndex < 6; ++blockIndex) {
        for (int i = 0; i < 128; ++i)
            a[i] = std::sin(0.07f * float(blockIndex * 128 + i));
        std::fill(l2.begin(), l2.end(), 1.0f);
        std::fill(r2.begin(), r2.end(), -1.0f);
        float* in[2] = {a.data(), a.data()};
        float* out1[2] = {l1.data(), r1.data()};
        float* out2[2] = {l2.data(), r2.data()};
        replacing.engine.processEqual(in, out1, 128);
        adding.engine.processAdding(in, out2, 128);
        for (int i = 0; i < 128; ++i) {
            EXPECT_FLOAT_EQ(l2[i], 1.0f + l1[i]);
            EXPECT_FLOAT_EQ(r2[i], -1.0f + r1[i]);
        }
    }
}

// Without a core no frame runs; the outputs carry silence (and the mixer
// still runs after it).
TEST(KolmAppImplTest, WithoutACoreTheOutputsAreSilent)
{
    for (const Setting& s : {Setting{128, 1, false, 2}, Setting{128, 3, true, 2}, Setting{512, 3, false, 2}}) {
        Rig rig(s);
        Unit mixer("mixer");
        rig.engine.addMixer(&mixer);
        std::vector<float> a(4 * rig.engine.getFrameLength() + 1, 1.0f), left, right;
        rig.run(a, a, left, right);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i], 0.0f) << name(s) << " " << i;
            ASSERT_EQ(right[i], 0.0f) << name(s) << " " << i;
        }
        EXPECT_GT(mixer.blocks, 0);
        EXPECT_EQ(rig.engine.framingQuery(), 0);
        EXPECT_FALSE(rig.engine.isOscillatorMode());
    }
}
