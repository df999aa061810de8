/*
 * Moves a block of elements into a private buffer and back out, through a pair of element routines
 * or by plain copying. The constructor settles the mode: it sizes the buffer, picks the routines
 * and sets valid_ only where set-up succeeds. convertBack reads whatever convert, or a caller
 * writing through buffer(), last left there.
 */
#include "Kolm/FormatConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Kolm/MemoryPool.h"

namespace {
constexpr std::align_val_t heapAlignment{MemoryPool::blockAlignment};
}

FormatConverter::FormatConverter(int16_t fromType, int16_t toType, uint32_t count, bool copy,
                                 MemoryPool* pool)
    : copy_(copy), fromType_(fromType), toType_(toType), count_(count)
{
    if (fromType == toType) {
        if (!copy) {
            valid_ = true;  // pass-through
            return;
        }
        valid_ = allocate(uint64_t(count) * uint64_t(elementSize(fromType)), pool);
        return;
    }

    // Room for the wider side: 512 elements from float to 16-bit take 2048 bytes, not 1024.
    const int widest = std::max(elementSize(fromType), elementSize(toType));
    if (!allocate(uint64_t(count) * uint64_t(widest), pool))
        return;

    if (fromType == 0) {
        switch (toType) {
        case 1: forward_ = floatToInt16Truncated; backward_ = int16ToFloat; break;
        case 2: forward_ = floatToInt16Rounded; backward_ = uint16ToFloat; break;
        case 4: forward_ = floatToInt32Rounded; backward_ = uint32ToFloat; break;
        case -1:
        case -2: forward_ = floatToDouble; backward_ = doubleToFloat; break;
        case 3:
        case 5:
        // The buffer is already allocated here, and the destructor still frees it if it came from
        // the heap.
        case 6: return;  // no converter for these storage types
        default: break;  // valid, without routines
        }
        valid_ = true;
        return;
    }
    if (fromType >= -2 && fromType <= 6)
        return;  // only conversions from float exist
    valid_ = true;
}

FormatConverter::~FormatConverter()
{
    if (!fromPool_ && buffer_)
        ::operator delete(buffer_, heapAlignment);
}

bool FormatConverter::allocate(uint64_t bytes, MemoryPool* pool)
{
    // The size arrives as a 64-bit product, so an oversized block is refused instead of wrapping
    // to a small one.
    if (bytes == 0 || bytes > UINT32_MAX)
        return false;
    if (pool) {
        buffer_ = pool->alloc(bytes);
        fromPool_ = true;
    } else {
        buffer_ = ::operator new(bytes, heapAlignment, std::nothrow);
        if (buffer_)
            std::memset(buffer_, 0, bytes);
    }
    return buffer_ != nullptr;
}

void* FormatConverter::convert(const void* src, uint32_t n)
{
    if (n == 0)
        n = count_;
    if (!valid_ || n > count_)
        return nullptr;
    if (forward_) {
        forward_(src, buffer_, n);
        return buffer_;
    }
    if (copy_ && buffer_) {
        std::memcpy(buffer_, src, std::size_t(n) * std::size_t(elementSize(fromType_)));
        return buffer_;
    }
    // This is the caller's own memory, so writing through the result changes the source.
    return const_cast<void*>(src);
}

void* FormatConverter::convertBack(void* dst, uint32_t n)
{
    if (n == 0)
        n = count_;
    if (!valid_ || n > count_)
        return nullptr;
    // With neither a routine nor copy set, dst is returned untouched.
    if (backward_)
        backward_(buffer_, dst, n);
    else if (copy_ && buffer_)
        std::memcpy(dst, buffer_, std::size_t(n) * std::size_t(elementSize(fromType_)));
    return dst;
}
