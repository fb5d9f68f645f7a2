#pragma once

#include "X87Arithmetic.h"

#include <cfloat>
#include <type_traits>
#include <utility>

// The basin boundaries are fractal, so the picture depends on the last bit of every
// intermediate value. Each operation evaluates its formula with a 64-bit significand,
// rounding to nearest, and rounds the result to double once, when it is stored. That is the
// x87's long double where there is one (X87Arithmetic); elsewhere the same arithmetic on
// hardware doubles, the fast path with its exact rare path (SoftArithmetic); and the same on
// N doubles at once in the lanes of a vector unit (LaneArithmetic).
//
// What Complex needs of an arithmetic A, and all that each offers:
//   A::Value                                a double, or N of them in lanes
//   A::Squared                              a·a + b·b as the arithmetic keeps it, unrounded
//   A::Sum(a, b)                            a + b
//   A::Product(a, b)                        a·b
//   A::Quotient(a, b)                       a / b (on one double; the lanes never divide so)
//   A::DotProduct(a, b, c, d)               a·b + c·d
//   A::Norm(a, b)                           a·a + b·b, a Squared
//   A::DotQuotient(a, b, c, d, n)           (a·b + c·d) / n, n a Squared
//   A::SquaredDistanceBelow(a, b, c, d, x)  whether Norm(Sum(a, −c), Sum(b, −d)) < x, for
//                                           doubles c, d and x: the root test
// X87Arithmetic writes each of them out on the x87; HasTheOperations checks that an
// arithmetic offers them, Quotient aside, with these types.
template <typename A, typename V = typename A::Value, typename S = typename A::Squared>
constexpr bool HasTheOperations =
    std::is_same_v<decltype(A::Sum(std::declval<V>(), std::declval<V>())), V> &&
    std::is_same_v<decltype(A::Product(std::declval<V>(), std::declval<V>())), V> &&
    std::is_same_v<decltype(A::DotProduct(std::declval<V>(), std::declval<V>(),
                                          std::declval<V>(), std::declval<V>())),
                   V> &&
    std::is_same_v<decltype(A::Norm(std::declval<V>(), std::declval<V>())), S> &&
    std::is_same_v<decltype(A::DotQuotient(std::declval<V>(), std::declval<V>(),
                                           std::declval<V>(), std::declval<V>(),
                                           std::declval<S>())),
                   V> &&
    !std::is_void_v<decltype(A::SquaredDistanceBelow(std::declval<V>(), std::declval<V>(), 0.0,
                                                     0.0, 0.0))>;

static_assert(HasTheOperations<X87Arithmetic>);

// The build's arithmetic: the x87 where long double is its format.
#if QUORVEX_SOFTWARE_ARITHMETIC || LDBL_MANT_DIG != 64
#include "SoftArithmetic.h"
static_assert(HasTheOperations<SoftArithmetic>);
using Arithmetic = SoftArithmetic;
#else
using Arithmetic = X87Arithmetic;
#endif
using Extended = Arithmetic::Wide;
