(* What each decision of the fast path (src/FastPath.h) gives, for every operand where the
   code's guards hold and the decision is taken: what the x87 gives, the operation rounded to
   64 bits and then to 53, or the root test's answer. Each theorem is stated over the code's own
   operations, as tests/model_test.cpp reads them, and uses its script's certificate: a
   certificate that claimed less, or rested on a premise, would not compose. Finiteness is the
   model's: a value at or beyond 2^1024 is an infinity, which the code's guards refuse (see the
   trust list in docs/proofs.md), so each theorem takes its values below 2^1024. *)
Require Import Reals Psatz Classical.
From Flocq Require Import Core Plus_error.
Require Import Gappa.Gappa_library.
From Quorvex Require Import ErrorFree Decided.
From Quorvex Require Halfway Exact Division Symmetry Compared OneRounding Quotient RootTest
  SquaredMagnitude DotProductSameSigns DotProductOppositeSigns DotProductCancelling DotQuotient
  InnerRing OuterRing.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).
Notation x87 := (rounding_float rndNE 64 (-16445)).
Notation double := (generic_format radix2 (FLT_exp (-1074) 53)).
Definition reach := float2R (Float2 1073741825 (-94)).  (* 0x1.00000004p-64 *)
Definition smallest := bpow radix2 (-900).  (* 0x1p-900 *)
Definition distance_reach := float2R (Float2 385 (-59)).  (* 0x1.81p-51 *)
Definition norm_reach := float2R (Float2 1025 (-62)).  (* 0x1.004p-52 *)

Local Instance double_precision : Prec_gt_0 53 := eq_refl.

Lemma valid_N : Valid_rnd rndNE.
Proof. apply valid_rnd_N. Qed.

Lemma a_double : forall m e, (Z.abs m < 2 ^ 53)%Z -> (-1074 <= e)%Z ->
  double (float2R (Float2 m e)).
Proof.
  intros m e Hm He. apply generic_format_FLT.
  apply (FLT_spec _ _ _ _ (Float radix2 m e)); simpl; trivial.
Qed.

Lemma rounded_abs : forall x, Rabs (rnd x) = rnd (Rabs x).
Proof.
  intros x. destruct (Rle_or_lt 0 x) as [H | H].
  - rewrite (Rabs_pos_eq x H). apply Rabs_pos_eq.
    rewrite <- (round_0 radix2 (FLT_exp (-1074) 53) rndNE). apply monotonic, H.
  - rewrite (Rabs_left x H), Rabs_left1.
    + change (- rnd x = ErrorFree.rnd (- x)). rewrite ErrorFree.symmetric. reflexivity.
    + rewrite <- (round_0 radix2 (FLT_exp (-1074) 53) rndNE). apply monotonic. lra.
Qed.

Lemma rounded_double : forall x, double x -> rnd x = x.
Proof. intros x F. apply round_generic; [apply valid_N | exact F]. Qed.

Lemma power : forall e, float2R (Float2 1 e) = bpow radix2 e.
Proof. intros e. apply F2R_bpow. Qed.

Lemma negative_power : forall e, float2R (Float2 (-1) e) = - bpow radix2 e.
Proof. intros e. unfold float2R, F2R. simpl. ring. Qed.

Lemma reach_value : reach = bpow radix2 (-64) + bpow radix2 (-94).
Proof.
  unfold reach, float2R, F2R. cbn [Defs.Fnum Defs.Fexp Fnum Fexp].
  replace (-64)%Z with (30 + -94)%Z by ring. rewrite bpow_plus.
  replace (IZR 1073741825) with (bpow radix2 30 + 1) by (simpl; rewrite <- plus_IZR; reflexivity).
  ring.
Qed.

Lemma power_double : forall e, (-1074 <= e)%Z -> double (bpow radix2 e).
Proof.
  intros e He. apply generic_format_bpow. unfold FLT_exp. lia.
Qed.

(* 0 <= a / b, b positive: 0 <= a. *)
Lemma numerator : forall a b, 0 < b -> 0 <= a / b -> 0 <= a.
Proof.
  intros a b Hb H. replace a with (a / b * b) by (field; lra).
  apply Rmult_le_pos; lra.
Qed.

(* What a certificate of Gappa claims, in the form of OneRounding.g's and Quotient.g's: for s in
   [2^-901, 2^1024] or its opposite, the x87's value lies between the two ends, relative to the
   bound: its negation is what the certificate refutes. *)
Definition in_range s :=
  BND s (makepairF (Float2 1 (-901)) (Float2 1 1024)) \/
  BND s (makepairF (Float2 (-1) 1024) (Float2 (-1) (-901))).
Definition claimed X x lo hi bound :=
  ~ (~ BND ((X - (x + lo)) / bound) (makepairF (Float2 0 0) (Float2 1 1)) \/
     ~ BND ((x + hi - X) / bound) (makepairF (Float2 0 0) (Float2 1 1))).

Lemma range : forall s, bpow radix2 (-901) <= Rabs s <= bpow radix2 1024 -> in_range s.
Proof.
  intros s range. unfold in_range, BND. simpl lower. simpl upper.
  rewrite !power, !negative_power.
  destruct (Rle_or_lt 0 s) as [P | N].
  - left. rewrite Rabs_pos_eq in range by exact P. exact range.
  - right. rewrite Rabs_left in range by exact N. lra.
Qed.

Lemma between : forall X x lo hi bound, 0 < bound -> claimed X x lo hi bound ->
  x + lo <= X <= x + hi.
Proof.
  intros X x lo hi bound positive claim.
  unfold claimed in claim. apply not_or_and in claim.
  destruct claim as [low high]. apply NNPP in low, high.
  unfold BND in low, high. simpl lower in low, high.
  replace (float2R (Float2 0 0)) with 0 in low, high by (unfold float2R, F2R; simpl; ring).
  destruct low as [low _]. destruct high as [high _].
  apply numerator in low; [| exact positive]. apply numerator in high; [| exact positive]. lra.
