#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <vector>

#include "HostInterfaceDoubles.h"

using abtest::FakeBinding;
using abtest::RecordingEngine;

namespace {

// A binding set up the way the instrument's container sets it up.
struct Driver
{
    RecordingEngine engine;
    FakeBinding binding{&engine};

    explicit Driver(int32_t hostRate = 44100, bool fixed = true)
    {
        binding.setRateConversionEnabled(true);
        if (fixed)
            binding.setFixedBlocks(true, 128, false);
        binding.setHostSampleRate(hostRate);
    }
};

std::vector<float> ramp(std::size_t n)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(i + 1);
    return v;
}

// ---------------------------------------------------------------------------
// Re-framing at equal rates

struct FramingCase
{
    std::vector<int32_t> hostBlocks;
    int32_t latency;
};

class Reframing : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(Reframing, EngineSeesExactBlocksAndOutputIsTheInputDelayed)
{
    const FramingCase& c = GetParam();
    Driver d;
    // A host that always delivers 128 frames never goes through the rings.
    const std::vector<float> signal = ramp(3 * 4096 + (c.latency ? 37 : 0));
    const std::vector<float> out = abtest::stream(d.binding, signal, c.hostBlocks);

    for (int32_t frames : d.engine.blockFrames)
        ASSERT_EQ(frames, 128);
    // The engine saw `latency` samples of silence, then every input sample
    // once, in order.
    for (std::size_t i = 0; i < d.engine.input.size(); ++i) {
        const float expected = i < static_cast<std::size_t>(c.latency) ? 0.0f : signal[i - c.latency];
        ASSERT_EQ(d.engine.input[i], expected) << "engine sample " << i;
    }
    EXPECT_GE(d.engine.input.size() + 128, signal.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float expected = i < static_cast<std::size_t>(c.latency) ? 0.0f : signal[i - c.latency];
        ASSERT_EQ(out[i], expected) << "output sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(HostBlockSizes, Reframing,
                         ::testing::Values(FramingCase{{1}, 128}, FramingCase{{64}, 128}, FramingCase{{128}, 0},
                                           FramingCase{{500}, 128}, FramingCase{{4096}, 128},
                                           FramingCase{{500, 1, 64, 4096, 128, 127}, 128}));

TEST(Reframing, EngineRunsFourTimesPerBlockOf512)
{
    Driver d;
    std::vector<float> in(512, 0.5f), out(512, 9.0f);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    d.binding.block(pins, outs, 2, 512);
    // The silent first block, then the four completed within this block.
    EXPECT_EQ(d.engine.blockFrames.size(), 5u);
    d.engine.blockFrames.clear();
    d.binding.block(pins, outs, 2, 512);
    EXPECT_EQ(d.engine.blockFrames, std::vector<int32_t>(4, 128));
}

TEST(Reframing, WithoutFixedBlocksTheHostBlockGoesStraightThrough)
{
    Driver d(44100, false);
    const std::vector<float> signal = ramp(1000);
    const std::vector<float> out = abtest::stream(d.binding, signal, {333});
    EXPECT_EQ(d.engine.blockFrames, (std::vector<int32_t>{333, 333, 333, 1}));
    EXPECT_EQ(out, signal);
}

// ---------------------------------------------------------------------------
// Events through the re-framer

TEST(ReframingEvents, EventsLandOnTheEngineFrameOfTheirAudioSample)
{
    for (int32_t hostBlock : {1, 64, 128, 500, 4096}) {
        SCOPED_TRACE(hostBlock);
        Driver d;
        d.engine.readEvents = true;
        const int32_t blocks = std::max(3, 8192 / hostBlock);
        std::vector<int64_t> expectedPositions;
        std::vector<float> in(static_cast<std::size_t>(hostBlock)), out(static_cast<std::size_t>(hostBlock));
        for (int32_t b = 0; b < blocks; ++b) {
            for (int32_t k = 0; k < hostBlock; ++k)
                in[static_cast<std::size_t>(k)] = static_cast<float>(int64_t(b) * hostBlock + k + 1);
            std::vector<FakeBinding::HostEvent> events;
            for (int32_t f : {0, 3, 77, 127, 128, 300, 499, 1000}) {
                // Tiny blocks get an event only now and then: the queue holds
                // 64 events per engine block.
                if (f < hostBlock && (hostBlock > 8 || b % 4 == 0)) {
                    events.push_back({f, 0x90, static_cast<uint8_t>(f % 128), 100});
                    expectedPositions.push_back(int64_t(b) * hostBlock + f);
                }
            }
            float* pins[2] = {in.data(), in.data()};
            float* outs[2] = {out.data(), out.data()};
            d.binding.block(pins, outs, 2, hostBlock, events);
        }
        // Every event that reached a processed block arrived once, at the
        // frame where the engine sees the input sample of its host time.
        std::size_t delivered = 0;
        for (const auto& seen : d.engine.events) {
            ASSERT_LT(delivered, expectedPositions.size());
            EXPECT_EQ(seen.inputAtFrame, static_cast<float>(expectedPositions[delivered] + 1));
            EXPECT_EQ(seen.event.kind, EngineEvent_AB::kindMidi);
            EXPECT_EQ(seen.event.data[0], 0x90);
            ++delivered;
        }
        const int64_t processedHostSamples =
            static_cast<int64_t>(d.engine.input.size()) - (hostBlock == 128 ? 0 : 128);
        std::size_t due = 0;
        for (int64_t p : expectedPositions)
            due += p < processedHostSamples ? 1 : 0;
        EXPECT_EQ(delivered, due);
    }
}

TEST(ReframingEvents, KindFilterSkipsOtherRecordsAndReportsNextFrame)
{
    RecordingEngine engine;
    FakeBinding binding(&engine);
    binding.setFixedBlocks(true, 128, false);
    std::vector<float> in(64, 0.0f), out(64);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    engine.readEvents = true;
    binding.block(pins, outs, 2, 64, {{10, 0x80, 60, 0}, {20, 0x90, 61, 1}});
    binding.block(pins, outs, 2, 64, {});
    ASSERT_EQ(engine.events.size(), 2u);
    EXPECT_EQ(engine.events[0].frame, 10);
    EXPECT_EQ(engine.events[1].frame, 20);
    EXPECT_EQ(engine.events[1].event.data[1], 61);
}

TEST(ReframingEvents, AFullQueueDropsTheSurplusAndKeepsTheRest)
{
    Driver d;
    d.engine.readEvents = true;
    std::vector<FakeBinding::HostEvent> events;
    for (int32_t f = 0; f < 100; ++f)
        events.push_back({f, 0x90, static_cast<uint8_t>(f), 1});
    std::vector<float> in(100, 0.0f), out(100);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    d.binding.block(pins, outs, 2, 100, events);
    d.binding.block(pins, outs, 2, 100, {});
    ASSERT_EQ(d.engine.events.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(d.engine.events[static_cast<std::size_t>(i)].frame, i);
}

// ---------------------------------------------------------------------------
// Sample rates

struct RateCase
{
    int32_t host;
    int32_t internal;
    int32_t p, q;
};

class RateSearch : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(RateSearch, PicksTheFirstAcceptedRatio)
{
    const RateCase& c = GetParam();
    Driver d(c.host);
    EXPECT_EQ(d.binding.getInternalSampleRate(), c.internal);
    if (c.internal == 0) {
        EXPECT_FALSE(d.binding.isAlive());
        EXPECT_FALSE(d.binding.acceptsHostSampleRate(c.host));
        return;
    }
    EXPECT_TRUE(d.binding.isAlive());
    EXPECT_TRUE(d.binding.acceptsHostSampleRate(c.host));
    EXPECT_EQ(d.binding.getRatioP(), c.p);
    EXPECT_EQ(d.binding.getRatioQ(), c.q);
    ASSERT_FALSE(d.engine.sampleRates.empty());
    EXPECT_EQ(d.engine.sampleRates.back(), static_cast<float>(c.internal));
}

INSTANTIATE_TEST_SUITE_P(Rates, RateSearch,
                         ::testing::Values(RateCase{44100, 44100, 1, 1}, RateCase{48000, 48000, 1, 1},
                                           RateCase{96000, 48000, 1, 2}, RateCase{88200, 44100, 1, 2},
                                           RateCase{192000, 48000, 1, 4}, RateCase{66150, 33075, 1, 2},
                                           RateCase{54000, 36000, 2, 3}, RateCase{19600, 14700, 3, 4},
                                           RateCase{108000, 36000, 1, 3}, RateCase{176400, 44100, 1, 4},
                                           RateCase{8000, 16000, 2, 1}, RateCase{9800, 14700, 3, 2},
                                           RateCase{9000, 12000, 4, 3}, RateCase{4000, 12000, 3, 1},
                                           RateCase{3000, 12000, 4, 1}, RateCase{50000, 0, 1, 1}));

TEST(Rates, UnusableRateGivesSilenceUntilAUsableOne)
{
    Driver d(50000);
    const float one = 1.0f;
    d.engine.constantOutput = &one;
    std::vector<float> in(128, 1.0f), out(128, 7.0f);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    d.binding.block(pins, outs, 2, 128);
    EXPECT_EQ(out, std::vector<float>(128, 0.0f));
    EXPECT_TRUE(d.engine.blockFrames.empty());
    d.binding.setHostSampleRate(44100);
    d.binding.block(pins, outs, 2, 128);
    EXPECT_EQ(out, std::vector<float>(128, 1.0f));
}

TEST(Rates, DifferentRatesNeedConversionEnabled)
{
    RecordingEngine engine;
    FakeBinding binding(&engine);
    binding.setHostSampleRate(96000);
    EXPECT_FALSE(binding.isAlive());
    EXPECT_FALSE(binding.acceptsHostSampleRate(96000));
    binding.setRateConversionEnabled(true);
    EXPECT_TRUE(binding.isAlive());
    EXPECT_TRUE(binding.acceptsHostSampleRate(96000));
}

TEST(Rates, RequestedRatioAppliesToAnAcceptedHostRate)
{
    Driver d(44100);
    d.binding.setSampleRateRatio(true, 4, 3);
    EXPECT_EQ(d.binding.getInternalSampleRate(), 33075);
    int32_t q = 0, p = 0;
    EXPECT_TRUE(d.binding.getSampleRateRatio(&q, &p));
    EXPECT_EQ(q, 4);
    EXPECT_EQ(p, 3);
    d.binding.setSampleRateRatio(true, 4, 2); // reduced to 1/2
    EXPECT_EQ(d.binding.getInternalSampleRate(), 22050);
    // Terms without a converter routine, or zero, are refused.
    for (auto [badQ, badP] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{5, 4}, std::pair{-1, 2}}) {
        d.binding.setSampleRateRatio(true, badQ, badP);
        EXPECT_EQ(d.binding.getInternalSampleRate(), 22050);
    }
    // Not fixed: the request goes back to 1/1 and applies at the next rate.
    d.binding.setSampleRateRatio(false, 4, 3);
    EXPECT_EQ(d.binding.getInternalSampleRate(), 22050);
    d.binding.setHostSampleRate(44100);
    EXPECT_EQ(d.binding.getInternalSampleRate(), 44100);
}

struct MapCase
{
    int32_t host;
    int32_t frame;
    int32_t expected;
};

TEST(Rates, HostFramesMapToInternalFrames)
{
    for (const MapCase& c : {MapCase{44100, 100, 100}, MapCase{96000, 100, 50}, MapCase{96000, 101, 50},
                             MapCase{19600, 100, 75}, MapCase{8000, 100, 200}, MapCase{3000, 7, 28}}) {
        Driver d(c.host);
        EXPECT_EQ(d.binding.hostFrameToInternal(c.frame), c.expected) << c.host << " " << c.frame;
    }
}

// ---------------------------------------------------------------------------
// Rate conversion keeps a sine

double sineFitResidual(const std::vector<float>& out, std::size_t from, double omega, double* amplitude)
{
    // Least-squares fit of a sin + b cos at omega over out[from..].
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t i = from; i < out.size(); ++i) {
        const double s = std::sin(omega * i), c = std::cos(omega * i);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += out[i] * s;
        yc += out[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    *amplitude = std::hypot(a, b);
    double err = 0;
    for (std::size_t i = from; i < out.size(); ++i) {
        const double e = out[i] - (a * std::sin(omega * i) + b * std::cos(omega * i));
        err += e * e;
    }
    return std::sqrt(err / static_cast<double>(out.size() - from));
}

struct SineCase
{
    int32_t host;
    int32_t hostBlock;
    bool fixed;
};

class RateRoundTrip : public ::testing::TestWithParam<SineCase>
{
};

TEST_P(RateRoundTrip, SineComesBackAtItsFrequencyAndLevel)
{
    const SineCase& c = GetParam();
    Driver d(c.host, c.fixed);
    // A tone well inside both rates' bands: 1/64 of the lower rate.
    const double lower = std::min(c.host, d.binding.getInternalSampleRate());
    const double omega = 2.0 * std::numbers::pi * (lower / 64.0) / c.host;
    std::vector<float> signal(static_cast<std::size_t>(std::max(c.host / 2, 16384)));
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(0.5 * std::sin(omega * i));
    const std::vector<float> out = abtest::stream(d.binding, signal, {c.hostBlock});
    if (c.fixed) {
        for (int32_t frames : d.engine.blockFrames)
            ASSERT_EQ(frames, 128);
    }
    double amplitude = 0;
    const double residual = sineFitResidual(out, 2048, omega, &amplitude);
    EXPECT_NEAR(amplitude, 0.5, 0.03);
    EXPECT_LT(residual, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, RateRoundTrip,
    ::testing::Values(SineCase{96000, 500, true}, SineCase{96000, 128, true}, SineCase{96000, 1, true},
                      SineCase{54000, 500, true}, SineCase{54000, 4096, true}, SineCase{19600, 500, true},
                      SineCase{19600, 64, true}, SineCase{108000, 500, true}, SineCase{176400, 500, true},
                      SineCase{8000, 500, true}, SineCase{9800, 500, true}, SineCase{9000, 500, true},
                      SineCase{4000, 500, true}, SineCase{3000, 64, true}, SineCase{96000, 333, false},
                      SineCase{19600, 999, false}));

TEST(RateRoundTrip, VaryingHostBlocksLoseNoSamples)
{
    // Whole periods go straight through the converters; the first block
    // that is not one starts the pending input, which adds p x q samples of
    // latency once and keeps every block on that path. So the output must be
    // exactly that of exact blocks fed the signal with p x q zeros inserted
    // where the first such block begins (the converters do not care how the
    // stream is cut into whole periods).
    for (int32_t host : {96000, 19600}) {
        SCOPED_TRACE(host);
        std::vector<float> signal(20000);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<float>(0.5 * std::sin(0.05 * i) + 0.1 * std::sin(0.31 * i));
        Driver varying(host, false);
        const std::vector<float> out = abtest::stream(varying.binding, signal, {400, 400, 401, 7, 400, 1, 400, 400});
        const std::size_t inserted = static_cast<std::size_t>(varying.binding.getRatioP() * varying.binding.getRatioQ());
        std::vector<float> shifted(signal.begin(), signal.begin() + 800);
        shifted.insert(shifted.end(), inserted, 0.0f);
        shifted.insert(shifted.end(), signal.begin() + 800, signal.end());
        shifted.resize(signal.size());
        Driver exact(host, false);
        const std::vector<float> reference = abtest::stream(exact.binding, shifted, {4});
        ASSERT_EQ(out.size(), reference.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], reference[i]) << "sample " << i;
    }
}

TEST(RateRoundTrip, HostBlockBeyondTheConversionBuffersIsSilent)
{
    Driver d(96000, false);
    const float one = 1.0f;
    d.engine.constantOutput = &one;
    // The conversion buffers hold one second of the internal rate: a whole
    // number of periods goes through up to that, anything else up to that
    // less the pending input.
    struct Case
    {
        int32_t frames;
        float expected;
    };
    for (auto [frames, expected] : {Case{96000, 1.0f}, Case{100000, 0.0f}, Case{47001, 1.0f}, Case{48000, 0.0f}}) {
        std::vector<float> in(static_cast<std::size_t>(frames), 0.5f), out(static_cast<std::size_t>(frames), 7.0f);
        float* pins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data()};
        d.binding.block(pins, outs, 2, frames);
        EXPECT_EQ(out.back(), expected) << frames;
    }
}

bool only44100(float rate)
{
    return rate == 44100.0f;
}
bool only48000(float rate)
{
    return rate == 48000.0f;
}

TEST(RateRoundTrip, FractionalModeKeepsASine)
{
    for (auto [host, accepts] : {std::pair{48000, &only44100}, std::pair{44100, &only48000}}) {
        RecordingEngine engine;
        engine.accepted = accepts;
        FakeBinding binding(&engine);
        binding.setRateConversionEnabled(true);
        EXPECT_TRUE(binding.acceptsHostSampleRate(host));
        binding.setHostSampleRate(host);
        ASSERT_FALSE(binding.isIntegerRatio());
        EXPECT_EQ(binding.getInternalSampleRate(), host == 48000 ? 44100 : 48000);
        const double omega = 2.0 * std::numbers::pi * 400.0 / host;
        std::vector<float> signal(24000);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<float>(0.5 * std::sin(omega * i));
        const std::vector<float> out = abtest::stream(binding, signal, {512});
        double amplitude = 0;
        EXPECT_LT(sineFitResidual(out, 2048, omega, &amplitude), 0.02) << host;
        EXPECT_NEAR(amplitude, 0.5, 0.03) << host;
    }
}

// ---------------------------------------------------------------------------
// Lock and suspension

TEST(Lock, HeldByAConfigurationGivesASilentBlockWithoutWaiting)
{
    Driver d;
    const float one = 1.0f;
    d.engine.constantOutput = &one;
    std::promise<void> held, done;
    std::thread configurer([&] {
        d.binding.holdLock();
        held.set_value();
        done.get_future().wait();
        d.binding.releaseLock();
    });
    held.get_future().wait();
    std::vector<float> in(128, 1.0f), out(128, 7.0f);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    auto audio = std::async(std::launch::async, [&] { d.binding.block(pins, outs, 2, 128); });
    const bool returned = audio.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    done.set_value();
    configurer.join();
    audio.wait();
    ASSERT_TRUE(returned) << "the audio block waited for the lock";
    EXPECT_EQ(out, std::vector<float>(128, 0.0f));
    EXPECT_TRUE(d.engine.blockFrames.empty());
    d.binding.block(pins, outs, 2, 128);
    EXPECT_EQ(out, std::vector<float>(128, 1.0f));
}

TEST(Lock, SuspensionsAreCounted)
{
    Driver d;
    const float one = 1.0f;
    d.engine.constantOutput = &one;
    std::vector<float> in(128, 1.0f), out(128);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    d.binding.suspend(false); // nothing to end
    d.binding.suspend(true);
    d.binding.suspend(true);
    EXPECT_FALSE(d.binding.isProcessing());
    d.binding.suspend(false);
    d.binding.block(pins, outs, 2, 128);
    EXPECT_EQ(out[0], 0.0f);
    d.binding.suspend(false);
    EXPECT_TRUE(d.binding.isProcessing());
    d.binding.block(pins, outs, 2, 128);
    EXPECT_EQ(out[0], 1.0f);
    // The engine's block size only passes while not suspended.
    d.binding.suspend(true);
    d.binding.setBlockSize(256);
    d.binding.suspend(false);
    d.binding.setBlockSize(512);
    EXPECT_EQ(d.engine.blockSizes, std::vector<int32_t>{512});
}

TEST(Lock, NestedConfigurationOnOneThreadDoesNotDeadlock)
{
    Driver d;
    d.binding.holdLock();
    d.binding.suspend(true); // takes the lock again on the same thread
    d.binding.suspend(false);
    d.binding.releaseLock();
    EXPECT_TRUE(d.binding.isProcessing());
}

// ---------------------------------------------------------------------------
// Clipping, load and the overload guard

TEST(Output, ClippingLimitsToPlusMinusOne)
{
    for (float value : {1.5f, -2.0f, 0.25f}) {
        Driver d(44100, false);
        d.engine.constantOutput = &value;
        d.binding.setClipOutputs(true);
        std::vector<float> in(64, 0.0f), out(64);
        float* pins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data()};
        d.binding.block(pins, outs, 2, 64);
        EXPECT_EQ(out[10], std::clamp(value, -1.0f, 1.0f));
    }
}

