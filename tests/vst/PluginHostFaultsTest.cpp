// What a host can do wrong or leave to the plug-in: values that are not
// numbers or out of range, compensating the plug-in's delay, and blocks the
// plug-in answers with silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <limits>
#include <vector>

#include "PluginTestSupport.h"
#include "Kolm/KolmApp.h"
#include "Lumivant APP/SibrantApp.h"
#include "churns/Compressor.h"
#include "churns/LumivantVocoder.h"

using namespace e2e;

namespace {

constexpr int32_t rowCount = 139;

// The synthesizer on input B, passed on without vocoding, holding a note.
std::unique_ptr<VstHost> playingHost(double rate = 44100.0, int32_t block = 128)
{
    auto host = loadPlugin(options(rate, block));
    if (!host)
        return nullptr;
    EXPECT_NE(host->setChunk(chunkWithSynthOnB(0), false), 0);
    render(*host, 4096, block, {note(0, 0x90, 57, 110)});
    return host;
}

bool finite(const Stereo& s)
{
    return allFinite(s.left) && allFinite(s.right);
}

} // namespace

// ---------------------------------------------------------------------------
// Values from the host

TEST(PluginHostValues, NoValueMakesTheOutputOrAParameterSomethingElseThanANumberFromZeroToOne)
{
    auto host = playingHost();
    ASSERT_TRUE(host);
    // The shortest frames: whatever a value does reaches the output within
    // a few blocks.
    rootOf(*host).getEngine()->selectFftChoice(3, false);
    const float inf = std::numeric_limits<float>::infinity();
    struct Value
    {
        float sent;
        bool number; // false: changes nothing
        float like;  // else: the value it acts as
    };
    const Value values[] = {{std::nanf(""), false, 0.0f}, {inf, false, 0.0f}, {-inf, false, 0.0f},
                            {-0.25f, true, 0.0f},         {1.75f, true, 1.0f}, {1e30f, true, 1.0f}};
    for (int32_t row = 0; row < rowCount; ++row) {
        SCOPED_TRACE(row);
        // A note struck again for every row (rows before may have ended it:
        // the arpeggiator switched off and on, a release time).
        render(*host, 512, 128, {note(0, 0x80, 57, 0), note(1, 0x90, 57, 110)});
        const float held = host->getParameter(row);
        for (const Value& v : values) {
            SCOPED_TRACE(v.sent);
            float expected = held;
            if (v.number) {
                host->setParameter(row, v.like);
                expected = host->getParameter(row);
                host->setParameter(row, held);
            }
            host->setParameter(row, v.sent);
            const float got = host->getParameter(row);
            ASSERT_TRUE(got >= 0.0f && got <= 1.0f) << got;
            ASSERT_EQ(got, expected);
            ASSERT_TRUE(finite(render(*host, 512, 128)));
            host->setParameter(row, held);
        }
    }
    // Still playing.
    EXPECT_GT(rms(render(*host, 4096, 128, {note(0, 0x80, 57, 0), note(1, 0x90, 57, 110)}).right), 1e-3);
}

TEST(PluginHostValues, OutputRecoversAtOnceFromANumberThatGotIntoTheCompressor)
{
    auto host = playingHost();
    ASSERT_TRUE(host);
    const double level = rms(render(*host, 8192, 128).right);
    ASSERT_GT(level, 1e-3);
    Compressor& compressor = *rootOf(*host).vocoder->getCompressor();
    // Past the host's guard: a threshold that is no number for the frames
    // of a few hops turns the compressor's band gains and its state into
    // none.
    compressor.setParameter(0, 0, std::nanf(""));
    compressor.setParameter(1, 0, std::nanf(""));
    const Stereo poisoned = render(*host, 4096, 128);
    compressor.setParameter(0, 0, 0.44f);
    compressor.setParameter(1, 0, 0.44f);
    EXPECT_TRUE(finite(poisoned));
    // The state is clean again: from the next block on every sample is a
    // number, and once the frames have passed again the note sounds as
    // before.
    const Stereo after = render(*host, 16384, 128);
    EXPECT_TRUE(finite(after));
    for (int channel = 0; channel < 2; ++channel)
        for (int band = 0; band < Compressor::bandCount; ++band)
            EXPECT_TRUE(std::isfinite(compressor.getAttackGain(channel, band))) << channel << " " << band;
    EXPECT_NEAR(rms(after.right, 8192), level, 0.2 * level);
}

// ---------------------------------------------------------------------------
// The delay the host compensates

