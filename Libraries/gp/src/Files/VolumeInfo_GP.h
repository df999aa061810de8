#pragma once

#include <cstdint>
#include <string>

// One volume of the machine. Here a volume is a mount point given as a
// folder text ending in '/' (the root "/", the user's home folder); there are
// no drive letters, so driveLetter is 0.
struct VolumeInfo_GP
{
    static constexpr std::uint32_t kKindFixed = 1; // fixed disk or RAM disk
    static constexpr std::uint32_t kKindCdRom = 2;
    static constexpr std::uint32_t kKindRemovable = 4;
    static constexpr std::uint32_t kKindRemote = 8;

    std::string root;
    std::uint32_t kindFlags = 0; // 0: anything else
    std::int32_t driveLetter = 0;
};