int64_t fakeNow = 0;
int64_t fakeStep = 0;
int64_t fakeClock()
{
    fakeNow += fakeStep;
    return fakeNow;
}

struct GuardFixture : ::testing::Test
{
    Driver d{44100, false};
    float one = 1.0f;
    std::vector<float> in = std::vector<float>(128, 1.0f);
    std::vector<float> out = std::vector<float>(128);

    void SetUp() override
    {
        fakeNow = 0;
        fakeStep = 0;
        d.engine.constantOutput = &one;
        d.binding.setClock(&fakeClock);
        d.binding.setOverloadGuard(true, 95);
    }
    bool silentBlock()
    {
        float* pins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data()};
        std::fill(out.begin(), out.end(), 7.0f);
        d.binding.block(pins, outs, 2, 128);
        return out[0] == 0.0f && out[127] == 0.0f;
    }
};

TEST_F(GuardFixture, LoadIsSmoothedAndNeverAboveHundred)
{
    d.binding.setOverloadGuard(false, 95);
    // 128 frames at 44100 Hz last 29025 ticks; half of that reads as 55 %.
    fakeStep = 29025 / 2;
    silentBlock();
    EXPECT_EQ(d.binding.getCpuLoad(), 16); // 55 x 0.3
    for (int i = 0; i < 40; ++i)
        silentBlock();
    EXPECT_NEAR(d.binding.getCpuLoad(), 55, 4); // truncation pulls it a little low
    fakeStep = 10000000;
    for (int i = 0; i < 5; ++i) {
        silentBlock();
        EXPECT_LE(d.binding.getCpuLoad(), 100);
    }
    EXPECT_EQ(d.binding.getCpuLoad(), 100);
}

