// The synthesizer's voices as a musician plays them: a four-note chord (the
// voices of one lane group), eight voices that keep starting and releasing
// inside the block, and the wave synth playing a sample.
#include "Synth/AudioBuffer.h"
#include "Synth/SibrantSynthesizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int block = 128;
constexpr float rate = 44100.0f;

bool prepare(SibrantSynthesizer& unit, bool wave)
{
    if (!unit.setup(block, rate, 8))
        return false;
    unit.setParameter(44, 0.5f); // chorus on
    unit.setParameter(30, 1.0f); // four-pole filter
    if (wave) {
        AudioBuffer* sample = unit.getSample();
        const int frames = static_cast<int>(rate) * 2;
        if (!sample || sample->allocate(1, frames, static_cast<int>(rate), 32) != 0)
            return false;
        for (int i = 0; i < frames; ++i)
            sample->setSample(static_cast<std::uint32_t>(i), static_cast<float>(0.5 * std::sin(0.0313 * i)), 0);
        unit.samplerTakeSample();
        unit.setWaveSynth(true);
    }
    return true;
}

void render(benchmark::State& state, SibrantSynthesizer& unit)
{
    float buffer[block];
    float* buffers[2] = {buffer, buffer};
    for (auto _ : state) {
        unit.process(buffers, buffers, block);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_SynthChord(benchmark::State& state)
{
    SibrantSynthesizer unit;
    if (!prepare(unit, state.range(1) != 0)) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int v = 0; v < state.range(0); ++v)
        unit.voiceOn(v, 48 + 4 * v, 100);
    render(state, unit);
}
// Voices, and the wave synth (1) or the oscillators (0).
BENCHMARK(BM_SynthChord)->Args({4, 0})->Args({4, 1})->Args({8, 1});

// Eight voices, two of which restart at every block: the voices' hand-over
// between their objects and their lanes.
void BM_SynthRetrigger(benchmark::State& state)
{
    SibrantSynthesizer unit;
    if (!prepare(unit, false)) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (int v = 0; v < 8; ++v)
        unit.voiceOn(v, 48 + 3 * v, 100);
    float buffer[block];
    float* buffers[2] = {buffer, buffer};
    int k = 0;
    for (auto _ : state) {
        unit.voiceOff(k & 7, 0);
        unit.voiceOn((k + 3) & 7, 50 + (k % 20), 90);
        ++k;
        unit.process(buffers, buffers, block);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_SynthRetrigger);

} // namespace
