(* Gappa leaves each rewriting hint of a script as a hypothesis of its certificate: an
   equation between real expressions, under the hint's conditions. This proves them. *)
Require Export Reals Field Lra Nsatz.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.

(* A constant of a script, such as the bound's reach, is a positive dyadic number. *)
Ltac constant_nonzero :=
  apply Rgt_not_eq; unfold float2R, F2R; simpl;
  repeat (apply Rmult_lt_0_compat || apply Rinv_0_lt_compat); try lra;
  apply IZR_lt; reflexivity.

(* A factor of a product that is not zero is not zero, and so is what equals it. *)
Ltac factor_nonzero :=
  let zero := fresh in
  intro zero;
  match goal with H : (_ <> 0)%R |- False => apply H; solve [rewrite zero; ring | lra] end.

(* A side condition on a numerator, which factor_nonzero cannot reach: the value that it is
   the numerator of is not zero. If the numerator were, 1 would lie in the ideal of the
   values' inverses (Rabinowitsch). This proves what factor_nonzero does too, but by nsatz,
   slower: DotQuotient.g's certificate takes 59 s with it alone, 44 s with both. *)
Ltac numerator_nonzero :=
  let zero := fresh in
  intro zero; unfold Rdiv in *;
  repeat match goal with H : (?e <> 0)%R |- _ => pose proof (Rinv_r e H); clear H end;
  cut (1 = 0)%R; [lra | nsatz].

Ltac rewriting :=
  intros; unfold Float1 in *;
  repeat match goal with
         | H : (?x >= 0)%R |- context [Rabs ?x] => rewrite (Rabs_pos_eq x) by lra
         | H : (?x <= 0)%R |- context [Rabs ?x] => rewrite (Rabs_left1 x) by lra
         end;
  field; repeat split;
  solve [auto | apply Rabs_no_R0; auto | constant_nonzero | factor_nonzero | numerator_nonzero].

(* Gappa's certificates name this step but do not prove it: a magnitude has as many digits as
   the value. *)
Lemma abs_flt : forall x n, FLT x n -> FLT (Rabs x) n.
Proof.
  intros x n [f [value digits]].
  exists (Float2 (Z.abs (Fnum f)) (Fexp f)). split.
  - rewrite <- value. unfold float2R. simpl. apply F2R_Zabs.
  - simpl. rewrite Z.abs_involutive. exact digits.
Qed.
