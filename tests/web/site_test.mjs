// The web build's real site, served on 127.0.0.1, and its zip, unpacked and opened from the
// disk, in Chromium, Firefox ESR and WebKitGTK: what the page shows while the program draws
// and once it has drawn, that it answers meanwhile, what it asks for, what it says where
// WebGL is missing or the program cannot be loaded, and that the picture is whole after the
// page was hidden, after the browser took its graphics away, and offline.
// Usage: node tests/web/site_test.mjs SITE ZIP   (under Xvfb, for Firefox's window and WebKit's)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import zlib from "node:zlib";

import { launch, sleep, waitFor } from "./browsers.mjs";
import { decodePng } from "./png.mjs";
import { serve } from "./site.mjs";

const site = path.resolve(process.argv[2] ?? "build/web/site");
const zip = path.resolve(process.argv[3] ?? "build/web/quorvex-1.0.0-web.zip");
const reference = decodePng(fs.readFileSync(new URL("../data/expected.png", import.meta.url)));
const { width, height } = reference;

let served;
let unpacked;

before(async () => {
    // The tab that the page is hidden behind is one more page of the site's origin.
    served = await serve(site,
                         { "another-tab": () => "<!DOCTYPE html><title>Another tab</title>" });
    // The zip as a visitor unpacks it: its one folder holds the page.
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quorvex-zip-"));
    execFileSync("cmake", ["-E", "tar", "xf", zip], { cwd: folder });
    const [top] = fs.readdirSync(folder);
    unpacked = { folder, site: path.join(folder, top),
                 page: pathToFileURL(path.join(folder, top, "index.html")).href };
});
after(async () => {
    await served.close();
    fs.rmSync(unpacked.folder, { recursive: true, force: true });
});

// The canvas's part of a capture of the viewport, where the page puts it at 1:1.
function canvasIn(capture, box) {
    const rgba = Buffer.alloc(width * height * 4);
    const [left, top] = [Math.round(box.x), Math.round(box.y)];
    for (let y = 0; y < height; ++y) {
        const start = ((top + y) * capture.width + left) * 4;
        capture.rgba.copy(rgba, y * width * 4, start, start + width * 4);
    }
    return rgba;
}

const samePixel = (a, b, i) => a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2];

// How many rows from the top are the reference's, how many pixels differ and which first, and
// whether all below those rows is black.
function compare(rgba) {
    let rows = 0;
    let wrong = 0;
    let first = null;
    for (let y = 0; y < height; ++y) {
        let rowRight = true;
        for (let i = y * width * 4; i < (y + 1) * width * 4; i += 4) {
            if (!samePixel(rgba, reference.rgba, i)) {
                ++wrong;
                rowRight = false;
                first ??= `(${i / 4 % width}, ${y}): ${[...rgba.subarray(i, i + 3)]} for ` +
                          `${[...reference.rgba.subarray(i, i + 3)]}`;
            }
        }
        if (rowRight && rows === y)
            ++rows;
    }
    let blackBelow = true;
    for (let i = rows * width * 4; i < rgba.length && blackBelow; i += 4)
        blackBelow = (rgba[i] | rgba[i + 1] | rgba[i + 2]) === 0;
    return { rows, wrong, first, blackBelow };
}

const pageState = () => ({
    status: document.body.dataset.status ?? null,
    message: document.getElementById("message").textContent,
    box: (({ x, y, width, height }) => ({ x, y, width, height }))(
        document.getElementById("canvas").getBoundingClientRect()),
    rendering: getComputedStyle(document.getElementById("canvas")).imageRendering,
    pageWidth: document.documentElement.clientWidth,
    label: document.getElementById("canvas").getAttribute("aria-label"),
    version: document.querySelector("meta[name=version]")?.content ?? "as built",
});

// The program that the page chose for this browser: the script that it fetched, or that it
// added from the disk.
const chosen = () => [...performance.getEntriesByType("resource")
                          .map((entry) => new URL(entry.name).pathname.split("/").pop()),
                      ...[...document.scripts].map((script) => script.getAttribute("src"))]
    .find((name) => /^quorvex.*\.js$/.test(name) && !name.endsWith(".wasm.js")) ?? null;

// How many rows the program took from the worker that computes them beside the page: every
// row but the first, which it reaches before the worker can have started.
const rowsFromWorker = () => Module.rowsFromWorker ?? 0;

// The page's state once `until` holds of it, or after `seconds`.
async function stateOnce(browser, until, seconds) {
    let state;
    await waitFor(async () => until(state = await browser.run(pageState)), seconds);
    return state;
}

