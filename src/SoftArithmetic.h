#pragma once

#include "SoftExtended.h"

#include <cfloat>
#include <cmath>

static_assert(FLT_EVAL_METHOD == 0,
              "the error-free transforms need doubles without excess precision");

// Whether the target has a fused multiply-add in hardware, as its compiler says: GCC says so
// with FP_FAST_FMA, Clang only by the target's features. Elsewhere std::fma would be a slow
// library call.
#if defined(FP_FAST_FMA) || defined(__FMA__) || defined(__ARM_FEATURE_FMA)
#define QUORVEX_HARDWARE_FMA 1
#else
#define QUORVEX_HARDWARE_FMA 0
#endif

// The x87's arithmetic on hardware doubles, for platforms without it. Each operation finds
// its exact value as an unevaluated sum of doubles by error-free transforms, bounds how far
// the x87's own roundings to 64 bits could move that value, and returns the double nearest
// to it when everything within the bound rounds to that same double, as nearly everything
// does. A result too close to a rounding boundary to tell is computed exactly instead, by
// SoftExtended.
struct SoftArithmetic {
    using Value = double;
    using Wide = SoftExtended;
    static constexpr bool hardwareFma = QUORVEX_HARDWARE_FMA;
    struct Precision {};  // nothing to hold: doubles are doubles

    // The squared magnitude, kept as its two parts until it is compared or used: the root
    // test mostly needs no more than a double to decide.
    struct Squared {
        double re;
        double im;

        explicit operator SoftExtended() const
        {
            return SoftExtended(re) * re + SoftExtended(im) * im;
        }
        friend SoftExtended sqrt(const Squared& n) { return sqrt(SoftExtended(n)); }
        friend bool operator<(const Squared& n, double x);
    };

    static double Sum(double a, double b);
    static double Product(double a, double b);
    static double Quotient(double a, double b);
    // a·b + c·d
    static double DotProduct(double a, double b, double c, double d);
    // a·a + b·b
    static Squared Norm(double a, double b) { return {a, b}; }
    // (a·b + c·d) / n
    static double DotQuotient(double a, double b, double c, double d, Squared n);
    // Whether Norm(Sum(a, -c), Sum(b, -d)) < x: the root test.
    static bool SquaredDistanceBelow(double a, double b, double c, double d, double x);

    // Whether x + y, x the double nearest to it, lies exactly halfway between two doubles.
    static bool Halfway(double x, double y)
    {
        const double twice = y + y;
        return twice != 0 && (x + twice) - x == twice;
    }

    // The rare path, out of line.
    static double ExactSum(double a, double b);
    static double ExactProduct(double a, double b);
    static double ExactQuotient(double a, double b);
    static double ExactDotProduct(double a, double b, double c, double d);
    static double ExactDotQuotient(double a, double b, double c, double d, Squared n);
    static bool ExactLess(Squared n, double x);
    static bool ExactSquaredDistanceBelow(double a, double b, double c, double d, double x);

    // How far one rounding to 64 bits can move a value, relative to it: 2^-64, and 2^-30 of
    // that again for the roundings of the bound itself. proofs/OneRounding.g proves it for
    // Sum and Product, proofs/Quotient.g for Quotient, proofs/DotProduct*.g for
    // DotProduct, and proofs/Decided.v what Decided makes of it.
    static constexpr double reach = 0x1.00000004p-64;
    // Below this, the low parts of the error-free transforms may underflow.
    static constexpr double smallest = 0x1p-900;
    // How far the root test's squared distance in plain doubles can lie from the x87's,
    // relative to it: see SquaredDistanceBelow, and proofs/RootTest.g for the proof.
    static constexpr double distanceReach = 0x1.81p-51;

    // a + b = sum + error, exactly (proofs/ErrorFree.v).
    static void TwoSum(double a, double b, double& sum, double& error)
    {
        sum = a + b;
        const double b1 = sum - a;
        error = (a - (sum - b1)) + (b - b1);
    }

    // a·b = product + error, exactly, unless the product overflows or comes near underflow
    // (proofs/ErrorFree.v). Without a fused multiply-add, by splitting each factor into two
    // halves of 26 bits.
    static void TwoProduct(double a, double b, double& product, double& error)
    {
        product = a * b;
#if QUORVEX_HARDWARE_FMA
        error = std::fma(a, b, -product);
#else
        const double split = 0x1p27 + 1;
        const double as = split * a, bs = split * b;
        const double a1 = as - (as - a), a2 = a - a1;
        const double b1 = bs - (bs - b), b2 = b - b1;
        error = ((a1 * b1 - product) + a1 * b2 + a2 * b1) + a2 * b2;
#endif
    }

    // a·b + c·d = sum + tail, to far more than 64 bits, and |a·b| + |c·d|: with |sum|, what
    // the x87's roundings of the two products and of their sum are relative to.
    struct Dot {
        double sum;
        double tail;
        double products;
    };

