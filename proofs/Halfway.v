(* Why a tie may skip the bound: Halfway, in src/FastPath.h, says of x, the double nearest to
   x + y, and y, its error, both doubles, that the exact value lies halfway between two
   doubles when twice = y + y is not 0 and (x + twice) - x gives twice back, each operation
   rounded to double. Then x + 2y is a double too, so x + y is the midpoint of two doubles
   at most an ulp of x apart: it has at most 57 bits, the x87 keeps it as it is, and then
   stores the double nearest to it, which is x, as the fast path returns. Below the normal
   range an ulp is 2^-1074, and an error of at most half of it is 0, which Halfway refuses. *)
Require Import Reals Psatz ZArith Lia.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).  (* to double *)
Notation x87 := (rounding_float rndNE 64 (-16445)).  (* to the x87's 64 bits *)
Notation format := (generic_format radix2 (FLT_exp (-1074) 53)).
Notation cexp53 := (cexp radix2 (FLT_exp (-1074) 53)).
Notation ulp53 := (ulp radix2 (FLT_exp (-1074) 53)).
Notation bpow := (bpow radix2).

(* What Flocq asks of the format and of the rounding, for both formats here. *)
Ltac flocq := repeat first
  [ apply FLT_exp_valid; unfold Prec_gt_0; lia | apply FLT_exp_monotone | apply valid_rnd_N
  | unfold rndNE; apply valid_rnd_N | assumption ].

Lemma prec53 : Prec_gt_0 53. Proof. unfold Prec_gt_0. lia. Qed.
#[local] Existing Instance prec53.

Lemma half_ulp : forall s, Rabs (rnd s - s) <= / 2 * ulp53 (rnd s).
Proof. intros s. apply error_le_half_ulp_round; flocq. Qed.

Lemma rnd_format : forall v, format v -> rnd v = v.
Proof. intros v Fv. apply round_generic; flocq. Qed.

Lemma format_rnd : forall v, format (rnd v).
Proof. intros v. apply generic_format_round; flocq. Qed.

(* A double of exponent g or above is a whole multiple of 2^g. *)
Lemma on_grid : forall v g, format v -> (g <= cexp53 v)%Z ->
  exists k : Z, v = IZR k * bpow g.
Proof.
  intros v g Fv Hg.
  exists (Ztrunc (scaled_mantissa radix2 (FLT_exp (-1074) 53) v) * 2 ^ (cexp53 v - g))%Z.
  rewrite Fv at 1. unfold F2R. simpl.
  rewrite mult_IZR, (IZR_Zpower radix2) by lia.
  rewrite Rmult_assoc, <- bpow_plus. f_equal. f_equal. lia.
Qed.

(* A whole multiple of 2^g, g >= -1074, of fewer than 54 bits is a double; and one of
   fewer than 65 bits, g >= -16445, is an x87 value. *)
Lemma grid_format : forall (k g : Z) (p emin : Z), (emin <= g)%Z -> (Z.abs k < 2 ^ p)%Z ->
  generic_format radix2 (FLT_exp emin p) (IZR k * bpow g).
Proof.
  intros k g p emin Hg Hk.
  apply generic_format_FLT. apply (FLT_spec radix2 emin p _ (Float radix2 k g)); simpl; auto.
Qed.

Lemma nonzero_at_least : forall v, format v -> v <> 0 -> bpow (-1074) <= Rabs v.
Proof.
  intros v Fv Zv. apply generic_format_ge_bpow with (fexp := FLT_exp (-1074) 53).
  - intros e. unfold FLT_exp. lia.
  - now apply Rabs_pos_lt.
  - now apply generic_format_abs.
Qed.

Lemma bpow_shift : forall e k, bpow (e + k) = bpow e * bpow k.
Proof. intros. apply bpow_plus. Qed.
Lemma bpow_1 : bpow 1 = 2. Proof. reflexivity. Qed.
Lemma bpow_2 : bpow 2 = 4. Proof. compute. lra. Qed.
Lemma bpow_m1 : bpow (-1) = / 2. Proof. compute. lra. Qed.

Theorem halfway : forall x y : R,
  format x -> format y -> x = rnd (x + y) ->
  rnd (y + y) <> 0 ->
  rnd (rnd (x + rnd (y + y)) - x) = rnd (y + y) ->
  rnd (x87 (x + y)) = x.
Proof.
  intros x y Fx Fy Hx Htw Hd.
  (* Twice y is a double. *)
  assert (Ftw : format (y + y)).
  { destruct (FLT_format_generic radix2 (-1074) 53 y Fy)
      as [[m g] Hy Hm Hg].
    simpl in Hm, Hg.
    replace (y + y) with (IZR m * bpow (g + 1)).
    - apply grid_format; lia.
    - rewrite Hy. unfold F2R. simpl. rewrite bpow_shift, bpow_1. ring. }
  rewrite (rnd_format _ Ftw) in Htw, Hd.
  (* y is x's rounding error, at most half an ulp. *)
  assert (Hy2 : Rabs y <= / 2 * ulp53 x).
  { pose proof (half_ulp (x + y)) as H. rewrite <- Hx in H.
    replace (x - (x + y)) with (- y) in H by ring. now rewrite Rabs_Ropp in H. }
  assert (Zy : y <> 0). { intros Zy. apply Htw. rewrite Zy. ring. }
  assert (Zx : x <> 0).
  { intros Zx. apply Zy. rewrite Zx, Rplus_0_l, (rnd_format y Fy) in Hx. now rewrite <- Hx. }
  rewrite (ulp_neq_0 _ _ _ Zx) in Hy2.
  (* Below the normal range an ulp is 2^-1074, and half of it holds no double but 0. *)
  assert (He : (-1074 < cexp53 x)%Z).
  { apply Z.nle_gt. intros Hle.
    pose proof (nonzero_at_least y Fy Zy).
    assert (bpow (cexp53 x) <= bpow (-1074)) by (apply bpow_le; exact Hle).
    pose proof (bpow_gt_0 radix2 (-1074)). lra. }
  assert (Hmag : cexp53 x = (mag radix2 x - 53)%Z).
  { unfold cexp, FLT_exp in *. lia. }
  set (e := cexp53 x) in *.
  set (u := bpow e) in *.
  assert (Hu : 0 < u) by apply bpow_gt_0.
  assert (Hxlo : 4 * u <= Rabs x).
  { apply Rle_trans with (bpow (mag radix2 x - 1)).
    - replace (mag radix2 x - 1)%Z with (e + 2 + 50)%Z by lia.
      rewrite !bpow_shift. fold u.
      assert (1 <= bpow 50) by (apply (bpow_le radix2 0); lia).
      rewrite bpow_2. nra.
    - now apply bpow_mag_le. }
  assert (Hxhi : Rabs x < u * bpow 53).
  { unfold u. rewrite <- bpow_shift. replace (e + 53)%Z with (mag radix2 x : Z) by lia.
    apply bpow_mag_gt. }
  (* t, the double nearest to x + 2y, lies within a factor of two of x. *)
  set (t := rnd (x + (y + y))) in *.
  assert (Ft : format t) by apply format_rnd.
  assert (Ht : Rabs (t - (x + (y + y))) <= / 2 * ulp53 t) by apply half_ulp.
  assert (Zt : t <> 0).
  { intros Zt. rewrite Zt, (ulp_FLT_0 radix2 (-1074) 53) in Ht.
    assert (bpow (-1074) <= u) by (apply bpow_le; lia).
    pose proof (Rabs_triang_inv x (- (y + y))).
    replace (x - - (y + y)) with (x + (y + y)) in * by ring.
    rewrite Rabs_Ropp in *. replace (0 - (x + (y + y))) with (- (x + (y + y))) in Ht by ring.
    rewrite Rabs_Ropp in Ht.
    assert (Rabs (y + y) <= u).
    { apply Rle_trans with (Rabs y + Rabs y). apply Rabs_triang. lra. }
    lra. }
  assert (Hut : ulp53 t <= Rabs t) by now apply ulp_le_abs.
  assert (H2y : Rabs (y + y) <= u).
  { apply Rle_trans with (Rabs y + Rabs y). apply Rabs_triang. lra. }
  assert (Htlo : Rabs x <= 2 * Rabs t).
  { pose proof (Rabs_triang_inv x (- (y + y))).
    pose proof (Rabs_triang_inv (x + (y + y)) t).
    replace (x - - (y + y)) with (x + (y + y)) in * by ring.
    rewrite Rabs_Ropp in *.
    rewrite Rabs_minus_sym in Ht. lra. }
  assert (Hthi : Rabs t <= 4 * Rabs x).
  { pose proof (Rabs_triang (x + (y + y)) (t - (x + (y + y)))).
    pose proof (Rabs_triang x (y + y)).
    replace (x + (y + y) + (t - (x + (y + y)))) with t in * by ring. lra. }
  (* So t's exponent is e - 1, e, e + 1 or e + 2: t and x lie on the grid of 2^(e - 1),
     and t's ulp is at most 4u. *)
  assert (Hmt : (mag radix2 x - 1 <= mag radix2 t <= mag radix2 x + 2)%Z).
  { split.
    - apply mag_ge_bpow. replace (mag radix2 x - 1 - 1)%Z with (mag radix2 x - 1 + -1)%Z by lia.
      rewrite bpow_shift. rewrite bpow_m1.
      pose proof (bpow_mag_le radix2 x Zx). lra.
    - apply mag_le_bpow; trivial. rewrite bpow_shift. rewrite bpow_2.
      pose proof (bpow_mag_gt radix2 x). lra. }
  assert (Hct : (e - 1 <= cexp53 t <= e + 2)%Z).
  { unfold cexp, FLT_exp. lia. }
  assert (Hut4 : ulp53 t <= 4 * u).
  { rewrite (ulp_neq_0 _ _ _ Zt). apply Rle_trans with (bpow (e + 2)).
    - apply bpow_le. lia.
    - rewrite bpow_shift. fold u. rewrite bpow_2. lra. }
  destruct (on_grid t (e - 1) Ft ltac:(lia)) as [kt Hkt].
  destruct (on_grid x (e - 1) Fx ltac:(unfold e; lia)) as [kx Hkx].
  assert (Hhalf : bpow (e - 1) = u / 2).
  { replace (e - 1)%Z with (e + -1)%Z by lia. rewrite bpow_shift. fold u. rewrite bpow_m1.
    field. }
  (* t - x, at most 3u, is a whole multiple of u / 2: a double, so the subtraction is exact,
     and t - x = 2y. *)
  assert (Hdx : Rabs (t - x) <= 3 * u).
  { pose proof (Rabs_triang (t - (x + (y + y))) (y + y)).
    replace (t - (x + (y + y)) + (y + y)) with (t - x) in * by ring. lra. }
  assert (Fd : format (t - x)).
  { replace (t - x) with (IZR (kt - kx) * bpow (e - 1)) by (rewrite minus_IZR, Hkt, Hkx; ring).
    apply grid_format; [lia|].
    assert (Rabs (IZR (kt - kx)) * (u / 2) <= 3 * u).
    { rewrite <- Hhalf, <- (Rabs_pos_eq (bpow (e - 1))) by apply bpow_ge_0.
      rewrite <- Rabs_mult, minus_IZR, Rmult_minus_distr_r, <- Hkt, <- Hkx. exact Hdx. }
    assert (Rabs (IZR (kt - kx)) <= 6).
    { apply Rmult_le_reg_r with (u / 2). lra. lra. }
    rewrite <- abs_IZR in *. apply le_IZR in H0. simpl. lia. }
  rewrite (rnd_format _ Fd) in Hd.
  (* Then x + y = (x + t) / 2, a whole multiple of u / 4 below 2^55 u: it has at most 57
     bits, and the x87 keeps it as it is; then it stores the double nearest to it, x. *)
  assert (Fs : generic_format radix2 (FLT_exp (-16445) 64) (x + y)).
  { replace (x + y) with (IZR (kx + kt) * bpow (e - 2)).
    2:{ replace (e - 2)%Z with (e - 1 + -1)%Z by lia. rewrite bpow_shift, plus_IZR.
        rewrite bpow_m1.
        replace (IZR kx * bpow (e - 1)) with x by (rewrite Hkx; reflexivity).
        replace (IZR kt * bpow (e - 1)) with t by (rewrite Hkt; reflexivity).
        field_simplify. lra. }
    apply grid_format; [lia|].
    assert (Rabs (IZR (kx + kt)) * (u / 2) < 5 * (u * bpow 53)).
    { rewrite <- Hhalf, <- (Rabs_pos_eq (bpow (e - 1))) by apply bpow_ge_0.
      rewrite <- Rabs_mult, plus_IZR, Rmult_plus_distr_r, <- Hkt, <- Hkx.
      pose proof (Rabs_triang x t). lra. }
    assert (Rabs (IZR (kx + kt)) < 10 * bpow 53).
    { apply Rmult_lt_reg_r with (u / 2). lra. nra. }
    assert (10 * bpow 53 <= bpow 64).
    { replace 64%Z with (53 + 11)%Z by lia. rewrite bpow_shift.
      assert (16 <= bpow 11) by (compute; lra). pose proof (bpow_gt_0 radix2 53). nra. }
    rewrite <- abs_IZR in *. apply lt_IZR. rewrite (IZR_Zpower radix2) by lia. lra. }
  rewrite (round_generic radix2 _ _ _ Fs). now symmetry.
Qed.
