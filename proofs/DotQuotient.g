# DotQuotient, (a·b + c·d) / n with n = re·re + im·im: the x87 rounds its dividend and its
# divisor as DotProduct's scripts say, each to a value X that they prove within 2^-64·Z of the
# exact D, Z being the sum of the magnitudes of the parts (the two exact products and the
# x87's sum of them), and rounds the quotient of the two. The fast path divides the doubles'
# sums, corrects the quotient by the remainder, the tails and the divisor's tail, and returns
# the double nearest to quotient + correction when quotient + rnd(correction - bound) and
# quotient + rnd(correction + bound) round to the same double, the bound being
# (products + |sum|)·reach / divisor + |quotient|·3·reach; here, that the x87's value lies
# between the two.
#
# Each operand is given as what DotProduct's scripts prove of it (a test compares the two, and
# DotDecisions.v's fast_dot_quotient composes them), in units of its own Z: Zn the dividend's,
# Zd the divisor's, K = Zn / Zd.
#   dividend (any sign of its products):     divisor (products of one sign):
#   nu = D / Z         in [0, 1]             dd = D / Z       in [1/2 - 2^-53, 1/2 + 2^-53]
#   en = (X - D) / Z   within 2^-64 (1 + 2^-32), and ed likewise
#   sg = sum / Z       in [0, 1 + 2^-50]     sd
#   sg - nu = (sum - D) / Z within 2^-51,    and sd - dd likewise
#   tn = (tail - T) / Z within 2^-100,       and td likewise (T = D - sum)
#   bn = B0 / Z        within 2^-49 of 1     (B0 = products + |sum|, rounded)
#   Z in [2^-903, 2^1026] for both.
# The dividend's products can change sign together, which changes the sign of everything
# here (DotDecisions.v's quotient_signed), so the dividend is not negative; the fast path asks that products and the divisor's
# sum be at least smallest, so both lie in the range of DotProduct's scripts. Decided asks
# that the bound be at least smallest·reach, and that both ends be finite. The correction's own
# roundings and those of the bound's two ends, far below the bound, each are taken as any
# value within 2^-53 of the exact one, relative to it, and 2^-1075 besides (ErrorFree.v's
# rounding_error), not as the nearest double; the error of quotient·divisor, which the split
# form gives within 7·2^-1075 of exact below 2^-969 (ErrorFree.v), within that much besides.
# The correction and the bound are multiplied by the divisor's reciprocal, r, where the fast
# path asks that the divisor's sum be at most 2^1000 (so Zd at most 2^1002): r is then a
# normal double, within 2^-53 of 1 / dvs, relative to it (Division.v). That the quotient is not negative
# is claimed as q in [0, 2^2000]: claimed as q >= 0 beside the bounds, it made Gappa 1.4.1's
# Coq back end stop on an assertion of its own. The hints that take the bound's |q| as q
# ask for it.
# The x87's error relative to the bound is asked for on its own as well, though the claim
# does not need it as a bound: without that target, Gappa 1.6, which keeps a quotient's bound
# as a linear relation, spends its search on other terms and never reaches the claim.
#
# One rounding to 64 bits, without the roundings of the bound itself:
# broken: reach = 0x1p-64;
# The divisor's rounding left out of the quotient's part of the bound:
# broken: r3 = 2 * reach;
#@ -Eprecision=120 -Echange-threshold=0

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: FastDotQuotient(a, b, c, d, nRe, nIm)
#: given ds = DotProductSameSigns.g sum with u = a * b, v = c * d
#: given dt = DotProductSameSigns.g tail with u = a * b, v = c * d
#: given B0 = DotProductSameSigns.g B0 with u = a * b, v = c * d
#: given products = DotProductSameSigns.g products with u = a * b, v = c * d
#: given dvs = DotProductSameSigns.g sum with u = nRe * nRe, v = nIm * nIm
#: given dvt = DotProductSameSigns.g tail with u = nRe * nRe, v = nIm * nIm
#: result: q + lo
#: decided: dvs >= 0x1p-900 && dvs <= 0x1p1000 && products >= 0x1p-900
#:     && (q + hi) - (q + lo) == 0 && bound >= 0x1p-900 * reach

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