TEST_F(GuardFixture, TwoOverloadedBlocksGiveOneSecondOfSilence)
{
    fakeStep = 10000000;
    EXPECT_FALSE(silentBlock());
    EXPECT_FALSE(silentBlock()); // measured at 100 once: not yet two in a row
    fakeStep = 1;
    int silent = 0;
    while (silentBlock())
        ++silent;
    EXPECT_EQ(silent * 128, 44032); // the first block of 128 at or past one second plays
    EXPECT_FALSE(silentBlock());
    EXPECT_FALSE(silentBlock());
}

TEST_F(GuardFixture, ShowsTheThresholdWhileMuted)
{
    fakeStep = 10000000;
    silentBlock();
    silentBlock();
    EXPECT_TRUE(silentBlock());
    EXPECT_EQ(d.binding.getCpuLoad(), 95);
}

TEST_F(GuardFixture, OfflineProcessingIsNeverSilenced)
{
    d.binding.offline = true;
    fakeStep = 10000000;
    for (int i = 0; i < 400; ++i)
        ASSERT_FALSE(silentBlock()) << i;
    EXPECT_EQ(d.binding.getCpuLoad(), 100);
}

TEST_F(GuardFixture, GuardOffNeverSilences)
{
    d.binding.setOverloadGuard(false, 95);
    fakeStep = 10000000;
    for (int i = 0; i < 10; ++i)
        ASSERT_FALSE(silentBlock());
}

