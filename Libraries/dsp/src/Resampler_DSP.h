#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Fixed-ratio sample-rate converter for blocks of float samples.
//
// Eleven ratios (inputs : outputs) have a hand-written routine each: 1:1, 2:1,
// 1:2, 3:1, 1:3, 3:2, 2:3, 4:1, 1:4, 4:3 and 3:4. A routine is a short
// decimation or interpolation filter that keeps a few samples of one channel
// in that channel's state between calls; every routine exists in a replace
// mode (stores its outputs) and an accumulate mode (adds them to what the
// output already holds).
//
// A call converts one channel: routine()(in, out, count, state(c)). count
// should be a whole number of periods of the ratio; then count * b / a
// outputs are written from out[0]. Inputs that do not complete a period only
// update the state, and the next call starts again at phase 0.
//
// The routines allocate nothing, lock nothing and never throw, so they may run
// on the audio thread. select() and reset() are configuration calls.
class Resampler_DSP
{
public:
    using Routine = void (*)(const float* in, float* out, int32_t count, float* state);

    // Six floats per channel; each routine uses the first few.
    static constexpr int32_t stateSize = 6;
    using ChannelState = std::array<float, stateSize>;

    // Allocates the channel states (all 0) and selects 1:1 in accumulate mode.
    explicit Resampler_DSP(int32_t channelCount);

    // Reduces inputs : outputs to lowest terms and selects that ratio's routine
    // in the given mode. A ratio without a routine keeps the current one; the
    // states are never touched. outputs == 0 throws boost::bad_rational, so a
    // caller that may pass 0 must catch it (never on the audio thread).
    void select(int32_t inputs, int32_t outputs, bool replace);

    // Clears all six floats of every channel's state.
    void reset();

    Routine routine() const { return routine_; }
    float* state(int32_t channel) { return states_[static_cast<std::size_t>(channel)].data(); }
    const float* state(int32_t channel) const { return states_[static_cast<std::size_t>(channel)].data(); }
    int32_t channelCount() const { return channelCount_; }

    // The same call as routine()(in, out, count, state(channel)).
    void convert(int32_t channel, const float* in, float* out, int32_t count)
    {
        routine_(in, out, count, state(channel));
    }

private:
    Routine routine_;
    std::vector<ChannelState> states_;
    int32_t channelCount_;
};
