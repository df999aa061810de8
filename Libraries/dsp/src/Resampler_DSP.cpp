#include "Resampler_DSP.h"

#include <boost/rational.hpp>

// Every routine below is written once as a template over how an output value
// is delivered (stored or added), so the two modes cannot drift apart.
//
// The state of a channel is kept in float, the filters run in double. The
// coefficients are the four-digit constants the converter has always used,
// not the fractions they approximate: 3:1 really has a DC gain of 0.9999 and
// the cubic outputs of 3:4 one of 1.0001. Do not "correct" them; hosts have
// heard this converter for years.
//
// Each routine walks whole periods of a inputs (no division, no per-sample
// phase counter). Inputs left over at the end only update the state as their
// phase prescribes and write nothing.

namespace {

struct Replace
{
    static void put(float*& out, double v) { *out++ = static_cast<float>(v); }
};

struct Accumulate
{
    static void put(float*& out, double v) { *out = static_cast<float>(*out + v); ++out; }
};

template <class M>
void convert1to1(const float* in, float* out, int32_t count, float*)
{
    for (int32_t i = 0; i < count; ++i)
        M::put(out, in[i]);
}

// Decimation by 2: weights 0.25, 0.5, 0.25 around each even input.
template <class M>
void convert2to1(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0];
    float s1 = state[1];
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        s0 = in[i];
        const double x = in[i + 1];
        M::put(out, 0.5 * (double(s0) + 0.5 * (double(s1) + x)));
        s1 = in[i + 1];
    }
    if (i < count)
        s0 = in[i];
    state[0] = s0;
    state[1] = s1;
}

// Interpolation by 2. The first output of each input estimates the sample
// three positions back from its even-distance neighbours, the second output is
// that sample itself, so the output holds every input for two samples with
// light smoothing; latency is three inputs.
template <class M>
void convert1to2(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2];
    float s3 = state[3], s4 = state[4], s5 = state[5];
    for (int32_t i = 0; i < count; ++i) {
        const double x = in[i];
        M::put(out, 0.5625 * (double(s4) + double(s2)) - 0.0625 * (double(s0) + x));
        M::put(out, s3);
        s0 = s1;
        s1 = s2;
        s2 = s3;
        s3 = s4;
        s4 = s5;
        s5 = in[i];
    }
    state[0] = s0; state[1] = s1; state[2] = s2;
    state[3] = s3; state[4] = s4; state[5] = s5;
}

// Decimation by 3: 0.5, 1, 1, 0.5 (times 0.3333) over the last input of the
// previous period (s2) and the three of this one.
template <class M>
void convert3to1(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2];
    int32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        s1 = in[i];
        s0 = in[i + 1];
        const double x = in[i + 2];
        M::put(out, 0.3333 * (double(s1) + double(s0) + 0.5 * (double(s2) + x)));
        s2 = in[i + 2];
    }
    if (i < count)
        s1 = in[i];
    if (i + 1 < count)
        s0 = in[i + 1];
    state[0] = s0; state[1] = s1; state[2] = s2;
}

// Interpolation by 3: fixed mixes of the previous and the current input.
template <class M>
void convert1to3(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0];
    for (int32_t i = 0; i < count; ++i) {
        const double x = in[i];
        const double p = s0;
        M::put(out, 0.75 * p + 0.25 * x);
        M::put(out, 0.5 * (p + x));
        M::put(out, 0.25 * p + 0.75 * x);
        s0 = in[i];
    }
    state[0] = s0;
}

template <class M>
void convert3to2(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2];
    int32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        M::put(out, 0.5 * (double(s2) + double(in[i])));
        s1 = in[i];
        s0 = in[i + 1];
        const double x = in[i + 2];
        M::put(out, 0.6667 * (double(s0) + 0.25 * (double(s1) + x)));
        s2 = in[i + 2];
    }
    if (i < count)
        s1 = in[i];
    if (i + 1 < count)
        s0 = in[i + 1];
    state[0] = s0; state[1] = s1; state[2] = s2;
}

template <class M>
void convert2to3(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0];
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        M::put(out, 0.5 * (double(s0) + double(in[i])));
        const double p = in[i];
        const double x = in[i + 1];
        M::put(out, 0.75 * p + 0.25 * x);
        M::put(out, 0.25 * p + 0.75 * x);
        s0 = in[i + 1];
    }
    if (i < count)
        s0 = in[i];
    state[0] = s0;
}

