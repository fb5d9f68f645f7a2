/*
 * Gives X87Arithmetic's operations in plain double, with Norm's result as the divisor of
 * DotQuotient.
 */
#pragma once

// Each operation rounded to double: what the picture would be without its precision rule.
struct PlainDoubles {
    using Value = double;
    using Squared = double;
    struct Precision {};

    static double Sum(double a, double b) { return a + b; }
    static double Product(double a, double b) { return a * b; }
    static double Quotient(double a, double b) { return a / b; }
    // Unfused, both products round before the sum: a = 1 + 2^-30, b = 1 - 2^-30, c = -1, d = 1
    // give 0, not -2^-60.
    static double DotProduct(double a, double b, double c, double d) { return a * b + c * d; }
    static double Norm(double a, double b) { return a * a + b * b; }
    static double DotQuotient(double a, double b, double c, double d, double n)
    {
        return (a * b + c * d) / n;
    }
    static bool SquaredDistanceBelow(double a, double b, double c, double d, double x)
    {
        return Norm(a - c, b - d) < x;
    }
};
