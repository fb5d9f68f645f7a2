// The software arithmetic against the x87 where the doubles end: results near overflow, at
// the boundary of the subnormals and among them, near 2^-969, below which a product's split
// form may lose bits, and quotients by divisors near 2^1000, above which the reciprocal is
// no longer normal. On one double, as the build has it, and in lanes of 2, 4 and 8, with
// fused multiply-adds and without.
#include "LaneArithmetic.h"
#include "SoftArithmetic.h"
#include "X87Differential.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

namespace {

using X = X87Arithmetic;

// The binary exponents of results where a guard of the fast path, or the doubles' range,
// ends; and two ordinary ones.
const int edges[] = {1023, 1022, 1001, 1000, 999, 0, -1, -902, -903, -904, -968, -969, -970,
                     -1021, -1022, -1023, -1030, -1050, -1073, -1074};

// Operands drawn so that one operation's result lands at an edge.
class EdgeOperands {
public:
    explicit EdgeOperands(uint64_t seed) : random(seed) {}

    double Sum(double& b)
    {
        const double a = At(Edge());
        switch (random() % 4) {
        case 0:  // a few binades below, around the 10 within which the x87 keeps the exact sum
            b = At(std::ilogb(a) - int(random() % 70));
            break;
        case 1:  // cancelling
            b = -FromBits(ToBits(a) + random() % 2001 - 1000);
            break;
        case 2:
            b = random() & 1 ? DBL_MAX : -DBL_MAX;
            break;
        default:  // the larger second
            b = a;
            return At(std::ilogb(a) - int(random() % 70));
        }
        return a;
    }

    // Factors whose product lies at an edge, each within the double range; often just below
    // the top of its binade, as below the largest double, where the x87 rounds it twice and
    // gives another double than the hardware's one rounding.
    double Product(double& b)
    {
        const int e = Edge();
        const int first = Between(std::max(-1022, e - 1023), std::min(1023, e + 1022));
        const double a = At(first);
        b = At(e - first);
        if (random() % 32 == 0) {  // one in some thousands is such: a search
            b = double(std::ldexp(Hard(1), e + 1) / std::abs(a));
            for (int k = 0; k < 3000 && double(Hard(a) * b) == a * b; ++k)
                b = std::nextafter(b, 0.0);
        }
        return a;
    }

    // A quotient at an edge, by a divisor near 2^1000 or anywhere.
    double Quotient(double& b)
    {
        const int e = Edge();
        const int divisor = random() % 2 ? 1000 + int(random() % 5) - 2 : Between(-1022, 1023);
        b = At(std::clamp(divisor, -1022 - e, 1023 - e));
        return double(Hard(At(e)) * b);
    }

    // a·b + c·d at an edge, the two products of one size, cancelling or not, or far apart.
    void DotProduct(double& a, double& b, double& c, double& d)
    {
        a = Product(b);
        const double p = double(Hard(a) * b);
        switch (random() % 3) {
        case 0:
            c = -FromBits(ToBits(a) + random() % 2001 - 1000);
            d = random() & 1 ? b : FromBits(ToBits(b) + random() % 3 - 1);
            break;
        case 1:
            c = Product(d);
            break;
        default:
            c = At(std::ilogb(p) / 2);
            d = At(std::ilogb(p) - std::ilogb(c) - int(random() % 120));
            break;
        }
    }

    // (a·b + c·d) / (nRe² + nIm²) at an edge, the divisor near 2^1000, the square of the
    // largest double, or anywhere.
    void DotQuotient(double& a, double& b, double& c, double& d, double& nRe, double& nIm)
    {
        const int half = random() % 3 == 0 ? 500 : random() % 2 ? 511 : Between(-511, 511);
        nRe = At(half);
        nIm = random() % 2 ? At(half - int(random() % 60)) : 0.0;
        DotProduct(a, b, c, d);
        const int shift = std::clamp(2 * half, -1000, 1000);
        a = std::ldexp(a, shift / 2);
        c = std::ldexp(c, shift / 2);
        b = std::ldexp(b, shift - shift / 2);
        d = std::ldexp(d, shift - shift / 2);
    }

