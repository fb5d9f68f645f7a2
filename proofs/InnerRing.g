# The renderer's ring filter (src/Newton.h) skips a step's eight root tests where the
# iterate (a, b) lies near neither ring that holds the roots, by its squared magnitude in
# plain doubles, m. The x87's root test against a root (c, d) rounds each difference to 64
# bits and stores it as a double, and holds the two squares and their sum at 64 bits, N; it
# is true when N is below x, the tolerance. This script takes the ring |z| = 1, with the
# roots (-1, 0), (1, 0), (0, -1) and (0, 1), N0 to N3, and OuterRing.g the other. For every
# finite iterate: where a difference is 0x1.2p-10 or more in magnitude, N is at least x, and
# the test is false. So a test that is true has |a| and |b| within 0x1.2p-10 of |c| and |d|
# (Compared.v), and then m lies in the ring's window. The window is far wider than it need
# be: few iterates lie in it, and a wider one costs nothing.
#
# A tolerance above the square of 0x1.2p-10, for which a root test may be true with a
# difference that large:
# broken: x = rnd(1.3e-6);

# The code that this models, in this script's terms (tests/model_test.cpp checks it):
#: NearARing(re, im)
#: given a = re
#: given b = im
#: x87: N0 < x || N1 < x || N2 < x || N3 < x
#: decided: m >= 0x1.f8p-1 && m <= 0x1.04p0 || m >= 0x1.fcp1 && m <= 0x1.02p2

@rnd = float<ieee_64,ne>;
@x87 = float<x86_80,ne>;

x = rnd(1e-6);
m = rnd(rnd(a * a) + rnd(b * b));
# Each difference is the x87's sum with the root's part negated.
N0 = x87(x87(rnd(x87(a + 1)) * rnd(x87(a + 1))) + x87(rnd(x87(b)) * rnd(x87(b))));
N1 = x87(x87(rnd(x87(a - 1)) * rnd(x87(a - 1))) + x87(rnd(x87(b)) * rnd(x87(b))));
N2 = x87(x87(rnd(x87(a)) * rnd(x87(a))) + x87(rnd(x87(b + 1)) * rnd(x87(b + 1))));
N3 = x87(x87(rnd(x87(a)) * rnd(x87(a))) + x87(rnd(x87(b - 1)) * rnd(x87(b - 1))));

{ a in [-0x1p1024, 0x1p1024] /\ b in [-0x1p1024, 0x1p1024] ->
  (|a| - 1 in [-0x1.2p-10, 0x1.2p-10] /\ b in [-0x1.2p-10, 0x1.2p-10] -> m in [0x1.f8p-1, 0x1.04p0]) /\
  (a in [-0x1.2p-10, 0x1.2p-10] /\ |b| - 1 in [-0x1.2p-10, 0x1.2p-10] -> m in [0x1.f8p-1, 0x1.04p0]) /\
  (a + 1 in [0x1.2p-10, 0x1p1025] -> N0 - x in [0, 0x1p2100]) /\
  (a + 1 in [-0x1p1025, -0x1.2p-10] -> N0 - x in [0, 0x1p2100]) /\
  (b in [0x1.2p-10, 0x1p1025] -> N0 - x in [0, 0x1p2100]) /\
  (b in [-0x1p1025, -0x1.2p-10] -> N0 - x in [0, 0x1p2100]) /\
  (a - 1 in [0x1.2p-10, 0x1p1025] -> N1 - x in [0, 0x1p2100]) /\
  (a - 1 in [-0x1p1025, -0x1.2p-10] -> N1 - x in [0, 0x1p2100]) /\
  (b in [0x1.2p-10, 0x1p1025] -> N1 - x in [0, 0x1p2100]) /\
  (b in [-0x1p1025, -0x1.2p-10] -> N1 - x in [0, 0x1p2100]) /\
  (a in [0x1.2p-10, 0x1p1025] -> N2 - x in [0, 0x1p2100]) /\
  (a in [-0x1p1025, -0x1.2p-10] -> N2 - x in [0, 0x1p2100]) /\
  (b + 1 in [0x1.2p-10, 0x1p1025] -> N2 - x in [0, 0x1p2100]) /\
  (b + 1 in [-0x1p1025, -0x1.2p-10] -> N2 - x in [0, 0x1p2100]) /\
  (a in [0x1.2p-10, 0x1p1025] -> N3 - x in [0, 0x1p2100]) /\
  (a in [-0x1p1025, -0x1.2p-10] -> N3 - x in [0, 0x1p2100]) /\
  (b - 1 in [0x1.2p-10, 0x1p1025] -> N3 - x in [0, 0x1p2100]) /\
  (b - 1 in [-0x1p1025, -0x1.2p-10] -> N3 - x in [0, 0x1p2100]) }
