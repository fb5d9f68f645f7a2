(* Why the scripts may take one sign and one order of the operands.
   - RootTest.g takes 0 <= di <= dr: the fast path's sum of squares and the x87's are the
     same for either sign of either difference, and for the two in either order.
   - The DotProduct scripts take 0 <= u and |v| <= u: the fast path's sum, tail and
     magnitudes, and the x87's value, are the same for the two products in either order,
     and all but the magnitudes change sign with both products, which changes the sign of
     both ends of the interval and swaps them. DotDecisions.v's fast_dot_product takes each
     product's error as the scripts do, a relation that changes sign with its product
     (error_opposite), and the sum's error exact, as ErrorFree.v proves it.
   - DotProductCancelling.g takes p + q >= 0 and P + Q >= 0, p and P the roundings of u, q
     and Q of v, to double and to the x87's 64 bits: both hold where -v <= u.
   - ExactDotProduct, in src/SoftArithmetic.cpp, returns 0 at once where the two products
     round to opposite doubles and their errors cancel too, so that u + v = 0: the x87's
     value is 0 then too. (Its other shortcut, where both products are doubles, leaves them
     to Sum, which is the x87's sum of two doubles: the x87 holds each as it is, Exact.v's
     double_kept.) *)
Require Import Reals Psatz ZArith Lia.
From Flocq Require Import Core Plus_error.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Halfway.
Open Scope R_scope.

Lemma rounding_symmetric : forall (p : positive) emin x,
  rounding_float rndNE p emin (- x) = - rounding_float rndNE p emin x.
Proof.
  intros p emin x.
  change (rounding_float rndNE p emin ?y)
    with (round radix2 (FLT_exp emin (Zpos p)) ZnearestE y).
  apply round_NE_opp.
Qed.

Lemma rounding_monotonic : forall (p : positive) emin x y, x <= y ->
  rounding_float rndNE p emin x <= rounding_float rndNE p emin y.
Proof.
  intros p emin x y xy.
  apply round_le; [apply FLT_exp_valid; reflexivity | apply valid_rnd_N | exact xy].
Qed.

