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
    return render(groupsUsed, n, c, voices, out,
                  [](Group& g, const SynthVoiceSampleSettings<Lanes>& s, Lanes::M live, int, std::uint32_t) {
                      return oscillatorSample<Lanes>(g, s, live);
                  });
}
