#pragma once

#include "Newton.h"

// A way to compute a row of the picture, every one exact: one pixel at a time, or one in each
// lane of the processor's vector unit.
struct Path {
    const char* name;
    bool (*runsHere)();
    // Each pixel of row y to the sink, in the order that they end.
    void (*drawRow)(int y, PixelSink sink);
};

// Every path of this build, the fastest first; the last, one pixel at a time, runs anywhere.
extern const Path paths[];
extern const int pathCount;

// The first of them that this processor runs, chosen once.
const Path& FastestPath();

// The name of the path chosen, null until then: for the tests and benchmarks, which watch
// the program from outside and find it by this name.
extern "C" const char* chosenPath;