// Decimation by 4: a symmetric seven-tap filter centred on the phase-0 input.
// s0..s2 hold the three inputs before it (from the previous period), s3..s5
// phases 0..2 of this one.
template <class M>
void convert4to1(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2];
    float s3 = state[3], s4 = state[4], s5 = state[5];
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s3 = in[i];
        s4 = in[i + 1];
        s5 = in[i + 2];
        const double x = in[i + 3];
        M::put(out, 0.04225 * (double(s0) + x) + 0.125 * (double(s1) + double(s5))
                        + 0.20775 * (double(s2) + double(s4)) + 0.25 * double(s3));
        s0 = s4;
        s1 = s5;
        s2 = in[i + 3];
    }
    if (i < count)
        s3 = in[i];
    if (i + 1 < count)
        s4 = in[i + 1];
    if (i + 2 < count)
        s5 = in[i + 2];
    state[0] = s0; state[1] = s1; state[2] = s2;
    state[3] = s3; state[4] = s4; state[5] = s5;
}

template <class M>
void convert1to4(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0];
    for (int32_t i = 0; i < count; ++i) {
        const double x = in[i];
        const double p = s0;
        M::put(out, 0.899 * p + 0.101 * x);
        M::put(out, 0.6612 * p + 0.3388 * x);
        M::put(out, 0.3388 * p + 0.6612 * x);
        M::put(out, 0.101 * p + 0.899 * x);
        s0 = in[i];
    }
    state[0] = s0;
}

// 3:4 with four-point cubic weights (at 1/4 and 3/4) and a half-band midpoint.
// s0..s2 hold phases 0..2, s0 and s1 being refreshed within the period.
template <class M>
void convert3to4(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2];
    int32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        double x = in[i];
        M::put(out, -0.0703 * double(s0) + 0.8672 * double(s1) + 0.2266 * double(s2) - 0.0234 * x);
        s0 = in[i];
        x = in[i + 1];
        M::put(out, s2);
        M::put(out, -0.0234 * double(s1) + 0.2266 * double(s2) + 0.8672 * double(s0) - 0.0703 * x);
        s1 = in[i + 1];
        x = in[i + 2];
        M::put(out, 0.5625 * (double(s1) + double(s0)) - 0.0625 * (double(s2) + x));
        s2 = in[i + 2];
    }
    if (i < count)
        s0 = in[i];
    if (i + 1 < count)
        s1 = in[i + 1];
    state[0] = s0; state[1] = s1; state[2] = s2;
}

// 4:3 with four-point cubic weights (at 1/3 and 2/3); the third output of a
// period is the phase-1 input itself.
template <class M>
void convert4to3(const float* in, float* out, int32_t count, float* state)
{
    float s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        double x = in[i];
        M::put(out, -0.0741 * double(s1) + 0.7778 * double(s2) + 0.3333 * double(s3) - 0.037 * x);
        s0 = in[i];
        x = in[i + 1];
        M::put(out, -0.037 * double(s2) + 0.3333 * double(s3) + 0.7778 * double(s0) - 0.0741 * x);
        M::put(out, x);
        s1 = in[i + 1];
        s2 = in[i + 2];
        s3 = in[i + 3];
    }
    if (i < count)
        s0 = in[i];
    if (i + 1 < count)
        s1 = in[i + 1];
    if (i + 2 < count)
        s2 = in[i + 2];
    state[0] = s0; state[1] = s1; state[2] = s2; state[3] = s3;
}

struct RatioRoutines
{
    int32_t inputs;
    int32_t outputs;
    Resampler_DSP::Routine replace;
    Resampler_DSP::Routine accumulate;
};

#define RESAMPLER_ENTRY(a, b) \
    { a, b, &convert##a##to##b<Replace>, &convert##a##to##b<Accumulate> }

constexpr RatioRoutines ratioTable[] = {
    RESAMPLER_ENTRY(1, 1),
    RESAMPLER_ENTRY(2, 1),
    RESAMPLER_ENTRY(1, 2),
    RESAMPLER_ENTRY(3, 1),
    RESAMPLER_ENTRY(1, 3),
    RESAMPLER_ENTRY(3, 2),
    RESAMPLER_ENTRY(2, 3),
    RESAMPLER_ENTRY(4, 3),
    RESAMPLER_ENTRY(3, 4),
    RESAMPLER_ENTRY(1, 4),
    RESAMPLER_ENTRY(4, 1),
};

#undef RESAMPLER_ENTRY

} // namespace

Resampler_DSP::Resampler_DSP(int32_t channelCount)
    : routine_(&convert1to1<Accumulate>),
      states_(channelCount > 0 ? static_cast<std::size_t>(channelCount) : 0u, ChannelState{}),
      channelCount_(channelCount > 0 ? channelCount : 0)
{
}

void Resampler_DSP::select(int32_t inputs, int32_t outputs, bool replace)
{
    // Throws boost::bad_rational for outputs == 0, before anything changes.
    const boost::rational<int> ratio(inputs, outputs);
    for (const RatioRoutines& entry : ratioTable) {
        if (entry.inputs == ratio.numerator() && entry.outputs == ratio.denominator()) {
            routine_ = replace ? entry.replace : entry.accumulate;
            return;
        }
    }
}

void Resampler_DSP::reset()
{
    for (ChannelState& s : states_)
        s.fill(0.0f);
}
