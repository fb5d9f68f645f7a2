#include "Newton.h"

#include <cmath>

const Complex roots[rootCount] = {
    {-1, 0},           {1, 0},           {0, -1},           {0, 1},
    {1.4142, 1.4142},  {-1.4142, 1.4142}, {1.4142, -1.4142}, {-1.4142, -1.4142},
};

const Color palette[rootCount + 1] = {
    {255, 0, 128, 255}, {0, 255, 0, 255},   {255, 128, 0, 255},
    {0, 0, 255, 255},   {0, 128, 255, 255}, {128, 0, 255, 255},
    {255, 255, 0, 255}, {255, 0, 0, 255},   {0, 0, 0, 255},
};

// The groupings of the powers are part of the picture: each product rounds, so
// ((z·z)·z)·z and (z·z)·(z·z) differ in the last bit.
Complex f(Complex z)
{
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex z4 = z3 * z;
    Complex t = z4 * 15.0;
    Complex z8 = z4 * z4;
    Complex s = z8 + t;
    return s - Complex(16, 0);
}

Complex df(Complex z)
{
    Complex z2 = z * z;
    Complex z3 = z2 * z;
    Complex z4 = z3 * z;
    Complex u = z3 * 60.0;
    Complex z7 = z4 * z3;
    Complex v = z7 * 8.0;
    return v + u;
}

Complex PlanePoint(int x, int y)
{
    Complex z;
    z.re = (x - pictureWidth / 2) * pixelStep;
    z.im = (y - pictureHeight / 2) * pixelStep;
    return z;
}

Color Shade(Color color, int steps)
{
    float v = float(1 - std::log(double(steps)) * 0.125);
    double m = v >= 0 ? v : 0;
    return Color(uint8_t(color.r * m), uint8_t(color.g * m), uint8_t(color.b * m), color.a);
}

// A step always comes before the first root test, and the test follows the last step too.
// At the origin df vanishes: the iterate becomes NaN, no test matches, and it ends black.
Color NewtonColor(Complex z)
{
    for (int n = 0; n < maxSteps; ++n) {
        Complex D = df(z);
        Complex F = f(z);
        z = z - F / D;
        for (int k = 0; k < rootCount; ++k) {
            if ((z - roots[k]).Norm() < tolerance)
                return Shade(palette[k], n + 1);
        }
    }
    return palette[rootCount];
}
