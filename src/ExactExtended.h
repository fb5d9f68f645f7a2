#pragma once

#include <cstdint>
#include <cstring>

// Binary floating point with a 64-bit significand, rounding to nearest even: the arithmetic
// of the x87 extended format, in software: standard C++, and the compiler's 128-bit integers
// where it has them (ExactExtended.cpp). It is exact, and slow:
// the software arithmetic of Complex hands it only the rare results that hardware doubles
// cannot decide. The exponent is wide, so nothing that Complex computes from doubles
// overflows or underflows before it is rounded back to double, just as in the x87 format.
// Zeros and their signs, infinities and NaN behave as the x87 makes them.
class ExactExtended {
public:
    // value = (-1)^negative · significand · 2^(exponent − 63). A finite nonzero value has
    // the top bit of its significand set; zero has significand 0, and infinity and NaN have
    // the special exponent, with significand 0 and 1.
    uint64_t significand = 0;
    int32_t exponent = 0;
    bool negative = false;

    static constexpr int32_t specialExponent = INT32_MAX;

    ExactExtended() = default;
    ExactExtended(double x);  // exact
    explicit operator double() const;  // rounded to nearest even, once

    bool IsFiniteNonzero() const { return significand >> 63 != 0; }
    bool IsNaN() const { return exponent == specialExponent && significand != 0; }

    ExactExtended operator-() const
    {
        ExactExtended x = *this;
        x.negative = !x.negative;
        return x;
    }

    friend ExactExtended operator+(const ExactExtended& a, const ExactExtended& b)
    {
        return Add(a, b, b.negative);
    }

    friend ExactExtended operator-(const ExactExtended& a, const ExactExtended& b)
    {
        return Add(a, b, !b.negative);
    }

    friend ExactExtended operator*(const ExactExtended& a, const ExactExtended& b);
    friend ExactExtended operator/(const ExactExtended& a, const ExactExtended& b);
    friend ExactExtended sqrt(const ExactExtended& x);

    friend bool operator<(const ExactExtended& a, const ExactExtended& b) { return Less(a, b); }
    friend bool operator>(const ExactExtended& a, const ExactExtended& b) { return Less(b, a); }
    friend bool operator<=(const ExactExtended& a, const ExactExtended& b)
    {
        return !a.IsNaN() && !b.IsNaN() && !Less(b, a);
    }
    friend bool operator>=(const ExactExtended& a, const ExactExtended& b) { return b <= a; }
    friend bool operator==(const ExactExtended& a, const ExactExtended& b)
    {
        return a <= b && b <= a;
    }
    friend bool operator!=(const ExactExtended& a, const ExactExtended& b) { return !(a == b); }

private:
    static ExactExtended Add(const ExactExtended& a, const ExactExtended& b, bool bNegative);
    static bool Less(const ExactExtended& a, const ExactExtended& b);
};