// ---------------------------------------------------------------------------
// Transport

TEST(Transport, EngineBlocksSeeAContinuousPosition)
{
    Driver d;
    d.engine.readTime = true;
    d.binding.time.flags = VstTimeInfoFlags::tempoValid | VstTimeInfoFlags::ppqPosValid |
                           VstTimeInfoFlags::transportPlaying;
    d.binding.time.tempo = 120.0;
    std::vector<float> in(500, 0.0f), out(500);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    for (int b = 0; b < 10; ++b) {
        d.binding.time.samplePos = 500.0 * b;
        d.binding.time.ppqPos = 500.0 * b * 2.0 / 44100.0;
        d.binding.block(pins, outs, 2, 500);
    }
    ASSERT_GT(d.engine.times.size(), 4u);
    for (std::size_t i = 1; i < d.engine.times.size(); ++i) {
        EXPECT_EQ(d.engine.times[i].samplePos - d.engine.times[i - 1].samplePos, 128.0);
        EXPECT_EQ(d.engine.times[i].sampleRate, 44100.0);
        EXPECT_EQ(d.engine.times[i].tempo, 120.0);
    }
    // The ppq position follows the samples at 2 beats per second.
    const VstTimeInfo& last = d.engine.times.back();
    EXPECT_NEAR(last.ppqPos, last.samplePos * 2.0 / 44100.0, 1e-9);
}