Zn = K * Zd;
Nx = Zn * nu;
N = Zn * (nu + en);
ds = Zn * sg;
dt = Zn * ((nu - sg) + tn);
B0 = Zn * bn;
Dx = Zd * dd;
D = Zd * (dd + ed);
dvs = Zd * sd;
dvt = Zd * ((dd - sd) + td);

E = Nx / Dx;
X = x87(N / D);

q = rnd(ds / dvs);
product = (q * dvs) * (1 + d7) + f7;
pe = (q * dvs - product) * (1 + d0) + f0;
m1 = (ds - product) * (1 + d1) + f1;
m2 = (m1 - pe) * (1 + d2) + f2;
m3 = (m2 + dt) * (1 + d3) + f3;
m4 = (q * dvt) * (1 + d4) + f4;
m5 = (m3 - m4) * (1 + d5) + f5;
r = (1 / dvs) * (1 + d8);
c = (m5 * r) * (1 + d6) + f6;
reach = 0x1.00000004p-64;
r3 = 3 * reach;
b1 = rnd(B0 * reach);
b2 = rnd(b1 * r);
b3 = rnd(|q| * r3);
bound = rnd(b2 + b3);
lo = (c - bound) * (1 + d9) + f9;
hi = (c + bound) * (1 + d10) + f10;
Tq = E - q;
I = Nx - q * Dx;

Qh = ((nu + en) + 1) / (dd + ed) + 2 * nu / dd;
Z1 = N / D;
Z2 = Zn / D;
Z3 = 2 * E;
Y2 = Zn * (1 + en) / D;
Y3 = E * (D + Dx) / D;
Zq = (Z1 + Z2) + Z3;
Y = (X + Y2) + Y3;

{ K in [0x1p-1930, 0x1p1930] /\ Zd in [0x1p-903, 0x1p1002] /\ Zn in [0x1p-903, 0x1p1026] /\
  nu in [0, 1] /\ en in [-0x1.00000001p-64, 0x1.00000001p-64] /\
  sg in [0, 0x1.0000000000004p0] /\ sg - nu in [-0x1p-51, 0x1p-51] /\ tn in [-0x1p-100, 0x1p-100] /\
  bn in [0x1.ffffffffffff8p-1, 0x1.0000000000008p0] /\
  dd in [0x1.ffffffffffffep-2, 0x1.0000000000001p-1] /\
  ed in [-0x1.00000001p-64, 0x1.00000001p-64] /\ sd - dd in [-0x1p-51, 0x1p-51] /\ td in [-0x1p-100, 0x1p-100] /\
  d0 in [-0x1p-53, 0x1p-53] /\ d1 in [-0x1p-53, 0x1p-53] /\ d2 in [-0x1p-53, 0x1p-53] /\ d3 in [-0x1p-53, 0x1p-53] /\
  d4 in [-0x1p-53, 0x1p-53] /\ d5 in [-0x1p-53, 0x1p-53] /\ d6 in [-0x1p-53, 0x1p-53] /\ d7 in [-0x1p-53, 0x1p-53] /\ d8 in [-0x1p-53, 0x1p-53] /\ d9 in [-0x1p-53, 0x1p-53] /\ d10 in [-0x1p-53, 0x1p-53] /\
  f0 in [-0x1.cp-1073, 0x1.cp-1073] /\ f1 in [-0x1p-1075, 0x1p-1075] /\ f2 in [-0x1p-1075, 0x1p-1075] /\ f3 in [-0x1p-1075, 0x1p-1075] /\
  f4 in [-0x1p-1075, 0x1p-1075] /\ f5 in [-0x1p-1075, 0x1p-1075] /\ f6 in [-0x1p-1075, 0x1p-1075] /\ f7 in [-0x1p-1075, 0x1p-1075] /\ f9 in [-0x1p-1075, 0x1p-1075] /\ f10 in [-0x1p-1075, 0x1p-1075] /\
  bound >= 0x1.00000004p-964 ->
  (X - (q + lo)) / bound in [0, 2] /\ ((q + hi) - X) / bound in [0, 2] /\ q in [0, 0x1p2000] /\
  (X - E) / bound in ? }

