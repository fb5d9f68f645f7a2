#pragma once

#include "Newton.h"

// The rows on x86-64's vector units, each in a file of its own that is compiled for that unit
// alone (CMakeLists.txt): so every comparison and every mask in it is the unit's own, and
// none of its code can reach the rest of the program, which runs on every x86-64 processor.
// Each is to be called only where the processor says that it has the unit, which is asked
// here, in the baseline's code of whatever calls it.
void DrawRowAvx512(int y, PixelSink sink);  // eight lanes, with FMA
void DrawRowAvx2(int y, PixelSink sink);    // four lanes, with FMA

inline bool HasAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
}

inline bool HasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
