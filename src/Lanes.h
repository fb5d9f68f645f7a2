#pragma once

#include "Inline.h"

#include <cstdint>
#if defined(__AVX__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// N doubles that one instruction works on, in the compiler's own vector extension (GCC's and
// Clang's alike), as the value type of the lane arithmetic. A constant broadcasts to every
// lane, so that the polynomial is written once for one value and for N.
//
// `Own` is a type of the file that instantiates it: a file that compiles it for one
// processor's vectors (AVX2, say) names a type of its own, of internal linkage, so that none
// of that code is shared with, or taken by, the rest of the program, which runs everywhere.
// Everything is inline, always, so that it is compiled into the file that uses it, for that
// file's target (X86Lanes.h).
template <int N>
struct VectorsOf {
    static_assert(N > 0 && (N & (N - 1)) == 0, "a power of two");
    typedef double Double __attribute__((vector_size(8 * N)));
    typedef int64_t Mask __attribute__((vector_size(8 * N)));  // all ones where true
};

template <int N, typename Own>
struct Lanes {
    static constexpr int width = N;
    using Double = typename VectorsOf<N>::Double;
    using Mask = typename VectorsOf<N>::Mask;
    using Scalar = double;
    static constexpr bool branches = false;

    Double v;

    QUORVEX_INLINE Lanes(double x) : v(Broadcast(x)) {}
    QUORVEX_INLINE Lanes(Double v) : v(v) {}
    QUORVEX_INLINE Lanes operator-() const { return Lanes(-v); }

    // x − 0 is x, −0 and NaN included.
    static QUORVEX_INLINE Double Broadcast(double x) { return x - Double{}; }

    // The sign bit cleared, as std::abs does, NaN and -0 included.
    static QUORVEX_INLINE Double Abs(Double x) { return (Double)((Mask)x & (INT64_MAX - Mask{})); }

    // The exponent field of each lane.
    static QUORVEX_INLINE Mask Exponent(Double x) { return (Mask)x >> 52 & 0x7ff; }

    // a·b + c rounded once. Lane by lane, which the compiler makes one instruction where the
    // target has one. Relaxed SIMD's multiply-add may round once or twice, as the engine
    // chooses, once and for good: it is called only where the engine has said that it fuses
    // (FusesMadd in TwoLanes.h).
    static QUORVEX_INLINE Double Fma(Double a, Double b, Double c)
    {
#if defined(__wasm_relaxed_simd__)
        // Later Clang names the builtin after the instruction that it makes.
#if __has_builtin(__builtin_wasm_relaxed_madd_f64x2)
#define QUORVEX_RELAXED_MADD __builtin_wasm_relaxed_madd_f64x2
#else
#define QUORVEX_RELAXED_MADD __builtin_wasm_fma_f64x2
#endif
        if constexpr (N == 2)
            return QUORVEX_RELAXED_MADD(a, b, c);
#endif
        Double r;
        for (int i = 0; i < N; ++i)
            r[i] = __builtin_fma(a[i], b[i], c[i]);
        return r;
    }

    static QUORVEX_INLINE Double Select(Mask m, Double ifTrue, Double ifFalse)
    {
        return (Double)(((Mask)ifTrue & m) | ((Mask)ifFalse & ~m));
    }

    // One test of every bit, where a file is compiled for x86's wider units (X86Lanes.h) and
    // in SIMD128; elsewhere halves folded onto each other, in registers: a few instructions,
    // not one for each lane.
    static QUORVEX_INLINE bool Any(Mask m)
    {
#if defined(__wasm_simd128__)
        if constexpr (N == 2)
            return wasm_v128_any_true((v128_t)m);
#endif
#if defined(__AVX512F__)
        if constexpr (N == 8)
            return _mm512_test_epi64_mask((__m512i)m, (__m512i)m) != 0;
#endif
#if defined(__AVX__)
        if constexpr (N == 4)
            return !_mm256_testz_si256((__m256i)m, (__m256i)m);
#endif
        return AnyOf<N>(m);
    }

    template <int n>
    static QUORVEX_INLINE bool AnyOf(typename VectorsOf<n>::Mask m)
    {
        static_assert(n <= 8, "at most eight lanes");
        if constexpr (n == 8)
            return AnyOf<4>(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                            __builtin_shufflevector(m, m, 4, 5, 6, 7));
        else if constexpr (n == 4)
            return AnyOf<2>(__builtin_shufflevector(m, m, 0, 1) |
                            __builtin_shufflevector(m, m, 2, 3));
        else if constexpr (n == 2)
            return (m[0] | m[1]) != 0;
        else
            return m[0] != 0;
    }
};
