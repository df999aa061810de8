// Per-hop cost of the bin-gain and bin-moving effects (Deterioration, Jello
// Mold, Smear, Pitch Roll, Metalizer, Remapper) at their busiest settings,
// one spectrum per hop as in an effect slot.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Kolm/KolmAppImpl.h"
#include "Kolm/MemoryPool.h"
#include "Kolm/SpectrumBuffer.h"
#include "churns/Deterioration.h"
#include "churns/JelloMold.h"
#include "churns/Metalizer.h"
#include "churns/PitchRoll.h"
#include "churns/Smear.h"
#include "churns/SpecRemapper.h"

namespace {

constexpr double rate = 44100.0;
// One size serves every run, so it has to cover what each effect takes from the pool at the
// largest n registered below, 2048.
constexpr uint32_t slotPoolBytes = 322360;

// Deterministic input, so every run of a given size starts from the same values, within -100..100.
// x[0] is already 0 because sin(0) is 0.
void fill(SpectrumBuffer& s)
{
    float* x = s.floats();
    const int32_t n = s.size();
    for (int32_t i = 0; i < n; ++i)
        x[i] = float(std::sin(0.37 * i) * 100.0);
    x[n / 2] = 0.0f;
}

// Set-up stays outside the timed loop. The engine and the pool are declared before the effect, so
// they are destroyed after it.
template <typename Effect>
void runHops(benchmark::State& state, const float (&params)[3])
{
    const auto n = static_cast<int32_t>(state.range(0));
    KolmAppImpl engine(nullptr);
    MemoryPool pool(slotPoolBytes);
    Effect fx(&engine, &pool, n, 2, rate, 1);
    for (uint16_t i = 0; i < 3; ++i)
        fx.setParameter(0, i, params[i]);
    SpectrumBuffer s(n, 0, nullptr);
    SpectrumBuffer* spectra[] = {&s};
    fill(s);
    // The spectrum is filled once, not per hop: whatever an effect leaves in it is the input of
    // its next hop.
    for (auto _ : state) {
        fx.processChurn(spectra, 1, 0);
        // Together with the clobber this makes the spectrum's memory count as observed, so the
        // compiler cannot drop the stores of a hop.
        benchmark::DoNotOptimize(s.floats());
        benchmark::ClobberMemory();
    }
    // Counts n / 2 items per hop, 512 for n = 1024, so the item rates of different sizes can be
    // compared.
    state.SetItemsProcessed(state.iterations() * (n / 2));
}

void BM_Deterioration(benchmark::State& state) { runHops<Deterioration>(state, {0.5f, 1.0f, 0.0f}); }
void BM_JelloMold(benchmark::State& state) { runHops<JelloMold>(state, {0.5f, 0.5f, 0.0f}); }
void BM_Smear(benchmark::State& state) { runHops<Smear>(state, {0.5f, 0.0f, 0.0f}); }
void BM_PitchRoll(benchmark::State& state) { runHops<PitchRoll>(state, {0.9f, 0.0f, 0.0f}); }
void BM_Metalizer(benchmark::State& state) { runHops<Metalizer>(state, {0.5f, 0.5f, 1.0f}); }
// Rot 1 renews the map every second hop, with 50 swaps of 11 bins.
void BM_SpecRemapper(benchmark::State& state) { runHops<SpecRemapper>(state, {1.0f, 1.0f, 1.0f}); }

} // namespace

BENCHMARK(BM_Deterioration)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_JelloMold)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_Smear)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_PitchRoll)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_Metalizer)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_SpecRemapper)->Arg(256)->Arg(1024)->Arg(2048);
