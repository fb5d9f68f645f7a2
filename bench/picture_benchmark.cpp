// One full picture's arithmetic, without SDL: through Complex; through the software
// arithmetic, which platforms without the x87 use; and the same operations written out by
// hand on raw long double, which should cost what Complex costs on the x87, since every
// Complex operation is inline. Then through each path that this processor runs, which
// computes several pixels at once in the vector unit; and in two lanes, as the web build
// computes in SIMD128, on this processor's vectors, with fused multiply-adds where the build
// has them: what a browser's time for the arithmetic compares with. And the picture's slowest
// row.
#include "NewtonLanes.h"
#include "Paths.h"
#include "SoftArithmetic.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using LD = long double;

struct Raw {
    double re, im;
};

inline Raw Mul(Raw a, Raw b)
{
    return {double(LD(a.re) * b.re - LD(a.im) * b.im), double(LD(a.im) * b.re + LD(a.re) * b.im)};
}

inline Raw Scale(Raw a, double x)
{
    return {double(LD(a.re) * x), double(LD(a.im) * x)};
}

inline Raw HandStep(Raw z)
{
    const Raw z2 = Mul(z, z), z3 = Mul(z2, z), z4 = Mul(z3, z);
    const Raw t = Scale(z4, 15), z8 = Mul(z4, z4);
    const Raw s = {double(LD(z8.re) + t.re), double(LD(z8.im) + t.im)};
    const Raw F = {double(LD(s.re) - 16), double(LD(s.im) - 0)};
    const Raw u = Scale(z3, 60), z7 = Mul(z4, z3), v = Scale(z7, 8);
    const Raw D = {double(LD(v.re) + u.re), double(LD(v.im) + u.im)};
    const LD n = LD(D.re) * D.re + LD(D.im) * D.im;
    const Raw Q = {double((LD(F.re) * D.re + LD(F.im) * D.im) / n),
                   double((LD(F.im) * D.re - LD(F.re) * D.im) / n)};
    return {double(LD(z.re) - Q.re), double(LD(z.im) - Q.im)};
}

Color HandColor(int x, int y)
{
    Raw z = {(x - 640) * pixelStep, (y - 360) * pixelStep};
    for (int n = 0; n < maxSteps; ++n) {
        z = HandStep(z);
        for (int k = 0; k < rootCount; ++k) {
            const LD dre = double(LD(z.re) - roots[k].re);
            const LD dim = double(LD(z.im) - roots[k].im);
            if (dre * dre + dim * dim < tolerance)
                return Shade(palette[k], n + 1);
        }
    }
    return palette[rootCount];
}

template <typename A>
Color ColorIn(int x, int y)
{
    const Complex z = PlanePoint(x, y);
    return NewtonColor(BasicComplex<A>(z.re, z.im));
}


template <Color (*pixel)(int, int)>
void Picture(benchmark::State& state)
{
    uint64_t checksum = 0;
    for (auto _ : state) {
        checksum = 0;
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < pictureWidth; ++x) {
                const Color c = pixel(x, y);
                checksum = checksum * 31 + (uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
    // Equal in both forms when the hand-written arithmetic really is the same.
    state.counters["checksum"] = double(checksum % 1000000007);
}

// The row that costs the most, found by timing every row once; the label names it.
int SlowestRow()
{
    int slowest = 0;
    double most = 0;
    for (int y = 0; y < pictureHeight; ++y) {
        const auto start = std::chrono::steady_clock::now();
        for (int x = 0; x < pictureWidth; ++x)
            benchmark::DoNotOptimize(ColorIn<Arithmetic>(x, y));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > most) {
            most = seconds;
            slowest = y;
        }
    }
    return slowest;
}

void Row(benchmark::State& state)
{
    static const int row = SlowestRow();
    for (auto _ : state) {
        for (int x = 0; x < pictureWidth; ++x)
            benchmark::DoNotOptimize(ColorIn<Arithmetic>(x, row));
    }
    state.SetLabel("row " + std::to_string(row));
}

BENCHMARK(Picture<ColorIn<Arithmetic>>)->Name("picture/Complex")->Unit(benchmark::kMillisecond);
BENCHMARK(Picture<ColorIn<SoftArithmetic>>)
    ->Name("picture/SoftArithmetic")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Picture<HandColor>)->Name("picture/raw_long_double")->Unit(benchmark::kMillisecond);

uint64_t pathChecksum;

void Checksum(int, int, Color c)
{
    pathChecksum = pathChecksum * 31 + c.Argb();
}

// The sum of its colours depends on the order in which a path gives them, which differs.
void PicturePath(benchmark::State& state, const Path* path)
{
    for (auto _ : state) {
        pathChecksum = 0;
        for (int y = 0; y < pictureHeight; ++y)
            path->drawRow(y, Checksum);
        benchmark::DoNotOptimize(pathChecksum);
    }
}

struct Own;  // see Lanes

void TwoLaneRow(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<2, QUORVEX_HARDWARE_FMA, Own>>(y, sink);
}

const Path twoLanes = {"two lanes", nullptr, TwoLaneRow};
BENCHMARK_CAPTURE(PicturePath, , &twoLanes)
    ->Name(QUORVEX_HARDWARE_FMA ? "picture/two_lanes_fma" : "picture/two_lanes")
    ->Unit(benchmark::kMillisecond);

const bool pathsRegistered = [] {
    for (int i = 0; i < pathCount; ++i) {
        if (paths[i].runsHere()) {
            benchmark::RegisterBenchmark((std::string("picture/path:") + paths[i].name).c_str(),
                                         PicturePath, &paths[i])
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();
BENCHMARK(Row)->Name("row/slowest")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
