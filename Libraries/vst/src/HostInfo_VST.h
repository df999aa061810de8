#pragma once

#include <cstdint>

class AudioEffectX;

// Which host has loaded the plug-in: its product string and vendor version,
// a host id derived from them, and the capabilities the host did not deny.
struct HostInfo_VST
{
    enum HostId : std::int32_t
    {
        notDetected = 0,
        zivada = 1,       // "ZIVADA"
        deZed = 2,        // "DE-ZEd"
        cubase = 10,      // "Cubase VST", vendor version up to 3700
        cubaseLater = 11, // "Cubase VST" above 3700
        logic = 30,       // "Logic"
        otherHost = 99
    };

    // Bits of canDoMask, in the order the host is asked.
    static constexpr int capabilityCount = 16;
    static const char* const capabilityTexts[capabilityCount];

    std::int32_t hostId = notDetected;
    char product[80] = {};
    std::int32_t vendorVersion = 0;
    std::uint32_t canDoMask = 0;

    // Asks the effect's host. Without an effect: not detected, no product,
    // version 0 (the mask is left as it is).
    void detect(AudioEffectX* effect);
};
