# DotProduct, a·b + c·d, where the two products have opposite signs and do not nearly
# cancel: as DotProductSameSigns.g, with v = u·t, t in [-1 + 2^-32, 0]. The x87's errors
# are relative to their three parts, each made positive, and so to Z, their sum.
# DotProductCancelling.g takes t in [-1, -1 + 2^-32].
#
# It proves too what DotQuotient.g takes of a dot product, in units of Z: the x87's value
# within 2^-64 (1 + 2^-32) of D, and the fast path's sum, tail and rounded magnitudes.
#
# One rounding to 64 bits, without the roundings of the bound itself:
# broken: reach = 0x1p-64;
# A hair below the tightest that Gappa proves:
# broken: reach = 0x1.0000000001a17p-64;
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
w = -v;
Z = ((P + Q) + u) + w;
Y = (X + P) + (Q + 2 * w);
# Where v is nearly -u, without the x87's sum, which is then too small to matter.
Zb = u + w;
Yb = P + (Q + 2 * w);

{ u in [0x1p-903, 0x1p1024] /\ t in [-0x1.fffffffep-1, 0] /\
  d1 in [-0x1p-53, 0x1p-53] /\ d2 in [-0x1p-53, 0x1p-53] /\ d3 in [-0x1p-53, 0x1p-53] /\
  d4 in [-0x1p-53, 0x1p-53] /\ d5 in [-0x1p-53, 0x1p-53] /\ d6 in [-0x1p-53, 0x1p-53] /\
  f1 in [-0x1p-1075, 0x1p-1075] /\ f2 in [-0x1.cp-1073, 0x1.cp-1073] /\ f3 in [-0x1p-1075, 0x1p-1075] /\
  f4 in [-0x1p-1075, 0x1p-1075] /\ f5 in [-0x1p-1075, 0x1p-1075] /\ f6 in [-0x1p-1075, 0x1p-1075] ->
  (X - (sum + lo)) / bound in [0, 2] /\ ((sum + hi) - X) / bound in [0, 2]
  /\ (X - D) / Z in [-0x1.00000001p-64, 0x1.00000001p-64]       # for DotQuotient.g
  /\ D / Z in [0, 1]                                            # for DotQuotient.g
  /\ (sum - D) / Z in [-0x1p-51, 0x1p-51]                       # for DotQuotient.g
  /\ sum / Z in [0, 0x1.0000000000004p0]                        # for DotQuotient.g
  /\ (tail - T) / Z in [-0x1p-100, 0x1p-100]                    # for DotQuotient.g
  /\ B0 / Z in [0x1.ffffffffffff8p-1, 0x1.0000000000008p0]      # for DotQuotient.g
  /\ Z in [0x1p-903, 0x1p1026]                                  # for DotQuotient.g
}

