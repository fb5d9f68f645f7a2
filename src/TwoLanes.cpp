#include "TwoLanes.h"

#if QUORVEX_TWO_LANES
#include "NewtonLanes.h"

namespace {
struct Own;  // see Lanes
}  // namespace

void DrawRowOnTwoLanes(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<2, twoLanesFma, Own>>(y, sink);
}

#if QUORVEX_RELAXED_SIMD
void DrawRowOnTwoLanesFused(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<2, true, Own>>(y, sink);
}

// (1 + 2^-30)(1 - 2^-30) - 1 is -2^-60 rounded once, and 0 rounded twice; in both lanes. The
// operands come from memory that the compiler may not read ahead of time, so that the
// engine, not the compiler, computes it.
bool FusesMadd()
{
    using Lane = Lanes<2, Own>;
    static volatile double operands[] = {0x1p-30, -1};
    const double e = operands[0];
    const Lane::Double a = Lane::Broadcast(1 + e), b = Lane::Broadcast(1 - e);
    const Lane::Double madd = Lane::Fma(a, b, Lane::Broadcast(operands[1]));
    return madd[0] == -0x1p-60 && madd[1] == -0x1p-60;
}
#endif
#endif
