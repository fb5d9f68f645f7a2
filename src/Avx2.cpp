/*
 * Draws a row four doubles at a time, with fused multiply-add.
 */
#include "NewtonLanes.h"
#include "X86Lanes.h"

namespace {
struct Own;  // see Lanes
}

void DrawRowAvx2(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<4, true, Own>>(y, sink);
}
