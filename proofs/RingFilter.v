(* The renderer's ring filter (src/Newton.h), as Decisions.v states the decisions: where it
   skips the root tests, each of them is false, from InnerRing.g's and OuterRing.g's
   certificates. *)
Require Import Reals Psatz Classical.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Decided Decisions DotDecisions.
From Quorvex Require Symmetry Compared InnerRing OuterRing.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).
Notation x87 := (rounding_float rndNE 64 (-16445)).

(* The ring filter (src/Newton.h): the code's tolerance and the roots' 1.4142, as the scripts
   write them; the x87's root test against the root (c, d), as X87Arithmetic makes it: each
   difference rounded to 64 bits and stored, and the sum of their squares in 64 bits; and the
   windows of the two rings. *)
Definition tolerance := rnd (float10R (Float10 1 (-6))).
Definition root_part := rnd (float10R (Float10 14142 (-4))).
Definition x87_test a b c d :=
  let re := rnd (x87 (a - c)) in let im := rnd (x87 (b - d)) in x87 (x87 (re * re) + x87 (im * im)).
Definition inner_window m := float2R (Float2 63 (-6)) <= m /\ m <= float2R (Float2 65 (-6)).
Definition outer_window m := float2R (Float2 127 (-5)) <= m /\ m <= float2R (Float2 129 (-5)).
Definition ring_reach := float2R (Float2 9 (-13)).  (* 0x1.2p-10 *)

(* What InnerRing.g and OuterRing.g claim, in their terms: with both parts within ring_reach
   of a root's, the window; and with a difference beyond it, on either side, in either part,
   a test that is false. *)
Definition finite_part v := BND v (makepairF (Float2 (-1) 1024) (Float2 1 1024)).
Definition near_part v := BND v (makepairF (Float2 (-9) (-13)) (Float2 9 (-13))).
Definition beyond v := BND v (makepairF (Float2 9 (-13)) (Float2 1 1025)).
Definition below v := BND v (makepairF (Float2 (-1) 1025) (Float2 (-9) (-13))).
Definition rejects N := BND (N - tolerance) (makepairF (Float2 0 0) (Float2 1 2100)).
Definition rejected dr di :=
  let N := Symmetry.x87_squares dr di in
  (beyond dr -> rejects N) /\ (below dr -> rejects N) /\
  (beyond di -> rejects N) /\ (below di -> rejects N).

