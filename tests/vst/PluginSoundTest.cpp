// The instrument played by a host: the synthesizer on input B from MIDI,
// at any host block size and sample rate, and its loaded modulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PluginTestSupport.h"

using namespace e2e;

namespace {

// The synthesizer on input B, no vocoding: what it plays is the output.
std::unique_ptr<VstHost> synthHost(double rate, int32_t block)
{
    // A failed load is already recorded as a test failure by loadPlugin; the null goes on to the
    // caller, whose ASSERT_TRUE ends the test.
    auto host = loadPlugin(options(rate, block));
    if (!host)
        return nullptr;
    EXPECT_NE(host->setChunk(chunkWithSynthOnB(0), false), 0);
    return host;
}

// Key 69 is the A at 440 Hz, held from frame 1000 to 30000. Frames count from the start of a
// render call, because render adds the host's current position to them.
const std::vector<VstHost::MidiEvent> aNote = {note(1000, 0x90, 69, 100), note(30000, 0x80, 69, 0)};

} // namespace

TEST(PluginSound, ANoteOnTheSynthesizerIsFiniteAudibleAndRepeatable)
{
    auto host = synthHost(44100.0, 128);
    ASSERT_TRUE(host);
    const Stereo first = render(*host, 44100, 128, aNote);
    EXPECT_TRUE(allFinite(first.left));
    EXPECT_TRUE(allFinite(first.right));
    EXPECT_GT(rms(first.right, 4000, 30000), 1e-3);
    EXPECT_LT(rms(first.right, 0, 500), 1e-6) << "silent before the note";
    for (float v : first.right)
        ASSERT_LE(std::fabs(v), 1.0f) << "outputs are clipped to -1..1";

    // The first host is still alive here, so the second has to start from a state of its own; the
    // comparison is exact, sample for sample.
    auto again = synthHost(44100.0, 128);
    ASSERT_TRUE(again);
    const Stereo second = render(*again, 44100, 128, aNote);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST(PluginSound, HostBlockSizesGiveTheSameOutputOnceAligned)
{
    // Every block size but the engine's own is re-framed and so one engine
    // block later: those all give the very same samples. Against blocks of
    // 128 the spectral frames fall 128 samples differently on the signal,
    // which leaves differences far below the signal.
    auto reference = synthHost(44100.0, 128);
    ASSERT_TRUE(reference);
    const Stereo direct = render(*reference, 40000, 128, aNote);
    Stereo reframed;
    for (int32_t block : {512, 97, 301, 1, 1024}) {
        auto host = synthHost(44100.0, block);
        ASSERT_TRUE(host);
        // The 128 extra frames keep got.right[i + 128] in range up to the last i, 39999.
        const Stereo got = render(*host, 40000 + 128, block, aNote);
        EXPECT_GT(rms(got.right, 4000, 30000), 1e-3) << block;
        // The first size, 512, becomes the reference that the later sizes must match exactly.
        if (reframed.right.empty())
            reframed = got;
        else
            EXPECT_EQ(got.right, reframed.right) << "block " << block;
        double worst = 0.0;
        for (size_t i = 0; i < direct.right.size(); ++i)
            worst = std::max(worst, double(std::fabs(got.right[i + 128] - direct.right[i])));
        EXPECT_LT(worst, 1e-2 * rms(direct.right, 4000, 30000)) << "block " << block;
        EXPECT_LT(rms(got.right, 0, 128), 1e-9) << "the added block comes first";
    }
}

TEST(PluginSound, SampleRatesGiveTheSamePitch)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        auto host = synthHost(rate, 128);
        ASSERT_TRUE(host);
        // Oscillator 1 alone: the second and the ring modulation silent.
        host->setParameter(71, 0.0f);
        host->setParameter(72, 0.0f);
        // pitchOf reads past its window by the longest lag, rate / 50 plus one. At 44100 it stays
        // below frame 17640 + 4410 + 883 = 22933, well within the 35280 rendered.
        const int64_t length = static_cast<int64_t>(rate * 0.8);
        const Stereo out = render(*host, length, 128, {note(0, 0x90, 69, 100)});
        const size_t from = static_cast<size_t>(rate * 0.4);
        const double pitch = pitchOf(out.right, from, static_cast<size_t>(rate * 0.1), rate);
        // The 1% margin is 4.4 Hz. A pitch computed for 44100 but played at 48000 would come out
        // near 479 Hz and fail.
        EXPECT_NEAR(pitch, 440.0, 440.0 * 0.01) << rate;
        EXPECT_GT(rms(out.right, from), 1e-3) << rate;
    }
}

