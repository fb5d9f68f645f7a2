(* Why a scaling by a short double needs no bound: Short, in src/FastPath.h, says that the
   low 42 bits of b's stored significand are 0, so that b is k * 2^g, |k| < 2^11, with
   g >= -1074 (its significand's 53 bits, or a subnormal's 52, less those 42). Then, for any
   double a, a * b has fewer than 64 bits on a grid far above the x87's smallest: the x87
   holds it exactly, and stores the double nearest to it, which is the hardware's product. *)
Require Import Reals ZArith Lia.
From Flocq Require Import Core.
Require Import Gappa.Gappa_library.
Open Scope R_scope.

Notation rnd := (rounding_float rndNE 53 (-1074)).  (* to double *)
Notation x87 := (rounding_float rndNE 64 (-16445)).  (* to the x87's 64 bits *)
Notation format := (generic_format radix2 (FLT_exp (-1074) 53)).
Notation bpow := (bpow radix2).

Lemma prec53 : Prec_gt_0 53. Proof. unfold Prec_gt_0. lia. Qed.
Lemma prec64 : Prec_gt_0 64. Proof. unfold Prec_gt_0. lia. Qed.
#[local] Existing Instances prec53 prec64.

Theorem short_product : forall (a : R) (k g : Z),
  format a -> (Z.abs k < 2 ^ 11)%Z -> (-1074 <= g)%Z ->
  rnd (x87 (a * (IZR k * bpow g))) = rnd (a * (IZR k * bpow g)).
Proof.
  intros a k g Fa Hk Hg.
  destruct (FLT_format_generic radix2 (-1074) 53 a Fa) as [[m e] Ha Hm He].
  simpl in Hm, He.
  f_equal. apply round_generic; [apply valid_rnd_N |].
  replace (a * (IZR k * bpow g)) with (IZR (m * k) * bpow (e + g)).
  - apply generic_format_FLT.
    apply (FLT_spec radix2 (-16445) 64 _ (Float radix2 (m * k) (e + g))); simpl; auto.
    + rewrite Z.abs_mul.
      apply Z.lt_le_trans with (Z.pow_pos 2 53 * 2 ^ 11)%Z.
      * apply Z.mul_lt_mono_nonneg; lia.
      * vm_compute. discriminate.
    + lia.
  - rewrite Ha. unfold F2R. simpl. rewrite mult_IZR, bpow_plus. ring.
Qed.
