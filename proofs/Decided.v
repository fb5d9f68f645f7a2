(* Why an operation may return the double nearest to x + y once the two ends agree: rounding
   to nearest is monotonic, so every value between the two ends rounds between them too. Each
   operation's script proves that the x87's value, before it is stored, lies between
   x + rnd(y - bound) and x + rnd(y + bound); with this, the double that the x87 stores is the
   one that the fast path returns. *)
Require Import Reals.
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
