// The three engines behind one small interface: open a page at a size, read its title, run
// a script in it, capture what its viewport shows, hide it behind another tab. Each is the
// machine's own Debian package, driven with nothing but node: Chromium and WebKitGTK's
// MiniBrowser over WebDriver, through chromedriver and WebKitWebDriver; Firefox over
// Marionette, the protocol that its own WebDriver server would speak to it.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import { decodePng } from "./png.mjs";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Asks `check` again every 200 ms until it gives something true, for up to `seconds`; gives
// what it gave last.
export async function waitFor(check, seconds) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await check();
        if (value || Date.now() > end)
            return value;
        await sleep(200);
    }
}

function freePort() {
    return new Promise((resolve) => {
        const server = net.createServer().listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

async function retry(attempt) {
    for (let tries = 0;; ++tries) {
        try {
            return await attempt();
        } catch (error) {
            if (tries > 100)
                throw error;
            await sleep(200);
        }
    }
}

// A script run in the page: it may return a promise, and the result is what it resolves to,
// within a minute.
const scriptTimeouts = { script: 60000 };
const asyncScript = (script) =>
    `const done = arguments[arguments.length - 1];
     Promise.resolve((${script})()).then(done, (error) => done(String(error)));`;

// A WebDriver server for one browser, started on a free port, with one session; the browser
// that it starts has the server's environment.
async function webDriver(command, capabilities, environment = {}) {
    const port = await freePort();
    const server = spawn(command, [`--port=${port}`],
                         { stdio: "ignore", env: { ...process.env, ...environment } });
    const call = async (method, where, body) => {
        const response = await fetch(`http://127.0.0.1:${port}${where}`, {
            method,
            headers: { "Content-Type": "application/json" },
            body: body && JSON.stringify(body),
        });
        const { value } = await response.json();
        if (!response.ok)
            throw new Error(`WebDriver ${method} ${where}: ${value.message}`);
        return value;
    };
    const session = await retry(() => call("POST", "/session", {
        capabilities: { alwaysMatch: { ...capabilities, timeouts: scriptTimeouts } },
    }));
    const at = `/session/${session.sessionId}`;
    return {
        async open(url, width, height) {
            if (width)
                await call("POST", `${at}/window/rect`, { width, height });
            await call("POST", `${at}/url`, { url });
        },
        async hideBehind(url) {
            const page = await call("GET", `${at}/window`);
            const { handle } = await call("POST", `${at}/window/new`, { type: "tab" });
            await call("POST", `${at}/window`, { handle });
            await call("POST", `${at}/url`, { url });
            return async () => {
                await call("DELETE", `${at}/window`);
                await call("POST", `${at}/window`, { handle: page });
            };
        },
        devTools: (cmd, params = {}) => call("POST", `${at}/goog/cdp/execute`, { cmd, params }),
        title: () => call("GET", `${at}/title`),
        run: (script) => call("POST", `${at}/execute/async`,
                              { script: asyncScript(script), args: [] }),
        capture: async () => decodePng(Buffer.from(await call("GET", `${at}/screenshot`),
                                                   "base64")),
        async close() {
            await call("DELETE", at).catch(() => {});
            server.kill();
        },
    };
}

// Chromium draws WebGL with SwiftShader. It runs as root, as on a CI machine, only without
// its sandbox. Without `fusedMadd`, its JavaScript engine leaves out the processor's fused
// multiply-add, and relaxed SIMD's multiply-add rounds twice.
function chromium({ webgl, fusedMadd }) {
    return webDriver("/usr/bin/chromedriver", {
        "goog:chromeOptions": {
            binary: "/usr/bin/chromium",
            args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                   "--enable-unsafe-swiftshader",
                   ...(webgl ? [] : ["--disable-webgl", "--disable-3d-apis"]),
                   ...(fusedMadd ? [] : ["--js-flags=--no-enable-fma3"])],
        },
    });
}

function miniBrowser() {
    for (const lib of fs.readdirSync("/usr/lib")) {
        for (const version of ["4.1", "4.0"]) {
            const binary = `/usr/lib/${lib}/webkit2gtk-${version}/MiniBrowser`;
            if (fs.existsSync(binary))
                return binary;
        }
    }
    throw new Error("no MiniBrowser: Debian's webkit2gtk-driver brings it");
}

// WebKitGTK's screenshot of a WebGL canvas element is not what its window shows, so the
// whole viewport is captured, as for the others. Its JavaScript engine takes options from
// the environment: without `simd`, it has no SIMD128, as Safari before 16.4 has none.
function webkit({ simd }) {
    return webDriver("/usr/bin/WebKitWebDriver", {
        "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation"] },
    }, simd ? {} : { JSC_useWasmSIMD: "false" });
}

