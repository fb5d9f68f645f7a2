// Writes a script that holds a WebAssembly module in base64, for a page opened from the disk,
// which may load scripts but not fetch files. Usage: node embed.mjs MODULE.wasm SCRIPT.js
import fs from "node:fs";

const [module, script] = process.argv.slice(2);
const base64 = fs.readFileSync(module).toString("base64");
fs.writeFileSync(script, `var quorvexWasmBase64 = "${base64}";\n`);
