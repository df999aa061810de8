// The vocoder core's MIDI learn maps: its own "QD MIDI v1.0" map followed by
// those of the compressor, the gain trim and both effect slots.
#include "FuzzReader.h"
#include "churns/LumivantVocoder.h"

namespace {

struct VocoderMidiChunk
{
    struct Object
    {
        Object() : core(nullptr, nullptr, 1024, 2, 44100.0, 2) {}
        LumivantVocoder core;
    };
    // Each map is written with its 127 entries whatever count it was stored
    // with (entries past the count keep their values, entries past 127 are
    // dropped).
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(2, [](Object& o, int v) {
            if (v == 0)
                return;
            o.core.setFxType(4, 0);
            o.core.setFxType(9, 1);
            // Learn controllers 20 and 21 for parameters 2 and 5.
            for (const auto& [cc, parameter] : {std::pair{20, 2}, std::pair{21, 5}}) {
                o.core.setLearn(parameter, true);
                o.core.controller(cc, 64);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.core.setMidiChunk(s) != 0; }
    static void write(Object& o, Stream_GP& s) { o.core.getMidiChunk(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(VocoderMidiChunk)
