/*
 * Exercises the engine class KolmAppImpl through its public calls, with the container, core, units
 * and sources replaced by doubles that record what reaches them. Most tests build the Engine
 * fixture, which sets the engine up through a container at a block of 128 and a frame of 1024,
 * change one setting, run blocks and compare the engine's state with the records. The tests go
 * from set-up and the FFT menu through failure and silence, the order of work in a block and
 * registration to reconfiguration, tempo and transport. A block count in a test depends on the
 * frame length, because the core runs once a whole frame has been gathered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Kolm/FftFrame.h"
#include "Kolm/KolmAppImpl.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/NoiseSource.h"
#include "Kolm/TypedBuffer.h"
#include "KolmAppTestDoubles.h"

using namespace enginetest;

namespace {

// An engine set up by a container as the plug-in does it, with its core.
struct Engine
{
    // The container must know the engine before the set-up runs, since the set-up is carried out
    // as the container would do it. Afterwards the block is 128, the frame 1024 and the overlap 2,
    // and no core is installed yet.
    Engine()
    {
        container.engine = engine.get();
        setUpAsContainer(*engine);
    }

    // The fixture owns the core and the engine gets a plain pointer to it, so the core must stay
    // in place as long as blocks are run. With a log, the core writes its calls into the same list
    // as the other doubles, which makes their order comparable.
    void installCore(Log* log = nullptr)
    {
        core = std::make_unique<Core>(engine.get(), log);
        engine->core = core.get();
    }

    // One block of B frames of constant inputs; the outputs are prefilled
    // with a value the engine must overwrite.
    void block(float a = 0.0f, float b = 0.0f, float prefill = 7.0f)
    {
        // The length is read from the engine for each call, so the helper still hands over a
        // matching block after setBlockSize; a block of another length would be answered with
        // silence.
        const int32_t B = engine->getBlockSize();
        inA.assign(B, a);
        inB.assign(B, b);
        outL.assign(B, prefill);
        outR.assign(B, prefill);
        // Inputs and outputs are separate buffers here. The in-place case, with the same pointers
        // on both sides, is built by hand in EngineWorksOnItsOwnInputBuffers.
        float* in[2] = {inA.data(), inB.data()};
        float* out[2] = {outL.data(), outR.data()};
        engine->process(in, out, B);
    }

    // The order of these members matters: the engine's initializer takes the address of the
    // container, and destruction in reverse order removes the core before the engine and the
    // engine before the container.
    Container container;
    std::unique_ptr<KolmAppImpl> engine = std::make_unique<KolmAppImpl>(&container);
    std::unique_ptr<Core> core;
    std::vector<float> inA, inB, outL, outR;
};

// Compares exactly, without a tolerance, because it is used for silence and for untouched
// constants. An empty vector counts as equal.
bool allEqual(const std::vector<float>& v, float x)
{
    for (float s : v)
        if (s != x)
            return false;
    return true;
}

} // namespace

// ---- construction and the container's set-up ----

TEST(KolmAppTest, ContainerSetUpGivesTheDefaultResolution)
{
    // Before the container's set-up the engine is disabled, has a block of 512 and an empty menu;
    // the values up to the set-up call are those of the bare constructor.
    Container container;
    KolmAppImpl engine(&container);
    EXPECT_FALSE(engine.isEnabled());
    EXPECT_EQ(engine.getBlockSize(), 512);
    EXPECT_EQ(engine.getFftChoiceCount(), 0);
    EXPECT_EQ(engine.getWindowType(), 1);
    EXPECT_EQ(engine.getOverlap(), 2);
    EXPECT_EQ(engine.getFramesPerBlock(), 1.0f);
    EXPECT_TRUE(engine.isTempoChanged());
    EXPECT_EQ(engine.getTempo(), 120.0);
    EXPECT_EQ(engine.getLastPpqPos(), -110.0);

    setUpAsContainer(engine);
    EXPECT_TRUE(engine.isEnabled());
    EXPECT_TRUE(engine.isFftReady());
    EXPECT_TRUE(engine.isStreamReady());
    EXPECT_EQ(engine.getBlockSize(), 128);
    EXPECT_EQ(engine.getFrameLength(), 1024);
    EXPECT_EQ(engine.getFftSize(), 1024);
    EXPECT_EQ(engine.getFftChoiceIndex(), 1);
    // A frame longer than the block has a latency of twice the frame, less one hop and one block:
    // 2 * 1024 - 512 - 128 = 1408.
    EXPECT_EQ(engine.getLatency(), 1408);
    EXPECT_EQ(engine.getSampleRate(), 44100.0f);
    // Only the FFT choice suspended the host's processing, and gave it back.
    EXPECT_EQ(container.suspensions, 0);
    // One suspending and one resuming call make two, which is why the running balance above is
    // back at 0.
    EXPECT_EQ(container.suspensionCalls, 2);
    EXPECT_EQ(container.lastFftSize, 1024);
    EXPECT_EQ(container.lastSampleRate, 44100.0f);
    for (int ch = 0; ch < 2; ++ch) {
        ASSERT_NE(engine.getFrame(ch), nullptr);
        EXPECT_EQ(engine.getFrame(ch)->getFrameLength(), 1024);
        EXPECT_EQ(engine.getFrame(ch)->getOverlap(), 2);
        // With window type 1 the window is the square root of a Hamming curve. At index 0 the
        // cosine is close to -1, so the curve is about 0.08 and its root about 0.283.
        EXPECT_NEAR(engine.getFrame(ch)->getWindow()[0],
                    std::sqrt(0.54 + 0.46 * std::cos(3.141592654 * (1 - 1024) / 1024.0)), 1e-6);
        ASSERT_NE(engine.getInputAdapter(ch), nullptr);
        ASSERT_NE(engine.getOutputAdapter(ch), nullptr);
        // These two values are the starting position of a fresh output stream.
        // SampleRateReachesEveryoneAndRestartsTheStreams expects the same pair after a restart.
        EXPECT_EQ(engine.getOutputAdapter(ch)->readOffset(), 128);
        EXPECT_EQ(engine.getOutputAdapter(ch)->markHop(), 1024);
    }
}

TEST(KolmAppTest, PoolsHaveTheirSizes)
{
    Container container;
    KolmAppImpl engine(&container);
    EXPECT_FALSE(KolmApp::isInstanceCreationFailed());
    struct Case
    {
        MemoryPool* pool;
        uint32_t bytes;
    } cases[] = {
        {engine.getPoolLarge(), 8820286},  {engine.getPoolMidA(), 1412000},
        {engine.getPoolMidB(), 1412000},   {engine.getFramePool(), 918016},
        {engine.getPoolSmallA(), 131584},
    };
    // The capacity is the requested size plus its remainder modulo 16. 8820286 leaves 14 and
    // becomes 8820300, while the other sizes are multiples of 16 and stay as they are.
    for (const Case& c : cases) {
        ASSERT_NE(c.pool, nullptr);
        EXPECT_TRUE(c.pool->isValid());
        EXPECT_EQ(c.pool->capacity(), c.bytes + c.bytes % 16) << c.bytes;
    }
    EXPECT_EQ(engine.getPoolLarge()->capacity(), 8820300u);
    // The two middle pools have equal sizes, so a mix-up would not show in the table; the pointers
    // must differ.
    EXPECT_NE(engine.getPoolMidA(), engine.getPoolMidB());
}

TEST(KolmAppTest, FlagsNoiseAndSampleType)
{
    Container container;
    KolmAppImpl engine(&container);
    EXPECT_FALSE(engine.getFlagA());
    engine.setFlagC(true);
    EXPECT_TRUE(engine.getFlagC());
    engine.setFlagB(true);
    // Taking this flag also clears it, so the second call in a row answers false.
    EXPECT_TRUE(engine.takeFlagB());
    EXPECT_FALSE(engine.takeFlagB());
    EXPECT_EQ(engine.getSampleType(), 0);
    EXPECT_EQ(engine.getSampleSize(), 4);

    // The engine's noise is a 2048-entry table of the MSVC sequence.
    NoiseSource reference(2048);
    // The reference is drawn with the same calls in the same order as the engine, which keeps the
    // two in step from the first value on. An extra draw on one side would shift the comparisons
    // after it.
    EXPECT_EQ(engine.noiseInt(), reference.nextInt());
    EXPECT_EQ(engine.noiseScaled(), reference.nextScaled());
    EXPECT_EQ(engine.noiseUnit(), reference.nextUnit());
}

// ---- the FFT resolution menu and the set-up ----

TEST(KolmAppTest, FftChoicesAtTheContainersBlock)
{
    // The last two columns are the latencies at overlap 2 and 4. For a frame of 2048 they are 4096
    // - 1024 - 128 = 2944 and 4096 - 512 - 128 = 3456. A frame no longer than the block takes the
    // frame less one hop instead: 128 - 64 = 64 and 128 - 32 = 96.
    struct Case
    {
        uint16_t index;
        bool powerOfTwo;
        int32_t frame, fft, latency2, latency4;
    } cases[] = {
        {0, false, 2048, 2048, 2944, 3456}, {1, false, 1024, 1024, 1408, 1664},
        {2, false, 512, 512, 640, 768},     {3, false, 256, 256, 256, 320},
        // Power-of-two mode: half the frame, an FFT strictly above it.
        {0, true, 1024, 2048, 1408, 1664},  {1, true, 512, 1024, 640, 768},
        {2, true, 256, 512, 256, 320},      {3, true, 128, 256, 64, 96},
    };
    for (const Case& c : cases) {
        Engine e;
        e.engine->selectFftChoice(c.index, c.powerOfTwo);
        EXPECT_EQ(e.engine->getFrameLength(), c.frame) << c.index << c.powerOfTwo;
        EXPECT_EQ(e.engine->getFftSize(), c.fft) << c.index << c.powerOfTwo;
        EXPECT_EQ(e.engine->getFftChoiceIndex(), c.index);
        EXPECT_EQ(e.engine->isPowerOfTwoFft(), c.powerOfTwo);
        EXPECT_EQ(e.engine->getLatency(), c.latency2);
        EXPECT_EQ(e.container.lastFftSize, c.fft);
        EXPECT_TRUE(e.engine->isStreamReady());
        // A frame of one block needs no adapters.
        EXPECT_EQ(e.engine->getInputAdapter(0) == nullptr, c.frame == 128);
        // Changing the overlap keeps the frame but shortens the hop, so the latency grows. The
        // check above belongs to overlap 2, which the set-up left in place.
        e.engine->setOverlap(4);
        EXPECT_EQ(e.engine->getLatency(), c.latency4);
    }
}

TEST(KolmAppTest, ChoicesBeyondTheMenuAreIgnored)
{
    Engine e;
    const int notes = e.container.fftSizeNotes;
    // The menu has four selectable entries, so 4 is the first index outside it and 65535 the
    // largest the type can hold. The power-of-two request that comes with a refused index must be
    // dropped as well.
    for (uint16_t index : {4, 5, 31, 65535}) {
        e.engine->selectFftChoice(index, true);
        EXPECT_EQ(e.engine->getFrameLength(), 1024);
        EXPECT_EQ(e.engine->getFftChoiceIndex(), 1);
        EXPECT_FALSE(e.engine->isPowerOfTwoFft());
    }
    // A refused choice must not reach the container at all: no new FFT size is reported and the
    // suspension balance stays at 0.
    EXPECT_EQ(e.container.fftSizeNotes, notes);
    EXPECT_EQ(e.container.suspensions, 0);
}

TEST(KolmAppTest, MenuFollowsTheBlockSize)
{
    // Each entry is the block divided by a frame length, so it doubles from one entry to the next.
    // At a block of 128 the first entry, 0.0625, stands for a frame of 2048 and the fourth, 0.5,
    // for 256.
    struct Case
    {
        int32_t block;
        float choices[5];
    } cases[] = {
        {128, {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f}},
        {256, {0.125f, 0.25f, 0.5f, 1.0f, 2.0f}},
        {512, {0.25f, 0.5f, 1.0f, 2.0f, 4.0f}},
        // Small blocks are doubled to 129 or more first: v = 256.
        {64, {0.015625f, 0.03125f, 0.0625f, 0.125f, 0.25f}},
        // v = 100.
        {200, {0.125f, 0.25f, 0.5f, 1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        Engine e;
        e.engine->setBlockSize(c.block);
        EXPECT_EQ(e.engine->getBlockSize(), c.block);
        EXPECT_EQ(e.engine->getFftChoiceCount(), 4);
        // Five entries are compared although the count is 4. The fifth is filled in but cannot be
        // selected, as ChoicesBeyondTheMenuAreIgnored shows for index 4.
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(e.engine->getFftChoice(i), c.choices[i]) << c.block << " entry " << i;
    }
}

// r follows the block in float arithmetic: the frame length, and with it the
// selected menu entry, survive a block-size change in both directions.
TEST(KolmAppTest, BlockSizeChangeKeepsTheFrameLength)
{
    Engine e;
    e.engine->selectFftChoice(2, false);  // F = 512 at B = 128
    // The steps build on one another in a single engine. The ratio starts at 128 / 512 = 0.25,
    // doubles with each doubling of the block and returns to 0.25 when the block goes from 512
    // back to 128. These values are powers of two, so the exact comparisons hold in float.
    struct Step
    {
        int32_t block;
        float ratio;
        int32_t frame;
    } steps[] = {{256, 0.5f, 512}, {512, 1.0f, 512}, {128, 0.25f, 512}};
    for (const Step& s : steps) {
        e.engine->setBlockSize(s.block);
        EXPECT_EQ(e.engine->getFramesPerBlock(), s.ratio) << s.block;
        EXPECT_EQ(e.engine->getFrameLength(), s.frame) << s.block;
        // The menu is rebuilt for each block size, so the selected index has to point at the entry
        // that now holds the new ratio.
        EXPECT_EQ(e.engine->getFftChoice(e.engine->getFftChoiceIndex()), s.ratio) << s.block;
        EXPECT_TRUE(e.engine->isFftReady());
    }
}

TEST(KolmAppTest, BlockSizeZeroOrNegativeKeepsTheBlock)
{
    // An unusable size is not simply ignored: the block stays at 128, but the ratio is reset and
    // the frame shrinks from 1024 to 128.
    for (int32_t n : {0, -128}) {
        Engine e;
        e.engine->setBlockSize(n);
        EXPECT_EQ(e.engine->getBlockSize(), 128);
        // The ratio falls back to 1: a frame of one block.
        EXPECT_EQ(e.engine->getFramesPerBlock(), 1.0f);
        EXPECT_EQ(e.engine->getFrameLength(), 128);
        EXPECT_TRUE(e.engine->isEnabled());
    }
}

TEST(KolmAppTest, UnchangedBlockSizeRunsNoSetUpUnlessTheLastOneFailed)
{
    // The number of FFT sizes reported to the container serves as a count of the set-ups that were
    // run.
    Engine e;
    int notes = e.container.fftSizeNotes;
    e.engine->setBlockSize(128);
    EXPECT_EQ(e.container.fftSizeNotes, notes);

    // Frame kind 2 makes the next set-up fail, which leaves the engine with a stored block size of
    // 256 but no finished FFT set-up.
    e.engine->setFrameKind(2);
    e.engine->setBlockSize(256);  // fails: no frames of kind 2
    EXPECT_FALSE(e.engine->isFftReady());
    e.engine->setFrameKind(0);
    // The two ready states are separate. Going back to frame kind 0 rebuilds the streams, but the
    // FFT state still carries the failure from setBlockSize, and that is what makes the next call
    // with the same size run again.
    EXPECT_TRUE(e.engine->isStreamReady());
    EXPECT_FALSE(e.engine->isFftReady());
    notes = e.container.fftSizeNotes;
    e.engine->setBlockSize(256);  // same size, but retried
    EXPECT_TRUE(e.engine->isFftReady());
    EXPECT_EQ(e.container.fftSizeNotes, notes + 1);
}

// Units and sources get every block size, also an unchanged one.
TEST(KolmAppTest, BlockSizeReachesUnitsAndSources)
{
    Engine e;
    Unit gen("gen");
    gen.setup(128, 44100.0f, 1);
    Source src("src", 1);
    src.setBlockSize(128);
    e.engine->addGenerator(&gen);
    e.engine->addModulationSource(&src);
    e.engine->setBlockSize(512);
    EXPECT_EQ(gen.getBlockSize(), 512);
    EXPECT_EQ(src.getValueCount(), 9);
    // The source is moved away behind the engine's back. The count can return to 9 only if the
    // engine passes 512 on again, although its own block size has not changed.
    src.setBlockSize(64);
    e.engine->setBlockSize(512);
    EXPECT_EQ(src.getValueCount(), 9);
}

TEST(KolmAppTest, FrameLengthClampsAndTheFftHoldsTheFrame)
{
    // The frame is the block divided by the ratio, then halved or doubled into range, and the
    // ratio is recomputed from the result. With 1/64 it is 128 * 64 = 8192, halved to 4096, and
    // the ratio becomes 128 / 4096 = 0.03125. The FFT size stays at 8192 because it was worked out
    // before the halving.
    struct Case
    {
        float ratio;
        bool powerOfTwo;
        int32_t frame, fft;
        float ratioAfter;
        bool ready;
    } cases[] = {
        // 8192 is halved: the clamp is 8182, not 8192.
        {1.0f / 64, false, 4096, 8192, 0.03125f, true},
        // 16384 -> 8192 -> 4096 with N = 16384: more than the frame pool holds.
        {1.0f / 128, false, 4096, 16384, 0.03125f, false},
        // 32 is doubled to 128; the FFT size worked out from 32 is raised.
        {4.0f, false, 128, 128, 1.0f, true},
        {4.0f, true, 128, 256, 1.0f, true},
        // No sample counted: 128 samples, the ratio as it was.
        {1000.0f, false, 128, 128, 1000.0f, true},
        {0.0f, false, 128, 128, 0.0f, true},
        {-2.0f, false, 128, 128, -2.0f, true},
    };
    for (const Case& c : cases) {
        Engine e;
        // This call is here to set the power-of-two mode; the frame it selects is replaced by the
        // ratio in the next line.
        e.engine->selectFftChoice(c.powerOfTwo ? 3 : 1, c.powerOfTwo);
        e.engine->setFramesPerBlock(c.ratio);
        EXPECT_EQ(e.engine->getFrameLength(), c.frame) << c.ratio;
        EXPECT_EQ(e.engine->getFftSize(), c.fft) << c.ratio;
        EXPECT_EQ(e.engine->getFramesPerBlock(), c.ratioAfter) << c.ratio;
        EXPECT_EQ(e.engine->isStreamReady(), c.ready) << c.ratio;
        // The FFT must be at least as long as the frame, and this is checked for the failing case
        // too.
        EXPECT_GE(e.engine->getFftSize(), e.engine->getFrameLength());
    }
}

TEST(KolmAppTest, FramesPerBlockSelectsTheMatchingMenuEntry)
{
    Engine e;
    // At a block of 128 the menu entry with index 2 is exactly 0.25, and the frame is 128 / 0.25 =
    // 512. The index follows the ratio, although no menu choice was made.
    e.engine->setFramesPerBlock(0.25f);
    EXPECT_EQ(e.engine->getFftChoiceIndex(), 2);
    EXPECT_EQ(e.engine->getFrameLength(), 512);
    e.engine->setFramesPerBlock(0.3f);  // no entry: index kept
    EXPECT_EQ(e.engine->getFftChoiceIndex(), 2);
    EXPECT_EQ(e.container.suspensions, 0);
}

// Frames that are not whole multiples (or divisors) of the block cannot be
// framed without reading past the adapters: such a set-up fails.
TEST(KolmAppTest, RatiosTheFramingCannotCarryFail)
{
    // The expected lengths are cut to whole samples: 512 / 2.5 = 204.8 gives 204, and 100 / 1.5 =
    // 66.7 gives 66, which is then doubled to 132.
    struct Case
    {
        int32_t block;
        float ratio;
        int32_t frame;
    } cases[] = {
        {512, 2.5f, 204},  // F < B, 512 is no multiple of 204
        {100, 1.5f, 132},  // F > B: 66 doubled to 132, no multiple of 100
    };
    for (const Case& c : cases) {
        Engine e;
        e.installCore();
        e.engine->setBlockSize(c.block);
        e.engine->setFramesPerBlock(c.ratio);
        EXPECT_EQ(e.engine->getFrameLength(), c.frame);
        EXPECT_FALSE(e.engine->isStreamReady());
        // A failed set-up leaves neither frames nor adapters behind, so code that asks for them
        // has to expect null.
        EXPECT_EQ(e.engine->getFrame(0), nullptr);
        EXPECT_EQ(e.engine->getInputAdapter(0), nullptr);
        // The block must still be answered, with silence over the prefilled outputs. The installed
        // core makes the zero call count meaningful.
        e.block(1.0f, 1.0f);
        EXPECT_TRUE(allEqual(e.outL, 0.0f));
        EXPECT_EQ(e.core->calls, 0);
    }
}

// ---- failure and silence ----

TEST(KolmAppTest, FailedSetUpLeavesASilentWorkingEngine)
{
    Engine e;
    e.installCore();
    Unit gen("gen");
    e.engine->addGenerator(&gen);

    e.engine->setFrameKind(2);
    EXPECT_TRUE(e.engine->isEnabled());  // enabled again after the change
    EXPECT_FALSE(e.engine->isStreamReady());
    EXPECT_EQ(e.engine->getFrame(0), nullptr);
    EXPECT_EQ(e.container.suspensions, 0);
    // Ten blocks are more than the eight that fill a frame of 1024, so a core that was still being
    // fed would have run by now.
    for (int i = 0; i < 10; ++i) {
        e.block(1.0f, 1.0f);
        EXPECT_TRUE(allEqual(e.outL, 0.0f));
        EXPECT_TRUE(allEqual(e.outR, 0.0f));
    }
    // With no stream ready the block ends before the units are run, and the mark for being inside
    // a block must be cleared on that path too.
    EXPECT_EQ(gen.blocks, 0);
    EXPECT_FALSE(e.engine->isInProcess());

    e.engine->setFrameKind(0);
    EXPECT_TRUE(e.engine->isStreamReady());
    // Eight blocks of 128 fill one frame of 1024, and overlap 2 gives two hops, hence two core
    // calls. The count also shows that nothing from the ten silent blocks was kept as input.
    for (int i = 0; i < 8; ++i)
        e.block(1.0f, 1.0f);
    EXPECT_EQ(gen.blocks, 8);
    EXPECT_EQ(e.core->calls, 2);
}

TEST(KolmAppTest, SilentWhenDisabledOrTheBlockIsNotB)
{
    Engine e;
    e.installCore();
    Unit gen("gen");
    e.engine->addGenerator(&gen);

    e.engine->setEnabled(false);
    e.block(1.0f, 1.0f);
    EXPECT_TRUE(allEqual(e.outL, 0.0f));
    EXPECT_TRUE(allEqual(e.outR, 0.0f));
    e.engine->setEnabled(true);

    // These sizes all differ from the block of 128. The buffers are longer than any of them, so
    // the values of 7 behind the requested length show that nothing is written past it; with 129,
    // samples 0 to 128 are cleared and 129 onwards stay.
    for (int32_t frames : {64, 127, 129, 0}) {
        std::vector<float> a(256, 1.0f), l(256, 7.0f), r(256, 7.0f);
        float* in[2] = {a.data(), a.data()};
        float* out[2] = {l.data(), r.data()};
        e.engine->process(in, out, frames);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(l[i], i < frames ? 0.0f : 7.0f);
            EXPECT_EQ(r[i], i < frames ? 0.0f : 7.0f);
        }
    }
    // The count covers the disabled block and the four wrong sizes together: none of them may run
    // a unit.
    EXPECT_EQ(gen.blocks, 0);
}

TEST(KolmAppTest, MissingInputsAreSilence)
{
    Engine e;
    e.installCore();
    Unit mixer("mixer");
    mixer.recordsInputs = true;
    e.engine->addMixer(&mixer);
    std::vector<float> l(128), r(128);
    float* out[2] = {l.data(), r.data()};
    // Both forms of missing input are covered: an array that holds null channels, and further down
    // no array at all. The mixer's count of two shows that such blocks still run in full.
    float* in[2] = {nullptr, nullptr};
    e.engine->process(in, out, 128);
    EXPECT_EQ(mixer.seenA, 0.0f);
    e.engine->process(nullptr, out, 128);
    EXPECT_EQ(mixer.seenB, 0.0f);
    EXPECT_EQ(mixer.blocks, 2);
}

// ---- the block ----

TEST(KolmAppTest, BlockRunsInItsFixedOrder)
{
    Log log;
    Engine e;
    // With a frame as long as the block, a single block is enough to see the core in the log, once
    // per hop, which makes two entries at overlap 2.
    e.engine->selectFftChoice(3, true);  // F = B: the core runs in every block
    e.installCore(&log);
    Root root(&log);
    e.engine->setRoot(&root);
    Unit gen1("gen1", &log), gen2("gen2", &log), in1("in1", &log), in2("in2", &log), mix("mix", &log);
    // The number given to a source decides when it runs: 1 puts it before the units, 0 after the
    // inputs. The source with 0 is registered first on purpose, so the log shows that the number
    // outranks the registration order, while sources with equal numbers keep it.
    Source early("early", 1, &log), late("late", 0, &log), other("other", 1, &log);
    e.engine->addGenerator(&gen1);
    e.engine->addGenerator(&gen2);
    e.engine->addInput(&in1);
    e.engine->addInput(&in2);
    e.engine->addMixer(&mix);
    e.engine->addModulationSource(&late);
    e.engine->addModulationSource(&early);
    e.engine->addModulationSource(&other);
    e.container.log = &log;
    e.container.addMidi(3, 0x90, 60, 100);

    e.block();
    // MIDI is delivered ahead of the core's hops, so an event takes effect in the frame processed
    // in the same block. The mixer comes last because it works on outputs that already hold the
    // spectral result.
    const Log expected = {"early", "other", "gen1", "gen2", "in1", "in2", "late", "root", "rewind",
                          "flash", "midi", "core", "core", "mix"};
    EXPECT_EQ(log, expected);

    // Host sync reads the transport first of all.
    log.clear();
    e.container.clearMidi();
    e.engine->setHostSync(true);
    e.block();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "time");
    EXPECT_EQ(log.back(), "mix");
    EXPECT_EQ(gen1.lastFrames, 128);
    EXPECT_EQ(early.lastFrames, 128);
}

TEST(KolmAppTest, InputAIsSilencedWhileTheFilePlayerIsNotPlaying)
{
    // Input A is silenced in one combination: the root takes it from the file player and holds no
    // note. In the other two cases the mixer sees the 0.5 that the first generator wrote.
    struct Case
    {
        bool feeds, holds;
        float seenA;
    } cases[] = {{true, false, 0.0f}, {true, true, 0.5f}, {false, false, 0.5f}};
    for (const Case& c : cases) {
        Engine e;
        e.installCore();
        Root root;
        root.feedsFromFilePlayer = c.feeds;
        root.holdsNote = c.holds;
        e.engine->setRoot(&root);
        Unit tape("tape"), synth("synth"), mixer("mixer");
        // Both generators write 0.5, one into input A and one into input B, over the host's 0.25.
        // A reading of 0.5 or 0 is therefore decided inside the engine and not by the host's
        // signal.
        tape.renders = synth.renders = true;
        tape.value = synth.value = 0.5f;
        tape.outputIndex = 0;
        synth.outputIndex = 1;
        mixer.recordsInputs = true;
        e.engine->addGenerator(&tape);
        e.engine->addGenerator(&synth);
        e.engine->addMixer(&mixer);
        e.block(0.25f, 0.25f);
        EXPECT_EQ(mixer.seenA, c.seenA);
        // Input B must not be touched by the silencing, whichever case applies.
        EXPECT_EQ(mixer.seenB, 0.5f);
    }
}

// The units render into the engine's own copies: the host's inputs stay as
// they were, and a host that processes in place still hands the mixer the
// dry inputs, not the spectral output written before it.
TEST(KolmAppTest, EngineWorksOnItsOwnInputBuffers)
{
    Engine e;
    e.installCore();
    Unit synth("synth"), mixer("mixer");
    synth.renders = true;
    synth.value = 0.5f;
    synth.outputIndex = 1;
    mixer.recordsInputs = true;
    e.engine->addGenerator(&synth);
    e.engine->addMixer(&mixer);

    e.block(0.25f, 0.25f);
    EXPECT_TRUE(allEqual(e.inA, 0.25f));
    EXPECT_TRUE(allEqual(e.inB, 0.25f));

    // The same pointers serve as inputs and outputs. By the time the mixer runs, the left buffer
    // already holds the spectral output 0, so a mixer that read the host's buffer would see 0 in
    // place of the dry 0.75.
    std::vector<float> left(128, 0.75f), right(128, 0.75f);
    float* io[2] = {left.data(), right.data()};
    e.engine->process(io, io, 128);
    EXPECT_EQ(mixer.seenA, 0.75f);
    EXPECT_EQ(mixer.seenB, 0.5f);
    EXPECT_EQ(mixer.seenOutL, 0.0f);  // the spectral output, one frame late
}

// Checks the way of MIDI events from the container's queue to the core: their decoding, which
// kinds flash the indicator, and how often the queue is asked. Four of the seven events flash it.
TEST(KolmAppTest, CoreGetsTheBlocksMidiAndTheIndicatorFlashes)
{
    Engine e;
    e.installCore();
    Root root;
    e.engine->setRoot(&root);
    std::vector<int> asked;
    e.container.askedFrames = &asked;
    struct Event
    {
        int frame;
        uint8_t status, data1, data2;
        bool flashes;
    } events[] = {
        {0, 0x90, 60, 100, true},  // note on
        {0, 0x81, 60, 64, true},   // note off, channel 1
        {5, 0xB3, 7, 127, true},   // controller
        {5, 0xC0, 12, 0, false},   // program change
        {9, 0xD0, 40, 0, false},   // channel pressure
        {100, 0xE2, 0, 64, true},  // pitch bend
        {127, 0xA0, 60, 10, false} // polyphonic pressure
    };
    int flashes = 0;
    for (const Event& ev : events) {
        e.container.addMidi(ev.frame, ev.status, ev.data1, ev.data2);
        flashes += ev.flashes;
    }
    // This is the first of the eight blocks that a frame of 1024 needs, so no hop runs here; the
    // events still reach the core in the block they belong to.
    e.block();
    ASSERT_EQ(e.core->midi.size(), std::size(events));
    for (std::size_t i = 0; i < std::size(events); ++i) {
        // The status byte is split into kind and channel, with the top bit dropped: 0x81 gives
        // kind 0 on channel 1, and 0xE2 gives kind 6 on channel 2.
        const Core::Midi want = {(events[i].status & 0x70) >> 4, events[i].status & 0x0F, events[i].data1,
                                 events[i].data2};
        EXPECT_EQ(e.core->midi[i], want) << i;
    }
    EXPECT_EQ(root.flashes, flashes);
    EXPECT_EQ(e.container.rewinds, 1);
    // The queue is asked only at the frames where an event is due.
    for (int frame : asked)
        EXPECT_TRUE(frame == 0 || frame == 5 || frame == 9 || frame == 100 || frame == 127) << frame;
    // Seven events lie on five different frames. Each such frame costs one question more than it
    // has events, as when asking goes on until nothing is left: frame 0 with its two events takes
    // three, and the total is 7 + 5 = 12.
    EXPECT_EQ(asked.size(), std::size(events) + 5);
}

// ---- registration ----

TEST(KolmAppTest, RegistrationLimitsAndModulationRows)
{
    Engine e;
    Unit g1("g1"), g2("g2"), g3("g3"), i1("i1"), m1("m1");
    for (Unit* u : {&g1, &g2, &g3, &i1, &m1})
        u->setup(128, 44100.0f, 1);
    // Two generators are the limit: the third is dropped without an error, and a null pointer is
    // ignored. The core is installed before the sources are added, so it receives their rows as
    // well.
    e.engine->addGenerator(&g1);
    e.engine->addGenerator(&g2);
    e.engine->addGenerator(&g3);
    e.engine->addGenerator(nullptr);
    e.engine->addInput(&i1);
    e.engine->addMixer(&m1);
    e.installCore();
    EXPECT_EQ(e.engine->getGeneratorCount(), 2);
    EXPECT_EQ(e.engine->getInputCount(), 1);
    EXPECT_EQ(e.engine->getMixerCount(), 1);

    // The engine keeps plain pointers to the sources, so they are held through unique_ptr; their
    // addresses then stay the same while the vector grows.
    std::vector<std::unique_ptr<Source>> sources;
    for (int i = 0; i < 11; ++i) {
        sources.push_back(std::make_unique<Source>("s", 1));
        e.engine->addModulationSource(sources.back().get());
    }
    e.engine->addModulationSource(nullptr);
    EXPECT_EQ(e.engine->getSourceCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sources[i]->getRowIndex(), i);
    // The eleventh source finds no free row and keeps -1, the index of a source that was not
    // registered.
    EXPECT_EQ(sources[10]->getRowIndex(), -1);
    for (ControlRateMatrix* m : {static_cast<ControlRateMatrix*>(&g1), static_cast<ControlRateMatrix*>(&g2),
                                 static_cast<ControlRateMatrix*>(&i1), static_cast<ControlRateMatrix*>(&m1),
                                 static_cast<ControlRateMatrix*>(e.core.get())})
        EXPECT_EQ(m->getRowCount(), 10);
    // The rejected generator gets no rows, which shows that rows are handed to registered units
    // and not to every unit that was set up.
    EXPECT_EQ(g3.getRowCount(), 0);
}

// ---- re-configurations ----

TEST(KolmAppTest, SampleRateReachesEveryoneAndRestartsTheStreams)
{
    Engine e;
    e.installCore();
    Unit gen("gen");
    gen.setup(128, 44100.0f, 1);
    Source src("src", 1);
    e.engine->addGenerator(&gen);
    e.engine->addModulationSource(&src);
    // Five blocks leave a frame unfinished, with 640 of 1024 samples gathered, so the restart
    // below has something to discard.
    for (int i = 0; i < 5; ++i)
        e.block(1.0f, 1.0f);
    EXPECT_EQ(e.engine->getInputAdapter(0)->fill(), 5 * 128);

    const int suspensionCalls = e.container.suspensionCalls;
    e.engine->setSampleRate(48000.0f);
    EXPECT_EQ(e.engine->getSampleRate(), 48000.0f);
    EXPECT_EQ(gen.getSampleRate(), 48000.0f);
    EXPECT_EQ(src.getSampleRate(), 48000.0f);
    ASSERT_FALSE(e.core->sampleRates.empty());
    EXPECT_EQ(e.core->sampleRates.back(), 48000.0);
    EXPECT_EQ(e.core->fftSizes.back(), 1024);
    EXPECT_EQ(e.container.lastSampleRate, 48000.0f);
    // Unlike an FFT choice or an overlap change, a new sample rate does not suspend the host's
    // processing; the engine is simply enabled again afterwards.
    EXPECT_EQ(e.container.suspensionCalls, suspensionCalls);  // no host suspension
    EXPECT_TRUE(e.engine->isEnabled());
    // The 640 gathered samples are gone and the output stream is back at the position it had after
    // the first set-up. Without this, the latency would no longer count from the change.
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(e.engine->getInputAdapter(ch)->fill(), 0);
        EXPECT_EQ(e.engine->getOutputAdapter(ch)->readOffset(), 128);
        EXPECT_EQ(e.engine->getOutputAdapter(ch)->markHop(), 1024);
    }
}

TEST(KolmAppTest, OverlapAndWindowChanges)
{
    Engine e;
    const int calls = e.container.suspensionCalls;
    // An unchanged value and 0 both return without any effect: the container hears of no overlap
    // and is not asked to suspend.
    e.engine->setOverlap(2);  // unchanged
    e.engine->setOverlap(0);  // no overlap of 0
    EXPECT_EQ(e.container.overlapNotes, 0);
    EXPECT_EQ(e.container.suspensionCalls, calls);

    e.engine->setOverlap(4);
    EXPECT_EQ(e.engine->getOverlap(), 4);
    EXPECT_EQ(e.container.lastOverlap, 4);
    EXPECT_EQ(e.container.suspensionCalls, calls + 2);
    EXPECT_EQ(e.container.suspensions, 0);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(e.engine->getFrame(ch)->getOverlap(), 4);
        // The hop is the frame divided by the overlap, 1024 / 4 = 256, and the input ring has to
        // move by the new value.
        EXPECT_EQ(e.engine->getFrame(ch)->getInputRing()->readHop(), 256);
    }

    e.engine->setWindowType(0);
    EXPECT_EQ(e.engine->getWindowType(), 0);
    EXPECT_EQ(e.container.suspensionCalls, calls + 2);  // without suspension
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(e.engine->getFrame(ch)->getWindowType(), 0);
        // Index 512 is the middle of a 1024 window, where it reaches 1. For the 512 frame further
        // down the middle is index 256.
        EXPECT_NEAR(e.engine->getFrame(ch)->getWindow()[512], 1.0f, 1e-5);
    }
    // New frames take the window type too.
    e.engine->selectFftChoice(2, false);
    EXPECT_NEAR(e.engine->getFrame(0)->getWindow()[256], 1.0f, 1e-5);
}

// ---- tempo and transport ----

TEST(KolmAppTest, TempoWithoutHostSync)
{
    Engine e;
    e.installCore();
    Unit gen("gen");
    gen.setup(128, 44100.0f, 1);
    Source src("src", 1);
    e.engine->addGenerator(&gen);
    e.engine->addModulationSource(&src);
    // The engine starts with this mark set, so it is taken once here; the checks in the loop then
    // see the mark raised by setTempo itself.
    e.engine->takeTempoChanged();

    // A tempo below 5 or one that is not finite is replaced by 120, not by the value before it:
    // after 5.0, a setting of 3.0 stores 120. Exactly 5 is still accepted.
    struct Case
    {
        double set, stored;
    } cases[] = {{140.0, 140.0}, {5.0, 5.0}, {3.0, 120.0}, {-1.0, 120.0},
                 {std::numeric_limits<double>::quiet_NaN(), 120.0},
                 {std::numeric_limits<double>::infinity(), 120.0}, {90.5, 90.5}};
    for (const Case& c : cases) {
        e.engine->setTempo(c.set);
        EXPECT_EQ(e.engine->getTempo(), c.stored) << c.set;
        EXPECT_EQ(e.engine->getInternalTempo(), c.stored);
        EXPECT_EQ(gen.getTempo(), c.stored);
        EXPECT_EQ(src.getTempo(), c.stored);
        EXPECT_EQ(e.core->tempos.back(), float(c.stored));
        // The mark is raised by each call, even when the stored tempo does not change, as with -1
        // after 3, which both store 120.
        EXPECT_TRUE(e.engine->takeTempoChanged());
        EXPECT_FALSE(e.engine->isTempoChanged());
    }
    // No transport read without host sync.
    e.block();
    EXPECT_EQ(e.container.timeInfoCalls, 0);
}

TEST(KolmAppTest, TempoFollowsTheHostWhenSynced)
{
    Engine e;
    e.installCore();
    Unit gen("gen");
    gen.setup(128, 44100.0f, 1);
    e.engine->addGenerator(&gen);
    // This becomes the internal tempo. It has to survive the whole time under host sync, so that
    // it can come back when sync is switched off at the end.
    e.engine->setTempo(130.0);

    e.container.timeInfo.tempo = 100.0;
    e.container.timeInfo.flags = VstTimeInfoFlags::tempoValid;
    e.engine->setHostSync(true);
    // Nothing read from the host yet: its tempo counts as 0, below 5.
    EXPECT_EQ(gen.getTempo(), 120.0);
    e.engine->takeTempoChanged();

    // The transport is read at the start of a block, so the host's 100 arrives with this call and
    // not when sync is switched on.
    e.block();
    EXPECT_EQ(e.engine->getTempo(), 100.0);
    EXPECT_EQ(gen.getTempo(), 100.0);
    EXPECT_EQ(e.engine->getInternalTempo(), 130.0);  // untouched while synced
    EXPECT_TRUE(e.engine->takeTempoChanged());

    e.engine->setTempo(150.0);  // passed on, not stored
    EXPECT_EQ(gen.getTempo(), 150.0);
    EXPECT_EQ(e.engine->getInternalTempo(), 130.0);
    e.block();  // the host tempo did not change: nothing passed on
    EXPECT_EQ(gen.getTempo(), 150.0);

    // The new tempo is stored with the transport record and getTempo reports it, but without the
    // valid flag it is not passed on, so the generator stays at 150.
    e.container.timeInfo.tempo = 110.0;
    e.container.timeInfo.flags = 0;  // tempo not valid
    e.block();
    EXPECT_EQ(gen.getTempo(), 150.0);
    EXPECT_EQ(e.engine->getTempo(), 110.0);

    // Leaving host sync passes the internal 130 to the units again, replacing the 150 that was
    // sent on but not stored.
    e.engine->setHostSync(false);
    EXPECT_EQ(gen.getTempo(), 130.0);
    EXPECT_EQ(e.engine->getTempo(), 130.0);
}

TEST(KolmAppTest, TransportIsPassedOnWhenItChanges)
{
    Engine e;
    e.installCore();
    Unit gen("gen"), in("in"), mix("mix");
    Source src("src", 0);
    for (Unit* u : {&gen, &in, &mix})
        u->setup(128, 44100.0f, 1);
    e.engine->addGenerator(&gen);
    e.engine->addInput(&in);
    e.engine->addMixer(&mix);
    e.engine->addModulationSource(&src);
    e.engine->setHostSync(true);

    // The transport counts as running when the changed and playing flags are both set; either one
    // alone is not enough. The fourth step repeats the third to check that an unchanged state is
    // not announced again.
    struct Step
    {
        int32_t flags;
        bool running;
    } steps[] = {
        {VstTimeInfoFlags::transportPlaying, false},  // playing alone is not running
        {VstTimeInfoFlags::transportChanged, false},
        {VstTimeInfoFlags::transportChanged | VstTimeInfoFlags::transportPlaying, true},
        {VstTimeInfoFlags::transportChanged | VstTimeInfoFlags::transportPlaying, true},
        {0, false},
    };
    for (const Step& s : steps) {
        e.container.timeInfo.flags = s.flags;
        e.container.timeInfo.ppqPos = 2.5;
        e.container.timeInfo.samplePos = 1000.0;
        e.block();
        EXPECT_EQ(e.engine->isTransportRunning(), s.running);
    }
    // Five blocks lead to two messages, one for the start and one for the stop. The first two
    // steps send nothing because the transport was not running before them either.
    EXPECT_EQ(src.transports, (std::vector<bool>{true, false}));
    for (Unit* u : {&gen, &in, &mix})
        EXPECT_EQ(u->transports, (std::vector<int>{1, 0}));
    EXPECT_EQ(e.engine->getLastPpqPos(), 2.5);
    EXPECT_EQ(e.engine->getLastSamplePos(), 1000.0);
}

TEST(KolmAppTest, BeatPositionFromTheHost)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int32_t ppq = VstTimeInfoFlags::ppqPosValid;
    // At 44100 samples a second and tempo 120 a beat has 44100 * 60 / 120 = 22050 samples. At
    // position 3.25 three quarters remain, 16537.5, cut to 16537. A position exactly on a beat
    // gives a full beat, as in the 48000 case, and -1 means that no distance can be given. The
    // beat number does not depend on the flag or the tempo: it stays 3 where the position is
    // marked as not valid.
    struct Case
    {
        double sampleRate, tempo, ppqPos;
        int32_t flags;
        int32_t toNextBeat, beat;
    } cases[] = {
        {44100.0, 120.0, 3.25, ppq, 16537, 3},    // 22050 samples a beat, 3/4 of one to go
        {48000.0, 60.0, 0.0, ppq, 48000, 0},
        {44100.0, 120.0, 7.999, ppq, 22, 7},
        {44100.0, 0.0, 3.25, ppq, -1, 3},         // no tempo
        {44100.0, -90.0, 3.25, ppq, -1, 3},
        {0.0, 120.0, 3.25, ppq, -1, 3},           // no sample rate
        {44100.0, 120.0, 3.25, 0, -1, 3},         // ppq position not valid
        {44100.0, 120.0, nan, ppq, -1, 0},
        {44100.0, nan, 1.0, ppq, -1, 1},
        {44100.0, 1e-300, 0.5, ppq, -1, 0},       // beyond any integer
        {44100.0, 120.0, 1e300, ppq, 0, 0},
    };
    for (const Case& c : cases) {
        Engine e;
        e.installCore();
        e.engine->setHostSync(true);
        // The record is cleared first, so that each case rests on the four values set here and not
        // on defaults of the double.
        e.container.timeInfo = {};
        e.container.timeInfo.sampleRate = c.sampleRate;
        e.container.timeInfo.tempo = c.tempo;
        e.container.timeInfo.ppqPos = c.ppqPos;
        e.container.timeInfo.flags = c.flags;
        // The beat functions work on the record stored by the last block, so one block must run
        // under host sync before they can answer.
        e.block();
        EXPECT_EQ(e.engine->samplesToNextBeat(), c.toNextBeat) << c.sampleRate << " " << c.tempo << " " << c.ppqPos;
        EXPECT_EQ(e.engine->currentBeat(), c.beat) << c.ppqPos;
    }
    // Before any transport read the record is empty: no beat.
    Engine fresh;
    EXPECT_EQ(fresh.engine->samplesToNextBeat(), -1);
    EXPECT_EQ(fresh.engine->currentBeat(), 0);
}
