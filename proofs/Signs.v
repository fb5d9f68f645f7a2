(* Which zero, and which infinity. Flocq's reals have no -0; its IEEE 754 floats have, and
   round as the hardware's doubles and the x87's registers do, each in its own format. Where
   the x87's double of a sum or a product of two doubles has the hardware's value, as the other
   proofs show of each that the fast path takes from the hardware, it is the hardware's double,
   a zero's sign and an infinity included: IEEE 754 gives a sum or a product its sign by one
   rule in every format, from the operands' signs and the exact value, and a conversion keeps
   it. Near's sums and Short's products are such, from their bits. (What Decided decides is
   not a zero: see the trust list in docs/proofs.md.) *)
Require Import Reals Psatz ZArith Lia.
From Flocq Require Import Core IEEE754.BinarySingleNaN.
From Flocq Require IEEE754.Binary IEEE754.Bits.
Require Import Gappa.Gappa_library.
From Quorvex Require Exact.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).
Notation x87 := (rounding_float rndNE 64 (-16445)).

Local Instance double_precision : Prec_gt_0 53 := eq_refl.
Local Instance double_range : Prec_lt_emax 53 1024 := eq_refl.
Local Instance x87_precision : Prec_gt_0 64 := eq_refl.
Local Instance x87_range : Prec_lt_emax 64 16384 := eq_refl.

