#pragma once

#include <cstdint>

#include "Kolm/ElementRoutines.h"

class MemoryPool;

// Converts a block between the float working type and a storage type, or
// keeps a private copy of a block when both types are equal and copy is set.
//
// Equal types: no routines; without copy the converter passes the source
// through, with copy it owns count elements. Different types: a private
// buffer for count elements of either type; from float (0) to 1, 2, 4, -1 or
// -2 the matching routine pair is chosen, to 3, 5 or 6 the converter is
// invalid, to any other code it is valid without routines. From any other
// type among -2..6 it is invalid.
class FormatConverter
{
public:
    FormatConverter(int16_t fromType, int16_t toType, uint32_t count, bool copy,
                    MemoryPool* pool);
    virtual ~FormatConverter();

    FormatConverter(const FormatConverter&) = delete;
    FormatConverter& operator=(const FormatConverter&) = delete;

    virtual bool isValid() const { return valid_; }

    // n = 0 means count. Null when invalid or n > count. With a forward
    // routine src is converted into the buffer, which is returned; without,
    // with copy set, n elements are copied into the buffer and the buffer is
    // returned; otherwise src itself is returned.
    virtual void* convert(const void* src, uint32_t n = 0);

    // Same checks; converts the buffer back into dst (backward routine) or,
    // without one and with copy set, copies n elements from the buffer to dst.
    // Returns dst, or null.
    virtual void* convertBack(void* dst, uint32_t n = 0);

    void* buffer() const { return buffer_; }
    uint32_t count() const { return count_; }
    int16_t fromType() const { return fromType_; }
    int16_t toType() const { return toType_; }
    bool copies() const { return copy_; }
    bool fromPool() const { return fromPool_; }

private:
    bool allocate(uint64_t bytes, MemoryPool* pool);

    bool valid_ = false;
    bool copy_ = false;
    bool fromPool_ = false;
    int16_t fromType_ = 0;
    int16_t toType_ = 0;
    uint32_t count_ = 0;
    void* buffer_ = nullptr;
    BlockConverter forward_ = nullptr;
    BlockConverter backward_ = nullptr;
};
