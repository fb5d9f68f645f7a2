// The rows that a web worker computes for the program (src/WorkerRows.h), with the module
// that the page compiled, which the page gives as Module.wasmModule, and its script, which
// Module.rowWorker() starts, or gives null where there is none. The worker computes every
// row from the top and posts each, without waiting, so its rows queue up here ahead of the
// program. The program takes each row from it, and waits after a present for the next one
// where it has not come yet; a row that the program reaches before
// the worker has started, or once the worker has failed, it computes itself.
mergeInto(LibraryManager.library, {
  $workerRows: {
    arrived: [],
    next: 0,  // the row that the program takes next
    running: false,
    waiting: null,
    // Calls `then` once the next row may be taken: once the worker has posted it, or at once
    // where there is no worker computing it.
    whenNext: function(then) {
      if (workerRows.running && !workerRows.arrived[workerRows.next])
        workerRows.waiting = then;
      else
        then();
    },
    wake: function() {
      var then = workerRows.waiting;
      workerRows.waiting = null;
      if (then) then();
    },
  },
  quorvex_start_worker_rows__deps: ['$workerRows'],
  quorvex_start_worker_rows: function(entry, width, height) {
    var worker = Module['rowWorker'] && Module['rowWorker']();
    if (!worker)
      return 0;
    var stop = function() {
      workerRows.running = false;
      worker.terminate();
      workerRows.wake();
    };
    var failed = function(message) {
      console.log('The worker that computes the rows failed: ' + message);
      stop();
    };
    worker.onmessage = function(event) {
      if (event.data.failed) {
        failed(event.data.failed);
        return;
      }
      var y = event.data.y;
      if (y >= workerRows.next)
        workerRows.arrived[y] = event.data.colors;
      if (y + 1 === height)
        stop();
      else if (y === workerRows.next)
        workerRows.wake();
    };
    worker.onerror = function(event) {
      event.preventDefault();
      failed(event.message);
    };
    worker.postMessage({ module: Module['wasmModule'], entry: entry, width: width,
                         height: height });
    workerRows.running = true;
    return 1;
  },
  quorvex_take_worker_row__deps: ['$workerRows'],
  quorvex_take_worker_row: function(y, colors) {
    var row = workerRows.arrived[y];
    delete workerRows.arrived[y];
    workerRows.next = y + 1;
    if (!row)
      return 0;
    HEAPU8.set(row, colors);
    // For the tests, which watch the page from outside.
    Module['rowsFromWorker'] = (Module['rowsFromWorker'] || 0) + 1;
    return 1;
  },
});
