// The mixer unit's chunk "SibrantMixer V1.3" with its modulation amounts and
// mode (limited to the modes there are when read).
#include "FuzzUnits.h"
#include "Synth/SibrantMixer.h"

namespace {

struct MixerChunk : fuzz::UnitChunk<SibrantMixer, Synthesizer::mixerChunk>
{
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            vary(o, v);
            if (v > 0)
                o.unit.setMode(v == 1 ? SibrantMixer::mixMode : SibrantMixer::soloBMode);
        });
    }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(MixerChunk)