    // A root test whose squares overflow or underflow, its tolerance at either end.
    void RootTest(double& a, double& b, double& c, double& d, double& x)
    {
        const int scale = Scale();
        // A root far above the differences would absorb them.
        const int root = scale > 0 ? Between(-1022, 1023) : Between(scale, scale + 60);
        c = At(root);
        d = At(root - int(random() % 8));
        Around(c, d, scale, a, b);
        const double norm = double(X::Norm(X::Sum(a, -c), X::Sum(b, -d)));
        x = random() % 2 ? DBL_MAX : std::isfinite(norm) && norm > 0 ? norm : 0x1p-900;
        for (int k = int(random() % 5); k > 0; --k)
            x = std::nextafter(x, random() & 1 ? 0.0 : DBL_MAX);
    }

    // The binary exponent of a root test's differences: near 2^512, whose square overflows;
    // near 2^-452, whose square is near the smallest tolerance; or near 2^-530, whose square
    // is subnormal.
    int Scale()
    {
        const int scales[] = {512, -451, -530};
        return scales[random() % 3] - int(random() % 3);
    }

    // A point whose differences from (c, d) are near 2^scale.
    void Around(double c, double d, int scale, double& a, double& b)
    {
        a = c + At(scale);
        b = d + At(random() % 2 ? std::ilogb(a - c) : -1074);
    }

private:
    std::mt19937_64 random;

    int Edge() { return edges[random() % std::size(edges)]; }
    int Between(int low, int high) { return low + int(random() % uint64_t(high - low + 1)); }

