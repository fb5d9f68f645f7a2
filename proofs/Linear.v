(* Gappa 1.5 and later bound a quotient as a linear relation, LIN x y zi: x = y·z for some z
   in zi. From LIN b c its engine derives LIN (a·b) (a·c), and names the step mul_fism, whose
   lemma in Gappa's Coq library 1.7 states LIN (a·b) (c·a) instead, so Coq rejects the step.
   scripts/prove gives the certificates this lemma for it. *)
Require Import Reals.
Require Import Gappa.Gappa_library.

Lemma mul_fism_left : forall a b c zi, LIN b c zi -> LIN (a * b) (a * c) zi.
Proof.
  intros a b c zi [z [bounds value]].
  exists z. split; [exact bounds | rewrite value; ring].
Qed.
