/*
 * Owns or borrows the storage of one spectrum and fixes its byte capacity at construction. Later
 * copies may change the type and sizes but never reallocate, so they are measured against that
 * capacity.
 */
#include "Kolm/SpectrumBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Kolm/ElementRoutines.h"
#include "Kolm/MemoryPool.h"

namespace {
constexpr std::align_val_t heapAlignment{MemoryPool::blockAlignment};
}

SpectrumBuffer::SpectrumBuffer(int32_t size, int16_t sampleType, MemoryPool* pool)
    : sampleType_(sampleType), size_(size > 0 ? size : 0), halfSize_(size_ / 2), pool_(pool)
{
    const std::size_t bytes = std::size_t(size_) * std::size_t(elementSize(sampleType));
    if (bytes == 0)
        return;
    if (pool) {
        data_ = pool->alloc(bytes);
    } else {
        data_ = ::operator new(bytes, heapAlignment, std::nothrow);
        if (data_)
            std::memset(data_, 0, bytes);
    }
    if (data_) {
        capacityBytes_ = bytes;
        valid_ = true;
    }
}

SpectrumBuffer::~SpectrumBuffer()
{
    // Pool memory goes back when the pool resets; heap memory must be freed with the alignment it
    // was allocated with.
    if (!pool_ && data_)
        ::operator delete(data_, heapAlignment);
}

void SpectrumBuffer::copyFrom(const SpectrumBuffer& other)
{
    if (&other == this || !data_)
        return;
    const std::size_t elem = std::size_t(elementSize(other.sampleType_));
    const std::size_t wanted = std::size_t(other.size_) * elem;

    // A source without storage carries valid false, so this buffer turns invalid while its old
    // bytes stay.
    valid_ = other.valid_;
    sampleType_ = other.sampleType_;
    if (wanted <= capacityBytes_) {
        size_ = other.size_;
        halfSize_ = other.halfSize_;
    } else {
        // The source is larger than this buffer: keep what fits, and let the
        // sizes describe what this buffer really holds.
        size_ = int32_t(capacityBytes_ / elem);
        halfSize_ = size_ / 2;
    }
    const std::size_t bytes = std::size_t(size_) * elem;
    if (other.data_ && bytes)
        std::memcpy(data_, other.data_, bytes);
}
