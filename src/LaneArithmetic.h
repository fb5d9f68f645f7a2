#pragma once

#include "Lanes.h"
#include "SoftArithmetic.h"

// SoftArithmetic's operations on N values at once: the same error-free transforms, the same
// bounds and the same decision, in every lane. A lane that its bound leaves undecided is
// handed, alone, to SoftArithmetic itself, which decides it or computes it exactly; the
// other lanes keep their results. So every lane is what SoftArithmetic gives, which is what
// the x87 gives. `fma`: whether the target has a fused multiply-add for the error of a
// product. `Own`: see Lanes.
template <int N, bool fma, typename Own>
struct LaneArithmetic {
    using Value = Lanes<N, Own>;
    using V = typename Value::Double;
    using M = typename Value::Mask;
    using S = SoftArithmetic;
    static constexpr int width = N;

    struct Squared {
        Value re;
        Value im;
    };

    static QUORVEX_INLINE V Constant(double x) { return Value::Broadcast(x); }
    static QUORVEX_INLINE V Abs(V x) { return Value::Abs(x); }

    static QUORVEX_INLINE void TwoSum(V a, V b, V& sum, V& error)
    {
        sum = a + b;
        const V b1 = sum - a;
        error = (a - (sum - b1)) + (b - b1);
    }

    static QUORVEX_INLINE void TwoProduct(V a, V b, V& product, V& error)
    {
        product = a * b;
        if (fma) {
            error = Value::Fma(a, b, -product);
        } else {
            const V split = Constant(0x1p27 + 1);
            const V as = split * a, bs = split * b;
            const V a1 = as - (as - a), a2 = a - a1;
            const V b1 = bs - (bs - b), b2 = b - b1;
            error = ((a1 * b1 - product) + a1 * b2 + a2 * b1) + a2 * b2;
        }
    }

    struct Dot {
        V sum;
        V tail;
        V products;
    };

    static QUORVEX_INLINE Dot DotOf(V a, V b, V c, V d)
    {
        V p, pError, q, qError, sum, sumError;
        TwoProduct(a, b, p, pError);
        TwoProduct(c, d, q, qError);
        TwoSum(p, q, sum, sumError);
        return {sum, (pError + qError) + sumError, Abs(p) + Abs(q)};
    }

    // SoftArithmetic::Decided in every lane: the mask of the lanes that it decides.
    static QUORVEX_INLINE M Decided(V x, V y, V bound, V& nearest)
    {
        const V low = x + (y - bound), high = x + (y + bound);
        nearest = low;
        return (low == high) & (bound >= Constant(S::smallest * S::reach)) &
               (Abs(y) <= Constant(DBL_MAX));
    }

    // SoftArithmetic::Halfway in every lane.
    static QUORVEX_INLINE M Halfway(V x, V y)
    {
        const V twice = y + y;
        return (twice != Constant(0)) & ((x + twice) - x == twice);
    }

    // The lanes that `decided` leaves out, each from SoftArithmetic's rare path on that lane
    // of the operands. The copies are made only there: an operand whose address is taken at
    // every call stays in memory, to be read back whole after being written in pieces.
    template <typename Result, typename Exact, typename... Operands>
    static QUORVEX_INLINE Result Settle(M decided, Result result, Exact exact, Operands... operands)
    {
        if (Value::Any(~decided))
            SettleEach(decided, result, exact, V(operands)...);
        return result;
    }

    // Rare, and out of line so that the lanes' code stays small.
    template <typename Result, typename Exact, typename... Operands>
    static __attribute__((noinline)) void SettleEach(const M& decided, Result& result, Exact exact,
                                                     const Operands&... operands)
    {
        for (int i = 0; i < N; ++i) {
            if (!decided[i])
                result[i] = exact(operands[i]...);
        }
    }

    static double ExactDotQuotient(double a, double b, double c, double d, double nRe, double nIm)
    {
        return S::ExactDotQuotient(a, b, c, d, {nRe, nIm});
    }

    // All ones where true, as a mask's lane is.
    static int64_t ExactSquaredDistanceBelow(double a, double b, double c, double d, double x)
    {
        return S::ExactSquaredDistanceBelow(a, b, c, d, x) ? -1 : 0;
    }

    static QUORVEX_INLINE Value Sum(Value a, Value b)
    {
        V sum, error, nearest;
        TwoSum(a.v, b.v, sum, error);
        // An exact sum, or a tie that the x87 keeps and then rounds to even, is the sum.
        const M tie = (error == Constant(0)) | Halfway(sum, error);
        const M decided = tie | Decided(sum, error, Abs(sum) * Constant(S::reach), nearest);
        return Settle(decided, Value::Select(tie, sum, nearest), S::ExactSum, a.v, b.v);
    }

    static QUORVEX_INLINE Value Product(Value a, Value b)
    {
        V product, error, nearest;
        TwoProduct(a.v, b.v, product, error);
        // A tie, as a scaling by a constant of few bits often gives, is the product.
        const M tie = (Abs(product) >= Constant(S::smallest)) & Halfway(product, error);
        const M decided = tie | Decided(product, error, Abs(product) * Constant(S::reach), nearest);
        return Settle(decided, Value::Select(tie, product, nearest), S::ExactProduct, a.v, b.v);
    }

    // a·b + c·d
    static QUORVEX_INLINE Value DotProduct(Value a, Value b, Value c, Value d)
    {
        const Dot x = DotOf(a.v, b.v, c.v, d.v);
        V nearest;
        const M decided =
            Decided(x.sum, x.tail, (x.products + Abs(x.sum)) * Constant(S::reach), nearest);
        return Settle(decided, nearest, S::ExactDotProduct, a.v, b.v, c.v, d.v);
    }

    static QUORVEX_INLINE Squared Norm(Value a, Value b) { return {a, b}; }

    // (a·b + c·d) / n
    static QUORVEX_INLINE Value DotQuotient(Value a, Value b, Value c, Value d, Squared n)
    {
        const Dot dividend = DotOf(a.v, b.v, c.v, d.v);
        const Dot divisor = DotOf(n.re.v, n.re.v, n.im.v, n.im.v);
        const V quotient = dividend.sum / divisor.sum;
        V product, productError, nearest;
        TwoProduct(quotient, divisor.sum, product, productError);
        const V correction = (((dividend.sum - product) - productError) + dividend.tail -
                              quotient * divisor.tail) /
                             divisor.sum;
        const V bound = (dividend.products + Abs(dividend.sum)) * Constant(S::reach) /
                            divisor.sum +
                        Abs(quotient) * Constant(3 * S::reach);
        const M decided = (divisor.sum >= Constant(S::smallest)) &
                          (dividend.products >= Constant(S::smallest)) &
                          Decided(quotient, correction, bound, nearest);
        return Settle(decided, nearest, ExactDotQuotient, a.v, b.v, c.v, d.v, n.re.v, n.im.v);
    }

    // The root test in every lane: the mask of those where the squared magnitude of
    // (a, b) − (c, d) is below x, a tolerance between SoftArithmetic::smallest and DBL_MAX.
    static QUORVEX_INLINE M SquaredDistanceBelow(Value a, Value b, double c, double d, double x)
    {
        const V re = a.v - Constant(c), im = b.v - Constant(d);
        const V approximation = re * re + im * im;
        const V bound = approximation * Constant(S::distanceReach);
        const M below = approximation + bound < Constant(x);
        const M decided = below | ~(approximation - bound <= Constant(x));
        return Settle(decided, below, ExactSquaredDistanceBelow, a.v, b.v, Constant(c),
                      Constant(d), Constant(x));
    }
};
