#pragma once

#include "LaneArithmetic.h"
#include "Newton.h"
#include "Paths.h"

// Row y with one pixel in each lane of A, the lane arithmetic: every lane takes Newton steps
// through f and df, as NewtonColor does; a lane whose pixel has settled, or has made its
// last step, gives its colour to the sink and takes the row's next pixel. Once the row has
// none left, a lane idles until the others are done, put back after every step at a point
// whose operations its bounds decide at once.
template <typename A>
QUORVEX_INLINE void DrawRowOnLanes(int y, PixelSink sink)
{
    constexpr int N = A::width;
    using Lane = BasicComplex<A>;
    using M = typename A::M;
    const Complex idle(1.5, 0.5);
    Lane z;
    M steps{};
    int column[N];
    int next = 0;
    int busy = 0;
    const auto start = [&](int i) {
        const bool more = next < pictureWidth;
        const Complex point = more ? PlanePoint(next, y) : idle;
        z.re.v[i] = point.re;
        z.im.v[i] = point.im;
        column[i] = more ? next++ : -1;
        steps[i] = 0;
        busy += more;
    };
    for (int i = 0; i < N; ++i)
        start(i);

    while (busy > 0) {
        const Powers<A> powers(z);
        const Lane D = df(powers);
        const Lane F = f(powers);
        z = z - F / D;
        steps += 1;
        M near[rootCount];
        M ended = steps == maxSteps;
        for (int k = 0; k < rootCount; ++k) {
            near[k] = A::SquaredDistanceBelow(z.re, z.im, roots[k].re, roots[k].im, tolerance);
            ended |= near[k];
        }
        // An idle lane neither settles nor reaches the limit.
        if (busy < N) {
            for (int i = 0; i < N; ++i) {
                if (column[i] < 0) {
                    z.re.v[i] = idle.re;
                    z.im.v[i] = idle.im;
                    ended[i] = 0;
                }
            }
        }
        if (!A::Value::Any(ended))
            continue;
        for (int i = 0; i < N; ++i) {
            if (!ended[i])
                continue;
            int k = 0;
            while (k < rootCount && !near[k][i])
                ++k;
            const int s = int(steps[i]);
            sink(column[i], y, k < rootCount ? Shade(palette[k], s) : palette[rootCount]);
            --busy;
            start(i);
        }
    }
}
