// The software extended arithmetic against the x87 hardware, operation by operation and
// through the Complex formulas, on millions of operands chosen where arithmetic goes wrong;
// and the same in lanes, each lane against the x87 on its own operands.
#include "Complex.h"
#include "LaneArithmetic.h"
#include "Newton.h"
#include "NewtonLanes.h"
#include "Picture.h"
#include "SoftArithmetic.h"
#include "X87Differential.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Operands where rounding is hard: each call draws from one family.
class Operands {
public:
    explicit Operands(uint64_t seed) : random(seed) {}

    // A pair: the second is drawn in relation to the first.
    void Pair(int family, double& a, double& b)
    {
        a = Any(family);
        switch (family % 8) {
        case 0:  // random bit patterns: every kind of double, NaN and infinity included
            b = FromBits(random());
            break;
        case 1:  // close together, for cancellation
            b = FromBits(ToBits(a) + Below(2001) - 1000);
            if (random() & 1)
                b = -b;
            break;
        case 2:  // a few significant bits, so that results are exact or exactly halfway
            b = std::ldexp(double(Below(1 << 12) | 1), int(Below(40)) - 20) * Sign();
            break;
        case 3:  // odd 32-bit significands, whose products have 64 to 66 bits: ties
            b = std::ldexp(double((random() >> 32) | 1), int(Below(60)) - 30) * Sign();
            break;
        case 4:  // an exponent gap wider than the significand
            b = std::ldexp(a, -int(Below(100)) - 50) * Sign();
            break;
        case 5:  // the edges of the double range: overflow and underflow when rounding back
            b = Edge();
            break;
        case 6: {  // the lowest bit just at or below the rounding point of the first
            const int magnitude = std::isfinite(a) && a != 0 ? std::ilogb(a) : 0;
            b = std::ldexp(double(Below(1 << 20) | 1), magnitude - 64 - int(Below(3))) * Sign();
            break;
        }
        default:
            b = Special();
            break;
        }
    }

private:
    std::mt19937_64 random;

    uint64_t Below(uint64_t n) { return random() % n; }
    double Sign() { return random() & 1 ? -1.0 : 1.0; }

    double Any(int family)
    {
        switch (family % 4) {
        case 0:
            return FromBits(random());
        case 1:
            return Edge();
        case 2:
            return Special();
        default:  // an ordinary double of the picture's size
            return std::ldexp(double(random() >> 11), int(Below(16)) - 60) * Sign();
        }
    }

    double Edge()
    {
        const uint64_t biased = random() & 1 ? Below(60) : 2046 - Below(60);  // subnormal too
        return FromBits((random() & 0x800FFFFFFFFFFFFFu) | biased << 52);
    }

    double Special()
    {
        static const double values[] = {0.0,
                                        -0.0,
                                        HUGE_VAL,
                                        -HUGE_VAL,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::denorm_min(),
                                        DBL_MAX,
                                        -DBL_MAX,
                                        DBL_MIN,
                                        1.0,
                                        -1.0};
        return values[Below(sizeof values / sizeof values[0])];
    }
};

