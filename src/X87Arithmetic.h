#pragma once

// The operations of Arithmetic.h on the x87's long double, which evaluates each formula with
// a 64-bit significand, rounding to nearest, and rounds the result to double when it is
// stored: the arithmetic that every other one must equal, bit for bit.
struct X87Arithmetic {
    using Value = double;
    using Wide = long double;
    using Squared = long double;

    static double Sum(double a, double b) { return double((long double)a + b); }
    static double Product(double a, double b) { return double((long double)a * b); }
    static double Quotient(double a, double b) { return double((long double)a / b); }
    static double DotProduct(double a, double b, double c, double d)
    {
        return double((long double)a * b + (long double)c * d);
    }
    static Squared Norm(double a, double b) { return (long double)a * a + (long double)b * b; }
    static double DotQuotient(double a, double b, double c, double d, Squared n)
    {
        return double(((long double)a * b + (long double)c * d) / n);
    }
    // The root test: whether the squared magnitude of (a, b) − (c, d) is below x.
    static bool SquaredDistanceBelow(double a, double b, double c, double d, double x)
    {
        return Norm(Sum(a, -c), Sum(b, -d)) < x;
    }

    // Holds the x87 at its 64-bit significand while it lives, and gives back the setting it
    // found. Windows starts a program at 53 bits and treats that as the setting to restore
    // before calling out, so code outside the program, a graphics driver under SDL above
    // all, may set it back between two rows; at 53 bits the picture is plain double's.
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    class Precision {
    public:
        Precision()
        {
            __asm__ volatile("fnstcw %0" : "=m"(found) : : "memory");
            const unsigned short extended = found | 0x300;  // precision control: 64 bits
            __asm__ volatile("fldcw %0" : : "m"(extended) : "memory");
        }
        ~Precision() { __asm__ volatile("fldcw %0" : : "m"(found) : "memory"); }
        Precision(const Precision&) = delete;
        Precision& operator=(const Precision&) = delete;

    private:
        unsigned short found;
    };
#else
    struct Precision {};
#endif
};
