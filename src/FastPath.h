#pragma once

#include "Inline.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(FLT_EVAL_METHOD == 0,
              "the error-free transforms need doubles without excess precision");

// One double as FastPath's value: a comparison gives a bool, on which a branch is cheap.
// (Lanes' comparisons give masks, on which &&, || and ! work lane by lane, and on both sides.)
struct OneDouble {
    using Double = double;
    using Mask = bool;
    using Scalar = double;
    static constexpr bool branches = true;

    static QUORVEX_INLINE double Abs(double x) { return std::abs(x); }
    static QUORVEX_INLINE double Fma(double a, double b, double c) { return std::fma(a, b, c); }
    static QUORVEX_INLINE uint64_t Bits(double x)
    {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }
    static QUORVEX_INLINE int64_t Exponent(double x) { return int64_t(Bits(x) >> 52 & 0x7ff); }
};

// The x87's arithmetic on hardware doubles, the fast way, written once for one double
// (SoftArithmetic) and for lanes of them (LaneArithmetic). Each operation finds its exact
// value as an unevaluated sum of doubles by error-free transforms, bounds how far the x87's
// own roundings to 64 bits could move that value, and gives the double nearest to it when
// everything within the bound rounds to that same double, as nearly everything does. It says
// whether it did: a result too close to a rounding boundary to tell is SoftArithmetic's to
// compute exactly. `Ops`: the value, as OneDouble is, with the operand that every lane shares
// (Scalar), and whether to branch on a comparison. `fma`: whether the target has a fused
// multiply-add for the error of a product.
template <typename Ops, bool fma>
struct FastPath {
    using T = typename Ops::Double;
    using Mask = typename Ops::Mask;
    using Scalar = typename Ops::Scalar;

    // How far one rounding to 64 bits can move a value, relative to it: 2^-64, and 2^-30 of
    // that again for the roundings of the bound itself. proofs/OneRounding.g proves it for
    // Sum and Product, proofs/Quotient.g for Quotient, proofs/DotProduct*.g for
    // DotProduct, and proofs/Decided.v what Decided makes of it.
    static constexpr double reach = 0x1.00000004p-64;
    // Below this, the low parts of the error-free transforms may underflow.
    static constexpr double smallest = 0x1p-900;
    // Above this, the reciprocal of a quotient's divisor may be subnormal.
    static constexpr double largestDivisor = 0x1p1000;
    // How far the root test's squared distance in plain doubles can lie from the x87's,
    // relative to it: see FastSquaredDistanceBelow, and proofs/RootTest.g for the proof.
    static constexpr double distanceReach = 0x1.81p-51;
    // How far the double sum of two squares can lie from the x87's, relative to it: 2^-52,
    // and 2^-10 of that again for the x87's own roundings (proofs/SquaredMagnitude.g).
    static constexpr double normReach = 0x1.004p-52;
    // The root test answers false at once where its squared distance is above this many
    // times the tolerance (proofs/Compared.v's early_answer).
    static constexpr double earlyAnswerFactor = 2;
    // A quotient's part of its bound, in reaches: the x87 rounds its divisor as well as the
    // quotient (proofs/DotQuotient.g).
    static constexpr double quotientReaches = 3;
    // Without a fused multiply-add, what splits each factor into halves of 26 bits.
    static constexpr double split = 0x1p27 + 1;
    // A scale of at most this many significant bits has a product with any double of at most
    // 64, which the x87 holds as it is (proofs/Exact.v).
    static constexpr int shortBits = 11;
    // So has a sum of two doubles whose exponent fields are at most this far apart.
    static constexpr int nearGap = 10;

    // a + b = sum + error, exactly (proofs/ErrorFree.v).
    static QUORVEX_INLINE void TwoSum(T a, T b, T& sum, T& error)
    {
        sum = a + b;
        const T b1 = sum - a;
        error = (a - (sum - b1)) + (b - b1);
    }

    // a·b = product + error, exactly, unless the product overflows or comes near underflow
    // (proofs/ErrorFree.v). Without a fused multiply-add, by splitting each factor into two
    // halves of 26 bits.
    static QUORVEX_INLINE void TwoProduct(T a, T b, T& product, T& error)
    {
        product = a * b;
        if constexpr (fma) {
            error = Ops::Fma(a, b, -product);
        } else {
            const T as = split * a, bs = split * b;
            const T a1 = as - (as - a), a2 = a - a1;
            const T b1 = bs - (bs - b), b2 = b - b1;
            error = ((a1 * b1 - product) + a1 * b2 + a2 * b1) + a2 * b2;
        }
    }

