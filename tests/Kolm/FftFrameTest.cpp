#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "Kolm/MemoryPool.h"
#include "Kolm/RfftwFrame.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// A frame with its own pool, reset and windowed as the engine sets one up.
struct FrameFixture
{
    MemoryPool pool{1 << 20};
    std::unique_ptr<RfftwFrame> frame;

    FrameFixture(int32_t F, int32_t N, int32_t overlap, int32_t window)
        : frame(std::make_unique<RfftwFrame>(&pool, F, N, overlap, int16_t(0)))
    {
        frame->setWindowType(window);
        frame->reset();
    }
};

// Runs a signal through the frame in chunks of F, one hop loop per chunk:
// analyse, pack, unpack, synthesise for each of the overlap hops.
std::vector<float> passThrough(RfftwFrame& f, const std::vector<float>& in)
{
    const int32_t F = f.getFrameLength();
    std::vector<float> out(in.size());
    for (std::size_t pos = 0; pos + std::size_t(F) <= in.size(); pos += std::size_t(F)) {
        f.writeInput(in.data() + pos);
        for (int32_t hop = 0; hop < f.getOverlap(); ++hop) {
            f.analyse();
            f.packSpectrum();
            f.unpackSpectrum();
            f.synthesise();
        }
        f.readOutput(out.data() + pos);
    }
    return out;
}

std::vector<float> testSignal(std::size_t n, int32_t N)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i);
        x[i] = float(0.5 * std::sin(2 * pi * 5.3 * t / N) + 0.3 * std::sin(2 * pi * 17.7 * t / N + 1.0)
                     + 0.2 * std::cos(2 * pi * 40.1 * t / N));
    }
    return x;
}

struct ReconstructionCase
{
    int32_t F, N, overlap, window;
    double gain;
    // The packed spectra lose their Nyquist value, which the square-root
    // windows with a step at the frame edges (Hamming, flat) leak into; the
    // square-root Hann window hardly does. A constant signal has no Nyquist
    // content in any frame, so it shows the gain exactly.
    double toneTolerance;
    bool viaSetOverlap;  // built at overlap 2, switched with setOverlap + reset
};

void PrintTo(const ReconstructionCase& c, std::ostream* os)
{
    *os << "F " << c.F << " N " << c.N << " overlap " << c.overlap << " window " << c.window
        << (c.viaSetOverlap ? " (setOverlap)" : "");
}

std::unique_ptr<FrameFixture> makeFrame(const ReconstructionCase& c)
{
    auto fx = std::make_unique<FrameFixture>(c.F, c.N, c.viaSetOverlap ? 2 : c.overlap, c.window);
    if (c.viaSetOverlap) {
        fx->frame->setOverlap(c.overlap);
        fx->frame->reset();
    }
    return fx;
}

// Largest deviation of y from gain x delayed, once every output sample is
// made of complete frames (the first frames see the start of the signal).
double worstDeviation(const std::vector<float>& x, const std::vector<float>& y,
                      std::size_t delay, std::size_t settle, double gain)
{
    double worst = 0.0;
    for (std::size_t t = delay + settle; t < y.size(); ++t)
        worst = std::max(worst, std::fabs(y[t] - gain * x[t - delay]));
    return worst;
}

class Reconstruction : public ::testing::TestWithParam<ReconstructionCase> {};

