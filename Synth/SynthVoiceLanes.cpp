#include "Synth/SynthVoiceLanes.h"

void SynthVoiceLanes::take(int voice, const SynthVoice& from)
{
    Group& g = groups[voice / width];
    const int lane = voice % width;
    forEachSampleField(g, from, [lane](auto& lanes, const auto& value) { lanes[lane] = value; });
    if (from.isSounding())
        live |= 1u << voice;
    else
        live &= ~(1u << voice);
}

void SynthVoiceLanes::give(int voice, SynthVoice& to) const
{
    const Group& g = groups[voice / width];
    const int lane = voice % width;
    forEachSampleField(g, to, [lane](const auto& lanes, auto& value) { value = lanes[lane]; });
}

SynthVoiceLanes::Lanes::M SynthVoiceLanes::laneMask(std::uint32_t lanes)
{
    Lanes::M m;
    for (int l = 0; l < width; ++l)
        m[l] = (lanes >> l & 1u) != 0 ? -1 : 0;
    return m;
}

void SynthVoiceLanes::endLanes(int group, std::uint32_t ended, SynthVoice* const* voices)
{
    for (int l = 0; l < width; ++l) {
        if (!(ended >> l & 1u))
            continue;
        const int v = group * width + l;
        if (voices[v])
            give(v, *voices[v]);
        live &= ~(1u << v);
    }
}

int SynthVoiceLanes::renderOscillators(int groupsUsed, int n, const RunContext& c, SynthVoice* const* voices,
                                       F (*out)[maxRun])
{
    // The oscillators first for the whole run, then the filter and the
    // envelope: each loop keeps fewer values at hand. A voice that ends
    // inside the run has its oscillators run on to the run's end, which
    // nothing hears (its next start resets them).
    const SynthVoiceSampleSettings<Lanes> s(*c.settings, c.twoOverRate, c.dcCoefficient, c.fastCoefficient,
                                            c.silenceThreshold);
    F signals[groupCount][maxRun];
    Lanes::M liveMask[groupCount];
    for (int g = 0; g < groupsUsed; ++g)
        liveMask[g] = laneMask(live >> (g * width) & laneBits);
    for (int g = 0; g < groupsUsed; ++g) {
        if (!isGroupLive(g))
            continue;
        Group v = groups[g];
        for (int i = 0; i < n; ++i)
            signals[g][i] = oscillatorSample<Lanes>(v, s, liveMask[g]);
        groups[g] = v;
    }
    return render(groupsUsed, n, c, voices, out,
                  [&signals](const SynthVoiceSampleSettings<Lanes>&, int i, int g, std::uint32_t) {
                      return signals[g][i];
                  });
}
