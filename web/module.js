// Which build of the program this browser runs: the one that computes two pixels at once in
// WebAssembly's SIMD128 instructions, where the browser has them, and with relaxed SIMD's
// multiply-add too where it has that (the program itself asks whether it fuses); else the one
// that computes one pixel at a time; the same picture each way.
"use strict";
// The smallest modules with a SIMD128 instruction (i8x16.popcnt of a splat), and with relaxed
// SIMD's (f64x2.relaxed_madd of its parameters).
const simd128 = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
                                0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
const relaxedSimd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 8, 1, 96, 3, 123, 123, 123,
                                    1, 123, 3, 2, 1, 0, 10, 13, 1, 11, 0, 32, 0, 32, 1, 32, 2,
                                    253, 135, 2, 11]);
const quorvexModule = typeof WebAssembly !== "object" ? null
    : WebAssembly.validate(relaxedSimd) ? "quorvex-relaxed-simd.js"
    : WebAssembly.validate(simd128) ? "quorvex.js" : "quorvex-without-simd.js";
// Its WebAssembly: a file of its own, and for a page opened from the disk, which may load
// scripts but not fetch files, a script that holds it in base64.
const quorvexWasm = quorvexModule && quorvexModule.replace(/js$/, "wasm");