# The x87's error: its quotient's rounding, its dividend's and its divisor's, each relative to
# its part of Zq, all of them positive; Zq itself in units of K, where nu is not near 0.
(X - (q + lo)) / bound -> (X - E) / bound - (c - Tq) / bound - (lo - (c - bound)) / bound + 1 { bound <> 0, Dx <> 0, dvs <> 0 };
((q + hi) - X) / bound -> (hi - (c + bound)) / bound + (c - Tq) / bound + 1 - (X - E) / bound { bound <> 0, Dx <> 0, dvs <> 0 };
(X - E) / bound -> ((X - E) / Zq) * (Zq / bound) { Zq <> 0, bound <> 0, D <> 0, Dx <> 0 };
(X - E) / Zq -> (Y - Zq) / Zq { Zq <> 0, D <> 0, Dx <> 0 };
(X - E) / Zq -> (X - Z1) / Zq + ((Y2 - Z2) / Z2) * (Z2 / Zq) + ((Dx - D) / (2 * D)) * (Z3 / Zq) { Zq <> 0, Z2 <> 0, D <> 0, Dx <> 0 };
(Y2 - Z2) / Z2 -> en { Zn <> 0, D <> 0 };
(Y3 - Z3) / Z3 -> -ed / (2 * (dd + ed)) { E <> 0, D <> 0, Zd <> 0, Dx <> 0 };
(Dx - D) / (2 * D) -> -ed / (2 * (dd + ed)) { D <> 0, Zd <> 0 };
Z1 / (Z1 + Z2) -> (nu + en) / ((nu + en) + 1) { (nu + en) + 1 <> 0, D <> 0, Zn <> 0, Z1 + Z2 <> 0 };
(Z1 + Z2) / Zq -> ((nu + en) + 1) / (((nu + en) + 1) + 2 * nu * ((dd + ed) / dd)) { D <> 0, Zn <> 0, Zd <> 0, dd <> 0, ((nu + en) + 1) + 2 * nu * ((dd + ed) / dd) <> 0, Zq <> 0, Dx <> 0 };
Z1 / Zq -> (nu + en) / (((nu + en) + 1) + 2 * nu * ((dd + ed) / dd)) { D <> 0, Zn <> 0, Zd <> 0, dd <> 0, ((nu + en) + 1) + 2 * nu * ((dd + ed) / dd) <> 0, Zq <> 0, Dx <> 0 };
Z2 / Zq -> 1 / (((nu + en) + 1) + 2 * nu * ((dd + ed) / dd)) { D <> 0, Zn <> 0, Zd <> 0, dd <> 0, ((nu + en) + 1) + 2 * nu * ((dd + ed) / dd) <> 0, Zq <> 0, Dx <> 0 };
Z3 / Zq -> (2 * nu * ((dd + ed) / dd)) / (((nu + en) + 1) + 2 * nu * ((dd + ed) / dd)) { D <> 0, Zn <> 0, Zd <> 0, dd <> 0, ((nu + en) + 1) + 2 * nu * ((dd + ed) / dd) <> 0, Zq <> 0, Dx <> 0 };

Zq -> K * Qh { Zd <> 0, dd + ed <> 0, dd <> 0 };