    static Dot DotOf(double a, double b, double c, double d)
    {
        double p, pError, q, qError, sum, sumError;
        TwoProduct(a, b, p, pError);
        TwoProduct(c, d, q, qError);
        TwoSum(p, q, sum, sumError);
        return {sum, (pError + qError) + sumError, std::abs(p) + std::abs(q)};
    }

    // The double nearest to x + y when every value within `bound` of x + y rounds to it.
    // Rounding is monotonic, so it is enough that the two ends of that interval do
    // (proofs/Decided.v). A transform that overflowed leaves y infinite or NaN, and decides
    // nothing.
    static bool Decided(double x, double y, double bound, double& nearest)
    {
        const double low = x + (y - bound), high = x + (y + bound);
        nearest = low;
        return low == high && bound >= smallest * reach && std::abs(y) <= DBL_MAX;
    }
};

inline double SoftArithmetic::Sum(double a, double b)
{
    double sum, error, nearest;
    TwoSum(a, b, sum, error);
    if (error == 0)
        return sum;
    if (Decided(sum, error, std::abs(sum) * reach, nearest))
        return nearest;
    // Two doubles of one binade often sum to a tie, which the x87 keeps and then rounds to
    // even, just as the hardware does.
    if (Halfway(sum, error))
        return sum;
    return ExactSum(a, b);
}

inline double SoftArithmetic::Product(double a, double b)
{
    double product, error, nearest;
    TwoProduct(a, b, product, error);
    if (Decided(product, error, std::abs(product) * reach, nearest))
        return nearest;
    return ExactProduct(a, b);
}

inline double SoftArithmetic::Quotient(double a, double b)
{
    // a = quotient·b + remainder, exactly.
    const double quotient = a / b;
    double product, error, nearest;
    TwoProduct(quotient, b, product, error);
    const double remainder = (a - product) - error;
    if (std::abs(a) >= smallest &&
        Decided(quotient, remainder / b, std::abs(quotient) * reach, nearest))
        return nearest;
    return ExactQuotient(a, b);
}

inline double SoftArithmetic::DotProduct(double a, double b, double c, double d)
{
    const Dot x = DotOf(a, b, c, d);
    double nearest;
    if (Decided(x.sum, x.tail, (x.products + std::abs(x.sum)) * reach, nearest))
        return nearest;
    return ExactDotProduct(a, b, c, d);
}

inline double SoftArithmetic::DotQuotient(double a, double b, double c, double d, Squared n)
{
    const Dot dividend = DotOf(a, b, c, d);
    const Dot divisor = DotOf(n.re, n.re, n.im, n.im);

    // The quotient of the two, as quotient + correction, to far more than 64 bits.
    const double quotient = dividend.sum / divisor.sum;
    double product, productError, nearest;
    TwoProduct(quotient, divisor.sum, product, productError);
    const double correction = (((dividend.sum - product) - productError) + dividend.tail -
                               quotient * divisor.tail) /
                              divisor.sum;

    // The x87 rounds the dividend within (|a·b| + |c·d| + |sum|)·2^-64 and the divisor within
    // 2^-63 of itself, and then the quotient: proofs/DotQuotient.g.
    const double bound = (dividend.products + std::abs(dividend.sum)) * reach / divisor.sum +
                         std::abs(quotient) * (3 * reach);
    if (divisor.sum >= smallest && dividend.products >= smallest &&
        Decided(quotient, correction, bound, nearest))
        return nearest;
    return ExactDotQuotient(a, b, c, d, n);
}

inline bool SoftArithmetic::SquaredDistanceBelow(double a, double b, double c, double d,
                                                 double x)
{
    // Nearly always far from x, and decided on plain doubles. A difference rounded once lies
    // within 2^-52 of the x87's, which rounds it twice, and its square within 2^-51; the
    // double sum of the squares adds 2^-52, and the x87's own roundings 2^-62, all relative
    // to the sum. NaN is below nothing.
    if (x >= smallest && x <= DBL_MAX) {
        const double re = a - c, im = b - d;
        const double approximation = re * re + im * im;
        const double bound = approximation * distanceReach;
        if (approximation + bound < x)
            return true;
        if (!(approximation - bound <= x))
            return false;
    }
    return ExactSquaredDistanceBelow(a, b, c, d, x);
}

inline bool operator<(const SoftArithmetic::Squared& n, double x)
{
    // The double sum of the squares lies within 2^-52 of the x87's, and 2^-10 of that again
    // covers the x87's own roundings: proofs/SquaredMagnitude.g proves it.
    const double approximation = n.re * n.re + n.im * n.im;
    const double bound = approximation * 0x1.004p-52;
    const double difference = approximation - x;  // exact where it matters, by Sterbenz
    if (approximation >= SoftArithmetic::smallest) {
        if (difference < -bound)
            return true;
        if (difference > bound)
            return false;
    }
    return SoftArithmetic::ExactLess(n, x);
}
