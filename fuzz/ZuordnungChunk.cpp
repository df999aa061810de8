// One band setting's group patch "zuordnung chunk V1", as the vocoder core
// reads it inside its own chunk.
#include "FuzzReader.h"
#include "churns/Zuordnung.h"

namespace {

struct ZuordnungChunk
{
    struct Object
    {
        Zuordnung patch{16};
    };
    // Targets that are no patching of the groups are read whole and the
    // record becomes one-to-one again.
    static constexpr fuzz::RoundTrip roundTrip = fuzz::RoundTrip::normalised;

    static std::vector<std::unique_ptr<Object>> seedObjects()
    {
        return fuzz::variants<Object>(3, [](Object& o, int v) {
            for (int g = 0; g < 16 && v > 0; ++g) {
                o.patch.setTarget(g, (g * (2 * v + 1)) % 16); // odd strides permute 16 groups
                o.patch.setEnabled(g, (g + v) % 3 != 0);
            }
        });
    }
    static bool read(Object& o, Stream_GP& s) { return o.patch.setChunk(s) != Zuordnung::readFailed; }
    static void write(Object& o, Stream_GP& s) { o.patch.getChunk(s); }
};

} // namespace

OSTRUNE_FUZZ_STREAM_READER(ZuordnungChunk)
