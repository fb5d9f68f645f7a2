#pragma once

#include "LaneArithmetic.h"
#include "Newton.h"

// Row y with one pixel in each lane of A, the lane arithmetic: every lane takes Newton steps
// through f and df, as NewtonColor does; a lane whose pixel has settled, or has made its
// last step, gives its colour to the sink and takes the row's next pixel. Once the row has
// none left, a lane idles until the others are done, put back after every step at a point
// whose operations its bounds decide at once.
//
// The lanes are changed only whole, through masks: a write to one lane of a vector makes the
// compiler keep the vector in memory in pieces, and read it back whole at every use, which
// the processor cannot forward from the pieces' stores.
template <typename A>
QUORVEX_INLINE void DrawRowOnLanes(int y, PixelSink sink)
{
    constexpr int N = A::width;
    using Lane = BasicComplex<A>;
    using M = typename A::M;
    const double idleRe = 1.5, idleIm = 0.5;
    Lane z(idleRe, idleIm);
    M steps{};
    M idle = ~M{};
    int column[N];
    int next = 0;
    int busy = 0;
    const auto start = [&](int i) {
        M lane{};
        lane[i] = -1;
        if (next < pictureWidth) {
            const Complex point = PlanePoint(next, y);
            z.re = A::Value::Select(lane, A::Constant(point.re), z.re.v);
            z.im = A::Value::Select(lane, A::Constant(point.im), z.im.v);
            idle &= ~lane;
            column[i] = next++;
            ++busy;
        } else {
            idle |= lane;
        }
        steps &= ~lane;
    };
    for (int i = 0; i < N; ++i)
        start(i);

    while (busy > 0) {
        const Powers<A> powers(z);
        const Lane D = df(powers);
        const Lane F = f(powers);
        z = z - F / D;
        // An idle lane neither settles nor reaches the limit.
        z.re = A::Value::Select(idle, A::Constant(idleRe), z.re.v);
        z.im = A::Value::Select(idle, A::Constant(idleIm), z.im.v);
        steps += 1;
        M near[rootCount] = {};
        M ended = steps == maxSteps;
        if (A::Value::Any(NearARing(z.re.v, z.im.v))) {
            for (int k = 0; k < rootCount; ++k) {
                near[k] = A::SquaredDistanceBelow(z.re, z.im, roots[k].re, roots[k].im,
                                                  tolerance);
                ended |= near[k];
            }
        }
        ended &= ~idle;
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
