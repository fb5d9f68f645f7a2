/*
 * Turns pixels into points of the plane, takes each point's colour from NewtonColor and hands it
 * to the sink, left to right along a row; Shade darkens a colour by its step count.
 */
#include "Newton.h"

#include <array>
#include <cmath>

const Complex roots[rootCount] = {
    {-1, 0},           {1, 0},           {0, -1},           {0, 1},
    {1.4142, 1.4142},  {-1.4142, 1.4142}, {1.4142, -1.4142}, {-1.4142, -1.4142},
};

// One entry more than there are roots, the last opaque black.
const Color palette[rootCount + 1] = {
    {255, 0, 128, 255}, {0, 255, 0, 255},   {255, 128, 0, 255},
    {0, 0, 255, 255},   {0, 128, 255, 255}, {128, 0, 255, 255},
    {255, 255, 0, 255}, {255, 0, 0, 255},   {0, 0, 0, 255},
};

Complex PlanePoint(int x, int y)
{
    Complex z;
    z.re = (x - pictureWidth / 2) * pixelStep;
    z.im = (y - pictureHeight / 2) * pixelStep;
    return z;
}

// steps indexes the table, so it must lie in 0 to maxSteps; 0 gives black, 1 the full colour, and
// 8 turns 255 into 188.
Color Shade(Color color, int steps)
{
    // One logarithm for each count of steps, not one for each pixel.
    static const std::array<double, maxSteps + 1> shades = [] {
        std::array<double, maxSteps + 1> m{};
        for (int n = 1; n <= maxSteps; ++n) {
            float v = float(1 - std::log(double(n)) * 0.125);
            // Negative beyond e^8, about 2980 steps, where uint8_t could not hold the product.
            m[n] = v >= 0 ? v : 0;
        }
        return m;
    }();
    const double m = shades[steps];
    return Color(uint8_t(color.r * m), uint8_t(color.g * m), uint8_t(color.b * m), color.a);
}

void DrawRowOnePixelAtATime(int y, PixelSink sink)
{
    for (int x = 0; x < pictureWidth; ++x)
        sink(x, y, NewtonColor(PlanePoint(x, y)));
}