TEST(Transport, WithoutReframingTheHostRecordIsPassedOn)
{
    Driver d(44100, false);
    d.engine.readTime = true;
    d.binding.time.samplePos = 1234.0;
    d.binding.time.flags = 3;
    std::vector<float> in(100, 0.0f), out(100);
    float* pins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    d.binding.block(pins, outs, 2, 100);
    ASSERT_EQ(d.engine.times.size(), 1u);
    EXPECT_EQ(d.engine.times[0].samplePos, 1234.0);
    EXPECT_EQ(d.engine.times[0].flags, 3);
}

} // namespace

TEST(RateRoundTrip, FractionalModeKeepsEverySourceSample)
{
    // The cubic reproduces a straight line exactly, so a ramp through both
    // conversions must come back as a ramp of slope 1 (after the start-up),
    // whatever the host block size: a source sample lost or repeated at a
    // block boundary shows as a step of 2 or 0.
    for (auto [host, accepts] : {std::pair{48000, &only44100}, std::pair{44100, &only48000}}) {
        for (int32_t hostBlock : {512, 100, 441, 37}) {
            RecordingEngine engine;
            engine.accepted = accepts;
            FakeBinding binding(&engine);
            binding.setRateConversionEnabled(true);
            binding.setHostSampleRate(host);
            ASSERT_FALSE(binding.isIntegerRatio());
            // Whole host blocks only: a shorter last block has another step.
            const std::vector<float> signal = ramp(static_cast<std::size_t>(20000 / hostBlock * hostBlock));
            const std::vector<float> out = abtest::stream(binding, signal, {hostBlock});
            for (std::size_t i = 2048; i < out.size(); ++i)
                ASSERT_NEAR(out[i] - out[i - 1], 1.0f, 0.01f) << host << " block " << hostBlock << " sample " << i;
        }
    }
}

