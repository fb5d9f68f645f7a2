(* What each decision of the fast path (src/FastPath.h) gives, for every operand where the
   code's guards hold and the decision is taken: what the x87 gives, the operation rounded to
   64 bits and then to 53, or the root test's answer. Each theorem is stated over the code's own
   operations, as tests/model_test.cpp reads them, and uses its script's certificate: a
   certificate that claimed less, or rested on a premise, would not compose. Finiteness is the
   model's: a value at or beyond 2^1024 is an infinity, which the code's guards refuse (see the
   trust list in docs/proofs.md), so each theorem takes its values below 2^1024. The dot
   product's and the complex quotient's are in DotDecisions.v, the ring filter's in
   RingFilter.v. *)
Require Import Reals Psatz Classical.
From Flocq Require Import Core Plus_error.
Require Import Gappa.Gappa_library.
From Quorvex Require Import ErrorFree Decided.
From Quorvex Require Halfway Exact Division Symmetry Compared OneRounding Quotient RootTest
  SquaredMagnitude.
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
