#pragma once

#include <cstdint>

#include "Synth/SynthVoice.h"
#include "Synth/SynthVoiceSamples.h"
#include "Synth/Synthesizer.h"

// The unit's voices side by side while a block renders: the per-sample
// state (SynthVoiceSamples) of up to 32 voices in eight groups of four
// lanes, voice v in lane v % 4 of group v / 4, so that the per-sample work
// of four voices runs as one.
//
// A voice is live while it sounds. While a block renders, the lanes hold
// the live voices' state and the SynthVoice objects that of the others:
// the unit takes a voice into its lane when it starts to sound or at the
// block's start (take), and gives it back to its object before anything
// else reads or changes the voice (give): at its control period, a note on
// or off, the block's end, and at the very sample it ends, so that an
// ended voice keeps the envelope and filter state it ended with (its
// oscillators may have run on to the end of the run, which nothing hears:
// a start resets them). Lanes that are not live are computed along with
// their group but are never given back and add nothing to the mix.
class SynthVoiceLanes
{
public:
    using Lanes = QuadLanes;
    using F = Lanes::F;
    using Group = SynthVoiceSamples<Lanes>;
    static constexpr int width = Lanes::count;
    static constexpr int groupCount = Synthesizer::maxVoices / width;
    // The longest run of samples rendered at once: one control period.
    static constexpr int maxRun = 64;

    // What the per-sample work reads that is the same for every voice.
    struct RunContext
    {
        const SynthVoiceSettings* settings = nullptr;
        float twoOverRate = 0.0f;
        float dcCoefficient = 0.0f;
        float fastCoefficient = 0.0f;
        float silenceThreshold = 0.001f;
    };

    // Voice v's state into its lane; live when it sounds.
    void take(int voice, const SynthVoice& from);
    // Voice v's state from its lane into its object.
    void give(int voice, SynthVoice& to) const;
    // No voice live (the block's start).
    void clear() { live = 0; }
    bool isLive(int voice) const { return (live >> voice & 1u) != 0; }
    bool isGroupLive(int group) const { return (live >> (group * width) & laneBits) != 0; }

    // Renders n samples (at most maxRun) of the first `groupsUsed` groups,
    // sample by sample and within a sample group by group, so that the
    // groups' chains of dependent operations run side by side. The voices
    // play the oscillators, or, with `source`, a signal the caller gives
    // (source(group, laneBits) -> F, called once per sample and group for
    // the lanes that sound, in the order of the voices, and never for a
    // voice after the sample it ends). out[g][i] gets each
    // lane's output, 0 in lanes that do not sound. A voice that ends is given
    // back to voices[v] at that sample. Answers the number of samples
    // through which some voice sounded.
    int renderOscillators(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices, F (*out)[maxRun]);
    template <class Source>
    int renderSignal(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices, F (*out)[maxRun],
                     Source&& source);

private:
    static constexpr std::uint32_t laneBits = (1u << width) - 1u;

    template <class Source>
    int render(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices, F (*out)[maxRun],
               Source&& source);
    static Lanes::M laneMask(std::uint32_t lanes);
    // The lanes of `ended` (a lane mask) given back, and no longer live.
    void endLanes(int group, std::uint32_t ended, SynthVoice* const* voices);

    Group groups[groupCount];
    std::uint32_t live = 0; // bit v: voice v is live
};

template <class Source>
int SynthVoiceLanes::render(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices, F (*out)[maxRun],
                            Source&& source)
{
    const SynthVoiceSampleSettings<Lanes> s(*c.settings, c.twoOverRate, c.dcCoefficient, c.fastCoefficient,
                                            c.silenceThreshold);
    const F zero = Lanes::splat(0.0f);
    std::uint32_t lanes[groupCount];
    Lanes::M liveMask[groupCount];
    for (int g = 0; g < groupsUsed; ++g) {
        lanes[g] = live >> (g * width) & laneBits;
        liveMask[g] = laneMask(lanes[g]);
    }
    int through = 0;
    for (int i = 0; i < n; ++i) {
        for (int g = 0; g < groupsUsed; ++g) {
            if (!lanes[g]) {
                out[g][i] = zero;
                continue;
            }
            through = i + 1;
            Group& v = groups[g];
            const Lanes::M sounding = (v.envState != 0) & liveMask[g];
            const F signal = source(s, i, g, lanes[g]);
            const F y = finishSample<Lanes>(v, s, signal, liveMask[g]);
            out[g][i] = Lanes::select(sounding, y, zero);
            const Lanes::M ended = Lanes::andNot(sounding, v.envState != 0);
            if (Lanes::any(ended)) {
                std::uint32_t bits = 0;
                for (int l = 0; l < width; ++l)
                    bits |= ended[l] != 0 ? 1u << l : 0u;
                endLanes(g, bits, voices);
                lanes[g] &= ~bits;
                liveMask[g] = laneMask(lanes[g]);
            }
        }
    }
    return through;
}

template <class Source>
int SynthVoiceLanes::renderSignal(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices,
                                  F (*out)[maxRun], Source&& source)
{
    return render(groupsUsed, n, c, voices, out,
                  [&source](const SynthVoiceSampleSettings<Lanes>&, int, int group, std::uint32_t bits) {
                      return source(group, bits);
                  });
}
