#pragma once

#include "Inline.h"

#include <cfloat>
#include <cmath>

// The basin boundaries are fractal, so the picture depends on the last bit of every
// intermediate value. Each operation evaluates its formula with a 64-bit significand,
// rounding to nearest, and rounds each part to double once, when it is stored. That is the
// x87 long double where there is one; elsewhere the same arithmetic in software.
//
// The formulas are few: these are all of them, written out on the x87.
struct X87Arithmetic {
    using Value = double;
    using Wide = long double;
    using Squared = long double;

    static double Sum(double a, double b) { return double((long double)a + b); }
    static double Product(double a, double b) { return double((long double)a * b); }
    static double Quotient(double a, double b) { return double((long double)a / b); }
    static double DotProduct(double a, double b, double c, double d)
    {
        return double((long double)a * b + (long double)c * d);
    }
    static Squared Norm(double a, double b) { return (long double)a * a + (long double)b * b; }
    static double DotQuotient(double a, double b, double c, double d, Squared n)
    {
        return double(((long double)a * b + (long double)c * d) / n);
    }
    // The root test: whether the squared magnitude of (a, b) − (c, d) is below x.
    static bool SquaredDistanceBelow(double a, double b, double c, double d, double x)
    {
        return Norm(Sum(a, -c), Sum(b, -d)) < x;
    }

    // Holds the x87 at its 64-bit significand while it lives, and gives back the setting it
    // found. Windows starts a program at 53 bits and treats that as the setting to restore
    // before calling out, so code outside the program, a graphics driver under SDL above
    // all, may set it back between two rows; at 53 bits the picture is plain double's.
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    class Precision {
    public:
        Precision()
        {
            __asm__ volatile("fnstcw %0" : "=m"(found) : : "memory");
            const unsigned short extended = found | 0x300;  // precision control: 64 bits
            __asm__ volatile("fldcw %0" : : "m"(extended) : "memory");
        }
        ~Precision() { __asm__ volatile("fldcw %0" : : "m"(found) : "memory"); }
        Precision(const Precision&) = delete;
        Precision& operator=(const Precision&) = delete;

    private:
        unsigned short found;
    };
#else
    struct Precision {};
#endif
};

#if QUORVEX_SOFT_EXTENDED || LDBL_MANT_DIG != 64
#include "SoftArithmetic.h"
using Arithmetic = SoftArithmetic;
#else
using Arithmetic = X87Arithmetic;
#endif
using Extended = Arithmetic::Wide;

// Generic in its arithmetic only, so that the software arithmetic can be checked against the
// x87 through the very same operations, and so that the lane arithmetic computes N pixels
// with them, its parts each N doubles; the program uses Complex. A difference is the sum
// with the negated operand, which IEEE arithmetic makes exactly the same.
template <typename A>
struct BasicComplex {
    using Value = typename A::Value;
    Value re;
    Value im;

    constexpr BasicComplex(Value re = 0, Value im = 0) : re(re), im(im) {}

    // Returned unrounded: the root test compares the extended value.
    typename A::Squared Norm() const { return A::Norm(re, im); }
    auto Abs() const
    {
        using std::sqrt;
        return sqrt(Norm());
    }
    float Arg() const { return float(std::atan2(im, re)); }
    BasicComplex Conj() const { return BasicComplex(re, -im); }

    QUORVEX_INLINE BasicComplex operator+(const BasicComplex& b) const
    {
        return BasicComplex(A::Sum(re, b.re), A::Sum(im, b.im));
    }

    QUORVEX_INLINE BasicComplex operator-(const BasicComplex& b) const
    {
        return BasicComplex(A::Sum(re, -b.re), A::Sum(im, -b.im));
    }

    QUORVEX_INLINE BasicComplex operator*(double x) const
    {
        return BasicComplex(A::Product(re, x), A::Product(im, x));
    }

    QUORVEX_INLINE BasicComplex operator*(const BasicComplex& b) const
    {
        return BasicComplex(A::DotProduct(re, b.re, -im, b.im), A::DotProduct(im, b.re, re, b.im));
    }

    QUORVEX_INLINE BasicComplex operator/(double x) const
    {
        return BasicComplex(A::Quotient(re, x), A::Quotient(im, x));
    }

    // The plain formula: no scaling, no test for a zero divisor. The squared magnitude stays
    // extended, and each part is divided by it rather than multiplied by its reciprocal.
    QUORVEX_INLINE BasicComplex operator/(const BasicComplex& b) const
    {
        const typename A::Squared n = A::Norm(b.re, b.im);
        return BasicComplex(A::DotQuotient(re, b.re, im, b.im, n),
                            A::DotQuotient(im, b.re, -re, b.im, n));
    }
};

using Complex = BasicComplex<Arithmetic>;

Complex Sin(const Complex& z);
Complex Cos(const Complex& z);
