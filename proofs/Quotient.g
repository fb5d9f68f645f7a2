# Quotient: the x87 rounds the exact quotient s = a / b once to 64 bits. The fast path has
# x, the double nearest to s, and the remainder a - x·b exactly, and divides the remainder by
# b in doubles: c, the error s - x rounded once more. It returns the double nearest to x + c
# when x + rnd(c - bound) and x + rnd(c + bound) round to the same double; here, that the
# x87's value lies between those two, for every s that takes the fast path: |x| at least
# 2^-900 as Decided asks, so |s| at least 2^-901, and x finite, so |s| below 2^1024. (The
# fast path asks too that |a| be at least smallest, so that the remainder is exact:
# Division.v.) Decided.v does the rest.
#
# One rounding to 64 bits, without the roundings of the bound and the correction:
# broken: reach = 0x1p-64;
# The tightest bound that Gappa proves is a little above this one:
# broken: reach = 0x1.0000000000801p-64;

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastQuotient(a, b)
#: given s = a / b
#: result: x + lo
#: x87: rnd(X)
#: decided: |a| >= 0x1p-900 && (x + hi) - (x + lo) == 0 && bound >= 0x1p-900 * reach

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

x = rnd(s);
e = s - x;
c = rnd(e);
X = x87(s);

reach = 0x1.00000004p-64;
bound = rnd(|x| * reach);
lo = rnd(c - bound);
hi = rnd(c + bound);

{ (s in [0x1p-901, 0x1p1024] \/ s in [-0x1p1024, -0x1p-901]) ->
  (X - (x + lo)) / bound in [0, 2] /\ ((x + hi) - X) / bound in [0, 2] }

# Everything relative to the bound, and the bound relative to s.
(X - (x + lo)) / bound -> (X - s) / bound - (lo - (c - bound)) / bound + (e - c) / bound + 1 { bound <> 0 };
((x + hi) - X) / bound -> (hi - (c + bound)) / bound + 1 - (e - c) / bound - (X - s) / bound { bound <> 0 };
(X - s) / bound -> ((X - s) / s) * (s / bound) { bound <> 0, s <> 0 };
s / bound -> 1 / (bound / s) { bound <> 0, s <> 0 };
bound / s -> reach * ((bound - |x| * reach) / (|x| * reach) + 1) * (|x| / s) { x <> 0, s <> 0 };
|x| / s -> (x - s) / s + 1 { x >= 0, s <> 0 };
|x| / s -> -((x - s) / s + 1) { x <= 0, s <> 0 };
e / bound -> -((x - s) / s) * (s / bound) { bound <> 0, s <> 0 };
(e - c) / bound -> -((c - e) / e) * (e / bound) { bound <> 0, e <> 0 };
c / bound -> ((c - e) / e + 1) * (e / bound) { bound <> 0, e <> 0 };
(lo - (c - bound)) / bound -> ((lo - (c - bound)) / (c - bound)) * (c / bound - 1) { bound <> 0, c - bound <> 0 };
(hi - (c + bound)) / bound -> ((hi - (c + bound)) / (c + bound)) * (c / bound + 1) { bound <> 0, c + bound <> 0 };
# A rounding is relative to its value above 2^-1021 only; below, its error is at most 2^-1075.
$ e in (-0x1p-1021, 0x1p-1021), c - bound in (-0x1p-1021, 0x1p-1021),
  c + bound in (-0x1p-1021, 0x1p-1021), s in (0);
