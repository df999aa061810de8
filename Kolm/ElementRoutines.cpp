#include "Kolm/ElementRoutines.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Loads and stores through memcpy, so blocks of any alignment are read
// without undefined behaviour; the compiler turns these into plain moves.
template <typename T>
T load(const void* base, int64_t i)
{
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(base) + i * int64_t(sizeof(T)), sizeof(T));
    return v;
}

template <typename T>
void store(void* base, int64_t i, T v)
{
    std::memcpy(static_cast<unsigned char*>(base) + i * int64_t(sizeof(T)), &v, sizeof(T));
}

template <typename T>
void addTyped(void* dst, const void* src, int32_t first, int32_t last)
{
    for (int64_t i = first; i <= last; ++i)
        store<T>(dst, i, static_cast<T>(load<T>(dst, i) + load<T>(src, i)));
}

// Truncation toward zero into a 64-bit integer; NaN gives 0 and values
// outside the range the nearest end, so the conversion is always defined.
int64_t truncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Integer widths keep the low bits of the truncated value (no saturation).
template <typename T, typename Read>
void mixInteger(void* dst, const void* src, int32_t first, int32_t last, float dstGain, float srcGain)
{
    for (int64_t i = first; i <= last; ++i) {
        const float v = float(load<Read>(dst, i)) * dstGain + float(load<Read>(src, i)) * srcGain;
        store<T>(dst, i, static_cast<T>(truncToInt64(v)));
    }
}

// Round to nearest (halves away from zero) into 32 bits; out-of-range values
// and NaN are held to the range so the conversion is defined.
int32_t roundToInt32(float v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(double(v));
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t truncToInt32(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace

int elementSize(int type)
{
    switch (type) {
    case -2: return 16;
    case -1: return 8;
    case 0: return 4;
    case 1: return 2;
    case 2: return 2;
    case 3: return 4;
    case 4: return 4;
    case 5: return 8;
    case 6: return 8;
    default: return 4;
    }
}

void addRange(int type, void* dst, const void* src, int32_t first, int32_t last)
{
    if (last < first)
        return;
    switch (type) {
    case -2:
    case -1: addTyped<double>(dst, src, first, last); break;
    case 1:
    case 2: addTyped<uint16_t>(dst, src, first, last); break;  // same bits signed or not
    case 3:
    case 4: addTyped<uint32_t>(dst, src, first, last); break;
    default: addTyped<float>(dst, src, first, last); break;
    }
}

void mixRange(int type, void* dst, const void* src, int32_t first, int32_t last,
              float dstGain, float srcGain)
{
    if (last < first)
        return;
    switch (type) {
    case -2:
    case -1:
        for (int64_t i = first; i <= last; ++i)
            store<double>(dst, i, load<double>(dst, i) * dstGain + load<double>(src, i) * srcGain);
        break;
    case 1: mixInteger<int16_t, int16_t>(dst, src, first, last, dstGain, srcGain); break;
    case 2: mixInteger<uint16_t, uint16_t>(dst, src, first, last, dstGain, srcGain); break;
    case 3: mixInteger<int32_t, int32_t>(dst, src, first, last, dstGain, srcGain); break;
    case 4: mixInteger<uint32_t, uint32_t>(dst, src, first, last, dstGain, srcGain); break;
    case 5:
    case 6: break;
    default:
        for (int64_t i = first; i <= last; ++i)
            store<float>(dst, i, load<float>(dst, i) * dstGain + load<float>(src, i) * srcGain);
        break;
    }
}

void floatToDouble(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<double>(dst, i, double(load<float>(src, i)));
}

void floatToInt32Rounded(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<int32_t>(dst, i, roundToInt32(load<float>(src, i)));
}

void floatToInt16Rounded(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<int16_t>(dst, i, static_cast<int16_t>(roundToInt32(load<float>(src, i))));
}

void floatToInt16Truncated(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<int16_t>(dst, i, static_cast<int16_t>(truncToInt32(load<float>(src, i))));
}

void int16ToFloat(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<float>(dst, i, float(load<int16_t>(src, i)));
}

void uint16ToFloat(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<float>(dst, i, float(load<uint16_t>(src, i)));
}

void uint32ToFloat(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<float>(dst, i, float(load<uint32_t>(src, i)));
}

void doubleToFloat(const void* src, void* dst, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        store<float>(dst, i, float(load<double>(src, i)));
}
