// The time from navigation to the whole picture on a first visit, in a newly started browser
// with nothing of the site cached: Chromium, Firefox ESR and WebKitGTK, and WebKitGTK without
// SIMD128, which takes the program that computes one pixel at a time. Alternately with each
// visit, a visit to display-work.html, which makes only the browser's part of the same work;
// and the native program's whole run under the same X server. The median of three each. The
// page marks the moment its program has started, loaded and compiled, as "quorvex-started",
// and the moment it has drawn the last row as "quorvex-drawn". Then what the first visit
// was sent, file by file, raw and gzipped as a static host serves it.
// Usage: node bench/web_benchmark.mjs SITE RUN_BENCHMARK   (under Xvfb)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launch, sleep, waitFor } from "../tests/web/browsers.mjs";
import { serve } from "../tests/web/site.mjs";

const [site, runBenchmark] = process.argv.slice(2).map((name) => path.resolve(name));
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
// The seconds to each of the page's marks, once the last of them is set.
const marks = (names) => `() => {
    const at = ${JSON.stringify(names)}
        .map((name) => performance.getEntriesByName(name)[0]?.startTime);
    return at.at(-1) === undefined ? null : at.map((ms) => ms / 1000);
}`;

const [native] = JSON.parse(execFileSync(runBenchmark, ["--benchmark_format=json"])).benchmarks;
const nativeSeconds = native.real_time / 1000;
console.log(`The whole picture, from the start to the last row (median of three):`);
console.log(`  the native program under X                 ${nativeSeconds.toFixed(2)} s`);

// A visit to Quorvex's page, or to the page of its display work alone, in a newly started
// browser, with the site served as `answers` says: what `read`, run in the page, gives once it
// gives anything, and what the server sent by then and while the service worker kept the site.
const displayPage = fs.readFileSync(new URL("display-work.html", import.meta.url));
async function visit(engine, options, page, read, answers = {}) {
    const browser = await launch(engine, options);
    const server = await serve(site, { "display-work.html": () => displayPage, ...answers });
    try {
        await browser.open(`${server.origin}/${page}`, 1400, 900);
        const result = await waitFor(() => browser.run(read), 120);
        if (result === null)
            throw new Error(`${page || "Quorvex's page"} was not drawn within two minutes`);
        await sleep(1000);  // for the service worker to keep the site
        return { result, sent: [...server.sent] };
    } finally {
        await server.close();
        await browser.close();
    }
}

// Where a visit's time goes, measured in the page by a script put in front of its own, and
// in the display-work page alike: the time inside WebGL's calls (the uploads, the draws and
// the state that SDL sets); the time from each turn's post to its answer (Asyncify's
// unwinding, the browser's own turn and any wait for the worker's next row); the time from
// each answer to the first WebGL call after it (taking the row, or computing it without a
// worker, Asyncify's rewinding and the event poll: in the display-work page, nothing); and
// the rest from the start to the last row: SDL's and Emscripten's work around each present.
const timer = `<script>
  "use strict";
  self.timed = { gl: 0, turns: 0, rows: 0 };
  let answered = 0;
  for (const context of [WebGLRenderingContext, self.WebGL2RenderingContext].filter(Boolean)) {
    for (const [name, { value }] of Object.entries(
             Object.getOwnPropertyDescriptors(context.prototype))) {
      if (typeof value !== "function")
        continue;
      context.prototype[name] = function (...parameters) {
        const start = performance.now();
        if (answered) {
          timed.rows += start - answered;
          answered = 0;
        }
        try {
          return value.apply(this, parameters);
        } finally {
          timed.gl += performance.now() - start;
        }
      };
    }
  }
  let posted = 0;
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...parameters) {
    posted = performance.now();
    answered = 0;
    return post.apply(this, parameters);
  };
  const { set } = Object.getOwnPropertyDescriptor(MessagePort.prototype, "onmessage");
  Object.defineProperty(MessagePort.prototype, "onmessage", {
    set(handler) {
      set.call(this, (event) => {
        answered = performance.now();
        timed.turns += answered - posted;
        handler(event);
      });
    },
  });
</script>
`;
const withTimer = (page) => page.toString().replace(/<script( src="module.js")?>/,
                                                    (script) => timer + script);
const timings = (mark) => `() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    return at("${mark}") === undefined ? null
        : { started: at("quorvex-started") ?? 0, drawn: at("${mark}"), ...timed };
}`;
async function timedVisit(engine, options, page, mark) {
    const { result } = await visit(engine, options, page, timings(mark), {
        "index.html": withTimer,
        "display-work.html": () => withTimer(displayPage),
    });
    return { ...result, rest: result.drawn - result.started - result.gl - result.turns -
                              result.rows };
}

let firstVisit = null;
console.log(`In each engine, Quorvex's page beside the same uploads, draws and turns alone:`);
for (const [engine, name, options] of [["chromium", "Chromium", {}],
                                       ["firefox", "Firefox ESR", {}],
                                       ["webkit", "WebKitGTK", {}],
                                       ["webkit", "WebKitGTK without SIMD128", { simd: false }]]) {
    const seconds = [];
    const started = [];
    const display = [];
    for (let run = 0; run < 3; ++run) {
        const quorvex = await visit(engine, options, "",
                                    marks(["quorvex-started", "quorvex-drawn"]));
        started.push(quorvex.result[0]);
        seconds.push(quorvex.result[1]);
        firstVisit ??= quorvex.sent;
        display.push((await visit(engine, options, "display-work.html",
                                  marks(["display-drawn"]))).result[0]);
    }
    const time = median(seconds);
    const alone = median(display);
    console.log(`  ${`${name}, from navigation`.padEnd(42)} ${time.toFixed(2)} s` +
                `  (${(time / nativeSeconds).toFixed(2)}× the native run), of which loading` +
                ` and compiling ${median(started).toFixed(2)} s`);
    console.log(`  ${"  the display work alone".padEnd(42)} ${alone.toFixed(2)} s` +
                `  (the page takes ${(time / alone).toFixed(2)}× that)`);
    const timed = await timedVisit(engine, options, "", "quorvex-drawn");
    const timedAlone = await timedVisit(engine, options, "display-work.html", "display-drawn");
    const part = (name) => `${(timed[name] / 1000).toFixed(2)} s` +
                           ` (${(timedAlone[name] / 1000).toFixed(2)} s)`;
    console.log(`    one visit each, timed (the display work alone in brackets): the start` +
                ` ${part("started")}, WebGL's calls ${part("gl")}, the turns` +
                ` ${part("turns")}, taking the rows and the rewinding ${part("rows")}, the` +
                ` rest ${part("rest")}`);
}

console.log("What Chromium's first visit was sent, raw and gzipped:");
let raw = 0;
let gzipped = 0;
for (const name of firstVisit) {
    const file = fs.readFileSync(path.join(site, name));
    const packed = zlib.gzipSync(file, { level: 9 }).length;
    const columns = [file.length, packed].map((bytes) => String(bytes).padStart(8));
    console.log(`  ${name.padEnd(28)} ${columns.join(" ")}`);
    raw += file.length;
    gzipped += packed;
}
console.log(`  ${"in all".padEnd(28)} ${String(raw).padStart(8)} ${String(gzipped).padStart(8)}`);
