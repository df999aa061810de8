// The engine's blocks of 128 frames beside the bare FFTW transforms those
// blocks need, for each FFT choice (frames of 2048, 1024, 512, 256) and
// overlap 2 and 4, all in one run, with a table at the end:
//
//   BM_EngineBlock/choice/overlap    the engine's process with the vocoder
//                                    core in mode 3 ("Mix Mode", both
//                                    directions) and group vocoding on, the
//                                    compressor and the gain trim on
//   BM_BareTransforms/choice/overlap fftwf r2c + c2r of size N, two of each
//                                    per hop (one per channel), nothing else
//
// One iteration is one frame period: F / 128 blocks (the long-frame framing
// runs all hops of a frame in one block out of F / 128, so only whole periods
// compare fairly), or its overlap x 4 transforms. The table gives the time
// per second of audio at 44100 Hz (the real-time factor: 0.01 means 1 % of
// one core) and the ratio engine / bare transforms (the medians when the
// runs are repeated). The bare transforms are planned with the engine's
// flags; the engine's core takes no display snapshots, as in the plug-in
// while no editor window is open.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fftw3.h>

#include "Kolm/KolmAppImpl.h"
#include "Kolm/RfftwFrame.h"
#include "churns/LumivantVocoder.h"

#include "QuietContainer.h"

namespace {

constexpr int blockFrames = 128;
constexpr double sampleRate = 44100.0;

int frameLengthOf(int choice)
{
    return 2048 >> choice;
}

void fill(std::vector<float>& x, int seed)
{
    unsigned s = unsigned(seed);
    for (float& v : x) {
        s = s * 214013u + 2531011u;
        v = float((s >> 16) & 0x7FFF) / 32768.0f - 0.5f;
    }
}

void BM_EngineBlock(benchmark::State& state)
{
    const auto choice = uint16_t(state.range(0));
    const auto overlap = int32_t(state.range(1));
    QuietContainer container;
    KolmAppImpl engine(&container);
    engine.setSampleRate(float(sampleRate));
    engine.setBlockSize(blockFrames);
    engine.selectFftChoice(choice, false);
    engine.setOverlap(overlap);
    LumivantVocoder vocoder(&engine, nullptr, engine.getFftSize(), engine.getOverlap(), engine.getSampleRate(), 2);
    vocoder.setMode(3);
    vocoder.setGroupVocoding(true);
    // As in the plug-in without an editor window: no display snapshots.
    vocoder.setDisplaysShown(false);
    engine.core = &vocoder;
    if (!engine.isStreamReady()) {
        state.SkipWithError("engine set-up failed");
        return;
    }

    const int F = engine.getFrameLength();
    const int blocksPerPeriod = F / blockFrames;
    const auto period = static_cast<std::size_t>(F);
    std::vector<float> a(period), b(period), l(blockFrames), r(blockFrames);
    fill(a, 1);
    fill(b, 2);
    for (auto _ : state) {
        for (int k = 0; k < blocksPerPeriod; ++k) {
            float* in[2] = {a.data() + k * blockFrames, b.data() + k * blockFrames};
            float* out[2] = {l.data(), r.data()};
            engine.process(in, out, blockFrames);
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
}

void BM_BareTransforms(benchmark::State& state)
{
    const int choice = int(state.range(0));
    const int overlap = int(state.range(1));
    const int N = frameLengthOf(choice);
    const std::size_t n = std::size_t(N);
    float* in[2];
    float* out[2];
    fftwf_complex* bins[2];
    for (int ch = 0; ch < 2; ++ch) {
        in[ch] = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
        out[ch] = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
        bins[ch] = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    }
    // Planned as the engine's frames plan them.
    const unsigned flags = RfftwFrame::planFlags(N);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(N, in[0], bins[0], flags);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(N, bins[0], out[0], flags);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<float> x(n);
        fill(x, ch + 1);
        std::copy(x.begin(), x.end(), in[ch]);
    }
    for (auto _ : state) {
        for (int hop = 0; hop < overlap; ++hop) {
            // The inverse destroys its input; the next hop's forward refills it.
            for (int ch = 0; ch < 2; ++ch)
                fftwf_execute_dft_r2c(forward, in[ch], bins[ch]);
            for (int ch = 0; ch < 2; ++ch)
                fftwf_execute_dft_c2r(inverse, bins[ch], out[ch]);
        }
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    for (int ch = 0; ch < 2; ++ch) {
        fftwf_free(in[ch]);
        fftwf_free(out[ch]);
        fftwf_free(bins[ch]);
    }
}

void everySetting(benchmark::internal::Benchmark* b)
{
    for (int choice = 0; choice < 4; ++choice)
        for (int overlap : {2, 4})
            b->Args({choice, overlap});
}

BENCHMARK(BM_EngineBlock)->Apply(everySetting)->UseRealTime();
BENCHMARK(BM_BareTransforms)->Apply(everySetting)->UseRealTime();

// The console output, followed by the real-time factors and ratios.
class RealTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string name = run.benchmark_name();
            const auto first = name.find('/');
            if (first == std::string::npos)
                continue;
            int choice = 0, overlap = 0;
            if (std::sscanf(name.c_str() + first + 1, "%d/%d", &choice, &overlap) != 2)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            times_[name.substr(0, first)][{choice, overlap}] = seconds;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& engine = times_["BM_EngineBlock"];
        auto& bare = times_["BM_BareTransforms"];
        std::printf("\n%6s %6s %8s %14s %14s %12s %12s %8s\n", "frame", "ovl", "blocks", "engine us/blk",
                    "bare us/blk", "engine RTF", "bare RTF", "ratio");
        for (const auto& [key, engineSeconds] : engine) {
            const int F = frameLengthOf(key.first);
            const int blocks = F / blockFrames;
            const double audio = double(F) / sampleRate;
            const double bareSeconds = bare.count(key) ? bare[key] : 0.0;
            std::printf("%6d %6d %8d %14.2f %14.2f %12.5f %12.5f %8.2f\n", F, key.second, blocks,
                        engineSeconds / blocks * 1e6, bareSeconds / blocks * 1e6, engineSeconds / audio,
                        bareSeconds / audio, bareSeconds > 0 ? engineSeconds / bareSeconds : 0.0);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::pair<int, int>, double>> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
