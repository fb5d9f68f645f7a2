(* Why some sums and products need no bound: their exact value has at most 64 bits, on a
   grid far above the x87's smallest, so the x87 holds it as it is, and stores the double
   nearest to it, which is the hardware's sum or product.
   - A product: Short, in src/FastPath.h, says that the low 42 bits of b's stored
     significand are 0, so that b is k * 2^g, |k| < 2^11, with g >= -1074 (its
     significand's 53 bits, or a subnormal's 52, less those 42). Then a * b has fewer than
     64 bits for any double a. (Where b is infinite or NaN, a * b is infinite or NaN on the
     x87 and in hardware alike.)
   - A sum: Near says that b is zero, and then a + b is a, or a zero whose sign the x87
     and the hardware take by the same rule; or that the exponent fields of a and b are at
     most 10 apart. A finite double of exponent field E is m * 2^(E - 1075), |m| < 2^53,
     zero and the subnormals (E = 0) too; so a + b is a multiple of 2^g, g the smaller of the two powers, of fewer
     than 53 + 10 + 1 bits. Where one of them is infinite or NaN, so is the sum, on the
     x87 and in hardware alike; and where the sum is beyond the largest double, both round
     the same exact value to infinity. *)
Require Import Reals ZArith Lia.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Halfway.
Open Scope R_scope.

#[local] Existing Instance prec53.

(* A whole multiple of 2^g of fewer than 65 bits, g >= -16445, is an x87 value, which the
   x87 keeps as it is. *)
Lemma kept : forall k g : Z, (-16445 <= g)%Z -> (Z.abs k < 2 ^ 64)%Z ->
  x87 (IZR k * bpow g) = IZR k * bpow g.
Proof. intros k g Hg Hk. apply round_generic; [flocq | apply grid_format; trivial]. Qed.

Theorem short_product : forall (a : R) (k g : Z),
  format a -> (Z.abs k < 2 ^ 11)%Z -> (-1074 <= g)%Z ->
  rnd (x87 (a * (IZR k * bpow g))) = rnd (a * (IZR k * bpow g)).
Proof.
  intros a k g Fa Hk Hg.
  destruct (FLT_format_generic radix2 (-1074) 53 a Fa) as [[m e] Ha Hm He].
  simpl in Hm, He. change (Z.pow_pos 2 53) with (2 ^ 53)%Z in Hm.
  replace (a * (IZR k * bpow g)) with (IZR (m * k) * bpow (e + g)).
  - rewrite kept; [reflexivity | lia |].
    rewrite Z.abs_mul.
    apply Z.lt_le_trans with (2 ^ 53 * 2 ^ 11)%Z.
    + apply Z.mul_lt_mono_nonneg; lia.
    + vm_compute. discriminate.
  - rewrite Ha. unfold F2R. simpl. rewrite mult_IZR, bpow_plus. ring.
Qed.

Theorem near_sum : forall (m n e d : Z),
  (Z.abs m < 2 ^ 53)%Z -> (Z.abs n < 2 ^ 53)%Z -> (0 <= d <= 10)%Z -> (-1075 <= e)%Z ->
  let a := IZR m * bpow (e + d) in let b := IZR n * bpow e in
  rnd (x87 (a + b)) = rnd (a + b).
Proof.
  intros m n e d Hm Hn Hd He a b.
  replace (a + b) with (IZR (m * 2 ^ d + n) * bpow e).
  - rewrite kept; [reflexivity | lia |].
    assert (Z.abs (m * 2 ^ d) < 2 ^ 63)%Z.
    { rewrite Z.abs_mul, (Z.abs_eq (2 ^ d)) by lia.
      apply Z.lt_le_trans with (2 ^ 53 * 2 ^ d)%Z.
      - apply Z.mul_lt_mono_pos_r; [apply Z.pow_pos_nonneg |]; lia.
      - replace (2 ^ 63)%Z with (2 ^ 53 * 2 ^ 10)%Z by reflexivity.
        apply Z.mul_le_mono_nonneg_l; [lia | apply Z.pow_le_mono_r; lia]. }
    assert (2 ^ 53 < 2 ^ 63)%Z by reflexivity.
    replace (2 ^ 64)%Z with (2 ^ 63 + 2 ^ 63)%Z by reflexivity. lia.
  - unfold a, b. rewrite plus_IZR, mult_IZR, (IZR_Zpower radix2) by lia.
    rewrite bpow_plus. ring.
Qed.
