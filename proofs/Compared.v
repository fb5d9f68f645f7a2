(* Why the root test and the squared magnitude's comparison may answer on doubles: each
   script proves that the x87's value N lies within the bound of the fast path's A, and a
   comparison of a rounded value with a double holds for the value itself, since rounding is
   monotonic and leaves a double as it is. *)
Require Import Reals Lra Psatz ZArith Lia.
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

(* The root test's early answer: false when A is above twice x. RootTest.g proves the bound
   at most A·2^-50 for every finite A, and the fast path answers so only where A is finite. *)
Theorem early_answer : forall A bound x N, double A -> Rabs (N - A) <= bound ->
  bound <= A / 2 -> rnd (2 * x) < A -> x < N.
Proof.
  intros A bound x N dA near half answer. apply Rabs_le_inv in near.
  apply unrounded in answer; trivial. lra.
Qed.

(* A difference of 2^512 or more has a square that overflows: RootTest.g's range holds every
   difference whose square is finite. *)
Theorem overflows : forall d, bpow radix2 512 <= d -> bpow radix2 1024 <= rnd (rnd d * rnd d).
Proof.
  intros d big.
  assert (exact : forall e, (0 <= e)%Z -> rnd (bpow radix2 e) = bpow radix2 e).
  { intros e positive. apply round_generic; [apply valid_rnd_N |].
    apply generic_format_bpow. unfold FLT_exp. lia. }
  apply monotonic in big. rewrite exact in big by lia.
  pose proof (bpow_gt_0 radix2 512).
  rewrite <- exact by lia. apply monotonic.
  replace 1024%Z with (512 + 512)%Z by reflexivity. rewrite bpow_plus. nra.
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

(* The ring filter (InnerRing.g, OuterRing.g): each script proves that N is at least x where
   a difference from the root (c, d) is t or more in magnitude, so a root test that is true,
   N < x, has both differences below t; then |a| and |b| lie within t of |c| and |d|, which
   is what each script's window takes. *)
Theorem ring_filter : forall a b c d t N x,
  (t <= a - c -> x <= N) -> (a - c <= - t -> x <= N) ->
  (t <= b - d -> x <= N) -> (b - d <= - t -> x <= N) -> N < x ->
  Rabs (Rabs a - Rabs c) <= t /\ Rabs (Rabs b - Rabs d) <= t.
Proof.
  intros a b c d t N x ar al br bl below.
  assert (near : forall u v, (t <= u - v -> x <= N) -> (u - v <= - t -> x <= N) ->
                   Rabs (Rabs u - Rabs v) <= t).
  { intros u v high low.
    assert (Rabs (u - v) <= t).
    { apply Rabs_le. split; apply Rnot_lt_le; intro beyond; lra. }
    pose proof (Rabs_triang_inv u v). pose proof (Rabs_triang_inv v u).
    rewrite Rabs_minus_sym in H1. apply Rabs_le. split; lra. }
  split; auto.
Qed.
