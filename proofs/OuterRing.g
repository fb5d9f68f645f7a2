# The ring filter of InnerRing.g, on the ring of the roots (±s, ±s), s the table's 1.4142, at
# |z|^2 = 2·s^2, about 4: N4 to N7, for (s, s), (-s, s), (s, -s) and (-s, -s).
#
# A tolerance above the square of 0x1.2p-10, for which a root test may be true with a
# difference that large:
# broken: x = rnd(1.3e-6);

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: NearARing(re, im)
#: given a = re
#: given b = im
#: x87: N4 < x || N5 < x || N6 < x || N7 < x
#: decided: m >= 0x1.f8p-1 && m <= 0x1.04p0 || m >= 0x1.fcp1 && m <= 0x1.02p2

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

x = rnd(1e-6);
m = rnd(rnd(a * a) + rnd(b * b));
s = rnd(1.4142);
# Each difference is the x87's sum with the root's part negated.
N4 = x87(x87(rnd(x87(a - s)) * rnd(x87(a - s))) + x87(rnd(x87(b - s)) * rnd(x87(b - s))));
N5 = x87(x87(rnd(x87(a + s)) * rnd(x87(a + s))) + x87(rnd(x87(b - s)) * rnd(x87(b - s))));
N6 = x87(x87(rnd(x87(a - s)) * rnd(x87(a - s))) + x87(rnd(x87(b + s)) * rnd(x87(b + s))));
N7 = x87(x87(rnd(x87(a + s)) * rnd(x87(a + s))) + x87(rnd(x87(b + s)) * rnd(x87(b + s))));

{ a in [-0x1p1024, 0x1p1024] /\ b in [-0x1p1024, 0x1p1024] ->
  (|a| - s in [-0x1.2p-10, 0x1.2p-10] /\ |b| - s in [-0x1.2p-10, 0x1.2p-10] -> m in [0x1.fcp1, 0x1.02p2]) /\
  (a - s in [0x1.2p-10, 0x1p1025] -> N4 - x in [0, 0x1p2100]) /\
  (a - s in [-0x1p1025, -0x1.2p-10] -> N4 - x in [0, 0x1p2100]) /\
  (b - s in [0x1.2p-10, 0x1p1025] -> N4 - x in [0, 0x1p2100]) /\
  (b - s in [-0x1p1025, -0x1.2p-10] -> N4 - x in [0, 0x1p2100]) /\
  (a + s in [0x1.2p-10, 0x1p1025] -> N5 - x in [0, 0x1p2100]) /\
  (a + s in [-0x1p1025, -0x1.2p-10] -> N5 - x in [0, 0x1p2100]) /\
  (b - s in [0x1.2p-10, 0x1p1025] -> N5 - x in [0, 0x1p2100]) /\
  (b - s in [-0x1p1025, -0x1.2p-10] -> N5 - x in [0, 0x1p2100]) /\
  (a - s in [0x1.2p-10, 0x1p1025] -> N6 - x in [0, 0x1p2100]) /\
  (a - s in [-0x1p1025, -0x1.2p-10] -> N6 - x in [0, 0x1p2100]) /\
  (b + s in [0x1.2p-10, 0x1p1025] -> N6 - x in [0, 0x1p2100]) /\
  (b + s in [-0x1p1025, -0x1.2p-10] -> N6 - x in [0, 0x1p2100]) /\
  (a + s in [0x1.2p-10, 0x1p1025] -> N7 - x in [0, 0x1p2100]) /\
  (a + s in [-0x1p1025, -0x1.2p-10] -> N7 - x in [0, 0x1p2100]) /\
  (b + s in [0x1.2p-10, 0x1p1025] -> N7 - x in [0, 0x1p2100]) /\
  (b + s in [-0x1p1025, -0x1.2p-10] -> N7 - x in [0, 0x1p2100]) }
