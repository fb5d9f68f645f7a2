#pragma once

#include "Arithmetic.h"
#include "Inline.h"

#include <cmath>

// Generic in its arithmetic only, so that the software arithmetic can be checked against the
// x87 through the very same operations, and so that the lane arithmetic computes N pixels
// with them, its parts each N doubles; the program uses Complex. A difference is the sum
// with the negated operand, which IEEE arithmetic makes exactly the same.
template <typename A>
struct BasicComplex {
    static_assert(HasTheOperations<A>, "an arithmetic offers the operations of Arithmetic.h");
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
