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
