#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Bump allocator for all frame-rate memory of the engine. Blocks are handed out
// one after another from a zero-filled arena, come back zero-filled, and are
// never freed one by one: reset() takes everything back at once. Every object
// that took memory from a pool must have dropped its pointers before the pool
// is reset.
//
// Every block starts on a 32-byte boundary, so the FFT plans made on pool
// arrays may use the aligned SIMD code paths. Each block's recorded size is
// rounded up to that boundary (never past the end of the arena), and used()
// is the sum of the recorded sizes.
class MemoryPool
{
public:
    static constexpr uint32_t tableEntries = 131272;
    static constexpr std::size_t blockAlignment = 32;

    // The arena holds capacityBytes plus capacityBytes modulo 16 bytes. When a
    // table or the arena cannot be allocated the pool stays invalid; failed()
    // tells that a table was the cause.
    explicit MemoryPool(uint32_t capacityBytes);
    virtual ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Constant queries of the pool interface (16 and 8).
    virtual int queryA() const { return 16; }
    virtual int queryB() const { return 8; }

    // A zero-filled block of the given size, or null when it does not fit in
    // what is left of the arena, the block table is full, or the pool is invalid.
    void* alloc(std::size_t bytes);

    // Clears the block table, zeroes the arena and starts again at its beginning.
    void reset();

    bool isValid() const { return valid_; }
    bool failed() const { return failed_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t used() const { return used_; }
    uint32_t blockCount() const { return blockCount_; }
    const void* arena() const { return data_.get(); }

private:
    struct ArenaDeleter
    {
        void operator()(unsigned char* p) const;
    };

    std::unique_ptr<unsigned char[], ArenaDeleter> data_;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
    std::unique_ptr<void*[]> blockStart_;
    std::unique_ptr<uint32_t[]> blockSize_;
    uint32_t blockCount_ = 0;  // slots taken; the first free slot
    bool valid_ = false;
    bool failed_ = false;
};
