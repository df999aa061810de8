#pragma once

#include <cstdint>

// Element routines of the frequency-domain framework, parameterised by a
// sample type code:
//   -2 (16 bytes, handled as double), -1 double, 0 float (the engine's only
//   working type), 1 signed 16-bit, 2 16-bit read back unsigned, 3 32-bit,
//   4 32-bit read back unsigned, 5 and 6 (8 bytes, no arithmetic).
// Any code outside -2..6 counts as a 4-byte float.

// Bytes per element of a sample type.
int elementSize(int type);

// dst[i] += src[i] for first <= i <= last (inclusive); nothing when last < first.
void addRange(int type, void* dst, const void* src, int32_t first, int32_t last);

// dst[i] = dst[i] * dstGain + src[i] * srcGain over the same inclusive range.
// Integer codes store the result truncated toward zero in their own width
// (wrapping, no saturation); codes 5 and 6 leave dst unchanged.
void mixRange(int type, void* dst, const void* src, int32_t first, int32_t last,
              float dstGain, float srcGain);

// Block converters, each (src, dst, n).
void floatToDouble(const void* src, void* dst, uint32_t n);
void floatToInt32Rounded(const void* src, void* dst, uint32_t n);
void floatToInt16Rounded(const void* src, void* dst, uint32_t n);
void floatToInt16Truncated(const void* src, void* dst, uint32_t n);
void int16ToFloat(const void* src, void* dst, uint32_t n);
void uint16ToFloat(const void* src, void* dst, uint32_t n);
void uint32ToFloat(const void* src, void* dst, uint32_t n);
void doubleToFloat(const void* src, void* dst, uint32_t n);

using BlockConverter = void (*)(const void* src, void* dst, uint32_t n);
