(* Why an operation may return the double nearest to x + y once the two ends agree: rounding
   to nearest is monotonic, so every value between the two ends rounds between them too. Each
   operation's script proves that the x87's value, before it is stored, lies between
   x + rnd(y - bound) and x + rnd(y + bound); with this, the double that the x87 stores is the
   one that the fast path returns. A sum's or a product's exact value is x + y, y a double,
   and lies between the two ends itself: so, once they agree, the hardware's sum or product,
   the double nearest to x + y, is that double too, and the fast path returns it. *)
Require Import Reals Psatz.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).

Lemma monotonic : forall a b, a <= b -> rnd a <= rnd b.
Proof.
  intros a b ab. apply round_le; trivial.
  - apply FLT_exp_valid. unfold Prec_gt_0. reflexivity.
  - apply valid_rnd_N.
Qed.

Theorem decided : forall x y bound X87 : R,
  x + rnd (y - bound) <= X87 <= x + rnd (y + bound) ->
  rnd (x + rnd (y - bound)) = rnd (x + rnd (y + bound)) ->
  rnd X87 = rnd (x + rnd (y - bound)).
Proof.
  intros x y bound X87 [low high] ends.
  apply Rle_antisym.
  - rewrite ends. apply monotonic, high.
  - apply monotonic, low.
Qed.

Theorem decided_exact : forall x y bound : R,
  generic_format radix2 (FLT_exp (-1074) 53) y -> 0 <= bound ->
  rnd (x + rnd (y - bound)) = rnd (x + rnd (y + bound)) ->
  rnd (x + y) = rnd (x + rnd (y - bound)).
Proof.
  intros x y bound Fy positive ends.
  assert (exact : rnd y = y).
  { apply round_generic; trivial. apply valid_rnd_N. }
  apply decided; trivial. split; apply Rplus_le_compat_l.
  - rewrite <- exact at 2. apply monotonic. lra.
  - rewrite <- exact at 1. apply monotonic. lra.
Qed.
