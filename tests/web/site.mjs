// The web build's site, served on 127.0.0.1 as a static host would serve it: each file with
// a validator, its ETag, and a browser that sends it back is answered 304 Not Modified, with
// no body, where the file is unchanged.
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const types = { ".html": "text/html", ".js": "text/javascript", ".png": "image/png",
                ".wasm": "application/wasm",
                ".webmanifest": "application/manifest+json" };
// Every page is served with a policy that lets it load only from its own origin, in report
// only: a browser that sees the page ask for anything elsewhere sends the server a report.
const policy = "default-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval' data: blob:;" +
               " report-uri /policy-report";

// `answers` stands in for the files of the site that it names: each is given the file's
// contents (null where there is no such file) and returns what to send instead, or null for
// a 404. It may be changed while the server runs. `requested` lists the files asked for, and
// `sent` those of them that went out whole, not answered 304 or 404.
export async function serve(site, answers = {}) {
    const reports = [];
    const requested = [];
    const sent = [];
    const server = http.createServer((request, response) => {
        if (request.method === "POST") {
            let body = "";
            request.on("data", (chunk) => { body += chunk; });
            request.on("end", () => { reports.push(body); response.end(); });
            return;
        }
        const { pathname } = new URL(request.url, "http://127.0.0.1");
        const name = pathname === "/" ? "index.html" : path.basename(pathname);
        requested.push(name);
        fs.readFile(path.join(site, name), (error, data) => {
            const file = error ? null : data;
            const body = answers[name] ? answers[name](file) : file;
            const headers = {
                "Content-Type": types[path.extname(name)] ?? "text/plain",
                "Content-Security-Policy-Report-Only": policy,
            };
            if (body === null) {
                response.writeHead(404, headers).end();
                return;
            }
            const etag = `"${crypto.createHash("sha256").update(body).digest("base64url")}"`;
            headers.ETag = etag;
            if (request.headers["if-none-match"] === etag) {
                response.writeHead(304, headers).end();
                return;
            }
            sent.push(name);
            response.writeHead(200, headers).end(body);
        });
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        origin: `http://127.0.0.1:${server.address().port}`,
        reports,
        requested,
        sent,
        answers,
        close() {
            server.closeAllConnections();
            return new Promise((resolve) => server.close(resolve));
        },
    };
}