// How what the canvas shows now compares with the reference.
async function shown(browser) {
    const { box } = await browser.run(pageState);
    return compare(canvasIn(await browser.capture(), box));
}

// What the page shows once the whole picture is up, or after two minutes.
async function finalPicture(browser) {
    let last;
    await waitFor(async () => (last = await shown(browser)).rows === height, 120);
    return last;
}

// Each test with a browser of its own: a failed test still closes it.
async function using(engine, steps, options) {
    const browser = await launch(engine, options);
    try {
        await steps(browser);
    } finally {
        await browser.close();
    }
}

const assertExact = ({ wrong, first }) =>
    assert.equal(wrong, 0, `${wrong} of ${width * height} pixels differ, the first at ${first}`);

// The page's next frame, as the browser schedules it.
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(true)));

// The program that each engine takes: Debian's Chromium and Firefox have relaxed SIMD;
// WebKitGTK has SIMD128 alone.
const programOf = { chromium: "quorvex-relaxed-simd", firefox: "quorvex-relaxed-simd",
                    webkit: "quorvex" };
// Whether the engine rounds relaxed SIMD's multiply-add once, as the program asks when it
// starts: (1 + 2^-30)(1 - 2^-30) - 1 is -2^-60 rounded once and 0 rounded twice; null
// without relaxed SIMD. Chromium and Firefox fuse it where the processor has FMA, and so the
// picture that they show is the path with it.
const maddFuses = () => {
    const bytes = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 8, 1, 96, 3, 124, 124, 124, 1,
                                  124, 3, 2, 1, 0, 7, 5, 1, 1, 102, 0, 0, 10, 22, 1, 20, 0, 32,
                                  0, 253, 20, 32, 1, 253, 20, 32, 2, 253, 20, 253, 135, 2, 253,
                                  33, 0, 11]);
    if (!WebAssembly.validate(bytes))
        return null;
    const { f } = new WebAssembly.Instance(new WebAssembly.Module(bytes)).exports;
    return f(1 + 2 ** -30, 1 - 2 ** -30, -1) === -(2 ** -60);
};
const processorHasFma = /^flags\s*:.* fma( |$)/m.test(fs.readFileSync("/proc/cpuinfo", "utf8"));

for (const engine of ["chromium", "firefox", "webkit"]) {
    describe(engine, () => {
        test("draws whole rows from the top, answers meanwhile, and ends on the reference",
             () => using(engine, async (browser) => {
            const started = Date.now();
            await browser.open(`${served.origin}/`, 1400, 900);
            assert.equal(await browser.title(), "Quorvex");

            let last;
            let whileDrawing = 0;
            let seconds = 0;
            while (Date.now() - started < 300000) {
                const state = await browser.run(pageState);
                assert.deepEqual([state.status, state.message], [null, ""]);
                assert.deepEqual([state.box.width, state.box.height], [width, height]);
                last = compare(canvasIn(await browser.capture(), state.box));
                if (last.rows === height) {
                    seconds = (Date.now() - started) / 1000;
                    break;
                }
                if (last.rows > 0) {
                    assert.ok(last.blackBelow, `black below the first ${last.rows} rows`);
                    const answered = await Promise.race([browser.run(nextFrame),
                                                         sleep(10000)]);
                    assert.equal(answered, true, "the page gave no frame in 10 s");
                    ++whileDrawing;
                }
                await sleep(200);
            }
            assertExact(last);
            assert.ok(whileDrawing > 0, "no capture while it drew");
            console.log(`${engine}: the whole picture ${seconds.toFixed(1)} s after loading` +
                        ` the page, ${whileDrawing} captures while it drew`);

            const { rendering } = await browser.run(pageState);
            assert.match(rendering, /pixelated|crisp-edges/);
            assert.equal(await browser.run(chosen), `${programOf[engine]}.js`);
            assert.equal(await browser.run(rowsFromWorker), height - 1);
            assert.equal(await browser.run(maddFuses),
                         engine === "webkit" ? null : processorHasFma);
            await sleep(500);
            assert.deepEqual(served.reports.splice(0), [],
                             "requests outside the page's own origin");
        }));
    });
}

describe("a narrow page", () => {
    test("scales the canvas down to its width, keeping the aspect",
         () => using("chromium", async (browser) => {
        await browser.open(`${served.origin}/`, 640, 600);
        const { box, pageWidth } = await browser.run(pageState);
        assert.ok(pageWidth < width);
        assert.deepEqual([box.width, box.height], [pageWidth, pageWidth * height / width]);
    }));
});

