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

// ---- Half-complex spectra ----
//
// Each routine handles bin 0 (no imaginary part) on its own and hands the
// bins from 1 on to a loop over two restrict pointers: re[k] the real part
// and im[-k] the imaginary part of bin k (im = x + n). The two never meet
// below n / 2, which the compiler cannot see through one pointer.

namespace {

constexpr int lanes = 8;

inline float modulus(float re, float im)
{
    return std::sqrt(re * re + im * im);
}

// The bins of [first, last) from 1 on.
inline int32_t fromBinOne(int32_t first)
{
    return first > 0 ? first : 1;
}

// Runs shorter than this are summed in bin order: the lanes would not pay.
constexpr int32_t shortRun = 2 * lanes;
// The magnitudes are taken a chunk at a time into a buffer (a loop the
// compiler vectorises, the imaginary parts read backwards), which the lanes
// then read forwards.
constexpr int32_t chunk = 64;

template <typename Fold>
float foldRun(const float* __restrict re, const float* __restrict im, int32_t first, int32_t last, float scale,
              Fold fold)
{
    float partial[lanes] = {};
    float m[chunk];
    int32_t k = first;
    float tail = 0.0f;
    while (k < last) {
        const int32_t count = last - k < chunk ? last - k : chunk;
        for (int32_t i = 0; i < count; ++i)
            m[i] = modulus(re[k + i], im[-(k + i)]) * scale;
        int32_t i = 0;
        for (; i + lanes <= count; i += lanes)
            for (int j = 0; j < lanes; ++j)
                partial[j] = fold(partial[j], m[i + j]);
        for (; i < count; ++i)
            tail = fold(tail, m[i]);
        k += count;
    }
    for (float p : partial)
        tail = fold(tail, p);
    return tail;
}

float sumRun(const float* __restrict re, const float* __restrict im, int32_t first, int32_t last)
{
    if (last - first < shortRun) {
        float sum = 0.0f;
        for (int32_t k = first; k < last; ++k)
            sum += modulus(re[k], im[-k]);
        return sum;
    }
    return foldRun(re, im, first, last, 1.0f, [](float a, float b) { return a + b; });
}

float peakRun(const float* __restrict re, const float* __restrict im, int32_t first, int32_t last,
              float scale, float floor)
{
    // The maximum does not depend on the order, so the lanes give exactly
    // the value of a walk in bin order.
    return foldRun(re, im, first, last, scale, [floor](float peak, float m) {
        const float candidate = m >= floor ? m : 0.0f;
        return candidate > peak ? candidate : peak;
    });
}

void scaleRun(float* __restrict re, float* __restrict im, int32_t first, int32_t last, float g)
{
    for (int32_t k = first; k < last; ++k) {
        re[k] *= g;
        im[-k] *= g;
    }
}

void scaleRunBy(float* __restrict re, float* __restrict im, const float* __restrict gains, int32_t first,
                int32_t last)
{
    for (int32_t k = first; k < last; ++k) {
        re[k] *= gains[k];
        im[-k] *= gains[k];
    }
}

void scaleRunByRamp(float* __restrict re, float* __restrict im, int32_t first, int32_t last, int32_t origin,
                    float start, float step)
{
    for (int32_t k = first; k < last; ++k) {
        const float g = start + static_cast<float>(k - origin) * step;
        re[k] *= g;
        im[-k] *= g;
    }
}

void scaleRunByModuli(float* __restrict re, float* __restrict im, const float* __restrict mRe,
                      const float* __restrict mIm, int32_t first, int32_t last)
{
    for (int32_t k = first; k < last; ++k) {
        const float g = modulus(mRe[k], mIm[-k]);
        re[k] *= g;
        im[-k] *= g;
    }
}

void limitRun(float* __restrict re, float* __restrict im, int32_t first, int32_t last, float limit)
{
    // Most spectra have no bin above the limit: a look first, without the
    // divisions and stores.
    int over = 0;
    for (int32_t k = first; k < last; ++k)
        over |= modulus(re[k], im[-k]) > limit;
    if (!over)
        return;
    for (int32_t k = first; k < last; ++k) {
        const float m = modulus(re[k], im[-k]);
        // limit / limit is exactly 1, so a bin at or below the limit keeps
        // its exact values; a NaN magnitude leaves the bin as it is.
        const float g = limit / (m > limit ? m : limit);
        re[k] *= g;
        im[-k] *= g;
    }
}


void moduliRun(const float* __restrict re, const float* __restrict im, float* __restrict out, int32_t first,
               int32_t last)
{
    for (int32_t k = first; k < last; ++k)
        out[k] = modulus(re[k], im[-k]);
}

} // namespace

void binMagnitudes(const float* x, int32_t n, int32_t first, int32_t last, float* out)
{
    if (last <= first)
        return;
    if (first == 0)
        out[0] = std::fabs(x[0]);
    moduliRun(x, x + n, out, fromBinOne(first), last);
}

float sumRange(const float* values, int32_t first, int32_t last)
{
    float sum = 0.0f;
    int32_t k = first;
    if (last - first >= shortRun) {
        float partial[lanes] = {};
        for (; k + lanes <= last; k += lanes)
            for (int j = 0; j < lanes; ++j)
                partial[j] += values[k + j];
        for (float p : partial)
            sum += p;
    }
    for (; k < last; ++k)
        sum += values[k];
    return sum;
}

float sumOfMagnitudes(const float* x, int32_t n, int32_t first, int32_t last)
{
    if (last <= first)
        return 0.0f;
    const float dc = first == 0 ? std::fabs(x[0]) : 0.0f;
    return dc + sumRun(x, x + n, fromBinOne(first), last);
}

float peakScaledMagnitude(const float* x, int32_t n, int32_t first, int32_t last, float scale, float floor)
{
    if (last <= first)
        return 0.0f;
    float peak = 0.0f;
    if (first == 0) {
        const float m = std::fabs(x[0]) * scale;
        peak = m >= floor ? m : 0.0f;
    }
    const float rest = peakRun(x, x + n, fromBinOne(first), last, scale, floor);
    return rest > peak ? rest : peak;
}

void scaleBins(float* x, int32_t n, int32_t first, int32_t last, float g)
{
    if (last <= first)
        return;
    if (first == 0)
        x[0] *= g;
    scaleRun(x, x + n, fromBinOne(first), last, g);
}

void scaleBinsBy(float* x, int32_t n, int32_t first, int32_t last, const float* gains)
{
    if (last <= first)
        return;
    if (first == 0)
        x[0] *= gains[0];
    scaleRunBy(x, x + n, gains, fromBinOne(first), last);
}

void scaleBinsByRamp(float* x, int32_t n, int32_t first, int32_t last, float start, float step)
{
    if (last <= first)
        return;
    if (first == 0)
        x[0] *= start;
    scaleRunByRamp(x, x + n, fromBinOne(first), last, first, start, step);
}

void scaleBinsByMagnitudes(float* x, const float* m, int32_t n, int32_t first, int32_t last)
{
    if (last <= first)
        return;
    if (first == 0)
        x[0] *= std::fabs(m[0]);
    scaleRunByModuli(x, x + n, m, m + n, fromBinOne(first), last);
}

void limitMagnitudes(float* x, int32_t n, int32_t first, int32_t last, float limit)
{
    if (last <= first)
        return;
    if (first == 0) {
        const float m = std::fabs(x[0]);
        if (m > limit)
            x[0] *= limit / m;
    }
    limitRun(x, x + n, fromBinOne(first), last, limit);
}
