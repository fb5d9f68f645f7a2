(* FastDotProduct's and FastDotQuotient's decisions (src/FastPath.h), as Decisions.v states
   the others: what the x87 gives, for every operand where the code's guards hold and the
   decision is taken, over the code's own operations, from the three DotProduct scripts'
   certificates and DotQuotient.g's. *)
Require Import Reals Psatz Classical.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
From Quorvex Require Import ErrorFree Decided Decisions.
From Quorvex Require Symmetry Division DotProductSameSigns DotProductOppositeSigns
  DotProductCancelling DotQuotient.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).
Notation x87 := (rounding_float rndNE 64 (-16445)).
Notation double := (generic_format radix2 (FLT_exp (-1074) 53)).

(* An error of the product u as the code has it: the exact one, u − rnd u, within 2^-53 of
   itself and f besides. *)
Definition error_of u e f_bound := exists d f,
  Rabs d <= bpow radix2 (-53) /\ Rabs f <= f_bound /\ e = (u - rnd u) * (1 + d) + f.
Definition tiny := bpow radix2 (-1075).
(* Either form of the product's error: within 7·2^-1075 of exact everywhere, and within
   2^-1075 where the product is above 2^-969. *)
Definition product_error u e :=
  error_of u e (7 * tiny) /\ (bpow radix2 (-969) <= Rabs u -> error_of u e tiny).

Lemma tiny_positive : 0 < tiny.
Proof. apply bpow_gt_0. Qed.