namespace {

// Where the largest sample of input A's impulse comes out, relative to it:
// the host "Logic" is offered the inputs, and input A passes on unvocoded.
int32_t impulseDelay(VstHost& host, int32_t block, int64_t longest)
{
    rootOf(host).setVocoderMode(0);
    // On a frame where every converter period starts.
    const int64_t at = 1200;
    // Whole host blocks: one block of another length would send every later
    // block through the re-framing.
    const int64_t length = (at + longest + block - 1) / block * block;
    std::vector<float> input(static_cast<size_t>(length), 0.0f);
    input[static_cast<size_t>(at)] = 0.5f;
    const Stereo out = render(host, static_cast<int64_t>(input.size()), block, {}, &input);
    const auto peak = std::max_element(out.left.begin(), out.left.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    return static_cast<int32_t>(peak - out.left.begin() - at);
}

} // namespace

TEST(PluginDelay, AnImpulseComesOutExactlyTheReportedDelayLate)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        // The engine runs at the host's rate, or at half of 96 kHz.
        const int32_t straight = rate == 96000.0 ? 256 : 128;
        for (int32_t block : {straight, 512}) {
            auto host = loadPlugin(options(rate, block, "Logic"));
            ASSERT_TRUE(host);
            KolmApp& engine = *rootOf(*host).getEngine();
            for (int choice = 0; choice < 4; ++choice) {
                for (bool lowLatency : {false, true}) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block << ", FFT choice "
                                                    << choice << (lowLatency ? ", low latency" : ""));
                    engine.selectFftChoice(static_cast<uint16_t>(choice), lowLatency);
                    const int32_t latency = engine.getLatency();
                    const int32_t measured = impulseDelay(*host, block, 8192);
                    EXPECT_EQ(measured, host->effect()->initialDelay);
                    // At the host's rate: the engine's latency, and one
                    // engine block of re-framing for blocks other than 128.
                    if (rate != 96000.0) {
                        EXPECT_EQ(measured, latency + (block == 128 ? 0 : 128));
                    }
                    // The header's figure stays the engine's own.
                    EXPECT_EQ(engine.getLatency(), latency);
                }
            }
        }
    }
}

TEST(PluginDelay, EveryChangeAfterResumeIsReportedAndTold)
{
    auto host = loadPlugin(options(44100.0, 128, "Logic"));
    ASSERT_TRUE(host);
    EXPECT_EQ(host->effect()->initialDelay, 0) << "reported from the first resume on";
    host->resume();
    EXPECT_EQ(host->effect()->initialDelay, 1408);
    SibrantApp& app = rootOf(*host);
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"FFT choice 0", [&] { app.getEngine()->selectFftChoice(0, false); }},
        {"low latency", [&] { app.getEngine()->selectFftChoice(0, true); }},
        {"internal rate 3/4", [&] { app.setInternalSampleRateRatio(true, 4, 3); }},
        {"internal rate 1/2", [&] { app.setInternalSampleRateRatio(true, 2, 1); }},
        {"internal rate 1/4", [&] { app.setInternalSampleRateRatio(true, 4, 1); }},
        {"internal rate 1/1", [&] { app.setInternalSampleRateRatio(true, 1, 1); }},
        {"blocks of 512",
         [&] {
             host->suspend();
             host->dispatch(effOpcode::setBlockSize, 0, 512);
             host->resume();
         }},
    };
    int32_t block = 128;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int32_t before = host->effect()->initialDelay;
        const int32_t told = host->hostCallCount(audioMasterOpcode::ioChanged);
        step.change();
        if (std::string(step.what) == "blocks of 512")
            block = 512;
        const int32_t now = host->effect()->initialDelay;
        EXPECT_NE(now, before);
        EXPECT_EQ(host->hostCallCount(audioMasterOpcode::ioChanged), told + 1);
        EXPECT_EQ(impulseDelay(*host, block, 16384), now);
    }
}

// ---------------------------------------------------------------------------
// Blocks answered with silence

TEST(PluginSilentBlocks, ANoteOffInABlockPlayedWhileSuspendedEndsTheNote)
{
    auto sounding = [](bool noteOff) {
        auto host = playingHost();
        EXPECT_TRUE(host);
        KolmProduct& container = *rootOf(*host).container;
        // A preset being read, a folder being scanned: the instrument
        // suspends itself, and the host's block comes out silent.
        const bool restore = container.setProcessingEnabled(false);
        const Stereo silent = render(*host, 128, 128, noteOff ? std::vector{note(60, 0x80, 57, 0)}
                                                               : std::vector<VstHost::MidiEvent>{});
        container.setProcessingEnabled(restore);
        EXPECT_EQ(rms(silent.right), 0.0);
        // Two seconds on: the note has been released, or still sounds.
        return rms(render(*host, 88200, 128).right, 66150);
    };
    EXPECT_GT(sounding(false), 1e-3);
    EXPECT_LT(sounding(true), 1e-5);
}
