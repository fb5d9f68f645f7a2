// The time from navigation to the whole picture on a first visit, in a newly started browser
// with nothing of the site cached: Chromium, Firefox ESR and WebKitGTK, and WebKitGTK without
// SIMD128, which takes the program that computes one pixel at a time; beside the native
// program's whole run under the same X server, in one run, the median of three each. The page
// marks the moment its program has started, loaded and compiled, as "quorvex-started", and
// the moment it has drawn the last row as "quorvex-drawn". Then what the first visit fetched,
// file by file, raw and gzipped as a static host serves it.
// Usage: node bench/web_benchmark.mjs SITE RUN_BENCHMARK   (under Xvfb)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launch, sleep, waitFor } from "../tests/web/browsers.mjs";
import { serve } from "../tests/web/site.mjs";

const [site, runBenchmark] = process.argv.slice(2).map((name) => path.resolve(name));
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
// When the program started, loaded and compiled, and when it had drawn the picture.
const marks = () => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    return at("quorvex-drawn") === undefined ? null
                                             : [at("quorvex-started"), at("quorvex-drawn")];
};

const [native] = JSON.parse(execFileSync(runBenchmark, ["--benchmark_format=json"])).benchmarks;
const nativeSeconds = native.real_time / 1000;
console.log(`The whole picture, from the start to the last row (median of three):`);
console.log(`  the native program under X                 ${nativeSeconds.toFixed(2)} s`);

let firstVisit = null;
for (const [engine, name, options] of [["chromium", "Chromium", {}],
                                       ["firefox", "Firefox ESR", {}],
                                       ["webkit", "WebKitGTK", {}],
                                       ["webkit", "WebKitGTK without SIMD128", { simd: false }]]) {
    const seconds = [];
    const started = [];
    for (let visit = 0; visit < 3; ++visit) {
        const browser = await launch(engine, options);
        const server = await serve(site);
        try {
            await browser.open(`${server.origin}/`, 1400, 900);
            const at = await waitFor(() => browser.run(marks), 120);
            if (at === null)
                throw new Error(`${name} did not draw the picture within two minutes`);
            started.push(at[0] / 1000);
            seconds.push(at[1] / 1000);
            await sleep(1000);  // for the service worker to keep the site
            firstVisit ??= [...server.requested];
        } finally {
            await server.close();
            await browser.close();
        }
    }
    const time = median(seconds);
    console.log(`  ${`${name}, from navigation`.padEnd(42)} ${time.toFixed(2)} s` +
                `  (${(time / nativeSeconds).toFixed(2)}× the native run), of which loading` +
                ` and compiling ${median(started).toFixed(2)} s`);
}

console.log("What Chromium's first visit fetched, raw and gzipped:");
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
