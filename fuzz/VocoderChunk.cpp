// The vocoder core's chunk "BWKR_CHURN_DATA-VER-6": group settings, effect
// slots with their effects' parameters, the group patches (one Zuordnung per
// band setting) and the modulation amounts.
#include "FuzzReader.h"
#include "FuzzUnits.h"
#include "churns/LumivantVocoder.h"

namespace {

struct VocoderChunk
{
    static constexpr int32_t kind = 8;
    struct Object
    {
        Object() : core(nullptr, nullptr, 1024, 2, 44100.0, 2) { rows.addTo(core); }
        fuzz::SourceRows rows;
        LumivantVocoder core;
    };
    // Values are clamped to their ranges, a damaged patch becomes one-to-one,
    // and an earlier modulation format is written in the current one.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v == 0)
                return;
            o.core.setFxType(v * 3, 0);
            o.core.setFxType(v * 5, 1);
            o.core.setFxEnabled(0, true);
            o.core.setMode(v);
            o.core.setGroupVocoding(v == 1);
            o.core.setCompressorOn(v == 2);
            o.core.setGroupOffset(0, fuzz::spread(v));
            o.core.setGroupBandwidth(1, fuzz::spread(v + 3));
            o.core.setBandCount(v == 1 ? 8 : 32);
            o.rows.vary(o.core, v);
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.core.setChunk(s, kind) != 0; }
    static void write(Object& o, Stream_GP& s) { o.core.getChunk(s, kind); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(VocoderChunk)
