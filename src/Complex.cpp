#include "Complex.h"

Complex Sin(const Complex& z)
{
    return Complex(double(Extended(std::sin(z.re)) * std::cosh(z.im)),
                   double(Extended(std::cos(z.re)) * std::sinh(z.im)));
}

Complex Cos(const Complex& z)
{
    return Complex(double(Extended(std::cos(z.re)) * std::cosh(z.im)),
                   double(-(Extended(std::sin(z.re)) * std::sinh(z.im))));
}
