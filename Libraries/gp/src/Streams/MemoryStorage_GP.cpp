#include "Streams/MemoryStorage_GP.h"

#include "Allocators/TryNew_GP.h"

#include <cstring>

MemoryStorage_GP::~MemoryStorage_GP()
{
    close();
}

bool MemoryStorage_GP::create(int openMode, std::uint32_t initialSize, std::uint32_t growStep)
{
    close();
    const std::uint32_t bytes = initialSize != 0 ? initialSize : growStep;
    owned.reset(tryNewArray_GP<std::uint8_t>(bytes));
    if (!owned)
        return false;
    // Zero-filled, so that a read of capacity never written sees zeros.
    std::memset(owned.get(), 0, bytes);
    buffer = writable = owned.get();
    size = bytes;
    growBy = growStep;
    position = 0;
    mode = static_cast<std::uint32_t>(openMode);
    state = kStateOpen;
    return true;
}

bool MemoryStorage_GP::open(int openMode, void* data, std::uint32_t bytes)
{
    close();
    buffer = writable = static_cast<std::uint8_t*>(data);
    size = data ? bytes : 0;
    growBy = 0;
    position = 0;
    mode = static_cast<std::uint32_t>(openMode);
    state = kStateOpen;
    return true;
}

bool MemoryStorage_GP::openReadOnly(const void* data, std::uint32_t bytes)
{
    close();
    buffer = static_cast<const std::uint8_t*>(data);
    writable = nullptr;
    size = data ? bytes : 0;
    growBy = 0;
    position = 0;
    mode = kModeRead;
    state = kStateOpen;
    return true;
}

bool MemoryStorage_GP::close()
{
    owned.reset();
    buffer = nullptr;
    writable = nullptr;
    size = 0;
    growBy = 0;
    position = 0;
    mode = kModeClosed;
    state = kStateClosed;
    return true;
}

std::uint32_t MemoryStorage_GP::read(void* data, std::uint32_t n)
{
    if (!canTransfer())
        return 0;
    if (n > size - position) {
        n = size - position;
        state = kStateError;
    }
    if (n != 0) {
        std::memcpy(data, buffer + position, n);
        position += n;
    }
    if (position >= size && state != kStateError)
        state = kStateEnd;
    return n;
}

// Replaces the owned buffer by one of position + n + growBy bytes. Only the
// bytes before the position are carried over: the write that asked for the
// growth overwrites what follows (anything written beyond the end of that
// write before a backward seek is therefore lost, as callers expect).
bool MemoryStorage_GP::grow(std::uint32_t n)
{
    if (!owned || growBy == 0)
        return false;
    const std::uint64_t wanted = std::uint64_t(position) + n + growBy;
    if (wanted > UINT32_MAX)
        return false;
    std::uint8_t* bigger = tryNewArray_GP<std::uint8_t>(wanted);
    if (!bigger)
        return false;
    if (position != 0)
        std::memcpy(bigger, owned.get(), position);
    std::memset(bigger + position, 0, wanted - position);
    owned.reset(bigger);
    buffer = writable = bigger;
    size = static_cast<std::uint32_t>(wanted);
    return true;
}

std::uint32_t MemoryStorage_GP::write(const void* data, std::uint32_t n)
{
    if (!canTransfer())
        return 0;
    if (!writable) {
        state = kStateError;
        return 0;
    }
    if (n > size - position) {
        if (grow(n)) {
            state = kStateOpen;
        } else {
            // Fixed buffer, or the bigger one cannot be had: keep the old
            // buffer and write what fits.
            n = size - position;
            state = kStateError;
        }
    }
    if (n != 0) {
        std::memcpy(writable + position, data, n);
        position += n;
    }
    if (position >= size && state != kStateError)
        state = kStateEnd;
    return n;
}

std::int32_t MemoryStorage_GP::tell()
{
    if (!isOpen())
        return -1;
    return static_cast<std::int32_t>(position);
}

// Seeking exactly to the end is refused: the target must lie inside the
// buffer. Readers rely on this (a seek to the end sets the error state).
void MemoryStorage_GP::seek(std::int32_t offset, int origin)
{
    if (!isOpen())
        return;
    std::int64_t target;
    switch (origin) {
    case kSeekStart:
        target = offset;
        break;
    case kSeekCurrent:
        if (!canTransfer())
            return;
        target = std::int64_t(position) + offset;
        break;
    case kSeekEnd:
        target = std::int64_t(size) + offset;
        break;
    default:
        return;
    }
    if (target < 0 || target >= std::int64_t(size)) {
        state = kStateError;
        return;
    }
    position = static_cast<std::uint32_t>(target);
    if (!canTransfer())
        state = kStateOpen;
}

std::int64_t MemoryStorage_GP::getBytesLeft()
{
    if (!canTransfer())
        return 0;
    return std::int64_t(size) - position;
}
