// How the program gives the browser its turn. SDL sleeps for no time after every present, so
// that the row is shown and the page answers; Emscripten's own sleep waits on a timer for
// that, and browsers hold chained timers to 4 ms apiece, and a background tab's to one a
// second. A message posted to ourselves is answered as soon as the browser has had its turn,
// hidden or not. A sleep of some time is a real wait: the picture is done and the program
// only watches for exposures, which the page is told of through Module.onWait. Where a worker
// computes the rows (web/rows.js), the turn ends once the next row may be taken too.
mergeInto(LibraryManager.library, {
  $turnChannel: null,
  emscripten_sleep__deps: ['$safeSetTimeout', '$callUserCallback', '$runtimeKeepalivePush',
                          '$runtimeKeepalivePop', '$turnChannel', '$workerRows'],
  emscripten_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      if (ms > 0) {
        if (Module['onWait']) Module['onWait']();
        safeSetTimeout(wakeUp, ms);
        return;
      }
      if (!turnChannel) turnChannel = new MessageChannel();
      {{{ runtimeKeepalivePush() }}}
      turnChannel.port1.onmessage = function() {
        workerRows.whenNext(function() {
          {{{ runtimeKeepalivePop() }}}
          callUserCallback(wakeUp);
        });
      };
      turnChannel.port2.postMessage(null);
    });
  },
});
