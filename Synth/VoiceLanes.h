#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The lane types the voices' per-sample code is written for, so that one
// source serves one voice (ScalarLanes) and four voices side by side, one
// voice per lane of an SSE register (QuadLanes: GCC/clang vector extensions;
// SSE2 is part of every x86-64, so nothing here needs a newer instruction
// set).
//
// F, I and U are a float, signed and unsigned word per lane; M is the result
// of a comparison (all bits set in a lane where it holds). Masks combine
// with & and |; andNot(a, b) is a and not b. min and max answer as
// std::min and std::max do. The per-sample code never
// branches on a value that differs between voices: it works out every case
// and select()s, so each lane takes exactly the arithmetic its voice alone
// would take, and the lanes give the same floats as one voice at a time.
struct ScalarLanes
{
    using F = float;
    using I = std::int32_t;
    using U = std::uint32_t;
    using M = bool;
    static constexpr int count = 1;

    static F splat(float x) { return x; }
    static I splatInt(std::int32_t x) { return x; }
    static F select(M m, F a, F b) { return m ? a : b; }
    static I select(M m, I a, I b) { return m ? a : b; }
    static M andNot(M a, M b) { return a && !b; }
    static bool any(M m) { return m; }
    static F abs(F x) { return std::fabs(x); }
    static F min(F a, F b) { return std::min(a, b); }
    static F max(F a, F b) { return std::max(a, b); }
    static F toFloat(U x) { return static_cast<float>(x); }
};

struct QuadLanes
{
    typedef float F __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef std::uint32_t U __attribute__((vector_size(16)));
    using M = I;
    static constexpr int count = 4;

    static F splat(float x) { return F{x, x, x, x}; }
    static I splatInt(std::int32_t x) { return I{x, x, x, x}; }
    static F select(M m, F a, F b) { return (F)((m & (I)a) | (~m & (I)b)); }
    static I select(M m, I a, I b) { return (m & a) | (~m & b); }
    static M andNot(M a, M b) { return a & ~b; }
#if defined(__SSE__)
    static bool any(M m) { return _mm_movemask_ps((__m128)m) != 0; }
#else
    static bool any(M m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
#endif
    static F toFloat(U x) { return __builtin_convertvector((I)x, F); } // for words below 2^31
    // Clearing the sign bit is fabs for every float.
    static F abs(F x) { return (F)((I)x & 0x7FFFFFFF); }
#if defined(__SSE__)
    // minps(x, y) is x < y ? x : y, maxps(x, y) is x > y ? x : y.
    static F min(F a, F b) { return (F)_mm_min_ps((__m128)b, (__m128)a); }
    static F max(F a, F b) { return (F)_mm_max_ps((__m128)b, (__m128)a); }
#else
    static F min(F a, F b) { return select(b < a, b, a); }
    static F max(F a, F b) { return select(a < b, b, a); }
#endif
};
