#include "Paths.h"

#include "Newton.h"
#if QUORVEX_X86_LANES
#include "X86Lanes.h"
#elif QUORVEX_LANES
#include "NewtonLanes.h"
#endif
#if QUORVEX_VFPV4
#include "Vfpv4.h"

#include <sys/auxv.h>
#endif

#include <type_traits>

namespace {

bool Anywhere()
{
    return true;
}

void DrawRowOnePixelAtATime(int y, PixelSink sink)
{
    for (int x = 0; x < pictureWidth; ++x)
        sink(x, y, NewtonColor(PlanePoint(x, y)));
}

// x86-64 chooses at run time, so that one program serves every processor.
#if QUORVEX_X86_LANES
bool HasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Every aarch64 processor has NEON's two lanes of doubles, with fused multiply-adds; the web
// build has SIMD128's two, without, and a browser that lacks them takes a build without them
// (web/module.js).
#elif defined(__aarch64__) && QUORVEX_LANES
#define QUORVEX_TWO_LANES "neon"
constexpr bool twoLanesFma = true;
#elif defined(__wasm_simd128__) && QUORVEX_LANES
#define QUORVEX_TWO_LANES "simd128"
constexpr bool twoLanesFma = false;
#endif

// So does 32-bit ARM, between VFPv4 and the baseline's VFPv3.
#if QUORVEX_VFPV4
bool HasVfpv4()
{
    return (getauxval(AT_HWCAP) & HWCAP_ARM_VFPv4) != 0;
}
#endif

#ifdef QUORVEX_TWO_LANES
struct Own;  // see Lanes

void DrawRowOnTwoLanes(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<2, twoLanesFma, Own>>(y, sink);
}
#endif

}  // namespace

const Path paths[] = {
#if QUORVEX_X86_LANES
    {"avx512", HasAvx512, DrawRowAvx512},
    {"avx2", HasAvx2, DrawRowAvx2},
#endif
#ifdef QUORVEX_TWO_LANES
    {QUORVEX_TWO_LANES, Anywhere, DrawRowOnTwoLanes},
#endif
#if QUORVEX_VFPV4
    {"vfpv4", HasVfpv4, DrawRowVfpv4},
#endif
    {std::is_same<Arithmetic, X87Arithmetic>::value ? "x87" : "software", Anywhere,
     DrawRowOnePixelAtATime},
};
const int pathCount = int(sizeof paths / sizeof paths[0]);

const char* chosenPath = nullptr;

const Path& FastestPath()
{
    static const Path& fastest = []() -> const Path& {
        int i = 0;
        while (!paths[i].runsHere())
            ++i;
        chosenPath = paths[i].name;
        return paths[i];
    }();
    return fastest;
}
