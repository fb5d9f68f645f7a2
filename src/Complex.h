#pragma once

#include <cmath>
#include <limits>

// The basin boundaries are fractal, so the picture depends on the last bit of every
// intermediate value. Each operation evaluates its formula with a 64-bit significand and
// rounds each part to double once, when it is stored.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Quorvex needs a long double with a 64-bit significand (the x87 extended format "
              "of x86 with GCC or Clang): every pixel of the picture depends on that precision");

struct Complex {
    double re;
    double im;

    constexpr Complex(double re = 0, double im = 0) : re(re), im(im) {}

    // Returned unrounded: the root test compares the extended value.
    Extended Norm() const { return Extended(re) * re + Extended(im) * im; }
    Extended Abs() const { return std::sqrt(Norm()); }
    float Arg() const;
    Complex Conj() const { return Complex(re, -im); }

    Complex operator+(const Complex& b) const
    {
        return Complex(double(Extended(re) + b.re), double(Extended(im) + b.im));
    }

    Complex operator-(const Complex& b) const
    {
        return Complex(double(Extended(re) - b.re), double(Extended(im) - b.im));
    }

    Complex operator*(double x) const
    {
        return Complex(double(Extended(re) * x), double(Extended(im) * x));
    }

    Complex operator*(const Complex& b) const
    {
        return Complex(double(Extended(re) * b.re - Extended(im) * b.im),
                       double(Extended(im) * b.re + Extended(re) * b.im));
    }

    Complex operator/(double x) const
    {
        return Complex(double(Extended(re) / x), double(Extended(im) / x));
    }

    // The plain formula: no scaling, no test for a zero divisor. The squared magnitude stays
    // extended, and each part is divided by it rather than multiplied by its reciprocal.
    Complex operator/(const Complex& b) const
    {
        const Extended n = Extended(b.re) * b.re + Extended(b.im) * b.im;
        return Complex(double((Extended(re) * b.re + Extended(im) * b.im) / n),
                       double((Extended(im) * b.re - Extended(re) * b.im) / n));
    }
};

Complex Sin(const Complex& z);
Complex Cos(const Complex& z);
