// The MIDI learn map "QD MIDI v1.0" of a MIDI receiver (here an LFO's, as
// every unit, source and effect writes the same map).
#include "Control Rate Modules/LFOModule.h"
#include "FuzzReader.h"

namespace {

struct MidiMapChunk
{
    struct Object
    {
        LFOModule receiver;
    };
    // The map is written with its 127 entries whatever count it was stored
    // with (entries past the count keep their values, entries past 127 are
    // dropped).
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            for (int cc = 0; cc < v * 3; ++cc) {
                o.receiver.setLearn((cc + v) % LFOModule::parameterCount, true);
                o.receiver.controller(cc * 11 % 127, 64);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.receiver.setMidiChunk(s) != 0; }
    static void write(Object& o, Stream_GP& s) { o.receiver.getMidiChunk(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(MidiMapChunk)
