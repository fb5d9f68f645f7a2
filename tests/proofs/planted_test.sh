#!/usr/bin/env bash
# scripts/check-assumptions against proofs that assume what they should prove: an Axiom, a
# Parameter, a lemma closed by Admitted and one whose proof gives up by admit, named as the
# proofs' own lemmas are, digits and primes among them, and used by no theorem; in a
# hand-written file, and in a certificate that Gappa wrote, inside its section. And in the
# certificate, premises of its section, which become premises of its claim: a variable named
# as the script's reals are, hypotheses, a context, an indented hypothesis, and a variable
# after another sentence on its line. And in the hand-written file, a section's hypothesis that
# its theorem uses. It must fail and name each of them. (That it passes on
# the proofs as they are, scripts/prove shows.)
# Takes the certificate that scripts/prove wrote last.
set -euo pipefail
cd "$(dirname "$0")/../.."
built=build/proofs work=build/planted
rm -rf "$work"
mkdir -p "$work"
# What the certificate imports: Linear.v where scripts/prove compiled it (Gappa 1.5 or later).
modules=(Rewriting Decided)
[ ! -f "$built/Linear.v" ] || modules+=(Linear)
for module in "${modules[@]}"; do cp "proofs/$module.v" "$work"; done
cp "$built/SquaredMagnitude.v" "$work"

# plant FILE SUFFIX: the four, their names ending in SUFFIX, at the end of the file, or of
# the section that Gappa's certificates end with.
plant() {
    local file=$work/$1 suffix=$2 end
    end=$(grep -x 'End Generated_by_Gappa\.' "$file" || true)
    [ -z "$end" ] || sed -i '$d' "$file"
    cat >>"$file" <<PLANTED
Axiom halfway1$suffix : forall x : R, x = 0.
Parameter reach2'$suffix : R.
Lemma l1'$suffix : False. Proof. Admitted.
Lemma rounding_0$suffix : (1 = 1)%R. Proof. admit. Admitted.
$end
PLANTED
}
plant Decided.v _by_hand
plant SquaredMagnitude.v _in_gappa
premises=("Variable _cheat : False."
          "Hypotheses cheat1 cheat2 : (1 = 0)%R."
          "Context (cheat3 : False)."
          "  Hypothesis cheat4 : False."
          "Lemma cheat5 : True. Proof. exact I. Qed. Variable cheat6 : False.")
end=$(grep -n -x 'End Generated_by_Gappa\.' "$work/SquaredMagnitude.v" | cut -d: -f1)
printf '%s\n' "${premises[@]}" | sed -i "$((end - 1))r /dev/stdin" "$work/SquaredMagnitude.v"
by_hand="Hypothesis cheat7 : False."
printf 'Section Cheat.\n%s\nLemma cheat8 : (1 = 0)%%R. Proof. destruct cheat7. Qed.\nEnd Cheat.\n' \
    "$by_hand" >>"$work/Decided.v"
for module in "${modules[@]}" SquaredMagnitude; do
    coqc -Q "$work" Quorvex "$work/$module.v" 2>/dev/null
done

if scripts/check-assumptions "$work" 2>"$work/found"; then
    echo "check-assumptions passes proofs with axioms planted in them" >&2
    exit 1
fi
status=0
for module in Decided.%s_by_hand SquaredMagnitude.%s_in_gappa; do
    for name in halfway1 "reach2'" "l1'" rounding_0; do
        # shellcheck disable=SC2059
        axiom=Quorvex.$(printf "$module" "$name")
        grep -qxF "the proofs rest on the axiom $axiom" "$work/found" || {
            echo "check-assumptions does not name $axiom" >&2
            status=1
        }
    done
done
for premise in "${premises[@]}"; do
    grep -qxF "SquaredMagnitude.v assumes what it should prove: $premise" "$work/found" || {
        echo "check-assumptions does not name the premise $premise" >&2
        status=1
    }
done
grep -qxF "Decided.v assumes what it should prove: $by_hand" "$work/found" || {
    echo "check-assumptions does not name the hand-written premise $by_hand" >&2
    status=1
}
[ "$status" -eq 0 ] && echo "check-assumptions names every axiom and premise planted"
exit "$status"
