# DotProduct, a·b + c·d, where the two products have the same sign: the x87 rounds each exact
# product, u and v, to 64 bits, and their sum. The fast path has each product as a double and
# its error, sums the two doubles by TwoSum, and the three errors into the tail. It returns
# the double nearest to sum + tail when sum + rnd(tail - bound) and sum + rnd(tail + bound)
# round to the same double, the bound being (|p| + |q| + |sum|)·reach, each rounded; here,
# that the x87's value lies between the two. The claim is the same when both products change
# sign, and when they change places (Symmetry.v), so here 0 <= v <= u: v = u·t with
# t in [0, 1]. Decided asks that the bound be at least smallest·reach, so u is at least
# 2^-903, and that both ends be finite, so the doubles of both products are too, and u is
# below 2^1024.
#
# The roundings of the tail and of its two ends, far below the bound, each are taken as any
# value within 2^-53 of the exact one, relative to it, and 2^-1075 besides, as every rounding
# to a double is (ErrorFree.v's rounding_error), not as the nearest double: so none of them
# splits a case, and the certificate stays small enough for Coq to check in seconds. A
# product's error is the fused multiply-add's, the error rounded once; the split form gives
# the same where the product is above 2^-969, as u is, and below it a double within
# 7·2^-1075 of the exact error (ErrorFree.v). So each product's error is taken so too, the
# smaller's with 7·2^-1075 besides.
# DotProductOppositeSigns.g and DotProductCancelling.g take the products of opposite signs.
#
# It proves too what DotQuotient.g takes of a dot product, in units of Z: the x87's value
# within 2^-64 (1 + 2^-32) of D, and the fast path's sum, tail and rounded magnitudes.
#
# One rounding to 64 bits, without the roundings of the bound itself:
# broken: reach = 0x1p-64;
# The roundings of the two products left out of the bound:
# broken: B0 = rnd(|sum|);
#@ -Eprecision=120 -Eno-auto-dichotomy

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastDotProduct(a, b, c, d)
#: given u = a * b
#: given v = c * d
#: result: sum + lo
#: x87: rnd(X)
#: decided: (sum + hi) - (sum + lo) == 0 && bound >= 0x1p-900 * reach

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

v = u * t;
p = rnd(u);
pe = (u - p) * (1 + d1) + f1;
q = rnd(v);
qe = (v - q) * (1 + d2) + f2;
sum = rnd(p + q);
se = p + q - sum;
pq = (pe + qe) * (1 + d3) + f3;
tail = (pq + se) * (1 + d4) + f4;
products = rnd(|p| + |q|);
B0 = rnd(products + |sum|);
reach = 0x1.00000004p-64;
bound = rnd(B0 * reach);
lo = (tail - bound) * (1 + d5) + f5;
hi = (tail + bound) * (1 + d6) + f6;
P = x87(u);
Q = x87(v);
X = x87(P + Q);
D = u + v;
T = D - sum;
Z = ((P + Q) + u) + v;
Y = (X + P) + Q;

{ u in [0x1p-903, 0x1p1024] /\ t in [0, 1] /\
  d1 in [-0x1p-53, 0x1p-53] /\ d2 in [-0x1p-53, 0x1p-53] /\ d3 in [-0x1p-53, 0x1p-53] /\
  d4 in [-0x1p-53, 0x1p-53] /\ d5 in [-0x1p-53, 0x1p-53] /\ d6 in [-0x1p-53, 0x1p-53] /\
  f1 in [-0x1p-1075, 0x1p-1075] /\ f2 in [-0x1.cp-1073, 0x1.cp-1073] /\ f3 in [-0x1p-1075, 0x1p-1075] /\
  f4 in [-0x1p-1075, 0x1p-1075] /\ f5 in [-0x1p-1075, 0x1p-1075] /\ f6 in [-0x1p-1075, 0x1p-1075] ->
  (X - (sum + lo)) / bound in [0, 2] /\ ((sum + hi) - X) / bound in [0, 2]
  /\ (X - D) / Z in [-0x1.00000001p-64, 0x1.00000001p-64]       # for DotQuotient.g
  /\ D / Z in [0x1.ffffffffffffep-2, 0x1.0000000000001p-1]      # for DotQuotient.g
  /\ (sum - D) / Z in [-0x1p-51, 0x1p-51]                       # for DotQuotient.g
  /\ sum / Z in [0, 0x1.0000000000004p0]                        # for DotQuotient.g
  /\ (tail - T) / Z in [-0x1p-100, 0x1p-100]                    # for DotQuotient.g
  /\ B0 / Z in [0x1.ffffffffffff8p-1, 0x1.0000000000008p0]      # for DotQuotient.g
  /\ Z in [0x1p-903, 0x1p1026]                                  # for DotQuotient.g
}

