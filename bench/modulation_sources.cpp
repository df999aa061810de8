// The ten modulation sources of the instrument (LFO 1-4, step sequencers 1
// and 2, envelope followers A and B, voiced/unvoiced detectors A and B), one
// 128-frame block of all ten per iteration, beside the engine's own block for
// context:
//
//   BM_SourcesOff            every source off, no MIDI in the block
//   BM_SourcesOffWithMidi    every source off, four controller events in the
//                            block (the sources still read them: a learnt
//                            controller can switch a source on)
//   BM_SourcesOn             every source on, no MIDI
//   BM_SourcesOnWithMidi     every source on, four controller events and a
//                            note (restarting the LFOs and sequencers)
//   BM_EngineBlock           the engine's process of one 128-frame block
//                            (frame 1024, overlap 2, the vocoder core in
//                            "Mix Mode" with group vocoding), averaged over
//                            the eight blocks of a frame period
//
// The counter per_block is the time of one 128-frame block; the goal for the
// sources that are off is under 1 % of the engine's block.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Control Rate Modules/EnvelopeFollowerModule.h"
#include "Control Rate Modules/LFOModule.h"
#include "Control Rate Modules/StepSequencerModule.h"
#include "Control Rate Modules/VoxDetectorModule.h"
#include "Kolm/KolmAppImpl.h"
#include "churns/LumivantVocoder.h"

#include "QuietContainer.h"

namespace {

constexpr int blockFrames = 128;
constexpr float sampleRate = 44100.0f;

// A container that answers the queue of one block the way the host
// interface does: one event per call, only when due, the next event's frame
// in nextFrame.
class BlockContainer : public QuietContainer
{
public:
    struct Event
    {
        int frame;
        std::uint8_t status, data1, data2;
    };

    std::vector<Event> events;

    void rewindEvents() override { next = 0; }
    bool getNextMidiEvent(int frame, int* type, int* channel, int* data1, int* data2, int* nextFrame) override
    {
        *nextFrame = -1;
        if (next >= events.size())
            return false;
        const Event& e = events[next];
        *nextFrame = e.frame;
        if (e.frame != frame)
            return false;
        *type = (e.status & 0x70) >> 4;
        *channel = e.status & 0x0F;
        *data1 = e.data1;
        *data2 = e.data2;
        ++next;
        return true;
    }

private:
    std::size_t next = 0;
};

void fill(std::vector<float>& x, unsigned seed)
{
    for (float& v : x) {
        seed = seed * 214013u + 2531011u;
        v = static_cast<float>((seed >> 16) & 0x7FFF) / 32768.0f - 0.5f;
    }
}

// The ten sources as the instrument makes them, off until switched on.
struct TenSources
{
    TenSources(BlockContainer& container, bool on)
    {
        for (int i = 0; i < 4; ++i)
            sources.push_back(std::make_unique<LFOModule>());
        for (int i = 0; i < 2; ++i)
            sources.push_back(std::make_unique<StepSequencerModule>());
        for (int i = 0; i < 2; ++i)
            sources.push_back(std::make_unique<EnvelopeFollowerModule>());
        for (int i = 0; i < 2; ++i)
            sources.push_back(std::make_unique<VoxDetectorModule>());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            ControlRateModule& s = *sources[i];
            s.container = &container;
            s.inputIndex = static_cast<int>(i % 2);
            s.setSampleRate(sampleRate);
            s.setBlockSize(blockFrames);
            s.setParameter(0, on ? 1.0f : 0.0f);
        }
        // The LFOs and sequencers restart on notes.
        for (int i = 0; i < 4; ++i)
            sources[static_cast<std::size_t>(i)]->setParameter(LFOModule::restartOnNoteParameter, 1.0f);
        for (int i = 4; i < 6; ++i)
            sources[static_cast<std::size_t>(i)]->setParameter(StepSequencerModule::restartOnNoteParameter, 1.0f);
    }

    void process(float** signals)
    {
        for (auto& s : sources)
            s->process(signals, blockFrames);
    }

    std::vector<std::unique_ptr<ControlRateModule>> sources;
};

void perBlock(benchmark::State& state, int blocksPerIteration)
{
    state.counters["per_block"] =
        benchmark::Counter(blocksPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runSources(benchmark::State& state, bool on, const std::vector<BlockContainer::Event>& events)
{
    BlockContainer container;
    container.events = events;
    TenSources ten(container, on);
    std::vector<float> a(blockFrames), b(blockFrames);
    fill(a, 1);
    fill(b, 2);
    float* signals[2] = {a.data(), b.data()};
    for (auto _ : state) {
        ten.process(signals);
        benchmark::ClobberMemory();
    }
    perBlock(state, 1);
}

// Controller 7 is learnt by no source: read, handed to receive(), not applied.
const std::vector<BlockContainer::Event> controllers = {
    {0, 0xB0, 7, 10}, {40, 0xB0, 7, 20}, {64, 0xB0, 7, 30}, {127, 0xB0, 7, 40}};

void BM_SourcesOff(benchmark::State& state)
{
    runSources(state, false, {});
}

void BM_SourcesOffWithMidi(benchmark::State& state)
{
    runSources(state, false, controllers);
}

void BM_SourcesOn(benchmark::State& state)
{
    runSources(state, true, {});
}

void BM_SourcesOnWithMidi(benchmark::State& state)
{
    auto events = controllers;
    events.insert(events.begin() + 2, {50, 0x90, 60, 100});
    runSources(state, true, events);
}

void BM_EngineBlock(benchmark::State& state)
{
    BlockContainer container;
    KolmAppImpl engine(&container);
    engine.setSampleRate(sampleRate);
    engine.setBlockSize(blockFrames);
    engine.selectFftChoice(1, false);
    engine.setOverlap(2);
    LumivantVocoder vocoder(&engine, nullptr, engine.getFftSize(), engine.getOverlap(), engine.getSampleRate(), 2);
    vocoder.setMode(3);
    vocoder.setGroupVocoding(true);
    engine.core = &vocoder;
    if (!engine.isStreamReady()) {
        state.SkipWithError("engine set-up failed");
        return;
    }
    const int blocks = engine.getFrameLength() / blockFrames;
    const auto period = static_cast<std::size_t>(engine.getFrameLength());
    std::vector<float> a(period), b(period), l(blockFrames), r(blockFrames);
    fill(a, 1);
    fill(b, 2);
    for (auto _ : state) {
        for (int k = 0; k < blocks; ++k) {
            float* in[2] = {a.data() + k * blockFrames, b.data() + k * blockFrames};
            float* out[2] = {l.data(), r.data()};
            engine.process(in, out, blockFrames);
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    perBlock(state, blocks);
}

} // namespace

BENCHMARK(BM_SourcesOff);
BENCHMARK(BM_SourcesOffWithMidi);
BENCHMARK(BM_SourcesOn);
BENCHMARK(BM_SourcesOnWithMidi);
BENCHMARK(BM_EngineBlock);
