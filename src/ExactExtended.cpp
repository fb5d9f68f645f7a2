#include "ExactExtended.h"

// Where the compiler has 128-bit integers (GCC and Clang on 64-bit targets), they and its
// count of leading zeros do in an instruction or a call what the standard C++ below does in
// many steps, for the rare results that come here. 32-bit targets take the standard C++, and
// so does a build with QUORVEX_PORTABLE_INTEGERS defined, which tests it against the x87.
#if defined(__SIZEOF_INT128__) && !defined(QUORVEX_PORTABLE_INTEGERS)
#define QUORVEX_WIDE_INTEGERS 1
#else
#define QUORVEX_WIDE_INTEGERS 0
#endif

namespace {

// An unsigned 128-bit integer: room for the product of two significands, and for a sum
// with its carry and the bits below the rounding point.
struct U128 {
    uint64_t high;
    uint64_t low;
};

bool IsZero(U128 x)
{
    return (x.high | x.low) == 0;
}

bool Less(U128 a, U128 b)
{
    return a.high < b.high || (a.high == b.high && a.low < b.low);
}

U128 Add(U128 a, U128 b)
{
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

U128 Subtract(U128 a, U128 b)
{
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

U128 ShiftLeft(U128 x, int n)  // 0 <= n < 128
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {x.low << (n - 64), 0};
    return {x.high << n | x.low >> (64 - n), x.low << n};
}

U128 ShiftRight(U128 x, int n)  // 0 <= n < 128
{
    if (n == 0)
        return x;
    if (n >= 64)
        return {0, x.high >> (n - 64)};
    return {x.high >> n, x.low >> n | x.high << (64 - n)};
}

// Shifted right by any number of places, with the bits that fall off kept as bit 0, so
// that they still tell a rounding from a tie.
U128 ShiftRightSticky(U128 x, uint32_t n)
{
    if (n >= 128)
        return {0, IsZero(x) ? 0u : 1u};
    const U128 kept = ShiftRight(x, int(n));
    const U128 back = ShiftLeft(kept, int(n));
    const bool lost = back.high != x.high || back.low != x.low;
    return {kept.high, kept.low | (lost ? 1u : 0u)};
}

U128 Multiply(uint64_t a, uint64_t b)
{
#if QUORVEX_WIDE_INTEGERS
    const unsigned __int128 product = (unsigned __int128)a * b;
    return {uint64_t(product >> 64), uint64_t(product)};
#else
    const uint64_t mask = 0xFFFFFFFF;
    const uint64_t a0 = a & mask, a1 = a >> 32, b0 = b & mask, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | (p00 & mask)};
#endif
}

// The quotient of a dividend by a divisor with its top bit set, where the quotient fits in
// 64 bits (dividend.high < divisor), and the remainder: in standard C++ a bit at a time,
// with no branch on the bits, which are as likely one as zero.
void Divide(U128 dividend, uint64_t divisor, uint64_t& quotient, uint64_t& remainder)
{
#if QUORVEX_WIDE_INTEGERS
    const unsigned __int128 whole = (unsigned __int128)dividend.high << 64 | dividend.low;
    quotient = uint64_t(whole / divisor);
    remainder = uint64_t(whole % divisor);
#else
    uint64_t r = dividend.high, q = 0;
    for (int i = 63; i >= 0; --i) {
        const uint64_t carry = r >> 63;  // twice r has 65 bits, and exceeds the divisor
        r = r << 1 | (dividend.low >> i & 1);
        const uint64_t bit = carry | uint64_t(r >= divisor);
        r -= divisor & (0 - bit);
        q = q << 1 | bit;
    }
    quotient = q;
    remainder = r;
#endif
}

int LeadingZeros(uint64_t x)  // x != 0
{
#if QUORVEX_WIDE_INTEGERS
    return __builtin_clzll(x);
#else
    int zeros = 0;
    for (int shift = 32; shift > 0; shift /= 2) {
        if (x >> (64 - shift) == 0) {
            zeros += shift;
            x <<= shift;
        }
    }
    return zeros;
#endif
}

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(uint64_t a, uint64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// The one rounding to nearest, ties to even, that every operation ends in: `kept`, the bits
// above the rounding point, and `beyond`, how what lies below it compares with half of the
// last place kept (Compare's answer). A carry out of `kept` is the caller's.
uint64_t Nearest(uint64_t kept, int beyond)
{
    return kept + (beyond > 0 || (beyond == 0 && (kept & 1) != 0) ? 1 : 0);
}

// The significand shifted right by 1 to 63 places, rounded.
uint64_t ShiftRounded(uint64_t significand, int shift)
{
    const uint64_t rest = significand & ((uint64_t(1) << shift) - 1);
    return Nearest(significand >> shift, Compare(rest, uint64_t(1) << (shift - 1)));
}

ExactExtended Make(bool negative, int32_t exponent, uint64_t significand)
{
    ExactExtended x;
    x.negative = negative;
    x.exponent = exponent;
    x.significand = significand;
    return x;
}

ExactExtended NaN()
{
    return Make(false, ExactExtended::specialExponent, 1);
}

ExactExtended Infinity(bool negative)
{
    return Make(negative, ExactExtended::specialExponent, 0);
}

ExactExtended Zero(bool negative)
{
    return Make(negative, 0, 0);
}

bool IsInfinity(const ExactExtended& x)
{
    return x.exponent == ExactExtended::specialExponent && x.significand == 0;
}

bool IsZero(const ExactExtended& x)
{
    return x.exponent != ExactExtended::specialExponent && x.significand == 0;
}

// A 64-bit significand, rounded, with its carry, which is rare, moved into the exponent.
ExactExtended Rounded(bool negative, int32_t exponent, uint64_t kept, int beyond)
{
    kept = Nearest(kept, beyond);
    if (kept == 0) {
        kept = uint64_t(1) << 63;
        ++exponent;
    }
    return Make(negative, exponent, kept);
}

// Rounds a value whose leading bit is bit 126 of `bits` (the rest below it, with any bits
// lost before folded into bit 0) to a 64-bit significand.
ExactExtended Round(bool negative, int32_t exponent, U128 bits)
{
    const uint64_t rest = bits.low & ((uint64_t(1) << 63) - 1);
    return Rounded(negative, exponent, bits.high << 1 | bits.low >> 63,
                   Compare(rest, uint64_t(1) << 62));
}

// The significand with its leading bit at bit 126.
U128 At126(uint64_t significand)
{
    return {significand >> 1, significand << 63};
}

double FromBits(uint64_t bits)
{
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

ExactExtended AddSpecial(const ExactExtended& a, const ExactExtended& b, bool bNegative)
{
    if (a.IsNaN() || b.IsNaN())
        return NaN();
    if (IsInfinity(a))
        return IsInfinity(b) && a.negative != bNegative ? NaN() : a;
    if (IsInfinity(b))
        return Infinity(bNegative);
    if (IsZero(a) && IsZero(b))
        return Zero(a.negative && bNegative);
    if (IsZero(a))
        return Make(bNegative, b.exponent, b.significand);
    return a;
}

ExactExtended MultiplySpecial(const ExactExtended& a, const ExactExtended& b)
{
    const bool negative = a.negative != b.negative;
    if (a.IsNaN() || b.IsNaN())
        return NaN();
    if (IsInfinity(a) || IsInfinity(b))
        return IsZero(a) || IsZero(b) ? NaN() : Infinity(negative);
    return Zero(negative);
}

ExactExtended DivideSpecial(const ExactExtended& a, const ExactExtended& b)
{
    const bool negative = a.negative != b.negative;
    if (a.IsNaN() || b.IsNaN())
        return NaN();
    if (IsInfinity(a))
        return IsInfinity(b) ? NaN() : Infinity(negative);
    if (IsInfinity(b))
        return Zero(negative);
    if (IsZero(b))
        return IsZero(a) ? NaN() : Infinity(negative);
    return Zero(negative);
}

}  // namespace

ExactExtended::ExactExtended(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    const uint32_t biased = uint32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    negative = (bits >> 63) != 0;
    if (biased == 0x7FF) {
        exponent = specialExponent;
        significand = fraction != 0 ? 1 : 0;
    } else if (biased != 0) {
        exponent = int32_t(biased) - 1023;
        significand = bits << 11 | uint64_t(1) << 63;
    } else if (fraction != 0) {  // subnormal
        const int zeros = LeadingZeros(fraction);
        exponent = -1011 - zeros;
        significand = fraction << zeros;
    }
}

ExactExtended::operator double() const
{
    const uint64_t sign = uint64_t(negative) << 63;
    if (exponent == specialExponent)
        return FromBits(significand != 0 ? 0x7FF8000000000000u : sign | 0x7FF0000000000000u);
    if (significand == 0)
        return FromBits(sign);
    if (exponent > 1023)
        return FromBits(sign | 0x7FF0000000000000u);
    if (exponent >= -1022) {
        // A carry out of the significand moves into the exponent field, as it should.
        const uint64_t kept = ShiftRounded(significand, 11);
        return FromBits(sign | ((uint64_t(exponent + 1023) << 52) + kept - (uint64_t(1) << 52)));
    }
    // Below 2^-1022 the double has fewer bits, so the rounding happens further up.
    const int bits = exponent + 1075;
    if (bits <= 0) {  // at most half the least double, which is then 2^63 here
        const int beyond = bits == 0 ? Compare(significand, uint64_t(1) << 63) : -1;
        return FromBits(sign | Nearest(0, beyond));
    }
    // A carry makes the least normal double, as it should.
    return FromBits(sign | ShiftRounded(significand, 64 - bits));
}

ExactExtended ExactExtended::Add(const ExactExtended& a, const ExactExtended& b, bool bNegative)
{
    if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
        return AddSpecial(a, b, bNegative);
    // Order by magnitude, so that a difference is never negative.
    const bool aLarger = a.exponent > b.exponent ||
                         (a.exponent == b.exponent && a.significand >= b.significand);
    const ExactExtended& large = aLarger ? a : b;
    const ExactExtended& small = aLarger ? b : a;
    const bool largeNegative = aLarger ? a.negative : bNegative;
    const bool smallNegative = aLarger ? bNegative : a.negative;

    // Bit 126 leads, leaving room for a carry.
    const U128 aligned =
        ShiftRightSticky(At126(small.significand), uint32_t(large.exponent - small.exponent));
    int32_t exponent = large.exponent;
    U128 sum;
    if (largeNegative == smallNegative) {
        sum = ::Add(At126(large.significand), aligned);
        if (sum.high >> 63 != 0) {
            sum = ShiftRightSticky(sum, 1);
            ++exponent;
        }
    } else {
        sum = Subtract(At126(large.significand), aligned);
        if (::IsZero(sum))
            return Zero(false);  // x − x is +0 when rounding to nearest
        const int zeros = sum.high != 0 ? LeadingZeros(sum.high) : 64 + LeadingZeros(sum.low);
        sum = ShiftLeft(sum, zeros - 1);
        exponent -= zeros - 1;
    }
    return Round(largeNegative, exponent, sum);
}

ExactExtended operator*(const ExactExtended& a, const ExactExtended& b)
{
    if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
        return MultiplySpecial(a, b);
    // The product leads at bit 127 or 126; bring it to 126.
    const U128 product = Multiply(a.significand, b.significand);
    const int top = int(product.high >> 63);
    return Round(a.negative != b.negative, a.exponent + b.exponent + top,
                 ShiftRightSticky(product, uint32_t(top)));
}

ExactExtended operator/(const ExactExtended& a, const ExactExtended& b)
{
    if (!a.IsFiniteNonzero() || !b.IsFiniteNonzero())
        return DivideSpecial(a, b);
    // A dividend shifted so that the quotient has exactly 64 bits; the remainder decides the
    // rounding.
    const bool smaller = a.significand < b.significand;
    const U128 dividend = smaller ? U128{a.significand, 0} : At126(a.significand);
    uint64_t quotient, remainder;
    Divide(dividend, b.significand, quotient, remainder);
    // The remainder against half the divisor, as twice the remainder against the divisor.
    return Rounded(a.negative != b.negative, a.exponent - b.exponent - (smaller ? 1 : 0),
                   quotient, Compare(remainder, b.significand - remainder));
}

ExactExtended sqrt(const ExactExtended& x)
{
    if (x.IsNaN() || IsZero(x))
        return x;
    if (x.negative)
        return NaN();
    if (IsInfinity(x))
        return x;

    // x = m · 2^t with an even t, and m a 128-bit integer whose root has 64 bits.
    const int32_t t = x.exponent - 63;
    const bool even = (t & 1) == 0;
    U128 radicand = even ? U128{x.significand, 0} : At126(x.significand);
    const int32_t half = even ? t / 2 - 32 : (t - 63) / 2;

    uint64_t root = 0;
    U128 remainder = {0, 0};
    for (int i = 0; i < 64; ++i) {
        remainder = ShiftLeft(remainder, 2);
        remainder.low |= radicand.high >> 62;
        radicand = ShiftLeft(radicand, 2);
        const U128 trial = {root >> 62, root << 2 | 1};  // 4·root + 1
        root <<= 1;
        if (!Less(remainder, trial)) {
            remainder = Subtract(remainder, trial);
            root |= 1;
        }
    }
    // The root is never halfway between two integers: x lies beyond root + 1/2 when the
    // remainder, x − root², exceeds the root.
    return Rounded(false, half + 63, root, Less(U128{0, root}, remainder) ? 1 : -1);
}

bool ExactExtended::Less(const ExactExtended& a, const ExactExtended& b)
{
    if (a.IsNaN() || b.IsNaN() || (IsZero(a) && IsZero(b)))
        return false;
    if (a.negative != b.negative)
        return a.negative;
    // Same sign: compare magnitudes, zero below every finite value and infinity above.
    auto rank = [](const ExactExtended& x) { return IsZero(x) ? 0 : IsInfinity(x) ? 2 : 1; };
    bool smaller;
    if (rank(a) != rank(b))
        smaller = rank(a) < rank(b);
    else if (rank(a) != 1 || (a.exponent == b.exponent && a.significand == b.significand))
        return false;
    else
        smaller = a.exponent != b.exponent ? a.exponent < b.exponent
                                           : a.significand < b.significand;
    return smaller != a.negative;
}
