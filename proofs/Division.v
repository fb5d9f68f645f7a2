(* Why the fast path's divisions are what the scripts model.
   - FastQuotient, in src/FastPath.h, takes q, the double nearest to a / b, and the
     remainder (a - product) - error, where q·b = product + error. Where a is at least
     smallest, 2^-900, and q at least 2^-901, as the code asks (Decided takes no bound below
     smallest·reach, and rnd(|q|·reach) is that only where |q| is at least half smallest),
     the transform is exact, a - product is a double, and so is the remainder a - q·b: each
     of its roundings leaves it as it is, and divided by b it is s - q, the error that
     Quotient.g rounds once, whatever the quotient's size. (Where q·b overflows, the remainder is infinite, and Decided refuses it.)
   - DotQuotient multiplies by the divisor's reciprocal, and asks that the divisor be at
     most largestDivisor, 2^1000: the reciprocal is then normal, within 2^-53 of exact
     relative to it, with no error besides, as DotQuotient.g models it. *)
Require Import Reals Psatz ZArith Lia.
From Flocq Require Import Core Relative Sterbenz Div_sqrt_error.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Halfway.
Open Scope R_scope.

#[local] Existing Instance prec53.

Notation flx := (generic_format radix2 (FLX_exp 53)).

(* A value at least as large as the smallest normal double rounds within 2^-53 of itself. *)
Lemma relative : forall v, bpow (-1022) <= Rabs v ->
  exists e, Rabs e <= bpow (-53) /\ rnd v = v * (1 + e).
Proof.
  intros v Hv.
  destruct (relative_error_N_FLT_ex radix2 (-1074) 53 ltac:(easy) (fun n => negb (Z.even n))
              v Hv) as [e [He Hr]].
  exists e. split; [| exact Hr].
  replace (bpow (-53)) with (/ 2 * bpow (- (53) + 1)); [exact He |].
  replace (- (53) + 1)%Z with (1 + -53)%Z by ring. rewrite bpow_shift, bpow_1. field.
Qed.

