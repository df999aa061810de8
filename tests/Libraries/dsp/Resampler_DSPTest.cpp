#include "Resampler_DSP.h"

#include <gtest/gtest.h>

#include <boost/rational.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// What each routine does to a signal, read off its filter weights.
//
// position[j]: the input position (relative to the first input of a period)
// that output j of the period represents: the centroid of its weights. This
// is the converter's latency and, for the simple mixes of 1:2, 1:3, 2:3 and
// 1:4, also its timing jitter against an evenly spaced output grid.
// dcGain[j]: the sum of the weights of output j (four-digit constants do not
// always sum to 1).
// secondMoment: the largest sum |w| * d^2 over the outputs (d the distance of
// a tap from the centroid). For a unit sine of angular frequency w, Taylor's
// remainder bounds the deviation of an output from the sine at its position
// by |dcGain - 1| + w^2 / 2 * secondMoment.
struct RatioCase
{
    int32_t a;
    int32_t b;
    std::vector<double> position;
    std::vector<double> dcGain;
    double secondMoment;
};

std::string ratioName(const RatioCase& c)
{
    return std::to_string(c.a) + "to" + std::to_string(c.b);
}

void PrintTo(const RatioCase& c, std::ostream* os)
{
    *os << c.a << ":" << c.b;
}

const std::vector<RatioCase>& ratioCases()
{
    static const std::vector<RatioCase> cases = {
        {1, 1, {0.0}, {1.0}, 0.0},
        {2, 1, {0.0}, {1.0}, 0.5},
        {1, 2, {-3.0, -3.0}, {1.0, 1.0}, 2.25},
        {3, 1, {0.5}, {0.9999}, 0.9167},
        {1, 3, {-0.75, -0.5, -0.25}, {1.0, 1.0, 1.0}, 0.25},
        {3, 2, {-0.5, 1.0}, {1.0, 1.00005}, 0.3334},
        {2, 3, {-0.5, 0.25, 0.75}, {1.0, 1.0, 1.0}, 0.25},
        {4, 1, {0.0}, {1.0}, 2.176},
        {1, 4, {-0.899, -0.6612, -0.3388, -0.101}, {1.0, 1.0, 1.0, 1.0}, 0.2240},
        {3, 4, {-1.75, -1.0, -0.25, 0.5}, {1.0001, 1.0, 1.0001, 1.0}, 0.5625},
        {4, 3, {-5.0 / 3.0, -1.0 / 3.0, 1.0}, {1.0, 1.0, 1.0}, 0.4694},
    };
    return cases;
}

// Feeds `in` through channel `channel` in calls of whole periods whose sizes
// cycle through 1, 3, 2, 5, ... periods, so every test also crosses calls.
std::vector<float> convertInChunks(Resampler_DSP& r, int32_t channel, const std::vector<float>& in,
                                   const RatioCase& c)
{
    static const int32_t chunkPeriods[] = {1, 3, 2, 5, 4, 7};
    std::vector<float> out(in.size() / static_cast<std::size_t>(c.a) * static_cast<std::size_t>(c.b));
    std::size_t pos = 0;
    std::size_t written = 0;
    for (std::size_t k = 0; pos < in.size(); ++k) {
        const std::size_t n = std::min<std::size_t>(
            static_cast<std::size_t>(chunkPeriods[k % 6] * c.a), in.size() - pos);
        r.convert(channel, in.data() + pos, out.data() + written, static_cast<int32_t>(n));
        pos += n;
        written += n / static_cast<std::size_t>(c.a) * static_cast<std::size_t>(c.b);
    }
    return out;
}

std::vector<float> randomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(gen);
    return x;
}

class ResamplerRatio : public ::testing::TestWithParam<RatioCase>
{
protected:
    Resampler_DSP makeReplace(int32_t channels = 1)
    {
        Resampler_DSP r(channels);
        r.select(GetParam().a, GetParam().b, true);
        return r;
    }
};

// 1200 inputs: a whole number of periods of every ratio.
constexpr std::size_t signalLength = 1200;

