#pragma once

#include "Newton.h"

// The row in two lanes of doubles, where every processor of the target has them: NEON's on
// aarch64, with fused multiply-adds, and SIMD128's in the web build, without (a browser that
// lacks them takes a build without them: web/module.js).
#if defined(__aarch64__) && QUORVEX_LANES
#define QUORVEX_TWO_LANES 1
constexpr const char* twoLanesName = "neon";
constexpr bool twoLanesFma = true;
#elif defined(__wasm_simd128__) && QUORVEX_LANES
#define QUORVEX_TWO_LANES 1
constexpr const char* twoLanesName = "simd128";
constexpr bool twoLanesFma = false;
#else
#define QUORVEX_TWO_LANES 0
#endif

#if QUORVEX_TWO_LANES
void DrawRowOnTwoLanes(int y, PixelSink sink);
#endif

// The web build for browsers with relaxed SIMD also has the row with its multiply-add, which
// an engine fuses or not as the processor allows, the same way every time: to be called only
// where FusesMadd says that it fuses.
#if defined(__wasm_relaxed_simd__) && QUORVEX_LANES
#define QUORVEX_RELAXED_SIMD 1
void DrawRowOnTwoLanesFused(int y, PixelSink sink);
bool FusesMadd();
#else
#define QUORVEX_RELAXED_SIMD 0
#endif
