// One host block of 16 pins through each fixed-ratio routine, as the host
// interface runs it: 512 host frames in, rounded down to whole periods.
//
//   BM_Resampler/a/b   items = input samples converted

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Resampler_DSP.h"

namespace {

constexpr int pins = 16;
constexpr int hostFrames = 512;

void BM_Resampler(benchmark::State& state)
{
    const int a = static_cast<int>(state.range(0));
    const int b = static_cast<int>(state.range(1));
    const int count = hostFrames / a * a;
    Resampler_DSP r(pins);
    r.select(a, b, true);
    std::vector<std::vector<float>> in(pins, std::vector<float>(count));
    std::vector<std::vector<float>> out(pins, std::vector<float>(count / a * b));
    for (int c = 0; c < pins; ++c)
        for (int n = 0; n < count; ++n)
            in[c][n] = std::sin(0.01f * float(n) + float(c));
    for (auto _ : state) {
        for (int c = 0; c < pins; ++c)
            r.convert(c, in[c].data(), out[c].data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pins * count);
}

BENCHMARK(BM_Resampler)
    ->Args({1, 1})->Args({2, 1})->Args({1, 2})->Args({3, 1})->Args({1, 3})->Args({3, 2})
    ->Args({2, 3})->Args({4, 1})->Args({1, 4})->Args({4, 3})->Args({3, 4});

} // namespace
