// The synthesizer's block: eight voices of the oscillator engine, with the
// filter, the envelope and the chorus running. With voices held, the unit
// first renders a quarter of a second and reports an error instead of a
// figure when that is silent or not finite; the same check runs after the
// measured blocks.
#include "Synth/SibrantSynthesizer.h"

#include <benchmark/benchmark.h>

#include <string>

#include "OutputLevel.h"

namespace {

constexpr int checkBlocks = 86; // a quarter of a second at 44100 Hz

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
    // Empty when the held voices sound.
    auto sounding = [&](const char* when) -> std::string {
        OutputLevel level;
        for (int k = 0; k < checkBlocks; ++k) {
            unit.process(buffers, buffers, 128);
            level.add(buffer, 128);
        }
        return voices > 0 ? level.fault(when) : std::string();
    };

    std::string error = sounding("before the measured blocks");
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        unit.process(buffers, buffers, 128);
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * 128);
    error = sounding("after the measured blocks");
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_SynthBlock)->Arg(0)->Arg(1)->Arg(8);

} // namespace
