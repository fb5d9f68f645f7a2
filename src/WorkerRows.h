#pragma once

#include "Paths.h"

// In a browser, the page may compute the picture's rows in a web worker, with this same
// program, while its own thread shows them: then one row's arithmetic and the browser's
// display work for the row before it take their time side by side. The rows that the
// worker has computed are taken from it; any other row, and every row where the page has no
// worker (opened from the disk, or where the worker failed), is computed by `fastest` here.
// Elsewhere there is no worker, and the rows are `fastest`'s.
const Path& WithWorkerRows(const Path& fastest);
