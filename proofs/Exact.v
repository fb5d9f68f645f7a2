(* Why some sums and products need no bound: their exact value has at most 64 bits, on a
   grid far above the x87's smallest, so the x87 holds it as it is, and stores the double
   nearest to it, which is the hardware's sum or product.
   - A product: Short, in src/FastPath.h, says that the low 42 bits of b's stored
     significand are 0, so that b is k * 2^g, |k| < 2^11, with g >= -1074 (its
     significand's 53 bits, or a subnormal's 52, less those 42). Then a * b has fewer than
     64 bits for any double a. (Where b is infinite or NaN, a * b is infinite or NaN on the
     x87 and in hardware alike.)
   - A sum: Near says that b is zero, and then a + b is a; or that the exponent fields of
     a and b are at most 10 apart. A finite double of exponent field E is
     m * 2^(max(E, 1) - 1075), |m| < 2^53, zero and the subnormals (E = 0) too; so a + b is
     a multiple of 2^g, g the smaller of the two powers, of fewer than 53 + 10 + 1 bits.
     Where one of them is infinite or NaN, so is the sum, on the x87 and in hardware alike;
     and where the sum is beyond the largest double, both round the same exact value to
     infinity.
   Both steps from the bits are proven at the end, on Flocq's decoding of a binary64, and
   Signs.v carries them to the doubles, a zero's sign and an infinity included. *)
Require Import Reals ZArith Lia Psatz Znumtheory.
From Flocq Require Import Core IEEE754.Binary IEEE754.Bits.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Halfway.
Open Scope R_scope.

#[local] Existing Instance prec53.

(* The low bits of the stored significand that Short asks to be 0, and the largest gap
   between exponent fields that Near allows. *)
Notation masked_bits := 42%Z (only parsing).
Notation gap := 10%Z (only parsing).

(* A whole multiple of 2^g of fewer than 65 bits, g >= -16445, is an x87 value, which the
   x87 keeps as it is. *)
Lemma kept : forall k g : Z, (-16445 <= g)%Z -> (Z.abs k < 2 ^ 64)%Z ->
  x87 (IZR k * bpow g) = IZR k * bpow g.
Proof. intros k g Hg Hk. apply round_generic; [flocq | apply grid_format; trivial]. Qed.

(* So is a double: ExactDotProduct leaves two products that are doubles to Sum. *)
Theorem double_kept : forall v, format v -> x87 v = v.
Proof.
  intros v Fv.
  destruct (FLT_format_generic radix2 (-1074) 53 v Fv) as [[m e] Hv Hm He].
  simpl in Hm, He. change (Z.pow_pos 2 53) with (2 ^ 53)%Z in Hm.
  rewrite Hv. unfold F2R. simpl. apply kept; [lia |].
  apply Z.lt_trans with (2 ^ 53)%Z; [exact Hm | reflexivity].
Qed.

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
  (Z.abs m < 2 ^ 53)%Z -> (Z.abs n < 2 ^ 53)%Z -> (0 <= d <= gap)%Z -> (-1075 <= e)%Z ->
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

(* From a double's bits to its value: Flocq's decoding of the 64 bits of a binary64, which
   is what the code reads with memcpy. Its exponent field is bits 52 to 62. *)
Notation exponent_field := (fun x : Z => ((x / 2 ^ 52) mod 2 ^ 11)%Z).
Notation decoded := (fun x : Z => B2R 53 1024 (b64_of_bits x)).

Lemma bits_value : forall x, (0 <= x < 2 ^ 64)%Z -> exponent_field x <> 2047%Z ->
  exists M, decoded x = IZR M * bpow (Z.max (exponent_field x) 1 - 1075) /\
    Z.abs M = (if Z.eqb (exponent_field x) 0 then x mod 2 ^ 52 else x mod 2 ^ 52 + 2 ^ 52)%Z.
Proof.
  intros x Hx HE.
  unfold b64_of_bits, binary_float_of_bits. rewrite (B2R_FF2B 53 1024).
  unfold binary_float_of_bits_aux, split_bits.
  change (Zpower 2 52) with (2 ^ 52)%Z. change (Zpower 2 11) with (2 ^ 11)%Z.
  cbv beta.
  change (SpecFloat.emin (52 + 1) (2 ^ (11 - 1))) with (-1074)%Z.
  change (2 ^ 11 - 1)%Z with 2047%Z.
  set (E := ((x / 2 ^ 52) mod 2 ^ 11)%Z) in *.
  set (m := (x mod 2 ^ 52)%Z).
  set (s := (2 ^ 52 * 2 ^ 11 <=? x)%Z).
  assert (Hm : (0 <= m < 2 ^ 52)%Z) by (apply Z.mod_pos_bound; lia).
  assert (HE1 : (0 <= E < 2 ^ 11)%Z) by (apply Z.mod_pos_bound; lia).
  destruct (Z.eqb_spec E 0) as [E0 | E0].
  - rewrite (Zeq_bool_true E 0 E0). rewrite E0.
    replace (Z.max 0 1 - 1075)%Z with (-1074)%Z by reflexivity.
    destruct m as [| pm | nm] eqn:Em.
    + exists 0%Z. split; [simpl; ring | reflexivity].
    + exists (cond_Zopp s (Z.pos pm)). split; [reflexivity |].
      destruct s; reflexivity.
    + lia.
  - rewrite (Zeq_bool_false E 0 E0).
    rewrite (Zeq_bool_false E 2047 HE).
    destruct (m + 2 ^ 52)%Z as [| pm | nm] eqn:Em; try lia.
    exists (cond_Zopp s (Z.pos pm)). split.
    + unfold FF2R, F2R. cbn [Defs.Fnum Defs.Fexp]. f_equal. f_equal. lia.
    + destruct s; reflexivity.
Qed.

Lemma bits_bound : forall x, (0 <= x < 2 ^ 64)%Z -> exponent_field x <> 2047%Z ->
  exists M, decoded x = IZR M * bpow (Z.max (exponent_field x) 1 - 1075) /\
    (Z.abs M < 2 ^ 53)%Z.
Proof.
  intros x Hx HE. destruct (bits_value x Hx HE) as [M [HM HA]]. exists M. split; trivial.
  assert (Hm : (0 <= x mod 2 ^ 52 < 2 ^ 52)%Z) by (apply Z.mod_pos_bound; lia).
  rewrite HA. destruct (exponent_field x =? 0)%Z; lia.
Qed.

Theorem short_bits : forall x, (0 <= x < 2 ^ 64)%Z -> exponent_field x <> 2047%Z ->
  (x mod 2 ^ masked_bits = 0)%Z ->
  exists k g, decoded x = IZR k * bpow g /\ (Z.abs k < 2 ^ 11)%Z /\
    (-1074 <= g)%Z.
Proof.
  intros x Hx HE Hlow. destruct (bits_value x Hx HE) as [M [HM HA]].
  assert (Hm : (0 <= x mod 2 ^ 52 < 2 ^ 52)%Z) by (apply Z.mod_pos_bound; lia).
  assert (Hml : ((x mod 2 ^ 52) mod 2 ^ 42 = 0)%Z).
  { rewrite <- Hlow. symmetry. apply Zmod_div_mod; try lia. exists (2 ^ 10)%Z. reflexivity. }
  assert (HAl : (Z.abs M mod 2 ^ 42 = 0)%Z).
  { rewrite HA. destruct (exponent_field x =? 0)%Z; trivial.
    rewrite Zplus_mod, Hml. reflexivity. }
  exists (Z.sgn M * (Z.abs M / 2 ^ 42))%Z, (Z.max (exponent_field x) 1 - 1075 + 42)%Z.
  assert (Hdiv : Z.abs M = (2 ^ 42 * (Z.abs M / 2 ^ 42))%Z).
  { pose proof (Z.div_mod (Z.abs M) (2 ^ 42) ltac:(lia)). lia. }
  assert (HA53 : (Z.abs M < 2 ^ 53)%Z) by (rewrite HA; destruct (exponent_field x =? 0)%Z; lia).
  split; [| split].
  - rewrite HM, bpow_plus.
    assert (H42 : bpow 42 = IZR (2 ^ 42)).
    { change (2 ^ 42)%Z with (Zpower radix2 42). now rewrite IZR_Zpower by lia. }
    rewrite H42, (Rmult_comm (bpow _)), <- Rmult_assoc, <- mult_IZR.
    f_equal. f_equal.
    rewrite <- Z.mul_assoc, (Z.mul_comm _ (2 ^ 42)), <- Hdiv.
    symmetry. rewrite Z.mul_comm. apply Z.abs_sgn.
  - assert (Hq : (0 <= Z.abs M / 2 ^ 42 < 2 ^ 11)%Z).
    { split; [apply Z.div_pos; lia |]. apply Z.div_lt_upper_bound; [lia |].
      change (2 ^ 42 * 2 ^ 11)%Z with (2 ^ 53)%Z. exact HA53. }
    rewrite Z.abs_mul, (Z.abs_eq (Z.abs M / 2 ^ 42)) by lia.
    assert (Hs : (0 <= Z.abs (Z.sgn M) <= 1)%Z) by (destruct M; simpl; lia). nia.
  - lia.
Qed.

(* Two finite doubles whose exponent fields are at most 10 apart: their sum, as near_sum asks. *)
Theorem near_bits : forall x y, (0 <= x < 2 ^ 64)%Z -> (0 <= y < 2 ^ 64)%Z ->
  exponent_field x <> 2047%Z -> exponent_field y <> 2047%Z ->
  (Z.abs (exponent_field x - exponent_field y) <= gap)%Z ->
  exists m n e d, (Z.abs m < 2 ^ 53)%Z /\ (Z.abs n < 2 ^ 53)%Z /\ (0 <= d <= gap)%Z /\
    (-1075 <= e)%Z /\
    decoded x + decoded y =
    IZR m * bpow (e + d) + IZR n * bpow e.
Proof.
  intros x y Hx Hy HEx HEy Hgap.
  destruct (bits_bound x Hx HEx) as [Mx [Hvx Hbx]].
  destruct (bits_bound y Hy HEy) as [My [Hvy Hby]].
  rewrite Hvx, Hvy.
  destruct (Z.le_ge_cases (Z.max (exponent_field y) 1) (Z.max (exponent_field x) 1)) as [Hle | Hge].
  - exists Mx, My, (Z.max (exponent_field y) 1 - 1075)%Z,
      (Z.max (exponent_field x) 1 - Z.max (exponent_field y) 1)%Z.
    repeat split; try lia. do 3 f_equal. lia.
  - exists My, Mx, (Z.max (exponent_field x) 1 - 1075)%Z,
      (Z.max (exponent_field y) 1 - Z.max (exponent_field x) 1)%Z.
    repeat split; try lia. rewrite Rplus_comm. do 3 f_equal. lia.
Qed.

(* Short and Near, as the code asks them of the bits. *)
Theorem short_product_of_bits : forall a x, format a -> (0 <= x < 2 ^ 64)%Z ->
  exponent_field x <> 2047%Z -> (x mod 2 ^ masked_bits = 0)%Z ->
  rnd (x87 (a * decoded x)) = rnd (a * decoded x).
Proof.
  intros a x Fa Hx HE Hlow.
  destruct (short_bits x Hx HE Hlow) as [k [g [Hv [Hk Hg]]]].
  rewrite Hv. now apply short_product.
Qed.

Theorem near_sum_of_bits : forall x y, (0 <= x < 2 ^ 64)%Z -> (0 <= y < 2 ^ 64)%Z ->
  exponent_field x <> 2047%Z -> exponent_field y <> 2047%Z ->
  (Z.abs (exponent_field x - exponent_field y) <= gap)%Z ->
  rnd (x87 (decoded x + decoded y)) = rnd (decoded x + decoded y).
Proof.
  intros x y Hx Hy HEx HEy Hgap.
  destruct (near_bits x y Hx Hy HEx HEy Hgap) as [m [n [e [d [Hm [Hn [Hd [He Hs]]]]]]]].
  rewrite Hs. now apply near_sum.
Qed.

(* Near's form on lanes, the sign of (gap + nearGap) | (nearGap - gap) in two's complement,
   is the form on one double: Z.lor is two's complement's or on integers of any width, and
   the code's 64-bit integers hold both terms, whose magnitudes are below 2^12. *)
Theorem near_on_lanes : forall d,
  (0 <= Z.lor (d + gap) (gap - d))%Z <-> (Z.abs d <= gap)%Z.
Proof.
  intros d. rewrite Z.lor_nonneg. lia.
Qed.
