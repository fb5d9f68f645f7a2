#pragma once

#include "Lanes.h"
#include "SoftArithmetic.h"

// SoftArithmetic on N values at once: FastPath in every lane, the same transforms, bounds and
// decisions as on one double. A lane that its bound leaves undecided is handed, alone, to
// SoftArithmetic's rare path, which computes it exactly; the other lanes keep their results.
// So every lane is what SoftArithmetic gives, which is what the x87 gives. `fma`: whether the
// target has a fused multiply-add for the error of a product. `Own`: see Lanes.
template <int N, bool fma, typename Own>
struct LaneArithmetic {
    using Value = Lanes<N, Own>;
    using V = typename Value::Double;
    using M = typename Value::Mask;
    using Fast = FastPath<Value, fma>;
    using S = SoftArithmetic;
    static constexpr int width = N;

    struct Squared {
        Value re;
        Value im;
    };

    static QUORVEX_INLINE V Constant(double x) { return Value::Broadcast(x); }

    // The lanes that `decided` leaves out, each from the rare path on that lane of the
    // operands. Everything is passed by value: a vector whose address is taken at every call
    // stays in memory, to be read back whole after being written in pieces.
    template <typename Result, typename Exact, typename... Operands>
    static QUORVEX_INLINE Result Settle(M decided, Result result, Exact exact, Operands... operands)
    {
        if (Value::Any(~decided))
            return SettleEach(decided, result, exact, V(operands)...);
        return result;
    }

    // Rare, and out of line so that the lanes' code stays small.
    template <typename Result, typename Exact, typename... Operands>
    static __attribute__((noinline)) Result SettleEach(M decided, Result result, Exact exact,
                                                       Operands... operands)
    {
        for (int i = 0; i < N; ++i) {
            if (!decided[i])
                result[i] = exact(operands[i]...);
        }
        return result;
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
        // Where every lane is, as nearly always, the hardware's sums are the x87's.
        if (!Value::Any(~Fast::Near(a.v, b.v)))
            return a.v + b.v;
        V sum;
        const M decided = Fast::FastSum(a.v, b.v, sum);
        return Settle(decided, sum, S::ExactSum, a.v, b.v);
    }

    static QUORVEX_INLINE Value Product(Value a, Value b)
    {
        V product;
        const M decided = Fast::FastProduct(a.v, b.v, product);
        return Settle(decided, product, S::ExactProduct, a.v, b.v);
    }

    // A scaling, as by 15: where the scale is short, every lane's product is the hardware's.
    static QUORVEX_INLINE Value Product(Value a, double b)
    {
        return Fast::Short(b) ? Value(a.v * b) : Product(a, Value(b));
    }

    // a·b + c·d
    static QUORVEX_INLINE Value DotProduct(Value a, Value b, Value c, Value d)
    {
        V sum;
        const M decided = Fast::FastDotProduct(a.v, b.v, c.v, d.v, sum);
        return Settle(decided, sum, S::ExactDotProduct, a.v, b.v, c.v, d.v);
    }

    static QUORVEX_INLINE Squared Norm(Value a, Value b) { return {a, b}; }

    // (a·b + c·d) / n
    static QUORVEX_INLINE Value DotQuotient(Value a, Value b, Value c, Value d, Squared n)
    {
        V quotient;
        const M decided = Fast::FastDotQuotient(a.v, b.v, c.v, d.v, n.re.v, n.im.v, quotient);
        return Settle(decided, quotient, ExactDotQuotient, a.v, b.v, c.v, d.v, n.re.v, n.im.v);
    }

    // The root test in every lane: the mask of those where the squared magnitude of
    // (a, b) − (c, d) is below x.
    static QUORVEX_INLINE M SquaredDistanceBelow(Value a, Value b, double c, double d, double x)
    {
        M below;
        const M decided = Fast::FastSquaredDistanceBelow(a.v, b.v, c, d, x, below);
        return Settle(decided, below, ExactSquaredDistanceBelow, a.v, b.v, Constant(c),
                      Constant(d), Constant(x));
    }
};
