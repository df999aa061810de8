// The synthesizer's voices as the unit renders them side by side: fixed
// note sequences (single notes, eight-voice chords with steals, sync and FM,
// the one-shot LFO, every filter mode, both engines, notes inside a block,
// release tails) checked against what must hold whatever the rendering
// order: a chord is the sum of its notes played alone, a note starts at its
// frame, a voice that has ended leaves nothing behind, and the unit asks the
// queue for MIDI only at the frames where events are.
//
// With OSTRUNE_SYNTH_REFERENCE naming a file, the renders are also written
// there (when the file does not exist) or compared with it (when it does),
// so that a change of the rendering can be checked against the rendering
// before it on the same notes.
#include "Synth/SibrantSynthesizer.h"
#include "Synth/AudioBuffer.h"

#include "RecordingKolmProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int block = 128;
constexpr float rate = 44100.0f;
constexpr double pi = 3.14159265358979323846;

struct Note
{
    int block;
    int frame;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
};

struct Parameter
{
    int index;
    float value;
};

struct Sequence
{
    const char* name;
    std::vector<Parameter> patch;
    bool waveSynth;
    std::vector<Note> notes; // in time order
    int blocks;
    int beatAt = -1; // host-synced with a beat at this frame of every block
};

Note on(int b, int f, int key, int velocity = 100)
{
    return {b, f, 0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)};
}

Note off(int b, int f, int key)
{
    return {b, f, 0x80, static_cast<std::uint8_t>(key), 0};
}

Note cc(int b, int f, int number, int value)
{
    return {b, f, 0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)};
}

Note bend(int b, int f, int msb)
{
    return {b, f, 0xE0, 0, static_cast<std::uint8_t>(msb)};
}

// A chord of `keys` starting one after another inside the first blocks.
std::vector<Note> chord(const std::vector<int>& keys, int releaseBlock)
{
    std::vector<Note> notes;
    int frame = 5;
    for (int k : keys) {
        notes.push_back(on(frame / block, frame % block, k, 70 + (k % 50)));
        frame += 37;
    }
    frame = releaseBlock * block + 11;
    for (int k : keys) {
        notes.push_back(off(frame / block, frame % block, k));
        frame += 53;
    }
    return notes;
}

// A sample of two seconds: a tone with a few harmonics and a slow swell, so
// that grains at every position differ.
void fillSample(AudioBuffer* sample)
{
    const int frames = static_cast<int>(rate) * 2;
    ASSERT_EQ(sample->allocate(1, frames, static_cast<int>(rate), 32), 0);
    for (int i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(rate);
        const double v = 0.5 * std::sin(2.0 * pi * 220.0 * t) + 0.2 * std::sin(2.0 * pi * 660.0 * t)
                         + 0.1 * std::sin(2.0 * pi * 1210.0 * t + 0.3);
        sample->setSample(static_cast<std::uint32_t>(i), static_cast<float>(v * (0.6 + 0.4 * t / 2.0)), 0);
    }
}

class Player
{
public:
    explicit Player(const Sequence& s) : sequence(s)
    {
        ok = unit.setup(block, rate, 8);
        for (const Parameter& p : s.patch) {
            // The arpeggiator switch takes effect at once without a container.
            unit.setParameter(p.index, p.value);
        }
        if (s.waveSynth) {
            fillSample(unit.getSample());
            unit.samplerTakeSample();
            unit.setWaveSynth(true);
        }
        unit.container = &container;
        if (s.beatAt >= 0) {
            container.hostSynced = true;
            container.toNextBeat = s.beatAt;
            container.beat = 1;
        }
        render(400, nullptr); // the smoothed settings reach the patch
    }

    // Renders `blocks` blocks, queueing the sequence's events (or `notes`).
    std::vector<float> render(int blocks, const std::vector<Note>* notes)
    {
        std::vector<float> out;
        float buffer[block];
        float* buffers[2] = {buffer, buffer};
        std::size_t next = 0;
        for (int b = 0; b < blocks; ++b) {
            container.events.clear();
            container.readIndex = 0;
            container.askedFrames.clear();
            while (notes && next < notes->size() && (*notes)[next].block == b) {
                const Note& n = (*notes)[next++];
                container.addMidi(n.frame, n.status, n.data1, n.data2);
            }
            unit.process(buffers, buffers, block);
            asked.insert(asked.end(), container.askedFrames.begin(), container.askedFrames.end());
            askedBlocks.push_back(container.askedFrames);
            out.insert(out.end(), buffer, buffer + block);
        }
        return out;
    }