TEST_P(Reconstruction, OutputIsTheInputDelayedByTheFrameLatency)
{
    const ReconstructionCase c = GetParam();
    const std::size_t delay = std::size_t(c.F - c.F / c.overlap);
    const std::size_t settle = 2 * std::size_t(c.F);
    const std::size_t length = std::size_t(c.F) * 24;

    auto tone = makeFrame(c);
    ASSERT_TRUE(tone->frame->isValid());
    const auto x = testSignal(length, c.N);
    const auto y = passThrough(*tone->frame, x);
    EXPECT_LT(worstDeviation(x, y, delay, settle, c.gain), c.toneTolerance);

    auto constant = makeFrame(c);
    const std::vector<float> dc(length, 0.5f);
    EXPECT_LT(worstDeviation(dc, passThrough(*constant->frame, dc), delay, settle, c.gain), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Windows, Reconstruction, ::testing::Values(
    ReconstructionCase{256, 256, 2, 0, 1.0, 2e-5, false},
    ReconstructionCase{1024, 1024, 2, 0, 1.0, 2e-5, false},
    ReconstructionCase{256, 256, 4, 0, 1.0, 2e-5, false},
    ReconstructionCase{1024, 1024, 4, 0, 1.0, 2e-5, false},
    ReconstructionCase{2048, 2048, 4, 0, 1.0, 2e-5, true},
    ReconstructionCase{512, 1024, 2, 0, 1.0, 2e-5, false},
    ReconstructionCase{128, 256, 4, 0, 1.0, 2e-5, false},
    ReconstructionCase{1024, 1024, 2, 1, 1.08, 1e-3, false},
    ReconstructionCase{1024, 1024, 4, 1, 1.08, 1e-3, false},
    ReconstructionCase{1024, 1024, 2, 2, 1.0, 1e-4, false},
    ReconstructionCase{1024, 1024, 4, 2, 1.0, 1e-4, false},
    ReconstructionCase{1024, 1024, 2, 7, 2.0, 2e-3, false},
    ReconstructionCase{1024, 1024, 4, 7, 2.0, 2e-3, false}));

// Feeds one frame length of samples and analyses until the frame holds the
// spectrum of exactly those samples (the last hop of the call).
void analyseNewest(RfftwFrame& f, const std::vector<float>& in)
{
    f.writeInput(in.data());
    for (int32_t hop = 0; hop < f.getOverlap(); ++hop)
        f.analyse();
}

TEST(FftFrame, SilenceGivesSilence)
{
    FrameFixture fx(1024, 1024, 2, 1);
    const std::vector<float> zeros(1024 * 8, 0.0f);
    for (float v : passThrough(*fx.frame, zeros))
        ASSERT_LT(std::fabs(v), 1e-9f);
}

TEST(FftFrame, EveryTransformInputElementCarriesTheOffset)
{
    // Silence leaves only the offset, in the zero padding too: a constant
    // 1e-12 over all N elements is a DC value of N x 1e-12 and nothing else.
    FrameFixture fx(256, 1024, 2, 0);
    analyseNewest(*fx.frame, std::vector<float>(256, 0.0f));
    const float* spectrum = fx.frame->getFrame();
    EXPECT_NEAR(spectrum[0], 1024 * 1e-12, 1e-15);
    for (int32_t i = 1; i < 1024; ++i)
        ASSERT_LT(std::fabs(spectrum[i]), 1e-15f) << i;
}

TEST(FftFrame, ShortFrameIsWindowedZeroPaddedAndRotated)
{
    const int32_t F = 256, N = 512;
    FrameFixture fx(F, N, 2, 0);
    std::vector<float> x(F);
    for (int32_t i = 0; i < F; ++i)
        x[std::size_t(i)] = 0.25f + float(i) / F;
    analyseNewest(*fx.frame, x);

    // Undo the transform to see what went into it.
    std::vector<float> spectrum(fx.frame->getFrame(), fx.frame->getFrame() + N);
    std::vector<float> input(N);
    fx.frame->inverse(spectrum.data(), input.data());
    const float* w = fx.frame->getWindow();
    for (int32_t j = 0; j < N; ++j) {
        const int32_t i = (j + N / 2) % N;  // element j holds element i of the padded frame
        const double expected = i < F ? double(x[std::size_t(i)]) * w[i] : 0.0;
        ASSERT_NEAR(input[std::size_t(j)] / N, expected, 2e-6) << j;
    }
}

struct ToneCase { int32_t N; int32_t bin; double phase; float amplitude; };

void PrintTo(const ToneCase& c, std::ostream* os)
{
    *os << "N " << c.N << " bin " << c.bin << " phase " << c.phase << " amplitude " << c.amplitude;
}

class PureTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(PureTone, LandsInItsBinWithTheUnnormalisedMagnitude)
{
    const ToneCase c = GetParam();
    FrameFixture fx(c.N, c.N, 2, 7);  // flat window: the bare transform of the frame
    std::vector<float> x(static_cast<std::size_t>(c.N));
    for (int32_t n = 0; n < c.N; ++n)
        x[std::size_t(n)] = float(c.amplitude * std::cos(2 * pi * c.bin * n / c.N + c.phase));
    analyseNewest(*fx.frame, x);
    fx.frame->packSpectrum();
    const float* s = fx.frame->getSpectrum()->floats();

    // A cos(2 pi k n / N + phase) has bin k = (A N / 2) e^(i phase); the
    // rotation by N / 2 multiplies bin k by (-1)^k.
    const double sign = (c.bin % 2) ? -1.0 : 1.0;
    const double magnitude = c.amplitude * c.N / 2.0;
    const double tolerance = 2e-6 * c.N;
    EXPECT_NEAR(s[c.bin], sign * magnitude * std::cos(c.phase), tolerance);
    EXPECT_NEAR(s[c.N - c.bin], sign * magnitude * std::sin(c.phase), tolerance);
    for (int32_t k = 1; k < c.N / 2; ++k) {
        if (k == c.bin)
            continue;
        ASSERT_LT(std::hypot(s[k], s[c.N - k]), tolerance) << k;
    }
    EXPECT_LT(std::fabs(s[0]), tolerance);
    EXPECT_EQ(s[c.N / 2], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Bins, PureTone, ::testing::Values(
    ToneCase{256, 1, 0.0, 1.0f},
    ToneCase{256, 17, 0.7, 0.5f},
    ToneCase{1024, 17, 0.7, 0.5f},
    ToneCase{1024, 511, -1.2, 1.0f},
    ToneCase{4096, 100, 2.0, 0.25f}));

TEST(FftFrame, PackedSpectrumHasNoNyquistValue)
{
    const int32_t sizes[][2] = {{256, 256}, {256, 512}, {1024, 1024}};
    for (const auto& size : sizes) {
        const int32_t F = size[0], N = size[1];
        FrameFixture fx(F, N, 2, 7);
        std::vector<float> nyquist(static_cast<std::size_t>(F));
        for (int32_t n = 0; n < F; ++n)
            nyquist[std::size_t(n)] = (n % 2) ? -1.0f : 1.0f;
        analyseNewest(*fx.frame, nyquist);
        EXPECT_NEAR(std::fabs(fx.frame->getFrame()[N / 2]), F, 1e-3 * F) << N;
        fx.frame->packSpectrum();
        const float* s = fx.frame->getSpectrum()->floats();
        EXPECT_EQ(s[N / 2], 0.0f) << N;
        for (int32_t i = 0; i < N; ++i) {
            if (i == N / 2)
                continue;
            ASSERT_EQ(s[i], fx.frame->getFrame()[i]) << i;
        }

        // Unpacking copies all N elements back, the zero included.
        fx.frame->unpackSpectrum();
        EXPECT_EQ(fx.frame->getFrame()[N / 2], 0.0f);
    }
}

TEST(FftFrame, WindowShapes)
{
    const int32_t F = 64;
    MemoryPool pool(1 << 16);
    RfftwFrame f(&pool, F, F, 2, 0);
    ASSERT_TRUE(f.isValid());
    for (int32_t type : {0, 1, 2, 3, 7, -1}) {
        f.setWindowType(type);
        EXPECT_EQ(f.getWindowType(), type);
        const float* w = f.getWindow();
        for (int32_t i = 0; i < F; ++i) {
            const double c = (2.0 * i + 1 - F) / F;
            double classic = 1.0;
            if (type == 0)
                classic = 0.5 + 0.5 * std::cos(pi * c);
            else if (type == 1)
                classic = 0.54 + 0.46 * std::cos(pi * c);
            else if (type == 2)
                classic = 1.0 - std::fabs(c);
            else if (type == 3)
                classic = (i == 0 || i == F - 1) ? 0.0
                    : 0.42 - 0.5 * std::cos(2 * pi * i / (F - 1)) + 0.08 * std::cos(4 * pi * i / (F - 1));
            ASSERT_NEAR(w[i] * w[i], classic, 1e-6) << "type " << type << " i " << i;
            ASSERT_NEAR(w[i], w[F - 1 - i], 1e-6) << "type " << type << " i " << i;
        }
    }
    f.setWindowType(3);
    EXPECT_EQ(f.getWindow()[0], 0.0f);
    EXPECT_EQ(f.getWindow()[F - 1], 0.0f);
    f.setWindowType(7);
    for (int32_t i = 0; i < F; ++i)
        ASSERT_EQ(f.getWindow()[i], 1.0f);
}

TEST(FftFrame, TransformsAreUnnormalisedAtAnyAlignment)
{
    const int32_t N = 512;
    MemoryPool pool(1 << 16);
    RfftwFrame f(&pool, N, N, 2, 0);
    ASSERT_TRUE(f.isValid());
    // Arrays one float off the alignment the plans were made on go through
    // the staging path and must give the same numbers.
    std::vector<float> storage(3 * std::size_t(N) + 16);
    float* in = storage.data() + 1;
    float* spectrum = in + N + 1;
    float* back = spectrum + N + 1;
    for (int32_t i = 0; i < N; ++i)
        in[i] = float(std::sin(0.05 * i) + 0.1 * (i % 7));
    std::vector<float> original(in, in + N);

    f.forward(in, spectrum);
    auto* aligned = static_cast<float*>(pool.alloc(sizeof(float) * N));
    auto* alignedSpectrum = static_cast<float*>(pool.alloc(sizeof(float) * N));
    std::copy(original.begin(), original.end(), aligned);
    f.forward(aligned, alignedSpectrum);
    for (int32_t i = 0; i < N; ++i)
        ASSERT_EQ(spectrum[i], alignedSpectrum[i]) << i;

    EXPECT_EQ(f.inverseChecked(spectrum, back), 0);
    for (int32_t i = 0; i < N; ++i)
        ASSERT_NEAR(back[i], N * original[std::size_t(i)], 1e-4 * N) << i;
}

TEST(FftFrame, ReadAndAddOutputAgree)
{
    FrameFixture a(256, 256, 4, 0);
    FrameFixture b(256, 256, 4, 0);
    const auto x = testSignal(256, 256);
    std::vector<float> read(256), added(256, 1.0f);
    for (int call = 0; call < 3; ++call) {
        for (RfftwFrame* f : {a.frame.get(), b.frame.get()}) {
            f->writeInput(x.data());
            for (int32_t hop = 0; hop < 4; ++hop) {
                f->analyse();
                f->synthesise();
            }
        }
        a.frame->readOutput(read.data());
        std::fill(added.begin(), added.end(), 1.0f);
        b.frame->addOutput(added.data());
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ(added[i], 1.0f + read[i]) << call << " " << i;
    }

    // addToOutput puts samples straight into the output ring.
    FrameFixture c(256, 256, 2, 0);
    const std::vector<float> ones(256, 1.0f);
    c.frame->addToOutput(ones.data(), 256, 0);
    c.frame->addToOutput(ones.data(), 128, 128);
    c.frame->readOutput(read.data());
    EXPECT_EQ(read[0], 2.0f);
    EXPECT_EQ(read[127], 2.0f);
    EXPECT_EQ(read[128], 1.0f);
}

TEST(FftFrame, ResetDropsEverythingInFlight)
{
    FrameFixture fx(512, 512, 2, 0);
    passThrough(*fx.frame, testSignal(512 * 3, 512));
    fx.frame->reset();
    const std::vector<float> zeros(512 * 3, 0.0f);
    for (float v : passThrough(*fx.frame, zeros))
        ASSERT_LT(std::fabs(v), 1e-9f);
}

TEST(FftFrame, RefusedSetUps)
{
    struct Case { const char* name; int32_t F, N, overlap; uint32_t poolBytes; bool withPool; };
    const Case cases[] = {
        {"N below F", 512, 256, 2, 1 << 20, true},
        {"no frame length", 0, 256, 2, 1 << 20, true},
        {"overlap 0", 256, 256, 0, 1 << 20, true},
        {"hop below one sample", 4, 4, 8, 1 << 20, true},
        {"no pool", 256, 256, 2, 0, false},
        {"pool too small", 1024, 1024, 2, 16000, true},
    };
    for (const Case& c : cases) {
        MemoryPool pool(c.poolBytes);
        RfftwFrame f(c.withPool ? &pool : nullptr, c.F, c.N, c.overlap, 0);
        EXPECT_FALSE(f.isValid()) << c.name;
        // Nothing may touch the missing arrays.
        f.setWindowType(1);
        f.reset();
        std::vector<float> buffer(4096, 0.0f);
        f.writeInput(buffer.data());
        f.analyse();
        f.packSpectrum();
        f.unpackSpectrum();
        f.synthesise();
        f.readOutput(buffer.data());
        f.forward(buffer.data(), buffer.data() + 2048);
    }
    // A pool that holds the frame's arrays (converters, spectrum, rings,
    // scratch, frame, window: 14 N floats) but not the transform's bins.
    MemoryPool exact(14 * 1024 * 4);
    RfftwFrame tight(&exact, 1024, 1024, 2, 0);
    EXPECT_FALSE(tight.isValid());
}

TEST(FftFrame, FramesCanBeSetUpOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (std::size_t t = 0; t < ok.size(); ++t) {
        threads.emplace_back([t, &ok] {
            for (int round = 0; round < 20; ++round) {
                const int32_t N = 128 << ((t + std::size_t(round)) % 5);
                FrameFixture fx(N, N, 2, 0);
                if (!fx.frame->isValid())
                    return;
                analyseNewest(*fx.frame, std::vector<float>(std::size_t(N), 0.0f));
            }
            ok[t] = 1;
        });
    }
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 1);
}

} // namespace
