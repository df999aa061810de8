// The per-block costs of the foundation library: the host interface enters
// and leaves its lock and reads the timer twice per audio block; lock bodies
// and region nodes come from block pools.
#include <benchmark/benchmark.h>

#include <vector>

#include "Allocators/RegularAllocator_GP_DA.h"
#include "Threading/CriticalSection_GP.h"
#include "Threading/Timer_GP.h"

static void BM_CriticalSectionEnterLeave(benchmark::State& state)
{
    CriticalSection_GP lock;
    lock.create();
    for (auto _ : state) {
        lock.enter();
        lock.leave();
    }
}
BENCHMARK(BM_CriticalSectionEnterLeave);

static void BM_CriticalSectionTryEnterLeave(benchmark::State& state)
{
    CriticalSection_GP lock;
    lock.create();
    for (auto _ : state) {
        if (lock.tryEnter())
            lock.leave();
    }
}
BENCHMARK(BM_CriticalSectionTryEnterLeave);

static void BM_TimerStartStop(benchmark::State& state)
{
    Timer_GP timer;
    for (auto _ : state) {
        timer.start();
        timer.stop();
        benchmark::DoNotOptimize(Timer_GP::getElapsed(timer));
    }
}
BENCHMARK(BM_TimerStartStop);

// Takes and gives back `range(0)` blocks per iteration, so pages are made
// and released as the pool grows past its first page.
static void BM_PoolAllocateFree(benchmark::State& state)
{
    RegularAllocator_GP_DA pool;
    pool.init(24, 8192, 0, 0);
    std::vector<void*> blocks(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (auto& p : blocks)
            p = pool.allocate(24);
        for (void* p : blocks)
            pool.free(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolAllocateFree)->Arg(64)->Arg(8192)->Arg(50000);
