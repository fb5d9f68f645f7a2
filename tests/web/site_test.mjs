// The web build's real site, served on 127.0.0.1, in Chromium, Firefox ESR and WebKitGTK:
// what the page shows while the program draws and once it has drawn, that it answers
// meanwhile, what it asks for, and what it says where WebGL is missing.
// Usage: node tests/web/site_test.mjs SITE   (under Xvfb, for Firefox's window and WebKit's)
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

import { launch, sleep } from "./browsers.mjs";
import { decodePng } from "./png.mjs";

const site = path.resolve(process.argv[2] ?? "build/web/site");
const reference = decodePng(fs.readFileSync(new URL("../data/expected.png", import.meta.url)));
const { width, height } = reference;

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".png": "image/png" };
// Every page is served with a policy that lets it load only from its own origin, in report
// only: a browser that sees the page ask for anything elsewhere sends the server a report.
const policy = "default-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval' data: blob:;" +
               " report-uri /policy-report";
const reports = [];
let server;
let origin;

before(async () => {
    server = http.createServer((request, response) => {
        if (request.method === "POST") {
            let body = "";
            request.on("data", (chunk) => { body += chunk; });
            request.on("end", () => { reports.push(body); response.end(); });
            return;
        }
        const name = request.url === "/" ? "index.html" : path.basename(request.url);
        fs.readFile(path.join(site, name), (error, data) => {
            response.writeHead(error ? 404 : 200, {
                "Content-Type": types[path.extname(name)] ?? "text/plain",
                "Content-Security-Policy-Report-Only": policy,
            });
            response.end(error ? "" : data);
        });
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    origin = `http://127.0.0.1:${server.address().port}`;
});
after(() => server.close());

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

// How many rows from the top are the reference's, how many pixels differ, and whether all
// below those rows is black.
function compare(rgba) {
    let rows = 0;
    let wrong = 0;
    for (let y = 0; y < height; ++y) {
        let rowRight = true;
        for (let i = y * width * 4; i < (y + 1) * width * 4; i += 4) {
            if (!samePixel(rgba, reference.rgba, i)) {
                ++wrong;
                rowRight = false;
            }
        }
        if (rowRight && rows === y)
            ++rows;
    }
    let blackBelow = true;
    for (let i = rows * width * 4; i < rgba.length && blackBelow; i += 4)
        blackBelow = (rgba[i] | rgba[i + 1] | rgba[i + 2]) === 0;
    return { rows, wrong, blackBelow };
}

const pageState = () => ({
    status: document.body.dataset.status ?? null,
    message: document.getElementById("message").textContent,
    box: (({ x, y, width, height }) => ({ x, y, width, height }))(
        document.getElementById("canvas").getBoundingClientRect()),
    rendering: getComputedStyle(document.getElementById("canvas")).imageRendering,
    pageWidth: document.documentElement.clientWidth,
});

// The page's next frame, as the browser schedules it.
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(true)));

for (const engine of ["chromium", "firefox", "webkit"]) {
    describe(engine, () => {
        test("draws whole rows from the top, answers meanwhile, and ends on the reference",
             async () => {
            const browser = await launch(engine);
            try {
                const started = Date.now();
                await browser.open(`${origin}/`, 1400, 900);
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
                assert.equal(last.wrong, 0, `${last.wrong} of ${width * height} pixels differ`);
                assert.ok(whileDrawing > 0, "no capture while it drew");
                console.log(`${engine}: the whole picture ${seconds.toFixed(1)} s after loading` +
                            ` the page, ${whileDrawing} captures while it drew`);

                const { rendering } = await browser.run(pageState);
                assert.match(rendering, /pixelated|crisp-edges/);
                await sleep(500);
                assert.deepEqual(reports.splice(0), [], "requests outside the page's own origin");
            } finally {
                await browser.close();
            }
        });
    });
}

describe("a narrow page", () => {
    test("scales the canvas down to its width, keeping the aspect", async () => {
        const browser = await launch("chromium");
        try {
            await browser.open(`${origin}/`, 640, 600);
            const { box, pageWidth } = await browser.run(pageState);
            assert.ok(pageWidth < width);
            assert.deepEqual([box.width, box.height], [pageWidth, pageWidth * height / width]);
        } finally {
            await browser.close();
        }
    });
});

for (const engine of ["chromium", "firefox"]) {
    describe(`${engine} without WebGL`, () => {
        test("shows the one line the program prints, and the status is 1", async () => {
            const browser = await launch(engine, { webgl: false });
            try {
                await browser.open(`${origin}/`, 1400, 900);
                let state;
                for (const end = Date.now() + 60000; Date.now() < end; await sleep(200)) {
                    state = await browser.run(pageState);
                    if (state.status !== null)
                        break;
                }
                assert.equal(state.status, "1");
                assert.match(state.message, /^Error in CSDL::[^\n]*\n$/);
            } finally {
                await browser.close();
            }
        });
    });
}
