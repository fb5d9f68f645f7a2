# Sum and Product: the x87 rounds the exact value s, a + b or a·b, once to 64 bits, and the
# fast path has s as x + e, x the double nearest to it and e its error, exact by the
# error-free transform (TwoSum, or TwoProduct in either form). It returns the double nearest
# to x + e when x + rnd(e - bound) and x + rnd(e + bound) round to the same double; here, that
# the x87's value lies between those two, for every s that takes the fast path: Decided asks
# that the bound be at least smallest·reach, so |x| is at least 2^-900 and |s| at least
# 2^-901, and that both ends be finite, so x is too, and |s| below 2^1024. Decided.v does the
# rest.
#
# One rounding to 64 bits, without the roundings of the bound itself:
# broken: reach = 0x1p-64;
# The tightest bound that Gappa proves is a little above this one:
# broken: reach = 0x1.0000000000401p-64;

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastSum(a, b)
#: given s = a + b
#: result: x
#: x87: rnd(X)
#: decided: (x + hi) - (x + lo) == 0 && bound >= 0x1p-900 * reach
#:     || e == 0 || e + e != 0 && |e + e| <= DBL_MAX && (x + (e + e)) - x == e + e
#: FastProduct(a, b)
#: given s = a * b
#: result: x
#: x87: rnd(X)
#: decided: (x + hi) - (x + lo) == 0 && bound >= 0x1p-900 * reach
#:     || |x| >= 0x1p-900 && e + e != 0 && |e + e| <= DBL_MAX && (x + (e + e)) - x == e + e

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

x = rnd(s);
e = s - x;
X = x87(s);

reach = 0x1.00000004p-64;
bound = rnd(|x| * reach);
lo = rnd(e - bound);
hi = rnd(e + bound);

{ (s in [0x1p-901, 0x1p1024] \/ s in [-0x1p1024, -0x1p-901]) ->
  (X - (x + lo)) / bound in [0, 2] /\ ((x + hi) - X) / bound in [0, 2] }

# Everything relative to the bound, and the bound relative to s.
(X - (x + lo)) / bound -> (X - s) / bound - (lo - (e - bound)) / bound + 1 { bound <> 0 };
((x + hi) - X) / bound -> (hi - (e + bound)) / bound + 1 - (X - s) / bound { bound <> 0 };
(X - s) / bound -> ((X - s) / s) * (s / bound) { bound <> 0, s <> 0 };
s / bound -> 1 / (bound / s) { bound <> 0, s <> 0 };
bound / s -> reach * ((bound - |x| * reach) / (|x| * reach) + 1) * (|x| / s) { x <> 0, s <> 0 };
|x| / s -> (x - s) / s + 1 { x >= 0, s <> 0 };
|x| / s -> -((x - s) / s + 1) { x <= 0, s <> 0 };
e / bound -> -((x - s) / s) * (s / bound) { bound <> 0, s <> 0 };
(lo - (e - bound)) / bound -> ((lo - (e - bound)) / (e - bound)) * (e / bound - 1) { bound <> 0, e - bound <> 0 };
(hi - (e + bound)) / bound -> ((hi - (e + bound)) / (e + bound)) * (e / bound + 1) { bound <> 0, e + bound <> 0 };
# A rounding is relative to its value above 2^-1021 only; below, its error is at most 2^-1075.
$ e - bound in (-0x1p-1021, 0x1p-1021), e + bound in (-0x1p-1021, 0x1p-1021), s in (0);