# The bound relative to Zq, in units of K.
Zq / bound -> 1 / (bound / Zq) { Zq <> 0, bound <> 0, D <> 0, Dx <> 0 };
bound / Zq -> reach + (bound / K - reach * Qh) / Qh { K <> 0, Qh <> 0, Zd <> 0, dd + ed <> 0, dd <> 0, Zq <> 0, D <> 0, Dx <> 0 };
bound / K - reach * Qh -> (bound - (b2 + b3)) / K + (b2 - b1 / dvs) / K + ((b1 - B0 * reach) / (B0 * reach)) * reach * (bn / sd) + (b3 - |q| * r3) / K + r3 * ((q - ds / dvs) / K) + reach * ((bn - 1) / sd + (dd + ed - sd) / (sd * (dd + ed)) + nu * (ed / (dd * (dd + ed))) - en / (dd + ed)) + r3 * ((sg - nu) / sd + nu * ((dd - sd) / (sd * dd))) + (r3 - 3 * reach) * (nu / dd) { K <> 0, Zd <> 0, sd <> 0, dd <> 0, dd + ed <> 0, bn <> 0, q >= 0 };
(bound - (b2 + b3)) / K -> ((bound - (b2 + b3)) / (b2 + b3)) * (b2 / K + b3 / K) { K <> 0, b2 + b3 <> 0 };
bound / K -> ((bound - (b2 + b3)) / (b2 + b3) + 1) * (b2 / K + b3 / K) { K <> 0, b2 + b3 <> 0 };
b2 / K -> (b2 - b1 / dvs) / K + ((b1 - B0 * reach) / (B0 * reach) + 1) * reach * (bn / sd) { K <> 0, Zd <> 0, sd <> 0, bn <> 0 };
b1 / dvs -> (((b1 - B0 * reach) / (B0 * reach) + 1) * reach * (bn / sd)) * K { Zd <> 0, sd <> 0, bn <> 0, K <> 0 };
(b1 / dvs) / K -> ((b1 - B0 * reach) / (B0 * reach) + 1) * reach * (bn / sd) { K <> 0, Zd <> 0, sd <> 0, bn <> 0 };
b3 / K -> (b3 - |q| * r3) / K + r3 * (q / K) { K <> 0, q >= 0 };
(|q| * r3) / K -> r3 * (q / K) { K <> 0, q >= 0 };
q / K -> (q - ds / dvs) / K + sg / sd { K <> 0, Zd <> 0, sd <> 0 };
(ds / dvs) / K -> sg / sd { K <> 0, Zd <> 0, sd <> 0 };
ds / dvs -> K * (sg / sd) { Zd <> 0, sd <> 0 };