for (const engine of ["chromium", "firefox"]) {
    describe(`${engine} without WebGL`, () => {
        test("shows the one line the program prints, and the status is 1",
             () => using(engine, async (browser) => {
            await browser.open(`${served.origin}/`, 1400, 900);
            const state = await stateOnce(browser, ({ status }) => status !== null, 60);
            assert.equal(state.status, "1");
            assert.match(state.message, /^Error in CSDL::[^\n]*\n$/);
        }, { webgl: false }));
    });
}

for (const engine of ["chromium", "firefox", "webkit"]) {
    describe(`${engine}, the zip opened from the disk`, () => {
        test("has the title and ends on the reference", () => using(engine, async (browser) => {
            await browser.open(unpacked.page, 1400, 900);
            assert.equal(await browser.title(), "Quorvex");
            assertExact(await finalPicture(browser));
            assert.equal((await browser.run(pageState)).message, "");
        }));
    });
}

// A browser without SIMD128, as every Safari before 16.4 is, takes the program that computes
// one pixel at a time, and fetches nothing of the other.
describe("webkit without SIMD128", () => {
    test("served, takes the program without it, and ends on the reference",
         () => using("webkit", async (browser) => {
        const server = await serve(site, {});
        try {
            await browser.open(`${server.origin}/`, 1400, 900);
            assertExact(await finalPicture(browser));
            assert.equal(await browser.run(chosen), "quorvex-without-simd.js");
            assert.equal(await browser.run(rowsFromWorker), height - 1);
            assert.ok(server.requested.includes("quorvex-without-simd.js"));
            const others = server.requested.filter((name) =>
                /^quorvex(-relaxed-simd)?\.(js|wasm)/.test(name));
            assert.deepEqual(others, [], "another program fetched");
            assert.equal((await browser.run(pageState)).message, "");
        } finally {
            await server.close();
        }
    }, { simd: false }));
    test("the zip opened from the disk, ends on the reference",
         () => using("webkit", async (browser) => {
        await browser.open(unpacked.page, 1400, 900);
        assertExact(await finalPicture(browser));
        assert.equal(await browser.run(chosen), "quorvex-without-simd.js");
        assert.equal((await browser.run(pageState)).message, "");
    }, { simd: false }));
    test("offline after a visit, shows the picture from what its service worker kept",
         () => using("webkit", async (browser) => {
        const server = await serve(site, {});
        try {
            await browser.open(`${server.origin}/`, 1400, 900);
            assertExact(await finalPicture(browser));
            await browser.run(() => navigator.serviceWorker.ready.then(() => true));
        } finally {
            await server.close();
        }
        await browser.open(`${server.origin}/`);
        assertExact(await finalPicture(browser));
        assert.equal(await browser.run(chosen), "quorvex-without-simd.js");
    }, { simd: false }));
});

// Without the worker that computes the rows, or with one that fails part way, the program
// computes the rest itself.
describe("chromium with no worker for the rows", () => {
    for (const { name, answer, taken } of [
        { name: "its script missing", answer: () => null, taken: 0 },
        { name: "the worker failing after 100 rows", taken: 99,
          answer: (file) => file.toString().replace("for (let y = 0; y < height; ++y) {",
                                                    "for (let y = 0; y < height; ++y) {\n" +
                                                    "      if (y === 100) throw new Error();") },
    ]) {
        test(`${name}, computes the rows itself and ends on the reference`,
             () => using("chromium", async (browser) => {
            const server = await serve(site, { "rows-worker.js": answer });
            try {
                await browser.open(`${server.origin}/`, 1400, 900);
                assertExact(await finalPicture(browser));
                assert.equal(await browser.run(rowsFromWorker), taken);
                assert.equal((await browser.run(pageState)).message, "");
            } finally {
                await server.close();
            }
        }));
    }
});

// Relaxed SIMD's multiply-add rounded twice, as on a processor without a fused one: the
// program asks, and takes the two lanes without it.
describe("chromium whose relaxed multiply-add rounds twice", () => {
    test("takes the program with relaxed SIMD, and ends on the reference",
         () => using("chromium", async (browser) => {
        await browser.open(`${served.origin}/`, 1400, 900);
        assertExact(await finalPicture(browser));
        assert.equal(await browser.run(chosen), "quorvex-relaxed-simd.js");
        assert.equal(await browser.run(maddFuses), false);
    }, { fusedMadd: false }));
});

