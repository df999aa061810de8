#include "Kolm/MemoryPool.h"

#include <cstring>
#include <new>

#include "Allocators/TryNew_GP.h"

#if defined(OSTRUNE_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

void MemoryPool::ArenaDeleter::operator()(unsigned char* p) const
{
    ::operator delete[](p, std::align_val_t(blockAlignment));
}

MemoryPool::MemoryPool(uint32_t capacityBytes)
{
    blockStart_.reset(tryNewArray_GP<void*>(tableEntries));
    blockSize_.reset(tryNewArray_GP<uint32_t>(tableEntries));
    if (!blockStart_ || !blockSize_) {
        failed_ = true;
        return;
    }

    // The arena is the requested size plus the requested size modulo 16
    // (8 820 286 bytes give 8 820 300); the sizes the engine asks for are
    // budgeted with that rule.
    const uint64_t arenaBytes = uint64_t(capacityBytes) + capacityBytes % 16;
    if (arenaBytes > UINT32_MAX)
        return;
    capacity_ = uint32_t(arenaBytes);
    data_.reset(static_cast<unsigned char*>(
        ::operator new[](capacity_ == 0 ? 1 : capacity_, std::align_val_t(blockAlignment), std::nothrow)));
    if (!data_) {
        capacity_ = 0;
        return;
    }
    std::memset(data_.get(), 0, capacity_);
    std::memset(blockStart_.get(), 0, sizeof(void*) * tableEntries);
    std::memset(blockSize_.get(), 0, sizeof(uint32_t) * tableEntries);
    POOL_POISON(data_.get(), capacity_);
    valid_ = true;
}

MemoryPool::~MemoryPool()
{
    if (data_)
        POOL_UNPOISON(data_.get(), capacity_);
}

void* MemoryPool::alloc(std::size_t bytes)
{
    if (!valid_ || bytes > std::size_t(capacity_ - used_) || blockCount_ >= tableEntries)
        return nullptr;

    unsigned char* block = data_.get() + used_;
    // The recorded size is rounded up so that the next block starts aligned
    // too, but never past the end of the arena: a block that just fits is
    // still handed out.
    const std::size_t rounded = (bytes + blockAlignment - 1) & ~(blockAlignment - 1);
    const uint32_t recorded = uint32_t(rounded < std::size_t(capacity_ - used_) ? rounded : capacity_ - used_);
    blockStart_[blockCount_] = block;
    blockSize_[blockCount_] = recorded;
    ++blockCount_;
    used_ += recorded;

    POOL_UNPOISON(block, bytes);
    std::memset(block, 0, bytes);
    return block;
}

void MemoryPool::reset()
{
    if (!valid_)
        return;
    std::memset(blockStart_.get(), 0, sizeof(void*) * blockCount_);
    std::memset(blockSize_.get(), 0, sizeof(uint32_t) * blockCount_);
    blockCount_ = 0;
    POOL_UNPOISON(data_.get(), capacity_);
    std::memset(data_.get(), 0, capacity_);
    POOL_POISON(data_.get(), capacity_);
    used_ = 0;
}
