// The three engines behind one small interface: open a page at a size, read its title, run
// a script in it, capture what its viewport shows. Chromium and Firefox are driven with
// puppeteer-core, over the DevTools protocol and WebDriver BiDi; WebKitGTK's MiniBrowser over
// plain WebDriver, through WebKitWebDriver. Each is the machine's own Debian package.
import puppeteer from "puppeteer-core";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";

import { decodePng } from "./png.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium draws WebGL with SwiftShader, Firefox with Mesa in a window under Xvfb (headless,
// it may have none). Without WebGL, each is told to have none. Chromium runs as root, as on
// a CI machine, only without its sandbox.
async function launchPuppeteer(engine, { webgl }) {
    const options = engine === "chromium"
        ? {
            executablePath: "/usr/bin/chromium",
            headless: true,
            args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                   ...(webgl ? [] : ["--disable-webgl", "--disable-3d-apis"])],
        }
        : {
            browser: "firefox",
            executablePath: "/usr/bin/firefox-esr",
            headless: !webgl,
            extraPrefsFirefox: webgl ? {} : { "webgl.disabled": true },
        };
    const browser = await puppeteer.launch(options);
    const page = await browser.newPage();
    return {
        async open(url, width, height) {
            await page.setViewport({ width, height });
            await page.goto(url);
        },
        title: () => page.title(),
        run: (script) => page.evaluate(script),
        capture: async () => decodePng(Buffer.from(await page.screenshot({ type: "png" }))),
        close: () => browser.close(),
    };
}

function freePort() {
    return new Promise((resolve) => {
        const server = net.createServer().listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

function miniBrowser() {
    for (const lib of fs.readdirSync("/usr/lib")) {
        for (const version of ["4.1", "4.0"]) {
            const path = `/usr/lib/${lib}/webkit2gtk-${version}/MiniBrowser`;
            if (fs.existsSync(path))
                return path;
        }
    }
    throw new Error("no MiniBrowser: Debian's webkit2gtk-driver brings it");
}

// WebKitGTK's element screenshot of a WebGL canvas is not what the window shows, so the
// whole viewport is captured, as for the others.
async function launchWebKit() {
    const port = await freePort();
    const driver = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
    const call = async (method, path, body) => {
        const response = await fetch(`http://127.0.0.1:${port}${path}`, {
            method,
            headers: { "Content-Type": "application/json" },
            body: body && JSON.stringify(body),
        });
        const { value } = await response.json();
        if (!response.ok)
            throw new Error(`WebDriver ${method} ${path}: ${value.message}`);
        return value;
    };
    let session;
    for (let tries = 0; !session; ++tries) {
        try {
            session = await call("POST", "/session", {
                capabilities: {
                    alwaysMatch: {
                        "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
                    },
                },
            });
        } catch (error) {
            if (tries > 50)
                throw error;
            await sleep(200);
        }
    }
    const at = `/session/${session.sessionId}`;
    return {
        async open(url, width, height) {
            await call("POST", `${at}/window/rect`, { width, height });
            await call("POST", `${at}/url`, { url });
        },
        title: () => call("GET", `${at}/title`),
        run: (script) => call("POST", `${at}/execute/async`, {
            script: `const done = arguments[0];
                     Promise.resolve((${script})()).then(done, (error) => done(String(error)));`,
            args: [],
        }),
        capture: async () => decodePng(Buffer.from(await call("GET", `${at}/screenshot`), "base64")),
        async close() {
            await call("DELETE", at).catch(() => {});
            driver.kill();
        },
    };
}

export function launch(engine, { webgl = true } = {}) {
    return engine === "webkit" ? launchWebKit() : launchPuppeteer(engine, { webgl });
}
