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

// ---- Half-complex spectra (float) ----
// A spectrum of n elements in half-complex order: bin k's real part at k and,
// for 0 < k < n / 2, its imaginary part at n - k; bin 0 has no imaginary
// part. Every routine works on the bins first <= k < last, with
// 0 <= first <= last <= n / 2, so element n / 2 is never touched. They are
// the per-bin loops of the spectral stages, written so that the compiler
// vectorises them (the real and the imaginary halves are separate arrays to
// it, read in opposite directions).

// The sum of |X[k]| over the bins. The partial sums run in lanes, so the
// result may differ from a sum in bin order in the last bits.
float sumOfMagnitudes(const float* x, int32_t n, int32_t first, int32_t last);
// |X[k]| into out[k].
void binMagnitudes(const float* x, int32_t n, int32_t first, int32_t last, float* out);
// The sum of values[k] for first <= k < last, in lanes like sumOfMagnitudes.
float sumRange(const float* values, int32_t first, int32_t last);
// The largest |X[k]| x scale among the bins whose scaled magnitude reaches
// floor; 0 when none does.
float peakScaledMagnitude(const float* x, int32_t n, int32_t first, int32_t last, float scale, float floor);
// Bin k times g.
void scaleBins(float* x, int32_t n, int32_t first, int32_t last, float g);
// Bin k times gains[k].
void scaleBinsBy(float* x, int32_t n, int32_t first, int32_t last, const float* gains);
// Bin first + j times start + j x step (j = 0, 1, ...): a linear crossfade.
void scaleBinsByRamp(float* x, int32_t n, int32_t first, int32_t last, float start, float step);
// Bin k of x times |M[k]| (m another spectrum of n elements, not x).
void scaleBinsByMagnitudes(float* x, const float* m, int32_t n, int32_t first, int32_t last);
// Every bin whose magnitude exceeds limit scaled down to exactly limit, its
// phase kept; the others unchanged.
void limitMagnitudes(float* x, int32_t n, int32_t first, int32_t last, float limit);
