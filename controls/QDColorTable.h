#pragma once

#include <cstdint>

// The colour ramp of the spectrum displays: 100 levels from a dark teal
// through light cyan and yellow to red, indexed by a level's colour index
// (0 = -99 dB and below, 99 = 0 dB and above). Index 0 is transparent, so a
// silent level draws nothing.
class QDColorTable
{
public:
    static constexpr int entryCount = 100;
    static constexpr std::uint32_t alphaMask = 0xFF000000u;

    // Every palette number gives the same ramp.
    explicit QDColorTable(int palette);
    virtual ~QDColorTable();

    // 0xAARRGGBB of the entry: opaque for 1..99, alpha 0 for index 0; 0 for
    // an index outside 0..99.
    std::uint32_t getColour(int index) const;

private:
    struct Entry
    {
        std::uint8_t red;
        std::uint8_t green;
        std::uint8_t blue;
        std::uint8_t unused;
    };

    Entry entries[entryCount];
};
