#pragma once

#include "Streams/Storage_GP.h"

#include <cstdint>
#include <memory>

// A storage over a block of memory: either an owned buffer that can grow in
// steps of growBy bytes, or a caller's buffer that never grows.
class MemoryStorage_GP : public Storage_GP
{
public:
    MemoryStorage_GP() = default;
    ~MemoryStorage_GP() override;

    // An owned buffer of initialSize bytes (growBy bytes when initialSize is
    // 0), zero-filled. growBy 0 makes it fixed in size. False when the buffer
    // cannot be allocated; the storage is closed then.
    bool create(int mode, std::uint32_t initialSize, std::uint32_t growBy);

    // Works on the caller's buffer, which must outlive the storage; it is
    // neither owned nor grown.
    bool open(int mode, void* data, std::uint32_t size);

    // Works on constant data: opened for reading, every write fails with the
    // error state.
    bool openReadOnly(const void* data, std::uint32_t size);

    // Frees an owned buffer and clears everything. Always succeeds.
    bool close();

    std::uint32_t read(void* data, std::uint32_t n) override;
    std::uint32_t write(const void* data, std::uint32_t n) override;
    std::int32_t tell() override;
    void seek(std::int32_t offset, int origin) override;
    std::int64_t getBytesLeft() override;

    // The buffer, for handing the written bytes on (the host chunk). Null
    // when the storage is closed or holds constant data.
    std::uint8_t* getBuffer() { return writable; }
    const std::uint8_t* getBuffer() const { return writable; }
    // Capacity in bytes (not the count written: see tell).
    std::uint32_t getSize() const { return size; }
    std::uint32_t getGrowBy() const { return growBy; }
    bool ownsBuffer() const { return owned != nullptr; }

private:
    std::unique_ptr<std::uint8_t[]> owned;
    const std::uint8_t* buffer = nullptr; // what reads copy from
    std::uint8_t* writable = nullptr;     // what writes copy to; null for constant data
    std::uint32_t size = 0;
    std::uint32_t growBy = 0;
    std::uint32_t position = 0;

    bool grow(std::uint32_t n);
};