// The program's script or its WebAssembly missing, or the WebAssembly cut short: served, and
// in a copy of the zip opened from the disk, where the WebAssembly is in a script.
const cutShort = (file) => file.subarray(0, file.length / 2);
const failedLoads = (program) => [
    { name: `${program}.js missing`, file: `${program}.js`, answer: () => null },
    { name: `${program}.wasm missing`, file: `${program}.wasm`, answer: () => null },
    { name: `${program}.wasm cut short`, file: `${program}.wasm`, answer: cutShort },
    { name: `${program}.wasm.js missing, from the disk`, file: `${program}.wasm.js`,
      answer: () => null, fromTheDisk: true },
    { name: `${program}.wasm.js cut short, from the disk`, file: `${program}.wasm.js`,
      answer: cutShort, fromTheDisk: true },
];

// The page of a copy of the zip, unpacked, with one file changed as `answer` says (or
// removed, where it gives null), and how to remove the copy.
function changedCopy(file, answer) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quorvex-changed-"));
    fs.cpSync(unpacked.site, folder, { recursive: true });
    const changed = answer(fs.readFileSync(path.join(folder, file)));
    if (changed === null)
        fs.rmSync(path.join(folder, file));
    else
        fs.writeFileSync(path.join(folder, file), changed);
    return { page: pathToFileURL(path.join(folder, "index.html")).href,
             close: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

for (const engine of ["chromium", "firefox", "webkit"]) {
    describe(`${engine}, a program that cannot be loaded`, () => {
        test("gives one plain sentence, and nothing of the loader's", () =>
             using(engine, async (browser) => {
            for (const { name, file, answer, fromTheDisk } of failedLoads(programOf[engine])) {
                const broken = fromTheDisk ? changedCopy(file, answer)
                                           : await serve(site, { [file]: answer });
                try {
                    await browser.open(broken.page ?? `${broken.origin}/`, 1400, 900);
                    const { message, label } =
                        await stateOnce(browser, ({ message }) => message, 60);
                    assert.match(message, /^Quorvex could not be loaded\. [^\n]+\n$/, name);
                    assert.match(label, /, not drawn$/, name);
                } finally {
                    await broken.close();
                }
            }
        }));
    });
}

// WebAssembly turned off, as a user may: the page says so, and loads nothing of the program.
// (Firefox's setting; Chromium has none that its pages heed.)
describe("firefox without WebAssembly", () => {
    test("gives the one sentence that says so", () => using("firefox", async (browser) => {
        await browser.open(`${served.origin}/`, 1400, 900);
        const { message, label } = await stateOnce(browser, ({ message }) => message, 60);
        assert.equal(message,
                     "Quorvex needs WebAssembly, which this browser lacks or has turned off.\n");
        assert.match(label, /, not drawn$/);
    }, { wasm: false }));
});

// The page's own tab keeps a watcher that answers, over a channel to its origin's other tabs,
// whether the picture was done while the page was hidden.
const watchTheDrawing = () => {
    const channel = new BroadcastChannel("quorvex-watch");
    let drawnWhile = null;
    const answer = () => channel.postMessage(drawnWhile);
    const watch = setInterval(() => {
        if (performance.getEntriesByName("quorvex-drawn").length === 0)
            return;
        drawnWhile = document.visibilityState;
        clearInterval(watch);
        answer();
    }, 100);
    channel.onmessage = answer;
    return performance.getEntriesByName("quorvex-drawn").length === 0;
};
const askTheWatcher = () => new Promise((resolve) => {
    const channel = new BroadcastChannel("quorvex-watch");
    channel.onmessage = ({ data }) => { if (data) resolve(data); };
    channel.postMessage("asked");
    setTimeout(() => resolve("not done within 30 s"), 30000);
});

for (const engine of ["firefox", "chromium"]) {
    describe(`${engine}, the page behind another tab`, () => {
        test("draws the rest of the picture while it is hidden", () =>
             using(engine, async (browser) => {
            await browser.open(`${served.origin}/`, 1400, 900);
            await waitFor(async () => (await shown(browser)).rows > 0, 60);
            assert.ok(await browser.run(watchTheDrawing), "drawn before it could be hidden");
            const backToThePage = await browser.hideBehind(`${served.origin}/another-tab`);
            assert.equal(await browser.run(askTheWatcher), "hidden");
            await backToThePage();
            assertExact(await shown(browser));
        }));
    });
}

const loseTheGraphics = () => {
    const canvas = document.getElementById("canvas");
    window.graphics = (canvas.getContext("webgl2") ?? canvas.getContext("webgl"))
        .getExtension("WEBGL_lose_context");
    window.graphics.loseContext();
    return true;
};

for (const engine of ["chromium", "firefox"]) {
    describe(`${engine}, the graphics lost and given back`, () => {
        test("says so while they are gone, and draws the whole picture again",
             () => using(engine, async (browser) => {
            await browser.open(`${served.origin}/`, 1400, 900);
            assert.match((await browser.run(pageState)).label, /, (not yet drawn|being drawn)$/);
            assertExact(await finalPicture(browser));
            assert.match((await stateOnce(browser, ({ label }) => label.endsWith(", drawn"), 10))
                .label, /^The Newton fractal of z⁸ \+ 15z⁴ − 16, drawn$/);

            await browser.run(loseTheGraphics);
            const lost = await stateOnce(browser, ({ message }) => message, 10);
            assert.match(lost.message, /^The browser has taken away the graphics [^\n]+\n$/);
            assert.match(lost.label, /, lost, to be drawn again$/);

            const restored = Date.now();
            await browser.run(() => { window.graphics.restoreContext(); return true; });
            assertExact(await finalPicture(browser));
            console.log(`${engine}: the whole picture again ` +
                        `${((Date.now() - restored) / 1000).toFixed(1)} s after the restore`);
            assert.equal((await browser.run(pageState)).message, "");
        }));
    });
}

// A first visit: everything sent until the picture is complete and the service worker
// keeps the site, as a static host serves it, gzipped; each file once, the rest answered
// 304 or not asked for again. The page keeps what a visit without the network needs from
// the browser's cache; WebKitGTK, as its WebDriver runs it, keeps no such cache, so there
// the page, its script and its icon cross twice. The weight counts each time.
const firstVisitBound = 300 * 1024;
const sentTwice = { chromium: [], firefox: [], webkit: ["index.html", "module.js", "quorvex.png"] };
for (const engine of ["chromium", "firefox", "webkit"]) {
    describe(`${engine}, a first visit`, () => {
        test(`sends each file once, ${firstVisitBound / 1024} KB gzipped at most in all`,
             () => using(engine, async (browser) => {
            const server = await serve(site, {});
            try {
                await browser.open(`${server.origin}/`, 1400, 900);
                assertExact(await finalPicture(browser));
                await browser.run(() => navigator.serviceWorker.ready.then(() => true));
                await sleep(1000);
            } finally {
                await server.close();
            }
            console.log(`${engine}, first visit: asked for ${server.requested.join(", ")}`);
            const times = (name) => server.sent.filter((sent) => sent === name).length;
            const again = [...new Set(server.sent)]
                .filter((name) => times(name) > (sentTwice[engine].includes(name) ? 2 : 1));
            assert.deepEqual(again, [], "sent more often than that");
            let bytes = 0;
            for (const name of server.sent) {
                const file = fs.readFileSync(path.join(site, name));
                const gzipped = zlib.gzipSync(file, { level: 9 }).length;
                console.log(`${engine}, first visit: ${name}, ${file.length} bytes, ` +
                            `${gzipped} gzipped`);
                bytes += gzipped;
            }
            console.log(`${engine}, first visit: ${bytes} bytes gzipped in all`);
            assert.ok(bytes <= firstVisitBound, `${bytes} bytes gzipped`);
        }));
    });
}

describe("chromium, installed and offline", () => {
    test("has a manifest without errors, and shows the newest version it saw without the server",
         () => using("chromium", async (browser) => {
        const server = await serve(site, {});
        try {
            await browser.open(`${server.origin}/`, 1400, 900);
            assertExact(await finalPicture(browser));
            const manifest = await browser.devTools("Page.getAppManifest");
            assert.deepEqual(manifest.errors, []);
            assert.equal(JSON.parse(manifest.data).name, "Quorvex");
            await browser.run(() => navigator.serviceWorker.ready.then(() => true));

            server.answers["index.html"] = (file) => file.toString().replace(
                "<title>", `<meta name="version" content="2">\n<title>`);
            await browser.open(`${server.origin}/`);
            assert.equal((await browser.run(pageState)).version, "2", "a new version online");
        } finally {
            await server.close();
        }
        await browser.open(`${server.origin}/`);
        assert.equal((await browser.run(pageState)).version, "2", "offline");
        assertExact(await finalPicture(browser));
    }));
});
