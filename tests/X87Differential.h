#pragma once

// What the differential tests share: the x87's values, compared with the software
// arithmetic's to the last bit, and the first mismatches reported with their operands.
#include "Complex.h"
#include "SoftArithmetic.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

static_assert(LDBL_MANT_DIG == 64, "the differential tests need the x87 long double");

using Hard = long double;
using HardComplex = BasicComplex<X87Arithmetic>;
using SoftComplex = BasicComplex<SoftArithmetic>;

inline Hard ToHard(const ExactExtended& x)
{
    if (x.IsNaN())
        return std::numeric_limits<Hard>::quiet_NaN();
    if (x.exponent == ExactExtended::specialExponent)
        return x.negative ? -HUGE_VALL : HUGE_VALL;
    const Hard magnitude =
        x.significand == 0 ? 0.0L : std::ldexp(Hard(x.significand), x.exponent - 63);
    return x.negative ? -magnitude : magnitude;
}

// Equal to the last bit and in the sign of zero; any NaN equals any NaN.
inline bool Same(Hard a, Hard b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline double FromBits(uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline uint64_t ToBits(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Collects the first mismatches with their operands.
class Mismatches {
public:
    void Check(bool same, const char* what, double a, double b, Hard soft, Hard hard)
    {
        if (same)
            return;
        if (++count <= 12) {
            char line[256];
            snprintf(line, sizeof line, "%s of %a and %a: soft %La, x87 %La\n", what, a, b, soft,
                     hard);
            report += line;
        }
    }

    long count = 0;
    std::string report;
};