// Marionette's messages are [0, id, command, parameters] out and [1, id, error, result]
// back, each sent as its length in bytes, a colon and the JSON.
async function marionette(port) {
    const socket = await retry(() => new Promise((resolve, reject) => {
        const attempt = net.connect(port, "127.0.0.1", () => resolve(attempt));
        attempt.once("error", reject);
    }));
    let received = Buffer.alloc(0);
    const waiting = [];
    socket.on("data", (chunk) => {
        received = Buffer.concat([received, chunk]);
        for (let colon; (colon = received.indexOf(":")) > 0;) {
            const length = Number(received.toString("latin1", 0, colon));
            if (received.length < colon + 1 + length)
                break;
            const message = JSON.parse(received.toString("utf8", colon + 1, colon + 1 + length));
            received = received.subarray(colon + 1 + length);
            waiting.shift()(message);
        }
    });
    const next = () => new Promise((resolve) => waiting.push(resolve));
    await next();  // the greeting
    let id = 0;
    return async (command, parameters = {}) => {
        const json = JSON.stringify([0, ++id, command, parameters]);
        socket.write(`${Buffer.byteLength(json)}:${json}`);
        const [, , error, result] = await next();
        if (error)
            throw new Error(`Marionette ${command}: ${error.message}`);
        return result;
    };
}

// Firefox draws WebGL with Mesa in a window under Xvfb; headless, it may have none. Without
// WebGL, it is told to have none; without `wasm`, it turns off WebAssembly.
async function firefox({ webgl, wasm }) {
    const port = await freePort();
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorvex-firefox-"));
    fs.writeFileSync(path.join(profile, "user.js"),
                     [`user_pref("marionette.port", ${port});`,
                      `user_pref("webgl.disabled", ${!webgl});`,
                      `user_pref("javascript.options.wasm", ${wasm});`,
                      `user_pref("browser.shell.checkDefaultBrowser", false);`].join("\n"));
    const browser = spawn("/usr/bin/firefox-esr",
                          ["--marionette", "--no-remote", "--profile", profile,
                           ...(webgl ? [] : ["--headless"])],
                          { stdio: "ignore" });
    const call = await marionette(port);
    await call("WebDriver:NewSession", {});
    await call("WebDriver:SetTimeouts", scriptTimeouts);
    return {
        async open(url, width, height) {
            if (width)
                await call("WebDriver:SetWindowRect", { width, height });
            await call("WebDriver:Navigate", { url });
        },
        async hideBehind(url) {
            const page = (await call("WebDriver:GetWindowHandle")).value;
            const { handle } = await call("WebDriver:NewWindow", { type: "tab" });
            await call("WebDriver:SwitchToWindow", { handle });
            await call("WebDriver:Navigate", { url });
            return async () => {
                await call("WebDriver:CloseWindow");
                await call("WebDriver:SwitchToWindow", { handle: page });
            };
        },
        title: async () => (await call("WebDriver:GetTitle")).value,
        run: async (script) => (await call("WebDriver:ExecuteAsyncScript",
                                           { script: asyncScript(script), args: [] })).value,
        capture: async () => decodePng(Buffer.from(
            (await call("WebDriver:TakeScreenshot", { full: false })).value, "base64")),
        // Its profile is removed once it has ended, and again while a process of its own
        // still writes there.
        async close() {
            const ended = new Promise((resolve) => browser.once("exit", resolve));
            await call("Marionette:Quit").catch(() => {});
            browser.kill();
            await Promise.race([ended, sleep(10000)]);
            fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
        },
    };
}

export function launch(engine,
                       { webgl = true, wasm = true, simd = true, fusedMadd = true } = {}) {
    return { chromium, firefox, webkit }[engine]({ webgl, wasm, simd, fusedMadd });
}
