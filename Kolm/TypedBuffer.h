#pragma once

#include <cstdint>

class MemoryPool;

// Ring buffer of typed elements with independent read, write and mark
// positions. It cuts a sample stream into overlapping frames and adds
// synthesised frames back together:
// - writeLength L, writeHop H < L: every write adds L elements at the write
//   position and moves on by H (overlap-add); read with readLength = readHop
//   = L and clearOnRead to take finished elements out and leave zeros behind.
// - writeLength = writeHop = L, readLength L, readHop H < L: every read hands
//   out a full frame of L elements starting H elements after the previous one.
// Copies and additions that run past the end of the storage continue at its
// start. Lengths, hops and advances are in elements.
//
// fill counts elements written minus elements consumed, exactly as each
// operation below documents (writeBlock and the skips leave it alone).
class TypedBuffer
{
public:
    TypedBuffer(int32_t capacity, int32_t readLength, int32_t readHop,
                int32_t writeLength, int32_t writeHop, int16_t sampleType,
                bool clearOnRead, MemoryPool* pool);
    virtual ~TypedBuffer();

    TypedBuffer(const TypedBuffer&) = delete;
    TypedBuffer& operator=(const TypedBuffer&) = delete;

    virtual bool isValid() const;

    // The mark position, which then moves on by markHop.
    virtual void* takeMarkBlock();

    // writeLength elements at the write position: copied when writeLength
    // equals writeHop, otherwise added to what is there. The write position
    // moves on by writeHop; fill grows by writeLength. Returns the new fill.
    virtual int32_t write(const void* src);

    // Copies n elements at the write position, then moves it on by writeHop,
    // or to just after the block when the block wrapped. fill is unchanged.
    virtual int32_t writeBlock(const void* src, int32_t n);

    // Copies n elements, then moves the write position on by advance (to just
    // after the block when it wrapped); fill grows by n.
    virtual void writeAdvance(const void* src, int32_t n, int32_t advance);

    // Adds n elements, then moves the write position on by advance; fill grows by n.
    virtual void addWrite(const void* src, int32_t n, int32_t advance);

    // Copies readLength elements from the read position to dst (zeroing them
    // behind when clearOnRead), moves the read position on by readHop; fill
    // drops by readLength.
    virtual void read(void* dst);

    // As read, but dst = dst x dstGain + ring x srcGain.
    virtual void readMix(void* dst, float srcGain, float dstGain);

    // The read position itself, which then moves on by readHop; fill drops by
    // readLength. The block is not unwrapped: the caller reads readLength
    // elements in place, continuing at the start of the storage where the
    // block crosses its end (the block adapters, whose capacity is a
    // multiple of readHop = readLength, never cross it).
    virtual void* takeReadBlock();

    // The write position itself, which then moves on by writeHop; fill grows
    // by writeLength. As takeReadBlock, the caller puts writeLength elements
    // in place (adds or copies them) and continues at the start of the
    // storage where the block crosses its end.
    void* takeWriteBlock();

    virtual void skipRead(int32_t n);
    virtual void skipWrite(int32_t n);

    // Zeroes the storage, puts all three positions at the start, fill 0.
    void reset();

    void setReadHop(int32_t n);
    void setWriteHop(int32_t n);
    void setMarkHop(int32_t n);

    int32_t fill() const { return fill_; }
    int32_t capacity() const { return capacity_; }
    int32_t readLength() const { return readLength_; }
    int32_t readHop() const { return readHop_; }
    int32_t writeLength() const { return writeLength_; }
    int32_t writeHop() const { return writeHop_; }
    int32_t markHop() const { return markHop_; }
    int16_t sampleType() const { return sampleType_; }
    int elementBytes() const { return elementSize_; }
    bool clearsOnRead() const { return clearOnRead_; }
    bool fromPool() const { return fromPool_; }

    // Positions as element offsets from the start of the storage.
    int32_t writeOffset() const;
    int32_t readOffset() const;
    int32_t markOffset() const;
    void* storage() { return start_; }

private:
    int64_t advanced(int64_t pos, int64_t bytes) const;
    void copyIn(int64_t pos, const unsigned char* src, int64_t bytes);
    void addIn(int64_t pos, const unsigned char* src, int32_t n);
    // Calls f(ringBytes, offsetInBlock, chunkBytes) for the pieces of a block
    // of the given size starting at pos, split at the end of the storage.
    template <typename F>
    void forEachPiece(int64_t pos, int64_t bytes, F&& f);
    // Moves the write position after a block of n elements was put at pos:
    // by hop elements, or to just after the block when it crossed the end.
    void advanceWriteAfterBlock(int64_t pos, int32_t n, int32_t hop);

    unsigned char* start_ = nullptr;
    unsigned char* end_ = nullptr;
    // Byte offsets inside the storage, always in 0..capacityBytes-1.
    int64_t writePos_ = 0;
    int64_t readPos_ = 0;
    int64_t markPos_ = 0;
    int32_t capacity_ = 0;
    int32_t readLength_ = 0, readHop_ = 0;
    int64_t readLengthBytes_ = 0, readHopBytes_ = 0;
    int32_t writeLength_ = 0, writeHop_ = 0;
    int64_t writeLengthBytes_ = 0, writeHopBytes_ = 0;
    int32_t markHop_ = 4;
    int64_t markHopBytes_ = 0;
    int64_t capacityBytes_ = 0;
    int32_t fill_ = 0;
    int16_t sampleType_ = 0;
    uint8_t elementSize_ = 4;
    bool clearOnRead_ = false;
    bool fromPool_ = false;
};
