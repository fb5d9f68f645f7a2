// Gives a linked module the opcode that browsers read for f64x2.relaxed_madd, 0xfd 0x107.
// Debian 12's LLVM 14 writes the opcode of an early draft of relaxed SIMD for it (0xfd 0xcf),
// which no browser reads; both take two bytes, so the code is rewritten in place. Later LLVMs
// (Debian 13's) write the standard opcode, which is left as it is. Every
// instruction of every function is read, so that only opcodes are rewritten, never an
// immediate that happens to hold the same bytes; an instruction that this does not know
// stops it. Usage: node madd.mjs MODULE.wasm
import fs from "node:fs";

const [file] = process.argv.slice(2);
const bytes = fs.readFileSync(file);
let at = 8;

const unsigned = () => {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return value;
};
const signed = unsigned;  // only skipped here, which the same bytes do
const memarg = () => {
  unsigned();
  unsigned();
};
const valueTypes = [0x7f, 0x7e, 0x7d, 0x7c, 0x7b, 0x70, 0x6f];

// What follows each opcode; the SIMD128 and bulk-memory prefixes have their own.
function skipImmediates(op, end) {
  if (op <= 0x01 || op === 0x05 || op === 0x0b || op === 0x0f || op === 0x1a || op === 0x1b ||
      op === 0xd1 || (op >= 0x45 && op <= 0xc4)) {
    return;
  }
  if (op >= 0x02 && op <= 0x04) {
    if (bytes[at] === 0x40 || valueTypes.includes(bytes[at]))
      ++at;
    else
      signed();
  } else if (op === 0x0c || op === 0x0d || op === 0x10 || (op >= 0x20 && op <= 0x26) ||
             op === 0xd2) {
    unsigned();
  } else if (op === 0x0e) {
    for (let labels = unsigned(); labels >= 0; --labels)
      unsigned();
  } else if (op === 0x11) {
    unsigned();
    unsigned();
  } else if (op === 0x1c) {
    at += unsigned();
  } else if (op >= 0x28 && op <= 0x3e) {
    memarg();
  } else if (op === 0x3f || op === 0x40 || op === 0xd0) {
    ++at;
  } else if (op === 0x41 || op === 0x42) {
    signed();
  } else if (op === 0x43) {
    at += 4;
  } else if (op === 0x44) {
    at += 8;
  } else if (op === 0xfc) {
    const sub = unsigned();
    if (sub === 8 || sub === 12 || sub === 14) {
      unsigned();
      unsigned();
    } else if (sub === 9 || sub === 13 || (sub >= 15 && sub <= 17)) {
      unsigned();
    } else if (sub === 10) {
      at += 2;
    } else if (sub === 11) {
      ++at;
    } else if (sub > 7) {
      throw new Error(`unknown instruction 0xfc ${sub} at ${at}`);
    }
  } else if (op === 0xfd) {
    const start = at;
    const sub = unsigned();
    if (sub === 0xcf) {
      if (at - start !== 2)
        throw new Error(`f64x2.fma at ${start} is not in two bytes`);
      bytes[start] = 0x87;
      bytes[start + 1] = 0x02;
      ++rewritten;
    } else if (sub <= 11 || sub === 92 || sub === 93) {
      memarg();
    } else if (sub === 12 || sub === 13) {
      at += 16;
    } else if (sub >= 21 && sub <= 34) {
      ++at;
    } else if (sub >= 84 && sub <= 91) {
      memarg();
      ++at;
    } else if (sub >= 0x100 && sub <= 0x113) {
      if (sub === 0x107)
        ++standard;
    } else if (sub > 0xff || sub === 0xaf || sub === 0xb0 || sub === 0xd0) {
      throw new Error(`unknown instruction 0xfd ${sub} at ${start}`);
    }
  } else {
    throw new Error(`unknown instruction ${op} at ${at - 1}`);
  }
  if (at > end)
    throw new Error(`an instruction runs past its function's end at ${at}`);
}

let rewritten = 0;
let standard = 0;
while (at < bytes.length) {
  const id = bytes[at++];
  const size = unsigned();
  const sectionEnd = at + size;
  if (id === 10) {
    for (let functions = unsigned(); functions > 0; --functions) {
      const bodySize = unsigned();
      const end = at + bodySize;
      for (let groups = unsigned(); groups > 0; --groups) {
        unsigned();
        ++at;
      }
      while (at < end)
        skipImmediates(bytes[at++], end);
    }
  }
  at = sectionEnd;
}
if (rewritten + standard === 0)
  throw new Error(`${file} has no f64x2.relaxed_madd`);
if (rewritten > 0)
  fs.writeFileSync(file, bytes);
