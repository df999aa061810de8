// The modulation amounts "SynthModsChunkv1.1" (and the earlier v1.0) that
// every unit, effect and the core carry inside their own chunks.
#include "FuzzReader.h"
#include "FuzzUnits.h"

namespace {

// A destination of eight targets, with a row for every source.
class Destination : public ControlRateMatrix
{
public:
    int numTargets() const override { return 8; }
    void copyPlainParameters(ModulationRow*) override {}
};

struct ModsChunk
{
    struct Object
    {
        Object() { rows.addTo(destination); }
        fuzz::SourceRows rows;
        Destination destination;
    };
    // The stored target count is not used (the destination's own rules), a
    // non-finite amount becomes 0, and v1.0 is written as v1.1.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            if (v > 0)
                o.rows.vary(o.destination, v);
        });
    }
    // The reader's answer only tells the two formats apart: an unknown
    // header is seen by the peek its callers make, data cut short in the
    // stream, as the enclosing chunk readers see them.
    static bool read(Object& o, Stream_GP& s)
    {
        if (!ControlRateMatrix::isModsChunkNext(s))
            return false;
        o.destination.setModsChunk(s);
        return !s.hasFailed();
    }
    static void write(Object& o, Stream_GP& s) { o.destination.getModsChunk(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(ModsChunk)
