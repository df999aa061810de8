// The host chunk of the whole instrument (effSetChunk through the plug-in's
// dispatcher): the byte-order byte, 'BwOs' and the version, then the
// whole-instrument preset with every unit, source, map and the editor.
//
// The input is the chunk as a host hands it back. Seeds: a fresh instance's
// chunk and that of an instance with every part changed, both written by
// the instance itself. Checks (see FuzzInstrument.h): after any chunk,
// accepted or refused, the instance is left running, renders finite audio,
// and its own chunk is accepted again and comes back unchanged.
#include "FuzzInstrument.h"
#include "InstrumentState.h"

namespace {

using fuzz::Bytes;

fuzz::Instrument& instrument()
{
    static fuzz::Instrument one;
    return one;
}

struct HostChunk
{
    static void seeds(std::vector<Bytes>& out)
    {
        fuzz::Instrument& plug = instrument();
        plug.reset();
        out.push_back(plug.chunk());
        testsupport::setNonDefaultState(plug.app());
        out.push_back(plug.chunk());
        for (const Bytes& seed : out) {
            plug.reset();
            fuzz::expect(plug.setChunk(seed.data(), seed.size()) == static_cast<VstIntPtr>(seed.size()),
                         "a seed chunk is refused");
            plug.expectSound();
        }
    }

    static void test(const std::uint8_t* data, std::size_t size)
    {
        fuzz::Instrument& plug = instrument();
        plug.reset();
        const VstIntPtr taken = plug.setChunk(data, size);
        fuzz::expect(taken >= 0 && static_cast<std::size_t>(taken) <= size, "more bytes taken than given");
        plug.expectSound();
    }
};

} // namespace

OSTRUNE_FUZZ_TARGET(HostChunk)