# Everything relative to the bound. The x87's errors are relative to their three parts, all
# of one sign, and so to Z, their sum; the rest, far smaller, relative to u, which is at most
# Z. Below 2^-1021 a rounding is not relative to its value: v, which q rounds, is split there.
(X - (sum + lo)) / bound -> (X - D) / bound - (tail - T) / bound - (lo - (tail - bound)) / bound + 1 { bound <> 0 };
((sum + hi) - X) / bound -> (hi - (tail + bound)) / bound + (tail - T) / bound + 1 - (X - D) / bound { bound <> 0 };
(X - D) / bound -> ((Y - Z) / Z) * (Z / bound) { Z <> 0, bound <> 0 };
(Y - Z) / Z -> (((X + P) - ((P + Q) + u)) / ((P + Q) + u)) * (((P + Q) + u) / Z) + (Q - v) / Z { Z <> 0, (P + Q) + u <> 0 };
(P + Q) / ((P + Q) + u) -> 1 / (1 + u / (P + Q)) { P + Q <> 0, (P + Q) + u <> 0 };
((P + Q) + u) / Z -> 1 / (1 + v / ((P + Q) + u)) { (P + Q) + u <> 0, Z <> 0 };
Z / bound -> 1 / (bound / Z) { Z <> 0, bound <> 0 };
bound / Z -> reach * ((bound - B0 * reach) / (B0 * reach) + 1) * (B0 / Z) { B0 <> 0, Z <> 0 };
B0 / Z -> ((B0 - (products + |sum|)) / (products + |sum|) + 1) * ((products + |sum|) / Z) { Z <> 0, products + |sum| <> 0 };
(products + |sum|) / Z -> 1 + ((products - (|p| + |q|)) / u + (|p| - u) / u + (|q| - v) / u + (|sum| - (P + Q)) / u) * (u / Z) { Z <> 0, u <> 0 };
u / Z -> 1 / (1 + ((P + Q) + v) / u) { Z <> 0, u <> 0 };
(products - (|p| + |q|)) / u -> ((products - (|p| + |q|)) / (|p| + |q|)) * ((|p| + |q|) / u) { u <> 0, |p| + |q| <> 0 };
(|p| + |q|) / u -> p / u + q / u { u <> 0, p >= 0, q >= 0 };
(|p| - u) / u -> (p - u) / u { p >= 0, u <> 0 };
(|q| - v) / u -> (q - v) / u { q >= 0, u <> 0 };
(|sum| - (P + Q)) / u -> (sum - (p + q)) / u + (p - u) / u + (q - v) / u - (P - u) / u - (Q - v) / u { sum >= 0, u <> 0 };
p / u -> (p - u) / u + 1 { u <> 0 };
(q - v) / u -> ((q - v) / v) * t { u <> 0, v <> 0 };
(Q - v) / u -> ((Q - v) / v) * t { u <> 0, v <> 0 };
(Q - v) / Z -> ((Q - v) / u) * (u / Z) { u <> 0, Z <> 0 };
(sum - (p + q)) / u -> ((sum - (p + q)) / (p + q)) * ((p + q) / u) { u <> 0, p + q <> 0 };
(tail - T) / bound -> ((tail - T) / u) * (u / bound) { u <> 0, bound <> 0 };
u / bound -> (u / Z) * (Z / bound) { Z <> 0, bound <> 0 };
(lo - (tail - bound)) / bound -> (tail / bound - 1) * d5 + f5 / bound { bound <> 0 };
(hi - (tail + bound)) / bound -> (tail / bound + 1) * d6 + f6 / bound { bound <> 0 };
tail / bound -> ((tail - T) / u + T / u) * (u / bound) { u <> 0, bound <> 0 };
T / u -> -((p - u) / u) - (q - v) / u + se / u { u <> 0 };
(tail - T) / u -> (tail - (pq + se)) / u + (pq - (pe + qe)) / u + (pe - (u - p)) / u + (qe - (v - q)) / u { u <> 0 };
(pe - (u - p)) / u -> ((u - p) / u) * d1 + f1 / u { u <> 0 };
(u - p) / u -> -((p - u) / u) { u <> 0 };
(qe - (v - q)) / u -> ((v - q) / u) * d2 + f2 / u { u <> 0 };
(pq - (pe + qe)) / u -> ((pe + qe) / u) * d3 + f3 / u { u <> 0 };
(pe + qe) / u -> pe / u + qe / u { u <> 0 };
pe / u -> ((u - p) / u) * (1 + d1) + f1 / u { u <> 0 };
qe / u -> ((v - q) / u) * (1 + d2) + f2 / u { u <> 0 };
(v - q) / u -> -((q - v) / u) { u <> 0 };
(tail - (pq + se)) / u -> ((pq + se) / u) * d4 + f4 / u { u <> 0 };
(pq + se) / u -> pq / u + se / u { u <> 0 };
pq / u -> ((pe + qe) / u) * (1 + d3) + f3 / u { u <> 0 };
se / u -> -((sum - (p + q)) / (p + q)) * ((p + q) / u) { p + q <> 0, u <> 0 };
(p + q) / u -> (p - u) / u + 1 + q / u { u <> 0 };
q / u -> ((q - v) / v + 1) * t { u <> 0, v <> 0 };
# What DotQuotient.g takes of the dividend and the divisor.
(sum - D) / Z -> -(T / u) * (u / Z) { u <> 0, Z <> 0 };
sum / Z -> D / Z + (sum - D) / Z { Z <> 0 };
(tail - T) / Z -> ((tail - T) / u) * (u / Z) { u <> 0, Z <> 0 };
Z -> u * (1 + ((P + Q) + v) / u) { u <> 0 };
(X - D) / Z -> (Y - Z) / Z { Z <> 0 };
D / Z -> 1 / (2 + ((P - u) / u) * (u / D) + (Q - v) / D) { D <> 0, Z <> 0, u <> 0 };
(Q - v) / D -> ((Q - v) / v) * (v / D) { v <> 0, D <> 0 };
v / D -> t / (1 + t) { u <> 0, D <> 0, 1 + t <> 0 };
u / D -> 1 / (1 + t) { u <> 0, D <> 0, 1 + t <> 0 };
$ v in (0x1p-1000);