    // a·b + c·d = sum + tail, to far more than 64 bits, and |a·b| + |c·d|: with |sum|, what
    // the x87's roundings of the two products and of their sum are relative to.
    struct Dot {
        T sum;
        T tail;
        T products;
    };

    static QUORVEX_INLINE Dot DotOf(T a, T b, T c, T d)
    {
        T p, pError, q, qError, sum, sumError;
        TwoProduct(a, b, p, pError);
        TwoProduct(c, d, q, qError);
        TwoSum(p, q, sum, sumError);
        return {sum, (pError + qError) + sumError, Ops::Abs(p) + Ops::Abs(q)};
    }

    // The double nearest to x + y when every value within `bound` of x + y rounds to it.
    // Rounding is monotonic, so it is enough that the two ends of that interval do
    // (proofs/Decided.v). The proofs know doubles only, not their infinities: two ends whose
    // difference is 0 are equal and finite, which they are only where x, y and every step
    // between were, and a transform that overflowed leaves y infinite or NaN.
    static QUORVEX_INLINE Mask Decided(T x, T y, T bound, T& nearest)
    {
        const T low = x + (y - bound), high = x + (y + bound);
        nearest = low;
        return high - low == 0.0 && bound >= smallest * reach;
    }

    // Whether x + y, x the double nearest to it, lies exactly halfway between two doubles
    // (proofs/Halfway.v). Here too only where every step is finite: a product whose split
    // halves overflowed has x finite and y infinite, which no tie is.
    static QUORVEX_INLINE Mask Halfway(T x, T y)
    {
        const T twice = y + y;
        return twice != 0.0 && Ops::Abs(twice) <= DBL_MAX && (x + twice) - x == twice;
    }

    // Sums and products whose exact value has at most 64 bits, which the x87 holds exactly
    // and rounds once, to double, as the hardware does (proofs/Exact.v). On one double they
    // skip the bound, and with it the branches on what it cannot decide: the ties, which
    // are common where two doubles of one binade are added.

    // Whether b is short, as a scaling by 15, 60 or 8 is: the low bits of its stored
    // significand, all but the shortBits - 1 highest, are 0.
    static QUORVEX_INLINE bool Short(double b)
    {
        return (OneDouble::Bits(b) & ((uint64_t(1) << (53 - shortBits)) - 1)) == 0;
    }

    // Whether the exponent fields of a and b are at most nearGap apart, or b is zero: then
    // a + b has at most 53 + nearGap + 1 bits, or is a. Nearly every sum of a Newton step is
    // such.
    static QUORVEX_INLINE Mask Near(T a, T b)
    {
        const auto gap = Ops::Exponent(a) - Ops::Exponent(b);
        if constexpr (Ops::branches)
            return (gap >= -nearGap && gap <= nearGap) || b == 0.0;
        // The same on lanes, as neither gap + nearGap nor nearGap - gap being negative
        // (proofs/Exact.v's near_on_lanes): the compiler makes the first form one unsigned
        // comparison, which SIMD128 lacks for lanes of 64 bits.
        return ((gap + nearGap) | (nearGap - gap)) >= 0 || b == 0.0;
    }

    // A sum or a product that the hardware rounds is the double nearest to its exact value,
    // x + y, which lies within any bound of itself: so where the bound decides, the double
    // that it decides is the hardware's (proofs/Decided.v), and only whether it decides is
    // asked. On one double that comes first, so that the rest is rarely reached, and no
    // branch turns on what is rare in one operation but common in another (an exact sum).
    static QUORVEX_INLINE Mask FastSum(T a, T b, T& result)
    {
        T sum, error, nearest;
        TwoSum(a, b, sum, error);
        result = sum;
        // Two doubles of one binade often sum to a tie, which the x87 keeps and then rounds
        // to even, just as the hardware does.
        return Decided(sum, error, Ops::Abs(sum) * reach, nearest) || error == 0.0 ||
               Halfway(sum, error);
    }