TEST(ExactExtended, OperationsMatchTheX87)
{
    Operands operands(20261222);
    Mismatches mismatches;
    for (int i = 0; i < 2000000; ++i) {
        double a, b;
        operands.Pair(i, a, b);
        const ExactExtended sa(a), sb(b);
        const Hard ha = a, hb = b;

        const ExactExtended soft[] = {sa + sb, sa - sb, sa * sb, sa / sb, sqrt(sa)};
        const Hard hard[] = {ha + hb, ha - hb, ha * hb, ha / hb, std::sqrt(ha)};
        const char* names[] = {"sum", "difference", "product", "quotient", "square root"};
        for (int k = 0; k < 5; ++k) {
            mismatches.Check(Same(ToHard(soft[k]), hard[k]), names[k], a, b, ToHard(soft[k]),
                             hard[k]);
            mismatches.Check(Same(double(soft[k]), double(hard[k])), names[k], a, b,
                             double(soft[k]), double(hard[k]));
        }

        // Two roundings in a row, and results outside the double range rounded back.
        const ExactExtended sp = sa * sb * sa;
        const Hard hp = ha * hb * ha;
        mismatches.Check(Same(ToHard(sp), hp), "cubic product", a, b, ToHard(sp), hp);
        mismatches.Check(Same(double(sp), double(hp)), "cubic product to double", a, b,
                         double(sp), double(hp));

        const bool soft_order[] = {sa < sb, sa <= sb, sa == sb, sa > sb};
        const bool hard_order[] = {ha < hb, ha <= hb, ha == hb, ha > hb};
        for (int k = 0; k < 4; ++k)
            mismatches.Check(soft_order[k] == hard_order[k], "comparison", a, b, soft_order[k],
                             hard_order[k]);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// (2^21 + 1)(2^42 − 2^21 + 1) = 2^63 + 1: a product whose lowest bit falls off when it is
// added to a value 64 to 67 binary places larger, and decides a rounding that would
// otherwise be a tie.
TEST(ExactExtended, BitsShiftedOutStillDecideTheRounding)
{
    const double y1 = 0x1p21 + 1, y2 = 0x1p42 - 0x1p21 + 1;
    std::mt19937_64 random(5);
    Mismatches mismatches;
    for (int i = 0; i < 100000; ++i) {
        const double x = std::ldexp(double(random() >> 11 | uint64_t(1) << 52), 63 + 64 + int(random() % 4) - 52) *
                         (random() & 1 ? -1 : 1);
        const ExactExtended soft[] = {ExactExtended(x) + ExactExtended(y1) * y2,
                                     ExactExtended(x) - ExactExtended(y1) * y2};
        const Hard hard[] = {Hard(x) + Hard(y1) * y2, Hard(x) - Hard(y1) * y2};
        for (int k = 0; k < 2; ++k)
            mismatches.Check(Same(ToHard(soft[k]), hard[k]), k == 0 ? "sum" : "difference", x,
                             y1 * y2, ToHard(soft[k]), hard[k]);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// Scales, of which a Newton step has three: the short ones (at most 11 bits), whose products
// the x87 rounds once, and, beside them, one bit too many.
const double scales[] = {15, 60, 8, -0x1.ffcp5, 0x1p-1074, -0.0, HUGE_VAL, NAN, 0x1.ffep5, -0x1.001p-3};

TEST(ExactExtended, ComplexFormulasMatchTheX87)
{
    Operands operands(4713);
    Mismatches mismatches;
    auto check = [&](const char* what, double a, double b, SoftComplex soft, HardComplex hard) {
        mismatches.Check(Same(soft.re, hard.re), what, a, b, soft.re, hard.re);
        mismatches.Check(Same(soft.im, hard.im), what, a, b, soft.im, hard.im);
    };
    for (int i = 0; i < 1000000; ++i) {
        double a, b, c, d;
        operands.Pair(i, a, b);
        operands.Pair(i + 3, c, d);
        const SoftComplex sx(a, b), sy(c, d);
        const HardComplex hx(a, b), hy(c, d);
        check("complex product", a, b, sx * sy, hx * hy);
        check("complex quotient", a, b, sx / sy, hx / hy);
        check("complex sum", a, b, sx + sy, hx + hy);
        check("complex difference", a, b, sx - sy, hx - hy);
        check("scaling", a, b, sx * c, hx * c);
        const double scale = scales[i % std::size(scales)];
        check("scaling by few bits", a, b, sx * scale, hx * scale);
        check("division by a real", a, b, sx / c, hx / c);
        check("conjugate", a, b, sx.Conj(), hx.Conj());
        const Hard norm = ToHard(ExactExtended(sx.Norm()));
        mismatches.Check(Same(norm, hx.Norm()), "norm", a, b, norm, hx.Norm());
        mismatches.Check(Same(ToHard(sx.Abs()), hx.Abs()), "abs", a, b, ToHard(sx.Abs()),
                         hx.Abs());
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// A random double of the picture's size, with all 53 bits.
double Ordinary(std::mt19937_64& random, int smallest, int range)
{
    const double x = std::ldexp(double(random() >> 11 | uint64_t(1) << 52),
                                smallest - 52 + int(random() % uint64_t(range)));
    return random() & 1 ? -x : x;
}

// Quotients built to land within a few 64th bits of a point halfway between two doubles,
// where only a bound that covers every rounding of the x87, the divisor's among them, tells
// whether the hardware doubles may answer.
TEST(SoftArithmetic, QuotientsNearAMidpointMatchTheX87)
{
    std::mt19937_64 random(2718);
    Mismatches mismatches;
    for (int i = 0; i < 1000000; ++i) {
        const double c = Ordinary(random, -2, 4);
        const double d = c * std::ldexp(double(random() >> 11), -53 - 3 - int(random() % 4));
        const double q = Ordinary(random, -2, 4);
        const int offset = int(random() % 33) - 16;  // in 64th bits of q
        const Hard ulp = std::ldexp(Hard(1), std::ilogb(q) - 52);
        const Hard target = q + ulp / 2 + ulp * offset * 0x1p-11;
        const Hard n = Hard(c) * c + Hard(d) * d;
        const double a = double(target * n / c);
        const double b = double((target * n - Hard(a) * c) / d);
        const SoftComplex soft = SoftComplex(a, b) / SoftComplex(c, d);
        const HardComplex hard = HardComplex(a, b) / HardComplex(c, d);
        mismatches.Check(Same(soft.re, hard.re), "quotient near a midpoint", a, b, soft.re,
                         hard.re);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// (a·b + c·d) / (re·re + im·im) where the x87's roundings go nearly as far as a rounding can,
// and all one way. Each operand is 1 + k·2^-36, k below 2^20, so that its products are
// 1 + (j + k)·2^-36 + jk·2^-72, of which the x87 keeps multiples of 2^-63: k is drawn so that
// jk's last 9 bits put the product just off halfway, below for the dividend's products and
// above for the divisor's squares, and the sum of two so rounded is drawn to be a tie, in
// the same direction. And the quotient lies near a point halfway between two doubles. The
// x87's quotient then lies nearly 4·2^-64 of itself below the exact one before its own
// rounding, which only a bound that counts all seven roundings covers. On one double, and
// in two lanes.
class AllRoundingsOneWay {
public:
    explicit AllRoundingsOneWay(uint64_t seed) : random(seed)
    {
        for (uint64_t k = 1; k < 512; k += 2) {
            if (k * k % 512 == 256 + 1)
                roots.push_back(k);
        }
    }

    void Draw(double& a, double& b, double& c, double& d, double& re, double& im)
    {
        for (;;) {
            uint64_t k[6];
            k[0] = Odd();
            k[1] = Factor(k[0], 256 - 1);
            k[2] = Odd();
            k[3] = Factor(k[2], 256 - 1);
            k[4] = roots[random() % roots.size()] + 512 * (random() % 2048);
            k[5] = roots[random() % roots.size()] + 512 * (random() % 2048);
            if (!SumTies(Rounded(k[0], k[1]), Rounded(k[2], k[3]), -1) ||
                !SumTies(Rounded(k[4], k[4]), Rounded(k[5], k[5]), +1))
                continue;
            double x[6];
            for (int i = 0; i < 6; ++i)
                x[i] = 1 + std::ldexp(double(k[i]), -36);
            const Hard quotient =
                (Hard(x[0]) * x[1] + Hard(x[2]) * x[3]) / (Hard(x[4]) * x[4] + Hard(x[5]) * x[5]);
            const Hard ulp = std::ldexp(Hard(1), std::ilogb(quotient) - 52);
            if (std::abs(std::fmod(quotient, ulp) - ulp / 2) > quotient * 0x1p-61)
                continue;
            // Powers of two and signs change none of it.
            const int scale = 2 * (int(random() % 64) - 32);
            a = std::ldexp(x[0], scale);
            b = random() & 1 ? x[1] : -x[1];
            c = std::ldexp(x[2], scale);
            d = b < 0 ? -x[3] : x[3];
            re = std::ldexp(x[4], scale / 2);
            im = std::ldexp(x[5], scale / 2);
            return;
        }
    }

private:
    std::mt19937_64 random;
    std::vector<uint64_t> roots;  // of 257, modulo 512

    uint64_t Odd() { return random() % (1 << 20) | 1; }

    // A k below 2^20 with j·k ending in the 9 bits given.
    uint64_t Factor(uint64_t j, uint64_t ending)
    {
        uint64_t inverse = j;  // of j, modulo 2^64, by Newton's iteration
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - j * inverse;
        return (ending * inverse) % 512 + 512 * (random() % 2048);
    }

    // The x87's (1 + j·2^-36)(1 + k·2^-36) less 1, in units of 2^-63.
    static uint64_t Rounded(uint64_t j, uint64_t k)
    {
        const uint64_t exact = (j + k) << 36, low = j * k;
        return (exact + low + 256) >> 9;  // no tie: the low bits are just off halfway
    }

    // Whether the sum of 1 + p·2^-63 and 1 + q·2^-63 rounds from a tie, to even, in the
    // direction given.
    static bool SumTies(uint64_t p, uint64_t q, int direction)
    {
        const uint64_t sum = p + q;
        return sum % 2 == 1 && ((sum + 1) % 4 == 0) == (direction > 0);
    }
};

TEST(SoftArithmetic, QuotientsWhoseRoundingsAllGoOneWayMatchTheX87)
{
    using L = LaneArithmetic<2, false, struct QuotientLanes>;
    AllRoundingsOneWay operands(577);
    Mismatches mismatches;
    for (int i = 0; i < 1000; ++i) {
        double a[2], b[2], c[2], d[2], re[2], im[2];
        for (int k = 0; k < 2; ++k)
            operands.Draw(a[k], b[k], c[k], d[k], re[k], im[k]);
        const L::Value lanes = L::DotQuotient({L::V{a[0], a[1]}}, {L::V{b[0], b[1]}},
                                              {L::V{c[0], c[1]}}, {L::V{d[0], d[1]}},
                                              L::Norm({L::V{re[0], re[1]}}, {L::V{im[0], im[1]}}));
        for (int k = 0; k < 2; ++k) {
            const double hard = X87Arithmetic::DotQuotient(a[k], b[k], c[k], d[k],
                                                           X87Arithmetic::Norm(re[k], im[k]));
            const double soft = SoftArithmetic::DotQuotient(a[k], b[k], c[k], d[k],
                                                            SoftArithmetic::Norm(re[k], im[k]));
            mismatches.Check(Same(soft, hard), "dot quotient", a[k], re[k], soft, hard);
            mismatches.Check(Same(lanes.v[k], hard), "lane dot quotient", a[k], re[k],
                             lanes.v[k], hard);
        }
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// Sums of two doubles whose exponents lie a few places apart, around the 10 within which
// the x87 holds the exact sum, its 64 bits, and the 11 where it rounds it twice when the sum
// carries into a new place, as it does where the larger operand's significand is nearly all
// ones: normal, subnormal and zero; the larger operand first and second. On one double, and
// in four lanes, which take the hardware's sums when every lane's are near.
TEST(SoftArithmetic, SumsOfNearExponentsMatchTheX87)
{
    using L = LaneArithmetic<4, false, struct SumLanes>;
    std::mt19937_64 random(1729);
    Mismatches mismatches;
    L::Value a(0), b(0);
    for (int i = 0; i < 2000000; ++i) {
        const int gap = int(random() % 14);
        const int smallest = i % 64 == 0 ? -1074 - 52 : i % 64 == 1 ? -1022 : -30;
        double y = Ordinary(random, smallest, 20);
        const double significand = i % 2 ? Ordinary(random, 0, 1)
                                         : 2 - std::ldexp(double(random() % (1 << 30) + 1), -52);
        double x = std::ldexp(significand, std::ilogb(y != 0 ? y : 1.0) + gap) *
                   (random() & 1 ? 1 : -1);
        if (i / 2 % 2)
            std::swap(x, y);
        mismatches.Check(Same(SoftArithmetic::Sum(x, y), X87Arithmetic::Sum(x, y)), "sum", x, y,
                         SoftArithmetic::Sum(x, y), X87Arithmetic::Sum(x, y));
        a.v[i % 4] = x;
        b.v[i % 4] = y;
        if (i % 4 == 3) {
            const L::Value sum = L::Sum(a, b);
            for (int k = 0; k < 4; ++k)
                mismatches.Check(Same(sum.v[k], X87Arithmetic::Sum(a.v[k], b.v[k])), "lane sum",
                                 a.v[k], b.v[k], sum.v[k], X87Arithmetic::Sum(a.v[k], b.v[k]));
        }
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// Squared magnitudes within a few parts in 2^52 of the tolerance, where the double sum of
// the squares cannot tell which side of it the x87's extended sum lies.
TEST(SoftArithmetic, RootTestsNearTheToleranceMatchTheX87)
{
    const double tolerance = 1e-6;
    std::mt19937_64 random(31415);
    Mismatches mismatches;
    for (int i = 0; i < 1000000; ++i) {
        const double re = Ordinary(random, -14, 4);
        const Hard target = tolerance * (1 + Hard(int(random() % 129) - 64) * 0x1p-56);
        const double im = double(std::sqrt(target - Hard(re) * re));
        const bool soft = SoftComplex(re, im).Norm() < tolerance;
        const bool hard = HardComplex(re, im).Norm() < tolerance;
        mismatches.Check(soft == hard, "root test", re, im, soft, hard);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// The root test decided on plain doubles where it can, against the x87's differences and
// norm: near the tolerance from every root; where the x87 rounds a difference twice, to 64
// bits and then to a double, and lands on the other side of the double nearest to it; and on
// the hard operand families.
class SquaredDistanceTest : public ::testing::Test {
protected:
    Mismatches mismatches;

    void Check(const char* what, double a, double b, double c, double d, double x)
    {
        const bool soft = SoftArithmetic::SquaredDistanceBelow(a, b, c, d, x);
        const bool hard = X87Arithmetic::SquaredDistanceBelow(a, b, c, d, x);
        char operands[160];
        snprintf(operands, sizeof operands, "%s, from (%a, %a) below %a, of", what, c, d, x);
        mismatches.Check(soft == hard, operands, a, b, soft, hard);
        // In one lane of four, the others far from (c, d) and decided at once.
        if (x >= SoftArithmetic::smallest && x <= DBL_MAX) {
            const int lane = int(count++ % 4);
            Lanes4::Value re(c + 1), im(d + 1);
            re.v[lane] = a;
            im.v[lane] = b;
            const bool lanes = Lanes4::SquaredDistanceBelow(re, im, c, d, x)[lane] != 0;
            mismatches.Check(lanes == hard, operands, a, b, lanes, hard);
        }
    }

    using Lanes4 = LaneArithmetic<4, false, SquaredDistanceTest>;
    long count = 0;

    // x and the doubles a few steps either side of it.
    void CheckAround(const char* what, double a, double b, double c, double d, double x)
    {
        for (int k = 0; k < 4; ++k)
            x = std::nextafter(x, 0.0);
        for (int k = 0; k < 9; ++k, x = std::nextafter(x, HUGE_VAL))
            Check(what, a, b, c, d, x);
    }
};

TEST_F(SquaredDistanceTest, NearTheToleranceFromEveryRootMatchesTheX87)
{
    std::mt19937_64 random(1618);
    for (const Complex& root : roots) {
        // A part of the root that is not zero makes its difference coarse, and the other
        // part of the difference brings the norm close to the tolerance.
        const bool reFirst = root.re != 0;
        const double first = reFirst ? root.re : root.im, second = reFirst ? root.im : root.re;
        for (int i = 0; i < 100000; ++i) {
            const Hard target = tolerance * (1 + Hard(int(random() % 129) - 64) * 0x1p-56);
            const double near = first + Ordinary(random, -14, 4);
            const Hard rest = target - Hard(near - first) * (near - first);
            const double other = double(second + std::sqrt(rest) * (random() & 1 ? -1 : 1));
            const double a = reFirst ? near : other, b = reFirst ? other : near;
            Check("near the tolerance", a, b, root.re, root.im, tolerance);
        }
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

TEST_F(SquaredDistanceTest, DifferencesThatTheX87RoundsTwiceMatchIt)
{
    std::mt19937_64 random(2236);
    // a − c lies a little above or below halfway between two doubles, by less than the x87
    // keeps: it rounds to the halfway point and then to even, which may not be nearest.
    const auto twice = [&](double& a, double& c) {
        const int scale = int(random() % 41) - 20;
        a = std::ldexp(double(random() >> 11 | uint64_t(1) << 52), scale - 52);
        const double off = std::ldexp(double(1 + 2 * (random() % 8)), -65);
        c = -std::ldexp(0x1p-53 + (random() & 1 ? off : -off), scale);
        if (random() & 1) {
            a = -a;
            c = -c;
        }
    };
    for (int i = 0; i < 200000; ++i) {
        double a, c, b = 0, d = 0;
        twice(a, c);
        if (random() & 1)
            twice(b, d);
        const double norm = double(X87Arithmetic::Norm(X87Arithmetic::Sum(a, -c),
                                                       X87Arithmetic::Sum(b, -d)));
        CheckAround("a difference rounded twice", a, b, c, d, norm);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

TEST_F(SquaredDistanceTest, HardOperandsMatchTheX87)
{
    Operands operands(1414);
    for (int i = 0; i < 500000; ++i) {
        double a, b, c, d, x, unused;
        operands.Pair(i, a, c);
        operands.Pair(i + 5, b, d);
        operands.Pair(i + 2, x, unused);
        Check("hard operands", a, b, c, d, x);
        Check("hard operands", a, b, c, d, tolerance);
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

// Each operation in lanes, every lane against the x87 on its own operands, drawn from
// another family than its neighbours': so one lane is often undecided among decided ones,
// and NaN and infinity come in one lane among ordinary values.
template <typename L>
void EachLaneMatchesTheX87(uint64_t seed)
{
    using X = X87Arithmetic;
    constexpr int N = L::width;
    Operands operands(seed);
    Mismatches mismatches;
    for (int i = 0; i < 250000; ++i) {
        typename L::Value a(0), b(0), c(0), d(0), nRe(0), nIm(0);
        for (int lane = 0; lane < N; ++lane) {
            double drawn[6];
            operands.Pair(i * N + lane, drawn[0], drawn[1]);
            operands.Pair(i * N + lane + 3, drawn[2], drawn[3]);
            operands.Pair(i * N + lane + 6, drawn[4], drawn[5]);
            a.v[lane] = drawn[0];
            b.v[lane] = drawn[1];
            c.v[lane] = drawn[2];
            d.v[lane] = drawn[3];
            nRe.v[lane] = drawn[4];
            nIm.v[lane] = drawn[5];
        }
        const double scale = scales[i % std::size(scales)];
        const typename L::Value sum = L::Sum(a, b), product = L::Product(a, b),
                                scaled = L::Product(a, scale), dot = L::DotProduct(a, b, c, d),
                                quotient = L::DotQuotient(a, b, c, d, L::Norm(nRe, nIm));
        for (int k = 0; k < N; ++k) {
            const double x = a.v[k], y = b.v[k], z = c.v[k], w = d.v[k];
            mismatches.Check(Same(sum.v[k], X::Sum(x, y)), "lane sum", x, y, sum.v[k],
                             X::Sum(x, y));
            mismatches.Check(Same(product.v[k], X::Product(x, y)), "lane product", x, y,
                             product.v[k], X::Product(x, y));
            mismatches.Check(Same(scaled.v[k], X::Product(x, scale)), "lane scaling", x, scale,
                             scaled.v[k], X::Product(x, scale));
            mismatches.Check(Same(dot.v[k], X::DotProduct(x, y, z, w)), "lane dot product", x,
                             y, dot.v[k], X::DotProduct(x, y, z, w));
            const double hard = X::DotQuotient(x, y, z, w, X::Norm(nRe.v[k], nIm.v[k]));
            mismatches.Check(Same(quotient.v[k], hard), "lane dot quotient", x, y,
                             quotient.v[k], hard);
        }
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

struct TwoLanes;
struct FourLanes;
struct EightLanes;  // AVX-512's count, on the vectors of the build's own target

TEST(LaneArithmetic, EachLaneMatchesTheX87WithoutFusedMultiplyAdds)
{
    EachLaneMatchesTheX87<LaneArithmetic<4, false, FourLanes>>(8128);
}

TEST(LaneArithmetic, EachLaneMatchesTheX87WithFusedMultiplyAdds)
{
    EachLaneMatchesTheX87<LaneArithmetic<2, true, TwoLanes>>(496);
}

TEST(LaneArithmetic, EachOfEightLanesMatchesTheX87)
{
    EachLaneMatchesTheX87<LaneArithmetic<8, false, EightLanes>>(33550336);
}

// The rows through the origin, where df vanishes and a lane stays NaN for all of its 1000
// steps while its neighbours settle and take the next pixels, and through the hardest
// boundaries: each pixel as NewtonColor colours it, once.
template <typename L>
void RowsMatchNewtonColor()
{
    KeepNone(pictureWidth, pictureHeight);
    for (int y : {0, 200, 359, 360, 361, 567, 719}) {
        DrawRowOnLanes<L>(y, Keep);
        for (int x = 0; x < pictureWidth; ++x) {
            const Color want = NewtonColor(PlanePoint(x, y));
            ASSERT_EQ(kept.Times(x, y), 1) << "pixel (" << x << ", " << y << ")";
            EXPECT_EQ(kept.At(x, y).Argb(), want.Argb()) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(NewtonLanes, RowsMatchNewtonColor)
{
    RowsMatchNewtonColor<LaneArithmetic<2, true, TwoLanes>>();
    RowsMatchNewtonColor<LaneArithmetic<4, false, FourLanes>>();
    RowsMatchNewtonColor<LaneArithmetic<8, false, EightLanes>>();
}

// Whether Exponent reads `width` bits of a double, from bit `lowest` up.
bool ExponentFieldIs(int lowest, int width)
{
    for (double x : {1.0, -3.5, 0x1p-1074, -0x1p-1022, DBL_MAX, 0.0}) {
        const uint64_t field = (OneDouble::Bits(x) >> lowest) % (uint64_t(1) << width);
        if (OneDouble::Exponent(x) != int64_t(field))
            return false;
    }
    return true;
}

// Each constant of the fast path is the one that its proof takes, or within the range that
// the proof covers, so that neither can change without the other: the number that follows a
// text of the proof, in its one line that holds the text, against the code's.
TEST(SoftArithmetic, EachConstantIsTheOneThatItsProofTakes)
{
    using S = SoftArithmetic;
    using Check = bool (*)(double proven);
    struct Constant {
        const char* file;
        const char* text;  // what comes before the number
        Check holds;
        const char* why;
    };
    // Below smallest, the code decides nothing; the bound's own floor, smallest·reach, puts
    // |s| at or above smallest / 2, and the larger of two products at or above smallest / 4.
    const Constant constants[] = {
        {"OneRounding.g", "reach = ", [](double p) { return p == S::reach; }, "reach"},
        {"Quotient.g", "reach = ", [](double p) { return p == S::reach; }, "reach"},
        {"DotProductSameSigns.g", "reach = ", [](double p) { return p == S::reach; }, "reach"},
        {"DotProductOppositeSigns.g", "reach = ", [](double p) { return p == S::reach; },
         "reach"},
        {"DotProductCancelling.g", "reach = ", [](double p) { return p == S::reach; }, "reach"},
        {"DotQuotient.g", "reach = ", [](double p) { return p == S::reach; }, "reach"},
        {"DotQuotient.g", "r3 = ", [](double p) { return p == S::quotientReaches; },
         "the quotient's reaches"},
        {"RootTest.g", "k = ", [](double p) { return p == S::distanceReach; }, "distanceReach"},
        {"Compared.v", "bound <= A / 2 -> rnd (",
         [](double p) { return p == S::earlyAnswerFactor; }, "earlyAnswerFactor"},
        {"InnerRing.g", "x = rnd(", [](double p) { return p == tolerance; }, "the tolerance"},
        {"OuterRing.g", "x = rnd(", [](double p) { return p == tolerance; }, "the tolerance"},
        {"SquaredMagnitude.g", "k = ", [](double p) { return p == S::normReach; }, "normReach"},
        {"OneRounding.g", "{ (s in [", [](double p) { return p <= S::smallest / 2; },
         "smallest / 2 at least"},
        {"Quotient.g", "{ (s in [", [](double p) { return p <= S::smallest / 2; },
         "smallest / 2 at least"},
        {"DotProductSameSigns.g", "{ u in [", [](double p) { return p <= S::smallest / 4; },
         "smallest / 4 at least"},
        {"DotProductOppositeSigns.g", "{ u in [", [](double p) { return p <= S::smallest / 4; },
         "smallest / 4 at least"},
        {"DotProductCancelling.g", "{ u in [", [](double p) { return p <= S::smallest / 4; },
         "smallest / 4 at least"},
        {"DotQuotient.g", "Zd in [0x1p-903, ",
         [](double p) { return p >= 4 * S::largestDivisor; }, "4·largestDivisor at most"},
        {"DotQuotient.g", "Zd in [", [](double p) { return p <= S::smallest / 4; },
         "smallest / 4 at least"},
        {"RootTest.g", "N in [0, ", [](double p) { return p < S::smallest; },
         "below smallest"},
        {"SquaredMagnitude.g", "r in [", [](double p) { return 2 * p * p <= S::smallest; },
         "whose square's double is at most smallest"},
        {"ErrorFree.v", "(a * b <> 0 -> bpow radix2 (",
         [](double p) { return std::ldexp(1.0, int(p)) <= S::smallest; },
         "2 to this at most smallest"},
        {"ErrorFree.v", "let split := bpow radix2 ",
         [](double p) { return std::ldexp(1.0, int(p)) + 1 == S::split; }, "split"},
        {"Exact.v", "format a -> (Z.abs k < 2 ^ ", [](double p) { return p == S::shortBits; },
         "shortBits"},
        {"Exact.v", "Notation masked_bits := ",
         [](double p) { return p == 53 - S::shortBits; }, "53 - shortBits, Short's mask"},
        {"Exact.v", "Notation gap := ", [](double p) { return p == S::nearGap; }, "nearGap"},
        {"Exact.v", "exponent_field := (fun x : Z => ((x / 2 ^ ",
         [](double p) { return ExponentFieldIs(int(p), 11); }, "where Exponent's field begins"},
        {"Exact.v", "exponent_field := (fun x : Z => ((x / 2 ^ 52) mod 2 ^ ",
         [](double p) { return ExponentFieldIs(52, int(p)); }, "Exponent's field's width"},
        {"Division.v", "format b -> bpow (",
         [](double p) { return std::ldexp(1.0, int(p)) <= S::smallest; },
         "2 to this at most smallest"},
        {"Division.v", "Notation quotient_floor := (",
         [](double p) { return std::ldexp(1.0, int(p)) <= S::smallest / 2; },
         "2 to this at most smallest / 2, below which Decided takes no quotient's bound"},
        {"Division.v", "0 < d <= bpow ",
         [](double p) { return std::ldexp(1.0, int(p)) >= S::largestDivisor; },
         "2 to this at least largestDivisor"},
    };
    for (const Constant& constant : constants) {
        std::ifstream proof(std::string(QUORVEX_PROOFS "/") + constant.file);
        ASSERT_TRUE(proof) << constant.file;
        std::vector<double> proven;
        for (std::string line; std::getline(proof, line);) {
            const size_t at = line.find(constant.text);
            if (at != std::string::npos && line[0] != '#')
                proven.push_back(std::strtod(line.c_str() + at + strlen(constant.text), nullptr));
        }
        ASSERT_EQ(proven.size(), 1u) << constant.file << " has \"" << constant.text << "\" once";
        EXPECT_TRUE(constant.holds(proven[0]))
            << constant.file << " takes " << std::hexfloat << proven[0] << " after \""
            << constant.text << "\", which is not " << constant.why << " as the code has it";
    }
}

// The interval that a proof's line gives for a name: on a line that is not a comment, the
// name after "{ ", "/\\ ", "-> " or the line's indentation, and then " in [lo, hi]".
struct Interval {
    double lo, hi;
};

std::vector<Interval> IntervalsOf(const char* file, const std::string& name)
{
    std::ifstream proof(std::string(QUORVEX_PROOFS "/") + file);
    std::vector<Interval> found;
    const std::string text = name + " in [";
    for (std::string line; std::getline(proof, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        for (size_t at = line.find(text); at != std::string::npos;
             at = line.find(text, at + 1)) {
            const std::string before = line.substr(0, at);
            const size_t last = before.find_last_not_of(' ');
            if (last != std::string::npos && before.compare(0, last + 1, "{") != 0 &&
                (last < 1 || (before.compare(last - 1, 2, "/\\") != 0 &&
                              before.compare(last - 1, 2, "->") != 0)))
                continue;
            char* end;
            const double lo = std::strtod(line.c_str() + at + text.size(), &end);
            found.push_back({lo, std::strtod(end + 1, nullptr)});
        }
    }
    return found;
}

// The renderer's ring filter tests for a squared magnitude in each window at least as wide
// as the one that its proof shows each accepted iterate to lie in, for the roots that the
// proof takes (its tolerance is among the constants above).
TEST(Newton, TheRingFilterTakesWhatItsProofsProve)
{
    struct Ring {
        const char* file;
        Window window;
    };
    for (const Ring& ring : {Ring{"InnerRing.g", innerRing}, Ring{"OuterRing.g", outerRing}}) {
        const std::vector<Interval> proven = IntervalsOf(ring.file, "m");
        ASSERT_FALSE(proven.empty()) << ring.file;
        for (const Interval& m : proven)
            EXPECT_TRUE(ring.window.low <= m.lo && m.hi <= ring.window.high)
                << ring.file << " proves m in [" << std::hexfloat << m.lo << ", " << m.hi
                << "], which the window [" << ring.window.low << ", " << ring.window.high
                << "] does not hold";
    }
    int inner = 0, outer = 0;
    for (const Complex& root : roots) {
        const double re = std::abs(root.re), im = std::abs(root.im);
        inner += (re == 1 && im == 0) || (re == 0 && im == 1);
        outer += re == 1.4142 && im == 1.4142;
    }
    EXPECT_EQ(inner, 4) << "InnerRing.g takes (±1, 0) and (0, ±1)";
    EXPECT_EQ(outer, 4) << "OuterRing.g takes (±1.4142, ±1.4142)";
}

// DotQuotient.g takes, of its dividend and of its divisor, what the DotProduct scripts prove
// of them: each of its hypotheses holds wherever theirs is proven, the dividend's in all
// three cases, the divisor's, a sum of two squares, where the products have the same sign.
TEST(SoftArithmetic, TheQuotientTakesWhatTheDotProductsProve)
{
    struct Link {
        const char* proven;  // in the DotProduct scripts, of their D, X, sum, tail and Z
        const char* dividend;
        const char* divisor;  // or nullptr where the quotient takes none of it
    };
    const Link links[] = {
        {"(X - D) / Z", "en", "ed"},      {"D / Z", "nu", "dd"},
        {"(sum - D) / Z", "sg - nu", "sd - dd"}, {"sum / Z", "sg", nullptr},
        {"(tail - T) / Z", "tn", "td"},   {"B0 / Z", "bn", nullptr},
        {"Z", "Zn", "Zd"},
    };
    const char* const dotProducts[] = {"DotProductSameSigns.g", "DotProductOppositeSigns.g",
                                       "DotProductCancelling.g"};
    auto taken = [](const char* name) {
        const std::vector<Interval> found = IntervalsOf("DotQuotient.g", name);
        EXPECT_EQ(found.size(), 1u) << "DotQuotient.g takes " << name << " once";
        return found.empty() ? Interval{NAN, NAN} : found[0];
    };
    for (const Link& link : links) {
        for (const char* file : dotProducts) {
            const std::vector<Interval> found = IntervalsOf(file, link.proven);
            ASSERT_EQ(found.size(), 1u) << file << " proves " << link.proven << " once";
            const Interval proven = found[0], dividend = taken(link.dividend);
            EXPECT_TRUE(dividend.lo <= proven.lo && proven.hi <= dividend.hi)
                << "DotQuotient.g takes " << link.dividend << " in [" << std::hexfloat
                << dividend.lo << ", " << dividend.hi << "], where " << file << " proves ["
                << proven.lo << ", " << proven.hi << "]";
            if (link.divisor == nullptr || file != dotProducts[0])
                continue;
            // The divisor's upper end is the code's own, largestDivisor, which the constants'
            // test compares.
            const Interval divisor = taken(link.divisor);
            EXPECT_TRUE(divisor.lo <= proven.lo &&
                        (proven.hi <= divisor.hi || std::string(link.divisor) == "Zd"))
                << "DotQuotient.g takes " << link.divisor << " in [" << std::hexfloat
                << divisor.lo << ", " << divisor.hi << "], where " << file << " proves ["
                << proven.lo << ", " << proven.hi << "]";
        }
    }
}

}  // namespace
