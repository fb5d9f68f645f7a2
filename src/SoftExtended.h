#pragma once

#include <cstdint>
#include <cstring>

// Binary floating point with a 64-bit significand, rounding to nearest even: the arithmetic
// of the x87 extended format, in software, for platforms whose long double is something
// else. The exponent is wide, so nothing that Complex computes from doubles overflows or
// underflows before it is rounded back to double, just as in the x87 format. Zeros and their
// signs, infinities and NaN behave as the x87 makes them.
class SoftExtended {
public:
    // value = (-1)^negative · significand · 2^(exponent − 63). A finite nonzero value has
    // the top bit of its significand set; zero has significand 0, and infinity and NaN have
    // the special exponent, with significand 0 and 1.
    uint64_t significand = 0;
    int32_t exponent = 0;
    bool negative = false;

    static constexpr int32_t specialExponent = INT32_MAX;

    SoftExtended() = default;

    // Exact.
    SoftExtended(double x)
    {
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        const uint32_t biased = uint32_t(bits >> 52) & 0x7FF;
        negative = (bits >> 63) != 0;
        if (biased - 1 < 0x7FE) {  // normal
            exponent = int32_t(biased) - 1023;
            significand = bits << 11 | uint64_t(1) << 63;
        } else {
            FromSpecialDouble(bits);
        }
    }

    // Rounded to nearest even, once.
    explicit operator double() const
    {
        if (!IsFiniteNonzero() || exponent < -1022 || exponent > 1023)
            return SpecialToDouble();
        const uint64_t kept = ShiftRounded(significand, 11);
        // A carry out of the significand moves into the exponent field, as it should.
        const uint64_t bits = uint64_t(negative) << 63 |
                              ((uint64_t(exponent + 1023) << 52) + kept - (uint64_t(1) << 52));
        double x;
        memcpy(&x, &bits, sizeof x);
        return x;
    }

    bool IsFiniteNonzero() const { return significand >> 63 != 0; }
    bool IsNaN() const { return exponent == specialExponent && significand != 0; }

    SoftExtended operator-() const
    {
        SoftExtended x = *this;
        x.negative = !x.negative;
        return x;
    }

    friend SoftExtended operator+(const SoftExtended& a, const SoftExtended& b)
    {
        return Add(a, b, b.negative);
    }

    friend SoftExtended operator-(const SoftExtended& a, const SoftExtended& b)
    {
        return Add(a, b, !b.negative);
    }

    friend SoftExtended operator*(const SoftExtended& a, const SoftExtended& b);
    friend SoftExtended operator/(const SoftExtended& a, const SoftExtended& b);

    friend bool operator<(const SoftExtended& a, const SoftExtended& b)
    {
        if (a.IsFiniteNonzero() && b.IsFiniteNonzero() && !a.negative && !b.negative)
            return a.exponent < b.exponent ||
                   (a.exponent == b.exponent && a.significand < b.significand);
        return Less(a, b);
    }
    friend bool operator>(const SoftExtended& a, const SoftExtended& b) { return Less(b, a); }
    friend bool operator<=(const SoftExtended& a, const SoftExtended& b)
    {
        return !a.IsNaN() && !b.IsNaN() && !Less(b, a);
    }
    friend bool operator>=(const SoftExtended& a, const SoftExtended& b) { return b <= a; }
    friend bool operator==(const SoftExtended& a, const SoftExtended& b)
    {
        return a <= b && b <= a;
    }
    friend bool operator!=(const SoftExtended& a, const SoftExtended& b) { return !(a == b); }

private:
    using Wide = unsigned __int128;

    // The significand shifted right by 1 to 63 places, rounded to nearest even.
    static uint64_t ShiftRounded(uint64_t significand, int shift)
    {
        const uint64_t kept = significand >> shift;
        const uint64_t rest = significand & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        return kept + (rest > half || (rest == half && (kept & 1) != 0));
    }

    static SoftExtended Make(bool negative, int32_t exponent, uint64_t significand)
    {
        SoftExtended x;
        x.negative = negative;
        x.exponent = exponent;
        x.significand = significand;
        return x;
    }

    // Rounds a value whose leading bit is bit 126 of `bits` (the rest below it, with any
    // bits lost before folded into bit 0) to a 64-bit significand.
    static SoftExtended Round(bool negative, int32_t exponent, Wide bits)
    {
        uint64_t kept = uint64_t(bits >> 63);
        const uint64_t rest = uint64_t(bits) & ((uint64_t(1) << 63) - 1);
        const uint64_t half = uint64_t(1) << 62;
        kept += rest > half || (rest == half && (kept & 1) != 0);
        if (kept == 0) {  // carried out of the significand: rare
            kept = uint64_t(1) << 63;
            ++exponent;
        }
        return Make(negative, exponent, kept);
    }

