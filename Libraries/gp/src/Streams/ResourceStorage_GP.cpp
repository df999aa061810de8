/*
 * Looks up a compiled-in resource and reads it through an inner read-only memory storage, without
 * copying the bytes. After each read or seek the inner state is copied outward, so callers see end
 * and error as the memory storage sets them.
 */
#include "Streams/ResourceStorage_GP.h"

#include "Allocators/TryNew_GP.h"
#include "Streams/ResourceTable_GP.h"

ResourceStorage_GP::~ResourceStorage_GP()
{
    close();
}

bool ResourceStorage_GP::open(const void*, std::uint16_t resourceId, const char* resourceType)
{
    close();
    const ResourceEntry_GP* entry = ResourceTable_GP::find(resourceType, resourceId);
    // The inner storage counts in 32 bits, so a larger entry is refused rather than cut.
    if (!entry || !entry->data || entry->size > UINT32_MAX)
        return false;
    std::unique_ptr<MemoryStorage_GP> memory(tryNew_GP<MemoryStorage_GP>());
    if (!memory)
        return false;
    memory->openReadOnly(entry->data, static_cast<std::uint32_t>(entry->size));
    inner = std::move(memory);
    mode = kModeRead;
    state = inner->getState();
    return canTransfer();
}

bool ResourceStorage_GP::close()
{
    inner.reset();
    mode = kModeClosed;
    state = kStateClosed;
    return true;
}

std::uint32_t ResourceStorage_GP::read(void* data, std::uint32_t n)
{
    if (!canTransfer() || !inner)
        return 0;
    const std::uint32_t got = inner->read(data, n);
    state = inner->getState();
    return got;
}

std::uint32_t ResourceStorage_GP::write(const void*, std::uint32_t)
{
    if (!canTransfer())
        return 0;
    // Only the outer state changes here; the inner storage never learns of the failed write.
    state = kStateError;
    return 0;
}

std::int32_t ResourceStorage_GP::tell()
{
    if (!isOpen() || !inner)
        return -1;
    return inner->tell();
}

void ResourceStorage_GP::seek(std::int32_t offset, int origin)
{
    if (!isOpen() || !inner)
        return;
    // Tested on the outer state, since after a refused write the inner storage alone would still
    // accept a relative seek.
    if (origin == kSeekCurrent && !canTransfer())
        return;
    inner->seek(offset, origin);
    state = inner->getState();
}

std::int64_t ResourceStorage_GP::getBytesLeft()
{
    if (!canTransfer() || !inner)
        return 0;
    return inner->getBytesLeft();
}
