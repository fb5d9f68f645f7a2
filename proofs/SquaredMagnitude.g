# The squared magnitude's comparison with a double x: the x87 holds re·re + im·im with each
# product and their sum rounded to 64 bits; the fast path sums the squares in doubles, A,
# and answers when A - x, rounded, lies beyond A·k, rounded, on either side. Rounding is
# monotonic and A·k rounded is a double, so then A - x itself lies beyond it, and the answer
# is the x87's when that lies within A·k, rounded, of A: here, for every re and im whose
# sum A is at least smallest = 2^-900, as the fast path asks, and does not overflow.
# The comparison is the same under a change of sign of either part and under their swap
# (Symmetry.v's norm_symmetric), so here 0 <= im <= re: im = re·v with v in [0, 1], rounded. A >= 2^-900 asks re >= 2^-452.
#
# The x87's own roundings left out of the bound:
# broken: k = 0x1p-52;
# The tightest bound that Gappa proves is a little above this one:
# broken: k = 0x1.002p-52;
#@ -Eprecision=120

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastNormBelow(nRe, nIm, x)
#: given re = nRe
#: given im = nIm
#: result: A - x < -bound
#: x87: N < x
#: decided: A >= 0x1p-900 && (A - x < -bound || A - x > bound)

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

re = rnd(r);
im = rnd(r * v);
sr = rnd(re * re);
si = rnd(im * im);
A = rnd(sr + si);
Sr = x87(re * re);
Si = x87(im * im);
N = x87(Sr + Si);
k = 0x1.004p-52;
bound = rnd(A * k);

{ v in [0, 1] /\ r in [0x1p-452, 0x1p512] -> (N - A) / bound in [-1, 1] }

# Each side relative to its exact value; the sums by their parts, which are positive. Below
# 2^-500, im's square is not relative to its value, but it is too small to matter.
(N - A) / bound -> ((N - A) / A) / (bound / A) { A <> 0, bound <> 0 };
bound / A -> k * ((bound - A * k) / (A * k) + 1) { A <> 0 };
(N - A) / A -> ((N - (Sr + Si)) / (Sr + Si) + 1) * ((Sr + Si - (sr + si)) / (sr + si) + 1) / ((A - (sr + si)) / (sr + si) + 1) - 1 { A <> 0, sr + si <> 0, Sr + Si <> 0 };
(Sr + Si - (sr + si)) / (sr + si) -> ((Sr - sr) / sr) * (sr / (sr + si)) + (Si - si) / (sr + si) { sr <> 0, sr + si <> 0 };
(Sr - sr) / sr -> ((Sr - re * re) / (re * re) + 1) / ((sr - re * re) / (re * re) + 1) - 1 { sr <> 0, re <> 0 };
(Si - si) / si -> ((Si - im * im) / (im * im) + 1) / ((si - im * im) / (im * im) + 1) - 1 { si <> 0, im <> 0 };
$ im in (0x1p-500);
# The larger square's share of the sum is at most 1, as im <= re: by the ratio of the squares.
sr / (sr + si) -> 1 / (1 + si / sr) { sr <> 0, sr + si <> 0 };
si / sr -> (im / re) * (im / re) * ((si - im * im) / (im * im) + 1) / ((sr - re * re) / (re * re) + 1) { sr <> 0, re <> 0, im <> 0 };
im / re -> v * ((im - r * v) / (r * v) + 1) / ((re - r) / r + 1) { re <> 0, r <> 0, v <> 0 };