    static SoftExtended Add(const SoftExtended& a, const SoftExtended& b, bool bNegative)
    {
        if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
            return AddSpecial(a, b, bNegative);
        // Order by magnitude, so that a difference is never negative.
        const bool aLarger = a.exponent > b.exponent ||
                             (a.exponent == b.exponent && a.significand >= b.significand);
        const SoftExtended& large = aLarger ? a : b;
        const SoftExtended& small = aLarger ? b : a;
        const bool largeNegative = aLarger ? a.negative : bNegative;
        const bool smallNegative = aLarger ? bNegative : a.negative;

        // Bit 126 leads, leaving room for a carry; what the shift loses is kept as bit 0.
        const Wide large126 = Wide(large.significand) << 63;
        const Wide small126 = Wide(small.significand) << 63;
        const uint32_t gap = uint32_t(large.exponent - small.exponent);
        Wide aligned;
        if (gap >= 127)
            aligned = 1;
        else
            aligned = (small126 >> gap) | Wide((small126 & ((Wide(1) << gap) - 1)) != 0);

        int32_t exponent = large.exponent;
        Wide sum;
        if (largeNegative == smallNegative) {
            sum = large126 + aligned;
            if ((sum >> 127) != 0) {
                sum = (sum >> 1) | (sum & 1);
                ++exponent;
            }
        } else {
            sum = large126 - aligned;
            if (sum == 0)
                return Make(false, 0, 0);  // x − x is +0 when rounding to nearest
            const uint64_t high = uint64_t(sum >> 64);
            const int zeros = high != 0 ? __builtin_clzll(high) : 64 + __builtin_clzll(uint64_t(sum));
            sum <<= zeros - 1;
            exponent -= zeros - 1;
        }
        return Round(largeNegative, exponent, sum);
    }

    void FromSpecialDouble(uint64_t bits);
    double SpecialToDouble() const;
    static SoftExtended AddSpecial(const SoftExtended& a, const SoftExtended& b, bool bNegative);
    static SoftExtended MultiplySpecial(const SoftExtended& a, const SoftExtended& b);
    static SoftExtended DivideSpecial(const SoftExtended& a, const SoftExtended& b);
    static bool Less(const SoftExtended& a, const SoftExtended& b);
};

inline SoftExtended operator*(const SoftExtended& a, const SoftExtended& b)
{
    if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
        return SoftExtended::MultiplySpecial(a, b);
    const SoftExtended::Wide product = SoftExtended::Wide(a.significand) * b.significand;
    // The product leads at bit 127 or 126; bring it to 126, folding the lost bit into bit 0.
    const int top = int(product >> 127);
    const SoftExtended::Wide bits = (product >> top) | (product & unsigned(top));
    return SoftExtended::Round(a.negative != b.negative, a.exponent + b.exponent + top, bits);
}

inline SoftExtended operator/(const SoftExtended& a, const SoftExtended& b)
{
    if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
        return SoftExtended::DivideSpecial(a, b);
    // A dividend shifted so that the quotient has exactly 64 bits; the remainder decides the
    // rounding.
    const bool smaller = a.significand < b.significand;
    const SoftExtended::Wide dividend = SoftExtended::Wide(a.significand) << (smaller ? 64 : 63);
    uint64_t quotient, remainder;
#if defined(__x86_64__)
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : [divisor] "r"(b.significand), "a"(uint64_t(dividend)), "d"(uint64_t(dividend >> 64)));
#else
    quotient = uint64_t(dividend / b.significand);
    remainder = uint64_t(dividend % b.significand);
#endif
    int32_t exponent = a.exponent - b.exponent - (smaller ? 1 : 0);
    const uint64_t beyondHalf = b.significand - remainder;  // compared with the remainder
    quotient += remainder > beyondHalf || (remainder == beyondHalf && (quotient & 1) != 0);
    if (quotient == 0) {  // carried out of the significand: rare
        quotient = uint64_t(1) << 63;
        ++exponent;
    }
    return SoftExtended::Make(a.negative != b.negative, exponent, quotient);
}

SoftExtended sqrt(const SoftExtended& x);  // rounded to nearest