(* A double's reciprocal, where the double lies between 0 and 2^1022. *)
Theorem reciprocal : forall d, 0 < d <= bpow 1022 ->
  exists e, Rabs e <= bpow (-53) /\ rnd (1 / d) = (1 / d) * (1 + e).
Proof.
  intros d [Hd0 Hd]. apply relative.
  rewrite Rabs_pos_eq by (apply Rlt_le; unfold Rdiv; rewrite Rmult_1_l; now apply Rinv_0_lt_compat).
  replace (bpow (-1022)) with (/ bpow 1022) by (rewrite <- bpow_opp; reflexivity).
  unfold Rdiv. rewrite Rmult_1_l. apply Rinv_le_contravar; lra.
Qed.

(* The least quotient that the code lets through, as a power of two. *)
Notation quotient_floor := (-901)%Z.

(* A double of at least 2^quotient_floor is the rounding of a value of at least 2^-1022. *)
Lemma normal_before : forall v, bpow quotient_floor <= Rabs (rnd v) -> bpow (-1022) <= Rabs v.
Proof.
  intros v Hr. apply Rnot_lt_le. intros Hv.
  assert (Fb : format (bpow (-1022))) by (apply generic_format_bpow; unfold FLT_exp; lia).
  pose proof (abs_round_le_generic radix2 (FLT_exp (-1074) 53) rndNE v _ Fb (Rlt_le _ _ Hv)).
  assert (bpow (-1022) < bpow quotient_floor) by (apply bpow_lt; lia).
  change (rounding_float rndNE 53 (-1074) v) with (round radix2 (FLT_exp (-1074) 53) rndNE v)
    in Hr.
  lra.
Qed.

Lemma small : forall e, Rabs e <= bpow (-53) -> - / 4 <= e <= / 4.
Proof.
  intros e He. assert (bpow (-53) <= / 4).
  { replace (/ 4) with (bpow (-2)) by (compute; lra). apply bpow_le. lia. }
  apply Rabs_le_inv. lra.
Qed.

Theorem remainder : forall a b, format a -> format b -> bpow (-900) <= Rabs a ->
  bpow quotient_floor <= Rabs (rnd (a / b)) ->
  let q := rnd (a / b) in let product := rnd (q * b) in
  bpow (-969) <= Rabs (q * b) /\ rnd (a - product) = a - product /\
  rnd ((a - product) - (q * b - product)) = a - q * b.
Proof.
  intros a b Fa Fb Ha Hq. pose proof (normal_before _ Hq) as Hs. intros q product.
  assert (Hq_def : q = rnd (a / b)) by reflexivity.
  assert (Hp_def : product = rnd (q * b)) by reflexivity.
  clearbody q product.
  assert (Zb : b <> 0).
  { intros Zb. rewrite Zb in Hs. unfold Rdiv in Hs. rewrite Rinv_0, Rmult_0_r, Rabs_R0 in Hs.
    pose proof (bpow_gt_0 radix2 (-1022)). lra. }
  destruct (relative _ Hs) as [e1 [He1 Hq1]]. rewrite <- Hq_def in Hq1. apply small in He1.
  assert (Hqb : q * b = a * (1 + e1)) by (rewrite Hq1; field; exact Zb).
  assert (Hbig : bpow (-969) <= Rabs (q * b) /\ bpow (-1022) <= Rabs (q * b)).
  { rewrite Hqb, Rabs_mult, (Rabs_pos_eq (1 + e1)) by lra.
    assert (bpow (-969) <= bpow (-900) * / 2).
    { rewrite <- bpow_m1, <- bpow_shift. apply bpow_le. lia. }
    assert (bpow (-1022) <= bpow (-969)) by (apply bpow_le; lia).
    assert (Rabs a * (3 / 4) <= Rabs a * (1 + e1))
      by (apply Rmult_le_compat_l; [apply Rabs_pos | lra]).
    pose proof (bpow_gt_0 radix2 (-900)). split; lra. }
  destruct Hbig as [Hbig Hnormal].
  destruct (relative _ Hnormal) as [e2 [He2 Hp]]. rewrite <- Hp_def in Hp. apply small in He2.
  assert (Fp : format product) by (rewrite Hp_def; apply format_rnd).
  (* a and its product lie within a factor of two of each other. *)
  assert (Fd : format (a - product)).
  { assert (Hf : 9 / 16 <= (1 + e1) * (1 + e2) <= 25 / 16) by (split; nra).
    set (f := (1 + e1) * (1 + e2)) in Hf.
    assert (Hprod : product = a * f) by (unfold f; rewrite Hp, Hqb; ring).
    destruct (Rle_or_lt 0 a) as [Hpos | Hneg].
    - apply sterbenz; try flocq. rewrite Hprod. split; nra.
    - replace (a - product) with (- ((- a) - (- product))) by ring.
      apply generic_format_opp, sterbenz; try flocq; try now apply generic_format_opp.
      rewrite Hprod. split; nra. }
  (* The remainder of a quotient rounded to nearest has at most 53 bits (Flocq), and lies
     on the grid of a and of q·b, which the size of q·b keeps at or above 2^-1074. *)
  assert (Fr : format (a - q * b)).
  { assert (Flx : flx (a - q * b)).
    { rewrite Hq_def. change (rounding_float rndNE 53 (-1074) (a / b))
        with (round radix2 (FLT_exp (-1074) 53) rndNE (a / b)).
      rewrite round_FLT_FLX by exact Hs.
      apply div_error_FLX; [easy | unfold rndNE; apply valid_rnd_N | |];
        apply (generic_format_FLX_FLT radix2 (-1074)); assumption. }
    set (ca := cexp53 a). set (cq := cexp53 q). set (cb := cexp53 b).
    assert (Fq : format q) by (rewrite Hq_def; apply format_rnd).
    assert (Zq : q <> 0).
    { intros Zq. rewrite Zq, Rmult_0_l, Rabs_R0 in Hbig. pose proof (bpow_gt_0 radix2 (-969)).
      lra. }
    assert (Hgrid : (-1074 <= cq + cb)%Z).
    { assert (Hm : (-969 < mag radix2 q + mag radix2 b)%Z).
      { apply (lt_bpow radix2). apply Rle_lt_trans with (Rabs (q * b)); trivial.
        rewrite Rabs_mult, bpow_shift.
        apply Rmult_le_0_lt_compat; try apply Rabs_pos; apply bpow_mag_gt. }
      unfold cq, cb, cexp, FLT_exp. lia. }
    set (g := Z.min ca (cq + cb)).
    destruct (on_grid a g Fa ltac:(unfold g; lia)) as [ka Hka].
    destruct (on_grid q cq Fq ltac:(lia)) as [kq Hkq].
    destruct (on_grid b cb Fb ltac:(lia)) as [kb Hkb].
    set (k := (ka - kq * kb * 2 ^ (cq + cb - g))%Z).
    assert (Hk : a - q * b = IZR k * bpow g).
    { rewrite Hka, Hkq, Hkb. unfold k.
      rewrite minus_IZR, !mult_IZR, (IZR_Zpower radix2) by (unfold g; lia).
      assert (E : bpow cq * bpow cb = bpow (cq + cb - g) * bpow g)
        by (rewrite <- !bpow_shift; f_equal; ring).
      replace (IZR kq * bpow cq * (IZR kb * bpow cb)) with (IZR kq * IZR kb * (bpow cq * bpow cb))
        by ring.
      rewrite E. ring. }
    destruct (Rle_or_lt (bpow (-1022)) (Rabs (a - q * b))) as [Hn | Hsub].
    - now apply generic_format_FLT_FLX.
    - rewrite Hk. apply grid_format; [unfold g, ca, cexp, FLT_exp; lia |].
      assert (Hkg : Rabs (IZR k) * bpow g < bpow 53 * bpow g).
      { rewrite <- (Rabs_pos_eq (bpow g)) at 1 by apply bpow_ge_0.
        rewrite <- Rabs_mult, <- Hk. apply Rlt_le_trans with (1 := Hsub).
        rewrite <- bpow_shift. apply bpow_le. unfold g, ca, cexp, FLT_exp. lia. }
      apply Rmult_lt_reg_r in Hkg; [| apply bpow_gt_0].
      apply lt_IZR. rewrite abs_IZR, (IZR_Zpower radix2) by lia. exact Hkg. }
  split; [exact Hbig | split].
  - now apply rnd_format.
  - replace (a - product - (q * b - product)) with (a - q * b) by ring.
    now apply rnd_format.
Qed.
