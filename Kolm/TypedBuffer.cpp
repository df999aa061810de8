/*
 * Runs a ring of typed elements in which each position is a byte offset that wraps at the
 * capacity. Copying, adding and reading share one helper that splits a block where the storage
 * ends, then move their position by a hop that may differ from the block length. The take
 * operations hand out a raw pointer instead and leave the splitting to the caller. The fill count
 * is bookkeeping only: no operation here consults it before moving data.
 */
#include "Kolm/TypedBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Kolm/ElementRoutines.h"
#include "Kolm/MemoryPool.h"

namespace {
constexpr std::align_val_t heapAlignment{MemoryPool::blockAlignment};

int32_t nonNegative(int32_t n) { return n > 0 ? n : 0; }
} // namespace

TypedBuffer::TypedBuffer(int32_t capacity, int32_t readLength, int32_t readHop,
                         int32_t writeLength, int32_t writeHop, int16_t sampleType,
                         bool clearOnRead, MemoryPool* pool)
    : capacity_(nonNegative(capacity)),
      readLength_(nonNegative(readLength)),
      writeLength_(nonNegative(writeLength)),
      sampleType_(sampleType),
      elementSize_(uint8_t(elementSize(sampleType))),
      clearOnRead_(clearOnRead),
      fromPool_(pool != nullptr)
{
    readLengthBytes_ = int64_t(readLength_) * elementSize_;
    writeLengthBytes_ = int64_t(writeLength_) * elementSize_;
    setReadHop(readHop);
    setWriteHop(writeHop);
    // The member default sets only the element count; this call also fills in the matching byte
    // count.
    setMarkHop(4);
    capacityBytes_ = int64_t(capacity_) * elementSize_;
    // Without storage start_ stays null, and the block operations test it before touching memory.
    if (capacityBytes_ == 0)
        return;

    void* storage = nullptr;
    if (pool) {
        storage = pool->alloc(std::size_t(capacityBytes_));
    } else {
        storage = ::operator new(std::size_t(capacityBytes_), heapAlignment, std::nothrow);
        if (storage)
            std::memset(storage, 0, std::size_t(capacityBytes_));
    }
    if (!storage)
        return;
    start_ = static_cast<unsigned char*>(storage);
    end_ = start_ + capacityBytes_;
}

TypedBuffer::~TypedBuffer()
{
    if (!fromPool_ && start_)
        ::operator delete(start_, heapAlignment);
}

bool TypedBuffer::isValid() const
{
    return start_ != nullptr;
}

int64_t TypedBuffer::advanced(int64_t pos, int64_t bytes) const
{
    if (capacityBytes_ == 0)
        return 0;
    // The remainder takes the sign of the dividend, so backward moves need the correction below.
    // In a ring of 4096 bytes, 3072 + 2048 wraps to 1024, and 512 - 1024 gives -512, corrected to
    // 3584.
    int64_t p = (pos + bytes) % capacityBytes_;
    if (p < 0)
        p += capacityBytes_;
    return p;
}

template <typename F>
void TypedBuffer::forEachPiece(int64_t pos, int64_t bytes, F&& f)
{
    int64_t done = 0;
    // With 4096 bytes of storage, 2048 bytes from 3072 become two pieces of 1024: one at 3072, one
    // at 0 with block offset 1024. Callers must have storage, since a capacity of 0 would give
    // empty chunks and the loop would not end.
    while (done < bytes) {
        const int64_t chunk = std::min(bytes - done, capacityBytes_ - pos);
        f(start_ + pos, done, chunk);
        done += chunk;
        pos = 0;
    }
}

void TypedBuffer::copyIn(int64_t pos, const unsigned char* src, int64_t bytes)
{
    forEachPiece(pos, bytes, [src](unsigned char* ring, int64_t offset, int64_t chunk) {
        std::memcpy(ring, src + offset, std::size_t(chunk));
    });
}

void TypedBuffer::addIn(int64_t pos, const unsigned char* src, int32_t n)
{
    const int type = sampleType_;
    const int64_t elem = elementSize_;
    forEachPiece(pos, int64_t(n) * elem, [&](unsigned char* ring, int64_t offset, int64_t chunk) {
        // The range is given by its first and last index, hence the -1. Positions and capacity are
        // multiples of the element size, so a split never cuts an element.
        addRange(type, ring, src + offset, 0, int32_t(chunk / elem) - 1);
    });
}

void TypedBuffer::advanceWriteAfterBlock(int64_t pos, int32_t n, int32_t hop)
{
    const int64_t bytes = int64_t(n) * elementSize_;
    // A block ending exactly at the end does not count as wrapped. With capacity 1024, n = 256 and
    // hop 64, position 768 moves to 832, while position 832 crosses the end and moves to 64.
    if (pos + bytes > capacityBytes_)
        writePos_ = advanced(pos, bytes);  // wrapped: continue right after the block
    else
        writePos_ = advanced(pos, int64_t(hop) * elementSize_);
}

void* TypedBuffer::takeMarkBlock()
{
    if (!start_)
        return nullptr;
    void* block = start_ + markPos_;
    markPos_ = advanced(markPos_, markHopBytes_);
    return block;
}

