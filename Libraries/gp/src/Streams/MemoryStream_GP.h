#pragma once

#include "Streams/MemoryStorage_GP.h"
#include "Streams/Stream_GP.h"

#include <cstdint>

// A stream that carries its own memory storage (the host chunk is built in
// one). Closed after construction; create or open it before use.
class MemoryStream_GP : public Stream_GP
{
public:
    MemoryStream_GP();
    ~MemoryStream_GP() override;

    // An owned, zero-filled buffer of initialSize bytes (growBy when
    // initialSize is 0) that grows in steps of growBy (0: fixed size).
    bool create(int mode, std::uint32_t initialSize, std::uint32_t growBy);
    // Reads the caller's constant data, which must outlive the stream. The
    // data is read-only whatever mode is asked for: writes fail with the
    // error state.
    bool open(int mode, const void* data, std::uint32_t size);
    bool close();

    MemoryStorage_GP& getMemoryStorage() { return memory; }
    const MemoryStorage_GP& getMemoryStorage() const { return memory; }

private:
    MemoryStorage_GP memory;
};
