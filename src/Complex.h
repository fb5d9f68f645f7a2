#pragma once

#include <cfloat>
#include <cmath>

// The basin boundaries are fractal, so the picture depends on the last bit of every
// intermediate value. Each operation evaluates its formula with a 64-bit significand,
// rounding to nearest, and rounds each part to double once, when it is stored. That is the
// x87 long double where there is one; elsewhere the same arithmetic in software.
#if QUORVEX_SOFT_EXTENDED || LDBL_MANT_DIG != 64
#include "SoftExtended.h"
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

// Generic in its evaluation type only so that the software arithmetic can be checked against
// the hardware through the very same formulas; the program uses Complex.
template <typename Wide>
struct BasicComplex {
    double re;
    double im;

    constexpr BasicComplex(double re = 0, double im = 0) : re(re), im(im) {}

    // Returned unrounded: the root test compares the extended value.
    Wide Norm() const { return Wide(re) * re + Wide(im) * im; }
    Wide Abs() const
    {
        using std::sqrt;
        return sqrt(Norm());
    }
    float Arg() const { return float(std::atan2(im, re)); }
    BasicComplex Conj() const { return BasicComplex(re, -im); }

    BasicComplex operator+(const BasicComplex& b) const
    {
        return BasicComplex(double(Wide(re) + b.re), double(Wide(im) + b.im));
    }

    BasicComplex operator-(const BasicComplex& b) const
    {
        return BasicComplex(double(Wide(re) - b.re), double(Wide(im) - b.im));
    }

    BasicComplex operator*(double x) const
    {
        return BasicComplex(double(Wide(re) * x), double(Wide(im) * x));
    }

    BasicComplex operator*(const BasicComplex& b) const
    {
        return BasicComplex(double(Wide(re) * b.re - Wide(im) * b.im),
                            double(Wide(im) * b.re + Wide(re) * b.im));
    }

    BasicComplex operator/(double x) const
    {
        return BasicComplex(double(Wide(re) / x), double(Wide(im) / x));
    }

    // The plain formula: no scaling, no test for a zero divisor. The squared magnitude stays
    // extended, and each part is divided by it rather than multiplied by its reciprocal.
    BasicComplex operator/(const BasicComplex& b) const
    {
        const Wide n = Wide(b.re) * b.re + Wide(b.im) * b.im;
        return BasicComplex(double((Wide(re) * b.re + Wide(im) * b.im) / n),
                            double((Wide(im) * b.re - Wide(re) * b.im) / n));
    }
};

using Complex = BasicComplex<Extended>;

Complex Sin(const Complex& z);
Complex Cos(const Complex& z);
