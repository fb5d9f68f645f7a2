#include "Vfpv4.h"

#include "Newton.h"

static_assert(QUORVEX_HARDWARE_FMA, "this file is to be compiled for VFPv4");

namespace {
// The software arithmetic as this file compiles it, with the fused multiply-add, under a name
// of this file's own, so that none of its code can be shared with the rest of the program.
// Its rare path is the baseline's, out of line in SoftArithmetic.cpp.
struct Vfpv4Arithmetic : SoftArithmetic {};
}  // namespace

void DrawRowVfpv4(int y, PixelSink sink)
{
    for (int x = 0; x < pictureWidth; ++x) {
        const Complex point = PlanePoint(x, y);
        sink(x, y, NewtonColor(BasicComplex<Vfpv4Arithmetic>(point.re, point.im)));
    }
}
