#pragma once

#include <cstddef>
#include <cstdint>

class MemoryPool;

// One spectrum (or one frame of samples) of N elements of a sample type.
// Spectra are in half-complex order: element 0 the real DC value; for
// 0 < k < N/2 element k the real and element N - k the imaginary part of bin
// k; element N/2 the Nyquist value, which the framework sets to 0 whenever it
// hands a spectrum to a processor. Spectra are unnormalised.
//
// The storage comes from the given pool (already zero-filled, reclaimed when
// the pool is reset) or, without a pool, from the heap (zero-filled, freed by
// the destructor).
class SpectrumBuffer
{
public:
    SpectrumBuffer(int32_t size, int16_t sampleType, MemoryPool* pool);
    ~SpectrumBuffer();

    SpectrumBuffer(const SpectrumBuffer&) = delete;
    SpectrumBuffer& operator=(const SpectrumBuffer&) = delete;

    // Takes over valid, sample type, size and half size of other and copies its
    // element data, but never more bytes than this buffer's own storage holds:
    // a larger source is cut to what fits (size and half size follow the cut).
    // A buffer without storage stays invalid and copies nothing.
    void copyFrom(const SpectrumBuffer& other);

    bool isValid() const { return valid_; }
    int16_t sampleType() const { return sampleType_; }
    int32_t size() const { return size_; }
    int32_t halfSize() const { return halfSize_; }
    void* data() { return data_; }
    const void* data() const { return data_; }
    float* floats() { return static_cast<float*>(data_); }
    const float* floats() const { return static_cast<const float*>(data_); }
    MemoryPool* pool() const { return pool_; }
    std::size_t capacityBytes() const { return capacityBytes_; }

private:
    bool valid_ = false;
    int16_t sampleType_ = 0;
    int32_t size_ = 0;
    int32_t halfSize_ = 0;
    void* data_ = nullptr;
    MemoryPool* pool_ = nullptr;
    std::size_t capacityBytes_ = 0;
};
