#pragma once

#include "ExactExtended.h"
#include "FastPath.h"

// Whether the target has a fused multiply-add in hardware, as its compiler says: GCC says so
// with FP_FAST_FMA, Clang only by the target's features. Elsewhere std::fma would be a slow
// library call.
#if defined(FP_FAST_FMA) || defined(__FMA__) || defined(__ARM_FEATURE_FMA)
#define QUORVEX_HARDWARE_FMA 1
#else
#define QUORVEX_HARDWARE_FMA 0
#endif

// The x87's arithmetic on hardware doubles, for platforms without it: FastPath on one double,
// and where it cannot tell, the same formulas evaluated exactly, by ExactExtended.
struct SoftArithmetic : FastPath<OneDouble, QUORVEX_HARDWARE_FMA> {
    using Value = double;
    using Wide = ExactExtended;
    static constexpr bool hardwareFma = QUORVEX_HARDWARE_FMA;
    struct Precision {};  // nothing to hold: doubles are doubles

    // The squared magnitude, kept as its two parts until it is compared or used: the root
    // test mostly needs no more than a double to decide.
    struct Squared {
        double re;
        double im;

        explicit operator ExactExtended() const
        {
            return ExactExtended(re) * re + ExactExtended(im) * im;
        }
        friend ExactExtended sqrt(const Squared& n) { return sqrt(ExactExtended(n)); }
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

    // The rare path, out of line; the lanes take it too, one lane at a time.
    static double ExactSum(double a, double b);
    static double ExactProduct(double a, double b);
    static double ExactQuotient(double a, double b);
    static double ExactDotProduct(double a, double b, double c, double d);
    static double ExactDotQuotient(double a, double b, double c, double d, Squared n);
    static bool ExactLess(Squared n, double x);
    static bool ExactSquaredDistanceBelow(double a, double b, double c, double d, double x);
};

QUORVEX_INLINE double SoftArithmetic::Sum(double a, double b)
{
    if (Near(a, b))
        return a + b;
    double sum;
    return FastSum(a, b, sum) ? sum : ExactSum(a, b);
}

QUORVEX_INLINE double SoftArithmetic::Product(double a, double b)
{
    if (Short(b))
        return a * b;
    double product;
    return FastProduct(a, b, product) ? product : ExactProduct(a, b);
}

QUORVEX_INLINE double SoftArithmetic::Quotient(double a, double b)
{
    double quotient;
    return FastQuotient(a, b, quotient) ? quotient : ExactQuotient(a, b);
}

QUORVEX_INLINE double SoftArithmetic::DotProduct(double a, double b, double c, double d)
{
    double sum;
    return FastDotProduct(a, b, c, d, sum) ? sum : ExactDotProduct(a, b, c, d);
}

QUORVEX_INLINE double SoftArithmetic::DotQuotient(double a, double b, double c, double d, Squared n)
{
    double quotient;
    return FastDotQuotient(a, b, c, d, n.re, n.im, quotient) ? quotient
                                                             : ExactDotQuotient(a, b, c, d, n);
}

QUORVEX_INLINE bool SoftArithmetic::SquaredDistanceBelow(double a, double b, double c, double d,
                                                 double x)
{
    bool below;
    if (FastSquaredDistanceBelow(a, b, c, d, x, below))
        return below;
    return ExactSquaredDistanceBelow(a, b, c, d, x);
}

inline bool operator<(const SoftArithmetic::Squared& n, double x)
{
    bool below;
    return SoftArithmetic::FastNormBelow(n.re, n.im, x, below) ? below
                                                              : SoftArithmetic::ExactLess(n, x);
}
