/*
 * Builds a table of the row-drawing functions that the build's macros let in, each beside a test
 * of the processor. The first call of FastestPath scans it from the top and records the name in
 * chosenPath; later calls return the same entry.
 */
#include "Paths.h"

#include "TwoLanes.h"
#if QUORVEX_X86_LANES
#include "X86Lanes.h"
#endif
#if QUORVEX_VFPV4
#include "Vfpv4.h"
#endif

#include <type_traits>

namespace {

bool Anywhere()
{
    return true;
}

}  // namespace

const Path paths[] = {
#if QUORVEX_X86_LANES
    {"avx512", HasAvx512, DrawRowAvx512},
    {"avx2", HasAvx2, DrawRowAvx2},
#endif
#if QUORVEX_RELAXED_SIMD
    {"relaxed_simd128", FusesMadd, DrawRowOnTwoLanesFused},
#endif
#if QUORVEX_TWO_LANES
    {twoLanesName, Anywhere, DrawRowOnTwoLanes},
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
        // Needs no bound: the last entry is in every build, and its test is Anywhere.
        while (!paths[i].runsHere())
            ++i;
        chosenPath = paths[i].name;
        return paths[i];
    }();
    return fastest;
}