TEST(ReframingEvents, EventsAtTheEndOfAConvertedBlockAreNotLost)
{
    // Host blocks that are no whole period of the converters give engine
    // blocks shorter than the host block maps to (the carried output makes
    // up the rest): a note at the host block's last frames maps past the
    // engine block and must still arrive, with or without fixed blocks.
    struct Case
    {
        int32_t host;
        bool fixed;
        std::vector<int32_t> sizes;
    };
    for (const Case& c : {Case{96000, false, {401}}, Case{96000, true, {401}}, Case{176400, false, {403, 130}},
                          Case{176400, true, {403, 130}}, Case{54000, true, {500, 77}}}) {
        SCOPED_TRACE(testing::Message() << c.host << (c.fixed ? " fixed" : ""));
        Driver d(c.host, c.fixed);
        d.engine.readEvents = true;
        std::vector<float> in(512, 0.0f), out(512, 0.0f);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out.data(), out.data()};
        int sent = 0;
        for (int i = 0; i < 40; ++i) {
            const int32_t frames = c.sizes[static_cast<std::size_t>(i) % c.sizes.size()];
            d.binding.block(ins, outs, 2, frames,
                            {{frames - 2, 0x90, static_cast<uint8_t>(i), 100}, {frames - 1, 0x80, static_cast<uint8_t>(i), 0}});
            sent += 2;
        }
        // A few blocks more so that the re-framed events come out.
        for (int i = 0; i < 4; ++i)
            d.binding.block(ins, outs, 2, 256);
        ASSERT_EQ(static_cast<int>(d.engine.events.size()), sent);
        for (std::size_t k = 0; k < d.engine.events.size(); ++k) {
            const EngineEvent_AB& e = d.engine.events[k].event;
            EXPECT_EQ(e.data[1], k / 2) << k;
            EXPECT_EQ(e.data[0], k % 2 ? 0x80 : 0x90) << k;
        }
    }
}

