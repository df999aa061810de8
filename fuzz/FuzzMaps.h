#pragma once

// The resource maps ("PM" of the picture manager, "FM" of the font manager)
// as their two targets read them.

#include "FuzzReader.h"

namespace fuzz {

template <class Manager>
struct ResourceMap
{
    // A damaged record drops the holders read so far, and the map is written
    // with ascending ids; a holder's record comes back as the holder keeps it
    // (the font holder's word is written 0).
    static constexpr RoundTrip roundTrip = RoundTrip::normalised;

    static bool read(Manager& m, Stream_GP& s) { return m.read(s); }
    static void write(Manager& m, Stream_GP& s) { m.write(s); }
};

} // namespace fuzz
