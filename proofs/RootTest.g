# The root test, whether the squared distance from (c, d) to (a, b) is below a double x: the
# x87 takes each difference, rounds it to 64 bits and stores it as a double, R and I, and
# holds R·R + I·I with each product and their sum rounded to 64 bits, N. The fast path takes
# each difference rounded once, re and im, and sums their squares in doubles, A. It answers
# true when A + A·k, each rounded, is below x, and false when A - A·k, each rounded, is above
# it. Rounding is monotonic and x is a double, so then A + A·k itself is below x, or A - A·k
# above it, and the answer is the x87's when N lies within A·k, rounded, of A: here, for
# every difference, when A is at least 2^-901; and when it is not, N and A are below 2^-900,
# which is smallest, so that a true is right, and a false is never given. A difference of
# 2^512 or more has a square of 2^1024 or more, which overflows (Compared.v): the fast path,
# which answers only where A is finite, never meets it. The bound is at most A·2^-50, far
# below A / 2, so that an A above twice x answers false at once (Compared.v). The test is the
# same under a change of sign of either difference and under their swap (Symmetry.v), so here
# 0 <= di <= dr, the exact differences: di = dr·v with v in [0, 1]. A >= 2^-901 asks dr >=
# 2^-452.
#
# The double rounding of the x87's differences left out of the bound:
# broken: k = 0x1.004p-52;
# The tightest bound that Gappa proves is a little above this one:
# broken: k = 0x1.802p-51;
#@ -Eprecision=120

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastSquaredDistanceBelow(a, b, c, d, x)
#: given dr = a - c
#: given di = b - d
#: result: A + bound < x
#: x87: N < x
#: decided: x >= 0x1p-900 && x <= DBL_MAX && (A + bound < x || A - bound > x)
#: early: x >= 0x1p-900 && x <= DBL_MAX && A > 2 * x && A <= DBL_MAX

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

di = dr * v;
re = rnd(dr);
im = rnd(di);
sr = rnd(re * re);
si = rnd(im * im);
A = rnd(sr + si);
R = rnd(x87(dr));
I = rnd(x87(di));
Sr = x87(R * R);
Si = x87(I * I);
N = x87(Sr + Si);
k = 0x1.81p-51;
bound = rnd(A * k);

{ v in [0, 1] ->
  (dr in [0x1p-452, 0x1p512] -> (N - A) / bound in [-1, 1] /\ bound / A in [0, 0x1p-50]) /\
  (dr in [0, 0x1p-452] -> N in [0, 0x1p-901] /\ A in [0, 0x1p-901]) }

# Each side relative to its exact value; the sums by their parts, which are positive; each
# square by its factors, and the x87's difference by the fast path's. Below 2^-500, the
# smaller difference's square is not relative to its value, but it is too small to matter.
(N - A) / bound -> ((N - A) / A) / (bound / A) { A <> 0, bound <> 0 };
bound / A -> k * ((bound - A * k) / (A * k) + 1) { A <> 0 };
(N - A) / A -> ((N - (Sr + Si)) / (Sr + Si) + 1) * ((Sr + Si - (sr + si)) / (sr + si) + 1) / ((A - (sr + si)) / (sr + si) + 1) - 1 { A <> 0, sr + si <> 0, Sr + Si <> 0 };
(Sr + Si - (sr + si)) / (sr + si) -> ((Sr - sr) / sr) * (sr / (sr + si)) + (Si - si) / (sr + si) { sr <> 0, sr + si <> 0 };
(Sr - sr) / sr -> ((Sr - R * R) / (R * R) + 1) * ((R - re) / re + 1) * ((R - re) / re + 1) / ((sr - re * re) / (re * re) + 1) - 1 { sr <> 0, R <> 0, re <> 0 };
(Si - si) / si -> ((Si - I * I) / (I * I) + 1) * ((I - im) / im + 1) * ((I - im) / im + 1) / ((si - im * im) / (im * im) + 1) - 1 { si <> 0, I <> 0, im <> 0 };
(R - re) / re -> ((R - dr) / dr - (re - dr) / dr) / ((re - dr) / dr + 1) { dr <> 0, re <> 0 };
(I - im) / im -> ((I - di) / di - (im - di) / di) / ((im - di) / di + 1) { di <> 0, im <> 0 };
$ di in (0x1p-500);
# The larger square's share of the sum is at most 1, as im <= re: by the ratio of the squares.
sr / (sr + si) -> 1 / (1 + si / sr) { sr <> 0, sr + si <> 0 };
si / sr -> (im / re) * (im / re) * ((si - im * im) / (im * im) + 1) / ((sr - re * re) / (re * re) + 1) { sr <> 0, re <> 0, im <> 0 };
im / re -> v * ((im - di) / di + 1) / ((re - dr) / dr + 1) { re <> 0, dr <> 0, di <> 0 };
