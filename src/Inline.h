#pragma once

// The arithmetic's operations are inline so that the pixel loop is straight-line arithmetic.
// Clang, left to weigh them, calls those of the software arithmetic out of line, at two
// thirds of the speed.
#if defined(__GNUC__)
#define QUORVEX_INLINE inline __attribute__((always_inline))
#else
#define QUORVEX_INLINE inline
#endif
