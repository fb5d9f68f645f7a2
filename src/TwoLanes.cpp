#include "TwoLanes.h"

#if QUORVEX_TWO_LANES
#include "NewtonLanes.h"

namespace {
struct Own;  // see Lanes
#if defined(__aarch64__)
constexpr bool withFma = true;
#else
constexpr bool withFma = false;
#endif
}  // namespace

void DrawRowOnTwoLanes(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<2, withFma, Own>>(y, sink);
}
#endif