# Everything relative to the bound; the x87's errors relative to Z, or to Zb, the rest, far
# smaller, relative to u. Below 2^-1021 a rounding is not relative to its value: v, which q
# rounds, is split there.
(X - (sum + lo)) / bound -> (X - D) / bound - (tail - T) / bound - (lo - (tail - bound)) / bound + 1 { bound <> 0 };
((sum + hi) - X) / bound -> (hi - (tail + bound)) / bound + (tail - T) / bound + 1 - (X - D) / bound { bound <> 0 };
(X - D) / bound -> ((Y - Z) / Z) * (Z / bound) { Z <> 0, bound <> 0 };
(X - D) / bound -> ((Yb - Zb) / Zb + (X - (P + Q)) / Zb) * (Zb / bound) { Zb <> 0, bound <> 0 };
(Y - Z) / Z -> (((X + P) - ((P + Q) + u)) / ((P + Q) + u)) * (((P + Q) + u) / Z) + (Q - v) / Z { Z <> 0, (P + Q) + u <> 0 };
((Q + 2 * w) - w) / w -> -((Q - v) / v) { v <> 0, w <> 0 };
(P + Q) / ((P + Q) + u) -> 1 / (1 + u / (P + Q)) { P + Q <> 0, (P + Q) + u <> 0 };
((P + Q) + u) / Z -> 1 / (1 + w / ((P + Q) + u)) { (P + Q) + u <> 0, Z <> 0 };
u / Zb -> 1 / (1 + w / u) { Zb <> 0, u <> 0 };
(X - (P + Q)) / Zb -> ((X - (P + Q)) / u) * (u / Zb) { Zb <> 0, u <> 0 };
(X - (P + Q)) / u -> ((X - (P + Q)) / (P + Q)) * ((P + Q) / u) { P + Q <> 0, u <> 0 };
(P + Q) / u -> (P - u) / u + 1 + Q / u { u <> 0 };
Q / u -> ((Q - v) / v + 1) * t { u <> 0, v <> 0 };
Z / bound -> 1 / (bound / Z) { Z <> 0, bound <> 0 };
Zb / bound -> 1 / (bound / Zb) { Zb <> 0, bound <> 0 };
bound / Z -> reach * ((bound - B0 * reach) / (B0 * reach) + 1) * (B0 / Z) { B0 <> 0, Z <> 0 };
bound / Zb -> reach * ((bound - B0 * reach) / (B0 * reach) + 1) * (B0 / Zb) { B0 <> 0, Zb <> 0 };
B0 / Z -> ((B0 - (products + |sum|)) / (products + |sum|) + 1) * ((products + |sum|) / Z) { Z <> 0, products + |sum| <> 0 };
B0 / Zb -> ((B0 - (products + |sum|)) / (products + |sum|) + 1) * ((products + |sum|) / Zb) { Zb <> 0, products + |sum| <> 0 };
(products + |sum|) / Z -> 1 + ((products - (|p| + |q|)) / u + (|p| - u) / u + (|q| - w) / u + (|sum| - (P + Q)) / u) * (u / Z) { Z <> 0, u <> 0 };
(products + |sum|) / Zb -> 1 + ((products - (|p| + |q|)) / u + (|p| - u) / u + (|q| - w) / u) * (u / Zb) + |sum| / Zb { Zb <> 0, u <> 0 };
u / Z -> 1 / (1 + ((P + Q) + w) / u) { Z <> 0, u <> 0 };
(products - (|p| + |q|)) / u -> ((products - (|p| + |q|)) / (|p| + |q|)) * ((|p| + |q|) / u) { u <> 0, |p| + |q| <> 0 };
(|p| + |q|) / u -> p / u - q / u { u <> 0, p >= 0, q <= 0 };
(|p| - u) / u -> (p - u) / u { p >= 0, u <> 0 };
(|q| - w) / u -> -((q - v) / u) { q <= 0, u <> 0 };
(|sum| - (P + Q)) / u -> (sum - (p + q)) / u + (p - u) / u + (q - v) / u - (P - u) / u - (Q - v) / u { sum >= 0, u <> 0 };
p + q -> u * ((p + q) / u) { u <> 0 };
P + Q -> u * ((P + Q) / u) { u <> 0 };
p / u -> (p - u) / u + 1 { u <> 0 };
(q - v) / u -> ((q - v) / v) * t { u <> 0, v <> 0 };
(Q - v) / u -> ((Q - v) / v) * t { u <> 0, v <> 0 };
(Q - v) / Z -> ((Q - v) / u) * (u / Z) { u <> 0, Z <> 0 };
(sum - (p + q)) / u -> ((sum - (p + q)) / (p + q)) * ((p + q) / u) { u <> 0, p + q <> 0 };
(tail - T) / bound -> ((tail - T) / u) * (u / bound) { u <> 0, bound <> 0 };
u / bound -> (u / Z) * (Z / bound) { Z <> 0, bound <> 0 };
u / bound -> (u / Zb) * (Zb / bound) { Zb <> 0, bound <> 0 };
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
se / u -> -((sum - (p + q)) / u) { u <> 0 };
(p + q) / u -> (p - u) / u + 1 + q / u { u <> 0 };
q / u -> ((q - v) / v + 1) * t { u <> 0, v <> 0 };
# What DotQuotient.g takes of the dividend and the divisor.
(sum - D) / Z -> -(T / u) * (u / Z) { u <> 0, Z <> 0 };
sum / Z -> D / Z + (sum - D) / Z { Z <> 0 };
(tail - T) / Z -> ((tail - T) / u) * (u / Z) { u <> 0, Z <> 0 };
Z -> u * (1 + ((P + Q) + w) / u) { u <> 0 };
((P + Q) + w) / u -> (P + Q) / u - t { u <> 0 };
(X - D) / Z -> (Y - Z) / Z { Z <> 0 };
D / Z -> (u / Z) * (1 + t) { Z <> 0 };
$ v in (-0x1p-1000);