TEST(ReframingEvents, HostBlocksShorterThanAConverterPeriodLoseNoEvent)
{
    // At a converted rate a host block shorter than one period of the
    // converters (1 frame at 1:2, up to 3 at 1:4) runs no engine block: its
    // events must come with the next engine block, in order, at its first
    // frame or later. Hosts split blocks that small at automation points.
    struct Ratio
    {
        int32_t host;
        int32_t p, q;
    };
    const Ratio ratios[] = {{96000, 1, 2}, {54000, 2, 3}, {19600, 3, 4}, {108000, 1, 3}, {176400, 1, 4},
                            {8000, 2, 1},  {9800, 3, 2},  {9000, 4, 3},  {4000, 3, 1},   {3000, 4, 1}};
    for (const Ratio& r : ratios) {
        for (bool fixed : {false, true}) {
            for (int32_t size : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << r.host << " Hz, " << size << "-frame blocks" << (fixed ? ", fixed" : ""));
                Driver d(r.host, fixed);
                ASSERT_EQ(d.binding.getRatioP(), r.p);
                ASSERT_EQ(d.binding.getRatioQ(), r.q);
                d.engine.readEvents = true;
                // A note on or off on odd host samples: every one of them, or
                // every fifth with fixed blocks (their queue holds 64 events
                // per engine block).
                const int64_t spacing = fixed ? 10 : 2;
                std::vector<float> in(512, 0.0f), out(512, 0.0f);
                float* ins[2] = {in.data(), in.data()};
                float* outs[2] = {out.data(), out.data()};
                std::vector<std::size_t> blocksBefore; // engine blocks run before each event's host block
                int64_t position = 0;
                while (position < 3000) {
                    std::vector<FakeBinding::HostEvent> events;
                    for (int32_t f = 0; f < size; ++f) {
                        if ((position + f) % spacing != 1)
                            continue;
                        const int k = static_cast<int>(blocksBefore.size());
                        events.push_back({f, static_cast<uint8_t>(k % 2 ? 0x80 : 0x90), static_cast<uint8_t>(k & 0x7F),
                                          static_cast<uint8_t>(k >> 7)});
                        blocksBefore.push_back(d.engine.blockFrames.size());
                    }
                    d.binding.block(ins, outs, 2, size, events);
                    position += size;
                }
                // Longer blocks without events bring out what the rings still hold.
                for (int i = 0; i < 8; ++i)
                    d.binding.block(ins, outs, 2, 512);

                ASSERT_EQ(d.engine.events.size(), blocksBefore.size());
                for (std::size_t k = 0; k < d.engine.events.size(); ++k) {
                    const auto& seen = d.engine.events[k];
                    ASSERT_EQ(seen.event.data[1] | seen.event.data[2] << 7, static_cast<int>(k)) << "order";
                    EXPECT_EQ(seen.event.data[0], k % 2 ? 0x80 : 0x90) << k;
                    ASSERT_GE(seen.frame, 0) << k;
                    ASSERT_LT(seen.frame, d.engine.blockFrames[static_cast<std::size_t>(seen.block)]) << k;
                    // Without the rings an event comes with the first engine
                    // block that runs from its host block on.
                    if (fixed)
                        ASSERT_GE(static_cast<std::size_t>(seen.block), blocksBefore[k]) << k;
                    else
                        ASSERT_EQ(static_cast<std::size_t>(seen.block), blocksBefore[k]) << k;
                }
            }
        }
    }
}