TEST_P(ResamplerRatio, SineKeepsFrequencyLevelAndLatency)
{
    const RatioCase& c = GetParam();
    Resampler_DSP r(1);
    r.select(c.a, c.b, true);

    // 0.01 cycles per input sample: far below the Nyquist frequency of both
    // rates, where every routine is meant to pass the signal.
    const double w = 2.0 * M_PI * 0.01;
    const double phase = 0.3;
    std::vector<float> in(signalLength);
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>(std::sin(w * double(n) + phase));
    const std::vector<float> out = convertInChunks(r, 0, in, c);
    ASSERT_EQ(out.size(), signalLength * std::size_t(c.b) / std::size_t(c.a));

    double maxDcError = 0.0;
    for (double g : c.dcGain)
        maxDcError = std::max(maxDcError, std::fabs(g - 1.0));
    // Float rounding of the samples, plus the first-order term the rounded
    // coefficients leave (their centroids are off by less than 1e-4).
    const double slack = 2e-6 + 1e-4 * w;
    const double tolAtPosition = maxDcError + w * w / 2.0 * c.secondMoment + slack;

    // The evenly spaced output grid (a / b inputs apart) that best fits the
    // positions, and the jitter of the positions against it.
    const double spacing = double(c.a) / double(c.b);
    double offset = 0.0;
    for (int32_t j = 0; j < c.b; ++j)
        offset += c.position[std::size_t(j)] - j * spacing;
    offset /= c.b;
    double jitter = 0.0;
    for (int32_t j = 0; j < c.b; ++j)
        jitter = std::max(jitter, std::fabs(c.position[std::size_t(j)] - j * spacing - offset));
    const double tolOnGrid = tolAtPosition + w * jitter;

    // The filters reach at most four inputs back from a period's start.
    const std::size_t firstPeriod = 8 / std::size_t(c.a) + 1;
    double worstAtPosition = 0.0;
    double worstOnGrid = 0.0;
    for (std::size_t k = firstPeriod * std::size_t(c.b); k < out.size(); ++k) {
        const std::size_t period = k / std::size_t(c.b);
        const std::size_t j = k % std::size_t(c.b);
        const double t = double(period) * c.a + c.position[j];
        worstAtPosition = std::max(worstAtPosition, std::fabs(out[k] - std::sin(w * t + phase)));
        // Frequency a/b times the input's per output sample, level 1.
        const double u = double(k) * spacing + offset;
        worstOnGrid = std::max(worstOnGrid, std::fabs(out[k] - std::sin(w * u + phase)));
    }
    EXPECT_LE(worstAtPosition, tolAtPosition);
    EXPECT_LE(worstOnGrid, tolOnGrid);
}

TEST_P(ResamplerRatio, ConstantGivesConstantOnceStateIsFilled)
{
    const RatioCase& c = GetParam();
    Resampler_DSP r = makeReplace();
    const float level = 0.7f;
    const std::vector<float> in(std::size_t(c.a) * 12, level);
    const std::vector<float> out = convertInChunks(r, 0, in, c);
    // Two periods of any ratio cover the six inputs the longest filter holds.
    const std::size_t settled = std::size_t(c.b) * (c.a == 1 ? 6 : 3);
    for (std::size_t k = settled; k < out.size(); ++k)
        EXPECT_NEAR(out[k], level * c.dcGain[k % std::size_t(c.b)], 1e-6) << "output " << k;
}

TEST_P(ResamplerRatio, SilenceStaysSilenceInBothModes)
{
    const RatioCase& c = GetParam();
    const std::vector<float> in(std::size_t(c.a) * 16, 0.0f);
    const std::size_t outCount = 16 * std::size_t(c.b);

    Resampler_DSP replace = makeReplace();
    std::vector<float> out(outCount, 5.0f);
    replace.convert(0, in.data(), out.data(), int32_t(in.size()));
    for (float v : out)
        EXPECT_EQ(v, 0.0f);

    Resampler_DSP accumulate(1);
    accumulate.select(c.a, c.b, false);
    const std::vector<float> before = randomSignal(outCount, 3);
    std::vector<float> acc = before;
    accumulate.convert(0, in.data(), acc.data(), int32_t(in.size()));
    EXPECT_EQ(acc, before);
}

TEST_P(ResamplerRatio, WritesExactlyItsOutputsAndNothingForEmptyCalls)
{
    const RatioCase& c = GetParam();
    Resampler_DSP r = makeReplace();
    const std::vector<float> in = randomSignal(std::size_t(c.a) * 5, 7);
    const float sentinel = 1234.5f;
    std::vector<float> out(std::size_t(c.b) * 5 + 8, sentinel);
    r.convert(0, in.data(), out.data(), int32_t(in.size()));
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k < std::size_t(c.b) * 5)
            EXPECT_NE(out[k], sentinel) << "output " << k;
        else
            EXPECT_EQ(out[k], sentinel) << "written past the end at " << k;
    }

    for (int32_t count : {0, -1, -7}) {
        std::vector<float> untouched(8, sentinel);
        r.convert(0, in.data(), untouched.data(), count);
        EXPECT_EQ(untouched, std::vector<float>(8, sentinel)) << "count " << count;
    }
}

