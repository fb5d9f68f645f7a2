// One pixel's Newton steps side by side: on the x87, in the software arithmetic, and in plain
// doubles, each iterate in hexadecimal, with a mark where an arithmetic leaves the x87. A
// contributor's tool for a pixel that a test names as wrong (docs/contributing.md).
//   pixel_steps X Y
#include "Newton.h"
#include "PlainDoubles.h"
#include "SoftArithmetic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Newton's step, and the root test after it, as NewtonColor makes them.
template <typename A>
struct Walk {
    BasicComplex<A> z;
    int settledAt = 0;  // the step after which the root test held, or 0

    void Step(int n)
    {
        if (settledAt != 0)
            return;
        const Powers<A> powers(z);
        z = z - f(powers) / df(powers);
        for (int k = 0; k < rootCount; ++k) {
            if (A::SquaredDistanceBelow(z.re, z.im, roots[k].re, roots[k].im, tolerance))
                settledAt = n;
        }
    }
};

bool Same(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

template <typename A>
void PrintIterate(const Walk<A>& walk, const Walk<X87Arithmetic>& x87)
{
    const bool same = Same(walk.z.re, x87.z.re) && Same(walk.z.im, x87.z.im);
    printf("  %c %-24a %-24a", same ? ' ' : '*', walk.z.re, walk.z.im);
}

template <typename A>
void PrintColor(const char* name, Complex point)
{
    const Color color = NewtonColor(BasicComplex<A>(point.re, point.im));
    printf("%-14s (%3d, %3d, %3d)\n", name, color.r, color.g, color.b);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: pixel_steps X Y\n");
        return 2;
    }
    const int x = atoi(argv[1]);
    const int y = atoi(argv[2]);
    if (x < 0 || x >= pictureWidth || y < 0 || y >= pictureHeight) {
        fprintf(stderr, "pixel_steps: (%d, %d) is outside the picture\n", x, y);
        return 2;
    }
    const Complex point = PlanePoint(x, y);
    const X87Arithmetic::Precision precision;
    Walk<X87Arithmetic> x87{{point.re, point.im}};
    Walk<SoftArithmetic> software{{point.re, point.im}};
    Walk<PlainDoubles> plain{{point.re, point.im}};

    printf("pixel (%d, %d) at %a %a\n", x, y, point.re, point.im);
    printf("step  %-51s %-51s %s\n", "x87", "software", "plain doubles");
    for (int n = 1; n <= maxSteps; ++n) {
        x87.Step(n);
        software.Step(n);
        plain.Step(n);
        printf("%4d", n);
        PrintIterate(x87, x87);
        PrintIterate(software, x87);
        PrintIterate(plain, x87);
        printf("\n");
        if (x87.settledAt != 0 && software.settledAt != 0 && plain.settledAt != 0)
            break;
    }
    PrintColor<X87Arithmetic>("x87", point);
    PrintColor<SoftArithmetic>("software", point);
    PrintColor<PlainDoubles>("plain doubles", point);
    return 0;
}