namespace {

// ---------------------------------------------------------------------------
// The output stage's last guard

TEST(Output, SamplesThatAreNoNumbersBecomeZeroAndTheNextBlockIsClean)
{
    struct Case
    {
        int32_t hostRate;
        int32_t hostBlock;
    };
    // Straight through, re-framed, converted straight, converted through the
    // pending input, converted and re-framed.
    const Case cases[] = {{44100, 128}, {44100, 100}, {96000, 256}, {96000, 97}, {96000, 512}};
    std::vector<float> signal(20000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz, blocks of " << c.hostBlock);
        Driver clean(c.hostRate), poisoned(c.hostRate);
        // A whole engine block that is no number: some of it still waits in
        // the rings, the carried output or the converters' histories when
        // the first of it reaches the host.
        poisoned.engine.nanBlock = 8;
        const std::vector<float> reference = abtest::stream(clean.binding, signal, {c.hostBlock});
        const std::vector<float> out = abtest::stream(poisoned.binding, signal, {c.hostBlock});
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << i;
        // Found once: nothing of it came back in a later block.
        EXPECT_EQ(poisoned.engine.resets, 1);
        EXPECT_EQ(clean.engine.resets, 0);
        EXPECT_NE(out, reference);
        EXPECT_TRUE(std::equal(out.end() - 4000, out.end(), reference.end() - 4000));
    }
}

// ---------------------------------------------------------------------------
// The delay reported to the host

TEST(Latency, AnImpulseComesOutAsLateAsReported)
{
    struct Case
    {
        int32_t hostRate;
        int32_t requestedQ, requestedP; // internal = host x p / q when the host rate is accepted
        int32_t hostBlock;
        int32_t engineDelay;
        int32_t expected;
    };
    // At 1:1 the engine's delay, plus one fixed block of 128 when the host's
    // blocks are re-framed. Converted, everything in engine frames times
    // q / p, plus the converter pair's delay (7 host frames at 1:2, 3 at
    // 1:4, 4 at 3:4, 1 at 2:3, 4 at 2:1) and, when the host's blocks are not
    // whole converter periods, the p x q frames of the pending input.
    const Case cases[] = {
        {44100, 1, 1, 128, 0, 0},
        {44100, 1, 1, 128, 300, 300},
        {44100, 1, 1, 100, 300, 428},
        {44100, 1, 1, 512, 300, 428},
        {96000, 1, 1, 256, 300, 607},
        {96000, 1, 1, 128, 300, 863},
        {96000, 1, 1, 97, 300, 865},
        {44100, 4, 1, 512, 300, 1203},
        {44100, 4, 1, 256, 300, 1715},
        {44100, 4, 3, 128, 388, 692},
        {44100, 4, 3, 130, 388, 704},
        {54000, 1, 1, 192, 300, 451},
        {54000, 1, 1, 100, 300, 649},
        {8000, 1, 1, 64, 300, 154},
        {8000, 1, 1, 128, 300, 218},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz " << c.requestedP << "/" << c.requestedQ
                                        << ", blocks of " << c.hostBlock << ", engine delay " << c.engineDelay);
        Driver d(c.hostRate);
        if (c.requestedP != c.requestedQ)
            d.binding.setSampleRateRatio(true, c.requestedQ, c.requestedP);
        d.engine.delayFrames = c.engineDelay;
        EXPECT_EQ(d.binding.getHostLatency(c.hostBlock), c.expected);
        // An impulse on a frame where every converter period starts.
        std::vector<float> signal(12000, 0.0f);
        const std::size_t at = 4800;
        signal[at] = 1.0f;
        const std::vector<float> out = abtest::stream(d.binding, signal, {c.hostBlock});
        const auto peak = std::max_element(out.begin(), out.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(static_cast<int32_t>(peak - out.begin()) - static_cast<int32_t>(at), c.expected);
    }
}

TEST(Latency, OneBlockOfAnotherLengthReFramesUntilTheNextReset)
{
    Driver d(44100);
    d.engine.delayFrames = 300;
    std::vector<float> signal(128 * 40, 0.0f);
    abtest::stream(d.binding, signal, {128});
    EXPECT_EQ(d.binding.getHostLatency(128), 300);
    abtest::stream(d.binding, signal, {128, 64, 128});
    EXPECT_EQ(d.binding.getHostLatency(128), 428);
    signal[1280] = 1.0f;
    const std::vector<float> out = abtest::stream(d.binding, signal, {128});
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 1280 + 428);
    d.binding.setHostSampleRate(44100); // every configuration resets the rings
    EXPECT_EQ(d.binding.getHostLatency(128), 300);
}

TEST(Latency, NoUsableRateReportsNothing)
{
    Driver d(50000);
    d.engine.delayFrames = 300;
    EXPECT_EQ(d.binding.getHostLatency(128), 0);
    d.binding.setHostSampleRate(48000);
    EXPECT_EQ(d.binding.getHostLatency(128), 300);
    EXPECT_EQ(d.binding.getConversionDelay(), 0);
}

} // namespace
