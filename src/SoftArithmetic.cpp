#include "SoftArithmetic.h"

namespace {

// a·b = product + error with no underflow hiding a part of it.
bool Exact(double a, double b, double product, double error)
{
    return error == 0 && (std::abs(product) >= SoftArithmetic::smallest || a == 0 || b == 0);
}

}  // namespace

// The same formulas as on the x87, evaluated exactly in software.

double SoftArithmetic::ExactSum(double a, double b)
{
    return double(ExactExtended(a) + b);
}

double SoftArithmetic::ExactProduct(double a, double b)
{
    return double(ExactExtended(a) * b);
}

double SoftArithmetic::ExactQuotient(double a, double b)
{
    return double(ExactExtended(a) / b);
}

double SoftArithmetic::ExactDotProduct(double a, double b, double c, double d)
{
    // Exact products, as where a factor is zero or has few bits, leave the sum alone to
    // round; and products that cancel exactly, as on the diagonals of the plane, sum to
    // zero, with the sign that the hardware gives it.
    double p, pError, q, qError, sum, sumError;
    TwoProduct(a, b, p, pError);
    TwoProduct(c, d, q, qError);
    if (Exact(a, b, p, pError) && Exact(c, d, q, qError))
        return Sum(p, q);
    TwoSum(p, q, sum, sumError);
    if (sum == 0 && sumError == 0 && pError + qError == 0 && std::abs(p) >= smallest)
        return sum;
    return double(ExactExtended(a) * b + ExactExtended(c) * d);
}

double SoftArithmetic::ExactDotQuotient(double a, double b, double c, double d, Squared n)
{
    return double((ExactExtended(a) * b + ExactExtended(c) * d) / ExactExtended(n));
}

bool SoftArithmetic::ExactLess(Squared n, double x)
{
    return ExactExtended(n) < ExactExtended(x);
}

bool SoftArithmetic::ExactSquaredDistanceBelow(double a, double b, double c, double d, double x)
{
    return Norm(Sum(a, -c), Sum(b, -d)) < x;
}
