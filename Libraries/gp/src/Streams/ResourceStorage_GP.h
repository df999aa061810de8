#pragma once

#include "Streams/MemoryStorage_GP.h"
#include "Streams/Storage_GP.h"

#include <cstdint>
#include <memory>

// A read-only storage over a resource compiled into the library, found by
// its type tag ("FRM", "PICTURE", "PM", "FM", "FNT", ...) and numeric id.
class ResourceStorage_GP : public Storage_GP
{
public:
    ResourceStorage_GP() = default;
    ~ResourceStorage_GP() override;

    // The module handle names the library whose resources are meant; the
    // library has one resource table, so any handle (null too) finds it.
    // False when the library holds no such resource; the storage is closed
    // then.
    bool open(const void* module, std::uint16_t resourceId, const char* resourceType);
    bool close();

    std::uint32_t read(void* data, std::uint32_t n) override;
    // Resource data is read-only: a write fails with the error state.
    std::uint32_t write(const void* data, std::uint32_t n) override;
    std::int32_t tell() override;
    void seek(std::int32_t offset, int origin) override;
    std::int64_t getBytesLeft() override;

private:
    std::unique_ptr<MemoryStorage_GP> inner;
};
