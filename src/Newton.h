#pragma once

#include "Color.h"
#include "Complex.h"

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

Complex f(Complex z);
Complex df(Complex z);

// Pixel (640, 360) is the origin, and the imaginary part grows downwards.
Complex PlanePoint(int x, int y);
// The colour of the root that Newton's method carries z to, darkened by the steps it took.
Color NewtonColor(Complex z);
// A root's colour after the given number of steps, 1 to maxSteps.
Color Shade(Color color, int steps);