    std::vector<float> play() { return render(sequence.blocks, &sequence.notes); }

    const Sequence& sequence;
    testsupport::RecordingKolmProduct container;
    SibrantSynthesizer unit;
    bool ok = false;
    std::vector<int> asked;
    std::vector<std::vector<int>> askedBlocks;
};

// A patch that keeps the unit linear (no shaper) and the voices plain.
const std::vector<Parameter> linearPatch = {{43, 0.5f}, {25, 0.2f}, {28, 0.3f}};

std::vector<Sequence> sequences()
{
    const std::vector<int> eight = {48, 52, 55, 59, 62, 65, 69, 72};
    std::vector<Note> steals = chord(eight, 20);
    // Two more keys while all eight sound: they take the voices of the first two.
    steals.insert(steals.begin() + 8, {on(4, 17, 76, 110), on(4, 90, 79, 60)});
    steals.push_back(off(30, 3, 76));
    steals.push_back(off(30, 4, 79));
    std::sort(steals.begin(), steals.end(),
              [](const Note& a, const Note& b) { return a.block != b.block ? a.block < b.block : a.frame < b.frame; });

    std::vector<Sequence> list = {
        {"single", {}, false, {on(0, 37, 60), off(40, 5, 60)}, 120},
        {"singleAtBlockEnd", {}, false, {on(1, 127, 64, 127), off(9, 0, 64)}, 60},
        {"chordWithSteals", {}, false, steals, 110},
        {"syncFmRing",
         {{11, 0.2f}, {12, 0.7f}, {16, 0.6f}, {17, 0.8f}, {18, 0.2f}, {20, 0.3f}, {21, 0.4f}, {23, 0.5f},
          {34, 0.6f}, {37, 0.7f}, {38, 0.3f}, {39, 0.8f}, {40, 0.65f}, {41, 0.9f}, {42, 0.75f}},
         false,
         chord({40, 57, 71}, 25),
         60},
        {"throughZeroFm", {{21, 1.0f}, {20, 0.5f}, {17, 0.4f}, {18, 0.9f}, {42, 0.1f}, {34, 0.4f}, {23, 1.0f}},
         false,
         chord({30, 45, 90}, 20),
         50},
        {"oneShotLfo", {{34, 0.7f}, {36, 0.999f}, {37, 0.9f}, {38, 0.8f}, {41, 0.8f}}, false,
         chord({50, 62}, 30), 60},
        {"lfoFadeIn", {{34, 0.5f}, {35, 0.7f}, {36, 0.2f}, {37, 0.2f}, {40, 0.9f}}, false, chord({55, 67}, 30), 60},
        {"lfoFadeOut", {{34, 0.8f}, {35, 0.3f}, {36, 0.6f}, {39, 0.9f}, {42, 0.8f}}, false, chord({43, 79}, 30), 60},
        {"noiseWaves", {{11, 1.0f}, {17, 0.9f}, {23, 0.3f}}, false, chord({60, 61}, 10), 30},
        {"lowPass4", {{29, 0.0f}, {30, 1.0f}, {32, 0.9f}, {33, 1.0f}}, false, chord({36, 60, 84}, 20), 50},
        {"bandPass2", {{29, 0.5f}, {30, 0.5f}, {32, 0.2f}, {33, 0.2f}}, false, chord({36, 60, 84}, 20), 50},
        {"highPass4", {{29, 1.0f}, {30, 1.0f}, {31, 0.3f}}, false, chord({36, 60, 84}, 20), 50},
        {"lowToBand", {{29, 0.3f}, {30, 0.7f}, {31, 0.9f}, {32, 1.0f}}, false, chord({48, 72}, 20), 50},
        {"bandToHigh", {{29, 0.8f}, {30, 0.3f}, {31, 0.1f}, {32, 0.0f}}, false, chord({48, 72}, 20), 50},
        {"bypass", {{30, 0.0f}}, false, chord({48, 72}, 20), 40},
        {"shaperCubic", {{43, 1.0f}}, false, chord({45, 57, 64}, 15), 40},
        {"shaperParabolic", {{43, 0.0f}}, false, chord({45, 57, 64}, 15), 40},
        {"ampEnvOff", {{24, 0.0f}, {26, 0.3f}}, false, chord({60, 67}, 15), 60},
        {"ampEnvHalf", {{24, 0.5f}, {26, 0.4f}, {27, 0.3f}}, false, chord({60, 67}, 15), 60},
        {"bendAndSustain", {}, false,
         {on(0, 3, 60), bend(0, 64, 100), on(1, 10, 64), cc(2, 0, 64, 127), off(3, 50, 60), off(3, 51, 64),
          bend(5, 0, 10), on(6, 100, 67), cc(12, 7, 64, 0), off(20, 0, 67)},
         50},
        {"arpeggiator", {{3, 1.0f}, {4, 0.9f}, {5, 0.5f}}, false,
         {on(0, 20, 60), on(0, 21, 64), on(0, 22, 67), off(30, 0, 60), off(30, 0, 64), off(30, 0, 67)}, 60},
        {"arpeggiatorShortSteps", {{3, 1.0f}, {4, 1.0f}, {5, 0.25f}, {6, 0.6f}}, false,
         {on(0, 20, 60), on(1, 21, 64), on(2, 22, 67), off(20, 0, 64), off(25, 0, 60), off(25, 0, 67)}, 40},
        {"arpeggiatorOnHostBeats", {{3, 1.0f}, {4, 1.0f}, {5, 0.0f}}, false,
         {on(0, 20, 60), on(0, 21, 64), on(0, 90, 67), off(50, 0, 64), off(55, 0, 60), off(55, 0, 67)}, 70, 77},
        {"waveSynth", {{49, 0.1f}, {52, 0.75f}, {53, 0.0f}}, true, chord({48, 60, 67}, 20), 60},
        {"waveSynthLoopPingPong", {{49, 0.2f}, {52, 0.7f}, {53, 1.0f}, {54, 0.3f}, {55, 0.2f}, {37, 0.7f}, {34, 0.6f}},
         true, chord({55, 62, 70}, 20), 50},
        {"waveSynthSteals", {{49, 0.0f}, {52, 0.85f}, {53, 0.5f}, {55, 0.5f}, {38, 0.8f}, {40, 0.3f}}, true, steals,
         60},
    };
    return list;
}