Qed.

(* A bound of |rnd s|·reach, rounded, for s of at least 2^-901. *)
Lemma bound_positive : forall s, bpow radix2 (-901) <= Rabs s -> 0 < rnd (Rabs (rnd s) * reach).
Proof.
  intros s big.
  apply Rlt_le_trans with (bpow radix2 (-1074)); [apply bpow_gt_0 |].
  rewrite <- (rounded_double (bpow radix2 (-1074))) by (apply power_double; lia).
  apply monotonic.
  assert (Hx : bpow radix2 (-901) <= Rabs (rnd s)).
  { rewrite rounded_abs.
    rewrite <- (rounded_double (bpow radix2 (-901))) by (apply power_double; lia).
    apply monotonic, big. }
  apply Rle_trans with (bpow radix2 (-901) * bpow radix2 (-64)).
  - rewrite <- bpow_plus. apply bpow_le. lia.
  - apply Rmult_le_compat; try (apply bpow_ge_0); [exact Hx |].
    rewrite reach_value. pose proof (bpow_gt_0 radix2 (-94)). lra.
Qed.

(* OneRounding.g's certificate, as Decided.v takes it. *)
Lemma one_rounding : forall s, bpow radix2 (-901) <= Rabs s <= bpow radix2 1024 ->
  let x := rnd s in let bound := rnd (Rabs x * reach) in
  x + rnd ((s - x) - bound) <= x87 s <= x + rnd ((s - x) + bound).
Proof.
  intros s big x bound.
  apply (between _ _ _ _ bound); [apply bound_positive, big |].
  exact (fun h => OneRounding.l1 s (conj (range s big) h)).
Qed.

(* And Quotient.g's, whose correction is the error rounded. *)
Lemma quotient_rounding : forall s, bpow radix2 (-901) <= Rabs s <= bpow radix2 1024 ->
  let x := rnd s in let bound := rnd (Rabs x * reach) in
  x + rnd (rnd (s - x) - bound) <= x87 s <= x + rnd (rnd (s - x) + bound).
Proof.
  intros s big x bound.
  apply (between _ _ _ _ bound); [apply bound_positive, big |].
  exact (fun h => Quotient.l1 s (conj (range s big) h)).
Qed.

Lemma agree : forall high low, double high -> double low -> rnd (high - low) = 0 -> high = low.
Proof.
  intros high low Fh Fl zero.
  assert (H : high + - low = 0).
  { apply (round_plus_eq_0 radix2 (FLT_exp (-1074) 53) rndNE); trivial.
    apply generic_format_opp, Fl. }
  lra.
Qed.

Lemma rounded_is_double : forall x, double (rnd x).
Proof. intros x. apply generic_format_round; [apply FLT_exp_valid; easy | apply valid_N]. Qed.

(* What the guards of Decided give OneRounding.g: a rounded value x = rnd s whose bound is at
   least smallest·reach, and which is finite, has s within the script's range. *)
Lemma decided_range : forall s, let x := rnd s in
  Rabs x < bpow radix2 1024 -> smallest * reach <= rnd (Rabs x * reach) ->
  bpow radix2 (-901) <= Rabs s <= bpow radix2 1024.
Proof.
  intros s x finite floor. split.
  - apply Rnot_lt_le. intros small.
    assert (Hx : Rabs x <= bpow radix2 (-901)).
    { unfold x. rewrite rounded_abs.
      rewrite <- (rounded_double (bpow radix2 (-901))) by (apply power_double; lia).
      apply monotonic. lra. }
    assert (F : double (bpow radix2 (-901) * reach)).
    { replace (bpow radix2 (-901) * reach) with (float2R (Float2 1073741825 (-995))).
      - apply a_double; [simpl; lia | lia].
      - unfold reach, float2R, F2R. cbn [Defs.Fnum Defs.Fexp Fnum Fexp].
        replace (-995)%Z with (-901 + -94)%Z by ring. rewrite bpow_plus. ring. }
    assert (above : rnd (Rabs x * reach) <= bpow radix2 (-901) * reach).
    { rewrite <- (rounded_double _ F). apply monotonic. apply Rmult_le_compat_r; [| exact Hx].
      rewrite reach_value. pose proof (bpow_ge_0 radix2 (-64)).
      pose proof (bpow_ge_0 radix2 (-94)). lra. }
    assert (lower : bpow radix2 (-901) * reach < smallest * reach).
    { apply Rmult_lt_compat_r.
      - rewrite reach_value. pose proof (bpow_gt_0 radix2 (-64)).
        pose proof (bpow_gt_0 radix2 (-94)). lra.
      - apply bpow_lt. lia. }
    lra.
  - apply Rnot_lt_le. intros large.
    assert (Hx : bpow radix2 1024 <= Rabs x).
    { unfold x. rewrite rounded_abs.
      rewrite <- (rounded_double (bpow radix2 1024)) by (apply power_double; lia).
      apply monotonic. lra. }
    lra.
Qed.

(* Decided, on a sum or a product s that the fast path holds as x + error, x = rnd s: where
   the ends agree, the bound is at least smallest·reach and x is finite, the x87's double is x. *)
Lemma bound_decides : forall s error, double error -> s = rnd s + error ->
  let x := rnd s in let bound := rnd (Rabs x * reach) in
  let low := rnd (x + rnd (error - bound)) in let high := rnd (x + rnd (error + bound)) in
  Rabs x < bpow radix2 1024 -> rnd (high - low) = 0 -> smallest * reach <= bound ->
  rnd (x87 s) = x.
Proof.
  intros s error Ferror exact x bound low high finite ends floor.
  pose proof (one_rounding s (decided_range s finite floor)) as between.
  cbv zeta in between. replace (s - rnd s) with error in between by (fold x in exact |- *; lra).
  fold x bound in between.
  assert (same : low = high) by (symmetry; apply agree; trivial; apply rounded_is_double).
  assert (positive : 0 <= bound).
  { unfold bound. rewrite <- (round_0 radix2 (FLT_exp (-1074) 53) rndNE). apply monotonic.
    apply Rmult_le_pos; [apply Rabs_pos | rewrite reach_value].
    pose proof (bpow_ge_0 radix2 (-64)). pose proof (bpow_ge_0 radix2 (-94)). lra. }
  rewrite (decided x error bound (x87 s) between same).
  rewrite <- (decided_exact x error bound Ferror positive same).
  fold x in exact. rewrite <- exact. reflexivity.
Qed.

(* Halfway, on such an s. *)
Lemma tie_decides : forall s error, double error -> s = rnd s + error ->
  let x := rnd s in let twice := rnd (error + error) in
  twice <> 0 -> rnd (rnd (x + twice) - x) = twice -> rnd (x87 s) = x.
Proof.
  intros s error Ferror exact x twice nonzero tie.
  fold x in exact. rewrite exact.
  apply Halfway.halfway; trivial; [apply rounded_is_double | rewrite <- exact; reflexivity].
Qed.

(* And an s that is x itself. *)
Lemma exact_decides : forall s, s = rnd s -> rnd (x87 s) = rnd s.
Proof.
  intros s exact. rewrite exact at 1. rewrite Exact.double_kept by apply rounded_is_double.
  apply rounded_double, rounded_is_double.
Qed.

Lemma small_rounded : forall s, Rabs s < bpow radix2 (-901) -> Rabs (rnd s) < smallest.
Proof.
  intros s small. rewrite rounded_abs.
  apply Rle_lt_trans with (bpow radix2 (-901)).
  - rewrite <- (rounded_double (bpow radix2 (-901))) by (apply power_double; lia).
    apply monotonic. lra.
  - apply bpow_lt. lia.
Qed.

(* FastSum (src/FastPath.h), each of its three answers: TwoSum's sum and error; the bound and
   the two ends that Decided rounds, under its guards: the ends' difference rounds to 0, the
   bound is at least smallest·reach, and the sum is finite; or an error of 0; or Halfway's tie.
   Then the x87's double is the sum. *)
Theorem fast_sum : forall a b, double a -> double b ->
  let sum := rnd (a + b) in
  let b1 := rnd (sum - a) in
  let error := rnd (rnd (a - rnd (sum - b1)) + rnd (b - b1)) in
  let bound := rnd (Rabs sum * reach) in
  let low := rnd (sum + rnd (error - bound)) in
  let high := rnd (sum + rnd (error + bound)) in
  let twice := rnd (error + error) in
  (Rabs sum < bpow radix2 1024 /\ rnd (high - low) = 0 /\ smallest * reach <= bound) \/
  error = 0 \/
  (twice <> 0 /\ rnd (rnd (sum + twice) - sum) = twice) ->
  rnd (x87 (a + b)) = sum.
Proof.
  intros a b Fa Fb sum b1 error bound low high twice answers.
  assert (exact : a + b = rnd (a + b) + error) by (symmetry; exact (two_sum a b Fa Fb)).
  destruct answers as [[finite [ends floor]] | [zero | [nonzero tie]]].
  - exact (bound_decides (a + b) error (rounded_is_double _) exact finite ends floor).
  - apply exact_decides. rewrite exact at 1. rewrite zero. ring.
  - exact (tie_decides (a + b) error (rounded_is_double _) exact nonzero tie).
Qed.

(* The product's error, by the fused multiply-add, or as the split halves give it. *)
Definition fused_error a b := rnd (a * b - rnd (a * b)).
Definition split_error a b :=
  let as_ := rnd ((bpow radix2 27 + 1) * a) in
  let a1 := rnd (as_ - rnd (as_ - a)) in
  let a2 := rnd (a - a1) in
  let bs := rnd ((bpow radix2 27 + 1) * b) in
  let b1 := rnd (bs - rnd (bs - b)) in
  let b2 := rnd (b - b1) in
  let product := rnd (a * b) in
  rnd (rnd (rnd (rnd (rnd (a1 * b1) - product) + rnd (a1 * b2)) + rnd (a2 * b1)) + rnd (a2 * b2)).

Lemma product_exact : forall a b, double a -> double b -> bpow radix2 (-969) <= Rabs (a * b) ->
  a * b = rnd (a * b) + fused_error a b /\ a * b = rnd (a * b) + split_error a b.
Proof.
  intros a b Fa Fb big. split.
  - symmetry. exact (two_product_fma a b Fa Fb (fun _ => big)).
  - symmetry. exact (two_product_split a b Fa Fb (or_intror big)).
Qed.

(* FastProduct (src/FastPath.h), each of its two answers, with either error: Decided under its
   guards, or a product of at least smallest and Halfway's tie. Then the x87's double is the
   product. *)
Theorem fast_product : forall a b error, double a -> double b ->
  error = fused_error a b \/ error = split_error a b ->
  let product := rnd (a * b) in
  let bound := rnd (Rabs product * reach) in
  let low := rnd (product + rnd (error - bound)) in
  let high := rnd (product + rnd (error + bound)) in
  let twice := rnd (error + error) in
  (Rabs product < bpow radix2 1024 /\ rnd (high - low) = 0 /\ smallest * reach <= bound) \/
  (smallest <= Rabs product /\ twice <> 0 /\ rnd (rnd (product + twice) - product) = twice) ->
  rnd (x87 (a * b)) = product.
Proof.
  intros a b error Fa Fb form product bound low high twice answers.
  assert (Ferror : double error) by (destruct form as [-> | ->]; apply rounded_is_double).
  assert (exact : bpow radix2 (-901) <= Rabs (a * b) -> a * b = rnd (a * b) + error).
  { intros big. destruct (product_exact a b Fa Fb) as [fused split].
    - apply Rle_trans with (bpow radix2 (-901)); [apply bpow_le; lia | exact big].
    - destruct form as [-> | ->]; trivial. }
  destruct answers as [[finite [ends floor]] | [floor [nonzero tie]]].
  - apply (bound_decides (a * b) error Ferror); trivial.
    apply exact, (decided_range (a * b) finite floor).
  - apply (tie_decides (a * b) error Ferror); trivial.
    apply exact, Rnot_lt_le. intros small. apply small_rounded in small. fold product in small.
    lra.
Qed.

(* FastQuotient (src/FastPath.h): the quotient; the remainder, by the error of its product
   with the divisor in either form; the correction, the remainder divided; and Decided under
   its guards, with a dividend of at least smallest. Then the x87's double is the low end. *)
Theorem fast_quotient : forall a b error, double a -> double b ->
  let quotient := rnd (a / b) in
  error = fused_error quotient b \/ error = split_error quotient b ->
  let product := rnd (quotient * b) in
  let remainder := rnd (rnd (a - product) - error) in
  let correction := rnd (remainder / b) in
  let bound := rnd (Rabs quotient * reach) in
  let low := rnd (quotient + rnd (correction - bound)) in
  let high := rnd (quotient + rnd (correction + bound)) in
  smallest <= Rabs a -> Rabs quotient < bpow radix2 1024 -> rnd (high - low) = 0 ->
  smallest * reach <= bound ->
  rnd (x87 (a / b)) = low.
Proof.
  intros a b error Fa Fb quotient form product remainder correction bound low high
         dividend finite ends floor.
  pose proof (decided_range (a / b) finite floor) as big.
  assert (Hq : bpow radix2 (-901) <= Rabs quotient).
  { unfold quotient. rewrite rounded_abs.
    rewrite <- (rounded_double (bpow radix2 (-901))) by (apply power_double; lia).
    apply monotonic, big. }
  destruct (Division.remainder a b Fa Fb dividend Hq) as [above [difference exact]].
  fold quotient product in above, difference, exact.
  assert (Herror : error = quotient * b - product).
  { destruct (product_exact quotient b (rounded_is_double _) Fb above) as [fused split].
    fold product in fused, split. destruct form as [-> | ->]; lra. }
  assert (Hb : b <> 0).
  { intros zero. rewrite zero in big. unfold Rdiv in big.
    rewrite Rinv_0, Rmult_0_r, Rabs_R0 in big. pose proof (bpow_gt_0 radix2 (-901)). lra. }
  assert (Hcorrection : correction = rnd (a / b - quotient)).
  { unfold correction, remainder. rewrite Herror, difference, exact. f_equal. field. exact Hb. }
  pose proof (quotient_rounding (a / b) big) as between. cbv zeta in between.
  fold quotient bound in between. rewrite <- Hcorrection in between.
  assert (same : low = high) by (symmetry; apply agree; trivial; apply rounded_is_double).
  exact (decided quotient correction bound (x87 (a / b)) between same).
Qed.

Lemma float_value : forall m e, float2R (Float2 m e) = IZR m * bpow radix2 e.
Proof. reflexivity. Qed.

Lemma distance_reach_positive : 0 < distance_reach.
Proof.
  unfold distance_reach. rewrite float_value. apply Rmult_lt_0_compat; [| apply bpow_gt_0].
  apply IZR_lt. reflexivity.
Qed.

(* What RootTest.g's certificate claims, in its own constants. *)
Definition root_claimed dr v :=
  let di := dr * v in
  let A := Symmetry.squares dr di in let bound := rnd (A * distance_reach) in
  let N := Symmetry.x87_squares dr di in
  ~ ((BND dr (makepairF (Float2 1 (-452)) (Float2 1 512)) /\
      (~ BND ((N - A) / bound) (makepairF (Float2 (-1) 0) (Float2 1 0)) \/
       ~ BND (bound / A) (makepairF (Float2 0 0) (Float2 1 (-50))))) \/
     (BND dr (makepairF (Float2 0 0) (Float2 1 (-452))) /\
      (~ BND N (makepairF (Float2 0 0) (Float2 1 (-901))) \/
       ~ BND A (makepairF (Float2 0 0) (Float2 1 (-901)))))).

Lemma root_certificate : forall dr v, 0 <= v <= 1 -> root_claimed dr v.
Proof.
  intros dr v Hv h. apply (RootTest.l1 dr v). split; [| exact h].
  assert (B : BND v (makepairF (Float2 0 0) (Float2 1 0))).
  { unfold BND. simpl lower. simpl upper. rewrite !float_value. simpl. lra. }
  exact B.
Qed.

Lemma rounded_nonnegative : forall y, 0 <= y -> 0 <= rnd y.
Proof.
  intros y H. rewrite <- (round_0 radix2 (FLT_exp (-1074) 53) rndNE). apply monotonic, H.
Qed.

Lemma squares_nonnegative : forall dr di, 0 <= Symmetry.squares dr di.
Proof.
  intros dr di. unfold Symmetry.squares.
  apply rounded_nonnegative, Rplus_le_le_0_compat; apply rounded_nonnegative, Rle_0_sqr.
Qed.

(* The root test's sums of squares, close: where the larger difference is at least 2^-452,
   the x87's N lies within the bound of the fast path's A, which is at most half of A; below,
   both are at most 2^-901. *)
Definition close dr di :=
  let A := Symmetry.squares dr di in let bound := rnd (A * distance_reach) in
  let N := Symmetry.x87_squares dr di in
  (Rabs (N - A) <= bound /\ bound <= A / 2) \/
  (N <= bpow radix2 (-901) /\ A <= bpow radix2 (-901)).

Lemma close_ordered : forall dr di, 0 <= di <= dr ->
  Rabs (Symmetry.squares dr di) < bpow radix2 1024 -> close dr di.
Proof.
  intros dr di order finite.
  rewrite Rabs_pos_eq in finite by apply squares_nonnegative.
  (* A is at least the larger square, rounded. *)
  assert (larger : rnd (rnd dr * rnd dr) <= Symmetry.squares dr di).
  { unfold Symmetry.squares.
    rewrite <- (rounded_double (rnd (rnd dr * rnd dr))) at 1 by apply rounded_is_double.
    apply monotonic. pose proof (rounded_nonnegative (rnd di * rnd di) (Rle_0_sqr _)). lra. }
  assert (Hdr : dr <= bpow radix2 512).
  { apply Rnot_lt_le. intros big.
    pose proof (Compared.overflows dr (Rlt_le _ _ big)). lra. }
  destruct (Req_dec dr 0) as [zero | nonzero].
  { assert (di = 0) as zero' by lra. right. unfold Symmetry.squares, Symmetry.x87_squares.
    rewrite zero, zero'. cbv zeta.
    assert (r0 : forall (p : positive) emin, rounding_float rndNE p emin 0 = 0)
      by (intros; apply round_0, valid_rnd_N).
    repeat (rewrite r0 || rewrite Rmult_0_r || rewrite Rplus_0_r).
    pose proof (bpow_gt_0 radix2 (-901)). lra. }
  set (v := di / dr).
  assert (Hdi : di = dr * v) by (unfold v; field; exact nonzero).
  assert (Hv : 0 <= v <= 1).
  { unfold v. split.
    - apply Rmult_le_pos; [lra | apply Rlt_le, Rinv_0_lt_compat; lra].
    - apply (Rmult_le_reg_r dr); [lra |]. unfold Rdiv.
      rewrite Rmult_assoc, Rinv_l by exact nonzero. lra. }
  pose proof (root_certificate dr v Hv) as claim. unfold root_claimed in claim.
  rewrite <- Hdi in claim. apply not_or_and in claim. destruct claim as [large small].
  destruct (Rle_or_lt (bpow radix2 (-452)) dr) as [L | S].
  - left. apply not_and_or in large. destruct large as [out | inside].
    + exfalso. apply out. unfold BND. simpl lower. simpl upper. rewrite !float_value. lra.
    + apply not_or_and in inside. destruct inside as [near half]. apply NNPP in near, half.
      unfold BND in near, half. simpl lower in near, half. simpl upper in near, half.
      rewrite !float_value in near, half. change (bpow radix2 0) with 1 in near, half.
      set (A := Symmetry.squares dr di) in *. set (N := Symmetry.x87_squares dr di) in *.
      set (bound := rnd (A * distance_reach)) in *.
      (* A is at least 2^-904, and the bound positive. *)
      assert (HA : bpow radix2 (-904) <= A).
      { apply Rle_trans with (rnd (rnd dr * rnd dr)); [| exact larger].
        rewrite <- (rounded_double (bpow radix2 (-904))) by (apply power_double; lia).
        apply monotonic.
        assert (Hr : bpow radix2 (-452) <= rnd dr).
        { rewrite <- (rounded_double (bpow radix2 (-452))) by (apply power_double; lia).
          apply monotonic, L. }
        replace (-904)%Z with (-452 + -452)%Z by ring. rewrite bpow_plus.
        pose proof (bpow_gt_0 radix2 (-452)). nra. }
      assert (positive : 0 < bound).
      { apply Rlt_le_trans with (bpow radix2 (-1074)); [apply bpow_gt_0 |].
        rewrite <- (rounded_double (bpow radix2 (-1074))) by (apply power_double; lia).
        apply monotonic. apply Rle_trans with (bpow radix2 (-904) * bpow radix2 (-59)).
        - rewrite <- bpow_plus. apply bpow_le. lia.
        - apply Rmult_le_compat; try apply bpow_ge_0; [exact HA |].
          unfold distance_reach. rewrite float_value.
          rewrite <- (Rmult_1_l (bpow radix2 (-59))) at 1.
          apply Rmult_le_compat_r; [apply bpow_ge_0 | apply IZR_le; lia]. }
      assert (Apositive : 0 < A) by (pose proof (bpow_gt_0 radix2 (-904)); lra).
      split.
      * apply Rabs_le. destruct near as [low high]. split.
        -- apply (Rmult_le_reg_r (/ bound)); [apply Rinv_0_lt_compat, positive |].
           replace (- bound * / bound) with (IZR (-1) * 1) by (field; lra). exact low.
        -- apply (Rmult_le_reg_r (/ bound)); [apply Rinv_0_lt_compat, positive |].
           replace (bound * / bound) with (1 * 1) by (field; lra). exact high.
      * destruct half as [_ high].
        assert (H : bound <= bpow radix2 (-50) * A).
        { apply (Rmult_le_reg_r (/ A)); [apply Rinv_0_lt_compat, Apositive |].
          replace (bpow radix2 (-50) * A * / A) with (1 * bpow radix2 (-50)) by (field; lra).
          exact high. }
        assert (bpow radix2 (-50) <= / 2).
        { replace (/ 2) with (bpow radix2 (-1)) by (compute; lra). apply bpow_le. lia. }
        nra.
  - right. apply not_and_or in small. destruct small as [out | inside].
    + exfalso. apply out. unfold BND. simpl lower. simpl upper. rewrite !float_value.
      change (bpow radix2 0) with 1. lra.
    + apply not_or_and in inside. destruct inside as [HN HA]. apply NNPP in HN, HA.
      unfold BND in HN, HA. simpl lower in HN, HA. simpl upper in HN, HA.
      rewrite !float_value in HN, HA. lra.
Qed.

(* The same for every sign and order of the two differences (Symmetry.v). *)
Lemma close_everywhere : forall dr di,
  Rabs (Symmetry.squares dr di) < bpow radix2 1024 -> close dr di.
Proof.
  assert (swap : forall p q, close q p -> close p q).
  { intros p q. unfold close. destruct (Symmetry.root_test_symmetric p q) as [A [_ [N _]]].
    rewrite A, N. trivial. }
  assert (negate : forall p q, close (- p) q -> close p q).
  { intros p q. unfold close. destruct (Symmetry.root_test_symmetric p q) as [_ [A [_ N]]].
    rewrite A, N. trivial. }
  assert (magnitude : forall p q, close (Rabs p) q -> close p q).
  { intros p q H. destruct (Rcase_abs p) as [N | P].
    - rewrite Rabs_left in H by exact N. apply negate, H.
    - rewrite Rabs_pos_eq in H by lra. exact H. }
  assert (first : forall p q, Symmetry.squares (Rabs p) q = Symmetry.squares p q).
  { intros p q. destruct (Rcase_abs p) as [N | P].
    - rewrite Rabs_left by exact N. apply (Symmetry.root_test_symmetric p q).
    - rewrite Rabs_pos_eq by lra. reflexivity. }
  assert (squares_magnitude : forall p q,
            Symmetry.squares (Rabs p) (Rabs q) = Symmetry.squares p q).
  { intros p q. rewrite first, (proj1 (Symmetry.root_test_symmetric (Rabs q) p)), first.
    apply (Symmetry.root_test_symmetric p q). }
  intros dr di finite.
  rewrite <- squares_magnitude in finite.
  apply magnitude, swap, magnitude, swap.
  destruct (Rle_or_lt (Rabs di) (Rabs dr)) as [order | order].
  - apply close_ordered; [split; [apply Rabs_pos | exact order] | exact finite].
  - apply swap, close_ordered; [split; [apply Rabs_pos | lra] |].
    rewrite (proj1 (Symmetry.root_test_symmetric (Rabs dr) (Rabs di))). exact finite.
Qed.

(* FastSquaredDistanceBelow (src/FastPath.h): each difference rounded once, the sum of their
   squares in doubles and its bound, for a tolerance x of at least smallest, where the sum is
   finite. Against the x87's root test (X87Arithmetic): each difference rounded to 64 bits and
   stored, and the sum of their squares in 64 bits, N. Where the sum and its bound, rounded, are
   below x, N is below it; where the sum less the bound is above x, N is not below it; and so it
   is where the sum is above twice x, the early answer on one double. *)
Theorem fast_root_test : forall a b c d x, double x ->
  let re := rnd (a - c) in
  let im := rnd (b - d) in
  let approximation := rnd (rnd (re * re) + rnd (im * im)) in
  let bound := rnd (approximation * distance_reach) in
  let N := x87 (x87 (rnd (x87 (a - c)) * rnd (x87 (a - c))) +
                x87 (rnd (x87 (b - d)) * rnd (x87 (b - d)))) in
  smallest <= x -> Rabs approximation < bpow radix2 1024 ->
  (rnd (approximation + bound) < x -> N < x) /\ (x < rnd (approximation - bound) -> x < N) /\
  (rnd (2 * x) < approximation -> x < N).
Proof.
  intros a b c d x Fx re im approximation bound N floor finite.
  assert (Hsmall : bpow radix2 (-901) < x).
  { apply Rlt_le_trans with smallest; [apply bpow_lt; lia | exact floor]. }
  assert (Hbound : 0 <= bound).
  { apply rounded_nonnegative, Rmult_le_pos;
      [apply squares_nonnegative | apply Rlt_le, distance_reach_positive]. }
  destruct (close_everywhere (a - c) (b - d) finite) as [[near half] | [HN HA]].
  - destruct (Compared.root_test approximation bound x N Fx near) as [below above].
    split; [exact below | split; [exact above |]].
    apply (Compared.early_answer approximation bound x N); trivial. apply rounded_is_double.
  - change (Symmetry.x87_squares (a - c) (b - d)) with N in HN.
    change (Symmetry.squares (a - c) (b - d)) with approximation in HA.
    split; [| split]; intros answer.
    + lra.
    + exfalso. assert (rnd (approximation - bound) <= bpow radix2 (-901)).
      { rewrite <- (rounded_double (bpow radix2 (-901))) by (apply power_double; lia).
        apply monotonic. lra. }
      lra.
    + exfalso. assert (x <= rnd (2 * x)).
      { rewrite <- (rounded_double x Fx) at 1. apply monotonic.
        pose proof (bpow_gt_0 radix2 (-901)). lra. }
      lra.
Qed.

(* SquaredMagnitude.g's certificate: for 0 <= im <= re, re between 2^-452 and 2^512, the x87's
   sum of squares lies within the bound of the fast path's. *)
Lemma norm_certificate : forall re im, double re -> double im -> 0 <= im <= re ->
  bpow radix2 (-452) <= re <= bpow radix2 512 ->
  let A := Symmetry.norm_squares re im in
  Rabs (Symmetry.x87_norm re im - A) <= rnd (A * norm_reach).
Proof.
  intros re im Fre Fim order range A.
  assert (positive : 0 < re) by (pose proof (bpow_gt_0 radix2 (-452)); lra).
  set (v := im / re).
  assert (Hv : 0 <= v <= 1).
  { unfold v. split.
    - apply Rmult_le_pos; [lra | apply Rlt_le, Rinv_0_lt_compat; lra].
    - apply (Rmult_le_reg_r re); [lra |]. unfold Rdiv. rewrite Rmult_assoc, Rinv_l by lra. lra. }
  assert (Hre : rnd re = re) by (apply rounded_double, Fre).
  assert (Him : rnd (re * v) = im).
  { unfold v. replace (re * (im / re)) with im by (field; lra). apply rounded_double, Fim. }
  set (r2 := rnd re) in Hre. set (i2 := rnd (re * v)) in Him.
  assert (B : BND v (makepairF (Float2 0 0) (Float2 1 0)) /\
              BND re (makepairF (Float2 1 (-452)) (Float2 1 512))).
  { unfold BND. simpl lower. simpl upper. rewrite !float_value.
    change (bpow radix2 0) with 1. lra. }
  assert (claim : ~ ~ BND ((x87 (x87 (r2 * r2) + x87 (i2 * i2)) -
                            rnd (rnd (r2 * r2) + rnd (i2 * i2))) /
                           rnd (rnd (rnd (r2 * r2) + rnd (i2 * i2)) * norm_reach))
                          (makepairF (Float2 (-1) 0) (Float2 1 0))).
  { intros h. apply (SquaredMagnitude.l1 re v). split; [exact B | exact h]. }
  apply NNPP in claim. rewrite Hre, Him in claim.
  change (rnd (rnd (re * re) + rnd (im * im))) with A in claim.
  change (x87 (x87 (re * re) + x87 (im * im))) with (Symmetry.x87_norm re im) in claim.
  unfold BND in claim. simpl lower in claim. simpl upper in claim.
  rewrite !float_value in claim. change (bpow radix2 0) with 1 in claim.
  (* The bound is positive: A is at least re², rounded, 2^-904 and more. *)
  assert (HA : bpow radix2 (-904) <= A).
  { unfold A, Symmetry.norm_squares.
    apply Rle_trans with (rnd (re * re)).
    - rewrite <- (rounded_double (bpow radix2 (-904))) by (apply power_double; lia).
      apply monotonic. replace (-904)%Z with (-452 + -452)%Z by ring. rewrite bpow_plus.
      pose proof (bpow_gt_0 radix2 (-452)). nra.
    - rewrite <- (rounded_double (rnd (re * re))) at 1 by apply rounded_is_double.
      apply monotonic. pose proof (rounded_nonnegative (im * im) (Rle_0_sqr _)). lra. }
  assert (bound_positive : 0 < rnd (A * norm_reach)).
  { apply Rlt_le_trans with (bpow radix2 (-1074)); [apply bpow_gt_0 |].
    rewrite <- (rounded_double (bpow radix2 (-1074))) by (apply power_double; lia).
    apply monotonic. apply Rle_trans with (bpow radix2 (-904) * bpow radix2 (-62)).
    - rewrite <- bpow_plus. apply bpow_le. lia.
    - apply Rmult_le_compat; try apply bpow_ge_0; [exact HA |].
      unfold norm_reach. rewrite float_value. rewrite <- (Rmult_1_l (bpow radix2 (-62))) at 1.
      apply Rmult_le_compat_r; [apply bpow_ge_0 | apply IZR_le; lia]. }
  apply Rabs_le. destruct claim as [low high]. split.
  - apply (Rmult_le_reg_r (/ rnd (A * norm_reach))); [apply Rinv_0_lt_compat, bound_positive |].
    replace (- rnd (A * norm_reach) * / rnd (A * norm_reach)) with (IZR (-1) * 1)
      by (field; lra). exact low.
  - apply (Rmult_le_reg_r (/ rnd (A * norm_reach))); [apply Rinv_0_lt_compat, bound_positive |].
    replace (rnd (A * norm_reach) * / rnd (A * norm_reach)) with (1 * 1) by (field; lra).
    exact high.
Qed.


(* The same for every sign and order of the two parts (Symmetry.v), where their sum is at
   least smallest and finite. *)
Definition norm_near re im :=
  let A := Symmetry.norm_squares re im in
  Rabs (Symmetry.x87_norm re im - A) <= rnd (A * norm_reach).

Lemma norm_near_ordered : forall re im, double re -> double im -> 0 <= im <= re ->
  smallest <= Symmetry.norm_squares re im -> Symmetry.norm_squares re im < bpow radix2 1024 ->
  norm_near re im.
Proof.
  intros re im Fre Fim order floor finite.
  assert (larger : rnd (re * re) <= Symmetry.norm_squares re im).
  { unfold Symmetry.norm_squares.
    rewrite <- (rounded_double (rnd (re * re))) at 1 by apply rounded_is_double.
    apply monotonic. pose proof (rounded_nonnegative (im * im) (Rle_0_sqr _)). lra. }
  apply norm_certificate; trivial. split.
  - apply Rnot_lt_le. intros small.
    assert (Hs : forall y, 0 <= y <= re -> rnd (y * y) <= bpow radix2 (-904)).
    { intros y Hy. rewrite <- (rounded_double (bpow radix2 (-904))) by (apply power_double; lia).
      apply monotonic. replace (-904)%Z with (-452 + -452)%Z by ring. rewrite bpow_plus.
      nra. }
    assert (A_small : Symmetry.norm_squares re im <= bpow radix2 (-903)).
    { unfold Symmetry.norm_squares.
      rewrite <- (rounded_double (bpow radix2 (-903))) by (apply power_double; lia).
      apply monotonic.
      assert (Hr : 0 <= re <= re) by lra. assert (Hi : 0 <= im <= re) by lra.
      pose proof (Hs re Hr). pose proof (Hs im Hi).
      replace (-903)%Z with (1 + -904)%Z by ring. rewrite bpow_plus.
      change (bpow radix2 1) with 2. lra. }
    assert (bpow radix2 (-903) < smallest) by (apply bpow_lt; lia).
    lra.
  - apply Rnot_lt_le. intros big.
    pose proof (Compared.overflows re (Rlt_le _ _ big)) as over.
    rewrite (rounded_double re Fre) in over. lra.
Qed.

Lemma norm_near_everywhere : forall re im, double re -> double im ->
  smallest <= Symmetry.norm_squares re im -> Symmetry.norm_squares re im < bpow radix2 1024 ->
  norm_near re im.
Proof.
  assert (swap : forall p q, norm_near q p -> norm_near p q).
  { intros p q. unfold norm_near. destruct (Symmetry.norm_symmetric p q) as [A [_ [N _]]].
    rewrite A, N. trivial. }
  assert (first : forall p q, Symmetry.norm_squares (Rabs p) q = Symmetry.norm_squares p q /\
                              (norm_near (Rabs p) q -> norm_near p q)).
  { intros p q. unfold norm_near. destruct (Rcase_abs p) as [Np | Pp].
    - rewrite Rabs_left by exact Np.
      destruct (Symmetry.norm_symmetric p q) as [_ [A [_ N]]]. rewrite A, N. tauto.
    - rewrite Rabs_pos_eq by lra. tauto. }
  assert (both : forall p q,
             Symmetry.norm_squares (Rabs p) (Rabs q) = Symmetry.norm_squares p q).
  { intros p q. rewrite (proj1 (first p (Rabs q))).
    rewrite (proj1 (Symmetry.norm_symmetric (Rabs q) p)), (proj1 (first q p)).
    apply (Symmetry.norm_symmetric p q). }
  intros re im Fre Fim floor finite.
  rewrite <- both in floor, finite.
  apply (proj2 (first re im)), swap, (proj2 (first im (Rabs re))), swap.
  assert (Fa : double (Rabs re)) by (apply generic_format_abs, Fre).
  assert (Fb : double (Rabs im)) by (apply generic_format_abs, Fim).
  destruct (Rle_or_lt (Rabs im) (Rabs re)) as [order | order].
  - apply norm_near_ordered; trivial. split; [apply Rabs_pos | exact order].
  - apply swap, norm_near_ordered; trivial; [split; [apply Rabs_pos | lra] | |];
      rewrite (proj1 (Symmetry.norm_symmetric (Rabs re) (Rabs im))); assumption.
Qed.

(* FastNormBelow (src/FastPath.h), the squared magnitude's comparison with a double x: the sum
   of the squares in doubles, A, its bound, and A − x, where A is at least smallest and finite.
   Against the x87's sum of the squares in 64 bits, N: where A − x, rounded, is below minus the
   bound, N is below x; where it is above the bound, N is not below x. *)
Theorem fast_norm_below : forall re im x, double re -> double im -> double x ->
  let approximation := rnd (rnd (re * re) + rnd (im * im)) in
  let bound := rnd (approximation * norm_reach) in
  let difference := rnd (approximation - x) in
  let N := x87 (x87 (re * re) + x87 (im * im)) in
  smallest <= approximation -> Rabs approximation < bpow radix2 1024 ->
  (difference < - bound -> N < x) /\ (bound < difference -> x < N).
Proof.
  intros re im x Fre Fim Fx approximation bound difference N floor finite.
  rewrite Rabs_pos_eq in finite by (apply (Rle_trans _ smallest); [apply bpow_ge_0 | exact floor]).
  pose proof (norm_near_everywhere re im Fre Fim floor finite) as near.
  apply (Compared.comparison approximation bound x N (rounded_is_double _) near).
Qed.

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
                  (edge <= t <= 0 /\ error_of (u * t) qe (7 * tiny)) \/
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
                         (F = 7 * tiny /\ (0 <= t \/ edge <= t <= 0) \/ F = tiny /\ t <= edge)).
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
  - destruct (Req_dec t 0) as [zero | nonzero].
    + (* t = 0 is the same signs' case too. *)
      assert (Ht' : float2R (Float2 0 0) <= t /\ t <= float2R (Float2 1 0))
        by (rewrite !float_value; simpl; lra).
      split; [apply ends, same_signs_claim; auto |].
      eexists. eapply units_share; [| exact (proj2 (same_signs_claim u t d1 f1 d2 f2 d3 f3 d4 f4 d5 f5 d6 f6
                                               Hu' R Hf2 Ht'))].
      intros s Hs. split; [apply half_some, Hs | intros _; exact Hs].
    + assert (Ht' : float2R (Float2 (-4294967295) (-32)) <= t /\ t <= float2R (Float2 0 0))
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
    + rewrite O1, zero. intros [H1 H2]. apply W1. split; apply near_of; trivial.
  - apply inner; trivial.
    + change (a - 1) with (a - Float1 1). rewrite Rminus_0_r. exact R1.
    + rewrite O2, zero. intros [H1 H2]. apply W1. split; apply near_of; trivial.
  - apply inner; trivial.
    + replace (b - -1) with (b + Float1 1) by (unfold Float1; ring). rewrite Rminus_0_r.
      exact R2.
    + rewrite O1, zero. intros [H1 H2]. apply W2. split; apply near_of; trivial.
  - apply inner; trivial.
    + change (b - 1) with (b - Float1 1). rewrite Rminus_0_r. exact R3.
    + rewrite O2, zero. intros [H1 H2]. apply W2. split; apply near_of; trivial.
  - apply outer; trivial. rewrite M1. intros [H1 H2]. apply W. split; apply near_of; trivial.
  - apply outer; trivial.
    + replace (a - - root_part) with (a + root_part) by ring. exact R5.
    + rewrite M1, M2. intros [H1 H2]. apply W. split; apply near_of; trivial.
  - apply outer; trivial.
    + replace (b - - root_part) with (b + root_part) by ring. exact R6.
    + rewrite M1, M2. intros [H1 H2]. apply W. split; apply near_of; trivial.
  - apply outer; trivial.
    + replace (a - - root_part) with (a + root_part) by ring.
      replace (b - - root_part) with (b + root_part) by ring. exact R7.
    + rewrite M2. intros [H1 H2]. apply W. split; apply near_of; trivial.
Qed.