TEST_P(ResamplerRatio, AccumulateAddsWhatReplaceStores)
{
    const RatioCase& c = GetParam();
    const std::vector<float> in = randomSignal(std::size_t(c.a) * 60, 11);
    Resampler_DSP replace = makeReplace();
    const std::vector<float> stored = convertInChunks(replace, 0, in, c);

    Resampler_DSP accumulate(1);
    accumulate.select(c.a, c.b, false);
    const std::vector<float> before = randomSignal(stored.size(), 12);
    std::vector<float> acc = before;
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < in.size(); pos += std::size_t(c.a) * 6) {
        accumulate.convert(0, in.data() + pos, acc.data() + written, c.a * 6);
        written += std::size_t(c.b) * 6;
    }
    for (std::size_t k = 0; k < acc.size(); ++k)
        EXPECT_NEAR(acc[k], before[k] + stored[k], 1e-6) << "output " << k;
}

// The state of a channel carries exactly from call to call and is private to
// its channel: converting one signal in uneven whole-period calls, with other
// channels converted in between, gives bit for bit the output of one call.
TEST_P(ResamplerRatio, CallSplitsAndOtherChannelsDoNotChangeTheOutput)
{
    const RatioCase& c = GetParam();
    const std::vector<float> in = randomSignal(signalLength, 21);

    Resampler_DSP single = makeReplace();
    std::vector<float> whole(signalLength / std::size_t(c.a) * std::size_t(c.b));
    single.convert(0, in.data(), whole.data(), int32_t(in.size()));

    Resampler_DSP multi = makeReplace(3);
    const std::vector<float> other = randomSignal(signalLength, 22);
    std::vector<float> scratch(whole.size());
    std::vector<float> split(whole.size());
    std::size_t pos = 0;
    std::size_t written = 0;
    for (int32_t periods = 1; pos < in.size(); periods = periods % 7 + 1) {
        const std::size_t n = std::min(std::size_t(periods * c.a), in.size() - pos);
        multi.convert(0, other.data() + pos, scratch.data(), int32_t(n));
        multi.convert(1, in.data() + pos, split.data() + written, int32_t(n));
        multi.convert(2, other.data(), scratch.data(), int32_t(n));
        pos += n;
        written += n / std::size_t(c.a) * std::size_t(c.b);
    }
    EXPECT_EQ(split, whole);
}

