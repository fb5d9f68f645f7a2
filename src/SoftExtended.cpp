/*
 * Handles the operands that the inline operators of SoftExtended pass on, namely zeros,
 * infinities, NaN and doubles outside the normal range, and takes square roots. The arithmetic
 * functions test for NaN first, then infinity, then zero, and their last lines rely on what the
 * earlier tests have ruled out, so the order of the tests matters.
 */
#include "SoftExtended.h"

namespace {

SoftExtended NaN()
{
    SoftExtended x;
    x.exponent = SoftExtended::specialExponent;
    x.significand = 1;
    return x;
}

SoftExtended Infinity(bool negative)
{
    SoftExtended x;
    x.exponent = SoftExtended::specialExponent;
    x.negative = negative;
    return x;
}

SoftExtended Zero(bool negative)
{
    SoftExtended x;
    x.negative = negative;
    return x;
}

bool IsInfinity(const SoftExtended& x)
{
    return x.exponent == SoftExtended::specialExponent && x.significand == 0;
}

// Infinity has significand 0 too, so the exponent must be tested as well.
bool IsZero(const SoftExtended& x)
{
    return x.exponent != SoftExtended::specialExponent && x.significand == 0;
}

double FromBits(uint64_t bits)
{
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace

// The constructor has already set the sign; only the exponent and significand are filled in.
void SoftExtended::FromSpecialDouble(uint64_t bits)
{
    const uint32_t biased = uint32_t(bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (biased == 0x7FF) {
        exponent = specialExponent;
        significand = fraction != 0 ? 1 : 0;
    } else if (fraction != 0) {  // subnormal
        const int zeros = __builtin_clzll(fraction);
        // The value is fraction · 2^-1074. The least subnormal, fraction 1, has 63 leading zeros
        // and so gets exponent -1074 and significand 2^63.
        exponent = -1011 - zeros;
        significand = fraction << zeros;
    } else {
        exponent = 0;
        significand = 0;
    }
}

double SoftExtended::SpecialToDouble() const
{
    const uint64_t sign = uint64_t(negative) << 63;
    // The sign of a NaN is dropped, that of an infinity kept.
    if (exponent == specialExponent)
        return significand != 0 ? FromBits(0x7FF8000000000000u) : FromBits(sign | 0x7FF0000000000000u);
    if (significand == 0)
        return FromBits(sign);
    if (exponent > 1023)
        return FromBits(sign | 0x7FF0000000000000u);

    // Below 2^-1022 the double has fewer bits, so the rounding happens further up.
    const int bits = exponent + 1075;
    // Here bits counts the significand bits that survive: 52 at exponent -1023, none at -1075.
    // There, exactly half the least subnormal is a tie and goes to zero, the even neighbour.
    // ShiftRounded takes shifts of 63 at most, so these cases must end first.
    if (bits <= 0) {
        const bool aboveHalfTheLeast = bits == 0 && significand > uint64_t(1) << 63;
        return FromBits(sign | (aboveHalfTheLeast ? 1 : 0));
    }
    // A carry makes the least normal double, as it should.
    return FromBits(sign | ShiftRounded(significand, 64 - bits));
}

// bNegative replaces b's own sign, so that subtraction can share this code; b.negative must not be
// read here.
SoftExtended SoftExtended::AddSpecial(const SoftExtended& a, const SoftExtended& b, bool bNegative)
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
    // Only b is zero here, so a is the exact sum.
    return a;
}

SoftExtended SoftExtended::MultiplySpecial(const SoftExtended& a, const SoftExtended& b)
{
    const bool negative = a.negative != b.negative;
    if (a.IsNaN() || b.IsNaN())
        return NaN();
    if (IsInfinity(a) || IsInfinity(b))
        return IsZero(a) || IsZero(b) ? NaN() : Infinity(negative);
    // Neither is infinite, so at least one is zero.
    return Zero(negative);
}

SoftExtended SoftExtended::DivideSpecial(const SoftExtended& a, const SoftExtended& b)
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

bool SoftExtended::Less(const SoftExtended& a, const SoftExtended& b)
{
    // Zeros of either sign are equal; without this test the sign test below would put -0 under +0.
    if (a.IsNaN() || b.IsNaN() || (IsZero(a) && IsZero(b)))
        return false;
    if (a.negative != b.negative)
        return a.negative;
    // Same sign: compare magnitudes, zero below every finite value and infinity above.
    auto rank = [](const SoftExtended& x) { return IsZero(x) ? 0 : IsInfinity(x) ? 2 : 1; };
    bool smaller;
    if (rank(a) != rank(b))
        smaller = rank(a) < rank(b);
    else if (rank(a) != 1 || (a.exponent == b.exponent && a.significand == b.significand))
        return false;
    else
        smaller = a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
    // Negative signs reverse the order: for -3 and -2, smaller is false and a.negative true, so -3
    // is less.
    return smaller != a.negative;
}

SoftExtended sqrt(const SoftExtended& x)
{
    // Zero goes before the sign test, so that -0 returns itself and not NaN.
    if (x.IsNaN() || IsZero(x))
        return x;
    if (x.negative)
        return NaN();
    if (IsInfinity(x))
        return x;

    // x = m · 2^t with an even t, and m a 128-bit integer whose root has 64 bits.
    using Wide = unsigned __int128;
    const int32_t t = x.exponent - 63;
    const bool even = (t & 1) == 0;
    // Either shift puts the radicand in [2^126, 2^128), so its root has its top bit at bit 63.
    Wide radicand = Wide(x.significand) << (even ? 64 : 63);
    const int32_t half = even ? t / 2 - 32 : (t - 63) / 2;

    Wide root = 0, remainder = 0;
    // One root bit a turn, from the top: two more radicand bits join the remainder, and the new
    // bit is 1 if the trial can be subtracted.
    for (int i = 0; i < 64; ++i) {
        remainder = (remainder << 2) | (radicand >> 126);
        radicand <<= 2;
        root <<= 1;
        const Wide trial = (root << 1) | 1;
        if (remainder >= trial) {
            remainder -= trial;
            root |= 1;
        }
    }
    // The root is never halfway between two integers; it rounds up when the remainder
    // exceeds the root.
    uint64_t significand = uint64_t(root);
    // For x = 4, t is -61, the radicand 2^126, half -62 and the root 2^63, which gives exponent 1:
    // the value 2.
    int32_t exponent = half + 63;
    if (remainder > root && ++significand == 0) {
        significand = uint64_t(1) << 63;
        ++exponent;
    }
    SoftExtended result;
    result.exponent = exponent;
    result.significand = significand;
    return result;
}
