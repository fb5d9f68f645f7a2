// The time from navigation to the whole picture in Chromium, Firefox ESR and WebKitGTK,
// beside the native program's whole run under the same X server, in one run: the median of
// three first visits each (a new origin each time, so that no service worker serves it).
// The page marks the moment its program has drawn the last row as "quorvex-drawn".
// Usage: node bench/web_benchmark.mjs SITE RUN_BENCHMARK   (under Xvfb)
import { execFileSync } from "node:child_process";
import path from "node:path";

import { launch, waitFor } from "../tests/web/browsers.mjs";
import { serve } from "../tests/web/site.mjs";

const [site, runBenchmark] = process.argv.slice(2).map((name) => path.resolve(name));
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const drawnAt = () => performance.getEntriesByName("quorvex-drawn")[0]?.startTime ?? null;

const [native] = JSON.parse(execFileSync(runBenchmark, ["--benchmark_format=json"])).benchmarks;
const nativeSeconds = native.real_time / 1000;
console.log(`The whole picture, from the start to the last row (median of three):`);
console.log(`  the native program under X     ${nativeSeconds.toFixed(2)} s`);

for (const [engine, name] of [["chromium", "Chromium"], ["firefox", "Firefox ESR"],
                              ["webkit", "WebKitGTK"]]) {
    const browser = await launch(engine);
    const seconds = [];
    try {
        for (let visit = 0; visit < 3; ++visit) {
            const server = await serve(site);
            await browser.open(`${server.origin}/`, 1400, 900);
            const ms = await waitFor(() => browser.run(drawnAt), 120);
            await server.close();
            if (ms === null)
                throw new Error(`${name} did not draw the picture within two minutes`);
            seconds.push(ms / 1000);
        }
    } finally {
        await browser.close();
    }
    const time = median(seconds);
    console.log(`  ${`${name}, from navigation`.padEnd(30)} ${time.toFixed(2)} s` +
                `  (${(time / nativeSeconds).toFixed(2)}× the native run)`);
}
