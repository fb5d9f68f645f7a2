#include "Complex.h"
#if QUORVEX_TARGET_HAS_FMA
#include "SoftArithmetic.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Bit-for-bit, with the sign of zero; any NaN equals any NaN.
bool Same(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

std::string Show(Complex z)
{
    char text[80];
    snprintf(text, sizeof text, "(%a, %a)", z.re, z.im);
    return text;
}

struct ComplexCase {
    const char* what;
    Complex got;
    Complex want;
};

// The operand pairs of the first rows were chosen so that the extended evaluation, rounded
// once per part, differs from plain double arithmetic (and, for the product, from the
// correctly rounded exact result as well); the wanted values come from exact rational
// arithmetic rounded to a 64-bit significand after each operation.
TEST(Complex, OperationsFollowTheExtendedPrecisionRule)
{
    const Complex a(0x1.e54e952e6b439p+0, 0x1.4d4746513270fp+0);
    const Complex b(0x1.a47e1128b2f34p+0, 0x1.2a6335d9dc9f9p+0);
    const Complex c(-0x1.e949fdfddb54cp+0, -0x1.390e807a846c9p+0);
    const Complex d(-0x1.67fcf6db12f70p-2, -0x1.1957ce3e4b13ep-1);
    const Complex e(-0x1.c1b553c4f35bdp+0, -0x1.671a1e430e200p-5);

    const std::vector<ComplexCase> cases = {
        // double gives re 0x1.98adc96edbf06p+0
        {"product, rounding once per part", a * b, {0x1.98adc96edbf07p+0, 0x1.1645a6faa2c30p+2}},
        // double gives re -0x1.cacfe4ca34000p-15, the exact product -0x1.cacfe4ca32b9cp-15
        {"product under cancellation", c * d, {-0x1.cacfe4ca32b98p-15, 0x1.7aeb30a550005p+0}},
        // double gives im -0x1.1fb6e45d56e07p-6
        {"quotient", a / b, {0x1.2445061c0ffd1p+0, -0x1.1fb6e45d56e02p-6}},
        // rounded to 64 bits and then to 53: the correctly rounded product is ...527p-5
        {"scaling rounds twice", e * 0x1.2778ba1e4b040p-6,
         {-0x1.038603bd17528p-5, -0x1.9e787230ecfc0p-11}},

        {"default", Complex(), {0, 0}},
        {"real only", Complex(2.5), {2.5, 0}},
        {"sum", Complex(1, 2) + Complex(3, 4), {4, 6}},
        {"difference", Complex(1, 2) - Complex(3, 4), {-2, -2}},
        {"small product", Complex(1, 2) * Complex(3, 4), {-5, 10}},
        {"small quotient", Complex(1, 2) / Complex(3, 4), {0.44, 0.08}},
        {"division by a real", Complex(3, -6) / 1.5, {2, -4}},
        {"huge divisor needs no scaling", Complex(1, 0) / Complex(1e200, 0), {1e-200, 0}},
        {"conjugate flips the sign of zero", Complex(1, 0).Conj(), {1, -0.0}},

        {"division by complex zero", Complex(1, 0) / Complex(0, 0), {nan, nan}},
        {"zero by zero", Complex(0, 0) / Complex(0, 0), {nan, nan}},
        {"division by real zero", Complex(1, 0) / 0.0, {inf, nan}},
        {"NaN spreads through a product", Complex(nan, 0) * Complex(1, 1), {nan, nan}},
        {"infinity in a sum", Complex(inf, 1) + Complex(1, 1), {inf, 2}},

        {"sine of zero", Sin(Complex(0, 0)), {0, 0}},
    };
    for (const ComplexCase& c : cases) {
        EXPECT_TRUE(Same(c.got.re, c.want.re) && Same(c.got.im, c.want.im))
            << c.what << ": got " << Show(c.got) << ", want " << Show(c.want);
    }
}

struct RealCase {
    const char* what;
    double got;
    double want;
    double within;
};

TEST(Complex, RealResults)
{
    const double pi = 3.14159265358979323846;
    const std::vector<RealCase> cases = {
        {"norm", double(Extended(Complex(3, 4).Norm())), 25, 0},
        {"abs", double(Complex(3, 4).Abs()), 5, 0},
        {"abs beyond the square of the double range", double(Complex(3e200, 4e200).Abs()), 5e200,
         1e186},
        // 1e400 is no double: divided back into range, it must come out as 1e200.
        {"norm beyond the double range",
         double(Extended(Complex(1e200, 0).Norm()) / Extended(1e200)), 1e200,
         1e186},
        {"arg of 1", Complex(1, 0).Arg(), 0, 0},
        {"arg of i", Complex(0, 1).Arg(), float(pi / 2), 0},
        {"arg of -1", Complex(-1, 0).Arg(), float(pi), 0},
        {"real part of sin(1+i)", Sin(Complex(1, 1)).re, 1.298457581415977, 1e-15},
        {"imaginary part of sin(1+i)", Sin(Complex(1, 1)).im, 0.634963914784736, 1e-15},
        {"real part of cos(1+i)", Cos(Complex(1, 1)).re, 0.833730025131149, 1e-15},
        {"imaginary part of cos(1+i)", Cos(Complex(1, 1)).im, -0.988897705762865, 1e-15},
    };
    for (const RealCase& c : cases)
        EXPECT_LE(std::fabs(c.got - c.want), c.within) << c.what << ": got " << c.got;
    EXPECT_TRUE(std::isnan(double(Extended(Complex(nan, 1).Norm()))));
    EXPECT_TRUE(std::isnan(double(Complex(1, nan).Abs())));
}

// The root test compares the norm as it is returned. This one lies just below 1e-6 in
// extended precision, but rounds to exactly 1e-6 as a double.
TEST(Complex, NormStaysExtended)
{
    const Complex d(0x1.0624dd2f1a9f4p-10, 0x1.f8p-35);
    EXPECT_TRUE(d.Norm() < 1e-6);
    EXPECT_EQ(double(Extended(d.Norm())), 1e-6);
}

#if QUORVEX_TARGET_HAS_FMA
// Without it the software arithmetic is half as fast again.
TEST(SoftArithmetic, UsesTheFusedMultiplyAddThatTheTargetHas)
{
    EXPECT_TRUE(SoftArithmetic::hardwareFma);
}
#endif

}  // namespace