(* ErrorFree.rounding_error, in Gappa's spelling of the rounding. *)
Lemma rounded_within : forall x, exists d f,
  Rabs d <= bpow radix2 (-53) /\ Rabs f <= tiny /\ rnd x = x * (1 + d) + f.
Proof. exact rounding_error. Qed.

Lemma rounded_error : forall x f_bound, tiny <= f_bound -> error_of x (rnd (x - rnd x)) f_bound.
Proof.
  intros x f_bound large. destruct (rounded_within (x - rnd x)) as (d & f & Hd & Hf & E).
  exists d, f. split; [exact Hd | split; [lra | exact E]].
Qed.

Lemma exact_error : forall x f_bound, 0 <= f_bound -> error_of x (x - rnd x) f_bound.
Proof.
  intros x f_bound positive. exists 0, 0. rewrite Rabs_R0. split; [apply bpow_ge_0 |].
  split; [exact positive | ring].
Qed.

Lemma fused_product_error : forall a b, product_error (a * b) (fused_error a b).
Proof.
  intros a b. pose proof tiny_positive. split; [| intros _]; apply rounded_error; lra.
Qed.

Lemma split_product_error : forall a b, double a -> double b ->
  product_error (a * b) (split_error a b).
Proof.
  intros a b Fa Fb. pose proof tiny_positive.
  split.
  - pose proof (two_product_split_near a b Fa Fb) as near.
    change (ErrorFree.split_product a b) with (rnd (a * b) + split_error a b) in near.
    exists 0, (split_error a b - (a * b - rnd (a * b))). rewrite Rabs_R0.
    split; [apply bpow_ge_0 | split; [| ring]].
    rewrite Rabs_minus_sym. replace (a * b - (rnd (a * b) + split_error a b))
      with (a * b - rnd (a * b) - split_error a b) in near by ring.
    replace (7 * tiny) with (7 / 2 * bpow radix2 (-1074)); [exact near |].
    unfold tiny. replace (-1074)%Z with (1 + -1075)%Z by ring. rewrite bpow_plus.
    change (bpow radix2 1) with 2. field.
  - intros big. pose proof (two_product_split a b Fa Fb (or_intror big)) as exact.
    change (ErrorFree.split_product a b) with (rnd (a * b) + split_error a b) in exact.
    replace (split_error a b) with (a * b - rnd (a * b)) by lra. apply exact_error. lra.
Qed.

(* What the three certificates of DotProduct claim, for v = u·t, the products' errors and the
   roundings of the tail and its ends each within 2^-53 of exact and f besides. *)
Definition dot_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 :=
  let v := u * t in let p := rnd u in let pe := (u - p) * (1 + d1) + f1 in
  let q := rnd v in let qe := (v - q) * (1 + d2) + f2 in
  let sum := rnd (p + q) in let se := p + q - sum in
  let pq := (pe + qe) * (1 + d3) + f3 in let tail := (pq + se) * (1 + d4) + f4 in
  let products := rnd (Rabs p + Rabs q) in let B0 := rnd (products + Rabs sum) in
  let bound := rnd (B0 * reach) in
  let lo := (tail - bound) * (1 + d5) + f5 in let hi := (tail + bound) * (1 + d6) + f6 in
  claimed (x87 (x87 u + x87 v)) sum lo hi bound.

Lemma within : forall x m e, Rabs x <= IZR m * bpow radix2 e ->
  float2R (Float2 (- m) e) <= x /\ x <= float2R (Float2 m e).
Proof.
  intros x m e H. rewrite !float_value, opp_IZR. apply Rabs_le_inv in H. lra.
Qed.

Ltac certificate l u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 :=
  let h := fresh in
  unfold dot_claim, claimed; intro h; apply (l u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6);
  split;
  [repeat split;
   first [assumption | match goal with H : _ /\ _ |- _ => first [exact (proj1 H) | exact (proj2 H)] end]
  | repeat (first [exact h | left])].

(* The roundings of the products' errors, the tail and its ends, as the certificates take
   them; all but that of the smaller product's error, whose f differs. *)
Definition roundings d1 f1 d2 d3 f3 d4 f4 d5 f5 d6 f6 :=
  let half := IZR 1 * bpow radix2 (-53) in let least := IZR 1 * bpow radix2 (-1075) in
  Rabs d1 <= half /\ Rabs d2 <= half /\ Rabs d3 <= half /\ Rabs d4 <= half /\
  Rabs d5 <= half /\ Rabs d6 <= half /\ Rabs f1 <= least /\ Rabs f3 <= least /\
  Rabs f4 <= least /\ Rabs f5 <= least /\ Rabs f6 <= least.

Ltac premises :=
  let Hu := fresh in let R := fresh in
  intros ? ? ? ? ? ? ? ? ? ? ? ? ? ? Hu R;
  destruct R as (Hd1 & Hd2 & Hd3 & Hd4 & Hd5 & Hd6 & Hf1 & Hf3 & Hf4 & Hf5 & Hf6);
  apply within in Hd1, Hd2, Hd3, Hd4, Hd5, Hd6, Hf1, Hf3, Hf4, Hf5, Hf6.

(* What the DotProduct scripts prove for DotQuotient.g, in units of Z: the x87's value X
   within 2^-64 (1 + 2^-32) of the exact D, D's share of Z, the fast path's sum, tail and
   magnitudes, and Z's range. *)
Definition units Z D X sum tail B0 (share : R -> Prop) :=
  BND ((X - D) / Z) (makepairF (Float2 (-4294967297) (-96)) (Float2 4294967297 (-96))) /\
  share (D / Z) /\
  BND ((sum - D) / Z) (makepairF (Float2 (-1) (-51)) (Float2 1 (-51))) /\
  BND (sum / Z) (makepairF (Float2 0 0) (Float2 1125899906842625 (-50))) /\
  BND ((tail - (D - sum)) / Z) (makepairF (Float2 (-1) (-100)) (Float2 1 (-100))) /\
  BND (B0 / Z) (makepairF (Float2 1125899906842623 (-50)) (Float2 562949953421313 (-49))) /\
  BND Z (makepairF (Float2 1 (-903)) (Float2 1 1026)).

Definition half_share s :=
  BND s (makepairF (Float2 4503599627370495 (-53)) (Float2 4503599627370497 (-53))).
Definition some_share s := BND s (makepairF (Float2 0 0) (Float2 1 0)).

Definition dot_units_claim (u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 : R) (Z : R -> R -> R -> R -> R)
  (share : R -> Prop) :=
  let v := u * t in let p := rnd u in let pe := (u - p) * (1 + d1) + f1 in
  let q := rnd v in let qe := (v - q) * (1 + d2) + f2 in
  let sum := rnd (p + q) in let se := p + q - sum in
  let pq := (pe + qe) * (1 + d3) + f3 in let tail := (pq + se) * (1 + d4) + f4 in
  let products := rnd (Rabs p + Rabs q) in let B0 := rnd (products + Rabs sum) in
  let P := x87 u in let Q := x87 v in
  units (Z P Q u v) (u + v) (x87 (P + Q)) sum tail B0 share.

(* A claim from its certificate, which refutes the disjunction of the claims' counterexamples:
   the one that the claim's negation gives is found among them. *)
Ltac find h := first [exact h | left; find h | right; find h].
Ltac units_certificate l u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 :=
  unfold dot_units_claim, units, half_share, some_share; cbv zeta;
  repeat match goal with |- _ /\ _ => split end;
  let n := fresh in apply NNPP; intros n;
  apply (l u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6); split;
  [repeat split;
   first [assumption | match goal with H : _ /\ _ |- _ => first [exact (proj1 H) | exact (proj2 H)] end]
  | find n].

Lemma same_signs_claim : forall u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6,
  float2R (Float2 1 (-903)) <= u /\ u <= float2R (Float2 1 1024) ->
  roundings d1 f1 d2 d3 f3 d4 f4 d5 f5 d6 f6 -> Rabs f2 <= IZR 7 * bpow radix2 (-1075) ->
  float2R (Float2 0 0) <= t /\ t <= float2R (Float2 1 0) ->
  dot_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 /\
  dot_units_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 (fun P Q u v => P + Q + u + v) half_share.
Proof.
  premises. intros Hf2 Ht. apply within in Hf2.
  split; [certificate DotProductSameSigns.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 |
          units_certificate DotProductSameSigns.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6].
Qed.

Lemma opposite_signs_claim : forall u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6,
  float2R (Float2 1 (-903)) <= u /\ u <= float2R (Float2 1 1024) ->
  roundings d1 f1 d2 d3 f3 d4 f4 d5 f5 d6 f6 -> Rabs f2 <= IZR 7 * bpow radix2 (-1075) ->
  float2R (Float2 (-4294967295) (-32)) <= t /\ t <= float2R (Float2 0 0) ->
  dot_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 /\
  dot_units_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 (fun P Q u v => P + Q + u + - v)
    some_share.
Proof.
  premises. intros Hf2 Ht. apply within in Hf2.
  split; [certificate DotProductOppositeSigns.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 |
          units_certificate DotProductOppositeSigns.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6].
Qed.

Lemma cancelling_claim : forall u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6,
  float2R (Float2 1 (-903)) <= u /\ u <= float2R (Float2 1 1024) ->
  roundings d1 f1 d2 d3 f3 d4 f4 d5 f5 d6 f6 -> Rabs f2 <= IZR 1 * bpow radix2 (-1075) ->
  float2R (Float2 (-1) 0) <= t /\ t <= float2R (Float2 (-4294967295) (-32)) ->
  float2R (Float2 0 0) <= rnd u + rnd (u * t) -> float2R (Float2 0 0) <= x87 u + x87 (u * t) ->
  dot_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 /\
  dot_units_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 (fun P Q u v => P + Q + u + - v)
    some_share.
Proof.
  premises. intros Hf2 Ht Hpq HPQ. apply within in Hf2.
  split; [certificate DotProductCancelling.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6 |
          units_certificate DotProductCancelling.l1 u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6].
Qed.


(* The fast path's ends for the exact products u and v and their errors pe and qe, the sum's
   error exact, as TwoSum has it; and the x87's value between them. *)
Definition dot_within u v pe qe :=
  let parts := Symmetry.dot (rnd u) (rnd v) pe qe in
  let sum := fst (fst parts) in let tail := snd (fst parts) in
  let bound := rnd (rnd (snd parts + Rabs sum) * reach) in
  sum + rnd (tail - bound) <= Symmetry.x87_dot u v <= sum + rnd (tail + bound).

(* And what the scripts prove of them in units of some Z, for DotQuotient.g: D's share of Z
   in [0, 1], and about 1/2 where both products are positive. *)
Definition ordered_units u v pe qe :=
  let parts := Symmetry.dot (rnd u) (rnd v) pe qe in
  let sum := fst (fst parts) in let tail := snd (fst parts) in
  let B0 := rnd (snd parts + Rabs sum) in
  exists Z, units Z (u + v) (Symmetry.x87_dot u v) sum tail B0
              (fun s => some_share s /\ (0 <= v -> half_share s)).

Lemma units_share : forall Z D X sum tail B0 (share share' : R -> Prop),
  (forall s, share s -> share' s) -> units Z D X sum tail B0 share ->
  units Z D X sum tail B0 share'.
Proof.
  intros Z D X sum tail B0 share share' implied (U1 & U2 & U3 & U4 & U5 & U6 & U7).
  exact (conj U1 (conj (implied _ U2) (conj U3 (conj U4 (conj U5 (conj U6 U7)))))).
Qed.

Lemma half_some : forall s, half_share s -> some_share s.
Proof.
  intros s. unfold half_share, some_share, BND. simpl lower. simpl upper.
  rewrite !float_value. intros [low high].
  assert (big : IZR 4503599627370497 <= bpow radix2 53).
  { rewrite <- IZR_Zpower by lia. apply IZR_le. compute. discriminate. }
  split.
  - apply Rle_trans with (IZR 4503599627370495 * bpow radix2 (-53)); [| exact low].
    rewrite Rmult_0_l. apply Rmult_le_pos; [apply IZR_le; lia | apply bpow_ge_0].
  - apply Rle_trans with (IZR 4503599627370497 * bpow radix2 (-53)); [exact high |].
    apply Rle_trans with (bpow radix2 53 * bpow radix2 (-53)).
    + apply Rmult_le_compat_r; [apply bpow_ge_0 | exact big].
    + rewrite <- bpow_plus. simpl. lra.
Qed.

Lemma rounded_at_least : forall e x, (-1074 <= e)%Z -> bpow radix2 e <= x ->
  bpow radix2 e <= rnd x.
Proof.
  intros e x He H. rewrite <- (rounded_double (bpow radix2 e)) by (apply power_double, He).
  apply monotonic, H.
Qed.

Lemma reach_above : bpow radix2 (-64) <= reach.
Proof. rewrite reach_value. pose proof (bpow_ge_0 radix2 (-94)). lra. Qed.

Lemma dot_bound_positive : forall u p q sum, bpow radix2 (-903) <= u -> p = rnd u ->
  0 < rnd (rnd (rnd (Rabs p + Rabs q) + Rabs sum) * reach).
Proof.
  intros u p q sum Hu Hp.
  assert (Hp3 : bpow radix2 (-903) <= Rabs p).
  { rewrite Hp, rounded_abs. apply rounded_at_least; [lia |].
    rewrite Rabs_pos_eq; [exact Hu | pose proof (bpow_ge_0 radix2 (-903)); lra]. }
  apply Rlt_le_trans with (bpow radix2 (-967)); [apply bpow_gt_0 |].
  apply rounded_at_least; [lia |].
  replace (-967)%Z with (-903 + -64)%Z by ring. rewrite bpow_plus.
  apply Rmult_le_compat; try apply bpow_ge_0; [| apply reach_above].
  apply rounded_at_least; [lia |].
  pose proof (Rabs_pos q). pose proof (Rabs_pos sum).
  apply Rle_trans with (rnd (Rabs p + Rabs q)); [apply rounded_at_least; [lia | lra] |].
  lra.
Qed.

Lemma dot_ordered : forall u v pe qe, bpow radix2 (-903) <= u <= bpow radix2 1024 ->
  Rabs v <= u -> product_error u pe -> product_error v qe ->
  dot_within u v pe qe /\ ordered_units u v pe qe.
Proof.
  intros u v pe qe Hu order [_ Epe] [Eqe_near Eqe].
  assert (u_positive : 0 < u) by (pose proof (bpow_gt_0 radix2 (-903)); lra).
  assert (Hu_big : bpow radix2 (-969) <= Rabs u).
  { rewrite Rabs_pos_eq by lra. apply Rle_trans with (bpow radix2 (-903)); [apply bpow_le; lia | lra]. }
  destruct (Epe Hu_big) as (d1 & f1 & Hd1 & Hf1 & ->).
  set (t := v / u) in *.
  assert (Hv : v = u * t) by (unfold t; field; lra).
  assert (Ht : - 1 <= t <= 1).
  { rewrite Hv, Rabs_mult, (Rabs_pos_eq u) in order by lra. apply Rabs_le_inv.
    apply (Rmult_le_reg_l u); lra. }
  clearbody t. subst v.
  unfold dot_within, ordered_units, Symmetry.dot, Symmetry.x87_dot. cbv zeta. cbn [fst snd].
  (* The case of the products, and with it the error of the smaller. *)
  set (edge := float2R (Float2 (-4294967295) (-32))).
  assert (Hedge : edge = - 1 + bpow radix2 (-32)).
  { unfold edge. rewrite float_value.
    replace (-4294967295)%Z with (- Z.pow (radix_val radix2) 32 + 1)%Z by reflexivity.
    rewrite plus_IZR, opp_IZR, (IZR_Zpower radix2 32) by lia.
    rewrite Rmult_plus_distr_r, Ropp_mult_distr_l_reverse, <- bpow_plus.
    change (bpow radix2 (32 + -32)) with 1. ring. }
  assert (cases : (0 <= t /\ error_of (u * t) qe (7 * tiny)) \/
                  (edge <= t < 0 /\ error_of (u * t) qe (7 * tiny)) \/
                  (t <= edge /\ error_of (u * t) qe tiny)).
  { destruct (Rle_or_lt 0 t) as [positive | negative]; [left; auto |].
    destruct (Rle_or_lt edge t) as [above | below]; [right; left; split; [lra | auto] |].
    right; right. split; [lra |]. apply Eqe.
    rewrite Rabs_mult, (Rabs_pos_eq u), Rabs_left by lra.
    apply Rle_trans with (bpow radix2 (-903) * / 2).
    - replace (/ 2) with (bpow radix2 (-1)) by (compute; lra). rewrite <- bpow_plus.
      apply bpow_le. lia.
    - pose proof (bpow_gt_0 radix2 (-32)).
      assert (bpow radix2 (-32) <= / 2).
      { replace (/ 2) with (bpow radix2 (-1)) by (compute; lra). apply bpow_le. lia. }
      pose proof (bpow_ge_0 radix2 (-903)). apply Rmult_le_compat; lra. }
  assert (Hqe : exists F, error_of (u * t) qe F /\
                         (F = 7 * tiny /\ (0 <= t \/ edge <= t < 0) \/ F = tiny /\ t <= edge)).
  { destruct cases as [[H E] | [[H E] | [H E]]];
      [exists (7 * tiny) | exists (7 * tiny) | exists tiny]; tauto. }
  clear cases. destruct Hqe as (F & (d2 & f2 & Hd2 & Hf2 & ->) & cases).
  set (p := rnd u). set (q := rnd (u * t)). set (sum := rnd (p + q)).
  destruct (rounded_within ((u - p) * (1 + d1) + f1 + ((u * t - q) * (1 + d2) + f2)))
    as (d3 & f3 & Hd3 & Hf3 & ->).
  set (pq := ((u - p) * (1 + d1) + f1 + ((u * t - q) * (1 + d2) + f2)) * (1 + d3) + f3).
  destruct (rounded_within (pq + (p + q - sum))) as (d4 & f4 & Hd4 & Hf4 & ->).
  set (tail := (pq + (p + q - sum)) * (1 + d4) + f4).
  set (bound := rnd (rnd (rnd (Rabs p + Rabs q) + Rabs sum) * reach)).
  destruct (rounded_within (tail - bound)) as (d5 & f5 & Hd5 & Hf5 & ->).
  destruct (rounded_within (tail + bound)) as (d6 & f6 & Hd6 & Hf6 & ->).
  assert (ends : forall lo hi, claimed (x87 (x87 u + x87 (u * t))) sum lo hi bound ->
            sum + lo <= x87 (x87 u + x87 (u * t)) <= sum + hi).
  { intros lo hi. apply between, (dot_bound_positive u); [lra | reflexivity]. }
  assert (Hu' : float2R (Float2 1 (-903)) <= u /\ u <= float2R (Float2 1 1024))
    by (rewrite !float_value; lra).
  assert (half : forall d, Rabs d <= bpow radix2 (-53) -> Rabs d <= IZR 1 * bpow radix2 (-53))
    by (intros; lra).
  assert (least : forall f, Rabs f <= tiny -> Rabs f <= IZR 1 * bpow radix2 (-1075))
    by (unfold tiny; intros; lra).
  pose proof tiny_positive.
  assert (R : roundings d1 f1 d2 d3 f3 d4 f4 d5 f5 d6 f6) by (repeat split; auto).
  assert (negative : forall s, t < 0 -> some_share s -> some_share s /\ (0 <= u * t -> half_share s)).
  { intros s Hneg Hs. split; [exact Hs | intros Hv]. nra. }
  destruct cases as [[-> [Ht0 | Ht0]] | [-> Ht0]].
  - assert (Ht' : float2R (Float2 0 0) <= t /\ t <= float2R (Float2 1 0))
      by (rewrite !float_value; simpl; lra).
    split; [apply ends, same_signs_claim; auto |].
    eexists. eapply units_share; [| exact (proj2 (same_signs_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6
                                             Hu' R Hf2 Ht'))].
    intros s Hs. split; [apply half_some, Hs | intros _; exact Hs].
  - assert (Ht' : float2R (Float2 (-4294967295) (-32)) <= t /\ t <= float2R (Float2 0 0))
      by (fold edge; rewrite float_value; simpl; lra).
    split; [apply ends, opposite_signs_claim; auto |].
    eexists. eapply units_share; [| exact (proj2 (opposite_signs_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6
                                             Hu' R Hf2 Ht'))].
    intros s Hs. apply negative; [lra | exact Hs].
  - assert (not_below : - (u * t) <= u) by nra.
    assert (Ht' : float2R (Float2 (-1) 0) <= t /\ t <= float2R (Float2 (-4294967295) (-32)))
      by (fold edge; rewrite float_value; simpl; lra).
    assert (Hpq : float2R (Float2 0 0) <= rnd u + rnd (u * t)).
    { rewrite float_value. simpl. rewrite Rmult_0_l.
      exact (Symmetry.cancelling_not_negative 53 (-1074) u (u * t) not_below). }
    assert (HPQ : float2R (Float2 0 0) <= x87 u + x87 (u * t)).
    { rewrite float_value. simpl. rewrite Rmult_0_l.
      exact (Symmetry.cancelling_not_negative 64 (-16445) u (u * t) not_below). }
    assert (Hf2' : Rabs f2 <= IZR 1 * bpow radix2 (-1075)) by auto.
    split; [apply ends, cancelling_claim; auto |].
    eexists. eapply units_share; [| exact (proj2 (cancelling_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6
                                             Hu' R Hf2' Ht' Hpq HPQ))].
    assert (bpow radix2 (-32) < 1) by (change 1 with (bpow radix2 0); apply bpow_lt; lia).
    intros s Hs. apply negative; [lra | exact Hs].
Qed.

Lemma error_opposite : forall u e F, error_of u e F -> error_of (- u) (- e) F.
Proof.
  intros u e F (d & f & Hd & Hf & ->). exists d, (- f).
  rewrite Rabs_Ropp, (Symmetry.rounding_symmetric 53 (-1074) u).
  split; [exact Hd | split; [exact Hf | ring]].
Qed.

Lemma product_opposite : forall u e, product_error u e -> product_error (- u) (- e).
Proof.
  intros u e [near exact]. split; [apply error_opposite, near |].
  rewrite Rabs_Ropp. intros big. apply error_opposite, exact, big.
Qed.

Lemma dot_swap : forall u v pe qe, dot_within v u qe pe -> dot_within u v pe qe.
Proof.
  intros u v pe qe. unfold dot_within.
  destruct (Symmetry.dot_symmetric (rnd u) (rnd v) pe qe u v) as [S [X _]].
  rewrite S, X. trivial.
Qed.

Lemma dot_negate : forall u v pe qe, dot_within (- u) (- v) (- pe) (- qe) -> dot_within u v pe qe.
Proof.
  intros u v pe qe. unfold dot_within.
  rewrite (Symmetry.rounding_symmetric 53 (-1074) u), (Symmetry.rounding_symmetric 53 (-1074) v).
  destruct (Symmetry.dot_symmetric (rnd u) (rnd v) pe qe u v) as [_ [_ [N X]]].
  rewrite N, X. cbn [fst snd]. rewrite Rabs_Ropp.
  set (sum := fst (fst (Symmetry.dot (rnd u) (rnd v) pe qe))).
  set (tail := snd (fst (Symmetry.dot (rnd u) (rnd v) pe qe))).
  set (bound := rnd (rnd (snd (Symmetry.dot (rnd u) (rnd v) pe qe) + Rabs sum) * reach)).
  replace (- tail - bound) with (- (tail + bound)) by ring.
  replace (- tail + bound) with (- (tail - bound)) by ring.
  rewrite !(Symmetry.rounding_symmetric 53 (-1074)). lra.
Qed.

(* Every sign and order of the two products, the larger at least 2^-903 and both at most
   2^1024. *)
Lemma dot_everywhere : forall u v pe qe, Rabs u <= bpow radix2 1024 -> Rabs v <= bpow radix2 1024 ->
  bpow radix2 (-903) <= Rabs u \/ bpow radix2 (-903) <= Rabs v ->
  product_error u pe -> product_error v qe -> dot_within u v pe qe.
Proof.
  assert (ordered : forall u v pe qe, Rabs u <= bpow radix2 1024 -> bpow radix2 (-903) <= Rabs u ->
            Rabs v <= Rabs u -> product_error u pe -> product_error v qe -> dot_within u v pe qe).
  { intros u v pe qe high low order Eu Ev. destruct (Rle_or_lt 0 u) as [P | N].
    - rewrite (Rabs_pos_eq u P) in high, low, order. apply dot_ordered; auto.
    - apply dot_negate. rewrite (Rabs_left u N) in high, low, order.
      apply dot_ordered; try apply product_opposite; auto. rewrite Rabs_Ropp. exact order. }
  intros u v pe qe Hu Hv floor Eu Ev. destruct (Rle_or_lt (Rabs v) (Rabs u)) as [order | order].
  - apply ordered; auto. destruct floor; lra.
  - apply dot_swap, ordered; auto; [destruct floor; lra | lra].
Qed.

Lemma rounded_at_most : forall e x, (-1074 <= e)%Z -> x <= bpow radix2 e -> rnd x <= bpow radix2 e.
Proof.
  intros e x He H. rewrite <- (rounded_double (bpow radix2 e)) by (apply power_double, He).
  apply monotonic, H.
Qed.

Lemma finite_product : forall u, Rabs (rnd u) < bpow radix2 1024 -> Rabs u <= bpow radix2 1024.
Proof.
  intros u finite. apply Rnot_lt_le. intros large.
  rewrite rounded_abs in finite. apply Rlt_le, (rounded_at_least 1024) in large; [lra | lia].
Qed.

(* Decided's floor: a bound of at least smallest·reach has one of the products at least
   2^-903. *)
Lemma dot_floor : forall u v, let p := rnd u in let q := rnd v in
  smallest * reach <= rnd (rnd (rnd (Rabs p + Rabs q) + Rabs (rnd (p + q))) * reach) ->
  bpow radix2 (-903) <= Rabs u \/ bpow radix2 (-903) <= Rabs v.
Proof.
  intros u v p q floor. apply NNPP. intros small. apply not_or_and in small.
  destruct small as [Su Sv]. apply Rnot_le_lt in Su, Sv.
  assert (Hp : Rabs p <= bpow radix2 (-903)) by (unfold p; rewrite rounded_abs; apply rounded_at_most; lra || lia).
  assert (Hq : Rabs q <= bpow radix2 (-903)) by (unfold q; rewrite rounded_abs; apply rounded_at_most; lra || lia).
  assert (two : bpow radix2 (-903) + bpow radix2 (-903) = bpow radix2 (-902)).
  { replace (-902)%Z with (1 + -903)%Z by ring. rewrite bpow_plus. change (bpow radix2 1) with 2. ring. }
  assert (four : bpow radix2 (-902) + bpow radix2 (-902) = bpow radix2 (-901)).
  { replace (-901)%Z with (1 + -902)%Z by ring. rewrite bpow_plus. change (bpow radix2 1) with 2. ring. }
  assert (Hproducts : rnd (Rabs p + Rabs q) <= bpow radix2 (-902)) by (apply rounded_at_most; lra || lia).
  assert (Hsum : Rabs (rnd (p + q)) <= bpow radix2 (-902)).
  { rewrite rounded_abs. apply rounded_at_most; [lia |].
    pose proof (Rabs_triang p q). lra. }
  assert (HB0 : rnd (rnd (Rabs p + Rabs q) + Rabs (rnd (p + q))) <= bpow radix2 (-901))
    by (apply rounded_at_most; lra || lia).
  assert (F : double (bpow radix2 (-901) * reach)).
  { replace (bpow radix2 (-901) * reach) with (float2R (Float2 1073741825 (-995))).
    - apply a_double; [simpl; lia | lia].
    - unfold reach, float2R, F2R. cbn [Defs.Fnum Defs.Fexp Fnum Fexp].
      replace (-995)%Z with (-901 + -94)%Z by ring. rewrite bpow_plus. ring. }
  assert (above : rnd (rnd (rnd (Rabs p + Rabs q) + Rabs (rnd (p + q))) * reach) <=
                  bpow radix2 (-901) * reach).
  { rewrite <- (rounded_double _ F). apply monotonic. apply Rmult_le_compat_r; [| exact HB0].
    pose proof reach_above. pose proof (bpow_ge_0 radix2 (-64)). lra. }
  assert (lower : bpow radix2 (-901) * reach < smallest * reach).
  { apply Rmult_lt_compat_r; [pose proof reach_above; pose proof (bpow_gt_0 radix2 (-64)); lra |].
    apply bpow_lt. lia. }
  lra.
Qed.

(* FastDotProduct (src/FastPath.h): each product as its double and its error, in either form;
   TwoSum's sum of the two doubles and its error; the tail, the errors summed; the bound, of
   the magnitudes of both products and of the sum; and Decided under its guards, where both
   products are finite. Then the x87's double, each product rounded to 64 bits and their sum
   too, is the low end. *)
Theorem fast_dot_product : forall a b c d pe qe, double a -> double b -> double c -> double d ->
  pe = fused_error a b \/ pe = split_error a b -> qe = fused_error c d \/ qe = split_error c d ->
  let p := rnd (a * b) in
  let q := rnd (c * d) in
  let sum := rnd (p + q) in
  let q1 := rnd (sum - p) in
  let se := rnd (rnd (p - rnd (sum - q1)) + rnd (q - q1)) in
  let tail := rnd (rnd (pe + qe) + se) in
  let products := rnd (Rabs p + Rabs q) in
  let bound := rnd (rnd (products + Rabs sum) * reach) in
  let low := rnd (sum + rnd (tail - bound)) in
  let high := rnd (sum + rnd (tail + bound)) in
  Rabs p < bpow radix2 1024 -> Rabs q < bpow radix2 1024 -> rnd (high - low) = 0 ->
  smallest * reach <= bound ->
  rnd (x87 (x87 (a * b) + x87 (c * d))) = low.
Proof.
  intros a b c d pe qe Fa Fb Fc Fd Epe Eqe p q sum q1 se tail products bound low high
         Fp Fq ends floor.
  assert (Hse : se = p + q - sum).
  { assert (exact : sum + se = p + q)
      by exact (two_sum p q (rounded_is_double _) (rounded_is_double _)).
    lra. }
  assert (errors : forall x y e, double x -> double y ->
                     e = fused_error x y \/ e = split_error x y -> product_error (x * y) e).
  { intros x y e Fx Fy [-> | ->]; [apply fused_product_error | apply split_product_error; trivial]. }
  pose proof (dot_everywhere (a * b) (c * d) pe qe (finite_product _ Fp) (finite_product _ Fq)
                (dot_floor (a * b) (c * d) floor) (errors a b pe Fa Fb Epe) (errors c d qe Fc Fd Eqe))
    as within.
  unfold dot_within, Symmetry.dot, Symmetry.x87_dot in within. cbv zeta in within.
  cbn [fst snd] in within. fold p q sum in within. rewrite <- Hse in within.
  fold tail products bound in within.
  assert (same : low = high) by (symmetry; apply agree; trivial; apply rounded_is_double).
  exact (decided sum tail bound _ within same).
Qed.

(* The interval [-m·2^e, m·2^e]. *)
Definition plus_minus m e := makepairF (Float2 (- m) e) (Float2 m e).

(* What DotQuotient.g claims, in its terms: the dividend and the divisor in units of their
   Z's, Zn = K·Zd and Zd, and each rounding within 2^-53 of exact and f besides. *)
Definition quotient_claim K Zd bn sd d8 sg dd nu en ed d7 f7 d1 f1 d0 f0 d2 f2 tn d3 f3 td
  d4 f4 d5 f5 d6 f6 d9 f9 d10 f10 :=
  let Zn := K * Zd in
  let N := Zn * (nu + en) in let ds := Zn * sg in let dt := Zn * ((nu - sg) + tn) in
  let B0 := Zn * bn in
  let D := Zd * (dd + ed) in let dvs := Zd * sd in let dvt := Zd * ((dd - sd) + td) in
  let X := x87 (N / D) in
  let q := rnd (ds / dvs) in
  let product := (q * dvs) * (1 + d7) + f7 in
  let pe := (q * dvs - product) * (1 + d0) + f0 in
  let m1 := (ds - product) * (1 + d1) + f1 in
  let m2 := (m1 - pe) * (1 + d2) + f2 in
  let m3 := (m2 + dt) * (1 + d3) + f3 in
  let m4 := (q * dvt) * (1 + d4) + f4 in
  let m5 := (m3 - m4) * (1 + d5) + f5 in
  let r := (1 / dvs) * (1 + d8) in
  let c := (m5 * r) * (1 + d6) + f6 in
  let b1 := rnd (B0 * reach) in let b2 := rnd (b1 * r) in
  let b3 := rnd (Rabs q * (3 * reach)) in
  let bound := rnd (b2 + b3) in
  let lo := (c - bound) * (1 + d9) + f9 in let hi := (c + bound) * (1 + d10) + f10 in
  float2R (Float2 1073741825 (-994)) <= bound -> claimed X q lo hi bound.

Lemma quotient_certificate : forall K Zd bn sd d8 sg dd nu en ed d7 f7 d1 f1 d0 f0 d2 f2 tn d3 f3
  td d4 f4 d5 f5 d6 f6 d9 f9 d10 f10,
  BND K (makepairF (Float2 1 (-1930)) (Float2 1 1930)) ->
  BND Zd (makepairF (Float2 1 (-903)) (Float2 1 1002)) ->
  BND (K * Zd) (makepairF (Float2 1 (-903)) (Float2 1 1026)) ->
  BND nu (makepairF (Float2 0 0) (Float2 1 0)) ->
  BND en (plus_minus 4294967297 (-96)) -> BND ed (plus_minus 4294967297 (-96)) ->
  BND sg (makepairF (Float2 0 0) (Float2 1125899906842625 (-50))) ->
  BND (sg - nu) (plus_minus 1 (-51)) -> BND (sd - dd) (plus_minus 1 (-51)) ->
  BND tn (plus_minus 1 (-100)) -> BND td (plus_minus 1 (-100)) ->
  BND bn (makepairF (Float2 1125899906842623 (-50)) (Float2 562949953421313 (-49))) ->
  BND dd (makepairF (Float2 4503599627370495 (-53)) (Float2 4503599627370497 (-53))) ->
  BND d0 (plus_minus 1 (-53)) -> BND d1 (plus_minus 1 (-53)) -> BND d2 (plus_minus 1 (-53)) -> BND d3 (plus_minus 1 (-53)) ->
  BND d4 (plus_minus 1 (-53)) -> BND d5 (plus_minus 1 (-53)) -> BND d6 (plus_minus 1 (-53)) -> BND d7 (plus_minus 1 (-53)) ->
  BND d8 (plus_minus 1 (-53)) -> BND d9 (plus_minus 1 (-53)) -> BND d10 (plus_minus 1 (-53)) ->
  BND f0 (plus_minus 7 (-1075)) -> BND f1 (plus_minus 1 (-1075)) -> BND f2 (plus_minus 1 (-1075)) ->
  BND f3 (plus_minus 1 (-1075)) -> BND f4 (plus_minus 1 (-1075)) -> BND f5 (plus_minus 1 (-1075)) ->
  BND f6 (plus_minus 1 (-1075)) -> BND f7 (plus_minus 1 (-1075)) -> BND f9 (plus_minus 1 (-1075)) ->
  BND f10 (plus_minus 1 (-1075)) ->
  quotient_claim K Zd bn sd d8 sg dd nu en ed d7 f7 d1 f1 d0 f0 d2 f2 tn d3 f3 td
    d4 f4 d5 f5 d6 f6 d9 f9 d10 f10.
Proof.
  intros. unfold quotient_claim, claimed. cbv zeta. intros floor h.
  apply (DotQuotient.l1 K Zd bn sd d8 sg dd nu en ed d7 f7 d1 f1 d0 f0 d2 f2 tn d3 f3 td d4 f4
           d5 f5 d6 f6 d9 f9 d10 f10).
  split; [repeat split; first [assumption | match goal with
    H : BND _ _ |- _ => first [exact (proj1 H) | exact (proj2 H)] end] | find h].
Qed.

Lemma abs_within : forall x m e, Rabs x <= IZR m * bpow radix2 e -> BND x (plus_minus m e).
Proof.
  intros x m e H. unfold plus_minus, BND. simpl lower. simpl upper. apply within. exact H.
Qed.

(* FastDotQuotient's steps from the two dot products on, and what they give where Decided
   decides: the x87's double of X. *)
Definition quotient_answers ds dt B0 dvs dvt pe X :=
  let q := rnd (ds / dvs) in
  error_of (q * dvs) pe (7 * tiny) ->
  let product := rnd (q * dvs) in
  let r := rnd (1 / dvs) in
  let correction := rnd (rnd (rnd (rnd (rnd (ds - product) - pe) + dt) - rnd (q * dvt)) * r) in
  let bound := rnd (rnd (rnd (B0 * reach) * r) + rnd (Rabs q * (3 * reach))) in
  let low := rnd (q + rnd (correction - bound)) in
  let high := rnd (q + rnd (correction + bound)) in
  rnd (high - low) = 0 -> smallest * reach <= bound -> rnd (x87 X) = low.

(* The quotient's decision, for a dividend and a divisor given as the DotProduct scripts prove
   them: the dividend's sum ds, tail dt, magnitudes B0, exact value Dn and x87's value Xn,
   in units of Zn, not negative; the divisor's in units of Zd, both products positive. *)
Lemma quotient_core : forall ds dt B0 Dn Xn Zn dvs dvt B0d Dd Xd Zd pe,
  units Zn Dn Xn ds dt B0 some_share -> units Zd Dd Xd dvs dvt B0d half_share ->
  smallest <= dvs <= bpow radix2 1000 ->
  quotient_answers ds dt B0 dvs dvt pe (Xn / Xd).
Proof.
  intros ds dt B0 Dn Xn Zn dvs dvt B0d Dd Xd Zd pe Un Ud Hdvs. unfold quotient_answers. cbv zeta.
  intros Epe ends floor. set (q := rnd (ds / dvs)) in *.
  destruct Un as (En & Nu & Sg & Sg1 & Tn & Bn & Zn_range).
  destruct Ud as (Ed & Dd_share & Sd & _ & Td & _ & Zd_range).
  unfold smallest in Hdvs.
  assert (Zn_low : bpow radix2 (-903) <= Zn /\ Zn <= bpow radix2 1026).
  { unfold BND in Zn_range. simpl lower in Zn_range. simpl upper in Zn_range.
    rewrite !float_value in Zn_range. change (IZR 1) with 1 in Zn_range. lra. }
  assert (Zd_low : bpow radix2 (-903) <= Zd).
  { unfold BND in Zd_range. simpl lower in Zd_range. rewrite float_value in Zd_range.
    change (IZR 1) with 1 in Zd_range. lra. }
  pose proof (bpow_gt_0 radix2 (-903)) as P903.
  assert (Zn_pos : 0 < Zn) by lra. assert (Zd_pos : 0 < Zd) by lra.
  assert (share : / 4 <= dvs / Zd).
  { replace (dvs / Zd) with (Dd / Zd + (dvs - Dd) / Zd) by (field; lra).
    unfold half_share, BND in Dd_share, Sd. simpl lower in Dd_share, Sd.
    rewrite float_value in Dd_share, Sd. simpl bpow in Dd_share, Sd. lra. }
  assert (Zd_high : Zd <= bpow radix2 1002).
  { replace 1002%Z with (2 + 1000)%Z by ring. rewrite bpow_plus.
    change (bpow radix2 2) with 4.
    assert (dvs / Zd * Zd = dvs) by (field; lra). nra. }
  set (K := Zn / Zd).
  assert (HK : BND K (makepairF (Float2 1 (-1930)) (Float2 1 1930))).
  { unfold BND. simpl lower. simpl upper. rewrite !float_value. change (IZR 1) with 1.
    unfold K. split.
    - apply (Rmult_le_reg_r Zd); [lra |]. replace (Zn / Zd * Zd) with Zn by (field; lra).
      rewrite Rmult_1_l. apply Rle_trans with (bpow radix2 (-1930) * bpow radix2 1002).
      + apply Rmult_le_compat_l; [apply bpow_ge_0 | exact Zd_high].
      + rewrite <- bpow_plus. apply Rle_trans with (bpow radix2 (-903)); [apply bpow_le; lia | lra].
    - apply (Rmult_le_reg_r Zd); [lra |]. replace (Zn / Zd * Zd) with Zn by (field; lra).
      rewrite Rmult_1_l. apply Rle_trans with (bpow radix2 1026); [lra |].
      apply Rle_trans with (bpow radix2 1930 * bpow radix2 (-903)).
      + rewrite <- bpow_plus. apply bpow_le. lia.
      + apply Rmult_le_compat_l; [apply bpow_ge_0 | exact Zd_low]. }
  assert (KZd : K * Zd = Zn) by (unfold K; field; lra).
  assert (HZd : BND Zd (makepairF (Float2 1 (-903)) (Float2 1 1002))).
  { unfold BND. simpl lower. simpl upper. rewrite !float_value. change (IZR 1) with 1. lra. }
  assert (HZn : BND (K * Zd) (makepairF (Float2 1 (-903)) (Float2 1 1026))) by (rewrite KZd; exact Zn_range).
  assert (difference : forall x y Z, 0 < Z -> (x - y) / Z = x / Z - y / Z) by (intros; field; lra).
  rewrite difference in Sg, Sd by lra.
  (* Each rounding within 2^-53 of exact and 2^-1075 besides. *)
  assert (half : forall d, Rabs d <= bpow radix2 (-53) -> BND d (plus_minus 1 (-53)))
    by (intros; apply abs_within; change (IZR 1) with 1; lra).
  assert (least : forall f, Rabs f <= tiny -> BND f (plus_minus 1 (-1075)))
    by (intros; apply abs_within; change (IZR 1) with 1; unfold tiny in *; lra).
  destruct Epe as (d0 & f0 & Hd0 & Hf0 & ->).
  destruct (rounded_within (q * dvs)) as (d7 & f7 & Hd7 & Hf7 & E7). rewrite E7 in *.
  set (product := q * dvs * (1 + d7) + f7) in *.
  set (pe := (q * dvs - product) * (1 + d0) + f0) in *.
  destruct (rounded_within (ds - product)) as (d1 & f1 & Hd1 & Hf1 & E1). rewrite E1 in *.
  set (m1 := (ds - product) * (1 + d1) + f1) in *.
  destruct (rounded_within (m1 - pe)) as (d2 & f2 & Hd2 & Hf2 & E2). rewrite E2 in *.
  set (m2 := (m1 - pe) * (1 + d2) + f2) in *.
  destruct (rounded_within (m2 + dt)) as (d3 & f3 & Hd3 & Hf3 & E3). rewrite E3 in *.
  set (m3 := (m2 + dt) * (1 + d3) + f3) in *.
  destruct (rounded_within (q * dvt)) as (d4 & f4 & Hd4 & Hf4 & E4). rewrite E4 in *.
  set (m4 := q * dvt * (1 + d4) + f4) in *.
  destruct (rounded_within (m3 - m4)) as (d5 & f5 & Hd5 & Hf5 & E5). rewrite E5 in *.
  set (m5 := (m3 - m4) * (1 + d5) + f5) in *.
  destruct (Division.reciprocal dvs) as (d8 & Hd8 & E8).
  { pose proof (bpow_gt_0 radix2 (-900)).
    split; [lra | apply Rle_trans with (bpow radix2 1000); [lra | apply bpow_le; lia]]. }
  change (rounding_float rndNE 53 (-1074) (1 / dvs)) with (rnd (1 / dvs)) in E8.
  rewrite E8 in *. set (r := 1 / dvs * (1 + d8)) in *.
  destruct (rounded_within (m5 * r)) as (d6 & f6 & Hd6 & Hf6 & E6). rewrite E6 in *.
  set (c := m5 * r * (1 + d6) + f6) in *.
  set (bound := rnd (rnd (rnd (B0 * reach) * r) + rnd (Rabs q * (3 * reach)))) in *.
  destruct (rounded_within (c - bound)) as (d9 & f9 & Hd9 & Hf9 & E9).
  destruct (rounded_within (c + bound)) as (d10 & f10 & Hd10 & Hf10 & E10).
  pose proof (quotient_certificate K Zd (B0 / Zn) (dvs / Zd) d8 (ds / Zn) (Dd / Zd) (Dn / Zn)
    ((Xn - Dn) / Zn) ((Xd - Dd) / Zd) d7 f7 d1 f1 d0 f0 d2 f2 ((dt - (Dn - ds)) / Zn) d3 f3
    ((dvt - (Dd - dvs)) / Zd) d4 f4 d5 f5 d6 f6 d9 f9 d10 f10 HK HZd HZn Nu En Ed Sg1 Sg Sd Tn Td
    Bn Dd_share (half _ Hd0) (half _ Hd1) (half _ Hd2) (half _ Hd3) (half _ Hd4) (half _ Hd5)
    (half _ Hd6) (half _ Hd7) (half _ Hd8) (half _ Hd9) (half _ Hd10)) as Q.
  assert (seven : BND f0 (plus_minus 7 (-1075))) by (apply abs_within; unfold tiny in Hf0; exact Hf0).
  specialize (Q seven (least _ Hf1) (least _ Hf2) (least _ Hf3) (least _ Hf4) (least _ Hf5)
    (least _ Hf6) (least _ Hf7) (least _ Hf9) (least _ Hf10)).
  unfold quotient_claim in Q. cbv zeta in Q. rewrite KZd in Q.
  replace (Zn * (Dn / Zn + (Xn - Dn) / Zn)) with Xn in Q by (field; lra).
  replace (Zn * (ds / Zn)) with ds in Q by (field; lra).
  replace (Zn * (Dn / Zn - ds / Zn + (dt - (Dn - ds)) / Zn)) with dt in Q by (field; lra).
  replace (Zn * (B0 / Zn)) with B0 in Q by (field; lra).
  replace (Zd * (Dd / Zd + (Xd - Dd) / Zd)) with Xd in Q by (field; lra).
  replace (Zd * (dvs / Zd)) with dvs in Q by (field; lra).
  replace (Zd * (Dd / Zd - dvs / Zd + (dvt - (Dd - dvs)) / Zd)) with dvt in Q by (field; lra).
  fold q product pe m1 m2 m3 m4 m5 r c bound in Q.
  rewrite <- E9, <- E10 in Q.
  assert (least_bound : float2R (Float2 1073741825 (-994)) = smallest * reach).
  { unfold smallest, reach. rewrite !float_value. replace (-994)%Z with (-900 + -94)%Z by ring.
    rewrite bpow_plus. ring. }
  rewrite least_bound in Q. specialize (Q floor).
  assert (positive : 0 < bound).
  { apply Rlt_le_trans with (smallest * reach); [| exact floor].
    apply Rmult_lt_0_compat; [apply bpow_gt_0 |].
    pose proof reach_above. pose proof (bpow_gt_0 radix2 (-64)). lra. }
  pose proof (between _ _ _ _ _ positive Q) as within_ends.
  assert (same : rnd (q + rnd (c - bound)) = rnd (q + rnd (c + bound)))
    by (symmetry; apply agree; trivial; apply rounded_is_double).
  exact (decided q c bound _ within_ends same).
Qed.

Lemma rnd_neg : forall x, rnd (- x) = - rnd x.
Proof. exact (Symmetry.rounding_symmetric 53 (-1074)). Qed.

Ltac negations :=
  repeat match goal with
  | |- context [rnd (- ?x)] => rewrite (rnd_neg x)
  | |- context [x87 (- ?x)] => rewrite (Symmetry.rounding_symmetric 64 (-16445) x)
  | |- context [- ?a / ?b] => replace (- a / b) with (- (a / b)) by (unfold Rdiv; ring)
  | |- context [- ?a * ?b] => replace (- a * b) with (- (a * b)) by ring
  | |- context [- ?a - - ?b] => replace (- a - - b) with (- (a - b)) by ring
  | |- context [- ?a + - ?b] => replace (- a + - b) with (- (a + b)) by ring
  | |- context [- ?a - ?b] => replace (- a - b) with (- (a + b)) by ring
  | |- context [- ?a + ?b] => replace (- a + b) with (- (a - b)) by ring
  | |- context [Rabs (- ?a)] => rewrite (Rabs_Ropp a)
  | |- context [?a - - ?b] => replace (a - - b) with (a + b) by ring
  end.

(* The same for a dividend of either sign: its sign changed, every step of the quotient
   changes sign, and the two ends change places. *)
Lemma quotient_signed : forall ds dt B0 Dn Xn Zn dvs dvt B0d Dd Xd Zd pe sign,
  sign = 1 \/ sign = -1 ->
  units Zn (sign * Dn) (sign * Xn) (sign * ds) (sign * dt) B0 some_share ->
  units Zd Dd Xd dvs dvt B0d half_share ->
  smallest <= dvs <= bpow radix2 1000 ->
  quotient_answers ds dt B0 dvs dvt pe (Xn / Xd).
Proof.
  intros ds dt B0 Dn Xn Zn dvs dvt B0d Dd Xd Zd pe sign [-> | ->] Un Ud Hdvs.
  - rewrite !Rmult_1_l in Un. exact (quotient_core ds dt B0 Dn Xn Zn dvs dvt B0d Dd Xd Zd pe Un Ud Hdvs).
  - unfold quotient_answers. cbv zeta. intros Epe ends floor.
    replace (-1 * Dn) with (- Dn) in Un by ring. replace (-1 * Xn) with (- Xn) in Un by ring.
    replace (-1 * ds) with (- ds) in Un by ring. replace (-1 * dt) with (- dt) in Un by ring.
    pose proof (quotient_core (- ds) (- dt) B0 (- Dn) (- Xn) Zn dvs dvt B0d Dd Xd Zd (- pe)
                  Un Ud Hdvs) as N.
    unfold quotient_answers in N. cbv zeta in N. revert N. negations. intros N.
    set (q := rnd (ds / dvs)) in *.
    set (c := rnd (rnd (rnd (rnd (rnd (ds - rnd (q * dvs)) - pe) + dt) - rnd (q * dvt)) *
                   rnd (1 / dvs))) in *.
    set (bound := rnd (rnd (rnd (B0 * reach) * rnd (1 / dvs)) + rnd (Rabs q * (3 * reach)))) in *.
    assert (same : rnd (q + rnd (c - bound)) = rnd (q + rnd (c + bound)))
      by (symmetry; apply agree; trivial; apply rounded_is_double).
    assert (H : - rnd (x87 (Xn / Xd)) = - rnd (q + rnd (c + bound))).
    { apply N; trivial.
      - apply error_opposite in Epe. exact Epe.
      - rewrite same, Rminus_diag_eq by reflexivity. rewrite round_0 by apply valid_rnd_N. ring. }
    rewrite same. lra.
Qed.

(* What the DotProduct scripts prove of a dot product in units of Z, for every sign and order
   of its products: of the dot product, or of it with its sign changed. *)
Definition signed_units u v pe qe :=
  let parts := Symmetry.dot (rnd u) (rnd v) pe qe in
  let sum := fst (fst parts) in let tail := snd (fst parts) in
  let B0 := rnd (snd parts + Rabs sum) in
  exists Z sign, (sign = 1 \/ sign = -1) /\
    units Z (sign * (u + v)) (sign * Symmetry.x87_dot u v) (sign * sum) (sign * tail) B0
      some_share.

Lemma signed_everywhere : forall u v pe qe, Rabs u <= bpow radix2 1024 ->
  Rabs v <= bpow radix2 1024 ->
  bpow radix2 (-903) <= Rabs u \/ bpow radix2 (-903) <= Rabs v ->
  product_error u pe -> product_error v qe -> signed_units u v pe qe.
Proof.
  assert (ordered : forall u v pe qe, Rabs u <= bpow radix2 1024 -> bpow radix2 (-903) <= Rabs u ->
            Rabs v <= Rabs u -> product_error u pe -> product_error v qe -> signed_units u v pe qe).
  { intros u v pe qe high low order Eu Ev. destruct (Rle_or_lt 0 u) as [P | N].
    - rewrite (Rabs_pos_eq u P) in high, low, order.
      destruct (dot_ordered u v pe qe (conj low high) order Eu Ev) as [_ [Z U]].
      exists Z, 1. split; [left; reflexivity |]. rewrite !Rmult_1_l.
      apply (units_share _ _ _ _ _ _ _ _ (fun s H => proj1 H) U).
    - rewrite (Rabs_left u N) in high, low, order.
      assert (order' : Rabs (- v) <= - u) by (rewrite Rabs_Ropp; exact order).
      destruct (dot_ordered (- u) (- v) (- pe) (- qe) (conj low high) order'
                  (product_opposite _ _ Eu) (product_opposite _ _ Ev)) as [_ [Z U]].
      rewrite (Symmetry.rounding_symmetric 53 (-1074) u),
        (Symmetry.rounding_symmetric 53 (-1074) v) in U.
      destruct (Symmetry.dot_symmetric (rnd u) (rnd v) pe qe u v) as [_ [_ [Nd Nx]]].
      rewrite Nd, Nx in U. cbn [fst snd] in U. rewrite Rabs_Ropp in U.
      unfold signed_units. cbv zeta. exists Z, (-1). split; [right; reflexivity |].
      replace (-1 * (u + v)) with (- u + - v) by ring.
      replace (-1 * Symmetry.x87_dot u v) with (- Symmetry.x87_dot u v) by ring.
      replace (-1 * fst (fst (Symmetry.dot (rnd u) (rnd v) pe qe)))
        with (- fst (fst (Symmetry.dot (rnd u) (rnd v) pe qe))) by ring.
      replace (-1 * snd (fst (Symmetry.dot (rnd u) (rnd v) pe qe)))
        with (- snd (fst (Symmetry.dot (rnd u) (rnd v) pe qe))) by ring.
      apply (units_share _ _ _ _ _ _ _ _ (fun s H => proj1 H) U). }
  intros u v pe qe Hu Hv floor Eu Ev. destruct (Rle_or_lt (Rabs v) (Rabs u)) as [order | order].
  - apply ordered; auto. destruct floor; lra.
  - assert (swapped : signed_units v u qe pe) by (apply ordered; auto; [destruct floor; lra | lra]).
    unfold signed_units in *.
    destruct (Symmetry.dot_symmetric (rnd u) (rnd v) pe qe u v) as [S [X _]].
    rewrite S, X, Rplus_comm in swapped. exact swapped.
Qed.

(* And a sum of two squares, both products positive: D's share about 1/2. *)
Lemma squares_units : forall u v pe qe, 0 <= u -> 0 <= v ->
  u <= bpow radix2 1024 -> v <= bpow radix2 1024 ->
  bpow radix2 (-903) <= u \/ bpow radix2 (-903) <= v ->
  product_error u pe -> product_error v qe ->
  let parts := Symmetry.dot (rnd u) (rnd v) pe qe in
  let sum := fst (fst parts) in let tail := snd (fst parts) in
  let B0 := rnd (snd parts + Rabs sum) in
  exists Z, units Z (u + v) (Symmetry.x87_dot u v) sum tail B0 half_share.
Proof.
  intros u v pe qe Pu Pv Hu Hv floor Eu Ev. cbv zeta.
  destruct (Rle_or_lt v u) as [order | order].
  - destruct (dot_ordered u v pe qe) as [_ [Z U]]; trivial;
      [destruct floor; lra | rewrite Rabs_pos_eq; lra |].
    exists Z. apply (units_share _ _ _ _ _ _ _ _ (fun s H => proj2 H Pv) U).
  - destruct (dot_ordered v u qe pe) as [_ [Z U]]; trivial;
      [destruct floor; lra | rewrite Rabs_pos_eq; lra |].
    destruct (Symmetry.dot_symmetric (rnd u) (rnd v) pe qe u v) as [S [X _]].
    rewrite S, X, Rplus_comm in U.
    exists Z. apply (units_share _ _ _ _ _ _ _ _ (fun s H => proj2 H Pu) U).
Qed.

(* The dividend's guard: magnitudes of at least smallest have a product of at least 2^-903. *)
Lemma products_floor : forall u v, smallest <= rnd (Rabs (rnd u) + Rabs (rnd v)) ->
  bpow radix2 (-903) <= Rabs u \/ bpow radix2 (-903) <= Rabs v.
Proof.
  intros u v floor. apply NNPP. intros small. apply not_or_and in small.
  destruct small as [Su Sv]. apply Rnot_le_lt in Su, Sv.
  assert (Hp : Rabs (rnd u) <= bpow radix2 (-903))
    by (rewrite rounded_abs; apply rounded_at_most; lra || lia).
  assert (Hq : Rabs (rnd v) <= bpow radix2 (-903))
    by (rewrite rounded_abs; apply rounded_at_most; lra || lia).
  assert (two : bpow radix2 (-903) + bpow radix2 (-903) = bpow radix2 (-902)).
  { replace (-902)%Z with (1 + -903)%Z by ring. rewrite bpow_plus. change (bpow radix2 1) with 2. ring. }
  assert (rnd (Rabs (rnd u) + Rabs (rnd v)) <= bpow radix2 (-902))
    by (apply rounded_at_most; lra || lia).
  assert (bpow radix2 (-902) < smallest) by (apply bpow_lt; lia).
  lra.
Qed.

(* The divisor's guards: a sum of two squares between smallest and 2^1000 has both at most
   2^1024, and one at least 2^-903. *)
Lemma squares_range : forall u v, 0 <= u -> 0 <= v ->
  smallest <= rnd (rnd u + rnd v) -> rnd (rnd u + rnd v) <= bpow radix2 1000 ->
  u <= bpow radix2 1024 /\ v <= bpow radix2 1024 /\
  (bpow radix2 (-903) <= u \/ bpow radix2 (-903) <= v).
Proof.
  intros u v Pu Pv floor ceiling.
  assert (Ru : 0 <= rnd u) by (apply rounded_nonnegative, Pu).
  assert (Rv : 0 <= rnd v) by (apply rounded_nonnegative, Pv).
  assert (below : forall w, 0 <= w -> rnd w <= rnd (rnd u + rnd v) -> w <= bpow radix2 1024).
  { intros w Pw H. apply Rnot_lt_le. intros large.
    apply Rlt_le, (rounded_at_least 1024) in large; [| lia].
    assert (bpow radix2 1000 < bpow radix2 1024) by (apply bpow_lt; lia). lra. }
  split; [| split].
  - apply below; trivial. rewrite <- (rounded_double (rnd u)) at 1 by apply rounded_is_double.
    apply monotonic. lra.
  - apply below; trivial. rewrite <- (rounded_double (rnd v)) at 1 by apply rounded_is_double.
    apply monotonic. lra.
  - destruct (products_floor u v) as [H | H].
    + rewrite !Rabs_pos_eq by trivial.
      apply Rle_trans with (rnd (rnd u + rnd v)); [exact floor |]. apply Req_le. reflexivity.
    + left. rewrite Rabs_pos_eq in H by trivial. exact H.
    + right. rewrite Rabs_pos_eq in H by trivial. exact H.
Qed.

Definition largest_divisor := bpow radix2 1000.

(* FastDotQuotient (src/FastPath.h): the dividend's and the divisor's dot products as
   FastDotProduct has them, each product's error in either form; the quotient of their sums,
   its product with the divisor's sum and that product's error in either form; the
   correction, by the divisor's reciprocal, and the bound; under the code's guards: the
   divisor between smallest and largest_divisor, the dividend's magnitudes at least smallest,
   both of its products finite, and Decided. Then the x87's double, the dividend and the
   divisor each as the x87 makes them and their quotient rounded to 64 bits, is the low end. *)
Theorem fast_dot_quotient : forall a b c d nRe nIm pe1 qe1 pe2 qe2 pe,
  double a -> double b -> double c -> double d -> double nRe -> double nIm ->
  pe1 = fused_error a b \/ pe1 = split_error a b ->
  qe1 = fused_error c d \/ qe1 = split_error c d ->
  pe2 = fused_error nRe nRe \/ pe2 = split_error nRe nRe ->
  qe2 = fused_error nIm nIm \/ qe2 = split_error nIm nIm ->
  let p1 := rnd (a * b) in
  let q1 := rnd (c * d) in
  let ds := rnd (p1 + q1) in
  let b1 := rnd (ds - p1) in
  let se1 := rnd (rnd (p1 - rnd (ds - b1)) + rnd (q1 - b1)) in
  let dt := rnd (rnd (pe1 + qe1) + se1) in
  let products := rnd (Rabs p1 + Rabs q1) in
  let p2 := rnd (nRe * nRe) in
  let q2 := rnd (nIm * nIm) in
  let dvs := rnd (p2 + q2) in
  let b2 := rnd (dvs - p2) in
  let se2 := rnd (rnd (p2 - rnd (dvs - b2)) + rnd (q2 - b2)) in
  let dvt := rnd (rnd (pe2 + qe2) + se2) in
  let quotient := rnd (ds / dvs) in
  pe = fused_error quotient dvs \/ pe = split_error quotient dvs ->
  let product := rnd (quotient * dvs) in
  let reciprocal := rnd (1 / dvs) in
  let correction :=
    rnd (rnd (rnd (rnd (rnd (ds - product) - pe) + dt) - rnd (quotient * dvt)) * reciprocal) in
  let bound := rnd (rnd (rnd (rnd (products + Rabs ds) * reach) * reciprocal) +
                    rnd (Rabs quotient * (3 * reach))) in
  let low := rnd (quotient + rnd (correction - bound)) in
  let high := rnd (quotient + rnd (correction + bound)) in
  Rabs p1 < bpow radix2 1024 -> Rabs q1 < bpow radix2 1024 ->
  smallest <= dvs -> dvs <= largest_divisor -> smallest <= products ->
  rnd (high - low) = 0 -> smallest * reach <= bound ->
  rnd (x87 (x87 (x87 (a * b) + x87 (c * d)) / x87 (x87 (nRe * nRe) + x87 (nIm * nIm)))) = low.
Proof.
  intros a b c d nRe nIm pe1 qe1 pe2 qe2 pe Fa Fb Fc Fd Fr Fi E1 E2 E3 E4 p1 q1 ds b1 se1 dt
         products p2 q2 dvs b2 se2 dvt quotient E5 product reciprocal correction bound low high
         Fp Fq small large floor ends bounded.
  assert (Hse1 : se1 = p1 + q1 - ds).
  { assert (exact : ds + se1 = p1 + q1)
      by exact (two_sum p1 q1 (rounded_is_double _) (rounded_is_double _)). lra. }
  assert (Hse2 : se2 = p2 + q2 - dvs).
  { assert (exact : dvs + se2 = p2 + q2)
      by exact (two_sum p2 q2 (rounded_is_double _) (rounded_is_double _)). lra. }
  assert (errors : forall x y e, double x -> double y ->
                     e = fused_error x y \/ e = split_error x y -> product_error (x * y) e).
  { intros x y e Fx Fy [-> | ->]; [apply fused_product_error | apply split_product_error; trivial]. }
  destruct (signed_everywhere (a * b) (c * d) pe1 qe1 (finite_product _ Fp) (finite_product _ Fq)
              (products_floor _ _ floor) (errors a b pe1 Fa Fb E1) (errors c d qe1 Fc Fd E2))
    as (Zn & sign & Hsign & Un).
  assert (squares : 0 <= nRe * nRe /\ 0 <= nIm * nIm) by (split; apply Rle_0_sqr).
  destruct squares as [Sr Si].
  destruct (squares_range (nRe * nRe) (nIm * nIm) Sr Si small large) as (Hr & Hi & Hfloor).
  destruct (squares_units (nRe * nRe) (nIm * nIm) pe2 qe2 Sr Si Hr Hi Hfloor
              (errors nRe nRe pe2 Fr Fr E3) (errors nIm nIm qe2 Fi Fi E4)) as (Zd & Ud).
  unfold Symmetry.dot in Un, Ud. cbn [fst snd] in Un, Ud.
  fold p1 q1 ds in Un. fold p2 q2 dvs in Ud. rewrite <- Hse1 in Un. rewrite <- Hse2 in Ud.
  fold dt products in Un. fold dvt in Ud.
  assert (Epe : error_of (quotient * dvs) pe (7 * tiny))
    by exact (proj1 (errors quotient dvs pe (rounded_is_double _) (rounded_is_double _) E5)).
  exact (quotient_signed ds dt (rnd (products + Rabs ds)) (a * b + c * d)
           (Symmetry.x87_dot (a * b) (c * d)) Zn dvs dvt _ _ (Symmetry.x87_dot (nRe * nRe) (nIm * nIm))
           Zd pe sign Hsign Un Ud (conj small large) Epe ends bounded).
Qed.