(* A conversion to another format: the value rounded to nearest, even, and the sign of a zero
   or an infinity kept, as IEEE 754 asks. The code's (long double)x and double(x). *)
Definition convert {p0 e0} p e `{Prec_gt_0 p} `{Prec_lt_emax p e}
  (x : binary_float p0 e0) : binary_float p e :=
  match x with
  | B754_zero s => B754_zero s
  | B754_infinity s => B754_infinity s
  | B754_nan => B754_nan
  | B754_finite s m ex _ => binary_normalize p e _ _ mode_NE (cond_Zopp s (Zpos m)) ex s
  end.
Notation to_x87 := (convert 64 16384).
Notation to_double := (convert 53 1024).

(* A finite value keeps its sign in another format, and is rounded there; beyond the format's
   largest, it is the infinity of its sign. *)
Lemma converted : forall p0 e0 p e `{Prec_gt_0 p} `{Prec_lt_emax p e}
  (x : binary_float p0 e0), is_finite x = true ->
  let r := round radix2 (SpecFloat.fexp p e) (round_mode mode_NE) (B2R x) in
  if Rlt_bool (Rabs r) (bpow radix2 e) then
    B2R (convert p e x) = r /\ is_finite (convert p e x) = true /\
    Bsign (convert p e x) = Bsign x
  else convert p e x = B754_infinity (Bsign x).
Proof.
  intros p0 e0 p e Hp He x Fx r.
  destruct x as [s | s | | s m ex Hx]; try discriminate.
  - unfold r. simpl. rewrite round_0, Rabs_R0, Rlt_bool_true by
      (auto using bpow_gt_0 with typeclass_instances).
    auto.
  - pose proof (binary_normalize_correct p e _ _ mode_NE (cond_Zopp s (Zpos m)) ex s) as N.
    cbv zeta in N.
    assert (sign : Rcompare (F2R (Float radix2 (cond_Zopp s (Z.pos m)) ex)) 0 =
                   if s then Lt else Gt).
    { destruct s; [apply Rcompare_Lt, F2R_lt_0 | apply Rcompare_Gt, F2R_gt_0];
        simpl; lia. }
    rewrite sign in N. fold (B2R (B754_finite s m ex Hx)) in N. fold r in N.
    destruct (Rlt_bool (Rabs r) (bpow radix2 e)).
    + destruct N as [N1 [N2 N3]]. now destruct s.
    + apply B2SF_inj. simpl. rewrite N.
      replace (Rlt_bool _ 0) with s; [reflexivity |].
      destruct s; [symmetry; apply Rlt_bool_true, F2R_lt_0 | symmetry; apply Rlt_bool_false,
        Rlt_le, F2R_gt_0]; simpl; lia.
Qed.

(* A double is an x87 value, kept as it is. *)
Lemma widened : forall a : binary_float 53 1024, is_finite a = true ->
  B2R (to_x87 a) = B2R a /\ is_finite (to_x87 a) = true /\ Bsign (to_x87 a) = Bsign a.
Proof.
  intros a Fa. pose proof (converted _ _ 64 16384 a Fa) as C. cbv zeta in C.
  assert (kept : round radix2 (SpecFloat.fexp 64 16384) (round_mode mode_NE) (B2R a) = B2R a).
  { exact (Exact.double_kept (B2R a) (generic_format_B2R _ _ a)). }
  rewrite kept, Rlt_bool_true in C; [exact C |].
  apply Rlt_le_trans with (bpow radix2 1024); [apply abs_B2R_lt_emax | apply bpow_le; lia].
Qed.

(* The x87's double of X: a sum or a product that the x87 has rounded to 64 bits. *)
Lemma narrowed : forall X : binary_float 64 16384, is_finite X = true ->
  if Rlt_bool (Rabs (rnd (B2R X))) (bpow radix2 1024) then
    B2R (to_double X) = rnd (B2R X) /\ is_finite (to_double X) = true /\
    Bsign (to_double X) = Bsign X
  else to_double X = B754_infinity (Bsign X).
Proof. intros X FX. exact (converted _ _ 53 1024 X FX). Qed.

(* A result of both formats whose value rounds the same and whose sign is the same is the
   same double. *)
Lemma same_double : forall (X : binary_float 64 16384) (h : binary_float 53 1024) v,
  is_finite X = true -> B2R X = x87 v -> Bsign X = Bsign h ->
  rnd (x87 v) = rnd v ->
  (if Rlt_bool (Rabs (rnd v)) (bpow radix2 1024) then
     B2R h = rnd v /\ is_finite h = true
   else B2SF h = binary_overflow 53 1024 mode_NE (Bsign h)) ->
  to_double X = h.
Proof.
  intros X h v FX HX sX exact H.
  pose proof (narrowed X FX) as N. rewrite HX, exact in N.
  destruct (Rlt_bool (Rabs (rnd v)) (bpow radix2 1024)).
  - destruct N as [N1 [N2 N3]], H as [H1 H2].
    apply B2R_Bsign_inj; trivial; congruence.
  - rewrite N, sX. apply B2SF_inj. now rewrite H.
Qed.

(* A value far below the x87's largest rounds below it: the x87 does not overflow. *)
Lemma x87_below : forall e v, (0 <= e < 16384)%Z -> Rabs v <= bpow radix2 e ->
  Rabs (x87 v) < bpow radix2 16384.
Proof.
  intros e v He Hv. apply Rle_lt_trans with (bpow radix2 e); [| apply bpow_lt; lia].
  unfold rounding_float.
  apply abs_round_le_generic; [typeclasses eauto | typeclasses eauto | | exact Hv].
  apply generic_format_bpow. unfold FLT_exp. lia.
Qed.

(* A double's sign is its value's, where that is not zero. *)
Lemma signed_value : forall x : binary_float 53 1024,
  (Bsign x = true -> B2R x <= 0) /\ (Bsign x = false -> 0 <= B2R x).
Proof.
  intros [s | s | | s m ex Hx]; simpl; try (split; intros; lra).
  destruct s; split; intros H; try discriminate.
  - apply Rlt_le, F2R_lt_0. simpl. lia.
  - apply Rlt_le, F2R_gt_0. simpl. lia.
Qed.

(* An infinity that a double operation gives has the sign that it was given. *)
Lemma overflow_sign : forall (h : binary_float 53 1024) s,
  B2SF h = binary_overflow 53 1024 mode_NE s -> Bsign h = s.
Proof. intros [s' | s' | | s' m e Hx] s H; simpl in H; now inversion H. Qed.

(* The x87's sum of two doubles, where it has the hardware's value: the hardware's sum. *)
Theorem signed_sum : forall a b : binary_float 53 1024,
  is_finite a = true -> is_finite b = true ->
  rnd (x87 (B2R a + B2R b)) = rnd (B2R a + B2R b) ->
  to_double (Bplus mode_NE (to_x87 a) (to_x87 b)) = Bplus mode_NE a b.
Proof.
  intros a b Fa Fb exact.
  destruct (widened a Fa) as [Va [FA Sa]], (widened b Fb) as [Vb [FB Sb]].
  pose proof (Bplus_correct 64 16384 _ _ mode_NE _ _ FA FB) as X.
  pose proof (Bplus_correct 53 1024 _ _ mode_NE _ _ Fa Fb) as H.
  rewrite Va, Vb, Sa, Sb in X.
  change (round radix2 (SpecFloat.fexp 64 16384) (round_mode mode_NE)) with x87 in X.
  change (round radix2 (SpecFloat.fexp 53 1024) (round_mode mode_NE)) with rnd in H.
  pose proof (abs_B2R_lt_emax _ _ a) as La. pose proof (abs_B2R_lt_emax _ _ b) as Lb.
  rewrite Rlt_bool_true in X.
  2: { apply (x87_below 1026); [lia |].
       apply Rle_trans with (Rabs (B2R a) + Rabs (B2R b)); [apply Rabs_triang |].
       replace (bpow radix2 1026) with (bpow radix2 1025 + bpow radix2 1025) by
         (change 1026%Z with (1 + 1025)%Z; rewrite bpow_plus; simpl; lra).
       pose proof (bpow_lt radix2 1024 1025 ltac:(lia)). lra. }
  destruct X as [X1 [X2 X3]].
  apply same_double with (B2R a + B2R b); trivial.
  2: { destruct (Rlt_bool (Rabs (rnd (B2R a + B2R b))) (bpow radix2 1024));
       [split; apply H | destruct H as [H1 _]; now rewrite H1, (overflow_sign _ _ H1)]. }
  destruct (Rlt_bool (Rabs (rnd (B2R a + B2R b))) (bpow radix2 1024)) eqn:finite.
  - destruct H as [H1 [H2 H3]]. now rewrite X3, H3.
  - (* Beyond the largest double: both operands have its sign, and the sum is not zero. *)
    destruct H as [H1 H2]. rewrite X3, (overflow_sign _ _ H1).
    assert (big : bpow radix2 1024 <= Rabs (rnd (B2R a + B2R b))) by
      (destruct (Rlt_bool_spec (Rabs (rnd (B2R a + B2R b))) (bpow radix2 1024));
       [congruence | assumption]).
    pose proof (signed_value a) as [Pa Na]. pose proof (signed_value b) as [Pb Nb].
    destruct (Rcompare_spec (B2R a + B2R b) 0) as [lt | eq | gt].
    + destruct (Bsign a) eqn:sa; trivial.
      specialize (Na eq_refl). specialize (Nb (eq_sym H2)). lra.
    + rewrite eq, (round_0 radix2 (FLT_exp (-1074) 53) rndNE), Rabs_R0 in big.
      pose proof (bpow_gt_0 radix2 1024). lra.
    + destruct (Bsign a) eqn:sa; trivial.
      specialize (Pa eq_refl). specialize (Pb (eq_sym H2)). lra.
Qed.

(* The x87's product of two doubles, where it has the hardware's value: the hardware's
   product. *)
Theorem signed_product : forall a b : binary_float 53 1024,
  is_finite a = true -> is_finite b = true ->
  rnd (x87 (B2R a * B2R b)) = rnd (B2R a * B2R b) ->
  to_double (Bmult mode_NE (to_x87 a) (to_x87 b)) = Bmult mode_NE a b.
Proof.
  intros a b Fa Fb exact.
  destruct (widened a Fa) as [Va [FA Sa]], (widened b Fb) as [Vb [FB Sb]].
  pose proof (Bmult_correct 64 16384 _ _ mode_NE (to_x87 a) (to_x87 b)) as X.
  pose proof (Bmult_correct 53 1024 _ _ mode_NE a b) as H.
  rewrite Va, Vb, Sa, Sb, FA, FB in X. rewrite Fa, Fb in H.
  change (round radix2 (SpecFloat.fexp 64 16384) (round_mode mode_NE)) with x87 in X.
  change (round radix2 (SpecFloat.fexp 53 1024) (round_mode mode_NE)) with rnd in H.
  pose proof (abs_B2R_lt_emax _ _ a) as La. pose proof (abs_B2R_lt_emax _ _ b) as Lb.
  rewrite Rlt_bool_true in X.
  2: { apply (x87_below 2048); [lia |].
       rewrite Rabs_mult. change 2048%Z with (1024 + 1024)%Z. rewrite bpow_plus.
       apply Rmult_le_compat; try apply Rabs_pos; lra. }
  destruct X as [X1 [X2 X3]].
  assert (not_nan : forall f : binary_float 64 16384, is_finite f = true -> is_nan f = false)
    by (intros [] F; easy).
  specialize (X3 (not_nan _ X2)).
  apply same_double with (B2R a * B2R b); trivial.
  - destruct (Rlt_bool (Rabs (rnd (B2R a * B2R b))) (bpow radix2 1024)).
    + destruct H as [H1 [H2 H3]]. rewrite X3, H3; trivial.
      destruct (Bmult mode_NE a b); easy.
    + now rewrite X3, (overflow_sign _ _ H).
  - destruct (Rlt_bool (Rabs (rnd (B2R a * B2R b))) (bpow radix2 1024)).
    + split; apply H.
    + now rewrite H, (overflow_sign _ _ H).
Qed.

(* A double's bits whose exponent field is not 2047 are a finite double's. *)
Lemma bits_finite : forall x, (0 <= x < 2 ^ 64)%Z -> Exact.exponent_field x <> 2047%Z ->
  is_finite (Binary.B2BSN 53 1024 (Bits.b64_of_bits x)) = true.
Proof.
  intros x Hx HE. rewrite Binary.is_finite_B2BSN.
  unfold Bits.b64_of_bits, Bits.binary_float_of_bits. rewrite Binary.is_finite_FF2B.
  unfold Bits.binary_float_of_bits_aux, Bits.split_bits.
  change (Zpower 2 52) with (2 ^ 52)%Z. change (Zpower 2 11) with (2 ^ 11)%Z.
  cbv beta. change (2 ^ 11 - 1)%Z with 2047%Z.
  set (E := ((x / 2 ^ 52) mod 2 ^ 11)%Z) in *.
  pose proof (Z.mod_pos_bound x (2 ^ 52) ltac:(lia)).
  destruct (Z.eqb_spec E 0) as [E0 | E0].
  - rewrite (Zeq_bool_true E 0 E0). destruct (x mod 2 ^ 52)%Z; trivial; lia.
  - rewrite (Zeq_bool_false E 0 E0), (Zeq_bool_false E 2047 HE).
    destruct (x mod 2 ^ 52 + 2 ^ 52)%Z eqn:m; trivial; lia.
Qed.

(* The bits of a finite double, the double that they are the bits of, and its exponent
   field, as the code reads them. *)
Definition finite_bits x := (0 <= x < 2 ^ 64)%Z /\ Exact.exponent_field x <> 2047%Z.
Definition of_bits x := Binary.B2BSN 53 1024 (Bits.b64_of_bits x).
Definition exponent x := Exact.exponent_field x.

(* Near: the exponent fields of a and b are at most 10 apart, or b is a zero. Then the x87's
   sum is the hardware's, a zero's sign and an infinity included. *)
Theorem near_signed : forall a b, finite_bits a -> finite_bits b ->
  (Z.abs (exponent a - exponent b) <= 10)%Z \/ B2R (of_bits b) = 0 ->
  to_double (Bplus mode_NE (to_x87 (of_bits a)) (to_x87 (of_bits b))) =
  Bplus mode_NE (of_bits a) (of_bits b).
Proof.
  intros x y [Hx HEx] [Hy HEy] near.
  apply signed_sum; try apply bits_finite; trivial.
  unfold of_bits in *. rewrite !Binary.B2R_B2BSN in *.
  destruct near as [near | zero].
  - now apply Exact.near_sum_of_bits.
  - rewrite zero, Rplus_0_r. rewrite Exact.double_kept; trivial.
    apply Binary.generic_format_B2R.
Qed.

(* Short: the low 42 bits of b's stored significand are 0. Then the x87's product is the
   hardware's, for every finite double a, a zero's sign and an infinity included. *)
Theorem short_signed : forall (a : binary_float 53 1024) y, is_finite a = true ->
  finite_bits y -> (y mod 2 ^ Exact.masked_bits = 0)%Z ->
  to_double (Bmult mode_NE (to_x87 a) (to_x87 (of_bits y))) = Bmult mode_NE a (of_bits y).
Proof.
  intros a y Fa [Hy HE] short.
  apply signed_product; try apply bits_finite; trivial.
  unfold of_bits. rewrite Binary.B2R_B2BSN.
  apply Exact.short_product_of_bits; trivial. apply generic_format_B2R.
Qed.