TEST_P(ResamplerRatio, ResetClearsEveryChannelToTheFreshState)
{
    const RatioCase& c = GetParam();
    const std::vector<float> in = randomSignal(std::size_t(c.a) * 24, 31);
    std::vector<float> out(std::size_t(c.b) * 24);

    Resampler_DSP used = makeReplace(2);
    used.convert(0, in.data(), out.data(), int32_t(in.size()));
    used.convert(1, in.data(), out.data(), int32_t(in.size()));
    used.reset();
    for (int32_t ch = 0; ch < 2; ++ch)
        for (int32_t s = 0; s < Resampler_DSP::stateSize; ++s)
            EXPECT_EQ(used.state(ch)[s], 0.0f);

    Resampler_DSP fresh = makeReplace();
    std::vector<float> expected(out.size());
    fresh.convert(0, in.data(), expected.data(), int32_t(in.size()));
    used.convert(1, in.data(), out.data(), int32_t(in.size()));
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(AllRatios, ResamplerRatio, ::testing::ValuesIn(ratioCases()),
                         [](const ::testing::TestParamInfo<RatioCase>& info) { return ratioName(info.param); });

TEST(Resampler, InterpolationBy2RepeatsARampThreeInputsLate)
{
    Resampler_DSP r(1);
    r.select(1, 2, true);
    std::vector<float> in(20);
    for (std::size_t k = 0; k < in.size(); ++k)
        in[k] = float(k);
    std::vector<float> out(40);
    r.convert(0, in.data(), out.data(), int32_t(in.size()));
    for (std::size_t k = 6; k < in.size(); ++k) {
        EXPECT_FLOAT_EQ(out[2 * k], float(k) - 3.0f) << "input " << k;
        EXPECT_FLOAT_EQ(out[2 * k + 1], float(k) - 3.0f) << "input " << k;
    }
}

TEST(Resampler, DecimationBy3CarriesTheLastInputIntoTheNextCall)
{
    Resampler_DSP r(1);
    r.select(3, 1, true);
    const float first[6] = {1, 2, 3, 4, 5, 6};
    const float second[6] = {7, 8, 9, 10, 11, 12};
    float out[2] = {};
    r.convert(0, first, out, 6);
    EXPECT_FLOAT_EQ(out[1], float(0.3333 * (4 + 5 + 0.5 * (3 + 6))));
    r.convert(0, second, out, 6);
    EXPECT_FLOAT_EQ(out[0], float(0.3333 * (7 + 8 + 0.5 * (6 + 9))));
    EXPECT_FLOAT_EQ(out[1], float(0.3333 * (10 + 11 + 0.5 * (9 + 12))));
}

TEST(Resampler, DecimationBy4ImpulseEntersTwoPeriods)
{
    Resampler_DSP r(1);
    r.select(4, 1, true);
    const float in[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    float out[2] = {};
    r.convert(0, in, out, 8);
    EXPECT_FLOAT_EQ(out[0], 0.04225f);
    EXPECT_FLOAT_EQ(out[1], 0.20775f);
}

TEST(Resampler, SelectReducesTheRatio)
{
    struct Case
    {
        int32_t inputs, outputs, reducedIn, reducedOut;
    };
    const Case cases[] = {
        {2, 4, 1, 2}, {6, 2, 3, 1}, {8, 6, 4, 3}, {9, 12, 3, 4}, {96000, 48000, 2, 1},
        {44100, 44100, 1, 1}, {-2, -6, 1, 3}, {12, 3, 4, 1},
    };
    for (const Case& c : cases) {
        for (bool replace : {true, false}) {
            Resampler_DSP reduced(1);
            Resampler_DSP direct(1);
            reduced.select(3, 2, !replace);
            reduced.select(c.inputs, c.outputs, replace);
            direct.select(c.reducedIn, c.reducedOut, replace);
            EXPECT_EQ(reduced.routine(), direct.routine())
                << c.inputs << ":" << c.outputs << (replace ? " replace" : " accumulate");
        }
    }
}

TEST(Resampler, UnknownRatioKeepsTheRoutineAndTheStates)
{
    Resampler_DSP r(2);
    r.select(3, 4, true);
    const std::vector<float> in = randomSignal(12, 41);
    std::vector<float> out(16);
    r.convert(1, in.data(), out.data(), 12);
    const std::vector<float> stateBefore(r.state(1), r.state(1) + Resampler_DSP::stateSize);
    const Resampler_DSP::Routine before = r.routine();

    for (auto [inputs, outputs] : {std::pair{5, 4}, {1, 5}, {0, 3}, {-1, 2}, {6, 1}}) {
        r.select(inputs, outputs, false);
        EXPECT_EQ(r.routine(), before) << inputs << ":" << outputs;
    }
    EXPECT_THROW(r.select(3, 0, false), boost::bad_rational);
    EXPECT_EQ(r.routine(), before);
    // Selecting a known ratio does not touch the states either.
    r.select(2, 1, true);
    EXPECT_EQ(std::vector<float>(r.state(1), r.state(1) + Resampler_DSP::stateSize), stateBefore);
}

TEST(Resampler, StartsAsAccumulatingOneToOneWithClearedStates)
{
    Resampler_DSP r(16);
    EXPECT_EQ(r.channelCount(), 16);
    for (int32_t ch = 0; ch < 16; ++ch)
        for (int32_t s = 0; s < Resampler_DSP::stateSize; ++s)
            EXPECT_EQ(r.state(ch)[s], 0.0f);
    const float in[3] = {0.25f, -0.5f, 2.0f};
    float out[3] = {1.0f, 1.0f, 1.0f};
    r.convert(0, in, out, 3);
    EXPECT_FLOAT_EQ(out[0], 1.25f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
}

// The host pairs an input converter q:p with an output converter p:q. Going
// there and back keeps a low sine at its frequency and level, delayed by the
// two latencies together.
TEST(Resampler, HostRatioPairsRoundTripASine)
{
    const int32_t pairs[][2] = {{2, 1}, {3, 2}, {4, 3}, {3, 1}, {4, 1}, {1, 2}, {2, 3}, {3, 4}, {1, 3}, {1, 4}};
    const double w = 2.0 * M_PI * 0.005;
    std::vector<float> in(signalLength * 2);
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>(std::sin(w * double(n)));
    for (const auto& pq : pairs) {
        const int32_t q = pq[0], p = pq[1];
        Resampler_DSP toEngine(1), toHost(1);
        toEngine.select(q, p, true);
        toHost.select(p, q, true);
        std::vector<float> mid(in.size() / std::size_t(q) * std::size_t(p));
        std::vector<float> back(in.size());
        toEngine.convert(0, in.data(), mid.data(), int32_t(in.size()));
        toHost.convert(0, mid.data(), back.data(), int32_t(mid.size()));

        // Least-squares level and delay of the sine in the second half.
        double sc = 0.0, ss = 0.0;
        const std::size_t start = back.size() / 2;
        for (std::size_t n = start; n < back.size(); ++n) {
            sc += back[n] * std::cos(w * double(n));
            ss += back[n] * std::sin(w * double(n));
        }
        const double count = double(back.size() - start);
        const double level = 2.0 * std::hypot(sc, ss) / count;
        const double delay = -std::atan2(sc, ss) / w;
        EXPECT_NEAR(level, 1.0, 0.01) << q << ":" << p;
        EXPECT_GT(delay, -0.5) << q << ":" << p;
        EXPECT_LT(delay, 12.0) << q << ":" << p;
    }
}

} // namespace
