// The synthesizer's block: eight voices of the oscillator engine, with the
// filter, the envelope and the chorus running.
#include "Synth/SibrantSynthesizer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SynthBlock(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    SibrantSynthesizer unit;
    if (!unit.setup(128, 44100.0f, 8)) {
        state.SkipWithError("set-up failed");
        return;
    }
    unit.setParameter(44, 0.5f); // chorus on
    unit.setParameter(30, 1.0f); // four-pole filter
    for (int v = 0; v < voices; ++v)
        unit.voiceOn(v, 48 + 3 * v, 100);
    float buffer[128];
    float* buffers[2] = {buffer, buffer};
    for (auto _ : state) {
        unit.process(buffers, buffers, 128);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_SynthBlock)->Arg(0)->Arg(1)->Arg(8);

} // namespace
