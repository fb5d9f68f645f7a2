/*
 * Splits sine and cosine of x + iy into real functions, whose products are rounded by Arithmetic.
 */
#include "Complex.h"

Complex Sin(const Complex& z)
{
    return Complex(Arithmetic::Product(std::sin(z.re), std::cosh(z.im)),
                   Arithmetic::Product(std::cos(z.re), std::sinh(z.im)));
}

Complex Cos(const Complex& z)
{
    return Complex(Arithmetic::Product(std::cos(z.re), std::cosh(z.im)),
                   -Arithmetic::Product(std::sin(z.re), std::sinh(z.im)));
}