int32_t TypedBuffer::write(const void* src)
{
    if (!start_)
        return fill_;
    const auto* bytes = static_cast<const unsigned char*>(src);
    // Equal length and hop mean successive blocks do not overlap, so old content can be
    // overwritten. Otherwise the tail of earlier frames must survive, and the region ahead must
    // already hold zeros.
    if (writeLength_ == writeHop_)
        copyIn(writePos_, bytes, writeLengthBytes_);
    else
        addIn(writePos_, bytes, writeLength_);
    writePos_ = advanced(writePos_, writeHopBytes_);
    // Counts the full length, not the hop: four writes of 1024 with hop 256 add 4096 to fill but
    // move the position by 1024.
    fill_ += writeLength_;
    return fill_;
}

int32_t TypedBuffer::writeBlock(const void* src, int32_t n)
{
    // The return value is n even when nothing is copied, so it does not report success.
    if (!start_ || n <= 0)
        return n;
    copyIn(writePos_, static_cast<const unsigned char*>(src), int64_t(n) * elementSize_);
    advanceWriteAfterBlock(writePos_, n, writeHop_);
    return n;
}

void TypedBuffer::writeAdvance(const void* src, int32_t n, int32_t advance)
{
    // n = 0 is let through: it copies nothing but still moves the position by advance.
    if (!start_ || n < 0)
        return;
    copyIn(writePos_, static_cast<const unsigned char*>(src), int64_t(n) * elementSize_);
    advanceWriteAfterBlock(writePos_, n, advance);
    fill_ += n;
}

void TypedBuffer::addWrite(const void* src, int32_t n, int32_t advance)
{
    if (!start_ || n < 0)
        return;
    addIn(writePos_, static_cast<const unsigned char*>(src), n);
    // Unlike writeAdvance, the advance holds even when the block wraps, which keeps overlapping
    // frames evenly spaced.
    writePos_ = advanced(writePos_, int64_t(advance) * elementSize_);
    fill_ += n;
}

void TypedBuffer::read(void* dst)
{
    if (!start_)
        return;
    auto* out = static_cast<unsigned char*>(dst);
    const bool clear = clearOnRead_;
    forEachPiece(readPos_, readLengthBytes_, [out, clear](unsigned char* ring, int64_t offset, int64_t chunk) {
        std::memcpy(out + offset, ring, std::size_t(chunk));
        // Clearing covers the whole readLength, so with a shorter readHop the next read would find
        // zeros in the overlap.
        if (clear)
            std::memset(ring, 0, std::size_t(chunk));
    });
    readPos_ = advanced(readPos_, readHopBytes_);
    // The caller must check fill beforehand; reading more than was written takes it below zero.
    fill_ -= readLength_;
}

void TypedBuffer::readMix(void* dst, float srcGain, float dstGain)
{
    if (!start_)
        return;
    auto* out = static_cast<unsigned char*>(dst);
    const bool clear = clearOnRead_;
    const int type = sampleType_;
    const int64_t elem = elementSize_;
    forEachPiece(readPos_, readLengthBytes_, [&](unsigned char* ring, int64_t offset, int64_t chunk) {
        // mixRange takes the destination gain first, the reverse of this method's parameter order.
        mixRange(type, out + offset, ring, 0, int32_t(chunk / elem) - 1, dstGain, srcGain);
        if (clear)
            std::memset(ring, 0, std::size_t(chunk));
    });
    readPos_ = advanced(readPos_, readHopBytes_);
    fill_ -= readLength_;
}

void* TypedBuffer::takeReadBlock()
{
    if (!start_)
        return nullptr;
    void* block = start_ + readPos_;
    readPos_ = advanced(readPos_, readHopBytes_);
    // The block is not zeroed here, even with clearOnRead set.
    fill_ -= readLength_;
    return block;
}

void* TypedBuffer::takeWriteBlock()
{
    if (!start_)
        return nullptr;
    void* block = start_ + writePos_;
    writePos_ = advanced(writePos_, writeHopBytes_);
    // The block counts as written before the caller has put anything in it.
    fill_ += writeLength_;
    return block;
}

void TypedBuffer::skipRead(int32_t n)
{
    // A negative n steps back, and a zero capacity leaves the position at 0.
    readPos_ = advanced(readPos_, int64_t(n) * elementSize_);
}

void TypedBuffer::skipWrite(int32_t n)
{
    writePos_ = advanced(writePos_, int64_t(n) * elementSize_);
}

void TypedBuffer::reset()
{
    if (start_)
        std::memset(start_, 0, std::size_t(capacityBytes_));
    // Lengths and hops survive a reset.
    writePos_ = readPos_ = markPos_ = 0;
    fill_ = 0;
}

void TypedBuffer::setReadHop(int32_t n)
{
    readHop_ = n;
    readHopBytes_ = int64_t(n) * elementSize_;
}

void TypedBuffer::setWriteHop(int32_t n)
{
    writeHop_ = n;
    writeHopBytes_ = int64_t(n) * elementSize_;
}

void TypedBuffer::setMarkHop(int32_t n)
{
    markHop_ = n;
    markHopBytes_ = int64_t(n) * elementSize_;
}

int32_t TypedBuffer::writeOffset() const { return elementSize_ ? int32_t(writePos_ / elementSize_) : 0; }
int32_t TypedBuffer::readOffset() const { return elementSize_ ? int32_t(readPos_ / elementSize_) : 0; }
int32_t TypedBuffer::markOffset() const { return elementSize_ ? int32_t(markPos_ / elementSize_) : 0; }