    static QUORVEX_INLINE Mask FastProduct(T a, T b, T& result)
    {
        T product, error, nearest;
        TwoProduct(a, b, product, error);
        result = product;
        // So is a product of few bits.
        return Decided(product, error, Ops::Abs(product) * reach, nearest) ||
               (Ops::Abs(product) >= smallest && Halfway(product, error));
    }

    // a / b
    static QUORVEX_INLINE Mask FastQuotient(T a, T b, T& result)
    {
        // a = quotient·b + remainder, exactly (proofs/Division.v), where |a| is at least
        // smallest.
        const T quotient = a / b;
        T product, error;
        TwoProduct(quotient, b, product, error);
        const T remainder = (a - product) - error;
        return Ops::Abs(a) >= smallest &&
               Decided(quotient, remainder / b, Ops::Abs(quotient) * reach, result);
    }

    // a·b + c·d
    static QUORVEX_INLINE Mask FastDotProduct(T a, T b, T c, T d, T& result)
    {
        const Dot x = DotOf(a, b, c, d);
        return Decided(x.sum, x.tail, (x.products + Ops::Abs(x.sum)) * reach, result);
    }

    // (a·b + c·d) / (nRe·nRe + nIm·nIm)
    static QUORVEX_INLINE Mask FastDotQuotient(T a, T b, T c, T d, T nRe, T nIm, T& result)
    {
        const Dot dividend = DotOf(a, b, c, d);
        const Dot divisor = DotOf(nRe, nRe, nIm, nIm);

        // The quotient of the two, as quotient + correction, to far more than 64 bits. The
        // correction and the bound need much less than a double's precision, so they take
        // the divisor's reciprocal, which both parts of a complex quotient share, and which
        // is a normal double below `largestDivisor`.
        const T quotient = dividend.sum / divisor.sum;
        const T reciprocal = 1.0 / divisor.sum;
        T product, productError;
        TwoProduct(quotient, divisor.sum, product, productError);
        const T correction = (((dividend.sum - product) - productError) + dividend.tail -
                              quotient * divisor.tail) *
                             reciprocal;

        // The x87 rounds the dividend within (|a·b| + |c·d| + |sum|)·2^-64 and the divisor
        // within 2^-63 of itself, and then the quotient: proofs/DotQuotient.g.
        const T bound = (dividend.products + Ops::Abs(dividend.sum)) * reach * reciprocal +
                        Ops::Abs(quotient) * (quotientReaches * reach);
        return divisor.sum >= smallest && divisor.sum <= largestDivisor &&
               dividend.products >= smallest && Decided(quotient, correction, bound, result);
    }

    // Whether the squared magnitude of (a, b) − (c, d) is below x: the root test. Nearly
    // always far from x, and decided on plain doubles, for x between `smallest` and DBL_MAX,
    // which the proof takes; the callers' x is a constant, so that guard costs nothing. A
    // difference rounded once lies within 2^-52 of the x87's, which rounds it twice, and its
    // square within 2^-51; the double sum of the squares adds 2^-52, and the x87's own
    // roundings 2^-62, all relative to the sum. NaN is below nothing.
    static QUORVEX_INLINE Mask FastSquaredDistanceBelow(T a, T b, Scalar c, Scalar d, Scalar x,
                                                        Mask& below)
    {
        const T re = a - c, im = b - d;
        const T approximation = re * re + im * im;
        const auto tolerance = x >= smallest && x <= DBL_MAX;
        if constexpr (Ops::branches) {
            // Far above x, as nearly every test is: then approximation − bound, below, is
            // above x too, and what it would say is said sooner (proofs/Compared.v).
            if (tolerance && approximation > earlyAnswerFactor * x && approximation <= DBL_MAX) {
                below = false;
                return true;
            }
        }
        const T bound = approximation * distanceReach;
        below = approximation + bound < x;
        // Nothing where a square overflowed, which leaves approximation − bound NaN: the
        // proof knows finite doubles only.
        return tolerance && (below || approximation - bound > x);
    }

    // Whether re·re + im·im, as the x87 holds it, is below x: decided in doubles where the
    // sum of their squares is at least smallest.
    static QUORVEX_INLINE Mask FastNormBelow(T re, T im, Scalar x, Mask& below)
    {
        const T approximation = re * re + im * im;
        const T bound = approximation * normReach;
        const T difference = approximation - x;  // exact where it matters, by Sterbenz
        below = difference < -bound;
        return approximation >= smallest && (below || difference > bound);
    }
};
