// One FFT frame's analyse + synthesise beside the bare FFTW transforms of the
// same size, all in one run, with the ratio frame / bare transforms printed at
// the end: that ratio is what the framing, windows, rotation, half-complex
// conversion and rings cost on top of the transforms.
//
//   BM_Frame/N       analyse, pack, unpack, synthesise of one frame (F = N,
//                    overlap 2, Hamming), plus its share of the ring traffic
//   BM_RealPair/N    fftwf r2c + c2r, planned as the frame plans them
//   BM_HalfComplex/N fftwf r2r R2HC + HC2R (the half-complex kinds, for reference)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fftw3.h>

#include "Kolm/MemoryPool.h"
#include "Kolm/RfftwFrame.h"

namespace {

constexpr int minSize = 256;
constexpr int maxSize = 8192;

void fillSignal(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = float(0.5 * std::sin(0.013 * i) + 0.25 * std::sin(0.31 * i));
}

struct FftwFloats
{
    explicit FftwFloats(std::size_t n) : p(static_cast<float*>(fftwf_malloc(sizeof(float) * n))) {}
    ~FftwFloats() { fftwf_free(p); }
    FftwFloats(const FftwFloats&) = delete;
    FftwFloats& operator=(const FftwFloats&) = delete;
    float* p;
};

void BM_Frame(benchmark::State& state)
{
    const int N = int(state.range(0));
    const int overlap = 2;
    MemoryPool pool(uint32_t(N) * 64 + 65536);
    RfftwFrame frame(&pool, N, N, overlap, 0);
    if (!frame.isValid()) {
        state.SkipWithError("frame set-up failed");
        return;
    }
    frame.setWindowType(1);
    frame.reset();
    const std::size_t n = std::size_t(N);
    std::vector<float> in(n), out(n);
    fillSignal(in.data(), N);

    long hop = 0;
    for (auto _ : state) {
        if (hop % overlap == 0)
            frame.writeInput(in.data());
        frame.analyse();
        frame.packSpectrum();
        frame.unpackSpectrum();
        frame.synthesise();
        if (hop % overlap == overlap - 1)
            frame.readOutput(out.data());
        ++hop;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
}

void BM_RealPair(benchmark::State& state)
{
    const int N = int(state.range(0));
    const std::size_t n = std::size_t(N);
    FftwFloats in(n), out(n);
    auto* bins = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    // Planned as the frame plans them (a timing planner writes the arrays:
    // the signal comes after).
    const unsigned flags = RfftwFrame::planFlags(N);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(N, in.p, bins, flags);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(N, bins, out.p, flags);
    fillSignal(in.p, N);
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.p);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(bins);
}

void BM_HalfComplex(benchmark::State& state)
{
    const int N = int(state.range(0));
    const std::size_t n = std::size_t(N);
    FftwFloats in(n), spectrum(n), out(n);
    fftwf_plan forward = fftwf_plan_r2r_1d(N, in.p, spectrum.p, FFTW_R2HC, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_r2r_1d(N, spectrum.p, out.p, FFTW_HC2R, FFTW_ESTIMATE);
    fillSignal(in.p, N);
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.p);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
}

BENCHMARK(BM_Frame)->RangeMultiplier(2)->Range(minSize, maxSize);
BENCHMARK(BM_RealPair)->RangeMultiplier(2)->Range(minSize, maxSize);
BENCHMARK(BM_HalfComplex)->RangeMultiplier(2)->Range(minSize, maxSize);

// The console output, followed by a table of ns per frame and the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean")
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            const std::string family = name.substr(0, slash);
            const int n = std::atoi(name.c_str() + slash + 1);
            double ns = run.GetAdjustedRealTime();
            ns *= 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[family][n] = ns;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& frame = times_["BM_Frame"];
        auto& pair = times_["BM_RealPair"];
        auto& half = times_["BM_HalfComplex"];
        std::printf("\n%6s %12s %12s %12s %14s %14s\n", "N", "frame ns", "r2c+c2r ns",
                    "r2hc+hc2r ns", "frame/r2c+c2r", "r2hc/r2c");
        for (const auto& [n, frameNs] : frame) {
            const double p = pair.count(n) ? pair[n] : 0.0;
            const double h = half.count(n) ? half[n] : 0.0;
            std::printf("%6d %12.1f %12.1f %12.1f %14.2f %14.2f\n", n, frameNs, p, h,
                        p > 0 ? frameNs / p : 0.0, p > 0 ? h / p : 0.0);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<int, double>> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