(* Each claim from its certificate, as for the DotProduct scripts' units. *)
Ltac claims l a b Ha Hb :=
  unfold rejected; cbv zeta; repeat match goal with |- _ /\ _ => split end;
  let P := fresh in let n := fresh in
  intros P; apply NNPP; intros n; apply (l a b); split; [exact (conj Ha Hb) | find (conj P n)].

Lemma inner_claims : forall a b, finite_part a -> finite_part b ->
  let m := rnd (rnd (a * a) + rnd (b * b)) in
  (near_part (Rabs a - Float1 1) /\ near_part b -> inner_window m) /\
  (near_part a /\ near_part (Rabs b - Float1 1) -> inner_window m) /\
  rejected (a + Float1 1) b /\ rejected (a - Float1 1) b /\
  rejected a (b + Float1 1) /\ rejected a (b - Float1 1).
Proof. intros a b Ha Hb m. claims InnerRing.l1 a b Ha Hb. Qed.

Lemma outer_claims : forall a b, finite_part a -> finite_part b ->
  let m := rnd (rnd (a * a) + rnd (b * b)) in
  (near_part (Rabs a - root_part) /\ near_part (Rabs b - root_part) -> outer_window m) /\
  rejected (a - root_part) (b - root_part) /\ rejected (a + root_part) (b - root_part) /\
  rejected (a - root_part) (b + root_part) /\ rejected (a + root_part) (b + root_part).
Proof. intros a b Ha Hb m. claims OuterRing.l1 a b Ha Hb. Qed.

(* A root test against (c, d), from the four rejections of its script: where the iterate is
   not in the window that being near the root would put it in, the test is false
   (Compared.ring_filter). *)
Lemma test_false : forall a b c d (window : R -> Prop) m,
  Rabs (a - c) <= bpow radix2 1025 -> Rabs (b - d) <= bpow radix2 1025 ->
  rejected (a - c) (b - d) ->
  (Rabs (Rabs a - Rabs c) <= ring_reach /\ Rabs (Rabs b - Rabs d) <= ring_reach -> window m) ->
  ~ window m -> tolerance <= x87_test a b c d.
Proof.
  intros a b c d window m Hr Hi R near outside.
  unfold rejected in R. cbv zeta in R. destruct R as (R1 & R2 & R3 & R4).
  change (x87_test a b c d) with (Symmetry.x87_squares (a - c) (b - d)).
  set (N := Symmetry.x87_squares (a - c) (b - d)) in *.
  assert (rejecting : forall P : Prop, (P -> rejects N) -> P -> tolerance <= N).
  { intros P H p. specialize (H p). unfold rejects, BND in H. simpl lower in H.
    rewrite float_value in H. simpl IZR in H. lra. }
  apply Rnot_lt_le. intros test.
  apply outside, near.
  apply (Compared.ring_filter a b c d ring_reach N tolerance); trivial; intros side;
    [apply (rejecting _ R1) | apply (rejecting _ R2) | apply (rejecting _ R3) |
     apply (rejecting _ R4)];
    unfold beyond, below, BND, ring_reach in *; simpl lower; simpl upper;
    rewrite ?float_value in *;
    [apply Rabs_le_inv in Hr | apply Rabs_le_inv in Hr | apply Rabs_le_inv in Hi |
     apply Rabs_le_inv in Hi];
    simpl IZR; lra.
Qed.

Lemma part_bound : forall a c, Rabs a < bpow radix2 1024 -> Rabs c <= 2 ->
  Rabs (a - c) <= bpow radix2 1025.
Proof.
  intros a c Ha Hc. apply Rle_trans with (Rabs a + Rabs c).
  { unfold Rminus. rewrite <- (Rabs_Ropp c). apply Rabs_triang. }
  replace 1025%Z with (1 + 1024)%Z by ring. rewrite bpow_plus. change (bpow radix2 1) with 2.
  assert (2 <= bpow radix2 1024) by (change 2 with (bpow radix2 1); apply bpow_le; lia).
  lra.
Qed.

Lemma near_of : forall v, Rabs v <= ring_reach -> near_part v.
Proof.
  intros v H. unfold near_part, BND, ring_reach in *. simpl lower. simpl upper.
  rewrite !float_value in *. apply Rabs_le_inv in H. simpl IZR. lra.
Qed.

Lemma finite_of : forall v, Rabs v < bpow radix2 1024 -> finite_part v.
Proof.
  intros v H. unfold finite_part, BND. simpl lower. simpl upper.
  rewrite !float_value. apply Rabs_lt_inv in H. simpl IZR. lra.
Qed.

Lemma root_part_bounds : 0 <= root_part <= 2.
Proof.
  unfold root_part. split.
  - apply rounded_nonnegative. unfold float10R, F2R. simpl. lra.
  - change 2 with (bpow radix2 1). apply rounded_at_most; [lia |].
    unfold float10R, F2R. simpl. lra.
Qed.

(* Both parts near a root's: the window that the claim W gives. *)
Ltac near_window W :=
  let Hr := fresh in let Hi := fresh in
  intros [Hr Hi]; apply W; split; apply near_of; trivial.

(* NearARing (src/Newton.h): where a finite iterate's squared magnitude m, in plain doubles,
   lies in neither ring's window, each of the x87's eight root tests, against the roots of
   src/Newton.cpp in their order, is false: the renderer may skip them. *)
Theorem ring_filter : forall a b, Rabs a < bpow radix2 1024 -> Rabs b < bpow radix2 1024 ->
  let m := rnd (rnd (a * a) + rnd (b * b)) in
  ~ (inner_window m \/ outer_window m) ->
  tolerance <= x87_test a b (-1) 0 /\ tolerance <= x87_test a b 1 0 /\
  tolerance <= x87_test a b 0 (-1) /\ tolerance <= x87_test a b 0 1 /\
  tolerance <= x87_test a b root_part root_part /\
  tolerance <= x87_test a b (- root_part) root_part /\
  tolerance <= x87_test a b root_part (- root_part) /\
  tolerance <= x87_test a b (- root_part) (- root_part).
Proof.
  intros a b Fa Fb m outside.
  destruct (inner_claims a b (finite_of a Fa) (finite_of b Fb))
    as (W1 & W2 & R0 & R1 & R2 & R3).
  destruct (outer_claims a b (finite_of a Fa) (finite_of b Fb)) as (W & R4 & R5 & R6 & R7).
  fold m in W1, W2, W.
  pose proof root_part_bounds as Hs.
  assert (one : Rabs (-1) = Float1 1 /\ Rabs 1 = Float1 1).
  { unfold Float1. rewrite Rabs_left, Rabs_pos_eq by lra. split; lra. }
  assert (zero : forall v, Rabs (Rabs v - Rabs 0) = Rabs v).
  { intros v. rewrite Rabs_R0, Rminus_0_r. apply Rabs_Rabsolu. }
  assert (magnitude : Rabs root_part = root_part /\ Rabs (- root_part) = root_part).
  { rewrite Rabs_Ropp, Rabs_pos_eq by lra. split; reflexivity. }
  assert (inner : forall c d, Rabs c <= 2 -> Rabs d <= 2 -> rejected (a - c) (b - d) ->
            (Rabs (Rabs a - Rabs c) <= ring_reach /\ Rabs (Rabs b - Rabs d) <= ring_reach ->
             inner_window m) -> tolerance <= x87_test a b c d).
  { intros c d Hc Hd R H. apply (test_false a b c d inner_window m); auto using part_bound. }
  assert (outer : forall c d, Rabs c <= 2 -> Rabs d <= 2 -> rejected (a - c) (b - d) ->
            (Rabs (Rabs a - Rabs c) <= ring_reach /\ Rabs (Rabs b - Rabs d) <= ring_reach ->
             outer_window m) -> tolerance <= x87_test a b c d).
  { intros c d Hc Hd R H. apply (test_false a b c d outer_window m); auto using part_bound. }
  destruct one as [O1 O2]. destruct magnitude as [M1 M2].
  assert (small : Rabs (-1) <= 2 /\ Rabs 1 <= 2 /\ Rabs 0 <= 2 /\ Rabs root_part <= 2 /\
                  Rabs (- root_part) <= 2).
  { rewrite O1, O2, M1, M2, Rabs_R0. unfold Float1. lra. }
  destruct small as (S1 & S2 & S3 & S4 & S5).
  split; [| split; [| split; [| split; [| split; [| split; [| split]]]]]].
  - apply inner; trivial.
    + replace (a - -1) with (a + Float1 1) by (unfold Float1; ring). rewrite Rminus_0_r.
      exact R0.
    + rewrite O1, zero. near_window W1.
  - apply inner; trivial.
    + change (a - 1) with (a - Float1 1). rewrite Rminus_0_r. exact R1.
    + rewrite O2, zero. near_window W1.
  - apply inner; trivial.
    + replace (b - -1) with (b + Float1 1) by (unfold Float1; ring). rewrite Rminus_0_r.
      exact R2.
    + rewrite O1, zero. near_window W2.
  - apply inner; trivial.
    + change (b - 1) with (b - Float1 1). rewrite Rminus_0_r. exact R3.
    + rewrite O2, zero. near_window W2.
  - apply outer; trivial. rewrite M1. near_window W.
  - apply outer; trivial.
    + replace (a - - root_part) with (a + root_part) by ring. exact R5.
    + rewrite M1, M2. near_window W.
  - apply outer; trivial.
    + replace (b - - root_part) with (b + root_part) by ring. exact R6.
    + rewrite M1, M2. near_window W.
  - apply outer; trivial.
    + replace (a - - root_part) with (a + root_part) by ring.
      replace (b - - root_part) with (b + root_part) by ring. exact R7.
    + rewrite M2. near_window W.
Qed.
