(* Why the root test and the squared magnitude's comparison may answer on doubles: each
   script proves that the x87's value N lies within the bound of the fast path's A, and a
   comparison of a rounded value with a double holds for the value itself, since rounding is
   monotonic and leaves a double as it is. *)
Require Import Reals Lra.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
From Quorvex Require Import Decided.
Open Scope R_scope.

Notation double := (generic_format radix2 (FLT_exp (-1074) 53)).

Lemma unrounded : forall y c, double c -> (rnd y < c -> y < c) /\ (c < rnd y -> c < y).
Proof.
  intros y c dc.
  split; intro rounded; rewrite <- (round_generic radix2 _ rndNE c dc) in rounded.
  - destruct (Rlt_or_le y c) as [yc | cy]; trivial. apply monotonic in cy. lra.
  - destruct (Rlt_or_le c y) as [cy | yc]; trivial. apply monotonic in yc. lra.
Qed.

(* The root test: true when A + bound, rounded, is below x; false when A - bound is above. *)
Theorem root_test : forall A bound x N, double x -> Rabs (N - A) <= bound ->
  (rnd (A + bound) < x -> N < x) /\ (x < rnd (A - bound) -> x < N).
Proof.
  intros A bound x N dx near. apply Rabs_le_inv in near. split; intro answer.
  - apply unrounded in answer; trivial. lra.
  - apply unrounded in answer; trivial. lra.
Qed.

(* The squared magnitude's comparison: true when A - x, rounded, is below -bound; false
   when it is above bound. *)
Theorem comparison : forall A bound x N, double bound -> Rabs (N - A) <= bound ->
  (rnd (A - x) < - bound -> N < x) /\ (bound < rnd (A - x) -> x < N).
Proof.
  intros A bound x N db near. apply Rabs_le_inv in near. split; intro answer.
  - apply unrounded in answer. lra. now apply generic_format_opp.
  - apply unrounded in answer; trivial. lra.
Qed.
