#pragma once

#include <cstdint>

// What a registration of file types recorded when it began: its number and
// the lengths of the type and group lists. All three are -1 when no
// registration could be opened. Passed by value.
struct FileTypeRegistration_GP
{
    std::int32_t number = -1;
    std::uint32_t typeCount = UINT32_MAX;
    std::uint32_t groupCount = UINT32_MAX;

    friend bool operator==(const FileTypeRegistration_GP&, const FileTypeRegistration_GP&) = default;
};
