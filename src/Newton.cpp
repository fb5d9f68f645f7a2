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