TEST(PluginSound, LoadedModulationAmountsAreAudible)
{
    // Returns the quietest 10 ms level over the loudest, taken from the second of the two rendered
    // seconds: near 1 for a steady note, near 0 when modulation takes it down to silence.
    auto measure = [](const Bytes& chunk) {
        auto host = loadPlugin(options());
        EXPECT_TRUE(host);
        EXPECT_NE(host->setChunk(chunk, false), 0);
        const Stereo out = render(*host, 88200, 128, {note(0, 0x90, 57, 110)});
        double lo = 1e300, hi = 0.0;
        for (size_t b = 44100; b + 441 <= out.right.size(); b += 441) {
            const double level = rms(out.right, b, b + 441);
            lo = std::min(lo, level);
            hi = std::max(hi, level);
        }
        // Silence counts as 1, so a plug-in that plays nothing fails the modulated limit below
        // instead of passing it.
        return hi > 0.0 ? lo / hi : 1.0;
    };
    const double steady = measure(chunkWithSynthOnB(0));
    const double modulated = measure(chunkWithLfoOnSynthVolume());
    EXPECT_GT(steady, 0.3);
    EXPECT_LT(modulated, 0.05);
}

TEST(PluginSound, TwoInstancesSideBySideStayApart)
{
    auto a = synthHost(44100.0, 128);
    auto b = synthHost(44100.0, 128);
    ASSERT_TRUE(a && b);
    b->setParameter(58, 0.2f); // the second synthesizer quieter
    Stereo outA, outB;
    outA.right.reserve(22050);
    for (int part = 0; part < 4; ++part) {
        // Only the first part carries the note, since render would shift it to the new position
        // and strike it again. Its note-off at 30000 lies beyond the 4 x 5512 = 22048 frames, so
        // the note stays held.
        const auto midi = part == 0 ? aNote : std::vector<VstHost::MidiEvent>{};
        const Stereo pa = render(*a, 5512, 128, midi);
        const Stereo pb = render(*b, 5512, 128, midi);
        outA.right.insert(outA.right.end(), pa.right.begin(), pa.right.end());
        outB.right.insert(outB.right.end(), pb.right.begin(), pb.right.end());
    }
    auto alone = synthHost(44100.0, 128);
    ASSERT_TRUE(alone);
    Stereo ref;
    // The reference is cut into the same parts because each ends in a short block: 5512 = 43 x 128
    // + 8. One long render would split the frames differently and need not match exactly.
    for (int part = 0; part < 4; ++part) {
        const Stereo p = render(*alone, 5512, 128, part == 0 ? aNote : std::vector<VstHost::MidiEvent>{});
        ref.right.insert(ref.right.end(), p.right.begin(), p.right.end());
    }
    EXPECT_EQ(outA.right, ref.right);
    EXPECT_LT(rms(outB.right, 4000), rms(outA.right, 4000));
    EXPECT_EQ(a->getParameter(58) == b->getParameter(58), false);
}

TEST(PluginSound, UnloadingAndLoadingAgainGivesTheSameSound)
{
    Stereo first;
    {
        // This scope destroys the first host before the next is loaded, unlike the repeatability
        // test, where both live at once.
        auto host = synthHost(44100.0, 128);
        ASSERT_TRUE(host);
        first = render(*host, 20000, 128, aNote);
    }
    auto host = synthHost(44100.0, 128);
    ASSERT_TRUE(host);
    const Stereo second = render(*host, 20000, 128, aNote);
    EXPECT_EQ(first.right, second.right);
}

TEST(PluginSound, TransportQueriesAnsweredWithNothingAtTimesAreHarmless)
{
    VstHost::Options o = options();
    o.timeNullEvery = 2;
    auto host = loadPlugin(o);
    ASSERT_TRUE(host);
    // Following the host's tempo, the engine asks for the transport every block.
    ASSERT_NE(host->setChunk(chunkWithSynthOnB(0, true), false), 0);
    host->setParameter(103, 1.0f);
    host->setParameter(104, 1.0f);
    const Stereo out = render(*host, 30000, 128, aNote);
    EXPECT_TRUE(allFinite(out.right));
    EXPECT_GT(rms(out.right, 4000), 1e-3);
    // 30000 frames make 235 blocks. Without this check the test would also pass if the engine
    // never asked for the transport.
    EXPECT_GT(host->hostCallCount(audioMasterOpcode::getTime), 10);
}
