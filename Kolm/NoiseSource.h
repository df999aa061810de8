#pragma once

#include <cstdint>
#include <memory>

// Table-driven noise: a table of successive values of the MSVC-sequence
// generator (0..32767), filled once at construction and read cyclically.
// Each draw advances the index by one, back to 0 after the last entry;
// returning to 0 sets the wrapped flag.
class NoiseSource
{
public:
    explicit NoiseSource(int32_t length);
    virtual ~NoiseSource();

    NoiseSource(const NoiseSource&) = delete;
    NoiseSource& operator=(const NoiseSource&) = delete;

    // The value as a signed integer.
    virtual int32_t nextInt();
    // The value x 3.141592654.
    virtual float nextScaled();
    // The value read as unsigned 16-bit x 1/65535: 0..0.5 for the values the
    // generator gives.
    virtual float nextUnit();

    bool isValid() const { return table_ != nullptr; }
    int32_t length() const { return length_; }
    int32_t index() const { return index_; }
    bool hasWrapped() const { return wrapped_; }

private:
    int16_t draw();

    std::unique_ptr<int16_t[]> table_;
    int32_t index_ = 0;
    int32_t length_ = 0;
    bool wrapped_ = false;
};
