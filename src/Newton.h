#pragma once

#include "Color.h"
#include "Complex.h"

#include <cfloat>

// The basins of Newton's method for p(z) = z^8 + 15z^4 - 16 = (z^4 - 1)(z^4 + 16).

constexpr int pictureWidth = 1280;
constexpr int pictureHeight = 720;
constexpr double pixelStep = 0.004166666666666667;  // the double nearest to 1/240
constexpr int maxSteps = 1000;
constexpr double tolerance = 1e-6;  // on the squared distance from a root
constexpr int rootCount = 8;

// Tested in this order; the last four hold 1.4142 for the square root of two.
extern const Complex roots[rootCount];
// One colour per root, then the colour of a point that never settles.
extern const Color palette[rootCount + 1];

// Where a Newton step leaves the iterate near neither ring that holds the roots, no root
// test can be true, and none is made: (±1, 0) and (0, ±1) lie on |z| = 1, and the four with
// 1.4142 on |z|² = 2·1.4142², about 4. A test that is true puts |re| and |im| within
// 0x1.2p-10 of the root's, and with them the squared magnitude, in plain doubles, within
// that ring's window (proofs/InnerRing.g and OuterRing.g). NaN lies in neither.
struct Window {
    double low, high;
};
constexpr Window innerRing{0x1.f8p-1, 0x1.04p0};
constexpr Window outerRing{0x1.fcp1, 0x1.02p2};

// On one double, a bool; on lanes, a mask.
template <typename V>
QUORVEX_INLINE auto NearARing(V re, V im)
{
    const V m = re * re + im * im;
    return (m >= innerRing.low && m <= innerRing.high) ||
           (m >= outerRing.low && m <= outerRing.high);
}

// Pixel (640, 360) is the origin, and the imaginary part grows downwards.
Complex PlanePoint(int x, int y);
// A root's colour after the given number of steps, 1 to maxSteps.
Color Shade(Color color, int steps);

// Where each pixel's colour goes as soon as it is known, as a row is drawn.
using PixelSink = void (*)(int x, int y, Color color);
// Row y one pixel at a time, on the build's arithmetic, each pixel to the sink.
void DrawRowOnePixelAtATime(int y, PixelSink sink);

// The polynomial, its derivative and the pixel procedure are generic in the arithmetic only,
// so that the benchmarks can time the software arithmetic beside the x87's, and so that the
// polynomial serves the lane arithmetic too (NewtonLanes.h).

// The groupings of the powers are part of the picture: each product rounds, so
// ((z·z)·z)·z and (z·z)·(z·z) differ in the last bit. f and df share z², z³ and z⁴, and a
// Newton step computes them once for both.
template <typename A>
struct Powers {
    BasicComplex<A> z2;
    BasicComplex<A> z3;
    BasicComplex<A> z4;

    QUORVEX_INLINE explicit Powers(BasicComplex<A> z) : z2(z * z), z3(z2 * z), z4(z3 * z) {}
};

template <typename A>
QUORVEX_INLINE BasicComplex<A> f(const Powers<A>& p)
{
    BasicComplex<A> t = p.z4 * 15.0;
    BasicComplex<A> z8 = p.z4 * p.z4;
    BasicComplex<A> s = z8 + t;
    return s - BasicComplex<A>(16, 0);
}

template <typename A>
QUORVEX_INLINE BasicComplex<A> df(const Powers<A>& p)
{
    BasicComplex<A> u = p.z3 * 60.0;
    BasicComplex<A> z7 = p.z4 * p.z3;
    BasicComplex<A> v = z7 * 8.0;
    return v + u;
}

template <typename A>
BasicComplex<A> f(BasicComplex<A> z)
{
    return f(Powers<A>(z));
}

template <typename A>
BasicComplex<A> df(BasicComplex<A> z)
{
    return df(Powers<A>(z));
}

// The colour of the root that Newton's method carries z to, darkened by the steps it took.
// A step always comes before the first root test, and the test follows the last step too.
// At the origin df vanishes: the iterate becomes NaN, no test matches, and it ends black.
template <typename A>
Color NewtonColor(BasicComplex<A> z)
{
    [[maybe_unused]] const typename A::Precision precision;
    for (int n = 0; n < maxSteps; ++n) {
        const Powers<A> powers(z);
        BasicComplex<A> D = df(powers);
        BasicComplex<A> F = f(powers);
        z = z - F / D;
        // The proofs take the squared magnitude rounded to double at each step, which
        // 32-bit x86's x87 maths does not do: there every root test is made.
        if (FLT_EVAL_METHOD == 0 && !NearARing(z.re, z.im))
            continue;
        // Each is (z - roots[k]).Norm() < tolerance, which the arithmetic may decide faster.
        for (int k = 0; k < rootCount; ++k) {
            if (A::SquaredDistanceBelow(z.re, z.im, roots[k].re, roots[k].im, tolerance))
                return Shade(palette[k], n + 1);
        }
    }
    return palette[rootCount];
}