(* DotProductCancelling.g's hypotheses, for both formats. *)
Theorem cancelling_not_negative : forall (p : positive) emin u v, - v <= u ->
  0 <= rounding_float rndNE p emin u + rounding_float rndNE p emin v.
Proof.
  intros p emin u v below.
  pose proof (rounding_monotonic p emin _ _ below) as H.
  rewrite rounding_symmetric in H. lra.
Qed.

(* The root test: the fast path's sum of squares, and the x87's. *)
Definition squares dr di := rnd (rnd (rnd dr * rnd dr) + rnd (rnd di * rnd di)).
Definition x87_squares dr di :=
  let R := rnd (x87 dr) in let I := rnd (x87 di) in x87 (x87 (R * R) + x87 (I * I)).

Theorem root_test_symmetric : forall dr di,
  squares di dr = squares dr di /\ squares (- dr) di = squares dr di /\
  x87_squares di dr = x87_squares dr di /\ x87_squares (- dr) di = x87_squares dr di.
Proof.
  intros dr di. split; [| split; [| split]].
  - unfold squares. now rewrite Rplus_comm.
  - unfold squares. now rewrite (rounding_symmetric 53 (-1074) dr), Rmult_opp_opp.
  - unfold x87_squares. cbv zeta. now rewrite Rplus_comm.
  - unfold x87_squares. cbv zeta.
    now rewrite (rounding_symmetric 64 (-16445) dr), (rounding_symmetric 53 (-1074) (x87 dr)),
      Rmult_opp_opp.
Qed.

(* The squared magnitude of (re, im): the fast path's sum of squares and the x87's, which
   SquaredMagnitude.g takes for 0 <= im <= re alone. *)
Definition norm_squares re im := rnd (rnd (re * re) + rnd (im * im)).
Definition x87_norm re im := x87 (x87 (re * re) + x87 (im * im)).

Theorem norm_symmetric : forall re im,
  norm_squares im re = norm_squares re im /\ norm_squares (- re) im = norm_squares re im /\
  x87_norm im re = x87_norm re im /\ x87_norm (- re) im = x87_norm re im.
Proof.
  intros re im. unfold norm_squares, x87_norm.
  split; [| split; [| split]]; try (now rewrite Rplus_comm); now rewrite Rmult_opp_opp.
Qed.

(* DotProduct: the fast path's sum, tail and sum of magnitudes, where p and q are the doubles
   of the two products and pe and qe their errors as the code has them: exact, or below 2^-969
   the split form's, within 7·2^-1075 (ErrorFree.v), as the scripts take the smaller
   product's; and sum + se = p + q exactly. The x87's value, of the exact products u and v. *)
Definition dot p q pe qe :=
  let sum := rnd (p + q) in
  (sum, rnd (rnd (pe + qe) + ((p + q) - sum)), rnd (Rabs p + Rabs q)).
Definition x87_dot u v := x87 (x87 u + x87 v).

(* Whatever the errors: swapped with their products, the same; with every sign changed, the
   errors' too, the sum and the tail change sign. *)
Theorem dot_symmetric : forall p q pe qe u v,
  dot q p qe pe = dot p q pe qe /\ x87_dot v u = x87_dot u v /\
  dot (- p) (- q) (- pe) (- qe) =
    (- fst (fst (dot p q pe qe)), - snd (fst (dot p q pe qe)), snd (dot p q pe qe)) /\
  x87_dot (- u) (- v) = - x87_dot u v.
Proof.
  intros p q pe qe u v. unfold dot, x87_dot. cbv zeta. cbn [fst snd].
  split; [| split; [| split]].
  - now rewrite (Rplus_comm q), (Rplus_comm qe), (Rplus_comm (Rabs q)).
  - now rewrite Rplus_comm.
  - rewrite !Rabs_Ropp.
    replace (- p + - q) with (- (p + q)) by ring.
    rewrite (rounding_symmetric 53 (-1074) (p + q)). set (sum := rnd (p + q)).
    replace (- pe + - qe) with (- (pe + qe)) by ring.
    rewrite (rounding_symmetric 53 (-1074) (pe + qe)).
    replace (- rnd (pe + qe) + (- (p + q) - - sum))
      with (- (rnd (pe + qe) + (p + q - sum))) by ring.
    now rewrite (rounding_symmetric 53 (-1074)).
  - rewrite (rounding_symmetric 64 (-16445) u), (rounding_symmetric 64 (-16445) v).
    replace (- x87 u + - x87 v) with (- (x87 u + x87 v)) by ring.
    apply rounding_symmetric.
Qed.

(* Both ends of the interval, for the sum and the tail with their signs changed: the ends
   for the signs as they are, swapped and with their signs changed. *)
Theorem ends_symmetric : forall sum tail bound,
  rnd (- sum + rnd (- tail - bound)) = - rnd (sum + rnd (tail + bound)) /\
  rnd (- sum + rnd (- tail + bound)) = - rnd (sum + rnd (tail - bound)).
Proof.
  intros sum tail bound.
  replace (- tail - bound) with (- (tail + bound)) by ring.
  replace (- tail + bound) with (- (tail - bound)) by ring.
  rewrite !(rounding_symmetric 53 _ (tail + _)), !(rounding_symmetric 53 _ (tail - _)).
  replace (- sum + - rnd (tail + bound)) with (- (sum + rnd (tail + bound))) by ring.
  replace (- sum + - rnd (tail - bound)) with (- (sum + rnd (tail - bound))) by ring.
  split; apply rounding_symmetric.
Qed.

(* Products that cancel, with errors that cancel too. *)
Theorem cancelling_products : forall p pe q qe, format pe -> format qe ->
  p + q = 0 -> rnd (pe + qe) = 0 -> rnd (x87 (x87 (p + pe) + x87 (q + qe))) = 0.
Proof.
  intros p pe q qe Fpe Fqe pq errors.
  change (rounding_float rndNE 53 (-1074) (pe + qe))
    with (round radix2 (FLT_exp (-1074) 53) ZnearestE (pe + qe)) in errors.
  apply round_plus_eq_0 in errors; trivial; try apply valid_rnd_N;
    try (apply FLT_exp_valid; reflexivity).
  2: apply monotone_exp_not_FTZ; first [apply FLT_exp_monotone | apply FLT_exp_valid; reflexivity].
  replace (q + qe) with (- (p + pe)) by lra.
  rewrite rounding_symmetric, Rplus_opp_r.
  change (rounding_float rndNE 64 (-16445) 0)
    with (round radix2 (FLT_exp (-16445) 64) ZnearestE 0).
  rewrite round_0 by apply valid_rnd_N.
  change (rounding_float rndNE 53 (-1074) 0)
    with (round radix2 (FLT_exp (-1074) 53) ZnearestE 0).
  apply round_0, valid_rnd_N.
Qed.