# The correction relative to K, and its roundings relative to Zn.
(c - Tq) / bound -> ((c - Tq) / K) * (K / bound) { K <> 0, bound <> 0, Dx <> 0, dvs <> 0 };
(c - m5 / dvs) / K -> ((m5 / dvs) / K) * ((1 + d8) * (1 + d6) - 1) + f6 / K { K <> 0, Zd <> 0, sd <> 0 };
(b2 - b1 / dvs) / K -> ((b2 - b1 * r) / (b1 * r)) * ((b1 / dvs) / K) * (1 + d8) + ((b1 / dvs) / K) * d8 { K <> 0, Zd <> 0, sd <> 0, b1 <> 0, 1 + d8 <> 0 };
b1 * r -> (((b1 / dvs) / K) * (1 + d8)) * K { K <> 0, Zd <> 0, sd <> 0 };
K / bound -> 1 / (bound / K) { K <> 0, bound <> 0 };
(c - Tq) / K -> (c - m5 / dvs) / K + ((m5 - I) / Zn) / sd + (Tq / K) * ((dd - sd) / sd) { K <> 0, Zd <> 0, sd <> 0, dd <> 0 };
Tq / K -> (nu - sg) / sd + nu * ((sd - dd) / (dd * sd)) - (q - ds / dvs) / K { K <> 0, Zd <> 0, sd <> 0, dd <> 0 };
(m5 - I) / Zn -> (m5 - (m3 - m4)) / Zn + (m3 - (m2 + dt)) / Zn + (m2 - (m1 - pe)) / Zn + (m1 - (ds - product)) / Zn - (pe - (q * dvs - product)) / Zn - (m4 - q * dvt) / Zn + tn - (q / K) * td { Zn <> 0, K <> 0, Zd <> 0 };
m5 / Zn -> (m5 - (m3 - m4)) / Zn + m3 / Zn - m4 / Zn { Zn <> 0 };
m3 / Zn -> (m3 - (m2 + dt)) / Zn + m2 / Zn + ((nu - sg) + tn) { Zn <> 0, Zd <> 0, K <> 0 };
m2 / Zn -> (m2 - (m1 - pe)) / Zn + m1 / Zn - pe / Zn { Zn <> 0 };
m1 / Zn -> (m1 - (ds - product)) / Zn + (ds - product) / Zn { Zn <> 0 };
(ds - product) / Zn -> -((q - ds / dvs) / K) * sd - (product - q * dvs) / Zn { Zn <> 0, K <> 0, Zd <> 0, dvs <> 0 };
(q * dvs) / Zn -> (q / K) * sd { Zn <> 0, K <> 0, Zd <> 0 };
pe / Zn -> (pe - (q * dvs - product)) / Zn - (product - q * dvs) / Zn { Zn <> 0 };
(q * dvs - product) / Zn -> -((product - q * dvs) / Zn) { Zn <> 0 };
m4 / Zn -> (m4 - q * dvt) / Zn + (q / K) * ((dd - sd) + td) { Zn <> 0, K <> 0, Zd <> 0 };
(m3 - m4) / Zn -> m3 / Zn - m4 / Zn { Zn <> 0 };
(m2 + dt) / Zn -> m2 / Zn + ((nu - sg) + tn) { Zn <> 0, Zd <> 0, K <> 0 };
(m1 - pe) / Zn -> m1 / Zn - pe / Zn { Zn <> 0 };
(q * dvt) / Zn -> (q / K) * ((dd - sd) + td) { Zn <> 0, K <> 0, Zd <> 0 };
(m5 / dvs) / K -> (m5 / Zn) / sd { K <> 0, Zd <> 0, sd <> 0 };
(c - bound) / bound -> c / bound - 1 { bound <> 0, dvs <> 0 };
(lo - (c - bound)) / bound -> (c / bound - 1) * d9 + f9 / bound { bound <> 0, dvs <> 0 };
(hi - (c + bound)) / bound -> (c / bound + 1) * d10 + f10 / bound { bound <> 0, dvs <> 0 };
c / bound -> (c / K) * (K / bound) { K <> 0, bound <> 0, dvs <> 0 };
c / K -> (c - Tq) / K + Tq / K { K <> 0, Dx <> 0, dvs <> 0 };
c -> (c / K) * K { K <> 0, dvs <> 0 };
(product - q * dvs) / Zn -> ((q * dvs) / Zn) * d7 + f7 / Zn { Zn <> 0 };
(pe - (q * dvs - product)) / Zn -> ((q * dvs - product) / Zn) * d0 + f0 / Zn { Zn <> 0 };
(m1 - (ds - product)) / Zn -> ((ds - product) / Zn) * d1 + f1 / Zn { Zn <> 0 };
(m2 - (m1 - pe)) / Zn -> ((m1 - pe) / Zn) * d2 + f2 / Zn { Zn <> 0 };
(m3 - (m2 + dt)) / Zn -> ((m2 + dt) / Zn) * d3 + f3 / Zn { Zn <> 0 };
(m4 - q * dvt) / Zn -> ((q * dvt) / Zn) * d4 + f4 / Zn { Zn <> 0 };
(m5 - (m3 - m4)) / Zn -> ((m3 - m4) / Zn) * d5 + f5 / Zn { Zn <> 0 };

# Below 2^-1021 a rounding to double is not relative to its value, but its error is at most
# 2^-1075; where K is below 2^-905, the bound is below smallest·reach. Split in this order,
# K first and nu last, the search takes some 60 % of the time that it took with nu first, and
# the broken variants fail within a minute.
$ K in (0x1p-905), Z1 in (-0x1p-16000, 0x1p-16000), ds / dvs in (0x1p-1021, 0x1p-950), nu in (0x1p-60);