float peakOf(const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max(m, std::fabs(v));
    return m;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float m = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST(SynthVoicesSideBySide, AChordIsTheSumOfItsNotesPlayedAlone)
{
    // The mix, the DC blocker, the chorus and the volume are linear, and no
    // voice reads another: eight voices together give the sum of the eight
    // alone, in both engines, with notes starting and ending inside blocks.
    const std::vector<int> eight = {48, 52, 55, 59, 62, 65, 69, 72};
    for (bool wave : {false, true}) {
        const std::vector<Parameter> patch = wave ? std::vector<Parameter>{{43, 0.5f}, {49, 0.1f}, {52, 0.8f}}
                                                  : linearPatch;
        const Sequence all{"chord", patch, wave, chord(eight, 12), 30};
        Player together(all);
        ASSERT_TRUE(together.ok);
        const std::vector<float> mixed = together.play();
        std::vector<double> sum(mixed.size(), 0.0);
        for (std::size_t k = 0; k < eight.size(); ++k) {
            Sequence alone = all;
            alone.notes.clear();
            for (const Note& n : all.notes)
                if (n.data1 == eight[k])
                    alone.notes.push_back(n);
            Player one(alone);
            const std::vector<float> out = one.play();
            for (std::size_t i = 0; i < out.size(); ++i)
                sum[i] += out[i];
        }
        const float peak = peakOf(mixed);
        ASSERT_GT(peak, 0.1f) << wave;
        double worst = 0.0;
        for (std::size_t i = 0; i < mixed.size(); ++i)
            worst = std::max(worst, std::fabs(mixed[i] - sum[i]));
        EXPECT_LT(worst, 1e-5 * peak) << (wave ? "wave synth" : "oscillators");
    }
}

TEST(SynthVoicesSideBySide, ANoteStartsAtItsFrame)
{
    // In a settled unit the output is exactly 0 until the note's frame and
    // not 0 from it on, wherever in the block or the control period it falls.
    for (bool wave : {false, true}) {
        for (int frame : {0, 1, 63, 64, 65, 127, 128 + 31, 3 * 128 + 64}) {
            Sequence s{"onset", {{30, 0.0f}, {44, 0.0f}, {25, 0.0f}}, wave, {on(frame / block, frame % block, 60, 127)}, 5};
            Player p(s);
            const std::vector<float> out = p.play();
            for (int i = 0; i < frame; ++i)
                ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << frame << " " << i;
            if (!wave) {
                EXPECT_NE(out[static_cast<std::size_t>(frame)], 0.0f) << frame;
            } else {
                // The sample voice's first grain starts at the note.
                EXPECT_GT(peakOf(std::vector<float>(out.begin() + frame, out.begin() + frame + 64)), 0.0f) << frame;
            }
        }
    }
}

TEST(SynthVoicesSideBySide, AVoiceThatHasEndedLeavesNothingBehind)
{
    // Eight voices sound and end; a later note (on whichever voice it gets)
    // sounds exactly as the same note in a fresh unit.
    const std::vector<int> eight = {48, 52, 55, 59, 62, 65, 69, 72};
    for (bool wave : {false, true}) {
        const std::vector<Parameter> patch = {{28, 0.1f}, {44, 0.0f}, {49, 0.1f}};
        Sequence used{"used", patch, wave, chord(eight, 4), 200};
        Player p(used);
        p.play();
        ASSERT_GT(p.unit.getVoiceCount(), 0);
        for (int v = 0; v < p.unit.getVoiceCount(); ++v)
            ASSERT_FALSE(p.unit.getVoice(v)->isSounding()) << v;
        const std::vector<Note> later = {on(0, 9, 57, 90), off(6, 3, 57)};
        const std::vector<float> again = p.render(20, &later);
        Sequence fresh{"fresh", patch, wave, later, 20};
        Player q(fresh);
        const std::vector<float> first = q.play();
        ASSERT_GT(peakOf(first), 0.01f);
        EXPECT_LT(largestDifference(again, first), 1e-6f * peakOf(first)) << wave;
    }
}

TEST(SynthVoicesSideBySide, MidiIsAskedForOnlyAtTheFramesOfEvents)
{
    const Sequence s{"polls", {}, false, {on(0, 3, 60), on(0, 70, 64), off(0, 70, 60), on(1, 127, 67), off(2, 0, 64)}, 4};
    Player p(s);
    p.askedBlocks.clear();
    p.play();
    ASSERT_EQ(p.askedBlocks.size(), 4u);
    // Frame 0 is asked at every block (an event there must be seen); then
    // only the frames that the queue named.
    const std::vector<std::vector<int>> expected = {{0, 3, 70}, {0, 127}, {0}, {0}};
    for (std::size_t b = 0; b < expected.size(); ++b) {
        std::vector<int> frames = p.askedBlocks[b];
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        EXPECT_EQ(frames, expected[b]) << b;
    }
}

TEST(SynthVoicesSideBySide, SequencesMatchTheReferenceWhenOneIsGiven)
{
    std::vector<std::vector<float>> renders;
    for (const Sequence& s : sequences()) {
        Player p(s);
        ASSERT_TRUE(p.ok) << s.name;
        renders.push_back(p.play());
        for (float v : renders.back())
            ASSERT_TRUE(std::isfinite(v)) << s.name;
        EXPECT_GT(peakOf(renders.back()), 1e-3f) << s.name;
    }
    const char* path = std::getenv("OSTRUNE_SYNTH_REFERENCE");
    if (!path || !*path)
        return;
    const std::vector<Sequence> list = sequences();
    if (std::FILE* f = std::fopen(path, "rb")) {
        float worst = 0.0f;
        for (std::size_t k = 0; k < renders.size(); ++k) {
            std::vector<float> reference(renders[k].size());
            ASSERT_EQ(std::fread(reference.data(), sizeof(float), reference.size(), f), reference.size()) << list[k].name;
            const float peak = peakOf(reference);
            const float d = largestDifference(renders[k], reference);
            worst = std::max(worst, d / peak);
            std::printf("%-24s peak %.6f max difference %.3g (%.3g of the peak)\n", list[k].name, peak, d, d / peak);
            EXPECT_LE(d, 1e-5f * peak) << list[k].name;
        }
        std::fclose(f);
        std::printf("largest difference relative to the peak: %.3g\n", worst);
    } else {
        std::FILE* w = std::fopen(path, "wb");
        ASSERT_NE(w, nullptr) << path;
        for (const std::vector<float>& r : renders)
            ASSERT_EQ(std::fwrite(r.data(), sizeof(float), r.size(), w), r.size());
        std::fclose(w);
        std::printf("reference written to %s\n", path);
    }
}

} // namespace
