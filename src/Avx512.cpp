/*
 * Draws a row eight doubles at a time, with fused multiply-add.
 */
#include "NewtonLanes.h"
#include "X86Lanes.h"

namespace {
struct Own;  // see Lanes
}

void DrawRowAvx512(int y, PixelSink sink)
{
    DrawRowOnLanes<LaneArithmetic<8, true, Own>>(y, sink);
}
