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
#endif
