#pragma once

#include "Paths.h"

// In a browser, the page may compute the picture's rows in a web worker, with this same
// program, while its own thread shows them. The worker computes every row from the top
// without waiting for the page, so it runs ahead and its rows queue up there until the
// program takes them, one after each present, waiting for the next where it has not come.
// The worker's instance of the module never runs the program's start, so no global object
// may need a constructor (a test reads the object files for them). The rows that the worker
// has computed are taken from it; any other row, and every row where the page has no worker
// (opened from the disk, or where the worker failed), is computed by `fastest` here.
// Elsewhere there is no worker, and the rows are `fastest`'s.
const Path& WithWorkerRows(const Path& fastest);
