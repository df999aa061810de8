// The engine's allocation behaviour, seen through a replacement of every
// form of operator new in this test binary: it counts allocations and can
// be told to fail requests of one size.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "../Kolm/KolmAppTestDoubles.h"
#include "Kolm/KolmAppImpl.h"
#include "Kolm/MemoryPool.h"
#include "churns/LumivantVocoder.h"

namespace {

// Counts for the whole process, so allocations made on other threads show up too. It is never
// reset, and callers compare two readings.
std::atomic<long> allocations{0};
// The per-thread figures need no atomics and are not disturbed by what other threads allocate.
thread_local long threadAllocations = 0;
thread_local std::size_t threadLargestRequest = 0;
// Requests of exactly this many bytes fail while failuresLeft is above zero.
std::atomic<std::size_t> failingSize{0};
std::atomic<int> failuresLeft{0};

// Uses up one failure only for a request of the chosen size. fetch_sub returns the value before
// the subtraction, so if two threads pass the first check with one failure left, just one of them
// sees 1 and fails. The other sees 0 and goes on.
bool shouldFail(std::size_t size)
{
    if (size != failingSize.load() || failuresLeft.load() <= 0)
        return false;
    return failuresLeft.fetch_sub(1) > 0;
}

// Shared by all the replaced forms of new. The request is counted before it can fail, so refused
// requests appear in the figures as well. Failure is reported as null, and the throwing forms turn
// that into an exception.
void* allocate(std::size_t size, std::size_t alignment)
{
    allocations.fetch_add(1);
    ++threadAllocations;
    threadLargestRequest = std::max(threadLargestRequest, size);
    if (shouldFail(size))
        return nullptr;
    // malloc(0) may return null, which would look like a failure, while operator new must return a
    // distinct pointer.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // An alignment above max_align_t also meets the minimum posix_memalign demands, and the result
    // can be released with free like memory from malloc.
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = allocate(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

// The alignment of 0 selects the plain malloc path. All forms are replaced together, so none
// bypasses the counters and none pairs a default allocation with the free below.
void* operator new(std::size_t n) { return allocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return allocateOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateOrThrow(n, std::size_t(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, std::size_t(a));
}
// Every delete form can end in free, since both malloc and posix_memalign return memory it
// accepts. Size and alignment are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// Read by the other tests of this binary.
// The allocations of the calling thread alone.
long threadAllocationCount()
{
    return threadAllocations;
}

// The largest request of the calling thread since the last reset.
std::size_t threadLargestAllocation()
{
    return threadLargestRequest;
}

void resetThreadLargestAllocation()
{
    threadLargestRequest = 0;
}

// Has external linkage because the instrument test of this binary declares and calls it.
long allocationCount()
{
    return allocations.load();
}

using namespace enginetest;

namespace {

// The arena of the large pool: its size plus its size modulo 16.
constexpr std::size_t largeArenaBytes = KolmApp::poolLargeBytes + KolmApp::poolLargeBytes % 16;

// Makes the next count requests of the given size fail for as long as the object lives. The
// constructor sets the size before the count and the destructor clears the count first, so a
// nonzero count never goes with a size that is not the intended one.
struct FailNext
{
    FailNext(std::size_t size, int count)
    {
        failingSize = size;
        failuresLeft = count;
    }
    ~FailNext()
    {
        failuresLeft = 0;
        failingSize = 0;
    }
};

} // namespace

// Every resolution, with the vocoder core at its heaviest (both directions,
// group vocoding), units and sources, MIDI, host sync with tempo and
// transport changes: from the first block on, process allocates nothing.
TEST(EngineAllocationTest, ProcessAllocatesNothing)
{
    struct Setting
    {
        int32_t block;
        uint16_t choice;
        bool powerOfTwo;
        int32_t overlap;
    };
    // Four choices, two size modes and two overlaps give 16 settings at block size 128, and two
    // more use 512.
    std::vector<Setting> settings;
    for (uint16_t choice = 0; choice < 4; ++choice)
        for (bool powerOfTwo : {false, true})
            for (int32_t overlap : {2, 4})
                settings.push_back({128, choice, powerOfTwo, overlap});
    settings.push_back({512, 3, false, 2});
    settings.push_back({512, 3, true, 4});

    for (const Setting& s : settings) {
        Container container;
        KolmAppImpl engine(&container);
        container.engine = &engine;
        setUpAsContainer(engine);
        if (s.block != 128)
            engine.setBlockSize(s.block);
        // The FFT choice and overlap come before the vocoder is built, because its constructor is
        // given the resulting FFT size, overlap and sample rate.
        engine.selectFftChoice(s.choice, s.powerOfTwo);
        engine.setOverlap(s.overlap);
        ASSERT_TRUE(engine.isStreamReady());

        LumivantVocoder vocoder(&engine, nullptr, engine.getFftSize(), engine.getOverlap(),
                                engine.getSampleRate(), 2);
        vocoder.setMode(3);
        vocoder.setGroupVocoding(true);
        vocoder.setFxEnabled(0, true);
        vocoder.setFxEnabled(1, true);
        engine.core = &vocoder;
        Root root;
        root.feedsFromFilePlayer = true;
        engine.setRoot(&root);
        Unit generator("generator"), input("input"), mixer("mixer");
        generator.renders = true;
        generator.value = 0.25f;
        mixer.recordsInputs = true;
        Source early("early", 1), late("late", 0);
        for (Unit* u : {&generator, &input, &mixer}) {
            u->setup(engine.getBlockSize(), engine.getSampleRate(), 1);
            // The test units record transports and tempos in vectors. Room for 64 entries, more
            // than the 40 blocks run, keeps their growth out of the count.
            u->transports.reserve(64);
            u->tempos.reserve(64);
        }
        for (Source* src : {&early, &late}) {
            src->setBlockSize(engine.getBlockSize());
            src->transports.reserve(64);
            src->tempos.reserve(64);
        }
        engine.addGenerator(&generator);
        engine.addInput(&input);
        engine.addMixer(&mixer);
        engine.addModulationSource(&early);
        engine.addModulationSource(&late);
        engine.setHostSync(true);

        const int32_t B = engine.getBlockSize();
        std::vector<float> a(B), b(B), l(B), r(B);
        float* in[2] = {a.data(), b.data()};
        float* out[2] = {l.data(), r.data()};
        // Read after the audio buffers and all set-up, with no warm-up block, so the first call of
        // process is measured too. The container's MIDI calls inside the loop count as well.
        const long before = allocations.load();
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex) {
            for (int i = 0; i < B; ++i) {
                // The sample index runs on across blocks, so the ramps of period 17 and 23 have no
                // jump at a block boundary.
                a[i] = float((blockIndex * B + i) % 17) / 17.0f - 0.5f;
                b[i] = float((blockIndex * B + i) % 23) / 23.0f - 0.5f;
            }
            container.clearMidi();
            // Note on at the first sample, a controller in the middle and note off at the last
            // sample, so events fall on both edges of the block.
            container.addMidi(0, 0x90, 60, 100);
            container.addMidi(B / 2, 0xB0, 7, 64);
            container.addMidi(B - 1, 0x80, 60, 0);
            // The tempo cycles through 100, 101 and 102, so it differs from block to block.
            container.timeInfo.tempo = 100.0 + blockIndex % 3;
            container.timeInfo.sampleRate = 44100.0;
            container.timeInfo.ppqPos = blockIndex * 0.1;
            // The first five blocks of every ten carry the transport flags and the next five do
            // not.
            container.timeInfo.flags = VstTimeInfoFlags::tempoValid | VstTimeInfoFlags::ppqPosValid
                | (blockIndex % 10 < 5 ? VstTimeInfoFlags::transportChanged | VstTimeInfoFlags::transportPlaying : 0);
            root.holdsNote = blockIndex % 2 == 0;
            engine.process(in, out, B);
        }
        EXPECT_EQ(allocations.load() - before, 0) << "B " << s.block << " choice " << s.choice << " pow2 "
                                                  << s.powerOfTwo << " overlap " << s.overlap;
        // Guards against an empty success: the mixer must have run for all 40 blocks and the
        // generator must have seen transport changes.
        EXPECT_EQ(mixer.blocks, 40);
        EXPECT_GE(generator.transports.size(), 2u);
    }
}

// Declared before the test that sets the process-wide flag for good.
TEST(EngineAllocationTest, LargePoolGetsASecondChance)
{
    ASSERT_FALSE(KolmApp::isInstanceCreationFailed());
    Container container;
    std::unique_ptr<KolmAppImpl> engine;
    {
        // A single failure hits the first request for the large arena, and the retry gets through.
        // The inner scope disarms it before the checks.
        FailNext fail(largeArenaBytes, 1);
        engine = std::make_unique<KolmAppImpl>(&container);
        EXPECT_EQ(failuresLeft.load(), 0);  // the first try did fail
    }
    ASSERT_NE(engine->getPoolLarge(), nullptr);
    EXPECT_TRUE(engine->getPoolLarge()->isValid());
    EXPECT_FALSE(KolmApp::isInstanceCreationFailed());
}

TEST(EngineAllocationTest, MissingPoolSetsTheInstanceCreationFailedFlag)
{
    Container container;
    std::unique_ptr<KolmAppImpl> engine;
    {
        // Two failures defeat the retry as well.
        FailNext fail(largeArenaBytes, 2);
        engine = std::make_unique<KolmAppImpl>(&container);
    }
    EXPECT_TRUE(KolmApp::isInstanceCreationFailed());

    // The instance is refused, but until it is deleted the engine survives
    // the container's set-up and blocks: the large pool is there but hands
    // out nothing, and the noise source, made after the pools, is missing.
    EXPECT_FALSE(engine->getPoolLarge()->isValid());
    EXPECT_EQ(engine->getPoolLarge()->alloc(16), nullptr);
    EXPECT_EQ(engine->noiseInt(), 0);
    container.engine = engine.get();
    setUpAsContainer(*engine);
    // The outputs start at 7, so the zeros expected later show that process wrote silence and did
    // not just leave the buffers alone.
    std::vector<float> a(128, 1.0f), l(128, 7.0f), r(128, 7.0f);
    float* in[2] = {a.data(), a.data()};
    float* out[2] = {l.data(), r.data()};
    for (int i = 0; i < 10; ++i)
        engine->process(in, out, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << i;  // no core: silence

    // Never cleared: a healthy engine later does not reset it.
    Container other;
    KolmAppImpl healthy(&other);
    EXPECT_TRUE(KolmApp::isInstanceCreationFailed());
}