    // A double of binary exponent e, or the subnormal nearest to one, with a significand of
    // a shape that makes rounding or splitting hard.
    double At(int e)
    {
        const uint64_t low = random() & ((uint64_t(1) << 52) - 1);
        uint64_t fraction;
        switch (random() % 5) {
        case 0:  // any
            fraction = low;
            break;
        case 1:  // the 26 high bits, which the split keeps, round up into the next binade
            fraction = ((uint64_t(1) << 25) - 1) << 27 | uint64_t(1) << 26 | (low >> 26);
            break;
        case 2:  // just above a power of two
            fraction = low >> 40;
            break;
        case 3:  // just below the next
            fraction = ((uint64_t(1) << 52) - 1) ^ (low >> 40);
            break;
        default:  // a few bits, so that results are exact or ties
            fraction = (low >> 41) << 41;
            break;
        }
        const double x = std::ldexp(FromBits(uint64_t(1023) << 52 | fraction), e);
        return random() & 1 ? -x : x;
    }
};

const double scales[] = {15, 60, 8, 0x1.ffcp5, 3};

TEST(EdgesOfTheRange, OneDoubleMatchesTheX87)
{
    using S = SoftArithmetic;
    EdgeOperands operands(1024);
    Mismatches mismatches;
    for (int i = 0; i < 200000; ++i) {
        double a, b, c, d, nRe, nIm, x;
        a = operands.Sum(b);
        mismatches.Check(Same(S::Sum(a, b), X::Sum(a, b)), "sum", a, b, S::Sum(a, b),
                         X::Sum(a, b));
        a = operands.Product(b);
        mismatches.Check(Same(S::Product(a, b), X::Product(a, b)), "product", a, b,
                         S::Product(a, b), X::Product(a, b));
        const double scale = scales[i % std::size(scales)];
        mismatches.Check(Same(S::Product(b, scale), X::Product(b, scale)), "scaling", b, scale,
                         S::Product(b, scale), X::Product(b, scale));
        a = operands.Quotient(b);
        mismatches.Check(Same(S::Quotient(a, b), X::Quotient(a, b)), "quotient", a, b,
                         S::Quotient(a, b), X::Quotient(a, b));
        operands.DotProduct(a, b, c, d);
        mismatches.Check(Same(S::DotProduct(a, b, c, d), X::DotProduct(a, b, c, d)),
                         "dot product", a, c, S::DotProduct(a, b, c, d),
                         X::DotProduct(a, b, c, d));
        operands.DotQuotient(a, b, c, d, nRe, nIm);
        const double soft = S::DotQuotient(a, b, c, d, S::Norm(nRe, nIm));
        const double hard = X::DotQuotient(a, b, c, d, X::Norm(nRe, nIm));
        mismatches.Check(Same(soft, hard), "dot quotient", a, nRe, soft, hard);
        operands.RootTest(a, b, c, d, x);
        mismatches.Check(S::SquaredDistanceBelow(a, b, c, d, x) ==
                             X::SquaredDistanceBelow(a, b, c, d, x),
                         "root test", a, x, S::SquaredDistanceBelow(a, b, c, d, x),
                         X::SquaredDistanceBelow(a, b, c, d, x));
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

template <typename L>
class EdgesInLanes : public ::testing::Test {};

template <int N, bool fma>
struct Lanes {
    using Arithmetic = LaneArithmetic<N, fma, Lanes>;
};
using Counts = ::testing::Types<Lanes<2, false>, Lanes<2, true>, Lanes<4, false>, Lanes<4, true>,
                                Lanes<8, false>, Lanes<8, true>>;
TYPED_TEST_SUITE(EdgesInLanes, Counts);

// Each lane on operands of its own, so that an undecided lane sits among decided ones.
TYPED_TEST(EdgesInLanes, EachLaneMatchesTheX87)
{
    using L = typename TypeParam::Arithmetic;
    using V = typename L::Value;
    constexpr int N = L::width;
    EdgeOperands operands(2048 + N);
    Mismatches mismatches;
    for (int i = 0; i < 200000 / N; ++i) {
        V a[5] = {0, 0, 0, 0, 0}, b[5] = {0, 0, 0, 0, 0}, c[2] = {0, 0}, d[2] = {0, 0};
        V nRe(0), nIm(0);
        double tolerance, c2, d2;  // one tolerance and one root for every lane
        double x[5], y[5], z[2], w[2], nx, ny;  // a lane's operands: a lane binds no reference
        operands.RootTest(x[4], y[4], c2, d2, tolerance);
        for (int k = 0; k < N; ++k) {
            x[0] = operands.Sum(y[0]);
            x[1] = operands.Product(y[1]);
            operands.DotProduct(x[2], y[2], z[0], w[0]);
            operands.DotQuotient(x[3], y[3], z[1], w[1], nx, ny);
            if (k > 0)
                operands.Around(c2, d2, operands.Scale(), x[4], y[4]);
            for (int j = 0; j < 5; ++j) {
                a[j].v[k] = x[j];
                b[j].v[k] = y[j];
            }
            for (int j = 0; j < 2; ++j) {
                c[j].v[k] = z[j];
                d[j].v[k] = w[j];
            }
            nRe.v[k] = nx;
            nIm.v[k] = ny;
        }
        const double scale = scales[i % std::size(scales)];
        const V sum = L::Sum(a[0], b[0]), product = L::Product(a[1], b[1]),
                scaled = L::Product(b[1], scale),
                dot = L::DotProduct(a[2], b[2], c[0], d[0]),
                quotient = L::DotQuotient(a[3], b[3], c[1], d[1], L::Norm(nRe, nIm));
        const auto below = L::SquaredDistanceBelow(a[4], b[4], c2, d2, tolerance);
        for (int k = 0; k < N; ++k) {
            const auto check = [&](const char* what, double x, double y, double soft,
                                   double hard) { mismatches.Check(Same(soft, hard), what, x, y,
                                                                   soft, hard); };
            check("lane sum", a[0].v[k], b[0].v[k], sum.v[k], X::Sum(a[0].v[k], b[0].v[k]));
            check("lane product", a[1].v[k], b[1].v[k], product.v[k],
                  X::Product(a[1].v[k], b[1].v[k]));
            check("lane scaling", b[1].v[k], scale, scaled.v[k], X::Product(b[1].v[k], scale));
            check("lane dot product", a[2].v[k], c[0].v[k], dot.v[k],
                  X::DotProduct(a[2].v[k], b[2].v[k], c[0].v[k], d[0].v[k]));
            check("lane dot quotient", a[3].v[k], nRe.v[k], quotient.v[k],
                  X::DotQuotient(a[3].v[k], b[3].v[k], c[1].v[k], d[1].v[k],
                                 X::Norm(nRe.v[k], nIm.v[k])));
            const bool hard = X::SquaredDistanceBelow(a[4].v[k], b[4].v[k], c2, d2, tolerance);
            mismatches.Check((below[k] != 0) == hard, "lane root test", a[4].v[k], tolerance,
                             below[k] != 0, hard);
        }
    }
    EXPECT_EQ(mismatches.count, 0) << mismatches.report;
}

}  // namespace
