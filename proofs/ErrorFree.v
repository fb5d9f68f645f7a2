(* Why the error-free transforms are exact, as the scripts assume: TwoSum always, and
   TwoProduct, in either form, where its product is 0 or above 2^-969; below, the split form
   is within 7·2^-1075 of exact, as the scripts that meet it model. Flocq proves each for its
   own spelling of the algorithm; these are the fast path's spellings, on doubles rounded to
   nearest, ties to even, which is the rounding that Gappa's scripts and certificates take.
   Nothing overflows: where a step did, the transform's result is infinite or NaN, as every
   sum, difference and product of an infinity is. And what the scripts take of the roundings
   that lie far below a bound. *)
Require Import Reals.
From Flocq Require Import Core Mult_error Pff2Flocq Relative.
Require Import Gappa.Gappa_library.
Open Scope R_scope.

Definition even_choice (n : Z) := negb (Z.even n).
Notation double := (generic_format radix2 (FLT_exp (-1074) 53)).
Notation rnd := (round radix2 (FLT_exp (-1074) 53) (Znearest even_choice)).

Lemma gappa_rounding : forall x, rounding_float rndNE 53 (-1074) x = rnd x.
Proof. reflexivity. Qed.

Lemma even_choice_symmetric : forall n, even_choice n = negb (even_choice (- (n + 1))).
Proof.
  intros n. unfold even_choice. rewrite Z.even_opp, Z.even_add. simpl.
  destruct (Z.even n); reflexivity.
Qed.

Lemma symmetric : forall x, rnd (- x) = - rnd x.
Proof. apply round_N_opp_sym, even_choice_symmetric. Qed.

(* sum = a + b; b1 = sum - a; error = (a - (sum - b1)) + (b - b1) *)
Theorem two_sum : forall a b, double a -> double b ->
  let sum := rnd (a + b) in
  let b1 := rnd (sum - a) in
  sum + rnd (rnd (a - rnd (sum - b1)) + rnd (b - b1)) = a + b.
Proof.
  intros a b Fa Fb.
  apply (TwoSum_correct (-1074) 53 even_choice); try easy.
  apply even_choice_symmetric.
Qed.

(* error = fma(a, b, -product) *)
Theorem two_product_fma : forall a b, double a -> double b ->
  (a * b <> 0 -> bpow radix2 (-969) <= Rabs (a * b)) ->
  rnd (a * b) + rnd (a * b - rnd (a * b)) = a * b.
Proof.
  intros a b Fa Fb big.
  assert (exact : rnd (a * b - rnd (a * b)) = a * b - rnd (a * b)).
  { apply round_generic; [apply valid_rnd_N |].
    replace (a * b - rnd (a * b)) with (- (rnd (a * b) - a * b)) by ring.
    apply generic_format_opp, mult_error_FLT; auto with typeclass_instances.
    easy. }
  rewrite exact. ring.
Qed.

(* split = 2^27 + 1; as = split·a; a1 = as - (as - a); a2 = a - a1, and so for b;
   error = ((a1·b1 - product) + a1·b2 + a2·b1) + a2·b2; and product + error. *)
Definition split_product a b :=
  let split := bpow radix2 27 + 1 in
  let as_ := rnd (split * a) in
  let a1 := rnd (as_ - rnd (as_ - a)) in
  let a2 := rnd (a - a1) in
  let bs := rnd (split * b) in
  let b1 := rnd (bs - rnd (bs - b)) in
  let b2 := rnd (b - b1) in
  let product := rnd (a * b) in
  product + rnd (rnd (rnd (rnd (rnd (a1 * b1) - product) + rnd (a1 * b2)) + rnd (a2 * b1))
                 + rnd (a2 * b2)).

(* Flocq's Dekker, for the fast path's spelling: exact where the product is 0 or above
   2^-969, and within 7·2^-1075 of exact everywhere. *)
Lemma split_dekker : forall a b, double a -> double b ->
  ((a * b = 0 \/ bpow radix2 (-969) <= Rabs (a * b)) -> a * b = split_product a b) /\
  Rabs (a * b - split_product a b) <= 7 / 2 * bpow radix2 (-1074).
Proof.
  intros a b Fa Fb.
  (* Flocq splits x into rnd(rnd(x - px) + px) for px = rnd(x·split): the same, by symmetry. *)
  assert (half : forall x, rnd (rnd ((bpow radix2 27 + 1) * x) -
                                rnd (rnd ((bpow radix2 27 + 1) * x) - x)) =
                           rnd (rnd (x - rnd (x * (bpow radix2 27 + 1))) +
                                rnd (x * (bpow radix2 27 + 1)))).
  { intros x. rewrite (Rmult_comm x).
    replace (x - rnd ((bpow radix2 27 + 1) * x)) with (- (rnd ((bpow radix2 27 + 1) * x) - x))
      by ring.
    rewrite symmetric. f_equal. ring. }
  pose proof (Dekker radix2 (-1074) 53 even_choice ltac:(easy) ltac:(easy) a b Fa Fb
                     (or_introl eq_refl)) as dekker.
  change (53 - Z.div2 53)%Z with 27%Z in dekker.
  unfold split_product. cbv zeta.
  rewrite (half a), (half b).
  replace (rnd (rnd (rnd (a - rnd (a * (bpow radix2 27 + 1))) + rnd (a * (bpow radix2 27 + 1))) *
                rnd (rnd (b - rnd (b * (bpow radix2 27 + 1))) + rnd (b * (bpow radix2 27 + 1))))
           - rnd (a * b))
    with (- rnd (a * b) +
          rnd (rnd (rnd (a - rnd (a * (bpow radix2 27 + 1))) + rnd (a * (bpow radix2 27 + 1))) *
               rnd (rnd (b - rnd (b * (bpow radix2 27 + 1))) + rnd (b * (bpow radix2 27 + 1)))))
    by ring.
  exact dekker.
Qed.

Theorem two_product_split : forall a b, double a -> double b ->
  (a * b = 0 \/ bpow radix2 (-969) <= Rabs (a * b)) ->
  split_product a b = a * b.
Proof.
  intros a b Fa Fb big. symmetry. exact (proj1 (split_dekker a b Fa Fb) big).
Qed.

(* Below 2^-969 no longer exact, but within 7·2^-1075 of it. *)
Theorem two_product_split_near : forall a b, double a -> double b ->
  Rabs (a * b - split_product a b) <= 7 / 2 * bpow radix2 (-1074).
Proof.
  intros a b Fa Fb. exact (proj2 (split_dekker a b Fa Fb)).
Qed.

(* Every rounding to double lies within 2^-53 of the exact value, relative to it, and
   2^-1075 besides. *)
Theorem rounding_error : forall x, exists d f,
  Rabs d <= bpow radix2 (-53) /\ Rabs f <= bpow radix2 (-1075) /\ rnd x = x * (1 + d) + f.
Proof.
  intros x.
  destruct (error_N_FLT radix2 (-1074) 53 ltac:(easy) even_choice x)
    as (d & f & small_d & small_f & _ & rounded).
  exists d, f. split; [| split]; [| | exact rounded].
  - replace (bpow radix2 (-53)) with (/ 2 * bpow radix2 (- (53) + 1)); [exact small_d |].
    replace (- (53) + 1)%Z with (1 + -53)%Z by ring.
    rewrite bpow_plus. change (bpow radix2 1) with 2. field.
  - replace (bpow radix2 (-1075)) with (/ 2 * bpow radix2 (-1074)); [exact small_f |].
    replace (-1074)%Z with (1 + -1075)%Z by ring.
    rewrite bpow_plus. change (bpow radix2 1) with 2. field.
Qed.
