#pragma once

#include "Newton.h"

#include <sys/auxv.h>

// The row one pixel at a time with VFPv4's fused multiply-add, which 32-bit ARM's baseline
// lacks and nearly every processor that runs it has: in a file of its own that is compiled
// for VFPv4 alone (CMakeLists.txt), as x86-64's lanes are (X86Lanes.h). To be called only
// where the processor says that it has VFPv4.
void DrawRowVfpv4(int y, PixelSink sink);

inline bool HasVfpv4()
{
    return (getauxval(AT_HWCAP) & HWCAP_ARM_VFPv4) != 0;
}
