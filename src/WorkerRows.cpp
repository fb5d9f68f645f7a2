#include "WorkerRows.h"

#if defined(__EMSCRIPTEN__)
// The page's side of it (web/rows.js).
extern "C" {
// Starts the worker on the rows of a picture of that size, through `entry`: the function
// below by its place in the module's table, which the worker's own instance of the module
// has in the same place. Whether it did.
int quorvex_start_worker_rows(int entry, int width, int height);
// Copies row y, where the worker has computed it, to `colors`; whether it had.
int quorvex_take_worker_row(int y, Color* colors);
}

namespace {

// The rows that the worker has not computed: on the fastest path of this instance.
const Path* here = nullptr;
Color row[pictureWidth];

void Keep(int x, int, Color color)
{
    row[x] = color;
}

// The worker's entry, in its own instance: row y, on the fastest path there.
const Color* ComputeRow(int y)
{
    FastestPath().drawRow(y, Keep);
    return row;
}

void TakeRow(int y, PixelSink sink)
{
    if (!quorvex_take_worker_row(y, row)) {
        here->drawRow(y, sink);
        return;
    }
    for (int x = 0; x < pictureWidth; ++x)
        sink(x, y, row[x]);
}

}  // namespace

const Path& WithWorkerRows(const Path& fastest)
{
    static const Path fromTheWorker{"worker", [] { return true; }, TakeRow};
    here = &fastest;
    const auto entry = reinterpret_cast<intptr_t>(&ComputeRow);
    return quorvex_start_worker_rows(int(entry), pictureWidth, pictureHeight) ? fromTheWorker
                                                                              : fastest;
}

#else

const Path& WithWorkerRows(const Path& fastest)
{
    return fastest;
}

#endif
