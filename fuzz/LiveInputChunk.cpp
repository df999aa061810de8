// The live input unit's chunk "SibrantLiveInput V1.3" with its modulation amounts.
#include "FuzzReader.h"
#include "FuzzUnits.h"
#include "Synth/SibrantLiveInput.h"

namespace {

struct LiveInputChunk
{
    struct Object
    {
        Object()
        {
            unit.setup(512, 44100.0f, 1);
            rows.addTo(unit);
        }
        fuzz::SourceRows rows;
        SibrantLiveInput unit;
    };
    // Parameters are clamped to 0..1, non-finite amounts become 0, and an
    // earlier modulation format is written in the current one.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::unique_ptr<Object> make() { return std::make_unique<Object>(); }
    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        std::vector<std::unique_ptr<Object>> objects;
        for (int v = 0; v < 3; ++v) {
            auto o = make();
            if (v > 0) {
                for (int i = 0; i < SibrantLiveInput::parameterCount; ++i)
                    o->unit.setParameter(i, fuzz::spread(v * 29 + i));
                o->rows.vary(o->unit, v);
            }
            objects.push_back(std::move(o));
        }
        return objects;
    }
    static bool read(Object& o, Stream_GP& s) { return o.unit.setChunk(s, Synthesizer::liveInputChunk) != 0; }
    static void write(Object& o, Stream_GP& s) { o.unit.getChunk(s, Synthesizer::liveInputChunk); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(LiveInputChunk)
